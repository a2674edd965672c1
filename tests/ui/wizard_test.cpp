/*
 * Opens the wizard dialog on the desktop and checks where its parts sit, how they follow a wider
 * window, and which button writes an edit field back to its data. Positions count upwards from the
 * lower edge, so the band at the top starts at the height of the drawing area minus 54. The
 * write-back test clicks through a helper that takes the close event out of the queue without
 * handling it, so one dialog serves several clicks.
 */
#include "ui/wizard.h"

#include <QAbstractButton>
#include <QWidget>

#include "support/uitest.h"

namespace pyx::test {
namespace {

using gui::Point;
using gui::Size;

class WizardTest : public UiTest {
protected:
    // Clicks the button and handles events until the close event arrives.
    bool clickAndWaitForClose(gui::XbpPushButton* b) {
        // A close event left in the queue by an earlier click would otherwise be taken for this
        // one's.
        discardEvents();
        qobject_cast<QAbstractButton*>(b->widget())->click();
        xb::Value a, c;
        gui::XbpWindow* o = nullptr;
        // At most 200 rounds, so a button that posts no close event ends in false and not in a
        // hang.
        for (int i = 0; i < 200; ++i) {
            processQtEvents(1);
            int n = gui::AppEvent(a, c, o, 1);
            if (n == gui::xbeP_Close) return true;
            if (n != gui::xbe_None) gui::HandleEvent(o, n, a, c);
        }
        return false;
    }
};

TEST_F(WizardTest, DefaultLayout) {
    VykWizDlg w(gui::AppDesktop(), nullptr, Point{50, 50});
    w.create();
    const Size da = w.drawingArea()->currentSize();
    // The band touches the top of the drawing area and spans its width.
    EXPECT_EQ(w.TitelHg->currentPos(), (Point{0, da.h - 54}));
    EXPECT_EQ(w.TitelHg->currentSize(), (Size{da.w, 54}));
    // The title keeps the distances it had in the designed band of 496.
    EXPECT_EQ(w.Titel->currentPos(), (Point{20, 22}));
    EXPECT_EQ(w.Titel->currentSize().w, da.w - 20 - 50);
    EXPECT_EQ(w.Bild->currentPos(), (Point{da.w - 4 - 42, 8}));
    EXPECT_EQ(w.unLinie->currentPos().y, 46);
    EXPECT_EQ(w.BtnCancel->currentPos(), (Point{265, 14}));
    EXPECT_EQ(w.BtnOK->currentPos(), (Point{377, 14}));
    EXPECT_EQ(w.BtnOK->currentSize(), (Size{100, 24}));
    // 47 lies one above the line at y 46, and da.h - 55 one below the band's lower edge at da.h -
    // 54.
    EXPECT_EQ(w.free(), (std::pair<int, int>{47, da.h - 55}));
}

TEST_F(WizardTest, WideningMovesButtonsAndStretchesTheBand) {
    VykWizDlg w(gui::AppDesktop(), nullptr, Point{50, 50}, Size{600, 400});
    w.create();
    EXPECT_EQ(w.BtnOK->currentPos().x, 472);
    const Size old = w.currentSize();
    const int bandW = w.TitelHg->currentSize().w, titleW = w.Titel->currentSize().w;
    const int okX = w.BtnOK->currentPos().x, backX = w.BtnCancel->currentPos().x;
    w.size(old, {old.w + 100, old.h});
    processQtEvents();
    const Size da = w.drawingArea()->currentSize();
    EXPECT_EQ(w.TitelHg->currentSize().w, bandW + 100);
    EXPECT_EQ(w.Titel->currentSize().w, titleW + 100);
    EXPECT_EQ(w.Bild->currentPos().x, da.w - 4 - 42);
    EXPECT_EQ(w.unLinie->currentSize().w, da.w);
    EXPECT_EQ(w.BtnOK->currentPos().x, okX + 100);
    EXPECT_EQ(w.BtnCancel->currentPos().x, backX + 100);
    EXPECT_EQ(w.BtnOK->currentPos().y, 14);
}

TEST_F(WizardTest, ForwardWritesBackAndBackDoesNot) {
    VykWizDlg w(gui::AppDesktop(), nullptr, Point{50, 50});
    std::string stored = "alt";
    auto* f = new gui::XbpSLE(w.drawingArea(), nullptr, Point{20, 100}, Size{150, 22});
    // Called with a value the block stores it; called without one it only hands back the stored
    // text, so stored changes exactly when the field is written back.
    f->dataLink = [&](std::vector<xb::Value>& a) {
        if (!a.empty()) stored = a[0].str();
        return xb::Value(stored);
    };
    w.create(nullptr, nullptr, {}, {}, {}, true);
    f->create();
    f->setData();
    w.editControls.push_back(f);

    f->setData(xb::Value("neu"));
    ASSERT_TRUE(clickAndWaitForClose(w.BtnCancel));
    EXPECT_EQ(stored, "alt");

    ASSERT_TRUE(clickAndWaitForClose(w.BtnOK));
    EXPECT_EQ(stored, "neu");

    // Back again after forward: the last written value stays.
    f->setData(xb::Value("drei"));
    ASSERT_TRUE(clickAndWaitForClose(w.BtnCancel));
    EXPECT_EQ(stored, "neu");
}

}  // namespace
}  // namespace pyx::test

// A dialog's menu bar: building it again, disabled items, access keys and hints.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "platform/gui/menu.h"
#include "platform/xbase/codepage.h"
#include "support/guitest.h"

namespace pyx::gui::test {
namespace {

class MenuTest : public GuiTest {
protected:
    void SetUp() override { dlg = makeDialog({300, 200}); }
    void TearDown() override {
        dlg.reset();
        GuiTest::TearDown();
    }
    // What the program does each time it sets up its menu: empty the bar, add the menu.
    XbpMenu* build(std::vector<int>& chosen) {
        XbpMenuBar* bar = menuBar(dlg.get());
        while (bar->numItems() > 0) bar->delItem(1);
        auto* m = new XbpMenu(bar);
        m->title = "~Datei";
        m->create();
        m->addItem("~Neu\tStrg+N", [&chosen](int n, const xb::Value&, XbpWindow*) { chosen.push_back(n); });
        m->addItem({"", {}, XBPMENUBAR_MIS_SEPARATOR, 0, nullptr});
        m->addItem({xb::T("~Löschen"), [&chosen](int n, const xb::Value&, XbpWindow*) { chosen.push_back(n); }, 0,
                    XBPMENUBAR_MIA_DISABLED, nullptr});
        bar->addItem(m);
        return m;
    }
    std::unique_ptr<XbpDialog> dlg;
};

TEST_F(MenuTest, BuiltTwiceHoldsTheItemsOfOneBuild) {
    std::vector<int> chosen;
    build(chosen);
    XbpMenu* m = build(chosen);
    XbpMenuBar* bar = menuBar(dlg.get());
    EXPECT_EQ(bar->numItems(), 1);
    ASSERT_NE(bar->qMenuBar(), nullptr);
    EXPECT_EQ(bar->qMenuBar()->actions().size(), 1);
    EXPECT_EQ(bar->qMenuBar()->actions().front()->text(), "&Datei");
    EXPECT_EQ(m->qMenu()->actions().size(), 3);
    EXPECT_TRUE(m->qMenu()->actions()[1]->isSeparator());
    // The bar sits above the drawing area, inside the same outer size; the
    // frame around a client rectangle counts it.
    const int mh = bar->qMenuBar()->height();
    EXPECT_GT(mh, 0);
    EXPECT_EQ(dlg->drawingArea()->currentSize(), (Size{300, 200 - mh}));
    Rect f = dlg->calcFrameRect({0, 0, 300, 200 - mh});
    EXPECT_EQ((Size{f.x2 - f.x1, f.y2 - f.y1}), dlg->currentSize());
    EXPECT_EQ(dlg->calcClientRect(f), (Rect{0, 0, 300, 200 - mh}));
}

TEST_F(MenuTest, AnEnabledItemRunsItsBlockADisabledOneCannotBeTriggered) {
    std::vector<int> chosen;
    XbpMenu* m = build(chosen);
    m->action(1)->trigger();
    m->action(3)->trigger();
    drain();
    EXPECT_EQ(chosen, (std::vector<int>{1}));
    // An item chosen, then disabled before its event is handled, does nothing.
    m->action(1)->trigger();
    m->disableItem(1);
    drain();
    EXPECT_EQ(chosen, (std::vector<int>{1}));
    m->enableItem(3);
    m->action(3)->trigger();
    drain();
    EXPECT_EQ(chosen, (std::vector<int>{1, 3}));
}

TEST_F(MenuTest, CaptionsKeepAccessKeyAndRightAlignedHint) {
    std::vector<int> chosen;
    XbpMenu* m = build(chosen);
    EXPECT_EQ(m->action(1)->text(), "&Neu\tStrg+N");
    EXPECT_EQ(m->action(3)->text(), QString::fromUtf8("&Löschen"));
    EXPECT_FALSE(m->isItemEnabled(2));
    EXPECT_FALSE(m->delItem(4));
}

}  // namespace
}  // namespace pyx::gui::test

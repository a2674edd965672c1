// The memo editor's own modal loop on real windows: the test acts from a
// timer once the editor is up, by posting the events a user would cause.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "platform/gui/app.h"
#include "platform/gui/dialog.h"
#include "platform/gui/style.h"
#include "platform/xbase/codepage.h"
#include "support/uitest.h"
#include "ui/anchored.h"
#include "ui/memoedit.h"

namespace pyx {
namespace {

using gui::Point;
using gui::Size;

// VykMemoEdit does not return until the editor is closed, so a test can act only from inside its
// loop. run() arranges this with a timer and keeps what can be seen of the window only while it is
// up.
class MemoEditTest : public test::UiTest {
protected:
    struct Open {
        gui::XbpDialog* dlg = nullptr;
        VykXbpMLE* mle = nullptr;
    };
    // The editor window that is up (the newest top-level dialog holding a VykXbpMLE).
    static Open findEditor() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = dynamic_cast<gui::XbpDialog*>(gui::XbpWindow::fromWidget(w));
            // Other top-level widgets and dialogs that are not in the created state are passed
            // over. The drawing area is checked because its children are searched next.
            if (!d || d->status() != gui::XBP_STAT_CREATE || !d->drawingArea()) continue;
            for (gui::XbpWindow* c : d->drawingArea()->childList())
                if (auto* m = dynamic_cast<VykXbpMLE*>(c)) return {d, m};
        }
        return {};
    }
    // Runs the editor; `act` runs once it is up and posts what the user does.
    bool run(std::string& text, std::function<void(Open)> act, const std::string& title = "T",
             const xb::Value& plain = {}, gui::XbpWindow* parent = nullptr, Size size = {500, 300}) {
        bool acted = false;
        // Fires once the editor's loop handles events. Capturing by reference is fine because
        // run() is still waiting in VykMemoEdit at that time.
        QTimer::singleShot(0, [&] {
            Open o = findEditor();
            ASSERT_NE(o.dlg, nullptr);
            seen = o;
            seenTitle = o.dlg->getTitle();
            seenPos = o.dlg->currentPos();
            seenPP = o.mle->presParams();
            acted = true;
            act(o);
        });
        const bool r = VykMemoEdit(parent ? parent : gui::AppDesktop(), nullptr, Point{5, 5}, size, title, text, plain);
        // Without this a timer that never got as far as calling act would go unnoticed.
        EXPECT_TRUE(acted);
        return r;
    }
    static void type(Open o, const std::string& s) {
        // The keys are only queued. A closeBox() posted after them is handled after them, so the
        // text is complete when the editor closes.
        for (unsigned char c : s) gui::PostAppEvent(gui::xbeP_Keyboard, xb::Value(int(c)), {}, o.mle);
    }
    static void closeBox(Open o) { gui::PostAppEvent(gui::xbeP_Close, {}, {}, o.dlg); }

    Open seen;
    std::string seenTitle;
    Point seenPos;
    gui::PresParams seenPP;
};

TEST_F(MemoEditTest, ClosedUneditedLeavesTheTextAndReturnsFalse) {
    std::string text = "Zeile 1\r\nZeile 2";
    EXPECT_FALSE(run(text, [](Open o) { closeBox(o); }));
    EXPECT_EQ(text, "Zeile 1\r\nZeile 2");
    // The window may be gone by now, so isLive has to be asked before the pointer is used.
    EXPECT_FALSE(gui::isLive(seen.mle) && seen.mle->status() == gui::XBP_STAT_CREATE);
}

TEST_F(MemoEditTest, TypedTextComesBackWithTrue) {
    std::string text;
    EXPECT_TRUE(run(text, [](Open o) {
        type(o, "Hallo");
        closeBox(o);
    }));
    EXPECT_EQ(text, "Hallo");

    std::string more = "alt";
    EXPECT_TRUE(run(more, [](Open o) {
        // The caret starts at the beginning of the text. Without End the "!" would land in front
        // of "alt", just as the typed "y" ends up before the "x" in the next test.
        gui::PostAppEvent(gui::xbeP_Keyboard, xb::Value(gui::xbeK_END), {}, o.mle);
        type(o, "!");
        closeBox(o);
    }));
    EXPECT_EQ(more, "alt!");
}

TEST_F(MemoEditTest, EndEventClosesLikeTheCloseBox) {
    std::string text = "x";
    EXPECT_TRUE(run(text, [](Open o) {
        type(o, "y");
        gui::PostAppEvent(gui::xbeP_Quit, {}, {}, o.dlg);
    }));
    EXPECT_EQ(text, "yx");
    std::string same = "x";
    EXPECT_FALSE(run(same, [](Open o) { gui::PostAppEvent(gui::xbeP_Quit, {}, {}, o.dlg); }));
    EXPECT_EQ(same, "x");
}

TEST_F(MemoEditTest, TitleDefaultsWhenEmptyOrBlank) {
    struct Case {
        std::string title, want;
    };
    for (const Case& c : std::vector<Case>{{"", xb::T("Inhalt bearbeiten")},
                                           {"   ", xb::T("Inhalt bearbeiten")},
                                           {"PYX.INI", "PYX.INI"}}) {
        std::string text = "t";
        run(text, [](Open o) { closeBox(o); }, c.title);
        EXPECT_EQ(seenTitle, c.want) << "title '" << c.title << "'";
    }
}

TEST_F(MemoEditTest, CentredOverTheParentWhateverThePosition) {
    auto parent = makeDialog({600, 400});
    parent->setPos({100, 50});
    parent->setSize({801, 601});
    test::processQtEvents();
    std::string text;
    run(text, [](Open o) { closeBox(o); }, "T", {}, parent.get(), Size{300, 200});
    // (801 - 300) / 2 = 250.5 and (601 - 200) / 2 = 200.5, cut to whole pixels.
    EXPECT_EQ(seenPos, (Point{100 + 250, 50 + 200}));
}

TEST_F(MemoEditTest, FieldFillsTheDrawingAreaAndFollowsIt) {
    std::string text;
    Size area, field, area2, field2;
    run(text, [&](Open o) {
        area = o.dlg->drawingArea()->currentSize();
        field = o.mle->currentSize();
        o.dlg->setSize({o.dlg->currentSize().w + 60, o.dlg->currentSize().h + 40});
        test::processQtEvents();
        // The resize event reaches the handler through the editor's loop.
        QTimer::singleShot(0, [&, o] {
            area2 = o.dlg->drawingArea()->currentSize();
            field2 = o.mle->currentSize();
            closeBox(o);
        });
    });
    EXPECT_EQ(field, area);
    // The frame keeps its thickness, so the drawing area grows by as much as the dialog.
    EXPECT_EQ(area2.w, area.w + 60);
    EXPECT_EQ(field2, area2);
    EXPECT_FALSE(seen.mle->wordWrap);
}

TEST_F(MemoEditTest, CtrlRRemovesSoftLineBreaksOnly) {
    std::string text = xb::T("ab") + "\x8D\r\n" + "cd e\x8D" + "f g\r\nh";
    EXPECT_TRUE(run(text, [](Open o) {
        gui::PostAppEvent(gui::xbeP_Keyboard, xb::Value(gui::xbeK_CTRL_R), {}, o.mle);
        closeBox(o);
    }));
    // The 8D with its line end is gone, while the 8D without one and the hard break remain. The
    // literal is split because the f after \x8D would otherwise be read as another hex digit.
    EXPECT_EQ(text, "abcd e\x8D" "f g\r\nh");
    // A soft break is also recognised without the carriage return between 8D and the line feed.
    EXPECT_EQ(removeSoftBreaks("a\x8D\nb\nc\x8D"), "ab\nc\x8D");
}

TEST_F(MemoEditTest, PlainFlagKeepsTheToolkitLook) {
    std::string text;
    run(text, [](Open o) { closeBox(o); }, "T", xb::Value(true));
    EXPECT_TRUE(seenPP.empty());
    // Only a logical true keeps the plain look. No value, false, a string and even the number 1
    // all give the editor its own colour and font.
    for (const xb::Value& v : {xb::Value(), xb::Value(false), xb::Value("ja"), xb::Value(1)}) {
        run(text, [](Open o) { closeBox(o); }, "T", v);
        auto bg = gui::ppValue(seenPP, gui::XBP_PP_BGCLR);
        ASSERT_TRUE(bg.has_value());
        EXPECT_EQ(bg->num(), gui::GraMakeRGBColor(251, 246, 205));
        EXPECT_EQ(gui::ppValue(seenPP, gui::XBP_PP_COMPOUNDNAME)->str(), "12.Courier New");
    }
}

}  // namespace
}  // namespace pyx

// What a timed window needs of the toolkit: noticing the user's hand on any
// control of it, and keeping the keys and clicks meant for it from the
// windows below once it closed itself.
#include <QLineEdit>
#include <QTest>

#include "platform/xbase/runtime.h"
#include "support/guitest.h"
#include "support/still_clock.h"

namespace pyx::gui::test {
namespace {

// Drives a dialog with a button and an entry field by simulated keys and clicks, under a clock
// that moves only when a test moves it. One part checks which events an InputWatch takes for the
// user's; the other checks that guardStrayInput() keeps input from a window already open, lets a
// newly opened one have it, and ends after a pause. The clock must be installed before a guard
// starts, as the tests measure the guard's time by it.
class TimedWindow : public GuiTest {
protected:
    void SetUp() override { xb::setClock(&clock); }
    // The order matters: time moves on while the still clock is installed, so a guard left by a
    // test runs out, and the clock is taken away only after the base class has cleaned up, before
    // the member it points to is destroyed.
    void TearDown() override {
        clock.seconds += 60;  // any guard left is over
        GuiTest::TearDown();
        xb::setClock(nullptr);
    }
    // The callback keeps the pointer, so the counter must outlive the button.
    XbpPushButton* button(XbpDialog* d, int* presses) {
        auto* b = new XbpPushButton(d->drawingArea(), nullptr, Point{10, 10}, Size{80, 24});
        b->caption = xb::Value("OK");
        b->tabStop = true;
        b->create();
        b->activate = [presses](const xb::Value&, const xb::Value&, XbpWindow*) { ++*presses; };
        return b;
    }
    XbpSLE* field(XbpDialog* d) {
        auto* f = new XbpSLE(d->drawingArea(), nullptr, Point{10, 50}, Size{120, 22});
        f->tabStop = true;
        f->create();
        return f;
    }
    pyx::test::StillClock clock{8 * 3600};
};

TEST_F(TimedWindow, TheWatchSeesKeysClicksAndTheUsersFocusMovesButNotTheProgramsOwn) {
    int presses = 0;
    struct Case {
        const char* what;
        std::function<void(XbpPushButton*, XbpSLE*)> act;
        bool touched;
    };
    const std::vector<Case> cases = {
        {"the program moves the focus", [](XbpPushButton*, XbpSLE* f) { SetAppFocus(f); }, false},
        {"nothing", [](XbpPushButton*, XbpSLE*) {}, false},
        {"a key on the button", [](XbpPushButton* b, XbpSLE*) { QTest::keyClick(b->widget(), Qt::Key_H); }, true},
        {"a key in the field", [](XbpPushButton*, XbpSLE* f) { QTest::keyClick(f->widget(), Qt::Key_A); }, true},
        {"a click on the field",
         [](XbpPushButton*, XbpSLE* f) { QTest::mouseClick(f->widget(), Qt::LeftButton, {}, QPoint(5, 5)); }, true},
        {"a click on the window's background",
         [](XbpPushButton* b, XbpSLE*) {
             QTest::mouseClick(b->widget()->window(), Qt::LeftButton, {}, QPoint(150, 5));
         },
         true},
        {"the focus moved by the mouse",
         [](XbpPushButton*, XbpSLE* f) {
             // Same target as the program's own SetAppFocus() in the first case; only the reason
             // passed to Qt marks this move as the user's.
             f->widget()->setFocus(Qt::MouseFocusReason);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = makeDialog({200, 100});
        XbpPushButton* b = button(d.get(), &presses);
        XbpSLE* f = field(d.get());
        SetAppFocus(b);
        activate(d.get());
        // Drops what focusing and activating left behind before the watch begins, so that only the
        // act of the case can count as a touch.
        discard();
        InputWatch watch(d.get());
        c.act(b, f);
        EXPECT_EQ(watch.touched(), c.touched);
        discard();
    }
}

TEST_F(TimedWindow, KeysAfterATimedWindowClosedReachNoWindowBelowUntilTheUserPauses) {
    int presses = 0;
    auto below = makeDialog({200, 100});
    XbpPushButton* b = button(below.get(), &presses);
    SetAppFocus(b);
    activate(below.get());
    drain();
    // Proves first that a blank reaches the button when nothing is guarded; without this the
    // unchanged count below would prove nothing.
    QTest::keyClick(b->widget(), Qt::Key_Space);
    drain();
    ASSERT_EQ(presses, 1) << "a blank presses the focused button";

    guardStrayInput(2.0);
    for (int i = 0; i < 8; ++i) {
        // Eight steps of 0.25 make 2.0 seconds, the whole length of the guard, and yet it still
        // holds after the loop: input that keeps coming prolongs it.
        clock.seconds += 0.25;  // four keys a second
        QTest::keyClick(b->widget(), Qt::Key_Space);
        QTest::mouseClick(b->widget(), Qt::LeftButton);
        drain();
    }
    EXPECT_EQ(presses, 1) << "keys and clicks typed on reached the window below";
    EXPECT_TRUE(strayInputGuarded());

    // A window the program opens now gets its keys.
    auto later = makeDialog({200, 100}, {400, 100});
    XbpSLE* f = field(later.get());
    SetAppFocus(f);
    activate(later.get());
    drain();
    QTest::keyClicks(f->widget(), "ok");
    drain();
    EXPECT_EQ(qobject_cast<QLineEdit*>(f->widget())->text(), "ok");
    // Closes the newer window first, so that the one below can be active again.
    later.reset();

    // The user paused: the window below takes keys again.
    clock.seconds += 2.5;
    EXPECT_FALSE(strayInputGuarded());
    SetAppFocus(b);
    activate(below.get());
    QTest::keyClick(b->widget(), Qt::Key_Space);
    drain();
    EXPECT_EQ(presses, 2);
}

}  // namespace
}  // namespace pyx::gui::test

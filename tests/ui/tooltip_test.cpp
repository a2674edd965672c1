/*
 * Drives VykTooltip through its poll() with made-up pointer events and a clock the tests move by
 * hand, so rest times and gaps are exact and cost no real waiting. A test makes an event the last
 * one its thread took from the queue, advances the clock, polls, and reads the tip's state. The
 * fixture builds the windows first and the tooltip on top of them, and takes them down in reverse
 * before the clock goes. The closing tests start the tooltip's own thread on a second clock and
 * let the GUI thread process what it queues.
 */
#include "ui/tooltip.h"

#include <atomic>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "platform/gui/presspace.h"
#include "platform/gui/style.h"
#include "platform/xbase/runtime.h"
#include "support/uitest.h"

namespace pyx::test {
namespace {

using gui::Point;
using gui::Size;

// The run-time clock at a moment the test sets.
class SetClock : public xb::Clock {
public:
    double t = 36000;  // 10:00
    double secondsSinceMidnight() override { return t; }
    xb::Date today() override { return xb::Date{2461000}; }
    // A sleep returns at once and moves the time instead: 10 hundredths add 0.1 s.
    void sleepHundredths(int h) override { t += h / 100.0; }
};

// Two buttons side by side in one toolbar-like pane, a third in another pane.
class TooltipTest : public UiTest {
protected:
    // The clock is set before the tooltip exists, so its first reading is already 36000.
    // discardEvents() comes last and drops what creating the windows has queued, so a test starts
    // without leftover events.
    void SetUp() override {
        xb::setClock(&clock);
        dlg = makeDialog({300, 200});
        dlg->toolTipText = "Dialog";
        bar = makePane(*dlg, {200, 40});
        bar->setPos({0, 150});
        other = makePane(*dlg, {200, 40});
        b1 = button(bar, {0, 0}, "Tagesbericht");
        b2 = button(bar, {50, 0}, "Wochenbericht");
        b3 = button(other, {0, 0}, "Anderes");
        tip = std::make_unique<VykTooltip>();
        discardEvents();
    }
    // The tooltip goes first because it keeps pointers to the windows. The clock is a member of
    // the fixture, so the runtime must let go of it before the fixture is destroyed.
    void TearDown() override {
        tip.reset();
        dlg.reset();
        xb::setClock(nullptr);
        UiTest::TearDown();
    }
    gui::XbpPushButton* button(gui::XbpWindow* parent, Point at, const char* text) {
        auto* b = new gui::XbpPushButton(parent, nullptr, at, Size{48, 40});
        b->caption = xb::Value(text);
        // Caption and tip text are the same string, and both are set before create().
        b->toolTipText = text;
        b->create();
        return b;
    }
    // The event becomes the most recent one this thread took from its queue.
    void take(int nEvent, gui::XbpWindow* obj, const xb::Value& mp1 = {}) {
        // Emptying the queue first keeps an older event of the same kind from being taken in place
        // of the new one.
        discardEvents();
        gui::PostAppEvent(nEvent, mp1, {}, obj);
        xb::Value a, b;
        gui::XbpWindow* o = nullptr;
        // Other events may arrive in between; they are taken and dropped until the posted one
        // comes, for at most 100 tries.
        for (int i = 0; i < 100; ++i)
            if (gui::AppEvent(a, b, o, 1) == nEvent && o == obj) return;
        // FAIL() returns from this helper alone: the failure is recorded, but the calling test
        // goes on.
        FAIL() << "event not taken";
    }
    void motion(gui::XbpWindow* obj, Point p) { take(gui::xbeM_Motion, obj, gui::toValue(p)); }
    // Polls as the thread would, every 0.1 s for the given seconds.
    void pollFor(double seconds) {
        // Adding 0.5 rounds to the nearest count, so a product just below a whole number loses no
        // poll: 0.9 s gives 9 polls, 1.2 s gives 12.
        for (int i = 0; i < int(seconds * 10 + 0.5); ++i) {
            clock.t += 0.1;
            tip->poll();
        }
    }
    // Rests on obj at p until its tip shows.
    void restOn(gui::XbpWindow* obj, Point p) {
        motion(obj, p);
        // This first look sees the pointer arrive before any time passes, so the rest starts at
        // the current clock time. The 1.2 s that follow exceed the one second needed by a margin
        // of two polls.
        tip->poll();
        pollFor(1.2);
    }

    SetClock clock;
    std::unique_ptr<gui::XbpDialog> dlg;
    gui::XbpStatic* bar = nullptr;
    gui::XbpStatic* other = nullptr;
    gui::XbpPushButton *b1 = nullptr, *b2 = nullptr, *b3 = nullptr;
    std::unique_ptr<VykTooltip> tip;
};

// Checks both sides of the limit: after 0.9 s nothing may show, after 0.9 + 0.3 = 1.2 s the tip
// must be there.
TEST_F(TooltipTest, RestOfMoreThanASecondShowsTheTipBesideThePointer) {
    motion(b1, {10, 20});
    tip->poll();
    pollFor(0.9);
    EXPECT_FALSE(tip->lTipIsShown);
    pollFor(0.3);
    ASSERT_TRUE(tip->lTipIsShown);
    ASSERT_NE(tip->oTip, nullptr);
    EXPECT_EQ(tip->oLastTipXBP, b1);
    EXPECT_TRUE(tip->oTip->isVisible());
    const Point abs = CALCABSOLUTEPOSITION({10, 20}, b1);
    // The y axis runs upwards, so minus 30 puts the tip's lower left corner below the pointer, 6
    // to its right.
    EXPECT_EQ(tip->oTip->currentPos(), (Point{abs.x + 6, abs.y - 30}));
    // Sized to the text plus 8 x 4, measured with the same default font.
    gui::XbpStatic probe(gui::AppDesktop(), nullptr, Point{0, 0}, Size{0, 0});
    probe.create(nullptr, nullptr, {}, {}, {}, false);
    const gui::TextBox box = gui::GraQueryTextBox(probe.lockPS(), "Tagesbericht");
    EXPECT_EQ(tip->oTip->currentSize(),
              (Size{box.upperRight.x - box.lowerLeft.x + 8, box.upperLeft.y - box.lowerLeft.y + 4}));
}

// The tip is 8 wider and 4 higher than its text, so the pixel at (2, 1) lies in the margin and
// must show the plain background. The scan leaves out 4 pixels at the sides and 2 at top and
// bottom, and takes a pixel of another colour there as text.
TEST_F(TooltipTest, TipIsPaintedInTheTooltipColours) {
    restOn(b1, {10, 20});
    ASSERT_TRUE(tip->lTipIsShown);
    processQtEvents();
    const QImage face = tip->oTip->widget()->grab().toImage();
    const QColor bg = *gui::colorOf(gui::XBPSYSCLR_INFOBACKGROUND);
    EXPECT_EQ(face.pixelColor(2, 1).name(), bg.name());
    bool textSeen = false;
    for (int x = 4; x < face.width() - 4 && !textSeen; ++x)
        for (int y = 2; y < face.height() - 2 && !textSeen; ++y) textSeen = face.pixelColor(x, y) != bg;
    EXPECT_TRUE(textSeen);
}

TEST_F(TooltipTest, MovingWithinTheButtonKeepsTheTip) {
    restOn(b1, {10, 20});
    ASSERT_TRUE(tip->lTipIsShown);
    // Comparing this pointer at the end shows that the tip was left standing, not closed and built
    // anew at the new position.
    gui::XbpStatic* shown = tip->oTip;
    motion(b1, {30, 22});
    pollFor(0.3);
    motion(b1, {31, 25});
    pollFor(3);
    EXPECT_TRUE(tip->lTipIsShown);
    EXPECT_EQ(tip->oTip, shown);
}

// The clock stands still between the motion and the single poll, so the second tip can't come from
// a rest: a sibling in the same pane takes over while a tip is showing.
TEST_F(TooltipTest, NextButtonOfTheRowShowsAtOnce) {
    restOn(b1, {10, 20});
    ASSERT_TRUE(tip->lTipIsShown);
    motion(b2, {5, 20});
    tip->poll();
    EXPECT_TRUE(tip->lTipIsShown);
    EXPECT_EQ(tip->oLastTipXBP, b2);
}

struct HopCase {
    double gap;  // seconds between hiding and reaching the sibling
    bool atOnce;
};
// Runs the same path with a gap on either side of the half second in which a sibling still gets
// its tip without a rest.
class TooltipHop : public TooltipTest, public ::testing::WithParamInterface<HopCase> {};

TEST_P(TooltipHop, SiblingAfterTheTipVanished) {
    restOn(b1, {10, 20});
    ASSERT_TRUE(tip->lTipIsShown);
    motion(b3, {5, 5});  // another pane: the tip goes
    tip->poll();
    ASSERT_FALSE(tip->lTipIsShown);
    // The tip vanished in the poll just before and the clock has not moved since, so the gap is
    // measured exactly from the hiding.
    clock.t += GetParam().gap;
    motion(b2, {5, 20});
    tip->poll();
    EXPECT_EQ(bool(tip->lTipIsShown), GetParam().atOnce);
    // After a full rest the tip shows in both cases, whether it came at once or had to wait.
    pollFor(1.2);
    EXPECT_TRUE(tip->lTipIsShown);
    EXPECT_EQ(tip->oLastTipXBP, b2);
}
INSTANTIATE_TEST_SUITE_P(Gaps, TooltipHop, ::testing::Values(HopCase{0.4, true}, HopCase{0.6, false}),
                         [](const auto& info) { return std::string(info.param.atOnce ? "Within" : "After") + "HalfASecond"; });

TEST_F(TooltipTest, BackOntoTheLastTippedButtonWaitsTheFullRest) {
    restOn(b1, {10, 20});
    ASSERT_TRUE(tip->lTipIsShown);
    motion(b3, {5, 5});
    tip->poll();
    clock.t += 0.2;  // a sibling now would show at once; the same button does not
    motion(b1, {10, 20});
    tip->poll();
    EXPECT_FALSE(tip->lTipIsShown);
    // The wait starts at the return to the button: 0.9 s are too short, 1.2 s are enough.
    pollFor(0.9);
    EXPECT_FALSE(tip->lTipIsShown);
    pollFor(0.3);
    EXPECT_TRUE(tip->lTipIsShown);
    EXPECT_EQ(tip->oLastTipXBP, b1);
}

// A click on the tipped window hides the tip and blocks that window. Resting on it again, even for
// more than three seconds, brings nothing; one look with the pointer over another window lifts the
// block.
TEST_F(TooltipTest, ClickHidesAndBlocksUntilAnotherWindow) {
    restOn(b1, {10, 20});
    ASSERT_TRUE(tip->lTipIsShown);
    take(gui::xbeM_LbDown, b1, gui::toValue(Point{10, 20}));
    tip->poll();
    EXPECT_FALSE(tip->lTipIsShown);
    EXPECT_EQ(tip->oBlockedXBP, b1);
    restOn(b1, {10, 20});
    pollFor(2);
    EXPECT_FALSE(tip->lTipIsShown);
    motion(b3, {5, 5});
    tip->poll();
    EXPECT_EQ(tip->oBlockedXBP, nullptr);
    restOn(b1, {12, 20});
    EXPECT_TRUE(tip->lTipIsShown);
}

// An enter event leaves the tip up, while a key press takes it down. As the key went to b2 and the
// tip belongs to b1, no window gets blocked, but the remembered motion is cleared.
TEST_F(TooltipTest, PointerEnteringLeavesTheTipAlone) {
    restOn(b1, {10, 20});
    take(gui::xbeM_Enter, b2);
    tip->poll();
    EXPECT_TRUE(tip->lTipIsShown);
    take(gui::xbeP_Keyboard, b2, xb::Value(13));
    tip->poll();
    EXPECT_FALSE(tip->lTipIsShown);
    EXPECT_EQ(tip->oBlockedXBP, nullptr);  // not the tipped window
    EXPECT_EQ(tip->oLastMotionXBP, nullptr);
}

// The pointer's events arrive at the drawing area, yet the tip text is the dialog's and the dialog
// is what the tooltip records as tipped.
TEST_F(TooltipTest, DrawingAreaCountsAsTheDialog) {
    restOn(dlg->drawingArea(), {250, 20});
    EXPECT_TRUE(tip->lTipIsShown);
    EXPECT_EQ(tip->oLastTipXBP, dlg.get());
}

TEST_F(TooltipTest, RestOverMidnightShowsNoTipUntilThePointerMoves) {
    clock.t = 86399.5;
    motion(b1, {10, 20});
    tip->poll();
    // Seconds since midnight fall back here: 1.0 - 86399.5 is negative, so the time since the
    // motion does not count as a rest. A new motion gives a start on the new day's side.
    clock.t = 1.0;  // after midnight, 1.5 s later
    tip->poll();
    pollFor(2);
    EXPECT_FALSE(tip->lTipIsShown);
    motion(b1, {11, 20});
    tip->poll();
    pollFor(1.2);
    EXPECT_TRUE(tip->lTipIsShown);
}

TEST_F(TooltipTest, BlankOrNoTextShowsNoTip) {
    // White space alone counts as no text: not even the tip window is created, so oTip stays null.
    b1->toolTipText = "  \t \r\n";
    restOn(b1, {10, 20});
    EXPECT_FALSE(tip->lTipIsShown);
    EXPECT_EQ(tip->oTip, nullptr);
    b2->toolTipText.clear();
    restOn(b2, {10, 20});
    EXPECT_FALSE(tip->lTipIsShown);
}

// The tooltip has seen b1 before it goes. The polls after destroy() meet a window that is an
// object but no longer on screen, those after delete a pointer that must not be followed.
TEST_F(TooltipTest, DestroyedWindowIsIgnored) {
    motion(b1, {10, 20});
    tip->poll();
    b1->destroy();
    pollFor(2);
    EXPECT_FALSE(tip->lTipIsShown);
    delete b1;
    pollFor(0.5);
    EXPECT_FALSE(tip->lTipIsShown);
}

TEST_F(TooltipTest, TipWindowsOwnEventsLeaveItAlone) {
    restOn(b1, {10, 20});
    ASSERT_TRUE(tip->lTipIsShown);
    // The tip is itself a window with events of its own. If these counted as activity elsewhere,
    // showing a tip could hide it again.
    take(gui::xbeP_Resize, tip->oTip, gui::toValue(Size{1, 1}));
    tip->poll();
    EXPECT_TRUE(tip->lTipIsShown);
}

// The thread is not started here; stop() and run() are checked just for the flag they switch.
// producerID is the thread that built the tooltip, whose events it watches.
TEST_F(TooltipTest, InitAndStartState) {
    EXPECT_EQ(tip->producerID, gui::ThreadId());
    EXPECT_EQ(tip->nTipSensitivity, 1);
    EXPECT_FALSE(tip->lPause);
    tip->stop();
    EXPECT_TRUE(tip->lPause);
    tip->run();
    EXPECT_FALSE(tip->lPause);
}

TEST_F(TooltipTest, AbsolutePositionAddsTheParentChain) {
    const Point inDialog = dlg->drawingArea()->currentPos();
    const Point dialog = dlg->currentPos();
    // The offsets add up from the button outwards: 50 for b2 in its pane, 150 for the pane in the
    // drawing area, then the drawing area and the dialog. The desktop adds nothing.
    EXPECT_EQ(CALCABSOLUTEPOSITION({3, 4}, b2),
              (Point{3 + 50 + 0 + inDialog.x + dialog.x, 4 + 0 + 150 + inDialog.y + dialog.y}));
    EXPECT_EQ(CALCABSOLUTEPOSITION({3, 4}, gui::AppDesktop()), (Point{3, 4}));
}

// A clock for runs of the thread itself: a sleep only advances its time.
class StepClock : public xb::Clock {
public:
    // Atomic because the tooltip's thread advances it while the test's thread reads it.
    std::atomic<double> t{36000};
    double secondsSinceMidnight() override { return t.load(); }
    xb::Date today() override { return xb::Date{2461000}; }
    void sleepHundredths(int h) override {
        double cur = t.load();
        // A failed exchange loads the present value into cur, so the next try adds the step to
        // that and no step is lost.
        while (!t.compare_exchange_weak(cur, cur + h / 100.0)) {
        }
        // As the sleep takes no real time, yielding gives the GUI thread a chance to run between
        // two looks.
        std::this_thread::yield();
    }
};

class TooltipThread : public TooltipTest {
protected:
    void SetUp() override {
        TooltipTest::SetUp();
        // Replaces the clock the base class has just set, before a test starts the thread.
        xb::setClock(&steps);
    }
    void TearDown() override {
        tip.reset();  // ends the thread before its clock goes
        TooltipTest::TearDown();
    }
    // Lets the GUI thread run the looks the thread queued, until the tip shows
    // or ten seconds have passed (a loaded machine schedules the thread late).
    bool pumpUntilShown() {
        // Measures real time, because the stepped clock races ahead as fast as the thread loops
        // and would be no useful limit.
        QElapsedTimer waited;
        waited.start();
        while (!tip->lTipIsShown && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return tip->lTipIsShown;
    }
    StepClock steps;
};

TEST_F(TooltipThread, LooksRunOnTheGuiThreadAtTheThreadsPace) {
    ASSERT_TRUE(tip->start());
    motion(b1, {10, 20});
    EXPECT_TRUE(pumpUntilShown());
    EXPECT_EQ(tip->oLastTipXBP, b1);
    EXPECT_GT(steps.t.load(), 36001.0);  // the rest passed on the thread's clock
}

// While paused, twelve simulated seconds pass without a tip, far more than the one-second rest.
// The motion is still the last event taken, so run() alone is enough to bring the tip.
TEST_F(TooltipThread, PausedWithoutATipLooksNoMore) {
    tip->stop();
    ASSERT_TRUE(tip->start());
    motion(b1, {10, 20});
    const double before = steps.t.load();
    while (steps.t.load() < before + 12) QCoreApplication::processEvents();
    EXPECT_FALSE(tip->lTipIsShown);
    tip->run();
    EXPECT_TRUE(pumpUntilShown());
}

}  // namespace
}  // namespace pyx::test

// The refresh of the main window from the logged-in user's bookings in real
// booking files, and the clock tick with its day change.
#include "mainwin_env.h"

#include "platform/xbase/codepage.h"
#include "platform/xbase/rtl.h"

namespace pyx::test {
namespace {

const xb::Date kToday = ymd(2024, 3, 15);  // a Friday

// Writes bookings into the real tables, sets the clock, builds the window and then checks what the
// refresh or a tick makes of them. Bookings and clock have to be in place before refresh(), which
// shows the state of that moment; a test that moves the clock afterwards calls ChkUhrzeit or
// refresh() again. The start of a running booking is kept in AktDauer's cargo, and the ticks count
// the duration from there.
class MainRefresh : public MainWindowTest {
protected:
    void refresh() { app::AktPyxDt(std::nullopt, false, true); }
};

// Of two closed bookings the later one is shown, with 12:30 - 08:00 = 4:30. Since nothing is
// running, the cargo stays empty and the duration field blank, although the clock is already at
// 13:05.
TEST_F(MainRefresh, LastBookingClosedShowsItWithItsDuration) {
    book(kToday, "07:00", "07:45");
    book(kToday, "08:00", "12:30");
    clock.at(kToday, 13, 5);
    app::NewForm& f = makeForm();
    refresh();
    EXPECT_EQ(statusText(), "SUPV  | 2024  |  08:00 - 12:30  Projekt Alpha,  4:30");
    EXPECT_FALSE(f.EZB3->isEnabled());
    EXPECT_TRUE(f.EZB1->isEnabled());
    EXPECT_EQ(f.EZB1->nBmpStandard, 301);
    EXPECT_EQ(f.EZB1->nBmpPressed, 303);
    EXPECT_EQ(f.AktDauer->cargo.str(), "");
    EXPECT_EQ(captionOf(f.AktDauer), "");
    EXPECT_EQ(captionOf(f.AktZeit), "13:05");
}

// An empty end makes book() store two blanks, which marks the booking as running. The duration is
// 10:15 - 08:00 = 2:15 and one minute later 2:16.
TEST_F(MainRefresh, RunningBookingCountsFromItsStart) {
    book(kToday, "08:00", "");
    clock.at(kToday, 10, 15);
    app::NewForm& f = makeForm();
    // A widget can hold the focus only in a visible window, so the focus check at the end depends
    // on this.
    f.show();
    refresh();
    EXPECT_EQ(statusText(), "SUPV  | 2024  | 08:00 -   :    Projekt Alpha");
    EXPECT_TRUE(f.EZB3->isEnabled());
    EXPECT_TRUE(f.EZB1->isEnabled());
    // While a booking runs EZB1 carries the pictures 304 to 306 in place of 301 to 303.
    EXPECT_EQ(f.EZB1->nBmpStandard, 304);
    EXPECT_EQ(f.EZB1->nBmpHilite, 305);
    EXPECT_EQ(f.EZB1->nBmpPressed, 306);
    EXPECT_EQ(f.AktDauer->cargo.str(), "08:00");
    EXPECT_EQ(captionOf(f.AktDauer), "2:15");  // the immediate tick
    clock.at(kToday, 10, 16);
    app::ChkUhrzeit(f.AktZeit, f.AktDauer, false);
    EXPECT_EQ(captionOf(f.AktZeit), "10:16");
    EXPECT_EQ(captionOf(f.AktDauer), "2:16");
    pumpEvents();
    EXPECT_EQ(gui::SetAppFocus(), f.EZB1);
}

TEST_F(MainRefresh, BookingBegunBeforeMidnightShowsItsDateAndCountsOn) {
    // From 22:30 to midnight is 1:30, plus 1:00 of the new day gives 2:30, and at 01:20 it is
    // 2:50. The expected date goes through dtoc, so the test does not fix a date format.
    book(xb::addDays(kToday, -1), "22:30", "");
    clock.at(kToday, 1, 0);
    app::NewForm& f = makeForm();
    refresh();
    EXPECT_EQ(statusText(), "SUPV  | 2024  | " + xb::dtoc(xb::addDays(kToday, -1)) + " 22:30 -   :    Projekt Alpha");
    EXPECT_TRUE(f.EZB3->isEnabled());
    EXPECT_EQ(f.EZB1->nBmpStandard, 304);
    // Past midnight the duration goes on from 24:00, not below zero.
    EXPECT_EQ(captionOf(f.AktDauer), "2:30");
    clock.at(kToday, 1, 20);
    app::ChkUhrzeit(f.AktZeit, f.AktDauer, false);
    EXPECT_EQ(captionOf(f.AktDauer), "2:50");
}

TEST_F(MainRefresh, OpenBookingOfAnEarlierDayShowsOnlyTheUser) {
    book(xb::addDays(kToday, -2), "08:00", "");
    clock.at(kToday, 9, 0);
    app::NewForm& f = makeForm();
    // Puts the window into the running state by hand. A fresh window already shows 301 and a
    // disabled EZB3, so without this the checks below would pass even if the refresh reset
    // nothing.
    f.EZB1->setBitmaps(xb::Value::array({304, 305, 306, {}}));
    f.EZB3->enable();
    refresh();
    EXPECT_EQ(statusText(), "SUPV  | 2024  |");
    EXPECT_EQ(f.EZB1->nBmpStandard, 301);
    EXPECT_FALSE(f.EZB3->isEnabled());
    EXPECT_EQ(captionOf(f.AktDauer), "");
}

TEST_F(MainRefresh, NoBookingAtAll) {
    app::NewForm& f = makeForm();
    refresh();
    EXPECT_EQ(statusText(), "SUPV  | 2024  |");
    EXPECT_FALSE(f.EZB3->isEnabled());
}

// The running booking would normally give picture 304 and an enabled EZB3; in another period it
// must have no effect. The window is shown first because children of a hidden window count as
// invisible anyway.
TEST_F(MainRefresh, AnotherPeriodHidesTheButtonsAndNamesThePeriod) {
    book(kToday, "08:00", "");
    app::NewForm& f = makeForm();
    f.show();
    // Changed after the window is built, so that the refresh alone has to react to it.
    AktPeri = false;
    PeriName = "2023";
    refresh();
    EXPECT_EQ(statusText(), "SUPV  | 2023  |");
    EXPECT_FALSE(f.EZB1->isVisible());
    EXPECT_FALSE(f.EZB2->isVisible());
    EXPECT_FALSE(f.EZB3->isVisible());
    // Pictures, enabling and the duration's start stay as they were.
    EXPECT_EQ(f.EZB1->nBmpStandard, 301);
    EXPECT_FALSE(f.EZB3->isEnabled());
    EXPECT_EQ(f.AktDauer->cargo.str(), "");
}

// Right five at 0 hides the buttons but not the information: status text and duration (09:00 -
// 08:00 = 1:00) still follow the booking. Raising the right and refreshing brings the buttons back
// in the same window.
TEST_F(MainRefresh, WithoutRightFiveTheButtonsStayHiddenButTheStatusFollows) {
    xb::declarePublic("vUserZR", xb::Value(rightsWith(0)));
    book(kToday, "08:00", "");
    clock.at(kToday, 9, 0);
    app::NewForm& f = makeForm();
    f.show();
    refresh();
    EXPECT_FALSE(f.EZB1->isVisible());
    EXPECT_FALSE(f.EZB2->isVisible());
    EXPECT_FALSE(f.EZB3->isVisible());
    EXPECT_EQ(statusText(), "SUPV  | 2024  | 08:00 -   :    Projekt Alpha");
    EXPECT_EQ(captionOf(f.AktDauer), "1:00");
    EXPECT_TRUE(shown.empty());  // asked without a message
    xb::declarePublic("vUserZR", xb::Value(rightsWith(1)));
    refresh();
    EXPECT_TRUE(f.EZB1->isVisible());
    EXPECT_TRUE(f.EZB3->isVisible());
}

TEST_F(MainRefresh, ArmsTheClockTimerUnlessTold) {
    app::NewForm& f = makeForm();
    // Setting 0 stops the timer and hands back the block that was armed. The test uses it both to
    // clear the timer and to find out whether one was set.
    gui::SetTimerEvent(0);
    app::AktPyxDt(std::nullopt, false, false);
    EXPECT_FALSE(bool(gui::SetTimerEvent(0)));
    app::AktPyxDt();
    // Taking the block out lets the test run the tick itself, at the time it has set.
    std::function<void()> tick = gui::SetTimerEvent(0);
    ASSERT_TRUE(bool(tick));
    clock.at(kToday, 11, 11);
    tick();
    EXPECT_EQ(captionOf(f.AktZeit), "11:11");
}

TEST_F(MainRefresh, ForcedTickInTheSameMinuteRewritesWithoutADayChange) {
    clock.at(kToday, 10, 15);
    app::NewForm& f = makeForm();
    // The captions are set by hand so that any rewriting shows: "x" must survive the plain tick
    // and give way to 10:15 - 08:00 = 2:15 on the forced one, while "date before" must survive
    // both.
    f.AktZeit->setCaption("10:15");
    f.AktDauer->cargo = xb::Value("08:00");
    f.AktDauer->setCaption("x");
    f.oDatum->setCaption("date before");
    clock.seconds += 30;
    app::ChkUhrzeit(f.AktZeit, f.AktDauer, false);
    EXPECT_EQ(captionOf(f.AktDauer), "x");  // same minute: left alone
    app::ChkUhrzeit(f.AktZeit, f.AktDauer, true);
    EXPECT_EQ(captionOf(f.AktZeit), "10:15");
    EXPECT_EQ(captionOf(f.AktDauer), "2:15");
    EXPECT_EQ(codDAT, DCOD(kToday));
    EXPECT_EQ(captionOf(f.oDatum), "date before");
}

TEST_F(MainRefresh, MidnightTickRenewsTheDateAndTheLabel) {
    clock.at(kToday, 23, 59);
    app::NewForm& f = makeForm();
    EXPECT_EQ(captionOf(f.oDatum), xb::T("Freitag 15. März 2024"));
    // This tick records 23:59, so the next one sees a new minute whose time of day is smaller than
    // the last.
    app::ChkUhrzeit(f.AktZeit, f.AktDauer, false);
    clock.at(xb::addDays(kToday, 1), 0, 0);
    app::ChkUhrzeit(f.AktZeit, f.AktDauer, false);
    EXPECT_EQ(captionOf(f.AktZeit), "00:00");
    EXPECT_EQ(codDAT, DCOD(xb::addDays(kToday, 1)));
    EXPECT_EQ(captionOf(f.oDatum), xb::T("Samstag 16. März 2024"));
}

// The time of day goes up from 10:00 to 11:30 here, so a day change recognised merely by the clock
// running backwards would be missed.
TEST_F(MainRefresh, StandbyToALaterDayAtALaterTimeChangesTheDay) {
    clock.at(kToday, 10, 0);
    app::NewForm& f = makeForm();
    app::ChkUhrzeit(f.AktZeit, f.AktDauer, false);
    clock.at(ymd(2024, 3, 18), 11, 30);  // Monday, after the weekend in standby
    app::ChkUhrzeit(f.AktZeit, f.AktDauer, false);
    EXPECT_EQ(captionOf(f.AktZeit), "11:30");
    EXPECT_EQ(codDAT, DCOD(ymd(2024, 3, 18)));
    EXPECT_EQ(captionOf(f.oDatum), xb::T("Montag 18. März 2024"));
    // The refresh after that day change looks at the new day's bookings.
    book(ymd(2024, 3, 18), "11:00", "");
    app::AktPyxDt(std::nullopt, false, true);
    EXPECT_EQ(statusText(), "SUPV  | 2024  | 11:00 -   :    Projekt Alpha");
    EXPECT_EQ(captionOf(f.AktDauer), "0:30");
}

}  // namespace
}  // namespace pyx::test

namespace pyx::test {
namespace {

// The label follows the clock and the loaded language at each call. The English text has a
// no-break space between day and month, and a plain space in the expected text would not match.
TEST_F(MainWindowTest, DateLabelInEachLanguage) {
    clock.at(ymd(2024, 3, 15), 9, 0);
    EXPECT_EQ(app::dateLabelText(), xb::T("Freitag 15. März 2024"));
    c_LangDll = "ZELng_EN.DLL";
    ASSERT_TRUE(LangDllLoad());
    EXPECT_EQ(app::dateLabelText(), xb::T("Friday 15\u00a0March 2024"));
    clock.at(ymd(2031, 1, 5), 9, 0);
    EXPECT_EQ(app::dateLabelText(), xb::T("Sunday 5\u00a0January 2031"));
}

}  // namespace
}  // namespace pyx::test

// The least clocking the program has before the clock folder: clock-in on the
// user's default subject, clock-out with the night split, book-and-quit, and
// the log-off of a start with a user parameter, all on real booking files.
#include "menu_env.h"

#include "app/mainmenu.h"
#include "common/texthelp.h"
#include "platform/xbase/codepage.h"

namespace pyx::test {
namespace {

using xb::Value;

// Opens the user table and the booking table on top of the menu fixture, so each test starts with
// both open. The tests put bookings in, set the clock, call an entry and read the rows back
// through bookings().
class ClockEntriesTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        openUD();
        openZE();
    }
    // Booking rows carry the coded form of the user number. book() takes the plain number, 7 or 8,
    // while rows and OFFENEZE work with the UCod value.
    const std::string anna = UCod(7);
    const std::string bert = UCod(8);
    xb::Date today() const { return clock.day; }
    xb::Date yesterday() const { return xb::Date{clock.day.jd - 1}; }
};

TEST_F(ClockEntriesTest, ClockInOpensABookingOnTheDefaultSubject) {
    // The 59 seconds show that the time is cut to the minute, not rounded: 08:14:59 is booked as
    // 08:14.
    clock.at(8, 14, 59);
    gui::test::BoxAnswerer answer;
    EXPECT_TRUE(app::StUhrKom());
    EXPECT_TRUE(answer.seen.empty());
    const auto rows = bookings();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].user, anna);
    EXPECT_EQ(rows[0].day, today());
    EXPECT_EQ(rows[0].start, "08:14");
    // An open booking has a blank time of five characters as its end, not an empty string.
    EXPECT_EQ(rows[0].end, "  :  ");
    EXPECT_EQ(rows[0].subject, 12);
    dbe::DBSELECTAREA("UD");
    // The seek by id needs the user table current and its first index in focus, so both are set
    // here whatever the clock-in left selected.
    dbe::ordSetFocus(1);
    ASSERT_TRUE(dbe::DBSEEK(Value("ANNA")));
    EXPECT_EQ(dbe::fieldGet("LTE").date(), today());
    // The open-booking search finds it.
    EXPECT_EQ(OFFENEZE(anna, DCOD(today())), OZE_OPEN);
}

TEST_F(ClockEntriesTest, ClockInWithAnOpenBookingBooksNothing) {
    book(7, today(), "08:00", "", 5);
    gui::test::BoxAnswerer answer;
    EXPECT_FALSE(app::StUhrKom());  // the change of subject needs the arrival dialog
    ASSERT_EQ(answer.seen.size(), 1u);
    // Language texts are held in cp850 and the box text arrives as UTF-8, so the expected text is
    // converted before the comparison.
    EXPECT_EQ(answer.seen[0].text.toStdString(), xb::cp850ToUtf8(llr("ENTRYNV_I")));
    ASSERT_EQ(bookings().size(), 1u);
    EXPECT_EQ(bookings()[0].end, "  :  ");
}

TEST_F(ClockEntriesTest, ClockInWithoutADefaultSubjectBooksNothing) {
    dbe::DBSELECTAREA("UD");
    dbe::ordSetFocus(1);
    ASSERT_TRUE(dbe::DBSEEK(Value("ANNA")));
    ASSERT_TRUE(dbe::RLOCK());
    // Number 0 means that the user has no default subject. The change is committed and unlocked
    // before the clock-in reads the record.
    dbe::fieldPut("NR", Value(0));
    dbe::DBCOMMIT();
    dbe::DBUNLOCK();
    gui::test::BoxAnswerer answer;
    EXPECT_FALSE(app::StUhrKom());
    EXPECT_EQ(answer.seen.size(), 1u);
    EXPECT_TRUE(bookings().empty());
}

TEST_F(ClockEntriesTest, ClockInWarnsOfAnOpenBookingOfAnEarlierDay) {
    // The warning names the subject of the old booking, so subject 5 must be in the subject table.
    openBZ({{5, "Wartung Halle 2"}});
    book(7, xb::Date{today().jd - 3}, "09:00", "", 5);
    gui::test::BoxAnswerer answer;
    EXPECT_TRUE(app::StUhrKom());
    ASSERT_EQ(answer.seen.size(), 1u);
    EXPECT_EQ(answer.seen[0].title.toStdString(), xb::cp850ToUtf8(llr("BUNIAB_I")));
    const std::string text = answer.seen[0].text.toStdString();
    EXPECT_NE(text.find("09:00 - ??:?? Wartung Halle 2"), std::string::npos) << text;
    const auto rows = bookings();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].end, "  :  ");  // the old booking stays open
    EXPECT_EQ(rows[1].day, today());
}

TEST_F(ClockEntriesTest, ClockOutClosesTodaysBookingAtTheMinute) {
    // This row comes first on purpose: a search that ignored the user would close it instead of
    // rows[1].
    book(8, today(), "07:00", "", 3);  // another user's open booking stays open
    book(7, today(), "08:00", "", 12);
    clock.at(17, 45, 59);
    EXPECT_TRUE(app::StUhrGeh());
    const auto rows = bookings();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].end, "  :  ");
    EXPECT_EQ(rows[1].end, "17:45");
}

TEST_F(ClockEntriesTest, ClockOutWithoutAnOpenBookingWarns) {
    // There is a booking today, but it already has an end, so the clock-out must look for an open
    // one and leave 12:00 as it is.
    book(7, today(), "08:00", "12:00", 12);
    gui::test::BoxAnswerer answer;
    EXPECT_FALSE(app::StUhrGeh());
    ASSERT_EQ(answer.seen.size(), 1u);
    EXPECT_EQ(answer.seen[0].title.toStdString(), xb::cp850ToUtf8(llr("IC_ERROR")));
    EXPECT_EQ(answer.seen[0].text.toStdString(),
              xb::cp850ToUtf8(llr("STECHU5DT_I") + HKEXT(llr("ZE01MP01_I")) + "'!"));
    EXPECT_EQ(bookings()[0].end, "12:00");
}

TEST_F(ClockEntriesTest, ClockOutSplitsANightShiftAtMidnight) {
    book(7, yesterday(), "22:00", "", 12);
    clock.at(5, 30);
    // 05:30 lies before this 06:00, and the booking has been open since 22:00 yesterday. It
    // becomes two rows, 22:00 to 24:00 yesterday and 00:00 to 05:30 today.
    z_NPEndZ = "06:00";
    EXPECT_TRUE(app::StUhrGeh());
    const auto rows = bookings();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].day, yesterday());
    // The first part ends at 24:00, since 00:00 would lie before its start on the same day.
    EXPECT_EQ(rows[0].end, "24:00");
    EXPECT_EQ(rows[1].day, today());
    EXPECT_EQ(rows[1].start, "00:00");
    EXPECT_EQ(rows[1].end, "05:30");
    EXPECT_EQ(rows[1].subject, 12);
}

TEST_F(ClockEntriesTest, BookAndQuitOutsideThePeriodRefuses) {
    AktPeri = false;
    gui::test::BoxAnswerer answer;
    app::NurBuchen(false);
    ASSERT_EQ(answer.seen.size(), 1u);
    EXPECT_EQ(answer.seen[0].text.toStdString(), xb::cp850ToUtf8(llr("MANBU_DT_I")));
    EXPECT_TRUE(bookings().empty());
}

TEST_F(ClockEntriesTest, BookAndQuitClocksOutAndPostsTheClose) {
    gui::XbpDialog main(gui::AppDesktop(), nullptr, gui::Point{10, 10}, gui::Size{200, 100});
    main.create();
    gui::SetAppWindow(&main);
    book(7, today(), "08:00", "", 12);
    clock.at(16, 0);
    // Events left from creating the window are dropped, so a close found below was posted by
    // NurBuchen.
    gui::test::discard();
    app::NurBuchen(false);
    EXPECT_EQ(bookings()[0].end, "16:00");
    Value a, b;
    gui::XbpWindow* o = nullptr;
    bool closed = false;
    // AppEvent is asked only while events are pending. The close counts only when it is addressed
    // to the registered main window.
    while (gui::pendingAppEvents() > 0)
        if (gui::AppEvent(a, b, o, 1) == app::EVENT_CLOSE && o == &main) closed = true;
    EXPECT_TRUE(closed);
    // The window is a local object, so its registration is taken back before it is destroyed.
    gui::SetAppWindow(nullptr);
}

// ---- The log-off of a start with a user parameter -------------------------------------------

class LogoffTest : public ClockEntriesTest {
protected:
    void SetUp() override {
        ClockEntriesTest::SetUp();
        declare("CardLog", Value(true));
        ZE_USE(false);  // the log-off opens the booking table itself
    }
    // Runs the log-off; the exit status, or -100 when the program went on.
    int logoff(const std::string& param) {
        // When the log-off ends the program, ProgramEnded arrives here with the exit status. A
        // normal return gives -100, which cannot be confused with the status 0 of a successful
        // log-off.
        try {
            app::USRABMELDEN(2, param);
        } catch (const ProgramEnded& e) {
            return e.status;
        }
        return -100;
    }
    std::vector<Row> rows() {
        // Closing every area first makes the check independent of what the log-off left open. Only
        // the booking table is opened again, so a test that logs off a second time must reopen the
        // user table.
        dbe::DBCLOSEALL();
        openZE();
        return bookings();
    }
};

TEST_F(LogoffTest, AnIdInLowerCaseClosesTheOpenBookingAndEnds) {
    dbe::DBSELECTAREA("UD");
    openZE();
    book(7, today(), "08:00", "", 12);
    ZE_USE(false);
    clock.at(17, 45, 59);
    EXPECT_EQ(logoff("anna"), 0);
    const auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].end, "17:45");
}

TEST_F(LogoffTest, ACardCodeMatchesWithoutCaseAndExactly) {
    openZE();
    book(8, today(), "07:30", "", 3);
    ZE_USE(false);
    clock.at(12, 0);
    // This is the first 13 of the 14 characters of the card code used below, so a search by
    // leading part would wrongly find BERT.
    EXPECT_EQ(logoff("CARD-BERT-000"), -100);  // a leading part is no card
    EXPECT_EQ(rows()[0].end, "  :  ");
    // rows() has closed the user table and left the booking table open; this restores the state
    // that SetUp gives the log-off.
    ZE_USE(false);
    UD_USE(false);
    openUD();
    EXPECT_EQ(logoff("card-bert-0002"), 0);
    EXPECT_EQ(rows()[0].end, "12:00");
}

TEST_F(LogoffTest, ANightShiftIsSplitAndContinued) {
    openZE();
    book(7, yesterday(), "22:00", "", 12);
    ZE_USE(false);
    clock.at(5, 30);
    z_NPEndZ = "06:00";
    EXPECT_EQ(logoff("ANNA"), 0);
    {
        // Both indexes kept: an opening that may not rebuild them takes them
        // as they are, and the second (subject, then date) has both parts.
        dbe::Workspace ws;
        // A workspace of its own keeps these openings apart from the areas of the fixture.
        dbe::WorkspaceSwitch sw(ws);
        const std::string base = c_DatP + "QVA" + PeriName;
        dbe::DBUSEAREA(true, "", dbe::resolveFile(base + ".DBF"), "ZERO", true, true);
        dbe::ORDLISTADD(dbe::resolveFile(base + ".NTX"));
        dbe::ORDLISTADD(dbe::resolveFile(c_DatP + "QVG" + PeriName + ".NTX"));
        dbe::ordSetFocus(2);
        // The walk follows the second index, so a continuation row missing from it would give 1
        // instead of 2.
        int walked = 0;
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) ++walked;
        EXPECT_EQ(walked, 2);
        EXPECT_TRUE(dbe::ordCheck(2).ok) << dbe::ordCheck(2).problem;
        dbe::DBCLOSEALL();
    }
    const auto r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].end, "24:00");
    EXPECT_EQ(r[1].day, today());
    EXPECT_EQ(r[1].start, "00:00");
    EXPECT_EQ(r[1].end, "05:30");
    EXPECT_EQ(r[1].subject, 12);
}

TEST_F(LogoffTest, UsersWhoMayNotClockAreLeftAlone) {
    addUser("OTTO", 9, 1, "", false);  // inactive
    addUser("NULL", 0, 1, "");         // no number
    for (const char* p : {"OTTO", "NULL", "////", "NOBODY-CARD", "XY"}) EXPECT_EQ(logoff(p), -100) << p;
}

TEST_F(LogoffTest, OnlyATerminalWorkstationLogsOff) {
    // Without the card-reader setting a start parameter changes nobody's bookings.
    declare("CardLog", Value(false));
    openZE();
    // User and booking are those of the log-off that ends with 0, so the setting alone makes the
    // difference.
    book(7, today(), "08:00", "", 12);
    ZE_USE(false);
    EXPECT_EQ(logoff("ANNA"), -100);
    EXPECT_EQ(rows()[0].end, "  :  ");
}

}  // namespace
}  // namespace pyx::test

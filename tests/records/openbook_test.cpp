// The open-booking search on real booking files: the five results, the
// record each leaves current, the night window, and OFFENEZE putting the
// selection and the order back.
#include "booking_env.h"

#include <sys/wait.h>
#include <unistd.h>

#include "tables/access.h"

namespace pyx::test {
namespace {

using xb::Value;

// The offsets in the table run from three days before to one day after, which keeps the bookings
// within March 2024 and in the one booking file of that year.
const xb::Date kToday = ymd(2024, 3, 15);

struct Booking {
    int dayOffset;  // from kToday
    const char* start;
    const char* end;  // "" open
};

// One search: the bookings, the night window, the time passed or read from the clock, and the
// expected result with the record it must stand on.
struct SearchCase {
    const char* what;
    std::vector<Booking> bookings;  // of user "00A"
    const char* windowStart;
    const char* windowEnd;
    const char* time;  // nullptr: none passed, the clock says clockTime
    const char* clockTime;
    int want;
    int wantDayOffset;  // of the record left current (want != 0 or a booking exists)
    const char* wantStart;
};

// The user's latest booking decides. Open today gives OZE_OPEN, and closed gives OZE_CLOSED today
// or OZE_NONE before. Open yesterday gives OZE_NIGHT when it began at or after the window's start
// and the time is before its end: with 22:00 to 06:00, 05:59 counts and 06:00 does not. Other open
// ones give OZE_OTHER_OPEN. Of several with the same start, an open one wins whichever was entered
// first.
const SearchCase kCases[] = {
    {"later of two today open", {{0, "07:00", "12:00"}, {0, "13:00", ""}}, "21:00", "04:00", nullptr, "15:00",
     OZE_OPEN, 0, "13:00"},
    {"earlier open, later closed", {{0, "07:00", ""}, {0, "13:00", "14:00"}}, "21:00", "04:00", nullptr, "15:00",
     OZE_CLOSED, 0, "13:00"},
    {"yesterday 22:30 in the window 22-06, at 05:59", {{-1, "22:30", ""}}, "22:00", "06:00", nullptr, "05:59",
     OZE_NIGHT, -1, "22:30"},
    {"yesterday 22:30 in the window 22-06, at 06:00", {{-1, "22:30", ""}}, "22:00", "06:00", nullptr, "06:00",
     OZE_OTHER_OPEN, -1, "22:30"},
    {"yesterday 22:30, window from 23:00", {{-1, "22:30", ""}}, "23:00", "06:00", nullptr, "05:00", OZE_OTHER_OPEN,
     -1, "22:30"},
    {"open two days ago", {{-2, "22:30", ""}}, "21:00", "04:00", nullptr, "01:00", OZE_OTHER_OPEN, -2, "22:30"},
    {"open in the future", {{1, "08:00", ""}}, "21:00", "04:00", nullptr, "01:00", OZE_OTHER_OPEN, 1, "08:00"},
    {"no window, no time", {{-1, "22:30", ""}}, "", "", nullptr, "01:00", OZE_OTHER_OPEN, -1, "22:30"},
    {"no window, a time", {{-1, "08:30", ""}}, "", "", "23:59", "01:00", OZE_NIGHT, -1, "08:30"},
    {"default window, 21:00 at 03:59", {{-1, "21:00", ""}}, "21:00", "04:00", nullptr, "03:59", OZE_NIGHT, -1,
     "21:00"},
    {"default window, 21:00 at 04:00", {{-1, "21:00", ""}}, "21:00", "04:00", nullptr, "04:00", OZE_OTHER_OPEN, -1,
     "21:00"},
    {"default window, 20:59 at 03:00", {{-1, "20:59", ""}}, "21:00", "04:00", nullptr, "03:00", OZE_OTHER_OPEN, -1,
     "20:59"},
    {"the time passed decides, not the clock", {{-1, "22:00", ""}}, "21:00", "04:00", "03:00", "09:00", OZE_NIGHT,
     -1, "22:00"},
    {"only the window end, start free", {{-1, "00:10", ""}}, "", "04:00", nullptr, "03:00", OZE_NIGHT, -1, "00:10"},
    {"latest closed", {{-3, "08:00", ""}, {-1, "08:00", "16:00"}}, "21:00", "04:00", nullptr, "09:00", OZE_NONE, -1,
     "08:00"},
    {"open one before a later closed one", {{-1, "22:00", ""}, {-1, "23:00", "23:30"}}, "21:00", "04:00", nullptr,
     "01:00", OZE_NONE, -1, "23:00"},
    {"closed in the minute it began, then begun in that minute", {{0, "04:46", "04:46"}, {0, "04:46", ""}}, "21:00",
     "04:00", nullptr, "04:47", OZE_OPEN, 0, "04:46"},
    {"begun in a minute, then one closed in that minute", {{0, "04:46", ""}, {0, "04:46", "04:46"}}, "21:00", "04:00",
     nullptr, "04:47", OZE_OPEN, 0, "04:46"},
    {"two closed of the same start", {{0, "04:46", "04:46"}, {0, "04:46", "04:50"}}, "21:00", "04:00", nullptr, "05:00",
     OZE_CLOSED, 0, "04:46"},
};

class OpenBook : public BookingTest {
protected:
    void SetUp() override {
        BookingTest::SetUp();
        openZE();
    }
    // An empty booking file for the next case.
    void freshZE() {
        // The table has to be closed before its files can go. Both index files go with it, or the
        // new table would meet keys of the previous case.
        dbe::DBSELECTAREA("ZE");
        dbe::DBCLOSEAREA();
        for (const char* f : {"QVA2024.DBF", "QVA2024.NTX", "QVG2024.NTX"})
            std::filesystem::remove(dbe::resolveFile(dir + f));
        openZE();
    }
    // The search takes the day as a packed date code, the form the booking record holds it in.
    std::string day(int offset) { return DCOD(xb::addDays(kToday, offset)); }
    // Bookings of other users around 00A, so a seek that strays is seen.
    void neighbours() {
        // 009, 00A and 00B are consecutive user codes. This open booking of tomorrow is the last
        // one before 00A, where one step back too many would land.
        book("009", xb::addDays(kToday, 1), "23:00", "");
        book("00B", xb::addDays(kToday, -1), "22:00", "");
        book("00B", kToday, "06:00", "");
    }
};

TEST_F(OpenBook, ResultsAndTheRecordLeftCurrent) {
    for (const SearchCase& c : kCases) {
        SCOPED_TRACE(c.what);
        freshZE();
        neighbours();
        for (const Booking& b : c.bookings) book("00A", xb::addDays(kToday, b.dayOffset), b.start, b.end);
        // The window is program-wide state read by the search, so each case sets both ends, blank
        // ones included.
        z_NPAnfZ = c.windowStart;
        z_NPEndZ = c.windowEnd;
        // stoi stops at the colon, so "05:59" gives 5; three characters further on, the text is
        // "59".
        const int h = std::stoi(c.clockTime), m = std::stoi(c.clockTime + 3);
        clock.at(h, m);
        // Without the third argument the search reads the clock, which was set just above.
        const int got = c.time ? SUOFFZE("00A", day(0), Value(c.time)) : SUOFFZE("00A", day(0));
        EXPECT_EQ(got, c.want);
        // Each case holds at least one booking of 00A, so even OZE_NONE must leave a record
        // current.
        ASSERT_FALSE(dbe::Eof());
        EXPECT_EQ(ZBuUsrCodAn(), "00A");
        EXPECT_EQ(ZBuDtCodAn(), day(c.wantDayOffset));
        EXPECT_EQ(ZBuAnfZAn(), c.wantStart);
        // The caller closes or continues the record left current.
        if (c.want == OZE_OPEN || c.want == OZE_NIGHT) EXPECT_FALSE(EXZBUENDZAN());
        if (c.want == OZE_CLOSED) EXPECT_TRUE(EXZBUENDZAN());
    }
    // None of the cases may show the user a message.
    EXPECT_TRUE(shown.empty());
}

TEST_F(OpenBook, AUserWithoutAnyBookingGetsNoneAtTheEndOfFile) {
    neighbours();
    EXPECT_EQ(SUOFFZE("00A", day(0)), OZE_NONE);
    // The search must end at the end of file and not on a neighbour's booking, which a caller
    // might otherwise change.
    EXPECT_TRUE(dbe::Eof());
}

TEST_F(OpenBook, OffenezePutsTheSelectionAndTheOrderBackButNotTheRecord) {
    neighbours();
    const int64_t deciding = book("00A", xb::addDays(kToday, -1), "22:30", "");
    // Entered later but two days old, so the order of entry must not decide.
    book("00A", xb::addDays(kToday, -2), "08:00", "17:00");
    clock.at(2, 0);

    dbe::DBSELECTAREA("ZE");
    // Order 2, the top record and area 15 are a state the search has to disturb; selection and
    // order must come back, the record must not.
    dbe::ordSetFocus(2);
    dbe::DBGOTOP();
    dbe::DBSELECTAREA(15);
    EXPECT_EQ(OFFENEZE("00A", day(0)), OZE_NIGHT);
    EXPECT_EQ(dbe::SELECT(), 15);
    dbe::DBSELECTAREA("ZE");
    EXPECT_EQ(dbe::ordSetFocus(), 2);
    // The record stays on the deciding booking on purpose; callers go on to read it.
    EXPECT_EQ(dbe::RECNO(), deciding);
    // The caller reads the deciding booking through alias ZE.
    dbe::DBSELECTAREA(15);
    EXPECT_EQ(ZBUANFZ(), "22:30");

    // A work area given by number; its natural order comes back too.
    dbe::DBSELECTAREA("ZE");
    // Order 0 is the table's physical order. Restoring must tell it from a missing value.
    dbe::ordSetFocus(0);
    dbe::DBGOTO(1);
    dbe::DBSELECTAREA(15);
    // The third argument names the area, here 3, where the booking table is open. 00B's open
    // booking of today outranks the one of yesterday.
    EXPECT_EQ(OFFENEZE("00B", day(0), Value(3)), OZE_OPEN);
    EXPECT_EQ(dbe::SELECT(), 15);
    dbe::DBSELECTAREA(3);
    EXPECT_EQ(dbe::ordSetFocus(), 0);
    EXPECT_EQ(ZBuUsrCodAn(), "00B");
    EXPECT_EQ(ZBuAnfZAn(), "06:00");
}

TEST_F(OpenBook, OffenezeWithoutTheBookingTableRaisesAndStillRestoresTheSelection) {
    dbe::DBSELECTAREA(15);
    // Area 16 holds no table. The error must reach the caller, and the selection has to be
    // restored on that path too.
    EXPECT_THROW(OFFENEZE("00A", day(0), Value(16)), xb::XbError);
    EXPECT_EQ(dbe::SELECT(), 15);
    dbe::DBSELECTAREA("ZE");
    dbe::DBCLOSEAREA();
    dbe::DBSELECTAREA(15);
    // The same with the default area: no alias ZE is open any more.
    EXPECT_THROW(OFFENEZE("00A", day(0)), xb::XbError);
    EXPECT_EQ(dbe::SELECT(), 15);
}

// Another workstation (a separate process) clocks in; this one, with the file
// open all along, finds the booking and then closes it.
TEST_F(OpenBook, FindsABookingAnotherWorkstationAppended) {
    neighbours();
    // Searches once before the other process writes, so the later search must notice a record
    // added to a file it has already read.
    EXPECT_EQ(OFFENEZE("00A", day(0)), OZE_NONE);
    const pid_t pid = fork();
    if (pid == 0) {
        // Stays 1 unless the whole write succeeds, so an exception or a refused write reaches the
        // parent as a failure.
        int rc = 1;
        try {
            // The child lets go of the inherited workspace and opens the table in a new one, as a
            // separate workstation would.
            dbe::setWorkspace(nullptr);
            dbe::Workspace fresh;
            dbe::WorkspaceSwitch sw(fresh);
            // The blank end leaves the booking open.
            if (ZE_USE(true, {.cBase = "2024"}) > 0 && ERZEUGZE(0) &&
                ZE_WRREC(true, {.user = "00A", .date = kToday, .start = "07:45", .end = "  "})) {
                DBCU();
                rc = 0;
            }
        } catch (...) {
        }
        // _exit ends the child without running the exit handlers and static destructors it copied
        // from the test program.
        _exit(rc);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(OFFENEZE("00A", day(0)), OZE_OPEN);
    EXPECT_EQ(ZBUANFZ(), "07:45");
    // OFFENEZE restored the former selection, so ZE is selected again before the end time goes
    // into the record it left current.
    dbe::DBSELECTAREA("ZE");
    ASSERT_TRUE(ENDZSET("12:00"));
    EXPECT_EQ(OFFENEZE("00A", day(0)), OZE_CLOSED);
    EXPECT_EQ(ZBUENDZ(), "12:00");
}

// The night's booking is carried over midnight the way the booking engine
// does it: closed at 24:00 and continued from 00:00 of the day.
TEST_F(OpenBook, ANightBookingCarriedOverMidnightIsTheDaysOpenBookingAfterwards) {
    book("00A", xb::addDays(kToday, -1), "22:30", "", 31, 20);
    clock.at(1, 15);
    ASSERT_EQ(OFFENEZE("00A", day(0)), OZE_NIGHT);
    dbe::DBSELECTAREA("ZE");
    // Read while the night booking is still current; appending the next one moves the record.
    const std::string subject = ZBUBEZCOD();
    ASSERT_TRUE(ENDZSET("24:00"));
    // Continues with the same subject, turned back from its code into a number, and with the same
    // last value 20.
    book("00A", kToday, "00:00", "", DECBEZNR(subject), 20);
    // Yesterday's part is closed now, so the booking from 00:00 decides and the result changes
    // from night to open.
    EXPECT_EQ(OFFENEZE("00A", day(0)), OZE_OPEN);
    EXPECT_EQ(ZBUANFZ(), "00:00");
    EXPECT_EQ(ZBUBEZCOD(), subject);
    EXPECT_EQ(ZBuSSatz(), 20);
}

}  // namespace
}  // namespace pyx::test

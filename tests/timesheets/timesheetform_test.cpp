// Taking one entry of the entry dialog into pending lines: the checks and
// their order, the break that splits the span, the computed durations, the
// placement when a line is replaced or added, several employees in name
// order, and the subject and rights guards.
#include "timesheets/timesheetsave.h"
#include "timesheets_env.h"

namespace pyx {
namespace {

using test::ymd;

// Every test here works on the current records of two open tables: UD decides which employee a
// line is for when one is taken, and BZ which subject. SetUp puts them on emp1 and subject 22, and
// a test that needs another state moves them itself before it takes an entry.
class StzEntry : public test::TimesheetTest {
protected:
    // The order matters: the tables must be open before UD can be placed on a record or BZ
    // searched.
    void SetUp() override {
        TimesheetTest::SetUp();
        openAll();
        dbe::workspace().area(area("UD")).goTo(emp1);
        onSubject(22);
    }
    // A failed assertion leaves only this helper. Called from SetUp, as here, it still keeps the
    // test body from running, because the framework skips the body after a fatal failure in SetUp.
    void onSubject(double nr) {
        dbe::WorkArea& bz = dbe::workspace().area(area("BZ"));
        bz.ordSetFocus(1);
        ASSERT_TRUE(bz.seek(xb::Value(nr), false));
    }
    // The subject is typed in small letters although the lines are expected to carry "PROJEKT B",
    // so every accepted entry also shows that the comparison ignores case.
    TimesheetEntry entry(const char* from, const char* to, const char* pFrom = "", const char* pTo = "") {
        TimesheetEntry e;
        e.date = ymd(2025, 3, 17);
        e.from = from;
        e.to = to;
        e.pFrom = pFrom;
        e.pTo = pTo;
        e.subjectText = "projekt b";
        return e;
    }
    // The flag is handed on as a local copy, so a change made to it is not visible to the caller;
    // tests that look at the flag call stzTakeEntry directly. With neu false the entry replaces
    // the given row, with true it is added at the end.
    int take(TimesheetList& l, const TimesheetEntry& e, bool neu = true, int row = 1, int users = 1,
             const std::string& crit = "", std::string* skipped = nullptr) {
        bool lNeu = neu;
        return stzTakeEntry(l, lNeu, row, e, 1, users, crit, area("UD"), area("BZ"), {}, skipped);
    }
    // An element that is no line shows as "-", so the single empty element of a fresh list stays
    // visible. Durations are five wide, hence the blank in " 4:00".
    static std::vector<std::string> spans(const TimesheetList& l) {
        std::vector<std::string> out;
        for (const TimesheetLine& x : l.lines) out.push_back(x.isLine() ? x.from + "|" + x.duration + "|" + x.to : "-");
        return out;
    }
};

// The entry replaces the empty element of the fresh list, so exactly two lines remain: 08:00 to
// 12:00 and 12:30 to 16:30, four hours each.
TEST_F(StzEntry, ABreakSplitsTheSpanIntoTwoLines) {
    TimesheetList l;
    ASSERT_EQ(take(l, entry("08:00", "16:30", "12:00", "12:30"), false), STZ_OK);
    EXPECT_EQ(spans(l), (std::vector<std::string>{"08:00| 4:00|12:00", "12:30| 4:00|16:30"}));
    for (const TimesheetLine& x : l.lines) {
        EXPECT_EQ(x.userNr, 1);
        EXPECT_EQ(x.subjectNr, 22);
        EXPECT_EQ(xb::rtrim(x.subject), "PROJEKT B");
        EXPECT_EQ(xb::rtrim(x.name), "Meier Eva");
        EXPECT_EQ(x.date(), ymd(2025, 3, 17));
    }
    EXPECT_EQ(l.row, 2) << "the list goes to its last line";
}

// A start needs its leading zero, and 24:00 is accepted as an end. A break must lie strictly
// inside the span, so one that touches 08:00 or 12:00 is refused, while a break without an end is
// ignored. The last case has both a malformed start and a break outside the span; its STZ_ZEIT
// shows that the times are checked before the break.
TEST_F(StzEntry, ChecksInTheirOrder) {
    struct Case {
        const char *from, *to, *pFrom, *pTo;
        int code;
        const char* result;
    } cases[] = {
        {"08:00", "08:00", "", "", STZ_ENDE, ""},
        {"8:00", "09:00", "", "", STZ_ZEIT, ""},
        {"08:00", "", "", "", STZ_ZEIT, ""},
        {"12:00", "08:00", "", "", STZ_ENDE, ""},
        {"20:00", "24:00", "", "", STZ_OK, "20:00| 4:00|24:00"},
        {"08:00", "12:00", "08:00", "09:00", STZ_PAUSE, ""},
        {"08:00", "12:00", "11:00", "12:00", STZ_PAUSE, ""},
        {"08:00", "12:00", "10:00", "09:00", STZ_PAUSE, ""},
        {"08:00", "12:00", "10:00", "", STZ_OK, "08:00| 4:00|12:00"},
        {"8:00", "12:00", "13:00", "14:00", STZ_ZEIT, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + "-" + c.to + " break " + c.pFrom + "-" + c.pTo);
        TimesheetList l;
        EXPECT_EQ(take(l, entry(c.from, c.to, c.pFrom, c.pTo), false), c.code);
        if (c.code == STZ_OK)
            EXPECT_EQ(spans(l), std::vector<std::string>{c.result});
        else
            EXPECT_EQ(spans(l), std::vector<std::string>{"-"}) << "a refusal changes nothing";
    }
}

TEST_F(StzEntry, TheTypedDurationIsNeverStored) {
    TimesheetList l;
    TimesheetEntry e = entry("08:00", "09:30");
    e.duration = "5:00";
    ASSERT_EQ(take(l, e, false), STZ_OK);
    EXPECT_EQ(l.lines[0].duration, " 1:30");
}

// Row 2 gives way to two lines, so the old row 3 moves to row 4, and the current row becomes 4,
// the end of the list, not the last line inserted.
TEST_F(StzEntry, ReplacingALineKeepsTheRowsAfterItAndANewEntryGoesToTheEnd) {
    TimesheetList l;
    l.lines = {line(1, ymd(2025, 3, 10), "07:00", "08:00"), line(1, ymd(2025, 3, 11), "07:00", "08:00"),
               line(1, ymd(2025, 3, 12), "07:00", "08:00")};
    ASSERT_EQ(take(l, entry("08:00", "16:30", "12:00", "12:30"), false, 2), STZ_OK);
    EXPECT_EQ(spans(l), (std::vector<std::string>{"07:00| 1:00|08:00", "08:00| 4:00|12:00", "12:30| 4:00|16:30",
                                                  "07:00| 1:00|08:00"}));
    EXPECT_EQ(l.lines[3].date(), ymd(2025, 3, 12));
    EXPECT_EQ(l.row, 4);

    // The current row and the row passed are both 2, to show that neither decides where a new
    // entry goes.
    l.row = 2;
    ASSERT_EQ(take(l, entry("17:00", "18:00"), true, 2), STZ_OK);
    EXPECT_EQ(l.count(), 5);
    EXPECT_EQ(l.lines[4].from, "17:00") << "a new entry is added at the end";
    EXPECT_EQ(l.row, 5);
}

// Otto Aaron would come first by name but is left out because his field E is false, and he is not
// reported as skipped. EMP2 is closed up to the very date of the entry, which already counts as
// closed. Two employees with two lines each replace row 1, which with the old row 2 makes five.
TEST_F(StzEntry, SeveralEmployeesInNameOrderOnlyActiveOnesAndThoseAllowed) {
    const int64_t off = addUser("AUS", 9, "Otto", "Aaron");
    setField("UD", off, "E", xb::Value(false));
    setField("UD", emp2, "ZASTDSTT", xb::Value(ymd(2025, 3, 17)));
    setRights({{6, '3'}, {8, '2'}, {11, '2'}, {41, '3'}, {42, '3'}, {48, '3'}});
    TimesheetList l;
    l.lines = {line(1, ymd(2025, 3, 10), "07:00", "08:00"), line(1, ymd(2025, 3, 11), "07:00", "08:00")};
    std::string skipped;
    ASSERT_EQ(take(l, entry("08:00", "16:00", "12:00", "13:00"), false, 1, 2, ".T.", &skipped), STZ_OK);
    std::vector<std::string> who;
    for (const TimesheetLine& x : l.lines) who.push_back(xb::rtrim(x.name) + "/" + std::to_string(int(x.userNr)));
    EXPECT_EQ(who, (std::vector<std::string>{"Berg Anna/7", "Berg Anna/7", "Meier Eva/1", "Meier Eva/1",
                                             "Meier Eva/1"}))
        << "the first employee's line replaces row 1, the others follow it; the old row 2 stays last";
    EXPECT_EQ(l.lines[4].date(), ymd(2025, 3, 11));
    EXPECT_EQ(skipped, "EMP2") << "closed on the date for a user without right 11 at level 3";
}

TEST_F(StzEntry, TheSubjectSavedIsTheOneTheFieldNames) {
    TimesheetList l;
    TimesheetEntry e = entry("08:00", "09:00");
    e.subjectText = "PROJEKT A";
    EXPECT_EQ(take(l, e, false), STZ_BETREFF) << "the table stands on another subject";
    dbe::WorkArea& bz = dbe::workspace().area(area("BZ"));
    // One past the last record there is no current subject. Fields read blank there, so comparing
    // texts alone would let the empty subject through.
    bz.goTo(bz.lastRec() + 1);
    e.subjectText = "";
    EXPECT_EQ(take(l, e, false), STZ_BETREFF) << "no subject current";
    EXPECT_FALSE(l.lines[0].isLine());
}

TEST_F(StzEntry, ARefusedDateEndsTheCheckingWithoutChange) {
    TimesheetList l;
    bool lNeu = false;
    int asked = 0;
    EXPECT_EQ(stzTakeEntry(l, lNeu, 1, entry("08:00", "09:00"), 1, 1, "", area("UD"), area("BZ"),
                           [&](xb::Date d) {
                               ++asked;
                               EXPECT_EQ(d, ymd(2025, 3, 17));
                               return false;
                           }),
              STZ_DATUM);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(lNeu);
    EXPECT_FALSE(l.lines[0].isLine());
}

// Several employees on a future day: each one is let through when the
// future is allowed, none when it is not.
TEST_F(StzEntry, AFutureDayForSeveralEmployeesFollowsTheFutureSwitch) {
    // Without a break each of the three employees gets one line. When the future is refused the
    // call still returns STZ_OK, and the refusals show only in the list of skipped names.
    for (const bool future : {true, false}) {
        SCOPED_TRACE(future ? "future allowed" : "future refused");
        TimesheetList l;
        bool lNeu = false;
        TimesheetEntry e = entry("08:00", "09:00");
        e.date = ymd(2025, 3, 24);
        std::string skipped;
        ASSERT_EQ(stzTakeEntry(l, lNeu, 1, e, 0, 2, ".T.", area("UD"), area("BZ"), {}, &skipped, future), STZ_OK);
        int lines = 0;
        for (const TimesheetLine& x : l.lines) lines += x.isLine() ? 1 : 0;
        EXPECT_EQ(lines, future ? 3 : 0);
        EXPECT_EQ(skipped, future ? "" : "ANNA, EMP1, EMP2");
    }
}

// One employee is taken only when the logged-in user may handle him.
TEST_F(StzEntry, OneEmployeeTheUserMayNotHandleIsRefused) {
    // Right 8 at level 1 admits only the user's own record; the test with several employees sets
    // it to level 2 for that reason.
    setRights({{6, '3'}, {8, '1'}, {11, '3'}, {42, '3'}});
    TimesheetList l;
    EXPECT_EQ(take(l, entry("08:00", "09:00"), false), STZ_RECHT) << "EMP1 is not the logged-in ANNA";
    EXPECT_FALSE(l.lines[0].isLine());
    onUser("ANNA");
    EXPECT_EQ(take(l, entry("08:00", "09:00"), false), STZ_OK);
    EXPECT_EQ(l.lines[0].userNr, 7);
}

}  // namespace
}  // namespace pyx

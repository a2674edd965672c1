// The project report's evaluation on real DBF tables: rows of UG and the six
// totals for the patterns, employees, status ranges and periods.
#include "project_env.h"

#include "app/appsys.h"
#include "common/timecalc.h"
#include "records/zebook.h"
#include "support/robot.h"
#include "system/srvtime.h"

namespace pyx {
namespace {

using reports::project::Totals;
using test::ymd;

// Evaluates projects on small real tables and compares the result rows and the stored totals with
// sums worked out by hand. Each test adjusts subjects, bookings, rights or the clock, calls
// evaluate(), and then reads the rows with rows() and the totals with Totals::load(). The
// fixture's bookings behind most numbers are ADLE with 5:30 on subject 100 and 1:00 on 101, and
// BERG with 1:30 on 100 and 4:15 on 200.
class ProjectEval : public test::ProjectTest {};

TEST_F(ProjectEval, NamedSubjectsForAllEmployeesGiveOneRowPerSubjectAndEmployee) {
    ASSERT_TRUE(evaluate("ALPHA*"));
    const auto r = rows();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].nr, 100);
    EXPECT_EQ(r[0].id, "ADLE");
    EXPECT_EQ(r[0].dauer, "5:30");
    EXPECT_EQ(r[0].count, 2);
    // Cost is hours times the employee's rate: 5.5 x 40 = 220 here, and 1.5 x 30 = 45 for BERG
    // below.
    EXPECT_DOUBLE_EQ(r[0].cost, 220);
    EXPECT_EQ(r[1].nr, 100);
    EXPECT_EQ(r[1].id, "BERG");
    EXPECT_EQ(r[1].dauer, "1:30");
    EXPECT_EQ(r[1].count, 1);
    EXPECT_DOUBLE_EQ(r[1].cost, 45);
    EXPECT_EQ(r[2].nr, 101);
    EXPECT_EQ(r[2].dauer, "1:00");
    EXPECT_DOUBLE_EQ(r[2].cost, 40);
    const Totals t = Totals::load();
    EXPECT_EQ(t.sollZ, "30:00");
    EXPECT_DOUBLE_EQ(t.sollGW, 2000);
    // 2000 / 30 does not end, so this one is compared with a tolerance.
    EXPECT_NEAR(t.sollSMW, 66.67, 0.005);
    EXPECT_EQ(t.istZ, "8:00");
    EXPECT_DOUBLE_EQ(t.istGW, 750);
    EXPECT_DOUBLE_EQ(t.kosten, 305);
}

TEST_F(ProjectEval, AllSubjectsForAllEmployeesAndForOneEmployee) {
    ASSERT_TRUE(evaluate("*"));
    auto r = rows();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[3].nr, 200);
    EXPECT_EQ(r[3].id, "BERG");
    EXPECT_EQ(r[3].dauer, "4:15");
    EXPECT_DOUBLE_EQ(r[3].cost, 127.5);
    Totals t = Totals::load();
    // Subject 200 adds 4:15 to the 8:00 and 127.50 to the cost of 305. It has no plan, so the
    // planned totals stay as they were.
    EXPECT_EQ(t.istZ, "12:15");
    EXPECT_DOUBLE_EQ(t.istGW, 1090);
    EXPECT_DOUBLE_EQ(t.kosten, 432.5);
    EXPECT_EQ(t.sollZ, "30:00");
    EXPECT_DOUBLE_EQ(t.sollGW, 2000);

    ASSERT_TRUE(evaluate("*", UCod(1)));
    r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].dauer, "5:30");
    // For a single employee the rows carry the number in b and leave the ID empty.
    EXPECT_EQ(r[0].id, "");
    EXPECT_EQ(r[0].b, 1);
    EXPECT_EQ(r[1].dauer, "1:00");
    t = Totals::load();
    // The plan belongs to the subject, so it is not cut down to one employee; only the actual
    // hours, value and cost are.
    EXPECT_EQ(t.sollZ, "30:00");
    EXPECT_DOUBLE_EQ(t.sollGW, 2000);
    EXPECT_EQ(t.istZ, "6:30");
    EXPECT_DOUBLE_EQ(t.istGW, 600);
    EXPECT_DOUBLE_EQ(t.kosten, 260);
}

// Patterns and status ranges: which subjects get rows ("*" all employees).
TEST_F(ProjectEval, PatternsAndStatusRangesSelectTheSubjects) {
    addSubject({300, "GAMMA ALPHA", 4});
    // A subject gets a row only through a booking, so without this one 300 could not appear in any
    // case.
    book(2, ymd(2024, 3, 7), "08:00", "09:00", 300);
    // A name without a wildcard must match in full, so "ALPHA" finds nothing; case and outer
    // blanks do not count. A leading star means containing: "*ALPHA" also finds names that begin
    // with it.
    struct Case {
        const char* pattern;
        bool status;
        // The range counts only when status is set: subject 100 has status 2 and is still found
        // with 1 to 1. A reversed range is not swapped, since 5 to 3 yields 200 alone where 3 to 5
        // yields three subjects.
        double from, to;
        std::vector<double> subjects;
    } cases[] = {
        {"ALPHA*", false, 1, 1, {100, 101}},
        {"alpha bau", false, 1, 1, {100}},
        {"  ALPHA BAU  ", false, 1, 1, {100}},
        {"ALPHA", false, 1, 1, {}},
        {"*ALPHA", false, 1, 1, {100, 101, 300}},
        {"*ALPHA*", false, 1, 1, {100, 101, 300}},
        {"*PLAN*", false, 1, 1, {101}},
        {"ALPHA ?AU", false, 1, 1, {100}},
        {"AL?HA*", false, 1, 1, {100, 101}},
        {"?ETA", false, 1, 1, {200}},
        {"*", true, 3, 5, {101, 200, 300}},
        {"*", true, 5, 3, {200}},
        {"ALPHA*", true, 2, 2, {100}},
        {"*A", true, 4, 5, {200, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // The result is not asserted, because "ALPHA" is meant to find nothing.
        evaluate(c.pattern, {}, c.status, c.from, c.to);
        std::vector<double> got;
        for (const auto& r : rows())
            if (got.empty() || got.back() != r.nr) got.push_back(r.nr);
        EXPECT_EQ(got, c.subjects);
    }
}

TEST_F(ProjectEval, ASubjectWithoutBookingsKeepsItsPlanButNoRow) {
    addSubject({150, "ALPHA LEER", 1});
    // The lock and the writes go to the current record, which is the subject just added.
    ASSERT_TRUE(dbe::RLOCK());
    dbe::fieldPut("ZS", xb::Value("5:00"));
    dbe::fieldPut("PW1", xb::Value(10));
    dbe::DBCOMMIT();
    dbe::DBUNLOCK();
    ASSERT_TRUE(evaluate("ALPHA*"));
    for (const auto& r : rows()) EXPECT_NE(r.nr, 150);
    const Totals t = Totals::load();
    EXPECT_EQ(t.sollZ, "35:00");
    // The plan grows by 5 hours at 10: 2000 + 50 = 2050.
    EXPECT_DOUBLE_EQ(t.sollGW, 2050);

    // No row means false, but the totals are stored even so and hold the plan of the subject.
    EXPECT_FALSE(evaluate("ALPHA LEER"));
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(Totals::load().sollZ, "5:00");
}

// A from-date in 2023: both years summed, the period 2024 current again.
TEST_F(ProjectEval, AFromDateInThePreviousYearSumsBothYears) {
    // The period name is switched while the tables of 2023 are created and filled, then set back
    // before those of 2024 are opened again.
    PeriName = "2023";
    ASSERT_GT(ZE_USE(true, {.cBase = "2023", .lCreate = true}), 0);
    ASSERT_GT(BZ_USE(true, {.cBase = "2023", .lCreate = true}), 0);
    subject(100, "ALPHA BAU", "10:00", 100, 2);
    bookAt(1, ymd(2023, 12, 20), "08:00", "09:00", 100, 40);
    PeriName = "2024";
    ASSERT_GT(ZE_USE(true, {.cBase = "2024"}), 0);
    ASSERT_GT(BZ_USE(true, {.cBase = "2024"}), 0);
    // The state holds work area numbers, so it is set up anew after the tables were reopened.
    reports::project::initState(state);
    xb::setPublic("xz_ARZR", xb::Value(1));
    ASSERT_TRUE(evaluate("ALPHA*", {}, false, 1, 1, ymd(2023, 12, 1), ymd(2024, 12, 31)));
    const auto r = rows();
    ASSERT_FALSE(r.empty());
    // 5:30 from two bookings in 2024 and 1:00 from one in 2023 give 6:30 and a count of 3.
    EXPECT_EQ(r[0].dauer, "6:30");
    EXPECT_EQ(r[0].count, 3);
    EXPECT_EQ(Totals::load().istZ, "9:00");
    EXPECT_EQ(PeriName, "2024");
    EXPECT_EQ(PeriADat, ymd(2024, 1, 1));
    // The evaluation changes tables between the years; the state must end up pointing at the ZE
    // area that is open now.
    EXPECT_EQ(state.ZE, dbe::SELECT("ZE"));
}

// An open booking of an earlier day: not summed, one warning with 1;
// today's open booking counts up to now.
TEST_F(ProjectEval, OpenBookingsOfEarlierDaysAreCountedTodaysSummedToNow) {
    clock.day = ymd(2024, 6, 12);
    clock.at(10, 15);
    bookAt(2, ymd(2024, 6, 11), "08:00", "", 100, 30);
    bookAt(2, ymd(2024, 6, 12), "08:00", "", 100, 30);
    test::Robot robot(dir);
    ASSERT_TRUE(evaluate("ALPHA*"));
    const auto r = rows();
    ASSERT_EQ(r.size(), 3u);
    // 1:30 closed plus 08:00 to 10:15 today makes 3:45. The open booking of 11 June is in neither
    // the time nor the count.
    EXPECT_EQ(r[1].dauer, "3:45");
    EXPECT_EQ(r[1].count, 2);
    ASSERT_EQ(robot.boxes.size(), 1u);
    EXPECT_EQ(robot.boxes[0].text.substr(0, 2), "1 ");
}

// With the server time in use, today's open bookings run up to the program
// clock's now: one started at 11:00 by the server's clock, while the
// workstation still reads 10:15, counts 0:45 and not a negative time.
TEST_F(ProjectEval, TodaysOpenBookingsRunToTheProgramClock) {
    clock.day = ymd(2024, 6, 12);
    clock.at(10, 15);
    // The setter returns the source it replaces, which is kept so that it can be put back.
    const TimeOfDaySource before = setTimeOfDaySource([](std::string_view) {
        TIME_OF_DAY_INFO t;
        t.nYear = 2024;
        t.nMonth = 6;
        t.nDay = 12;
        t.nHours = 9;  // 11:45 local, two hours east of Greenwich
        t.nMins = 45;
        t.nTimeZone = -120;
        return std::optional<TIME_OF_DAY_INFO>(t);
    });
    oDZ = std::make_unique<DatumZeit>("TIMESRV");
    bookAt(2, ymd(2024, 6, 12), "08:00", "", 100, 30);
    bookAt(1, ymd(2024, 6, 12), "11:00", "", 101, 40);
    // The result is only stored here. The clock object and time source are global and must be
    // reset before an ASSERT can leave the test.
    const bool found = evaluate("ALPHA*");
    oDZ.reset();
    setTimeOfDaySource(before);
    ASSERT_TRUE(found);
    const auto r = rows();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].id, "BERG");
    EXPECT_EQ(r[1].dauer, "5:15") << "1:30 closed and 3:45 open";
    EXPECT_EQ(r[2].nr, 101);
    EXPECT_EQ(r[2].dauer, "1:45") << "1:00 closed and 0:45 open";
    // 5:30 for ADLE and 5:15 for BERG on 100, plus 1:45 on 101.
    EXPECT_EQ(Totals::load().istZ, "12:30");
}

// F4: a user who may see only his own data and picks all employees.
TEST_F(ProjectEval, AllEmployeesMeansOnlyThoseTheUserMaySee) {
    // Right 41 at '1' limits the walk over all employees to the user's own bookings: 5:30 + 1:00 =
    // 6:30.
    rights({{41, '1'}, {42, '3'}, {51, '3'}, {52, '3'}});
    ASSERT_TRUE(evaluate("*"));
    const auto r = rows();
    ASSERT_EQ(r.size(), 2u);
    for (const auto& row : r) EXPECT_EQ(row.id, "ADLE");
    EXPECT_EQ(Totals::load().istZ, "6:30");
}

// F5: a choice by criterion restricts the walks to the employees it holds.
TEST_F(ProjectEval, AnEmployeeCriterionRestrictsTheAllEmployeesWalks) {
    // The criterion is an expression on the employee record. BERG has booked only subject 100
    // among the ALPHA names, which leaves one row.
    state.cUsrSelKrit = "ID == 'BERG'";
    ASSERT_TRUE(evaluate("ALPHA*"));
    const auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].id, "BERG");
}

TEST_F(ProjectEval, ASubjectTheUserMayNotEvaluateIsSkippedWithABox) {
    rights({{41, '3'}, {48, '1'}});
    test::Robot robot(dir);
    // The only matching subject is skipped, so nothing is left to evaluate and the result is
    // false.
    EXPECT_FALSE(evaluate("ALPHA BAU"));
    ASSERT_EQ(robot.boxes.size(), 1u);
    EXPECT_NE(robot.boxes[0].text.find("ALPHA BAU: "), std::string::npos) << robot.boxes[0].text;
}

TEST_F(ProjectEval, ThePeriodCheckRefusesAToDateOutsideThePeriodOrBeforeTheFrom) {
    // The from-date may lie in the year before, but the to-date must fall in the current period
    // and not precede the from-date. The last case has its dates in order and fails only because
    // it ends in 2023.
    EXPECT_TRUE(reports::project::periodAccepted(ymd(2023, 5, 1), ymd(2024, 2, 1)));
    EXPECT_FALSE(reports::project::periodAccepted(ymd(2024, 1, 1), ymd(2025, 1, 2)));
    EXPECT_FALSE(reports::project::periodAccepted(ymd(2024, 3, 1), ymd(2024, 2, 1)));
    EXPECT_FALSE(reports::project::periodAccepted(ymd(2023, 1, 1), ymd(2023, 12, 31)));
}

TEST_F(ProjectEval, WildcardsMatchWholeNames) {
    using reports::project::wildMatch;
    // The match covers the name from end to end: the X left over in BETAX fails. A star may stand
    // for nothing or for several characters, a question mark for exactly one.
    EXPECT_TRUE(wildMatch("AL?HA*", "ALPHA BAU"));
    EXPECT_TRUE(wildMatch("*", ""));
    EXPECT_FALSE(wildMatch("?ETA", "BETAX"));
    EXPECT_TRUE(wildMatch("*A*B", "XAYB"));
}

}  // namespace
}  // namespace pyx

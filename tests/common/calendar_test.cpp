/*
 * Checks the date arithmetic for weeks, months and years against fixed tables, long date ranges
 * and the empty date. Most tests call the C++ functions directly; others go through call(), which
 * registers the functions and looks them up by name as xbase code would, including missing or
 * mistyped arguments. Functions that depend on the current day run under the CalendarToday
 * fixture, which installs a fixed clock and removes it again. Week numbers are also compared with
 * isoWeek(), a second calculation that shares only the weekday function with the code under test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/calendar.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/runtime.h"

using namespace pyx;
using xb::makeDate;
using xb::Value;

namespace {
Date D(int y, int m, int d) { return makeDate(y, m, d); }

// Stands in for the system clock: it is noon on a day the test chooses, and sleeping returns at
// once.
class FixedClock : public xb::Clock {
public:
    explicit FixedClock(Date d) : day(d) {}
    double secondsSinceMidnight() override { return 12 * 3600; }
    Date today() override { return day; }
    void sleepHundredths(int) override {}
    Date day;
};

// Today is fixed for the functions that read it.
class CalendarToday : public ::testing::Test {
protected:
    // The runtime keeps a pointer to clock_, so a test can call this again to move to another day.
    void use(Date d) {
        clock_.day = d;
        xb::setClock(&clock_);
    }
    // Must run before clock_ is destroyed with the fixture, or the runtime would keep a pointer to
    // a dead object.
    void TearDown() override { xb::setClock(nullptr); }
    FixedClock clock_{D(2023, 6, 15)};
};

// ISO 8601 week number computed independently: the week of the Thursday.
int isoWeek(Date d) {
    int wd = WOCHNTAG(d);
    // Friday 1 January 2021 has wd 5, so the Thursday is one day back, 31 December 2020. That lies
    // 365 days after 1 January 2020, and 365 / 7 + 1 gives week 53.
    Date thursday = xb::addDays(d, 4 - wd);
    int y = xb::dateYear(thursday);
    return int(xb::dateDiff(thursday, D(y, 1, 1))) / 7 + 1;
}

// Registers on each call, so a test needs no setup of its own. The arguments are taken by value,
// which lets callers pass a brace list while callFunction still gets a named vector.
Value call(const char* name, std::vector<Value> args) {
    common::registerCalendarFunctions();
    return xb::callFunction(name, args);
}
}  // namespace

TEST(Calendar, LeapYearsAndMonthLengths) {
    EXPECT_FALSE(SCHAJAHR(1900));
    EXPECT_TRUE(SCHAJAHR(2000));
    EXPECT_TRUE(SCHAJAHR(2024));
    EXPECT_FALSE(SCHAJAHR(2023));
    // Besides the century rule for February, the table fixes that month numbers outside 1 to 12,
    // here 13 and 0, give 31 days.
    struct Case {
        int month, year, days;
    } cases[] = {{2, 1900, 28}, {2, 2000, 29}, {2, 2024, 29}, {2, 2023, 28}, {13, 2024, 31}, {0, 2024, 31},
                 {4, 2024, 30}, {6, 2024, 30}, {9, 2024, 30},  {11, 2024, 30}, {12, 2024, 31}, {1, 2024, 31}};
    for (const auto& c : cases) EXPECT_EQ(TAGEMONA(c.month, c.year), c.days) << c.month << "/" << c.year;
}

TEST(Calendar, DayOfYearAndWeekdays) {
    EXPECT_EQ(XTIJ(D(2024, 1, 1)), 1);
    EXPECT_EQ(XTIJ(D(2023, 12, 31)), 365);
    EXPECT_EQ(XTIJ(D(2024, 12, 31)), 366);
    // Gives the weekday of 1 January of the year, with Monday as 1 and Sunday as 7.
    EXPECT_EQ(ETIJ(2024), 1);  // Monday
    EXPECT_EQ(ETIJ(2021), 5);  // Friday
    EXPECT_EQ(ETIJ(2023), 7);  // Sunday
    // One week from Monday 1 January 2024.
    const int want[] = {1, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(WOCHNTAG(D(2024, 1, 1 + i)), want[i]);
    EXPECT_TRUE(ISTMONTAG(D(2024, 1, 1)));
    EXPECT_TRUE(ISTSAMSTAG(D(2024, 1, 6)));
    EXPECT_TRUE(ISTSONNTAG(D(2024, 1, 7)));
    EXPECT_FALSE(ISTSONNTAG(D(2024, 1, 6)));
}

TEST(Calendar, MondayAndSundayOfTheWeek) {
    EXPECT_EQ(montag(D(2024, 1, 7)), D(2024, 1, 1));  // Sunday: six days earlier
    EXPECT_EQ(montag(D(2024, 1, 1)), D(2024, 1, 1));  // Monday: itself
    EXPECT_EQ(montag(D(2024, 1, 4)), D(2024, 1, 1));
    EXPECT_EQ(sonntag(D(2024, 1, 7)), D(2024, 1, 7));
    EXPECT_EQ(sonntag(D(2024, 1, 1)), D(2024, 1, 7));
    // Friday 1 March goes back four days across the leap day to 26 February.
    EXPECT_EQ(montag(D(2024, 3, 1)), D(2024, 2, 26));
}

TEST(Calendar, WeekNumbers) {
    // Dates around the turn of the year, where the week can belong to the neighbouring year.
    // Monday 29 December 2014 has its Thursday on 1 January 2015 and so is in week 1; Sunday 1
    // January 2023 has its Thursday on 29 December 2022 and so is in week 52.
    struct Case {
        Date d;
        int week;
    } cases[] = {
        {D(2014, 12, 29), 1}, {D(2021, 1, 1), 53},  {D(2021, 1, 3), 53}, {D(2021, 1, 4), 1},
        {D(2020, 12, 31), 53}, {D(2018, 12, 31), 1}, {D(2019, 12, 30), 1}, {D(2024, 1, 1), 1},
        {D(2024, 12, 30), 1}, {D(2015, 12, 28), 53}, {D(2016, 1, 3), 53}, {D(2023, 1, 1), 52},
    };
    for (const auto& c : cases) EXPECT_EQ(LOW(c.d), c.week) << xb::dtos(c.d);
}

TEST(Calendar, WeekNumbersEqualIsoOverTwoCenturies) {
    // About 73,000 days, including 2000 as a leap year and 2100 as a common one. ASSERT stops at
    // the first mismatch, so an error does not flood the log.
    for (Date d = D(1901, 1, 1); d <= D(2100, 12, 31); d = xb::addDays(d, 1))
        ASSERT_EQ(LOW(d), isoWeek(d)) << xb::dtos(d);
}

TEST(Calendar, MondayOfANumberedWeek) {
    // The date only selects the year. Week 1 may begin in the December before, as in 2020, and
    // asking for week 53 of a year that has 52 gives the empty date.
    struct Case {
        int week;
        Date in;
        Date want;
    } cases[] = {
        {1, D(2024, 6, 1), D(2024, 1, 1)},    {1, D(2020, 6, 1), D(2019, 12, 30)},
        {1, D(2026, 6, 1), D(2025, 12, 29)},  {1, D(2021, 6, 1), D(2021, 1, 4)},
        {53, D(2021, 6, 1), Date{}},          {53, D(2020, 6, 1), D(2020, 12, 28)},
        {10, D(2024, 6, 1), D(2024, 3, 4)},   {52, D(2024, 6, 1), D(2024, 12, 23)},
        // The year is that of the Monday of the date's week, not the ISO year.
        {1, D(2024, 12, 30), D(2024, 1, 1)},
    };
    for (const auto& c : cases) EXPECT_EQ(LOWANF(c.week, c.in), c.want) << c.week << " " << xb::dtos(c.in);
    // The end of the week is its Saturday here, five days after the Monday, not the Sunday.
    EXPECT_EQ(LOWEND(1, D(2024, 6, 1)), D(2024, 1, 6));
    EXPECT_TRUE(LOWEND(53, D(2021, 6, 1)).empty());
    // Over many years the Monday of week n is a Monday whose week number is n.
    for (int y = 1990; y <= 2040; ++y)
        for (int w = 1; w <= 52; ++w) {
            // 1 July keeps the year clear of both year ends, and stopping at 52 keeps to the weeks
            // that exist in all years.
            Date m = LOWANF(w, D(y, 7, 1));
            ASSERT_TRUE(ISTMONTAG(m)) << y << " " << w;
            ASSERT_EQ(LOW(m), w) << y << " " << w;
        }
}

TEST_F(CalendarToday, WeekFunctionsTakeTodayWithoutADate) {
    use(D(2020, 5, 5));
    EXPECT_EQ(LOWANF(1), D(2019, 12, 30));
    EXPECT_EQ(call("LOWANF", {1}).date(), D(2019, 12, 30));
    // A second argument that is not a date is treated as absent, so today's year, 2020, applies. A
    // real date, as in the last line, takes precedence over today.
    EXPECT_EQ(call("lowanf", {1, "not a date"}).date(), D(2019, 12, 30));
    EXPECT_EQ(call("LowEnd", {1, Value(5)}).date(), D(2020, 1, 4));
    EXPECT_EQ(call("LOWEND", {1, D(2024, 2, 2)}).date(), D(2024, 1, 6));
}

TEST(Calendar, MonthBounds) {
    EXPECT_EQ(MOERSTER(D(2024, 2, 17)), D(2024, 2, 1));
    EXPECT_EQ(MOLETZTER(D(2024, 2, 17)), D(2024, 2, 29));
    EXPECT_EQ(MOLETZTER(D(2023, 2, 17)), D(2023, 2, 28));
    EXPECT_EQ(VORMO1ER(D(2024, 1, 15)), D(2023, 12, 1));
    // 31 March has no counterpart in February; the result must still be the first of February and
    // not slip into another month.
    EXPECT_EQ(VORMO1ER(D(2024, 3, 31)), D(2024, 2, 1));
    EXPECT_EQ(NXT1JAN(D(2024, 7, 7)), D(2025, 1, 1));
}

TEST(Calendar, OneMonthPeriods) {
    // A period starting on 15 March ends the day before the same day of the next month, 14 April.
    // Where the next month is too short, its last day is the end: 30 January 2023 gives 28
    // February.
    struct Case {
        Date in, want;
    } ends[] = {
        {D(2024, 3, 1), D(2024, 3, 31)},   {D(2024, 3, 15), D(2024, 4, 14)}, {D(2024, 3, 31), D(2024, 4, 30)},
        {D(2023, 1, 30), D(2023, 2, 28)},  {D(2023, 1, 31), D(2023, 2, 28)}, {D(2024, 1, 31), D(2024, 2, 29)},
        {D(2023, 12, 31), D(2024, 1, 30)},
    };
    for (const auto& c : ends) EXPECT_EQ(MOENDDAT(c.in), c.want) << xb::dtos(c.in);
    // The opposite direction: the expected start is the day after the end, one month back, cut to
    // the month's length. 28 February 2024 leads to 29 February and so to 29 January; 30 March
    // 2023 leads to 31 March and so to 28 February.
    Case starts[] = {
        {D(2024, 3, 31), D(2024, 3, 1)},  {D(2024, 4, 14), D(2024, 3, 15)}, {D(2023, 2, 28), D(2023, 2, 1)},
        {D(2024, 2, 28), D(2024, 1, 29)}, {D(2023, 3, 29), D(2023, 2, 28)}, {D(2023, 3, 30), D(2023, 2, 28)},
        {D(2024, 1, 15), D(2023, 12, 16)},
    };
    for (const auto& c : starts) EXPECT_EQ(MOANFDAT(c.in), c.want) << xb::dtos(c.in);
}

TEST(Calendar, SteppingByMonths) {
    EXPECT_EQ(VorMo(D(2023, 3, 31)), D(2023, 2, 28));
    // VorMo ignores the sign of its count, so -1 also steps back one month. DASMO below does
    // follow the sign: positive steps forward, negative back.
    EXPECT_EQ(VorMo(D(2024, 3, 31), -1), D(2024, 2, 29));
    EXPECT_EQ(VorMo(D(2024, 3, 15), 14), D(2023, 1, 15));
    EXPECT_EQ(VorMo(D(2024, 3, 15), 0), D(2024, 3, 15));
    EXPECT_EQ(VorMo(D(2024, 3, 15), 12), D(2023, 3, 15));
    EXPECT_EQ(VorMo(D(2024, 1, 15), 1), D(2023, 12, 15));
    // By name: no count and a count that is not a number both count 1.
    EXPECT_EQ(call("VORMO", {D(2023, 3, 31)}).date(), D(2023, 2, 28));
    EXPECT_EQ(call("vormo", {D(2024, 1, 31), "x"}).date(), D(2023, 12, 31));

    // The day is kept where the target month has it and cut to the last day otherwise. Fifteen
    // months back from March 2024 crosses two year ends, to December 2022.
    struct Case {
        Date in;
        long n;
        Date want;
    } cases[] = {
        {D(2024, 1, 31), 1, D(2024, 2, 29)},   {D(2024, 3, 15), -3, D(2023, 12, 15)},
        {D(2024, 3, 15), -15, D(2022, 12, 15)}, {D(2024, 5, 31), -7, D(2023, 10, 31)},
        {D(2024, 11, 30), 3, D(2025, 2, 28)},   {D(2024, 3, 15), 0, D(2024, 3, 15)},
        {D(2024, 12, 15), 1, D(2025, 1, 15)},   {D(2024, 1, 15), 24, D(2026, 1, 15)},
    };
    for (const auto& c : cases) EXPECT_EQ(DASMO(c.in, c.n), c.want) << xb::dtos(c.in) << " " << c.n;

    EXPECT_EQ(FolgeMo(D(2023, 1, 31)), D(2023, 2, 28));
    EXPECT_EQ(FolgeMo(D(2023, 12, 15)), D(2024, 1, 15));
    EXPECT_EQ(VORJA(D(2024, 2, 29)), D(2023, 2, 28));
    EXPECT_EQ(FOLGEJA(D(2024, 2, 29)), D(2025, 2, 28));
    EXPECT_EQ(FOLGEJA(D(2023, 5, 4)), D(2024, 5, 4));
}

TEST_F(CalendarToday, StepsIntoTodaysMonthAndYear) {
    use(D(2023, 2, 10));
    // Keeps the day and takes month and year from today: day 31 becomes 28 in February 2023.
    EXPECT_EQ(AktMo(D(2020, 7, 31)), D(2023, 2, 28));
    EXPECT_EQ(AktMo(D(2020, 7, 5)), D(2023, 2, 5));
    EXPECT_EQ(AKTJA(D(2024, 2, 29)), D(2023, 2, 28));
    EXPECT_EQ(AKTJA(D(2019, 12, 24)), D(2023, 12, 24));
    use(D(2024, 8, 1));
    EXPECT_EQ(AKTJA(D(2020, 2, 29)), D(2024, 2, 29));
}

TEST(Calendar, MonthDifference) {
    EXPECT_EQ(MONATE(D(2023, 11, 15), D(2024, 2, 10)), 3);
    EXPECT_EQ(MONATE(D(2024, 2, 10), D(2023, 11, 15)), -3);
    // Counts changes of calendar month, not elapsed days: 31 January to 1 February is 1, while 1
    // to 31 January is 0.
    EXPECT_EQ(MONATE(D(2024, 1, 31), D(2024, 2, 1)), 1);
    EXPECT_EQ(MONATE(D(2024, 1, 1), D(2024, 1, 31)), 0);
    EXPECT_EQ(MONATE(Date{}, Date{}), 0);
    EXPECT_EQ(MONATE(Date{}, D(2024, 1, 1)), 0);
}

TEST_F(CalendarToday, TheEmptyDate) {
    // Today is set to a real date so that a function falling back on it would give a non-empty
    // result and fail.
    use(D(2024, 3, 15));
    const Date e{};
    EXPECT_EQ(WOCHNTAG(e), -1);
    EXPECT_FALSE(ISTMONTAG(e));
    EXPECT_FALSE(ISTSAMSTAG(e));
    EXPECT_FALSE(ISTSONNTAG(e));
    EXPECT_EQ(XTIJ(e), 0);
    EXPECT_EQ(ETIJ(0), -1);
    // LOWANF and LOWEND belong here too: an empty date passed explicitly stays empty, unlike a
    // missing one, which means today.
    const Date results[] = {MOERSTER(e), MOLETZTER(e), MOANFDAT(e), VORMO1ER(e), VorMo(e), VorMo(e, 0),
                            AktMo(e),    AKTJA(e),     FolgeMo(e),  FOLGEJA(e),  VORJA(e), DASMO(e, 3),
                            DASMO(e, 0), montag(e),    sonntag(e),  MOENDDAT(e), NXT1JAN(e), LOWANF(1, e),
                            LOWEND(1, e)};
    for (size_t i = 0; i < std::size(results); ++i) EXPECT_TRUE(results[i].empty()) << i;
    EXPECT_EQ(LOW(e), 0);
}

TEST(Calendar, CallableByNameWithoutRegardToCase) {
    common::registerCalendarFunctions();
    EXPECT_TRUE(call("schajahr", {2024}).logical());
    EXPECT_EQ(call("TageMona", {2, 2023}).num(), 28);
    EXPECT_EQ(call("MONTAG", {D(2024, 1, 7)}).date(), D(2024, 1, 1));
    EXPECT_EQ(call("Sonntag", {D(2024, 1, 1)}).date(), D(2024, 1, 7));
    EXPECT_EQ(call("low", {D(2021, 1, 1)}).num(), 53);
    EXPECT_EQ(call("Monate", {D(2023, 11, 15), D(2024, 2, 10)}).num(), 3);
    EXPECT_EQ(call("dasmo", {D(2024, 1, 31), 1}).date(), D(2024, 2, 29));
    EXPECT_EQ(call("folgemo", {D(2023, 1, 31)}).date(), D(2023, 2, 28));
    EXPECT_EQ(call("Wochntag", {Date{}}).num(), -1);
    // These are only looked up, not run; their results are covered by the direct calls above.
    for (const char* fn : {"XTIJ", "ETIJ", "ISTMONTAG", "ISTSAMSTAG", "ISTSONNTAG", "MOERSTER", "MOLETZTER", "MOENDDAT",
                           "MOANFDAT", "VORMO1ER", "AktMo", "AKTJA", "FOLGEJA", "VORJA", "NXT1JAN"})
        EXPECT_NE(xb::findFunction(fn), nullptr) << fn;
    // A date function given a text is the caller's error, reported as such.
    EXPECT_THROW(call("MOERSTER", {"01.01.24"}), xb::XbError);
}

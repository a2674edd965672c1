/*
 * Checks the calendar arithmetic, the conversions between dates and text, and the date functions
 * called by name. An empty Date stands for an invalid or missing one and comes out as blanks,
 * zeros or another empty date instead of an error. Format and epoch belong to the thread, so the
 * fixture saves them before a test and puts them back afterwards.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/xbase/dates.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/runtime.h"

using namespace pyx::xb;

namespace {
// Restores the thread's date settings after a test changed them.
class DatesTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = dateSettings(); }
    // dateSettings returns a reference, so assigning to the call overwrites the thread's settings.
    void TearDown() override { dateSettings() = saved_; }
    DateSettings saved_;
};

class FixedClock : public Clock {
public:
    double secondsSinceMidnight() override { return seconds; }
    Date today() override { return day; }
    void sleepHundredths(int) override {}
    double seconds = 0;
    Date day;
};

Value call(const char* name, std::vector<Value> args) { return callFunction(name, args); }
}  // namespace

TEST_F(DatesTest, CivilDatesRoundTripAndWeekdaysAdvance) {
    Date first = makeDate(1, 1, 1);
    Date last = makeDate(9999, 12, 31);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(last.empty());
    // Set one weekday back, so that the first pass of the loop meets the same rule as the later
    // ones.
    int prevDow = dateDow(first) - 1;
    for (int32_t jd = first.jd; jd <= last.jd; jd += 1) {
        Civil c = civil(Date{jd});
        ASSERT_EQ(makeDate(c.year, c.month, c.day).jd, jd);
        int dow = dateDow(Date{jd});
        // Weekdays run from 1 for Sunday to 7 for Saturday: after a Saturday, 7 % 7 + 1 gives 1.
        ASSERT_EQ(dow, prevDow % 7 + 1);
        prevDow = dow;
    }
    EXPECT_EQ(dateDow(makeDate(2024, 1, 1)), 2);  // a Monday
    EXPECT_EQ(dateDow(makeDate(2023, 12, 31)), 1);
}

TEST_F(DatesTest, InvalidPartsGiveTheEmptyDate) {
    // Years from 1 to 9999 are valid. 1900 is no leap year, being divisible by 100 but not by 400,
    // while 2000 is one.
    struct Case {
        int y, m, d;
        bool valid;
    } cases[] = {
        {2024, 2, 29, true}, {2023, 2, 29, false}, {1900, 2, 29, false}, {2000, 2, 29, true},
        {2024, 0, 1, false}, {2024, 13, 1, false}, {2024, 4, 31, false}, {2024, 1, 0, false},
        {0, 1, 1, false},    {-5, 1, 1, false},    {10000, 1, 1, false}, {9999, 12, 31, true},
    };
    for (const auto& c : cases) EXPECT_EQ(!makeDate(c.y, c.m, c.d).empty(), c.valid) << c.y << "-" << c.m << "-" << c.d;
    Civil e = civil(Date{});
    EXPECT_EQ(e.year + e.month + e.day, 0);
    EXPECT_EQ(dateDow(Date{}), 0);
}

TEST_F(DatesTest, DayArithmeticKeepsTheEmptyDate) {
    EXPECT_EQ(addDays(makeDate(2024, 2, 28), 1), makeDate(2024, 2, 29));
    EXPECT_EQ(addDays(makeDate(2024, 3, 1), -1), makeDate(2024, 2, 29));
    EXPECT_TRUE(addDays(Date{}, 5).empty());
    EXPECT_TRUE(addDays(makeDate(9999, 12, 31), 1).empty());
    EXPECT_EQ(dateDiff(makeDate(2025, 1, 1), makeDate(2024, 1, 1)), 366);
}

TEST_F(DatesTest, DtoCFollowsTheFormat) {
    Date d = makeDate(2024, 3, 5);
    struct Case {
        const char* format;
        const char* want;
        const char* empty;
    } cases[] = {
        {"dd.mm.yy", "05.03.24", "  .  .  "},
        {"dd.mm.yyyy", "05.03.2024", "  .  .    "},
        {"mm/dd/yy", "03/05/24", "  /  /  "},
        {"yyyy-mm-dd", "2024-03-05", "    -  -  "},
        {"DD.MM.YYYY", "05.03.2024", "  .  .    "},
    };
    for (const auto& c : cases) {
        setDateFormat(c.format);
        EXPECT_EQ(dtoc(d), c.want) << c.format;
        EXPECT_EQ(dtoc(Date{}), c.empty) << c.format;
        // With yy only 24 is left of the year, and the epoch in force has to bring it back to
        // 2024.
        EXPECT_EQ(ctod(c.want), d) << c.format;
    }
}

TEST_F(DatesTest, CtoDWithEpochBoundaries) {
    // A two-digit year falls into the hundred years that start at the epoch: with 1935, 35 becomes
    // 1935 and 34 becomes 2034. Four digits are taken as they are, even for a year before the
    // epoch or with a yy format.
    struct Case {
        const char* text;
        int epoch;
        int year;  // 0: the empty date
    } cases[] = {
        {"01.01.35", 1935, 1935}, {"31.12.34", 1935, 2034}, {"01.01.00", 1935, 2000}, {"31.12.99", 1935, 1999},
        {"15.06.24", 1935, 2024}, {"15.06.24", 1900, 1924}, {"15.06.99", 1900, 1999}, {"15.06.00", 1900, 1900},
        {"15.06.49", 1950, 2049}, {"15.06.50", 1950, 1950}, {"15.06.2024", 1900, 2024}, {"15.06.1899", 1935, 1899},
        {"1.2.24", 1935, 2024},   {"29.02.23", 1935, 0},    {"31.04.24", 1935, 0},    {"", 1935, 0},
        {"  .  .  ", 1935, 0},    {"15.13.24", 1935, 0},    {"00.01.24", 1935, 0},    {"15.06", 1935, 0},
        {"ab", 1935, 0},
    };
    for (const auto& c : cases) {
        Date d = ctod(c.text, "dd.mm.yy", c.epoch);
        EXPECT_EQ(dateYear(d), c.year) << '"' << c.text << "\" epoch " << c.epoch;
    }
    // The table compares only the year; these two check that day and month follow the order in the
    // format.
    EXPECT_EQ(ctod("05.03.24", "dd.mm.yy", 1935), makeDate(2024, 3, 5));
    EXPECT_EQ(ctod("03/05/24", "mm/dd/yy", 1935), makeDate(2024, 3, 5));
}

TEST_F(DatesTest, SettingsApplyByNameAndPerThread) {
    setDateFormat("dd.mm.yyyy");
    setEpoch(1900);
    EXPECT_EQ(call("DtoC", {makeDate(2024, 3, 5)}).str(), "05.03.2024");
    EXPECT_EQ(call("ctod", {"05.03.24"}).date(), makeDate(1924, 3, 5));
    DateSettings other;
    // join comes before other is read, so the two threads do not touch it at the same time.
    std::thread([&] { other = dateSettings(); }).join();
    EXPECT_EQ(other.format, "dd.mm.yy");  // a new thread starts with the defaults
    EXPECT_EQ(other.epoch, 1935);
}

TEST_F(DatesTest, DtoSAndStoD) {
    EXPECT_EQ(dtos(makeDate(2024, 3, 5)), "20240305");
    EXPECT_EQ(dtos(Date{}), "        ");
    EXPECT_EQ(stoDate("20240305"), makeDate(2024, 3, 5));
    // Seven digits, 30 February, a blank in the middle and letters give the empty date, not an
    // error.
    for (const char* bad : {"        ", "2024030", "20240230", "2024 305", "abcdefgh", ""}) EXPECT_TRUE(stoDate(bad).empty()) << bad;
    EXPECT_EQ(call("dtos", {Date{}}).str(), "        ");
    EXPECT_EQ(call("StoD", {"00010101"}).date(), makeDate(1, 1, 1));
}

TEST_F(DatesTest, PartsByName) {
    Date d = makeDate(2024, 3, 5);
    EXPECT_EQ(call("Year", {d}).num(), 2024);
    EXPECT_EQ(call("Month", {d}).num(), 3);
    EXPECT_EQ(call("Day", {d}).num(), 5);
    EXPECT_EQ(call("DoW", {d}).num(), 3);  // Tuesday
    EXPECT_EQ(call("Year", {Date{}}).num(), 0);
    EXPECT_EQ(call("DoW", {Date{}}).num(), 0);
}

TEST_F(DatesTest, DateAndTimeComeFromTheInjectedClock) {
    FixedClock fixed;
    fixed.day = makeDate(2024, 12, 31);
    // Time drops the fraction; rounding 59.99 up would run past midnight.
    fixed.seconds = 23 * 3600 + 59 * 60 + 59.99;
    setClock(&fixed);
    EXPECT_EQ(call("Date", {}).date(), fixed.day);
    EXPECT_EQ(call("Time", {}).str(), "23:59:59");
    fixed.seconds = 7.5;
    EXPECT_EQ(timeOfDay(), "00:00:07");
    // fixed lives on the stack, so the runtime must not keep its address after the test.
    setClock(nullptr);
}

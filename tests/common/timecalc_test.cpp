/*
 * Checks arithmetic on times and durations written as text, such as "8:30" or "-0:15", together
 * with conversions to minutes, seconds and decimal hours, rounding, comparison and shifts of date
 * and time. The fixture registers the functions and catches message boxes in a list, so a test can
 * check both a result and the error box that goes with it, or that no box appeared. Functions that
 * move a date and time also change their arguments, so those tests read the variables again. The
 * last tests run the same functions from expression texts through the evaluator.
 */
#include "common/timecalc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/holidays.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/runtime.h"

namespace pyx {
namespace {

using xb::Date;
using xb::Value;

// Julian day number of a Gregorian date, worked out here so that the expected dates do not rest on
// the library under test. January and February count as months 10 and 11 of the year before, which
// puts the leap day at the end of the counted year. For 1 March 2024 a is 0, yy 6824 and mm 0,
// giving 2460371; for 29 February a is 1, yy 6823 and mm 11, giving 2460370, one day less. The
// divisions must stay integer divisions.
Date date(int y, int m, int d) {
    int a = (14 - m) / 12;
    int yy = y + 4800 - a;
    int mm = m + 12 * a - 3;
    return Date{d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045};
}

// Right-aligns a number in ten places, the form in which line numbers stand in the error box.
std::string right10(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%10d", n);
    return buf;
}

struct Box {
    std::string text, title;
};

// gtest builds a new fixture for each test, so boxes starts empty every time.
class TimeCalc : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook stands in for the message box and holds a pointer to this fixture. A box of any
        // other kind than Plain fails the test that caused it.
        xb::setMessageHook([this](xb::MsgKind k, const std::string& text, const std::string& title) {
            EXPECT_EQ(k, xb::MsgKind::Plain);
            boxes.push_back({text, title});
        });
        common::registerHolidayAndTimeFunctions();
    }
    // The hook outlives the fixture unless it is removed here, and would then write into a
    // destroyed object.
    void TearDown() override { xb::setMessageHook(nullptr); }
    // Takes the arguments by value, so changes a function makes to them are lost. Tests of
    // by-reference arguments call xb::callFunction with their own vector.
    Value byName(const char* name, std::vector<Value> args) { return xb::callFunction(name, args); }
    std::vector<Box> boxes;
};

// Hours are not limited to a day and come without a leading zero: 23:45 plus 0:30 is 24:15. The
// sign must survive an hour of zero, as in 8:30 minus 8:45 = -0:15. An unknown operator adds, and
// an empty text counts as zero. For 8:30 minus 9:45 the minutes are 510 - 585 = -75, written
// "-1:15".
TEST_F(TimeCalc, ZeitasSumsAndDifferences) {
    struct Case {
        const char *a, *op, *b, *result;
    } cases[] = {
        {"8:30", "-", "9:45", "-1:15"},  {"9:45", "-", "8:30", "1:15"},   {"8:30", "-", "8:45", "-0:15"},
        {"8:00", "-", "9:00", "-1:00"},  {"0:45", "+", "0:45", "1:30"},   {"07:30", "+", "00:45", "8:15"},
        {"23:45", "+", "0:30", "24:15"}, {"100:00", "+", "0:05", "100:05"}, {"-1:30", "-", "0:45", "-2:15"},
        {"-0:30", "+", "0:45", "0:15"},  {"1:00", "+", "-1:30", "-0:30"}, {"-2:00", "+", "1:59", "-0:01"},
        {"0:00", "+", "0:00", "0:00"},   {"8:30", "?", "1:00", "9:30"},   {"", "+", "1:30", "1:30"},
        {"10:00", "-", "0:01", "9:59"},  {"1:00", "-", "3:30", "-2:30"},  {"124:15", "-", "124:15", "0:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(ZEITas(c.a, c.op, c.b), c.result) << c.a << c.op << c.b;
}

// With "+" a plain number counts as hours. As a factor a text counts with its hours only, so
// "2:00" times "3:30" is 6:00, not 7:00. Fractions of a minute are cut: 90 / 4 = 22.5 gives
// "0:22".
TEST_F(TimeCalc, ZrArithmetic) {
    EXPECT_EQ(ZR("8:30", "+", 2), "10:30");
    EXPECT_EQ(ZR("1:30", "*", 3), "4:30");
    EXPECT_EQ(ZR("1:30", "/", 4), "0:22");
    EXPECT_EQ(ZR("-1:30", "*", 2), "-3:00");
    EXPECT_EQ(ZR("0:10", "*", 0.5), "0:05");
    EXPECT_EQ(ZR("2:00", "*", "3:30"), "6:00");
    EXPECT_EQ(ZR("1:30", "", "0:45"), "2:15");
    EXPECT_EQ(ZR("1:30", "-", "0:45"), "0:45");
    EXPECT_EQ(ZR("1:30", "%", "0:45"), " :  ");
    // Division by zero has no result: the unknown-operator text.
    EXPECT_EQ(ZR("1:30", "/", 0), " :  ");
    // The divisor "0:45" has zero hours, so this is a division by zero as well.
    EXPECT_EQ(ZR("1:30", "/", "0:45"), " :  ");
    // A nil operator acts like the empty one and adds.
    EXPECT_EQ(byName("ZR", {Value("1:30"), Value(), Value("0:45")}).str(), "2:15");
    EXPECT_EQ(byName("zr", {Value("8:30"), Value("+"), Value(2)}).str(), "10:30");
}

// ZS takes all later times from the first: 480 - 45 - 30 = 405 minutes, "6:45". A single time
// comes back as written, with its leading zero, and an empty list gives an empty text.
TEST_F(TimeCalc, RunningSumsAndTimeSpans) {
    EXPECT_EQ(ZA({"1:00", "0:45", "0:30"}), "2:15");
    EXPECT_EQ(ZS({"8:00", "0:45", "0:30"}), "6:45");
    EXPECT_EQ(ZA({"07:30"}), "07:30");
    EXPECT_EQ(ZA({}), "");
    EXPECT_EQ(byName("ZA", {Value("07:30")}).str(), "07:30");
    EXPECT_EQ(byName("za", {Value("1:00"), Value("0:45")}).str(), "1:45");
    EXPECT_EQ(byName("ZS", {Value("1:00"), Value("0:45")}).str(), "0:15");

    struct Case {
        const char *from, *to, *result;
    } spans[] = {{"22:00", "06:00", "8:00"}, {"08:00", "16:30", "8:30"}, {"08:00", "08:00", "0:00"},
                 {"23:30", "00:15", "0:45"}, {"00:00", "24:00", "24:00"}};
    // An end before the start lies on the next day: from 22:00 to 06:00 is 360 - 1320 + 1440 = 480
    // minutes. Equal times give 0:00, not a full day.
    for (const auto& c : spans) EXPECT_EQ(DVBZ(c.from, c.to), c.result) << c.from << " " << c.to;
}

// Zero is written "00:00", while other results have no leading zero in the hour. The rounding must
// carry into the hour: 59.6 minutes become "1:00" and 1.999 hours, 119.94 minutes, become "2:00".
// A value that rounds to zero loses its minus sign.
TEST_F(TimeCalc, MinutesAndDecimalHours) {
    struct Minutes {
        const char* text;
        double minutes;
    } dn[] = {{"8:30", 510},    {"-1:30", -90}, {"-0:30", -30}, {" 8:30", 510},
              {"100:00", 6000}, {"12:5", 725},  {"1:30:15", 90}, {"0:00", 0}};
    // Seconds are dropped, so "1:30:15" gives 90, and "-0:30" stays negative although its hour is
    // zero.
    for (const auto& c : dn) EXPECT_EQ(DNMIN(c.text), c.minutes) << c.text;

    struct Written {
        double minutes;
        const char* text;
    } da[] = {{5, "0:05"},     {60, "1:00"},     {90, "1:30"}, {1500, "25:00"},
              {-90, "-1:30"},  {-30, "-0:30"},   {0, "00:00"}, {-60, "-1:00"},
              {59.6, "1:00"},  {-0.4, "00:00"}};
    for (const auto& c : da) EXPECT_EQ(DAMIN(c.minutes), c.text) << c.minutes;

    struct Dez {
        double hours;
        const char* text;
    } dz[] = {{0.5, "0:30"},  {0.25, "0:15"},  {0.125, "0:08"}, {8.5, "8:30"},      {10, "10:00"},
              {-0.5, "-0:30"}, {-1.5, "-1:30"}, {-2, "-2:00"},   {1.999, "2:00"},   {-0.9999, "-1:00"},
              {0, "00:00"},   {8.1, "8:06"}};
    for (const auto& c : dz) EXPECT_EQ(DEZNZ(c.hours), c.text) << c.hours;

    struct Dec {
        const char* text;
        double hours;
    } zd[] = {{"8:30", 8.5},   {"100:15", 100.25}, {"-1:30", -1.5}, {"-0:30", -0.5}, {"0:00", 0},
              {"830", 0},      {":30", 0},         {"12:3", 0},     {"", 0}};
    for (const auto& c : zd) EXPECT_DOUBLE_EQ(ZEITnDEZ(c.text), c.hours) << c.text;
    // The expected value is cut after ten decimals, which is too coarse for EXPECT_DOUBLE_EQ.
    EXPECT_NEAR(ZEITnDEZ("8:20"), 8.3333333333, 1e-9);

    // C2N reads a text with a colon as a time in decimal hours and otherwise takes the number at
    // its start.
    EXPECT_DOUBLE_EQ(C2N("8:30"), 8.5);
    EXPECT_DOUBLE_EQ(C2N(" 12.5x"), 12.5);
    EXPECT_DOUBLE_EQ(C2N("ab"), 0);
    EXPECT_DOUBLE_EQ(MZDIFABS("8:30", "10:00"), 90);
    EXPECT_DOUBLE_EQ(MZDIFABS("10:00", "8:30"), 90);

    EXPECT_EQ(DNSEK("1:30:15"), 5415);
    // The sign covers the seconds too: -(1800 + 15) = -1815.
    EXPECT_EQ(DNSEK("-0:30:15"), -1815);
    EXPECT_EQ(DNSEK("0:01"), 60);
    EXPECT_EQ(DNSEK("1:30"), 5400);
    // The unreadable texts given to ZEITnDEZ above must yield 0 without a box, unlike those given
    // to DNMIN.
    EXPECT_TRUE(boxes.empty());
}

// The box lists the active functions from the inside out, each with its last recorded line, and
// ends with a line holding 0. The nested blocks imitate two functions calling each other.
TEST_F(TimeCalc, DnminOfAnUnreadableTextShowsItsBox) {
    int l1, l2;
    double r;
    {
        PYX_FN("SPLITBU");
        // PYX_LINE and __LINE__ must stay on one source line, otherwise l2 no longer matches the
        // number shown in the box.
        PYX_LINE(); l2 = __LINE__;
        {
            PYX_FN("DAUERCHK");
            PYX_LINE(); l1 = __LINE__; r = DNMIN("830");
        }
    }
    EXPECT_EQ(r, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "P.Error(DNMIN): C, 830");
    EXPECT_EQ(boxes[0].text, "DAUERCHK" + right10(l1) + "\r\nSPLITBU" + right10(l2) + "\r\n" + right10(0));

    // The title names the argument type and, for a text, its value: C for text, N for a number and
    // U for a missing argument. Each failure adds one box, so the last entry belongs to the call
    // just made.
    EXPECT_EQ(DNMIN("1:3"), 0);
    EXPECT_EQ(boxes.back().title, "P.Error(DNMIN): C, 1:3");
    EXPECT_EQ(byName("DNMIN", {Value(830)}).num(), 0);
    EXPECT_EQ(boxes.back().title, "P.Error(DNMIN): N");
    EXPECT_EQ(byName("dnmin", {}).num(), 0);
    EXPECT_EQ(boxes.back().title, "P.Error(DNMIN): U");
    EXPECT_EQ(boxes.size(), 4u);
}

// DNSEK passes its text to DNMIN, which reports under its own name in the title, while the list of
// callers starts with DNSEK.
TEST_F(TimeCalc, DnminCalledInsideNamesItsCaller) {
    EXPECT_EQ(DNSEK("30"), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "P.Error(DNMIN): C, 30");
    EXPECT_EQ(boxes[0].text.substr(0, 5), "DNSEK");
}

// Mode 0 rounds down, 1 up and 2 to the nearest step, with halves away from zero. The step is in
// minutes, and 0 means a full hour. The rows for modes 1 and 3 fit cutting to the step and then
// adding as many steps as the mode says: 1:10 is cut to 1:00, and 3 * 15 minutes more give 1:45.
// An exact multiple comes back as written, so "01:30" keeps its zero.
TEST_F(TimeCalc, Rounding) {
    struct Case {
        double mode;
        const char* duration;
        double step;
        const char* result;
    } cases[] = {
        {0, "1:40", 30, "1:30"}, {1, "1:40", 30, "2:00"}, {2, "1:40", 30, "1:30"}, {2, "1:45", 30, "2:00"},
        {1, "1:30", 30, "1:30"}, {0, "0:20", 30, "00:00"}, {2, "1:29", 0, "1:00"}, {2, "1:30", 0, "2:00"},
        {1, "-1:30", 60, "00:00"}, {0, "-1:40", 30, "-1:30"}, {2, "-1:45", 30, "-2:00"},
        {0, "01:30", 30, "01:30"}, {3, "1:10", 15, "1:45"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DRUNDEN(c.mode, c.duration, c.step), c.result) << c.mode << " " << c.duration << " " << c.step;

    // The same on decimal hours: 1.7 hours are 102 minutes, between 90 and 120 for a step of 30.
    // Without a step, full hours apply.
    EXPECT_DOUBLE_EQ(NRUNDEN(0, 1.7, 30), 1.5);
    EXPECT_DOUBLE_EQ(NRUNDEN(1, 1.7, 30), 2.0);
    EXPECT_DOUBLE_EQ(NRUNDEN(2, 1.7, 30), 1.5);
    EXPECT_DOUBLE_EQ(NRUNDEN(2, 1.75, 30), 2.0);
    EXPECT_DOUBLE_EQ(NRUNDEN(0, 1.7), 1.0);
    EXPECT_DOUBLE_EQ(NRUNDEN(1, 1.5, 30), 1.5);
    // 20 minutes are no exact binary fraction of an hour, yet a whole hour must still count as an
    // exact multiple and not be raised by a step.
    EXPECT_DOUBLE_EQ(NRUNDEN(1, 1.0, 20), 1.0);
    EXPECT_EQ(byName("DRUNDEN", {Value(1), Value("1:40"), Value(30)}).str(), "2:00");
    EXPECT_EQ(byName("DRUNDEN", {Value(1), Value("1:40")}).str(), "2:00");
    EXPECT_TRUE(boxes.empty());
}

// Stricter than the duration functions: the hour needs two digits and 24:00 is the last valid
// time, though blanks around the text are allowed.
TEST_F(TimeCalc, ValidTimesOfDay) {
    for (const char* ok : {"23:59", "08:30", " 08:30 ", "24:00", "00:00"}) EXPECT_TRUE(GTZEIT(ok)) << ok;
    for (const char* bad : {"24:01", "00:60", "8:30", "-1:30", "12.30", "ab:cd", "  :  ", "", "08:3x", "8 :30"})
        EXPECT_FALSE(GTZEIT(bad)) << bad;
}

// ZVAL drops the colon, so 08:30 becomes 830; that keeps the order of times but is no count of
// minutes. ZV compares by value, since as plain text "8:30" would come after "10:00".
TEST_F(TimeCalc, ComparingTimesAndMonths) {
    EXPECT_DOUBLE_EQ(ZVAL("08:30"), 830);
    EXPECT_DOUBLE_EQ(ZVAL("24:00"), 2400);
    EXPECT_EQ(ZV("8:30", "<", "10:00"), true);
    EXPECT_EQ(ZV("08:30", ">=", "8:30"), true);
    EXPECT_EQ(ZV("08:30", "!=", "8:30"), false);
    EXPECT_EQ(ZV("08:30", "==", "8:30"), std::nullopt);
    // By name the missing result for an unknown operator becomes the text "?", so a caller does
    // not get a logical value in this case.
    EXPECT_EQ(byName("ZV", {Value("1:00"), Value("<>"), Value("2:00")}).str(), "?");
    EXPECT_TRUE(byName("zv", {Value("1:00"), Value("<="), Value("2:00")}).logical());

    EXPECT_EQ(ZMIN("08:30", "10:00"), "08:30");
    EXPECT_EQ(ZMAX("08:30", "10:00"), "10:00");
    EXPECT_EQ(ZMIN("8:30", "08:30"), "08:30");  // equal: the second
    EXPECT_EQ(ZMAX("08:30", "8:30"), "8:30");

    // MV looks at year and month only: the first and last day of March 2024 are equal, and January
    // 2025 is later than December 2024.
    EXPECT_TRUE(MV(date(2024, 3, 1), "=", date(2024, 3, 31)));
    EXPECT_TRUE(MV(date(2024, 2, 29), "<", date(2024, 3, 1)));
    EXPECT_FALSE(MV(date(2024, 3, 1), "!=", date(2024, 3, 31)));
    EXPECT_TRUE(MV(date(2025, 1, 1), ">", date(2024, 12, 31)));
    EXPECT_TRUE(boxes.empty());

    // An unknown operator gives false and also shows a box, so the result alone does not tell it
    // from a comparison that failed.
    EXPECT_FALSE(MV(date(2024, 3, 1), "==", date(2024, 3, 1)));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "P.Error(MV): C, ==");
    EXPECT_EQ(std::count(boxes[0].text.begin(), boxes[0].text.end(), '\n'), 2);
    EXPECT_FALSE(byName("MV", {Value(date(2024, 3, 1)), Value(1), Value(date(2024, 3, 1))}).logical());
    EXPECT_EQ(boxes.back().title, "P.Error(MV): N");
}

TEST_F(TimeCalc, NegatingDurations) {
    EXPECT_EQ(NEGD("1:30"), "-1:30");
    EXPECT_EQ(NEGD("-1:30"), "1:30");
    EXPECT_EQ(NEGD(" 0:45"), "-0:45");
}

// DZR returns the moved moment as a stamp and writes it back into both variables. 23:30 plus 1:00
// is 1470 minutes; taking off 1440 leaves 00:30 on the next day.
TEST_F(TimeCalc, ShiftingDateAndTime) {
    Date d = date(2024, 3, 31);
    std::string t = "23:30";
    EXPECT_EQ(DZR(d, t, "1:00"), "202404010030");
    EXPECT_EQ(d, date(2024, 4, 1));
    EXPECT_EQ(t, "00:30");

    d = date(2024, 4, 1);
    t = "00:30";
    EXPECT_EQ(DZR(d, t, "-1:00"), "202403312330");
    EXPECT_EQ(d, date(2024, 3, 31));
    EXPECT_EQ(t, "23:30");

    d = date(2024, 12, 31);
    // Even a shift of zero turns 24:00 into 00:00 of the following day.
    t = "24:00";
    EXPECT_EQ(DZR(d, t, "0:00"), "202501010000");
    d = date(2024, 3, 1);
    t = "08:00";
    // 50 hours are two days and two hours; in the leap year 2024 that leads from 1 March over 29
    // February to 28 February, 06:00.
    EXPECT_EQ(DZR(d, t, "-50:00"), "202402280600");
    // Starts from the values the previous call wrote back, so these two calls must stay in this
    // order.
    EXPECT_EQ(DZR(d, t, "1:05"), "202402280705");
    EXPECT_EQ(t, "07:05");

    // By name, the first two arguments come back changed.
    std::vector<Value> args{Value(date(2024, 3, 31)), Value("23:30"), Value("1:00")};
    EXPECT_EQ(xb::callFunction("DZR", args).str(), "202404010030");
    EXPECT_EQ(args[0].date(), date(2024, 4, 1));
    EXPECT_EQ(args[1].str(), "00:30");
    EXPECT_TRUE(boxes.empty());
}

// Unlike DZR, the new time has no leading zero in the hour, and seconds appear only in the rows
// where some are left. A bare "8" is read as an hour. 23:59 plus 75 seconds passes midnight and
// gives 0:00:15, here on the leap day.
TEST_F(TimeCalc, MovingOnByAmounts) {
    struct Case {
        Date d;
        const char* time;
        double days, hours, minutes, seconds;
        Date newDate;
        const char* newTime;
    } cases[] = {
        {date(2024, 3, 31), "23:50", 0, 0, 15, 0, date(2024, 4, 1), "0:05"},
        {date(2024, 3, 31), "8:30:45", 0, 0, 0, 30, date(2024, 3, 31), "8:31:15"},
        {date(2024, 3, 31), "8", 0, 2, 0, 0, date(2024, 3, 31), "10:00"},
        {date(2024, 3, 31), "22:00", 1, 3, 0, 0, date(2024, 4, 2), "1:00"},
        {date(2024, 2, 28), "23:59", 0, 0, 0, 75, date(2024, 2, 29), "0:00:15"},
    };
    for (const auto& c : cases) {
        // ZPR changes its first two arguments, so it gets copies and the table row stays as the
        // expected value.
        Date d = c.d;
        std::string t = c.time;
        auto r = ZPR(d, t, c.days, c.hours, c.minutes, c.seconds);
        EXPECT_EQ(r.first, c.newDate) << c.time;
        EXPECT_EQ(r.second, c.newTime) << c.time;
        EXPECT_EQ(d, c.newDate);
        EXPECT_EQ(t, c.newTime);
    }
    std::vector<Value> args{Value(date(2024, 3, 31)), Value("23:50"), Value(0), Value(0), Value(15), Value(0)};
    Value r = xb::callFunction("zpr", args);
    ASSERT_TRUE(r.isArray());
    ASSERT_EQ(r.arr()->size(), 2u);
    EXPECT_EQ((*r.arr())[0].date(), date(2024, 4, 1));
    EXPECT_EQ((*r.arr())[1].str(), "0:05");
    EXPECT_EQ(args[1].str(), "0:05");
}

// A clock that moves only when the test sets now, so results do not depend on the real time and no
// sleep delays the run.
class StoppedClock : public xb::Clock {
public:
    double now = 0;
    double secondsSinceMidnight() override { return now; }
    Date today() override { return Date{}; }
    void sleepHundredths(int) override {}
};

TEST_F(TimeCalc, SecondsSinceAClockReadingOverMidnight) {
    StoppedClock c;
    xb::setClock(&c);
    // A reading smaller than the start means midnight has passed: 0.5 + 86400 - 86390.5 = 10.
    c.now = 0.5;
    EXPECT_DOUBLE_EQ(WARTESEK(86390.5), 10.0);
    c.now = 3600.25;
    EXPECT_DOUBLE_EQ(WARTESEK(3590), 10.25);
    EXPECT_DOUBLE_EQ(WARTESEK(3600.25), 0);
    c.now = 0.3;
    // Near 86400 a double is only exact to about 1e-11, so the plain difference would miss 0.4 by
    // more than EXPECT_DOUBLE_EQ allows; the result has to be rounded.
    EXPECT_DOUBLE_EQ(WARTESEK(86399.9), 0.4);
    EXPECT_DOUBLE_EQ(byName("wartesek", {Value(0.1)}).num(), 0.2);
    // The clock is a local variable, so the pointer to it must be taken back before the test
    // returns.
    xb::setClock(nullptr);
}

TEST_F(TimeCalc, EveryFunctionIsCallableByName) {
    for (const char* n : {"MV", "ZV", "ZVAL", "ZEITAS", "ZR", "ZA", "ZS", "DVBZ", "DZR", "MZDIFABS", "ZeitNDez",
                          "DEZNZ", "C2N", "GTZEIT", "DNMIN", "DAMIN", "DNSEK", "ZMIN", "ZMAX", "DRUNDEN", "NRUNDEN",
                          "NEGD", "WARTESEK", "ZPR"})
        EXPECT_NE(xb::findFunction(n), nullptr) << n;
    EXPECT_EQ(byName("ZEITas", {Value("17:15"), Value("-"), Value("08:00")}).str(), "9:15");
    EXPECT_DOUBLE_EQ(byName("ZeitNDez", {Value("9:15")}).num(), 9.25);
    // Times passed back unchanged keep their value, whatever their type.
    EXPECT_EQ(byName("ZMIN", {Value("08:00"), Value("09:00")}).str(), "08:00");
    EXPECT_EQ(byName("DEZNZ", {Value(1.25)}).str(), "1:15");
    EXPECT_TRUE(byName("GTZEIT", {Value("12:00")}).logical());
}

}  // namespace
}  // namespace pyx

namespace pyx {
namespace {

// The stored texts of the default export definition, run by the evaluator.
TEST_F(TimeCalc, StoredExpressionsReachTheFunctionsByName) {
    EXPECT_EQ(xb::evalText("ZEITas('17:15','-','08:00')").str(), "9:15");
    // The text from the inner call is the argument of the outer one: 9:15 gives 9.25.
    EXPECT_DOUBLE_EQ(xb::evalText("ZeitNDez(ZEITas('17:15','-','08:00'))").num(), 9.25);
    EXPECT_EQ(xb::evalText("DAMIN(DNMIN('1:30') * 2)").str(), "3:00");
    // A date plus 1 is the next day, here Easter Monday. The holiday functions come from the same
    // registration in SetUp.
    EXPECT_EQ(xb::evalText("ISDTFEIERTAG(OSTERSONNTAG(2024) + 1, 'de')").num(), 20);
    EXPECT_TRUE(boxes.empty());
}

// DZR and ZPR write the moved date and time back into variables passed by reference.
TEST_F(TimeCalc, ByReferenceArgumentsComeBackChanged) {
    // Declares d and t as variables that evaluated texts can reach by name for the length of this
    // test.
    xb::PrivateScope scope;
    scope.declare("d", Value(date(2024, 3, 31)));
    scope.declare("t", Value("23:30"));
    // Names the variables an evaluated text may change; the later reads of d and t do without it.
    const xb::Sandbox mayAssign{{"d", "t"}};
    EXPECT_EQ(xb::evalText("DZR(@d, @t, '1:00')", mayAssign).str(), "202404010030");
    EXPECT_EQ(xb::evalText("d").date(), date(2024, 4, 1));
    EXPECT_EQ(xb::evalText("t").str(), "00:30");
    // Goes on from the 00:30 left by DZR: 45 minutes more give 1:15.
    xb::evalText("ZPR(@d, @t, 0, 0, 45, 0)", mayAssign);
    EXPECT_EQ(xb::evalText("t").str(), "1:15");
}

}  // namespace
}  // namespace pyx

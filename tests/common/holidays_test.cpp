/*
 * Checks the computed holidays (Easter, BUSSTAG, MUTTERTAG) and the lookup that turns a date,
 * country and state into a holiday code, with 0 for an ordinary day. Expected dates come from a
 * local day-number formula, so they do not depend on the library's own date construction. The
 * lookup is tested from tables run through expectCodes(), then over many years relative to Easter,
 * and finally through the xbase function table by name.
 */
#include "common/holidays.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/xbase/functions.h"

namespace pyx {
namespace {

using xb::Date;
using xb::Value;

Date date(int y, int m, int d) {
    // Is 1 for January and February and 0 otherwise. Those two months count as the end of the
    // previous year, which puts the leap day last and keeps the month formula regular.
    int a = (14 - m) / 12;
    int yy = y + 4800 - a;
    int mm = m + 12 * a - 3;
    // Gives the Julian day number in the Gregorian calendar. For 1 January 2024, yy is 6823 and mm
    // is 10: 1 + 306 + 2490395 + 1705 - 68 + 17 - 32045 = 2460311.
    return Date{d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045};
}
Date plus(Date d, int days) { return Date{d.jd + days}; }

TEST(Holidays, EasterSunday) {
    // Includes both extremes: 22 March in 1818 and 2285, 25 April in 1943 and 2038.
    struct Case {
        int year;
        Date easter;
    } cases[] = {
        {2000, date(2000, 4, 23)}, {2008, date(2008, 3, 23)}, {2011, date(2011, 4, 24)},
        {2024, date(2024, 3, 31)}, {2025, date(2025, 4, 20)}, {2038, date(2038, 4, 25)},
        {1583, date(1583, 4, 10)}, {1818, date(1818, 3, 22)}, {2285, date(2285, 3, 22)},
        {1943, date(1943, 4, 25)}, {2019, date(2019, 4, 21)},
    };
    for (const auto& c : cases) EXPECT_EQ(OSTERSONNTAG(c.year), c.easter) << c.year;
    // The Gregorian rule is not applied before 1583; earlier years give the empty date.
    EXPECT_EQ(OSTERSONNTAG(1582), Date{});
}

TEST(Holidays, EasterStaysBetween22MarchAnd25AprilAndIsASunday) {
    for (int y = 1583; y <= 4099; ++y) {
        Date e = OSTERSONNTAG(y);
        ASSERT_GE(e, date(y, 3, 22)) << y;
        ASSERT_LE(e, date(y, 4, 25)) << y;
        // Day numbers divisible by 7 are Mondays, so a Sunday leaves 0 after adding one: 31 March
        // 2024 is 2460401, and 2460402 is 7 * 351486.
        ASSERT_EQ((e.jd + 1) % 7, 0) << y;  // Sunday
    }
}

TEST(Holidays, DayOfRepentanceAndMothersDay) {
    // BUSSTAG is the Wednesday before 23 November, so it falls on the 16th to the 22nd; in 2022
    // the 23rd was itself a Wednesday and the result is the 16th. MUTTERTAG is the second Sunday
    // in May, from the 8th to the 14th.
    struct Case {
        int year;
        Date day;
    } busstag[] = {{2023, date(2023, 11, 22)}, {2024, date(2024, 11, 20)}, {2026, date(2026, 11, 18)},
                   {2038, date(2038, 11, 17)}, {2017, date(2017, 11, 22)}, {2022, date(2022, 11, 16)}},
      mother[] = {{2011, date(2011, 5, 8)}, {2023, date(2023, 5, 14)}, {2024, date(2024, 5, 12)},
                  {2038, date(2038, 5, 9)}, {2022, date(2022, 5, 8)}};
    for (const auto& c : busstag) EXPECT_EQ(BUSSTAG(c.year), c.day) << c.year;
    for (const auto& c : mother) EXPECT_EQ(MUTTERTAG(c.year), c.day) << c.year;
}

// One row of a lookup table. An empty state means none was given, and code 0 means the day is not
// a holiday there.
struct HolidayCase {
    Date date;
    const char* country;
    const char* state;
    int code;
};

void expectCodes(const std::vector<HolidayCase>& cases) {
    // Uses EXPECT so that all rows are run. Failures are reported from this one place, so the
    // message carries the day number, country and state to identify the row.
    for (const auto& c : cases)
        EXPECT_EQ(ISDTFEIERTAG(c.date, c.country, c.state), c.code)
            << c.date.jd << " " << c.country << " " << c.state;
}

TEST(Holidays, FixedDatesByCountryAndState) {
    // Holidays are paired with places that do not keep them, and codes of countries and states
    // appear in both cases. A code is not unique to one date: 4 is 8 February in si and 25 April
    // in it.
    expectCodes({
        {date(2024, 1, 1), "DE", "", 1},
        {date(2024, 1, 1), "it", "", 1},
        {date(2024, 1, 2), "ch", "", 2},
        {date(2024, 1, 2), "de", "", 0},
        {date(2024, 1, 6), "it", "", 3},
        {date(2024, 1, 6), "de", "by", 3},
        {date(2024, 1, 6), "de", "NW", 0},
        {date(2024, 1, 6), "de", "", 0},
        {date(2024, 1, 6), "ch", "", 0},
        {date(2024, 1, 6), "at", "BY", 3},  // a state counts only in de; at keeps it anyway
        {date(2024, 1, 6), "ch", "BY", 0},
        {date(2024, 2, 8), "si", "", 4},
        {date(2024, 3, 8), "de", "BE", 29},
        {date(2024, 3, 8), "de", "BY", 0},
        {date(2024, 3, 8), "at", "", 0},
        {date(2024, 4, 25), "it", "", 4},
        {date(2024, 4, 27), "si", "", 5},
        {date(2024, 5, 1), "ch", "", 6},
        {date(2024, 5, 2), "si", "", 7},
        {date(2024, 6, 2), "it", "", 5},
        {date(2024, 6, 25), "si", "", 8},
        {date(2024, 8, 1), "ch", "", 9},
        {date(2024, 8, 15), "de", "SL", 10},
        {date(2024, 8, 15), "de", "HE", 0},
        {date(2024, 9, 20), "de", "TH", 28},
        {date(2024, 10, 3), "de", "", 11},
        {date(2024, 10, 26), "at", "", 12},
        {date(2024, 10, 31), "si", "", 13},
        {date(2024, 10, 31), "de", "SN", 13},
        {date(2024, 10, 31), "de", "BY", 0},
        {date(2024, 10, 31), "at", "", 0},
        {date(2024, 11, 1), "de", "rp", 14},
        {date(2024, 12, 8), "at", "", 15},
        {date(2024, 12, 24), "at", "", 26},
        {date(2024, 12, 24), "de", "", 0},
        {date(2024, 12, 25), "si", "", 16},
        {date(2024, 12, 26), "de", "", 17},
        {date(2024, 12, 31), "at", "", 27},
        {date(2024, 7, 14), "de", "", 0},
    });
}

TEST(Holidays, MovableHolidays) {
    // With Easter on 31 March 2024, the rows lie 2 days before it and 0, 1, 39, 49, 50 and 60 days
    // after it. 20 November is the exception, as it does not depend on Easter.
    expectCodes({
        {date(2024, 3, 29), "de", "", 18},
        {date(2024, 3, 29), "at", "", 0},
        {date(2024, 3, 31), "at", "", 19},
        {date(2024, 3, 31), "de", "", 0},
        {date(2024, 4, 1), "si", "", 20},
        {date(2024, 5, 9), "ch", "", 23},
        {date(2024, 5, 19), "si", "", 21},
        {date(2024, 5, 20), "de", "", 22},
        {date(2024, 5, 20), "it", "", 0},
        {date(2024, 5, 30), "at", "", 24},
        {date(2024, 5, 30), "de", "HE", 24},
        {date(2024, 5, 30), "de", "BE", 0},
        {date(2024, 5, 30), "ch", "", 0},
        {date(2024, 11, 20), "de", "SN", 25},
        {date(2024, 11, 20), "de", "BY", 0},
        {date(2025, 4, 18), "ch", "", 18},
        {date(2025, 4, 21), "de", "", 20},
        {date(2025, 6, 19), "de", "NW", 24},
        {date(2025, 11, 19), "de", "sn", 25},
    });
}

// Every year: the movable holidays sit at their distance from Easter.
TEST(Holidays, MovableHolidaysFollowEasterOverManyYears) {
    for (int y = 1990; y <= 2099; ++y) {
        Date e = OSTERSONNTAG(y);
        EXPECT_EQ(ISDTFEIERTAG(plus(e, -2), "ch", ""), 18) << y;
        EXPECT_EQ(ISDTFEIERTAG(plus(e, 50), "si", ""), 22) << y;
        EXPECT_EQ(ISDTFEIERTAG(plus(e, 60), "at", ""), 24) << y;
        EXPECT_EQ(ISDTFEIERTAG(BUSSTAG(y), "de", "SN"), 25) << y;
        // The Saturday before Easter lies between two special days but is not a holiday itself.
        EXPECT_EQ(ISDTFEIERTAG(plus(e, -1), "at", ""), 0) << y;
    }
}

// A movable holiday on the date of a fixed one that the country does not keep
// is still found.
TEST(Holidays, MovableHolidayOnAFixedDateOfAnotherCountry) {
    // If the lookup gave up once a fixed date matched but the country did not, these rows would
    // return 0. Where the country keeps the fixed day, that code wins: 2 June 2011 is 5 in it but
    // 23 in de.
    expectCodes({
        {date(2011, 4, 25), "de", "", 20},  // Easter Monday on Liberation Day
        {date(2011, 4, 25), "it", "", 4},   // the fixed rule decides where it holds
        {date(2038, 4, 25), "at", "", 19},  // Easter Sunday
        {date(2008, 5, 1), "de", "", 6},    // Ascension on Labour Day
        {date(2011, 6, 2), "de", "", 23},   // Ascension on Republic Day
        {date(2011, 6, 2), "it", "", 5},
        {date(2031, 6, 2), "at", "", 22},   // Whit Monday
        {date(1994, 6, 2), "de", "BY", 24}, // Corpus Christi
    });
}

TEST(Holidays, OtherCountriesAndOddArguments) {
    for (Date d : {date(2024, 1, 1), date(2024, 12, 25), date(2024, 4, 1)}) {
        EXPECT_EQ(ISDTFEIERTAG(d, "fr", ""), 0);
        EXPECT_EQ(ISDTFEIERTAG(d, "", "BY"), 0);
        // The country must match as a whole; "deu" is not cut down to "de". The same holds for the
        // state "BYX" below.
        EXPECT_EQ(ISDTFEIERTAG(d, "deu", ""), 0);
    }
    EXPECT_EQ(ISDTFEIERTAG(Date{}, "de", ""), 0);
    EXPECT_EQ(ISDTFEIERTAG(date(2024, 1, 6), "de", "BYX"), 0);
}

TEST(Holidays, CallableByName) {
    common::registerHolidayAndTimeFunctions();
    // Registering a second time must be harmless, since several callers may do it.
    common::registerHolidayAndTimeFunctions();
    std::vector<Value> year{Value(2024)};
    EXPECT_EQ(xb::callFunction("ostersonntag", year).date(), date(2024, 3, 31));
    EXPECT_EQ(xb::callFunction("BUSSTAG", year).date(), date(2024, 11, 20));
    EXPECT_EQ(xb::callFunction("Muttertag", year).date(), date(2024, 5, 12));
    std::vector<Value> withState{Value(date(2024, 1, 6)), Value("de"), Value("by")};
    EXPECT_EQ(xb::callFunction("isdtfeiertag", withState).num(), 3);
    // Leaving out the state works like an empty one: 6 January is then no holiday in de, although
    // it is one in by.
    std::vector<Value> noState{Value(date(2024, 1, 6)), Value("de")};
    EXPECT_EQ(xb::callFunction("ISDTFEIERTAG", noState).num(), 0);
}

}  // namespace
}  // namespace pyx

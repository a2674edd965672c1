/*
 * Works out movable holidays by arithmetic and looks a date up in a table of holiday rules.
 * ISDTFEIERTAG walks the table from top to bottom, compares fixed days by month and day and the
 * movable ones through OSTERSONNTAG and BUSSTAG, and returns the code of the first rule that fits
 * both the date and the place. The wrappers in the anonymous namespace serve calls by name and
 * turn an unusable year into 0, which leads to the empty date.
 */
#include "common/holidays.h"

#include <cmath>
#include <string>
#include <vector>

#include "common/timecalc.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"

namespace pyx {

namespace {

using xb::Date;
using xb::Value;

bool isSunday(Date d) { return xb::dateDow(d) == 1; }

// 1583 is the first full year of the Gregorian calendar, on which the Easter formula rests.
bool gregorianYear(int year) { return year >= 1583 && year <= 9999; }

enum class When { Fixed, Easter, Busstag };

struct Rule {
    When when;
    int month;   // Fixed
    int day;     // Fixed: day of month; Easter: days after Easter Sunday
    const char* countries;
    const char* states;  // only with the country "de"
    // Unique within a country only: 4 stands for 8 February in si and for 25 April in it.
    int code;
};

// In the order the dates are tested.
const Rule kRules[] = {
    {When::Fixed, 1, 1, "at ch de si it", "", 1},
    {When::Fixed, 1, 2, "ch si", "", 2},
    {When::Fixed, 1, 6, "at it", "BW BY ST", 3},
    {When::Fixed, 2, 8, "si", "", 4},
    {When::Fixed, 3, 8, "", "BE", 29},
    {When::Fixed, 4, 25, "it", "", 4},
    {When::Fixed, 4, 27, "si", "", 5},
    {When::Fixed, 5, 1, "at ch de si it", "", 6},
    {When::Fixed, 5, 2, "si", "", 7},
    {When::Fixed, 6, 2, "it", "", 5},
    {When::Fixed, 6, 25, "si", "", 8},
    {When::Fixed, 8, 1, "ch", "", 9},
    {When::Fixed, 8, 15, "at si it", "BY SL", 10},
    {When::Fixed, 9, 20, "", "TH", 28},
    {When::Fixed, 10, 3, "de", "", 11},
    {When::Fixed, 10, 26, "at", "", 12},
    {When::Fixed, 10, 31, "si", "BW MV SN ST TH", 13},
    {When::Fixed, 11, 1, "at si it", "BW BY NW RP SL", 14},
    {When::Fixed, 12, 8, "at it", "", 15},
    {When::Fixed, 12, 24, "at", "", 26},
    {When::Fixed, 12, 25, "at ch de si it", "", 16},
    {When::Fixed, 12, 26, "at ch de si it", "", 17},
    {When::Fixed, 12, 31, "at", "", 27},
    {When::Easter, 0, -2, "ch de", "", 18},
    {When::Easter, 0, 0, "at ch si it", "", 19},
    {When::Easter, 0, 1, "at ch de si it", "", 20},
    {When::Easter, 0, 39, "at ch de", "", 23},
    {When::Easter, 0, 49, "at ch si", "", 21},
    {When::Easter, 0, 50, "at ch de si", "", 22},
    {When::Easter, 0, 60, "at", "BW BY HE NW RP SL", 24},
    {When::Busstag, 0, 0, "", "SN", 25},
};

// True when code is one of the blank-separated two-letter codes of list.
bool listed(const char* list, const std::string& code) {
    if (code.size() != 2) return false;
    // Steps over code and blank, or just the code at the end, where it lands on the terminator:
    // "at it" is read at 0 and 3 and stops at 5. An empty list ends at once.
    for (const char* p = list; p[0] && p[1]; p += (p[2] ? 3 : 2))
        if (p[0] == code[0] && p[1] == code[1]) return true;
    return false;
}

int yearArg(const Value& v) {
    // A fraction is cut off, 2024.9 to 2024. The range is tested before the conversion, because a
    // double outside the range of int has no defined result.
    double y = std::trunc(v.num());
    return (y >= 1583 && y <= 9999) ? int(y) : 0;
}

const Value& arg(std::vector<Value>& a, size_t i) { return xb::argOrNil(a, i); }

Value fnOSTERSONNTAG(std::vector<Value>& a) { return OSTERSONNTAG(yearArg(arg(a, 0))); }
Value fnBUSSTAG(std::vector<Value>& a) { return BUSSTAG(yearArg(arg(a, 0))); }
Value fnMUTTERTAG(std::vector<Value>& a) { return MUTTERTAG(yearArg(arg(a, 0))); }
Value fnISDTFEIERTAG(std::vector<Value>& a) {
    return ISDTFEIERTAG(arg(a, 0).date(), arg(a, 1).str(), arg(a, 2).str());
}

}  // namespace

Date OSTERSONNTAG(int year) {
    // The well-known anonymous Gregorian computation in integer division. For 2024: a = 10, h = 4,
    // l = 5, m = 0, n = 123; 123 / 31 = 3 and 123 % 31 + 1 = 31, so 31 March.
    if (!gregorianYear(year)) return Date{};
    int Y = year;
    int a = Y % 19, b = Y / 100, c = Y % 100;
    int d = b / 4, e = b % 4, f = (b + 8) / 25, g = (b - f + 1) / 3;
    int h = (19 * a + b - d - g + 15) % 30;
    int i = c / 4, k = c % 4;
    int l = (32 + 2 * e + 2 * i - h - k) % 7;
    int m = (a + 11 * h + 22 * l) / 451;
    int n = h + l - 7 * m + 114;
    return xb::makeDate(Y, n / 31, n % 31 + 1);
}

Date BUSSTAG(int year) {
    if (!gregorianYear(year)) return Date{};
    // The loop steps before it tests, so the search starts on 24 December and finds the fourth
    // Sunday of Advent. The first lies 21 days earlier and this day 11 before that, 32 in all: 22
    // December 2024 leads to 20 November.
    Date d = xb::makeDate(year, 12, 25);
    do d = xb::addDays(d, -1);
    while (!isSunday(d));
    return xb::addDays(d, -32);
}

Date MUTTERTAG(int year) {
    if (!gregorianYear(year)) return Date{};
    // Starting on 30 April makes 1 May the first day tested. In 2024 the first Sunday is the 5th,
    // so the result is 12 May.
    Date d = xb::makeDate(year, 4, 30);
    do d = xb::addDays(d, 1);
    while (!isSunday(d));
    return xb::addDays(d, 7);
}

int ISDTFEIERTAG(Date date, std::string_view country, std::string_view state) {
    if (date.empty()) return 0;
    const xb::Civil c = xb::civil(date);
    if (!gregorianYear(c.year)) return 0;
    const std::string land = xb::lower(country);
    const std::string region = xb::upper(state);
    const int32_t easter = OSTERSONNTAG(c.year).jd;
    // Table order decides when two rules fit: on 1 May 2008, also Easter plus 39 days, "de" gets
    // code 6 and not 23.
    for (const Rule& r : kRules) {
        bool on = false;
        switch (r.when) {
            case When::Fixed: on = c.month == r.month && c.day == r.day; break;
            case When::Easter: on = date.jd == easter + r.day; break;
            case When::Busstag: on = date == BUSSTAG(c.year); break;
        }
        if (!on) continue;
        // The state counts for "de" alone: 6 January is a holiday throughout "at", but in "de"
        // just with BW, BY or ST.
        if (listed(r.countries, land) || (land == "de" && listed(r.states, region))) return r.code;
        // A movable holiday can fall on a fixed one kept elsewhere (Easter
        // Monday on 25 April): the later rules still count.
    }
    return 0;
}

namespace common {

void registerHolidayAndTimeFunctions() {
    xb::registerFunction("OSTERSONNTAG", fnOSTERSONNTAG);
    xb::registerFunction("BUSSTAG", fnBUSSTAG);
    xb::registerFunction("MUTTERTAG", fnMUTTERTAG);
    xb::registerFunction("ISDTFEIERTAG", fnISDTFEIERTAG);
    registerTimeFunctions();
}

}  // namespace common

}  // namespace pyx

/*
 * Computes dates and calendar numbers by splitting a date into year, month and day, changing the
 * parts and building a new date. Steps by months and years go through clamped, so a 31st lands on
 * the last day of a shorter month. The week functions rest on montag and ETIJ, the Monday of a
 * date's week and the weekday of 1 January. The table near the end wraps the functions for calls
 * by name and checks their arguments.
 */
#include "common/calendar.h"

#include <algorithm>
#include <vector>

#include "common/texthelp.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"

namespace pyx {

namespace {
using xb::addDays;
using xb::civil;
using xb::Civil;
using xb::makeDate;

// The day clamped to the length of the target month.
Date clamped(int year, int month, int day) { return makeDate(year, month, std::min(day, TAGEMONA(month, year))); }
}  // namespace

bool SCHAJAHR(int year) { return xb::isLeapYear(year); }

int TAGEMONA(int month, int year) {
    if (month == 2) return SCHAJAHR(year) ? 29 : 28;
    if (month == 4 || month == 6 || month == 9 || month == 11) return 30;
    return 31;
}

// Days since 1 January plus one: 1 March 2024 is 60 days on, so the result is 61.
int XTIJ(Date d) {
    if (d.empty()) return 0;
    return int(xb::dateDiff(d, makeDate(civil(d).year, 1, 1))) + 1;
}

int ETIJ(int year) { return WOCHNTAG(makeDate(year, 1, 1)); }

// dateDow counts from Sunday = 1 to Saturday = 7. Less one, Sunday becomes 0 and is turned into 7;
// the empty date's 0 becomes -1 and passes through.
int WOCHNTAG(Date d) {
    int w = xb::dateDow(d) - 1;
    return w == 0 ? 7 : w;
}

Date montag(Date d) {
    if (d.empty()) return d;
    int dow = xb::dateDow(d);
    if (dow == 2) return d;
    // Sunday closes the week, so its Monday lies six days back, not one day ahead.
    if (dow == 1) return addDays(d, -6);
    return addDays(d, -(dow - 2));
}

Date sonntag(Date d) { return addDays(montag(d), 6); }

bool ISTMONTAG(Date d) { return xb::dateDow(d) == 2; }
bool ISTSAMSTAG(Date d) { return xb::dateDow(d) == 7; }
bool ISTSONNTAG(Date d) { return xb::dateDow(d) == 1; }

int LOW(Date d) {
    if (d.empty()) return 0;
    Date m = montag(d);
    int my = civil(m).year;
    // A week whose Monday is 29 December or later has its Thursday in the new year, which makes it
    // week 1 of that year.
    if (m >= makeDate(my, 12, 29)) return 1;
    int e = ETIJ(civil(d).year);
    int n;
    // When 1 January falls on Friday to Sunday, the first days belong to the old year's last week,
    // so the count runs from the Monday and its own year. For 1 January 2021 the Monday is 28
    // December 2020, day 363; 2020 began on a Wednesday (3), so n = 363 + 2 = 365 and the week is
    // 365 / 7 + 1 = 53.
    if (e > 4) {
        n = XTIJ(m);
        e = ETIJ(my);
        if (e < 5)
            n += e - 1;
        else
            n -= 8 - e;
    } else {
        // 1 January lies in week 1 here. For 10 January 2024, with e = 1, n = 10 + 1 - 2 = 9 and
        // the week is 2.
        n = XTIJ(d) + e - 2;
    }
    return n / 7 + 1;
}

Date LOWANF(int week) { return LOWANF(week, xb::today()); }

Date LOWANF(int week, Date d) {
    if (d.empty()) return d;
    int y = civil(montag(d)).year;
    int e = ETIJ(y);
    int k = e > 4 ? 1 : 2;
    // n is the Monday's day of the year. Week 1 of 2024 (e = 1) gives -7 + 8 = 1, 1 January; week
    // 1 of 2021 (e = 5) gives 0 + 4 = 4, 4 January.
    long long n = (static_cast<long long>(week) - k) * 7 + 9 - e;
    // Zero or less counts back from 31 December: week 1 of 2020 (e = 3) gives -1, which is 30
    // December 2019.
    if (n < 1) return addDays(makeDate(y - 1, 12, 31), double(n));
    int month = 1;
    // Takes off whole months until n is a day of the month: week 10 of 2024 gives 64, less 31 and
    // 29 leaves 4 March.
    while (month <= 12 && n > TAGEMONA(month, y)) {
        n -= TAGEMONA(month, y);
        ++month;
    }
    if (month > 12) return Date{};  // the Monday lies after the year
    return makeDate(y, month, int(n));
}

Date LOWEND(int week) { return addDays(LOWANF(week), 5); }
Date LOWEND(int week, Date d) { return addDays(LOWANF(week, d), 5); }

Date MOERSTER(Date d) {
    Civil c = civil(d);
    return makeDate(c.year, c.month, 1);
}

Date MOLETZTER(Date d) {
    Civil c = civil(d);
    return makeDate(c.year, c.month, TAGEMONA(c.month, c.year));
}

// 15 January ends on 14 February, the 1st on the last day of its own month; 31 January 2023 asks
// for 30 February and is clamped to the 28th.
Date MOENDDAT(Date d) {
    if (d.empty()) return d;
    Civil c = civil(d);
    if (c.day <= 1) return MOLETZTER(d);
    int nm = c.month == 12 ? 1 : c.month + 1;
    int ny = c.month == 12 ? c.year + 1 : c.year;
    return clamped(ny, nm, c.day - 1);
}

// The counterpart of MOENDDAT: 14 February leads back to 15 January, and the last day of a month
// to its 1st.
Date MOANFDAT(Date d) {
    Civil c = civil(d);
    if (c.day == TAGEMONA(c.month, c.year)) return makeDate(c.year, c.month, 1);
    int pm = c.month == 1 ? 12 : c.month - 1;
    int py = c.month == 1 ? c.year - 1 : c.year;
    return clamped(py, pm, c.day + 1);
}

Date VORMO1ER(Date d) {
    Civil c = civil(d);
    if (c.month == 1) return makeDate(c.year - 1, 12, 1);
    return makeDate(c.year, c.month - 1, 1);
}

Date VorMo(Date d, long count) {
    Civil c = civil(d);
    long long n = count < 0 ? -(long long)count : (long long)count;
    long long years = n / 12;
    n %= 12;
    long long month = c.month;
    if (month > n) {
        month -= n;
    } else {
        // Borrows a year when the months run past January: 15 January 2024 less 14 months splits
        // into 1 year and 2 months, giving month 11 and 2 years, 15 November 2022.
        month += 12 - n;
        ++years;
    }
    long long year = c.year - years;
    // Also catches the empty date, whose year reads as 0.
    if (year < 1) return Date{};
    return clamped(int(year), int(month), c.day);
}

// Takes just the day from d; month and year are today's. Day 31 becomes 30 in April.
Date AktMo(Date d) {
    Civil t = civil(xb::today());
    return clamped(t.year, t.month, civil(d).day);
}

Date AKTJA(Date d) {
    Civil c = civil(d);
    return clamped(civil(xb::today()).year, c.month, c.day);
}

Date FolgeMo(Date d) {
    Civil c = civil(d);
    if (c.month == 12) return clamped(c.year + 1, 1, c.day);
    return clamped(c.year, c.month + 1, c.day);
}

Date FOLGEJA(Date d) {
    Civil c = civil(d);
    return clamped(c.year + 1, c.month, c.day);
}

Date VORJA(Date d) {
    Civil c = civil(d);
    return clamped(c.year - 1, c.month, c.day);
}

Date NXT1JAN(Date d) {
    if (d.empty()) return d;
    return makeDate(civil(d).year + 1, 1, 1);
}

// Days do not count: from 31 January to 1 February is one month.
long MONATE(Date a, Date b) {
    if (a.empty() || b.empty()) return 0;
    Civil x = civil(a), y = civil(b);
    return (12L * y.year + y.month) - (12L * x.year + x.month);
}

Date DASMO(Date d, long count) {
    Civil c = civil(d);
    long long n = count < 0 ? -(long long)count : (long long)count;
    int sign = count < 0 ? -1 : 1;
    long long year = c.year + sign * (n / 12);
    // The remainder moves the month by at most 11 either way, so one correction by 12 is enough.
    // 31 March 2024 with -4 gives month -1, then 11 of 2023, clamped to 30 November.
    long long month = c.month + sign * (n % 12);
    if (month > 12) {
        month -= 12;
        ++year;
    } else if (month < 1) {
        month += 12;
        --year;
    }
    if (year < 1 || year > 9999) return Date{};
    return clamped(int(year), int(month), c.day);
}

// ---- By name ----------------------------------------------------------------
namespace {
using Args = std::vector<xb::Value>;
using xb::Value;

Date dateArg(Args& a, size_t i, const char* fn) { return xb::dateArg(a, i, fn); }
int intArg(Args& a, size_t i, const char* fn) {
    xb::numArg(a, i, fn);  // a missing or non-number argument is the caller's error
    long v = xb::intArg(a, i, fn, 0);
    // The bounds keep the conversion to int in range where long is wider.
    return int(std::clamp(v, -100000000L, 100000000L));
}
// LOWANF and LOWEND take today for a second argument that is not a date.
Date dateOrToday(Args& a, size_t i) {
    const Value& v = xb::argOrNil(a, i);
    return v.isDate() ? v.date() : xb::today();
}

struct Entry {
    const char* name;
    xb::NativeFn fn;
};
// The first string is the name callers use; the one repeated inside each wrapper goes to the
// argument helpers.
const Entry kCalendar[] = {
    {"SCHAJAHR", [](Args& a) { return Value(SCHAJAHR(intArg(a, 0, "SCHAJAHR"))); }},
    {"TAGEMONA", [](Args& a) { return Value(TAGEMONA(intArg(a, 0, "TAGEMONA"), intArg(a, 1, "TAGEMONA"))); }},
    {"XTIJ", [](Args& a) { return Value(XTIJ(dateArg(a, 0, "XTIJ"))); }},
    {"ETIJ", [](Args& a) { return Value(ETIJ(intArg(a, 0, "ETIJ"))); }},
    {"LOW", [](Args& a) { return Value(LOW(dateArg(a, 0, "LOW"))); }},
    {"WOCHNTAG", [](Args& a) { return Value(WOCHNTAG(dateArg(a, 0, "WOCHNTAG"))); }},
    {"montag", [](Args& a) { return Value(montag(dateArg(a, 0, "montag"))); }},
    {"sonntag", [](Args& a) { return Value(sonntag(dateArg(a, 0, "sonntag"))); }},
    {"ISTMONTAG", [](Args& a) { return Value(ISTMONTAG(dateArg(a, 0, "ISTMONTAG"))); }},
    {"ISTSAMSTAG", [](Args& a) { return Value(ISTSAMSTAG(dateArg(a, 0, "ISTSAMSTAG"))); }},
    {"ISTSONNTAG", [](Args& a) { return Value(ISTSONNTAG(dateArg(a, 0, "ISTSONNTAG"))); }},
    {"LOWANF", [](Args& a) { return Value(LOWANF(intArg(a, 0, "LOWANF"), dateOrToday(a, 1))); }},
    {"LOWEND", [](Args& a) { return Value(LOWEND(intArg(a, 0, "LOWEND"), dateOrToday(a, 1))); }},
    {"MOERSTER", [](Args& a) { return Value(MOERSTER(dateArg(a, 0, "MOERSTER"))); }},
    {"MOLETZTER", [](Args& a) { return Value(MOLETZTER(dateArg(a, 0, "MOLETZTER"))); }},
    {"MOENDDAT", [](Args& a) { return Value(MOENDDAT(dateArg(a, 0, "MOENDDAT"))); }},
    {"MOANFDAT", [](Args& a) { return Value(MOANFDAT(dateArg(a, 0, "MOANFDAT"))); }},
    {"VORMO1ER", [](Args& a) { return Value(VORMO1ER(dateArg(a, 0, "VORMO1ER"))); }},
    {"VorMo",
     [](Args& a) {
         // A count that is not a number counts 1.
         const Value& n = xb::argOrNil(a, 1);
         long count = n.isNum() ? xb::intArg(a, 1, "VorMo", 1) : 1;
         return Value(VorMo(dateArg(a, 0, "VorMo"), count));
     }},
    {"AktMo", [](Args& a) { return Value(AktMo(dateArg(a, 0, "AktMo"))); }},
    {"AKTJA", [](Args& a) { return Value(AKTJA(dateArg(a, 0, "AKTJA"))); }},
    {"FolgeMo", [](Args& a) { return Value(FolgeMo(dateArg(a, 0, "FolgeMo"))); }},
    {"FOLGEJA", [](Args& a) { return Value(FOLGEJA(dateArg(a, 0, "FOLGEJA"))); }},
    {"VORJA", [](Args& a) { return Value(VORJA(dateArg(a, 0, "VORJA"))); }},
    {"NXT1JAN", [](Args& a) { return Value(NXT1JAN(dateArg(a, 0, "NXT1JAN"))); }},
    {"MONATE",
     [](Args& a) { return Value(int64_t(MONATE(dateArg(a, 0, "MONATE"), dateArg(a, 1, "MONATE")))); }},
    {"DASMO", [](Args& a) { return Value(DASMO(dateArg(a, 0, "DASMO"), xb::intArg(a, 1, "DASMO", 0))); }},
};
}  // namespace

namespace common {
void registerCalendarFunctions() {
    for (const Entry& e : kCalendar) xb::registerFunction(e.name, e.fn);
}

void registerCalendarAndTextFunctions() {
    registerCalendarFunctions();
    registerTextFunctions();
}
}  // namespace common

}  // namespace pyx

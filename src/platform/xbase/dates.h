#pragma once
// Calendar dates of the run time: civil dates and day numbers, the date
// format and epoch settings (per thread), and the xBase date functions.
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace pyx::xb {

struct Civil {
    int year = 0;
    int month = 0;
    int day = 0;
};

bool isLeapYear(int year);
// Days of a month; 0 for a month outside 1..12.
int daysInMonth(int year, int month);

// A date from year, month and day; the empty date when they form no date
// (years 1 to 9999 only).
Date makeDate(int year, int month, int day);
// Year, month and day of a date; all 0 for the empty date.
Civil civil(Date d);
int dateYear(Date d);
int dateMonth(Date d);
int dateDay(Date d);
// Weekday 1 = Sunday .. 7 = Saturday; 0 for the empty date.
int dateDow(Date d);

// Date plus a number of days (the whole part). The empty date stays empty;
// a result outside the years 1 to 9999 is the empty date.
Date addDays(Date d, double days);
// Days from b to a (a - b); an empty date counts as day number 0.
inline long dateDiff(Date a, Date b) { return long(a.jd) - long(b.jd); }

// ---- Settings (SET DATE FORMAT, SET EPOCH), one set per thread --------------
struct DateSettings {
    // Letters d, m, y (any case) stand for day, month and year digits; "yyyy"
    // writes four year digits, "yy" two. Every other character is literal.
    std::string format = "dd.mm.yy";
    // First year of the 100-year window two-digit years fall into.
    int epoch = 1935;
};
// The current thread's settings; a new thread starts with the defaults above.
DateSettings& dateSettings();
void setDateFormat(std::string_view format);
void setEpoch(int epoch);

// ---- Conversions --------------------------------------------------------
// The date in the date format; the empty date as the format with blanks for digits.
std::string dtoc(Date d);
std::string dtoc(Date d, std::string_view format);
// Reads a date typed in the date format: the digit groups are taken as day,
// month and year in the order the format names them, whatever separates them.
// Years below 100 fall into the epoch window. No valid date gives the empty date.
Date ctod(std::string_view text);
Date ctod(std::string_view text, std::string_view format, int epoch);
// "yyyymmdd"; eight blanks for the empty date.
std::string dtos(Date d);
// StoD(): reads "yyyymmdd"; blanks or no valid date give the empty date.
Date stoDate(std::string_view text);
// The same under its xBase name; call it qualified (xb::stod). Unqualified, a
// std::string argument makes the call ambiguous with std::stod rather than
// silently reading a double.
inline Date stod(std::string_view text) { return stoDate(text); }
inline Date stod(const std::string& text) { return stoDate(text); }
inline Date stod(const char* text) { return stoDate(text); }

// Today and the time of day, through the injectable clock (runtime.h).
Date today();
// "hh:mm:ss"
std::string timeOfDay();

}  // namespace pyx::xb

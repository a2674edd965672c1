#pragma once
// Public holidays computed from the calendar: Easter, the Day of Repentance and
// Prayer, Mother's Day, and the holiday code of a date in at, ch, de (by
// federal state), si and it.
#include <string_view>

#include "platform/xbase/value.h"

namespace pyx {

// Easter Sunday of a Gregorian year (1583..9999; the empty date otherwise).
xb::Date OSTERSONNTAG(int year);
// The Wednesday eleven days before the first Sunday of Advent (16..22 November).
xb::Date BUSSTAG(int year);
// The second Sunday of May.
xb::Date MUTTERTAG(int year);
// 0 for no public holiday, otherwise the holiday's code 1..29. The country is
// compared in lower case, the German state in upper case; an empty state is
// no state.
int ISDTFEIERTAG(xb::Date date, std::string_view country, std::string_view state = {});

namespace common {
// Registers the holiday and the time-of-day functions for calls by name; safe
// to call again.
void registerHolidayAndTimeFunctions();
}  // namespace common

}  // namespace pyx

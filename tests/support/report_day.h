#pragma once
// The day the report tests book around.
#include "platform/xbase/dates.h"

namespace pyx::test {

// A Wednesday near today whose Monday to Sunday lie in today's year and in
// one month, so that the week and the month hold the same two booked days.
inline xb::Date reportDay() {
    const xb::Date today = xb::today();
    const int year = xb::civil(today).year;
    xb::Date d = xb::addDays(today, 4 - xb::dateDow(today));
    while (xb::civil(d).year < year || xb::civil(d).day < 3) d = xb::addDays(d, 7);
    while (xb::civil(d).year > year || xb::civil(d).day > 24) d = xb::addDays(d, -7);
    return d;
}

}  // namespace pyx::test

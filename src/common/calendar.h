#pragma once
// Calendar arithmetic: leap years, month lengths, ISO week numbers, weekdays
// from Monday, week and month bounds, one-month periods and stepping by months
// and years with the day kept inside the target month. Pure functions of their
// arguments and, where noted, of today's date (the run time's clock).
//
// An empty date reads as year, month and day 0; a result built from parts that
// form no date is the empty date. Functions that step a date by days give the
// empty date for an empty date.
#include "platform/xbase/value.h"

namespace pyx {

using xb::Date;

bool SCHAJAHR(int year);
// Days of the month: 29 or 28 for February, 30 for April, June, September and
// November, 31 for every other month number (0 and 13 included).
int TAGEMONA(int month, int year);
// Day of the year (1 January is 1); 0 for the empty date.
int XTIJ(Date d);
// Weekday of 1 January, 1 = Monday .. 7 = Sunday; -1 for a year without dates.
int ETIJ(int year);
// ISO 8601 week number; 0 for the empty date.
int LOW(Date d);
// 1 = Monday .. 7 = Sunday; -1 for the empty date.
int WOCHNTAG(Date d);
Date montag(Date d);
Date sonntag(Date d);
bool ISTMONTAG(Date d);
bool ISTSAMSTAG(Date d);
bool ISTSONNTAG(Date d);
// Monday of the numbered week, counted in the calendar year of the Monday of
// the given date's week (today's without a date); the empty date when that
// Monday would fall after the year.
Date LOWANF(int week);
Date LOWANF(int week, Date d);
// LOWANF plus 5 days (the Saturday).
Date LOWEND(int week);
Date LOWEND(int week, Date d);
Date MOERSTER(Date d);
Date MOLETZTER(Date d);
// Last day of the one-month period that begins on the date.
Date MOENDDAT(Date d);
// First day of the one-month period that ends on the date.
Date MOANFDAT(Date d);
Date VORMO1ER(Date d);
// The same day count months earlier (the count without its sign), clamped.
Date VorMo(Date d, long count = 1);
Date AktMo(Date d);
Date AKTJA(Date d);
Date FolgeMo(Date d);
Date FOLGEJA(Date d);
Date VORJA(Date d);
Date NXT1JAN(Date d);
// Signed count of calendar months from a's month to b's month; 0 when either
// date is empty.
long MONATE(Date a, Date b);
// The same day count months later (earlier for a negative count), clamped.
Date DASMO(Date d, long count);

namespace common {
// Makes the calendar functions callable by name. Idempotent.
void registerCalendarFunctions();
// The calendar functions and the text and number helpers (texthelp.h).
void registerCalendarAndTextFunctions();
}  // namespace common

}  // namespace pyx

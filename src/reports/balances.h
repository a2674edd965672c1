#pragma once
// Month balances: sums of the durations the monthly wage-type table LB holds
// for an employee over configured lists of wage types ("100,110,-120": a
// minus subtracts).
#include <string>
#include <vector>

#include "platform/xbase/value.h"
#include "reports/printvars.h"

namespace pyx::reports {

// The balance rows as the system parameters define them (network variable
// "MOBSLDN"); none when no wage-type list is configured.
Balances readBalances();

// Fills the value of every balance row from the month table of dDatum; when
// that table is missing, or holds nothing of the employee while dStichtag is
// another date, from the month of dStichtag. Returns the date whose month
// supplied the values, the empty date (and empty values) when none could be
// opened. The current work area is kept.
xb::Date MOSALDEN(double nIMN, std::vector<Balance>& aSalden, xb::Date dDatum, xb::Date dStichtag);
// True when the LB table in the current work area holds a record of nIMN.
bool EXINLB(double nIMN);
// The sum over the wage types (negative: subtracted) as text 8 wide: decimal
// hours with two decimals or h:mm, by the first record found. Mixed formats
// give zero (and a warning when lWarn).
std::string LbLaSum(double nIMN, const std::vector<double>& aLA, bool lWarn = true);
// The wage types of a list text; blanks ignored, what is no number skipped.
std::vector<double> wageTypes(const std::string& list);

}  // namespace pyx::reports

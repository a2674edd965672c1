#pragma once
// Accounting periods: the period of a date by the kind xz_ARZR (1 year,
// 2 quarter, 3 month), its name (the file suffix of the per-period tables)
// and bounds, and the test of a date against the working period.
// xz_ARZR and the working-period variables PeriName, PeriADat, PeriEDat and
// AktPeri live with the tables (tables/period.h, tables/globals.h).
#include <string>
#include <string_view>

#include "platform/xbase/value.h"
#include "tables/globals.h"
#include "tables/period.h"

namespace pyx {

// The name of the period of the date: "2024", "24Q3" or "2407". Sets
// PeriADat and PeriEDat to its first and last day and AktPeri to whether it
// holds today. Another kind sets nothing and gives NIL.
xb::Value EPERINAM(xb::Date d);

// True when the date lies in the working period: for yearly periods the
// calendar year of PeriADat, for quarters and months PeriADat to PeriEDat.
bool DATIARZR(xb::Date d);

// The month period before a month period name ("2401" gives "2312"), the
// two-digit year read in the window of xEpoche; "" for a text that is no
// month period name.
std::string VORPERIJM(std::string_view name);

}  // namespace pyx

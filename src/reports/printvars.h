#pragma once
// The data of the week and month report projects: the report variables of one
// employee's report (WMBVARSTR) and the report fields of one printed line
// (WMBFLDSTR). Both assign the print run's named values (private variables
// the print dialog declares, declarePrintValues) and return the definition
// the jobs declare through DEFINEDATA.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/xbase/value.h"
#include "reports/dayfigures.h"

namespace pyx::reports {

// Rows {name, type letter}.
using DataDef = std::vector<std::pair<std::string, std::string>>;
std::vector<std::string> namesOf(const DataDef& d);
std::vector<std::string> typesOf(const DataDef& d);

// A month balance: title, wage-type list, value.
struct Balance {
    std::string title, list, value;
};
// The month window's balances: none when no wage-type list is configured.
using Balances = std::optional<std::vector<Balance>>;

// Report kinds.
inline constexpr int KIND_WEEK = 1, KIND_MONTH = 3, KIND_MONTH_ALL = 4;
inline bool isWeek(int kind) { return kind < 3; }

// The user-table fields that become report variables "UD_" + name, in file
// order; passwords, rights, group sets and card codes never do.
const std::vector<std::string>& reportUserFields();

// Declares the named values of a print run in the innermost private scope
// with their defaults (the report name by the kind).
void declarePrintValues(int kind, int nUD);

// Report variables of the employee on whose record nUD stands (61 rows). For
// a month kind with balances, the balances are computed into *aSalden.
DataDef WMBVARSTR(int kind, int nUD, xb::Date datum, Balances* aSalden = nullptr);
// Report fields of one line; row null: only the employee fields change.
// recType above 2: 3 week subtotal, 4 closing total. The definition when
// lDefine, else an empty one.
DataDef WMBFLDSTR(bool lDefine, int kind, int nUD, const DayRow* row, int recType);

}  // namespace pyx::reports

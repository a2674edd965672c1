#pragma once
// The print and design jobs of the week and month reports on the report
// generator: the project "WOB.LST" (week) or "MOB.LST" (month) in the user
// directory, fetched from the template store (the shipped default when
// neither has one).
#include <string>

#include "reports/dayfigures.h"
#include "reports/printvars.h"

namespace pyx::gui {
class XbpWindow;
}

namespace pyx::reports {

// "WOB.LST" or "MOB.LST" by the kind.
std::string projectFile(int kind);

// Prints the report of every user-table record (single: only the current
// one) that the selection expression holds for, the logged-in user may see,
// is active (unless single) and has bookings or appointments in the period,
// into the preview, in the order of surname and first name. True when an
// employee was printed. The print run's named values must be declared
// (declarePrintValues).
bool WMBDRUCKEN(gui::XbpWindow* oDlg, int kind, const ReportAreas& a, const std::string& selection,
                xb::Date datum, bool single, Balances* aSalden = nullptr);
// The designer on the project with the variables and fields of the employee
// on whose record the user area stands; the project goes back to the
// template store only when the designer saved it (the file changed).
void WMBGESTALTEN(gui::XbpWindow* oDlg, int kind, xb::Date datum, const ReportAreas& a,
                  Balances* aSalden = nullptr);

}  // namespace pyx::reports

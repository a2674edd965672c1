#pragma once
// The print dialog of the week and month reports: declares the print run's
// named values, then offers print, cancel, the choice of employees (kind 4
// with right 41) and, for a supervisor, the designer.
#include "reports/dayfigures.h"
#include "reports/printvars.h"

namespace pyx::gui {
class XbpWindow;
}

namespace pyx::reports {

// kind 1 week, 3 month of the employee shown, 4 month of every employee.
// The user area is back on its order and record when the dialog returns.
void WMBerDruDlg(gui::XbpWindow* oDlg, int kind, xb::Date datum, const ReportAreas& a,
                 Balances* aSalden = nullptr);

}  // namespace pyx::reports

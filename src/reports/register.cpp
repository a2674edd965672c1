/*
 * Calls the registration functions of the week window, month window, day lines, journals and
 * project report, one after another.
 */
#include "reports/register.h"

#include "reports/daylines.h"
#include "reports/journals/register.h"
#include "reports/monthwin.h"
#include "reports/project/dialog.h"
#include "reports/weekwin.h"

namespace pyx::reports {

void registerFolder() {
    registerWeekWindow();
    registerMonthWindow();
    registerDayLines();
    registerJournals();
    project::registerProjectReport();
}

}  // namespace pyx::reports

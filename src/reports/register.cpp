#include "reports/register.h"

#include "reports/monthwin.h"
#include "reports/weekwin.h"

namespace pyx::reports {

void registerFolder() {
    registerWeekWindow();
    registerMonthWindow();
}

}  // namespace pyx::reports

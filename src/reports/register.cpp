#include "reports/register.h"

#include "reports/weekwin.h"

namespace pyx::reports {

void registerFolder() { registerWeekWindow(); }

}  // namespace pyx::reports

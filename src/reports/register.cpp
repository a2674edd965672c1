#include "reports/register.h"

namespace pyx::reports {

void registerFolder() {}

}  // namespace pyx::reports

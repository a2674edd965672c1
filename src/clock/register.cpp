#include "clock/register.h"

#include "clock/dayevents.h"

namespace pyx::clock {

void registerFolder() {
    registerDayEvents();
}

}  // namespace pyx::clock

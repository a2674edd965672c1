/*
 * Registers the folder's commands and day events with one call.
 */
#include "clock/register.h"

#include "clock/commands.h"
#include "clock/dayevents.h"

namespace pyx::clock {

void registerFolder() {
    registerCommands();
    registerDayEvents();
}

}  // namespace pyx::clock

#include "clock/register.h"

#include "clock/commands.h"

namespace pyx::clock {

void registerFolder() { registerCommands(); }

}  // namespace pyx::clock

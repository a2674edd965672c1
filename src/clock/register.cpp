#include "clock/register.h"

namespace pyx::clock {

void registerFolder() {
}

}  // namespace pyx::clock

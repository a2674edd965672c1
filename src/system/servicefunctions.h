#pragma once

namespace pyx::system {

// Registers the system services callable by name (the serial-port transfer
// and the control-sequence texts). Idempotent.
void registerServiceFunctions();

}  // namespace pyx::system

#pragma once
// One call that makes everything callable by name and installs the hooks the
// layers below leave open (message boxes, progress, error log, sound,
// monitors, period change, program end). The start-up calls it first; tests
// that need the whole program's registrations call it too. Idempotent.
namespace pyx::app {

// Functions and variables by name (no GUI hooks).
void registerAll();
// registerAll plus the hooks that put up windows and write the error log.
void installProgramHooks();

}  // namespace pyx::app

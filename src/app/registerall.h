#pragma once
// One call that makes everything callable by name and installs the hooks the
// layers below leave open (message boxes, progress, error log, sound,
// monitors, period change, program end). The start-up calls it first; tests
// that need the whole program's registrations call it too. Idempotent.
namespace pyx::app {

// Functions and variables by name (no GUI hooks).
void registerAll();
// Folders built after this one (users, bookings, clock, ...) hand their own
// registration in here (src/main does it for the program); it runs inside
// registerAll, after the default entries, so a folder's entry replaces the
// default. Handed in after registerAll ran, it runs at once.
void addRegistration(void (*fn)());

// registerAll plus the hooks that put up windows and write the error log.
void installProgramHooks();

}  // namespace pyx::app

#pragma once

namespace pyx::appointments {
// Registers the appointment window, the generation dialog and the overview
// over the entries' defaults.
void registerFolder();
}  // namespace pyx::appointments

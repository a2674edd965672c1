#pragma once
// Keeps the main window in step with the logged-in user's time bookings and
// with the clock: AktPyxDt sets the clocking buttons, the status text and the
// running-duration start from the open-booking search; ChkUhrzeit is the
// one-second clock tick.
#include <optional>

#include "platform/gui/controls.h"

namespace pyx::app {

// The program's own event after a login: the event loop rebuilds the toolbar.
inline constexpr int kNewUserEvent = 134217736;

// Parameters that are not logicals count as their defaults: lNewUser false,
// lTimer true, lTickNow false. Reads the application window (a NewForm);
// does nothing without one.
void AktPyxDt(std::optional<bool> lNewUser = {}, std::optional<bool> lTimer = {},
              std::optional<bool> lTickNow = {});

// The clock tick: oZeit the clock label (AktZeit), oDauer the duration label
// (AktDauer, whose cargo holds the start time), lForce rewrites the labels
// even in the same minute. The day change renews codDAT and the main
// window's date label. A running duration that passed midnight counts on
// past 24:00 rather than going negative.
void ChkUhrzeit(gui::XbpStatic* oZeit, gui::XbpStatic* oDauer, bool lForce);

// Arms the one-second clock timer of the GUI thread with ChkUhrzeit on the
// main window's labels (replacing the previous action).
void armClockTimer();

}  // namespace pyx::app

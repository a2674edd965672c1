#pragma once
// The clock commands of the main window (menu, keys, status-bar buttons) and
// the log-off of a start with a user parameter. The first three hand the
// state of the logged-in user's bookings of today to the booking engine.
#include <string>

namespace pyx {

// Clock-in or change of subject; true when booked (the main window is
// refreshed then).
bool StUhrKom();
// Clock-out; true when booked.
bool StUhrGeh();
// Book and quit: an arrival when nothing is open; with an open booking a
// change (lWechsel) or a leave. On success the application window gets the
// close event, which ends the program.
void NurBuchen(bool lWechsel);
// Closes the open booking of the user the text names (an id of at most four
// characters, else a card code) in the user table of work area `area`, then
// ends the program: -6 when every write succeeded, -7 otherwise. Returns
// without effect when the text names no active user. The start-up calls it
// only on a card-reader workstation (CardLog) and logs each call; the text
// stands in the process list, where other local users can read it.
void USRABMELDEN(int area, const std::string& user);
// A command-line user text that may be looked up: printable, no wildcard, at
// most the card code's width.
bool usrAbmeldenParamOk(const std::string& user, size_t cardWidth);

namespace clock {
// Puts the four commands in place of the entries' defaults.
void registerCommands();
}  // namespace clock

}  // namespace pyx

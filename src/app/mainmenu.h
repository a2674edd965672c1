#pragma once
// The main window's menu bar (six feature menus and the help menu "?") and its
// keyboard handler for the function keys. Availability follows the rights of
// the logged-in user at the moment of the build; a refused entry is shown
// disabled. The menu is built after the login and again after a change of
// user or of the accounting period.
#include <string>

namespace pyx {
class VYKsymbolleiste;
namespace gui {
class XbpMenuBar;
class XbpWindow;
}  // namespace gui
}  // namespace pyx

namespace pyx::app {

// Key codes the handler knows (function key = 65536 + virtual-key code,
// Ctrl adds 524288, Ctrl with a letter is the control character); F8 is
// the toolkit's xbeK_F8.
inline constexpr int KEY_F1 = 65648;
inline constexpr int KEY_F2 = 65649;
inline constexpr int KEY_F3 = 65650;
inline constexpr int KEY_F4 = 65651;
inline constexpr int KEY_F5 = 65652;
inline constexpr int KEY_F9 = 65656;
inline constexpr int KEY_F10 = 65657;
inline constexpr int KEY_F12 = 65659;
inline constexpr int KEY_CTRL_F2 = 589937;
inline constexpr int KEY_CTRL_N = 14;
inline constexpr int KEY_CTRL_S = 19;

// The toolkit's close event, posted to the application window to quit.
inline constexpr int EVENT_CLOSE = 1048632;

// Builds the menu bar anew: every item it holds is deleted first, so a
// rebuild never duplicates menus.
void Z_HPTMNU(gui::XbpMenuBar* bar);

// The keyboard handler of the main window (the toolbar is not used).
void HPTMNU_TA(gui::XbpWindow* mainWindow, VYKsymbolleiste* toolbar, int key);

// Change of user (menu entry and toolbar button): stops the message check,
// runs the login again and, when it succeeds, refreshes the main window for
// the new user (immediateTick: with an immediate clock tick, as the toolbar
// asks). True when a user logged in.
bool BenutzerWechsel(bool immediateTick = false);

// Gives the period change (tables/period.h) what it needs of the main window:
// the refresh, the rebuild of this menu, the focus kept, and, until the
// common parameter dialog exists, a box saying the date choice is not
// available yet. Installed once by registerDefaultEntries.
void installPeriodChangeServices();

// The attendance list of today, as the menu entry, Ctrl+F2 and the toolbar
// open it: only in the working period and with right 21.
void attendanceOfToday();

// The about text composed at the last build (two lines joined by c_CRLF).
std::string aboutText();

}  // namespace pyx::app

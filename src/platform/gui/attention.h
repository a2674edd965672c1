#pragma once
// Windows the program opens on its own, not at a key or click of the user
// (a message that has just arrived): they must not take the keys he is
// typing into another window, yet come to the front once he pauses.
namespace pyx::gui {

class XbpWindow;

// Shows the window when the user holds no key and no mouse button for a
// moment (in whatever program he works), then asks the window manager to
// activate and raise it, with a time stamp the window manager can trust.
// A user who never pauses still gets the window after half a minute.
// Without an X display it only shows the window.
void showUnasked(XbpWindow* w);

}  // namespace pyx::gui

#pragma once
// The main procedure's event loop, the change of user and the program's ends.
#include <functional>

#include "app/mainrefresh.h"  // kNewUserEvent
#include "platform/xbase/value.h"

namespace pyx {

namespace gui {
class XbpWindow;
}

namespace app {

// Keys forwarded from a control to the dialog that holds it.
bool isForwardedKey(int nKey);

// What the loop does on the new-user event: the toolbar built anew for the
// user now logged in and the message check restarted. The completion
// installs them; empty ones do nothing.
struct EventLoopServices {
    std::function<void()> rebuildToolbar;
    std::function<void()> restartMessageCheck;
};
void setEventLoopServices(EventLoopServices services);
EventLoopServices eventLoopServices();

// Steps 2 and 3 of the loop for one event already taken: handed to the target,
// then quit, forwarded keys, key handlers and the new-user event. Returns
// false after the quit event (QVEnde has been called; only with a quit hook
// that returns, in tests).
bool dispatchEvent(int nEvent, const xb::Value& mp1, const xb::Value& mp2, gui::XbpWindow* obj);

// The loop: never returns (the quit event and the main window's close end
// the program through QVEnde).
[[noreturn]] void eventLoop();

// Windows of another thread whose loops run beneath the main window's close
// (the message check's): the hook asks them to end and runs then once the
// last has returned; false when none is open. The workflow folder installs it.
using EndWindowsBeneath = std::function<bool(std::function<void()> then)>;
void setEndWindowsBeneath(EndWindowsBeneath hook);

// The main window's close action after a login: hides it, normal end. With
// windows of the message check open it waits for them, and the close comes
// again once they have ended.
void closeAfterLogin(gui::XbpWindow* main);

}  // namespace app
}  // namespace pyx

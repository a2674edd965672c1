#pragma once
// Steps 32 to 42 of the main procedure: the main window gets its menu bar and
// key handler, final size, title, toolbar, date label, status bar, resize
// action, clock timer, tooltip thread, message check, clock-button actions
// with the first refresh, and its help; the caller then enters the event loop.
#include <memory>
#include <string>

#include "platform/gui/types.h"

namespace pyx {
namespace gui {
class XbpWindow;
}
class VYKsymbolleiste;
class VykThread;
}  // namespace pyx

namespace pyx::app {

class NewForm;
class Statusleiste;

// Locals of the main procedure that live as long as the program.
struct MainWindowState {
    NewForm* oDlg = nullptr;                         // the application window
    std::shared_ptr<VYKsymbolleiste> oSymbolLeiste;  // the main toolbar
    Statusleiste* oStatusLeiste = nullptr;           // owned by oDlg
    std::shared_ptr<VykThread> oMsgThread;       // the message check
};

// Runs steps 32 to 42 on the main window oDlg (created, invisible); state
// must outlive the window (its actions refer to it). Returns true when the
// window is complete and shown.
bool completeMainWindow(NewForm& oDlg, MainWindowState& state);
// The same for the start-up: main must be the NewForm; the state is the
// program's own, kept for the whole run. False for another window.
bool completeMainWindow(gui::XbpWindow* main);
// The state the completion filled (for the event loop's rebuild of the
// toolbar); nullptr before it ran.
MainWindowState* mainWindowState();

}  // namespace pyx::app

#pragma once
// The toolkit's modal message boxes.
#include <string>

#include "platform/gui/constants.h"

namespace pyx::gui {

class XbpWindow;

// A modal box with a message, a title, a button set (XBPMB_OK, ...), an icon
// and a default button (XBPMB_QUESTION | XBPMB_DEFBUTTON2, ...), owned by
// owner's window (none: no owner). Texts are code page 850 and shown as they
// stand. Returns the button pressed (XBPMB_RET_*), XBPMB_RET_NONE when the
// box was closed otherwise. Runs on the GUI thread (called from elsewhere, it
// is carried out there) and blocks the caller until the box is answered.
int ConfirmBox(XbpWindow* owner, const std::string& message, const std::string& title = {},
               int buttons = XBPMB_OK, int style = 0);
// The simple box: the text, a title and an OK button, owned by the
// application window.
void MsgBox(const std::string& message, const std::string& title = {});

// With nobody to answer (a run started without a display), a box shows
// nothing: it writes title and message to standard error and answers as
// Esc would (Cancel where there is one, the only button of a one-button
// box, XBPMB_RET_NONE otherwise), so the run goes on instead of waiting.
void setUnattended(bool on);
bool unattended();

}  // namespace pyx::gui

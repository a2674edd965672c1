#pragma once
// Enter and Esc of the selection dialogs, whose OK and Cancel buttons are
// members of their own classes: Enter moves the focus to OK (the field left
// runs its check) and presses it when the focus got there; Esc presses
// Cancel without moving the focus.
#include "platform/gui/app.h"
#include "platform/gui/controls.h"

namespace pyx::users {

inline void okCancelKeys(gui::XbpPushButton* ok, gui::XbpPushButton* cancel, int key) {
    if (key == gui::xbeK_ENTER && ok) {
        gui::SetAppFocus(ok);
        if (gui::SetAppFocus() == ok) gui::PostAppEvent(gui::xbeP_Activate, {}, {}, ok);
    } else if (key == gui::xbeK_ESC && cancel) {
        gui::PostAppEvent(gui::xbeP_Activate, {}, {}, cancel);
    }
}

}  // namespace pyx::users

#pragma once
// Enter on a focused push button: the toolkit's buttons take only the space
// bar, so a dialog whose keys give Enter no meaning of their own lets Enter
// press the button that has the focus.
#include "platform/gui/app.h"
#include "platform/gui/controls.h"
#include "platform/gui/window.h"

namespace pyx {

// True when the focus is on an enabled push button of dlg and Enter pressed it.
inline bool PressFocusedButton(gui::XbpWindow* dlg, int key) {
    if (!dlg || key != gui::xbeK_ENTER) return false;
    auto* b = dynamic_cast<gui::XbpPushButton*>(gui::SetAppFocus());
    if (!b || !gui::isLive(b) || !b->isEnabled() || gui::parentDialog(b) != dlg) return false;
    gui::PostAppEvent(gui::xbeP_Activate, {}, {}, b);
    return true;
}

}  // namespace pyx

/*
 * Passes a question to the installed box or, while none is set, answers it at once from the button
 * set alone.
 */
#include "tables/prompt.h"

#include "platform/xbase/hook.h"

namespace pyx {

namespace {
xb::SettableHook<ConfirmBox> gBox;
}  // namespace

void setConfirmBox(ConfirmBox box) { gBox.set(std::move(box)); }

int confirmBox(const std::string& text, const std::string& title, int buttons, int style) {
    if (const ConfirmBox box = gBox.get()) return box(text, title, buttons, style);
    return buttons == XBPMB_YESNO ? XBPMB_RET_NO : XBPMB_RET_OK;
}

}  // namespace pyx

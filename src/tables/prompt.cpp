#include "tables/prompt.h"

#include <mutex>

namespace pyx {

namespace {
std::mutex gMu;
ConfirmBox gBox;
}  // namespace

void setConfirmBox(ConfirmBox box) {
    std::lock_guard lock(gMu);
    gBox = std::move(box);
}

int confirmBox(const std::string& text, const std::string& title, int buttons, int style) {
    ConfirmBox box;
    {
        std::lock_guard lock(gMu);
        box = gBox;
    }
    if (box) return box(text, title, buttons, style);
    return buttons == XBPMB_YESNO ? XBPMB_RET_NO : XBPMB_RET_OK;
}

}  // namespace pyx

/*
 * Routes the runtime's messages into shown from construction to destruction.
 */
#include "support/hooked_boxes.h"

#include "platform/xbase/runtime.h"

namespace pyx::test {

HookedBoxes::HookedBoxes() {
    xb::setMessageHook([this](xb::MsgKind, const std::string& text, const std::string& title) {
        shown.push_back({text, title});
    });
}

// The hook captures this, so it must not outlive the object.
HookedBoxes::~HookedBoxes() { xb::setMessageHook(nullptr); }

}  // namespace pyx::test

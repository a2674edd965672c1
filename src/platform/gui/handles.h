#pragma once
// A window as a run-time value: a number that names the window while it
// lives, so code blocks kept as text can hand windows to the functions they
// call by name. A handle of a window that is gone names nothing.
#include "platform/xbase/value.h"

namespace pyx::gui {

class XbpWindow;

// The window's handle (the same number every time); nil for none.
xb::Value windowValue(XbpWindow* w);
// The live window a handle names; nullptr for anything else.
XbpWindow* windowFromValue(const xb::Value& v);
// The same, of a given class (nullptr when the window is of another).
template <class W>
W* windowFromValueAs(const xb::Value& v) {
    return dynamic_cast<W*>(windowFromValue(v));
}

}  // namespace pyx::gui

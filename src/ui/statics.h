#pragma once
// Static controls as the dialog layouts place them: a text or picture on a
// transparent background, text centred vertically.
#include <string>

#include "platform/gui/constants.h"
#include "platform/gui/controls.h"

namespace pyx {

gui::PresParams transparentBackground();

gui::XbpStatic* staticAt(gui::XbpWindow* parent, gui::Point pos, gui::Size size, int type, const std::string& caption,
                         gui::PresParams pp = transparentBackground(), int align = gui::XBPSTATIC_TEXT_LEFT);

}  // namespace pyx

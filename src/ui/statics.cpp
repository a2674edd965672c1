/*
 * Builds static controls for dialog layouts; staticAt sets type, options and caption on a new
 * control but does not call create on it.
 */
#include "ui/statics.h"

namespace pyx {

gui::PresParams transparentBackground() { return {{gui::XBP_PP_BGCLR, xb::Value(gui::XBPSYSCLR_TRANSPARENT)}}; }

gui::XbpStatic* staticAt(gui::XbpWindow* parent, gui::Point pos, gui::Size size, int type, const std::string& caption,
                         gui::PresParams pp, int align) {
    auto* s = new gui::XbpStatic(parent, nullptr, pos, size, std::move(pp));
    s->type = type;
    // align has no effect on other types.
    if (type == gui::XBPSTATIC_TYPE_TEXT) s->options = gui::XBPSTATIC_TEXT_VCENTER | align;
    s->caption = xb::Value(caption);
    return s;
}

}  // namespace pyx

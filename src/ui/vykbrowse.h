#pragma once
// A browse that fills its parent's area less four margins. create places it
// from the margins (the position and size given are not used); size(), called
// from the owner's resize handler, stretches it again to the parent's area
// less the margins. Either axis can be frozen; the browse is never moved
// after create.
#include <optional>

#include "platform/gui/browse.h"

namespace pyx {

class VykXbpBrowse : public gui::XbpBrowse {
public:
    VykXbpBrowse(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
                 std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});

    bool resizeableHeight = true;
    bool resizeableWidth = true;
    int leftOffset = 0;
    int rightOffset = 0;
    int topOffset = 0;
    int bottomOffset = 0;

    VykXbpBrowse& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                         std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                         std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
    // Sets the size from the parent's current size and the margins, and
    // leaves the browse shown.
    VykXbpBrowse& size();
};

}  // namespace pyx

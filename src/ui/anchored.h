#pragma once
// Controls that keep their distances (offsets) to the edges of their parent's
// area: create places them from the offsets, size() restores the distances to
// the bound edges after the parent was resized, autoOffset() records the
// distances from where the control stands. Coordinates are the toolkit's
// (bottom-left origin, y upwards); for a parent {W, H} the distances are
// left = x, bottom = y, right = W - x - w, top = H - y - h.
#include <optional>
#include <vector>

#include "platform/gui/controls.h"

namespace pyx {

struct EdgeOffsets {
    int leftOffset = 0, bottomOffset = 0, rightOffset = 0, topOffset = 0;
    // Percent of the parent's width (left, right) or height (top, bottom).
    bool leftOffDyn = false, rightOffDyn = false, topOffDyn = false, bottomOffDyn = false;
    bool leftBound = true, bottomBound = false, rightBound = false, topBound = true;
};

namespace detail {
// How the three anchored classes differ.
struct AnchorRules {
    bool dynHorizontal;   // left/right percentages honoured
    bool dynVertical;     // top/bottom percentages honoured
    int k;                // extra pixel taken off when placing from the right or top
    bool storeLeft;       // create stores a left distance taken from the position
    bool storeBottom;     // create stores a bottom distance taken from the position
    bool clientFallback;  // autoOffset uses the dialog's client size for a parent of no size
};
void anchorInit(gui::XbpWindow& w, EdgeOffsets& o);
void anchorCreate(gui::XbpWindow& w, EdgeOffsets& o, const AnchorRules& r, gui::XbpWindow* parent,
                  std::optional<gui::Point>& pos, std::optional<gui::Size>& size);
void anchorSize(gui::XbpWindow& w, const EdgeOffsets& o, const AnchorRules& r);
void anchorAutoOffset(gui::XbpWindow& w, EdgeOffsets& o, const AnchorRules& r);
}  // namespace detail

#define PYX_ANCHORED_CLASS(Name, Base)                                                                          \
    class Name : public Base, public EdgeOffsets {                                                              \
    public:                                                                                                     \
        Name(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {}, \
             std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});    \
        Name& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,                         \
                     std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},                    \
                     std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;        \
        Name& size();                                                                                           \
        Name& autoOffset();                                                                                     \
        Name& AutoOffset() { return autoOffset(); }                                                             \
        static const detail::AnchorRules rules;                                                                 \
    };

PYX_ANCHORED_CLASS(VykXbpStatic, gui::XbpStatic)
PYX_ANCHORED_CLASS(VykXbpPushButton, gui::XbpPushButton)
// The multi-line field knows no percentages: its ...OffDyn flags are ignored.
PYX_ANCHORED_CLASS(VykXbpMLE, gui::XbpMLE)

#undef PYX_ANCHORED_CLASS

// Move controls by the change of the parent's height (TOPBOUND) or width
// (RIGHTBOUND), for windows that move their buttons themselves.
void TOPBOUND(gui::Size oldSize, gui::Size newSize, const std::vector<gui::XbpWindow*>& ctrls);
void TOPBOUND(gui::Size oldSize, gui::Size newSize, gui::XbpWindow* ctrl);
void RIGHTBOUND(gui::Size oldSize, gui::Size newSize, const std::vector<gui::XbpWindow*>& ctrls);
void RIGHTBOUND(gui::Size oldSize, gui::Size newSize, gui::XbpWindow* ctrl);
void TOPBOUND1(gui::XbpWindow* ctrl, int nDiff);
void RIGHTBOUND1(gui::XbpWindow* ctrl, int nDiff);

}  // namespace pyx

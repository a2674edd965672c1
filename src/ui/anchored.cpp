/*
 * Keeps controls at pixel or percentage distances from the edges of their parent. The offsets are
 * reset at construction, turned into position and size before the base class creates the control,
 * and applied again when size() is called after the parent changed. autoOffset() goes the other
 * way and derives the offsets from the present placement. A macro gives three control classes
 * these steps, each with its own rules. Positions count from the parent's lower left corner, so a
 * top offset is subtracted from the height. The TOPBOUND and RIGHTBOUND functions use no offsets
 * and just shift controls by a size difference.
 */
#include "ui/anchored.h"

#include "platform/gui/dialog.h"

namespace pyx {
namespace detail {

namespace {
// Cuts off the fraction: 25 percent of 333 is 83.25 and gives 83.
int pct(int offset, int extent) { return int(double(offset) * extent / 100.0); }
// While a control is being created, the parent passed to create goes before the one the control
// already has; with neither, the size is 0 x 0.
gui::Size parentSize(const gui::XbpWindow& w, gui::XbpWindow* parent) {
    gui::XbpWindow* p = parent ? parent : w.parent();
    return p ? p->currentSize() : gui::Size{};
}
}  // namespace

// Runs in the constructor, so bindings and offsets have to be set after construction and before
// create.
void anchorInit(gui::XbpWindow& w, EdgeOffsets& o) {
    o = EdgeOffsets{};
    w.clipSiblings = true;
}

// Fills pos and size in place for the base class's create. An offset counts as a percentage only
// if both the class rule and the control's own flag say so, otherwise as pixels.
void anchorCreate(gui::XbpWindow& w, EdgeOffsets& o, const AnchorRules& r, gui::XbpWindow* parent,
                  std::optional<gui::Point>& pos, std::optional<gui::Size>& size) {
    const gui::Size ps = parentSize(w, parent);
    const int W = ps.w, H = ps.h;
    int L = r.dynHorizontal && o.leftOffDyn ? pct(o.leftOffset, W) : o.leftOffset;
    int R = r.dynHorizontal && o.rightOffDyn ? pct(o.rightOffset, W) : o.rightOffset;
    int T = r.dynVertical && o.topOffDyn ? pct(o.topOffset, H) : o.topOffset;
    int B = r.dynVertical && o.bottomOffDyn ? pct(o.bottomOffset, H) : o.bottomOffset;
    if (!pos) pos = w.currentPos();
    if (!size) size = w.currentSize();
    int& x = pos->x;
    int& y = pos->y;
    int& cw = size->w;
    int& ch = size->h;
    // An axis without a bound edge is tied to the left or top. This is written back to the
    // offsets, so later calls of anchorSize follow the same choice.
    if (!o.leftBound && !o.rightBound) o.leftBound = true;
    if (!o.topBound && !o.bottomBound) o.topBound = true;

    // Bound to the right only: with W 400, R 10 and width 80, x is 310, or 309 when k is 1. A
    // width of 0 cannot be placed this way and is worked out further down.
    if (o.rightBound && !o.leftBound && cw > 0) {
        x = W - R - cw - r.k;
    } else if (L > 0) {
        x = L;
    } else {
        // Without a positive offset the given x stays and serves as the left distance for the
        // width below. The rules at the end of the file store it only on axes without percentages,
        // so no pixel value lands in a percentage field.
        L = x;
        if (r.storeLeft) o.leftOffset = x;
    }
    if (o.topBound && !o.bottomBound && ch > 0) {
        y = H - T - ch - r.k;
    } else if (B > 0) {
        y = B;
    } else {
        B = y;
        if (r.storeBottom) o.bottomOffset = y;
    }
    // Stretches between both edges, also when no width was given: W 400, L 10 and R 20 give 370.
    if ((o.leftBound && o.rightBound) || cw == 0) cw = W - L - R;
    if ((o.topBound && o.bottomBound) || ch == 0) ch = H - T - B;
}

// Recomputes only what depends on the parent's size. An axis bound just to the left or bottom is
// left alone, since its distance from the origin does not change.
void anchorSize(gui::XbpWindow& w, const EdgeOffsets& o, const AnchorRules& r) {
    const gui::Size ps = parentSize(w, nullptr);
    const int W = ps.w, H = ps.h;
    gui::Point p = w.currentPos();
    gui::Size s = w.currentSize();
    const bool hBoth = o.leftBound && o.rightBound;
    const bool vBoth = o.topBound && o.bottomBound;
    bool move = false;
    int L = o.leftOffset, R = o.rightOffset, T = o.topOffset, B = o.bottomOffset;
    const bool ldyn = r.dynHorizontal && o.leftOffDyn, rdyn = r.dynHorizontal && o.rightOffDyn;
    const bool tdyn = r.dynVertical && o.topOffDyn, bdyn = r.dynVertical && o.bottomOffDyn;
    if (hBoth) {
        // A left offset in pixels keeps x where it is; only a percentage shifts it with the
        // parent's width.
        if (ldyn) {
            L = pct(o.leftOffset, W);
            p.x = L;
            move = true;
        }
        if (rdyn) R = pct(o.rightOffset, W);
        s.w = W - L - R;
    } else if (o.rightBound) {
        if (rdyn) R = pct(o.rightOffset, W);
        move = true;
        p.x = W - R - s.w - r.k;
    }
    if (vBoth) {
        if (tdyn) T = pct(o.topOffset, H);
        if (bdyn) {
            B = pct(o.bottomOffset, H);
            p.y = B;
            move = true;
        }
        s.h = H - T - B;
    } else if (o.topBound) {
        if (tdyn) T = pct(o.topOffset, H);
        move = true;
        p.y = H - T - s.h - r.k;
    }
    // Hidden during the change and moved without repainting, so the control is drawn once at its
    // final place.
    w.hide();
    if ((hBoth || vBoth) && move) w.setPosAndSize(p, s, false);
    else if (hBoth || vBoth) w.setSize(s, false);
    else if (move) w.setPos(p, false);
    w.show();
}

// Inverse of the placement, with fractions cut off here too, so percentages may come back slightly
// smaller: x 100 in a width of 333 is stored as 30 percent, which gives 99 again.
void anchorAutoOffset(gui::XbpWindow& w, EdgeOffsets& o, const AnchorRules& r) {
    const gui::Size s = w.currentSize();
    const gui::Point p = w.currentPos();
    gui::Size ps = parentSize(w, nullptr);
    // A parent without a size yet is replaced by the client size of the enclosing dialog, if there
    // is one.
    if (r.clientFallback && (ps.w == 0 || ps.h == 0)) {
        if (gui::XbpDialog* d = gui::parentDialog(&w)) ps = d->clientSize;
    }
    const int W = ps.w, H = ps.h;
    // A parent that still reports no size gives percentages of 0.
    auto percent = [](int part, int whole) { return whole == 0 ? 0 : int(100.0 * part / whole); };
    if (o.topBound)
        o.topOffset = r.dynVertical && o.topOffDyn ? percent(H - s.h - p.y, H) : H - s.h - p.y;
    if (o.leftBound) o.leftOffset = r.dynHorizontal && o.leftOffDyn ? percent(p.x, W) : p.x;
    if (o.bottomBound) o.bottomOffset = r.dynVertical && o.bottomOffDyn ? percent(p.y, H) : p.y;
    if (o.rightBound)
        o.rightOffset = r.dynHorizontal && o.rightOffDyn ? percent(W - s.w - p.x, W) : W - s.w - p.x;
}

}  // namespace detail

// Each object is passed twice, as the window and as its own EdgeOffsets, so the class must be
// both. anchorCreate has to run before Base::create, which receives the pos and size it fills in.
#define PYX_ANCHORED_IMPL(Name, Base, ...)                                                                        \
    const detail::AnchorRules Name::rules = __VA_ARGS__;                                                          \
    Name::Name(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,                      \
               std::optional<gui::Size> size, gui::PresParams pp, std::optional<bool> visible)                   \
        : Base(parent, owner, pos, size, std::move(pp), visible) {                                                \
        detail::anchorInit(*this, *this);                                                                         \
    }                                                                                                             \
    Name& Name::create(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,              \
                       std::optional<gui::Size> size, std::optional<gui::PresParams> pp,                          \
                       std::optional<bool> visible) {                                                             \
        detail::anchorCreate(*this, *this, rules, parent, pos, size);                                             \
        Base::create(parent, owner, pos, size, std::move(pp), visible);                                           \
        return *this;                                                                                             \
    }                                                                                                             \
    Name& Name::size() {                                                                                          \
        detail::anchorSize(*this, *this, rules);                                                                  \
        return *this;                                                                                             \
    }                                                                                                             \
    Name& Name::autoOffset() {                                                                                    \
        detail::anchorAutoOffset(*this, *this, rules);                                                            \
        return *this;                                                                                             \
    }

//                                          dynH   dynV   k  storeL storeB client
PYX_ANCHORED_IMPL(VykXbpStatic, gui::XbpStatic, {true, false, 0, false, true, true})
PYX_ANCHORED_IMPL(VykXbpPushButton, gui::XbpPushButton, {true, true, 0, false, false, true})
PYX_ANCHORED_IMPL(VykXbpMLE, gui::XbpMLE, {false, false, 1, true, true, false})

void TOPBOUND1(gui::XbpWindow* ctrl, int nDiff) {
    // As y counts from the bottom, adding the growth in height keeps the distance to the top edge:
    // a parent going from 300 to 350 lifts the control by 50.
    gui::Point p = ctrl->currentPos();
    ctrl->setPos({p.x, p.y + nDiff});
}
void RIGHTBOUND1(gui::XbpWindow* ctrl, int nDiff) {
    gui::Point p = ctrl->currentPos();
    ctrl->setPos({p.x + nDiff, p.y});
}
// The controls are moved, not resized, and each pointer is dereferenced, so the list must not
// contain null.
void TOPBOUND(gui::Size oldSize, gui::Size newSize, const std::vector<gui::XbpWindow*>& ctrls) {
    for (gui::XbpWindow* c : ctrls) TOPBOUND1(c, newSize.h - oldSize.h);
}
void TOPBOUND(gui::Size oldSize, gui::Size newSize, gui::XbpWindow* ctrl) { TOPBOUND1(ctrl, newSize.h - oldSize.h); }
void RIGHTBOUND(gui::Size oldSize, gui::Size newSize, const std::vector<gui::XbpWindow*>& ctrls) {
    for (gui::XbpWindow* c : ctrls) RIGHTBOUND1(c, newSize.w - oldSize.w);
}
void RIGHTBOUND(gui::Size oldSize, gui::Size newSize, gui::XbpWindow* ctrl) {
    RIGHTBOUND1(ctrl, newSize.w - oldSize.w);
}

}  // namespace pyx

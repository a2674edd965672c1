/*
 * Looks up and replaces entries in presentation-parameter lists and converts points, sizes and
 * rectangles to and from run-time arrays.
 */
#include "platform/gui/types.h"

#include "platform/gui/constants.h"

namespace pyx::gui {

std::optional<xb::Value> ppValue(const PresParams& pp, int attribute) {
    for (auto it = pp.rbegin(); it != pp.rend(); ++it)
        if (it->first == attribute) return it->second;
    return std::nullopt;
}

void ppSet(PresParams& pp, int attribute, xb::Value value) {
    // Searches from the back as ppValue() does, so the pair changed is the one a lookup finds;
    // earlier duplicates stay in the list.
    for (auto it = pp.rbegin(); it != pp.rend(); ++it)
        if (it->first == attribute) {
            it->second = std::move(value);
            return;
        }
    pp.emplace_back(attribute, std::move(value));
}

PresParams withFont(PresParams pp, const char* font) {
    ppSet(pp, XBP_PP_COMPOUNDNAME, xb::Value(font));
    return pp;
}

xb::Value toValue(Point p) { return xb::Value::array({p.x, p.y}); }
xb::Value toValue(Size s) { return xb::Value::array({s.w, s.h}); }
xb::Value toValue(const Rect& r) { return xb::Value::array({r.x1, r.y1, r.x2, r.y2}); }

namespace {
// Further elements are allowed and ignored, so {10, 20, 30} reads as 10 and 20. An empty or
// one-element array is refused before any element is touched.
bool twoNumbers(const xb::Value& v) {
    return v.isArray() && v.arr() && v.arr()->size() >= 2 && (*v.arr())[0].isNum() && (*v.arr())[1].isNum();
}
}  // namespace

std::optional<Point> pointFrom(const xb::Value& v) {
    if (!twoNumbers(v)) return std::nullopt;
    return Point{int((*v.arr())[0].num()), int((*v.arr())[1].num())};
}

std::optional<Size> sizeFrom(const xb::Value& v) {
    if (!twoNumbers(v)) return std::nullopt;
    return Size{int((*v.arr())[0].num()), int((*v.arr())[1].num())};
}

}  // namespace pyx::gui

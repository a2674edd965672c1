#pragma once
// Geometry and presentation-parameter types of the toolkit. Positions are
// pixels from the bottom-left corner of the parent's drawing area, y upwards.
#include <optional>
#include <utility>
#include <vector>

#include "platform/xbase/value.h"

namespace pyx::gui {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int w = 0;
    int h = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// {x1, y1, x2, y2}: lower-left and upper-right corner.
struct Rect {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A list of {attribute, value} pairs (XBP_PP_*; browse parameters 101..114).
using PresParam = std::pair<int, xb::Value>;
using PresParams = std::vector<PresParam>;

// The value of an attribute (the last pair wins), or nothing.
std::optional<xb::Value> ppValue(const PresParams& pp, int attribute);
// Sets or replaces an attribute.
void ppSet(PresParams& pp, int attribute, xb::Value value);
// pp with the font of the program's dialogs, or another.
PresParams withFont(PresParams pp, const char* font = "8.Arial");

// {x, y} and {w, h} as run-time arrays, as events carry them.
xb::Value toValue(Point p);
xb::Value toValue(Size s);
xb::Value toValue(const Rect& r);
// Reads an array {a, b}; nothing when v is not an array of two numbers.
std::optional<Point> pointFrom(const xb::Value& v);
std::optional<Size> sizeFrom(const xb::Value& v);

}  // namespace pyx::gui

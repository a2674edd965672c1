#pragma once
// A vertical colour gradient painted row by row into a window, and the
// mixing of two colours for it. No state is kept.
#include <array>

#include "platform/gui/types.h"

namespace pyx {

namespace gui {
class XbpWindow;
}

// {red, green, blue}; 0..255 in the callers' use, never clamped here.
using RgbColor = std::array<int, 3>;

// first + INT(position * ((second - first) / range)) in double precision,
// truncated toward zero. A range of 0 gives the first value.
double MIXCOLOR(double nPos, double nRange, double nFirst, double nSecond);
// MIXCOLOR of each channel.
RgbColor MIXRGB(double nPos, double nRange, const RgbColor& aFirst, const RgbColor& aSecond);

// Repaints the rows of the rectangle {x1, y1, x2, y2} (inclusive, the
// window's coordinates, y upwards) that lie in the window: row y (from the
// bottom) gets MIXRGB(y + 1, height, bottom, top); columns are cut to
// 0 .. width - 1. Draws into the window's presentation space (the one being
// painted while its paint handler runs).
void FarbVerlauf(gui::XbpWindow* oXbp, const gui::Rect& aRect, const RgbColor& aBottomRGB, const RgbColor& aTopRGB);

}  // namespace pyx

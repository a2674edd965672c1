/*
 * Paints a vertical colour gradient, one horizontal line per window row. FarbVerlauf cuts the
 * rectangle to the window and asks MIXRGB for each row's colour, which MIXCOLOR works out channel
 * by channel.
 */
#include "ui/gradient.h"

#include <algorithm>
#include <cmath>

#include "platform/gui/presspace.h"
#include "platform/gui/style.h"
#include "platform/gui/window.h"

namespace pyx {

double MIXCOLOR(double nPos, double nRange, double nFirst, double nSecond) {
    if (nRange == 0) return nFirst;
    // In this order: difference, quotient, product, truncation, sum.
    const double q = (nSecond - nFirst) / nRange;
    // Position 3 of 10 from 0 to 255 gives 3 * 25.5 = 76.5, so 76; from 255 to 0 it gives 255 - 76
    // = 179.
    return nFirst + std::trunc(nPos * q);
}

RgbColor MIXRGB(double nPos, double nRange, const RgbColor& aFirst, const RgbColor& aSecond) {
    RgbColor out{};
    for (int i = 0; i < 3; ++i) out[i] = int(MIXCOLOR(nPos, nRange, aFirst[i], aSecond[i]));
    return out;
}

void FarbVerlauf(gui::XbpWindow* oXbp, const gui::Rect& aRect, const RgbColor& aBottomRGB, const RgbColor& aTopRGB) {
    if (!oXbp) return;
    const gui::Size sz = oXbp->currentSize();
    const int h = sz.h, w = sz.w;
    if (h <= 0 || w <= 0) return;
    gui::PresSpace* ps = oXbp->lockPS();
    if (!ps) return;
    const gui::AreaAttrs oldArea = gui::GraSetAttrArea(ps, gui::AreaAttrs{});
    const int xFrom = std::max(0, aRect.x1), xTo = std::min(aRect.x2, w - 1);
    if (xFrom <= xTo) {
        const int yFrom = std::max(0, aRect.y1), yTo = std::min(aRect.y2, h - 1);
        for (int y = yFrom; y <= yTo; ++y) {
            gui::LineAttrs la;
            // The position counts over the window's height, not the rectangle's, so a partial
            // repaint gives a row the same colour as a full one.
            la.color = gui::GraMakeRGBColor(MIXRGB(y + 1, h, aBottomRGB, aTopRGB));
            gui::GraSetAttrLine(ps, la);
            gui::GraLine(ps, gui::Point{xFrom, y}, gui::Point{xTo, y});
        }
    }
    gui::GraSetAttrArea(ps, oldArea);
    oXbp->unlockPS();
}

}  // namespace pyx

/*
 * Keeps one picture, loaded by resource number or handed in, and paints it into a presentation
 * space. The transparent colour is applied to a converted copy at each draw, so the stored picture
 * keeps its pixels and a changed colour shows at the next draw.
 */
#include "platform/gui/bitmap.h"

#include <QPainter>
#include <QPixmap>

#include "platform/gui/controls.h"
#include "platform/gui/presspace.h"
#include "platform/gui/style.h"

namespace pyx::gui {

bool XbpBitmap::load(int id) {
    QPixmap pm = bitmapResource(id);
    // A failed load leaves the bitmap empty, never with an earlier picture.
    image_ = {};
    if (pm.isNull()) return false;
    image_ = pm.toImage();
    return true;
}

bool XbpBitmap::setImage(const QImage& img) {
    image_ = img;
    return !img.isNull();
}

QImage XbpBitmap::drawable() const {
    QImage out = image_.convertToFormat(QImage::Format_ARGB32);
    if (!transparentClr) return out;
    std::optional<QColor> key = colorOf(*transparentClr);
    if (!key) return out;
    // Alpha is masked off on both sides, so only red, green and blue decide a match.
    const QRgb k = key->rgb() & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0xFFFFFF) == k) line[x] = 0;
    }
    return out;
}

bool XbpBitmap::draw(PresSpace* ps, Point pos) const {
    if (!ps || image_.isNull()) return false;
    QImage img = drawable();
    ps->paint([&](QPainter& p) {
        // The toolkit's y counts upwards from the bottom pixel row.
        int top = ps->qtY(pos.y) - img.height() + 1;
        // With qtY(pos.y) at 99 and a height of 20, top is 80 and the picture covers rows 80 to
        // 99.
        p.drawImage(QPoint(ps->qtX(pos.x), top), img);
    });
    return true;
}

}  // namespace pyx::gui

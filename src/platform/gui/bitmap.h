#pragma once
// XbpBitmap: a picture from the program's resources by id, drawn into a
// presentation space unscaled; pixels of the transparent colour are left out.
#include <optional>

#include <QImage>

#include "platform/gui/types.h"

namespace pyx::gui {

class PresSpace;

class XbpBitmap {
public:
    XbpBitmap() = default;
    XbpBitmap& create() { return *this; }
    void destroy() { image_ = {}; }
    // Loads resource id (setBitmapResolver); false, and empty, when there is none.
    bool load(int id);
    bool setImage(const QImage& img);
    const QImage& image() const { return image_; }
    Size size() const { return {image_.width(), image_.height()}; }
    bool isEmpty() const { return image_.isNull(); }

    // A colour code (GraMakeRGBColor or palette); pixels of it are not drawn.
    std::optional<int> transparentClr;

    // Draws with the lower-left corner at pos.
    bool draw(PresSpace* ps, Point pos = {0, 0}) const;
    // The picture as drawn: transparent pixels with alpha 0.
    QImage drawable() const;

private:
    QImage image_;
};

}  // namespace pyx::gui

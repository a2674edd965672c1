// Bitmaps: the transparent colour is not drawn; the rest is, unscaled, at the
// lower-left corner.
#include <QImage>
#include <QPainter>

#include "platform/gui/bitmap.h"
#include "support/guitest.h"

namespace pyx::gui::test {
namespace {

class BitmapTest : public GuiTest {};

// 4 x 4: the left half red (the key), the right half blue.
QImage picture() {
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(QColor(0, 0, 255));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) img.setPixelColor(x, y, QColor(255, 0, 0));
    return img;
}

TEST_F(BitmapTest, TransparentPixelsAreNotDrawn) {
    auto dlg = makeDialog({60, 40});
    XbpBitmap bmp;
    bmp.setImage(picture());
    bmp.transparentClr = GraMakeRGBColor(255, 0, 0);
    auto* st = new XbpStatic(dlg->drawingArea(), nullptr, Point{0, 0}, Size{20, 20});
    st->setColorBG(GraMakeRGBColor(0, 255, 0));
    st->paint = [&](const Rect&, XbpWindow* self) { bmp.draw(self->lockPS()); };
    st->create();
    processQtEvents();
    QImage grab = st->widget()->grab().toImage();
    ASSERT_EQ(grab.height(), 20);
    // Drawn at the lower-left: rows 16..19 of the Qt image.
    EXPECT_EQ(grab.pixelColor(0, 19), QColor(0, 255, 0));   // key: background shows
    EXPECT_EQ(grab.pixelColor(1, 16), QColor(0, 255, 0));
    EXPECT_EQ(grab.pixelColor(2, 19), QColor(0, 0, 255));   // drawn
    EXPECT_EQ(grab.pixelColor(3, 16), QColor(0, 0, 255));
    EXPECT_EQ(grab.pixelColor(3, 15), QColor(0, 255, 0));   // above it: nothing
}

TEST_F(BitmapTest, WithoutTransparentColourEveryPixelIsDrawn) {
    QImage target(10, 10, QImage::Format_ARGB32);
    target.fill(Qt::white);
    PresSpace ps(&target, [] {});
    XbpBitmap bmp;
    bmp.setImage(picture());
    EXPECT_TRUE(bmp.draw(&ps, {5, 5}));
    // Lower-left corner at toolkit (5, 5) = Qt row 4 from the bottom pixel row 9.
    EXPECT_EQ(target.pixelColor(5, 4), QColor(255, 0, 0));
    EXPECT_EQ(target.pixelColor(8, 1), QColor(0, 0, 255));
    EXPECT_EQ(target.pixelColor(5, 5), QColor(Qt::white));
    XbpBitmap none;
    EXPECT_FALSE(none.load(999999));
    EXPECT_FALSE(none.draw(&ps));
}

}  // namespace
}  // namespace pyx::gui::test

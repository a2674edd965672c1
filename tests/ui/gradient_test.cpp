// Colour mixing and the row-by-row gradient painted into a real window.
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "platform/gui/presspace.h"
#include "support/uitest.h"
#include "ui/gradient.h"

namespace pyx {
namespace {

// The step is (second - first) / range, multiplied by pos and cut to a whole number before it is
// added to first. For 14 of 28 from 216 to 255 that is 19.5, cut to 19, giving 235.
TEST(MixColour, TruncatesTowardZeroInDoublePrecision) {
    struct Case {
        double pos, range, first, second, want;
    };
    // Two rows pin the order of the arithmetic. Multiplying before dividing would give 61 instead
    // of 60, and cutting the sum instead of the step would give 57 instead of 58.
    const std::vector<Case> cases = {
        {1, 28, 216, 255, 217}, {28, 28, 216, 255, 255}, {14, 28, 216, 255, 235},
        {7, 7, 0, 61, 60},  // 7 * (61 / 7) falls just short of 61
        {1, 10, 200, 100, 190}, {5, 10, 200, 100, 150}, {10, 10, 200, 100, 100},
        {3, 7, 100, 0, 58},  // -42.857... truncates to -42
        {30, 10, 0, 255, 765},  // not clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pos << "/" << c.range << " " << c.first << ".." << c.second);
        EXPECT_EQ(MIXCOLOR(c.pos, c.range, c.first, c.second), c.want);
    }
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(MIXCOLOR(i, 10, 200, 100), 200 - 10 * i);
}

TEST(MixColour, RgbOfTheToolbarColours) {
    const RgbColor bottom{216, 228, 248}, top{255, 255, 255};
    struct Case {
        int h, row;
        RgbColor want;
    };
    const std::vector<Case> cases = {
        {28, 0, {217, 228, 248}},  {28, 1, {218, 229, 248}},  {28, 13, {235, 241, 251}},
        {28, 26, {253, 254, 254}}, {28, 27, {255, 255, 255}}, {24, 0, {217, 229, 248}},
        {24, 23, {255, 255, 255}}, {56, 0, {216, 228, 248}},  {56, 55, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << " row " << c.row);
        // Rows count from 0 but positions from 1, so the last row has exactly the top colour. The
        // first row is already one step away from the bottom colour, though in a height of 56 that
        // step is below 1 and is cut to nothing.
        EXPECT_EQ(MIXRGB(c.row + 1, c.h, bottom, top), c.want);
    }
}

class GradientPaint : public test::UiTest {
protected:
    // A white pane; FarbVerlauf draws into its presentation space from outside a paint.
    QImage paint(gui::Size s, const gui::Rect& r) {
        dlg = makeDialog({200, 100});
        auto* pane = new gui::XbpStatic(dlg->drawingArea(), nullptr, gui::Point{10, 10}, s,
                                        {{gui::XBP_PP_BGCLR, xb::Value(gui::GRA_CLR_BACKGROUND)}});
        pane->create();
        FarbVerlauf(pane, r, {0, 0, 0}, {100, 200, 250});
        test::processQtEvents();
        return pane->widget()->grab().toImage();
    }
    static RgbColor at(const QImage& img, int x, int y) {  // y from the bottom
        const QColor c = img.pixelColor(x, img.height() - 1 - y);
        return {c.red(), c.green(), c.blue()};
    }
    std::unique_ptr<gui::XbpDialog> dlg;
};

TEST_F(GradientPaint, OnlyTheRectangleInsideTheWindowIsDrawn) {
    const RgbColor white{255, 255, 255};
    // Ten rows; the rectangle reaches beyond both sides and above the top.
    QImage img = paint({40, 10}, {-5, 6, 100, 20});
    EXPECT_EQ(img.size(), QSize(40, 10));
    for (int y = 0; y < 10; ++y) {
        SCOPED_TRACE(y);
        // The colour depends on the row's place in the whole window, not in the rectangle. Row 6
        // of 10 is position 7 and gets {70, 140, 175}, even though it is the first row drawn.
        const RgbColor want = y >= 6 ? MIXRGB(y + 1, 10, {0, 0, 0}, {100, 200, 250}) : white;
        EXPECT_EQ(at(img, 0, y), want);
        EXPECT_EQ(at(img, 39, y), want);
    }
    EXPECT_EQ(at(img, 0, 9), (RgbColor{100, 200, 250}));
}

TEST_F(GradientPaint, OneRowDrawsOneLineAndColumnsAreKept) {
    const RgbColor white{255, 255, 255};
    // Both corners belong to the rectangle: columns 5 to 20 of row 3 are drawn, and the pixels
    // next to them on all four sides stay white.
    QImage img = paint({40, 10}, {5, 3, 20, 3});
    const RgbColor row3 = MIXRGB(4, 10, {0, 0, 0}, {100, 200, 250});
    EXPECT_EQ(at(img, 5, 3), row3);
    EXPECT_EQ(at(img, 20, 3), row3);
    EXPECT_EQ(at(img, 4, 3), white);
    EXPECT_EQ(at(img, 21, 3), white);
    EXPECT_EQ(at(img, 10, 2), white);
    EXPECT_EQ(at(img, 10, 4), white);
}

}  // namespace
}  // namespace pyx

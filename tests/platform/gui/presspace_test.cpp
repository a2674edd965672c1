// Drawing in a presentation space: boxes and lines on the pixels the
// toolkit's coordinates name (bottom-left origin, corners inclusive), strings
// on their baseline, text boxes that fit what is drawn, and RGB colours.
#include <QImage>

#include "platform/gui/presspace.h"
#include "platform/gui/style.h"
#include "support/guitest.h"

namespace pyx::gui::test {
namespace {

class PresSpaceTest : public GuiTest {
protected:
    void SetUp() override {
        img = QImage(40, 30, QImage::Format_ARGB32);
        img.fill(Qt::white);
    }
    // The colour of toolkit pixel (x, y).
    QColor at(int x, int y) const { return img.pixelColor(x, img.height() - 1 - y); }
    QImage img;
};

TEST_F(PresSpaceTest, BoxesCoverTheirCornersInclusiveFromTheBottomLeft) {
    PresSpace ps(&img, [] {});
    GraSetAttrArea(&ps, AreaAttrs{GRA_CLR_RED});
    GraSetAttrLine(&ps, LineAttrs{GRA_CLR_BLUE});
    EXPECT_TRUE(GraBox(&ps, {2, 3}, {6, 5}, GRA_FILL));
    EXPECT_EQ(at(2, 3), QColor(Qt::red));
    EXPECT_EQ(at(6, 5), QColor(Qt::red));
    EXPECT_EQ(at(7, 5), QColor(Qt::white));
    EXPECT_EQ(at(6, 6), QColor(Qt::white));
    EXPECT_EQ(at(1, 3), QColor(Qt::white));
    EXPECT_EQ(at(2, 2), QColor(Qt::white));

    // Outlined and filled: the border in the line colour, the inside filled.
    EXPECT_TRUE(GraBox(&ps, {10, 10}, {14, 14}, GRA_OUTLINEFILL));
    EXPECT_EQ(at(10, 10), QColor(Qt::blue));
    EXPECT_EQ(at(14, 14), QColor(Qt::blue));
    EXPECT_EQ(at(12, 14), QColor(Qt::blue));
    EXPECT_EQ(at(12, 12), QColor(Qt::red));
    EXPECT_EQ(at(15, 12), QColor(Qt::white));
    // Outline only leaves the inside as it was.
    EXPECT_TRUE(GraBox(&ps, {20, 10}, {24, 14}, GRA_OUTLINE));
    EXPECT_EQ(at(20, 12), QColor(Qt::blue));
    EXPECT_EQ(at(22, 12), QColor(Qt::white));
    EXPECT_EQ(ps.currentPos(), (Point{24, 14}));
}

TEST_F(PresSpaceTest, LinesRunFromTheCurrentPositionAndIncludeBothEnds) {
    PresSpace ps(&img, [] {});
    GraSetAttrLine(&ps, LineAttrs{GraMakeRGBColor(0, 128, 0)});
    GraLine(&ps, Point{3, 1}, Point{3, 8});  // vertical
    GraLine(&ps, std::nullopt, Point{12, 8});  // on from (3, 8)
    const QColor green(0, 128, 0);
    EXPECT_EQ(at(3, 1), green);
    EXPECT_EQ(at(3, 8), green);
    EXPECT_EQ(at(12, 8), green);
    EXPECT_EQ(at(8, 8), green);
    EXPECT_EQ(at(3, 0), QColor(Qt::white));
    EXPECT_EQ(at(13, 8), QColor(Qt::white));
    EXPECT_EQ(at(8, 9), QColor(Qt::white));
}

TEST_F(PresSpaceTest, StringsStandOnTheirBaselineAndTheTextBoxFitsThem) {
    img = QImage(200, 60, QImage::Format_ARGB32);
    img.fill(Qt::white);
    PresSpace ps(&img, [] {});
    GraSetFont(&ps, "14.Arial");
    GraSetAttrString(&ps, StringAttrs{GRA_CLR_NEUTRAL});
    const std::string text = "HHHH";  // no descenders
    TextBox tb = GraQueryTextBox(&ps, text);
    EXPECT_GT(tb.concat.x, 20);
    EXPECT_EQ(tb.concat.y, 0);
    EXPECT_GT(tb.upperLeft.y, 0);
    EXPECT_LT(tb.lowerLeft.y, 0);
    ASSERT_TRUE(GraStringAt(&ps, Point{10, 20}, text));
    // Ink from the baseline up, none below it, none past the text box.
    int lowest = 1000, highest = -1, left = 1000, right = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (at(x, y).lightness() < 128) {
                lowest = std::min(lowest, y), highest = std::max(highest, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    ASSERT_GE(highest, 0) << "nothing drawn";
    EXPECT_GE(lowest, 19);
    EXPECT_LE(lowest, 21);
    EXPECT_LE(highest, 20 + tb.upperLeft.y);
    EXPECT_GE(left, 10);
    EXPECT_LE(right, 10 + tb.concat.x);
    EXPECT_EQ(ps.currentPos(), (Point{10 + tb.concat.x, 20}));
}

TEST_F(PresSpaceTest, SettersGiveBackTheAttributesInForceAndRgbColoursKeepTheirValues) {
    PresSpace ps(&img, [] {});
    const int rgb = GraMakeRGBColor(251, 246, 205);
    EXPECT_FALSE(colorOf(rgb) == colorOf(GRA_CLR_NEUTRAL));
    EXPECT_EQ(*colorOf(rgb), QColor(251, 246, 205));
    EXPECT_EQ(GraGetRGBIntensity(rgb), (std::array<int, 3>{251, 246, 205}));
    EXPECT_EQ(GraMakeRGBColor({300, -4, 0}), GraMakeRGBColor(255, 0, 0));  // clamped
    // Palette codes and RGB values do not collide.
    for (int code = -58; code <= 15; ++code) EXPECT_NE(GraMakeRGBColor(0, 0, 0), code);

    AreaAttrs first;
    first.color = rgb;
    GraSetAttrArea(&ps, first);
    AreaAttrs second;
    second.color = GRA_CLR_BLUE;
    AreaAttrs old = GraSetAttrArea(&ps, second);
    EXPECT_EQ(old.color, rgb);
    GraBox(&ps, {0, 0}, {3, 3}, GRA_FILL);
    EXPECT_EQ(at(1, 1), QColor(Qt::blue));
}

}  // namespace
}  // namespace pyx::gui::test

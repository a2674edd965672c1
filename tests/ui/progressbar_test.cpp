/*
 * Checks the bar on two levels: the arithmetic of progressLayout, called without a window, and a
 * live ProgressBar inside a dialog. The live tests set the range or maxWait before create, then
 * advance the bar with increment or leave it waiting, and read back its state or pixels. Between
 * create and destroy the bar has a thread of its own, so a test that creates one also destroys it.
 */
#include "ui/progressbar.h"

#include <QImage>
#include <QWidget>

#include "support/uitest.h"

namespace pyx::test {
namespace {

TEST(ProgressLayout, HorizontalRowCentredAndFilledUpToTheBar) {
    // The numbers follow a pitch of 19, the height plus 1: 300 / 19 gives 15 whole squares, which
    // take 285 and leave 7.5 at either end. The first starts 2 further in, at 9.5.
    BarLayout l = progressLayout(300, 18, 50, 0, 100);
    EXPECT_EQ(l.squareCount, 15);
    EXPECT_EQ(l.cleared, (BarRect{151, 1, 300, 18}));
    // right edges below 150: 25.5 ... 139.5 (7), plus the square the bar ends in
    ASSERT_EQ(l.squares.size(), 8u);
    EXPECT_EQ(l.squares[0], (BarRect{9.5, 2, 25.5, 17}));
    EXPECT_EQ(l.squares[1].x1, 28.5);
    EXPECT_EQ(l.squares[7].x1, 9.5 + 7 * 19);
}

TEST(ProgressLayout, EdgeCases) {
    struct Case {
        const char* name;
        int w, h;
        double cur, min, max;
        size_t squares;
        bool vertical;
    };
    // The column is the half-done row above with width and height exchanged, hence 8 squares
    // again. Equal sides count as vertical, and 40 / 41 leaves no whole square.
    for (const Case& c : {
             Case{"nothing done shows the first square", 300, 18, 0, 0, 100, 1, false},
             Case{"everything done fills the row", 300, 18, 100, 0, 100, 15, false},
             Case{"beyond the maximum stops at the end", 300, 18, 250, 0, 100, 15, false},
             Case{"minimum equal to maximum: empty bar", 300, 18, 5, 7, 7, 0, false},
             Case{"higher than wide: a column", 18, 300, 50, 0, 100, 8, true},
             Case{"square control: no square fits across", 40, 40, 100, 0, 100, 0, true},
         }) {
        SCOPED_TRACE(c.name);
        BarLayout l = progressLayout(c.w, c.h, c.cur, c.min, c.max);
        EXPECT_EQ(l.squares.size(), c.squares);
        for (const BarRect& r : l.squares) {
            if (c.vertical) {
                EXPECT_EQ(r.x1, 2);
                EXPECT_EQ(r.x2, c.w - 1);
            } else {
                EXPECT_EQ(r.y1, 2);
                EXPECT_EQ(r.y2, c.h - 1);
            }
        }
        if (c.vertical) EXPECT_EQ(l.cleared.x1, 1);  // cleared above the bar, not to its right
        if (c.vertical && l.squares.size() > 1) EXPECT_GT(l.squares[1].y1, l.squares[0].y1);  // grows upward
    }
}

class ProgressBarTest : public UiTest {
protected:
    std::unique_ptr<gui::XbpDialog> dlg = makeDialog({400, 100});
    // Results are compared with each other or with 0, so no test depends on an exact count of
    // pixels.
    int redPixels(ProgressBar& bar) {
        QImage img = bar.widget()->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                QColor c = img.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++n;
            }
        return n;
    }
};

TEST_F(ProgressBarTest, SettersKeepTheRangeInOrder) {
    ProgressBar bar(dlg->drawingArea());
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 100);
    EXPECT_EQ(bar.every(), 100);
    // A minimum above the maximum changes places with it: 200 against 100 gives 100 to 200, and
    // the current value moves to the new minimum.
    bar.minimum(200);
    EXPECT_EQ(bar.minimum(), 100);
    EXPECT_EQ(bar.maximum(), 200);
    EXPECT_EQ(bar.current(), 100);
    bar.maximum(50);
    EXPECT_EQ(bar.minimum(), 50);
    EXPECT_EQ(bar.maximum(), 100);
    EXPECT_EQ(bar.current(xb::Value("x")), 50);  // a non-number is ignored
}

TEST_F(ProgressBarTest, IncrementCountsAndDrawsSquaresOnTheGuiThread) {
    auto* bar = new ProgressBar(dlg->drawingArea(), nullptr, gui::Point{10, 10}, gui::Size{302, 20});
    bar->maxWait = 1000;
    bar->create();
    EXPECT_EQ(bar->squares(), 14);  // INT(302 / 21) at create
    bar->current(xb::Value(0));
    bar->increment();
    EXPECT_EQ(bar->drawn(), 1);
    bar->increment(xb::Value(49));
    EXPECT_EQ(bar->drawn(), 50);
    EXPECT_EQ(bar->current(), 0);  // only the drawn progress moves
    EXPECT_EQ(bar->layout().squares.size(), 8u);
    const int half = redPixels(*bar);
    bar->increment(xb::Value(50));
    EXPECT_GT(redPixels(*bar), half);
    bar->destroy();
    EXPECT_FALSE(bar->active());
}

TEST_F(ProgressBarTest, MinimumEqualToMaximumDrawsAnEmptyBar) {
    auto* bar = new ProgressBar(dlg->drawingArea(), nullptr, gui::Point{10, 10}, gui::Size{302, 20});
    bar->maximum(5);
    bar->minimum(5);
    bar->create();
    EXPECT_EQ(bar->every(), 1);
    for (int i = 0; i < 3; ++i) bar->increment();  // no division by zero on the way
    EXPECT_TRUE(bar->layout().squares.empty());
    EXPECT_EQ(redPixels(*bar), 0);
    bar->destroy();
}

TEST_F(ProgressBarTest, DestroyWhileTheThreadWaitsJoinsIt) {
    auto* bar = new ProgressBar(dlg->drawingArea(), nullptr, gui::Point{10, 10}, gui::Size{200, 20});
    // With a wait this long the thread is still waiting when destroy is called, so destroy has to
    // end the wait early.
    bar->maxWait = 100000;
    bar->create();
    EXPECT_TRUE(bar->active());
    bar->destroy();
    EXPECT_FALSE(bar->active());
    EXPECT_EQ(bar->widget(), nullptr);
}

}  // namespace
}  // namespace pyx::test

/*
 * Checks where controls end up that keep distances to the edges of their parent. Most cases run
 * through a table: the row's offsets are copied into a new control, create() places it, the parent
 * pane is resized and size() places it again. Two tests cover which offsets the controls write
 * back themselves, on create() or when autoOffset() measures the current place, and one covers the
 * distances taken when the pane has no size. The last covers TOPBOUND and RIGHTBOUND, which shift
 * plain buttons without any stored offsets. In all of them y counts from the parent's lower edge,
 * so a top distance is parent height - offset - control height.
 */
#include "ui/anchored.h"

#include "support/uitest.h"

namespace pyx::test {
namespace {

using gui::Point;
using gui::Size;

enum class Kind { Static, Button, Mle };

// One table row. pos and size go to the constructor and parent is the pane's first size; the
// created and after pairs are the results expected before and after the pane takes the size in
// resized. The name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
struct AnchorCase {
    const char* name;
    Kind kind;
    Point pos;
    Size size;
    EdgeOffsets o;  // leftBound/topBound default true
    Size parent;
    Point createdPos;
    Size createdSize;
    Size resized;
    Point afterPos;
    Size afterSize;
};

// Mind the argument order: offsets and bound flags run left, bottom, right, top, but the
// percentage flags at the end run left, right, top, bottom.
EdgeOffsets offsets(int l, int b, int r, int t, bool lb, bool bb, bool rb, bool tb, bool ldyn = false,
                    bool rdyn = false, bool tdyn = false, bool bdyn = false) {
    EdgeOffsets o;
    o.leftOffset = l, o.bottomOffset = b, o.rightOffset = r, o.topOffset = t;
    o.leftBound = lb, o.bottomBound = bb, o.rightBound = rb, o.topBound = tb;
    o.leftOffDyn = ldyn, o.rightOffDyn = rdyn, o.topOffDyn = tdyn, o.bottomOffDyn = bdyn;
    return o;
}

class AnchoredTable : public UiTest, public ::testing::WithParamInterface<AnchorCase> {};

// C must derive from EdgeOffsets as well as from a window class. The pane comes in twice, as the
// parent and as the control to resize. Results go back through references, so that the caller
// compares them in one place for all three classes.
template <class C>
void runCase(gui::XbpWindow* parent, const AnchorCase& c, Point& created, Size& createdSize, Point& after,
             Size& afterSize, gui::XbpStatic* pane) {
    auto* w = new C(parent, nullptr, c.pos, c.size);
    // Assigns only the EdgeOffsets part of the control. It has to happen before create(), which
    // already places the control by these values.
    static_cast<EdgeOffsets&>(*w) = c.o;
    w->create();
    created = w->currentPos();
    createdSize = w->currentSize();
    pane->setSize(c.resized);
    // Works out the place anew from the pane's new size, so the results may be read only after
    // this call.
    w->size();
    after = w->currentPos();
    afterSize = w->currentSize();
    EXPECT_TRUE(w->isVisible());
}

TEST_P(AnchoredTable, KeepsDistancesThroughResize) {
    const AnchorCase& c = GetParam();
    auto d = makeDialog({600, 500});
    gui::XbpStatic* pane = makePane(*d, c.parent);
    Point created, after;
    Size createdSize, afterSize;
    switch (c.kind) {
    case Kind::Static: runCase<VykXbpStatic>(pane, c, created, createdSize, after, afterSize, pane); break;
    case Kind::Button: runCase<VykXbpPushButton>(pane, c, created, createdSize, after, afterSize, pane); break;
    case Kind::Mle: runCase<VykXbpMLE>(pane, c, created, createdSize, after, afterSize, pane); break;
    }
    EXPECT_EQ(created, c.createdPos);
    EXPECT_EQ(createdSize, c.createdSize);
    EXPECT_EQ(after, c.afterPos);
    EXPECT_EQ(afterSize, c.afterSize);
}

// Worked rows: StaticStretchRight gets the width 400 - 10 - 15 = 375 and y = 300 - 20 - 30 = 250.
// StaticPercent at width 410 takes 25 % = 102.5, cut to 102, on each side, which leaves 206.
// ButtonPercentVertical at height 200 has 20 below and 40 above, so 140 remain. MleRightTop lands
// at 400 - 20 - 80 - 1 = 299. In StaticDefaults the left offset of 0 does not pull the control to
// the edge: x stays 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnchoredTable,
    ::testing::Values(
        // left 10, right 15 bound, top 20: stretches with the width, stays under the top
        AnchorCase{"StaticStretchRight", Kind::Static, {0, 0}, {100, 30}, offsets(10, 0, 15, 20, true, false, true, true),
                   {400, 300}, {10, 250}, {375, 30}, {500, 350}, {10, 300}, {475, 30}},
        // defaults: x kept, touches the top
        AnchorCase{"StaticDefaults", Kind::Static, {7, 3}, {50, 20}, EdgeOffsets{}, {400, 300}, {7, 280}, {50, 20},
                   {420, 340}, {7, 320}, {50, 20}},
        // right and top only: the multi-line field takes one pixel more off
        AnchorCase{"MleRightTop", Kind::Mle, {0, 0}, {80, 50}, offsets(0, 0, 20, 10, false, false, true, true),
                   {400, 300}, {299, 239}, {80, 50}, {500, 300}, {399, 239}, {80, 50}},
        AnchorCase{"StaticRightTop", Kind::Static, {0, 0}, {80, 50}, offsets(0, 0, 20, 10, false, false, true, true),
                   {400, 300}, {300, 240}, {80, 50}, {500, 300}, {400, 240}, {80, 50}},
        // percentages of the width: 25 % each side
        AnchorCase{"StaticPercent", Kind::Static, {0, 0}, {10, 30}, offsets(25, 0, 25, 0, true, false, true, true, true, true),
                   {400, 300}, {100, 270}, {200, 30}, {410, 300}, {102, 270}, {206, 30}},
        // width 0 stretches even when bound to one horizontal edge only
        AnchorCase{"ZeroWidthStretches", Kind::Static, {5, 0}, {0, 20}, offsets(5, 0, 5, 0, true, false, false, true),
                   {400, 300}, {5, 280}, {390, 20}, {400, 300}, {5, 280}, {390, 20}},
        // left and bottom only: never moved or resized
        AnchorCase{"LeftBottomStays", Kind::Button, {30, 40}, {60, 25}, offsets(0, 0, 0, 0, true, true, false, false),
                   {400, 300}, {30, 40}, {60, 25}, {200, 100}, {30, 40}, {60, 25}},
        // a push button bound to right and bottom keeps both distances
        AnchorCase{"ButtonRightBottom", Kind::Button, {0, 0}, {80, 24}, offsets(0, 10, 12, 0, false, true, true, false),
                   {400, 300}, {308, 10}, {80, 24}, {520, 260}, {428, 10}, {80, 24}},
        // push button with percentages top and bottom, both vertical edges bound
        AnchorCase{"ButtonPercentVertical", Kind::Button, {10, 0}, {80, 0},
                   offsets(10, 10, 0, 20, true, true, false, true, false, false, true, true), {400, 200}, {10, 20},
                   {80, 140}, {400, 300}, {10, 30}, {80, 210}},
        // neither horizontal nor vertical edge bound: left and top are taken
        AnchorCase{"NoBoundsTakeLeftTop", Kind::Static, {12, 0}, {40, 20}, offsets(0, 0, 0, 5, false, false, false, false),
                   {300, 200}, {12, 175}, {40, 20}, {350, 260}, {12, 235}, {40, 20}}),
    [](const ::testing::TestParamInfo<AnchorCase>& i) { return std::string(i.param.name); });

TEST_F(UiTest, LeftFromPositionStoredOnlyByTheMultiLineField) {
    auto d = makeDialog({600, 500});
    gui::XbpStatic* pane = makePane(*d, {400, 300});
    auto* s = new VykXbpStatic(pane, nullptr, Point{12, 0}, Size{10, 20});
    s->rightBound = true;
    s->rightOffset = 8;
    s->create();
    // At create() the left distance comes from x = 12, giving 380, though leftOffset itself stays
    // 0.
    EXPECT_EQ(s->currentSize().w, 400 - 12 - 8);
    EXPECT_EQ(s->leftOffset, 0);
    pane->setSize({500, 300});
    s->size();
    EXPECT_EQ(s->currentPos().x, 12);
    // size() works with the stored leftOffset of 0 while x stays 12, hence 492 and not 480.
    EXPECT_EQ(s->currentSize().w, 500 - 0 - 8);
    s->autoOffset();
    EXPECT_EQ(s->leftOffset, 12);
    // Comes to -4: the control now ends at 12 + 492 = 504 in a pane 500 wide.
    EXPECT_EQ(s->rightOffset, 500 - 492 - 12);  // recorded from the stand as well
    s->rightOffset = 8;
    s->size();
    // With leftOffset now recorded as 12, the width agrees with the position again: 480.
    EXPECT_EQ(s->currentSize().w, 500 - 12 - 8);

    auto* m = new VykXbpMLE(pane, nullptr, Point{12, 0}, Size{10, 20});
    m->rightBound = true;
    m->rightOffset = 8;
    m->create();
    EXPECT_EQ(m->leftOffset, 12);
}

TEST_F(UiTest, AutoOffsetRecordsBoundEdges) {
    auto d = makeDialog({600, 500});
    gui::XbpStatic* pane = makePane(*d, {400, 300});
    auto* s = new VykXbpStatic(pane, nullptr, Point{30, 40}, Size{100, 20});
    s->topOffset = 240;  // y = 300 - 240 - 20 = 40
    s->leftOffDyn = true;
    s->leftOffset = 30;  // 30 % of 400 at create, recomputed below
    s->create();
    // create() has placed the control by its 30 %, so it is put back to x = 30 before the
    // distances are measured.
    s->setPos({30, 40});
    // Set only after create(): bound on both sides earlier, the control would have been stretched
    // and would no longer be 100 wide.
    s->rightBound = true;
    s->autoOffset();
    EXPECT_EQ(s->leftOffset, 7);  // INT(100 * 30 / 400)
    EXPECT_EQ(s->topOffset, 240);
    EXPECT_EQ(s->rightOffset, 400 - 100 - 30);
    EXPECT_EQ(s->bottomOffset, 0);  // not bound: kept

    // The multi-line field subtracts one pixel when placing from the right or top:
    // after AutoOffset an unchanged parent still moves it one pixel.
    auto* m = new VykXbpMLE(pane, nullptr, Point{50, 60}, Size{80, 40});
    m->create();
    // With the left edge released, x is worked out from the right edge and the width stays 80.
    m->leftBound = false;
    m->rightBound = true;
    m->setPos({50, 60});
    m->AutoOffset();
    m->size();
    // The recorded distances are 400 - 80 - 50 = 270 and 300 - 40 - 60 = 200; placing by them
    // gives 400 - 270 - 80 - 1 = 49 and 300 - 200 - 40 - 1 = 59.
    EXPECT_EQ(m->currentPos(), (Point{49, 59}));
}

TEST_F(UiTest, AutoOffsetFallsBackToClientSize) {
    auto d = makeDialog({400, 300});
    // A pane of size 0 x 0 gives nothing to measure against, so the distances below come from the
    // dialog's 400 x 300.
    gui::XbpStatic* pane = makePane(*d, {0, 0});
    auto* s = new VykXbpStatic(pane, nullptr, Point{30, 40}, Size{100, 20});
    s->create(nullptr, nullptr, Point{30, 40}, Size{100, 20});
    s->setPos({30, 40});
    s->rightBound = true;
    s->autoOffset();
    EXPECT_EQ(s->topOffset, 300 - 20 - 40);
    EXPECT_EQ(s->rightOffset, 400 - 100 - 30);
}

TEST_F(UiTest, TopAndRightBoundMoveByTheParentsChange) {
    auto d = makeDialog({600, 500});
    auto* a = new gui::XbpPushButton(d->drawingArea(), nullptr, Point{10, 20}, Size{50, 20});
    auto* b = new gui::XbpPushButton(d->drawingArea(), nullptr, Point{70, 20}, Size{50, 20});
    a->create();
    b->create();
    // Adds the change in height, 350 - 300 = 50, to y and ignores the change in width. RIGHTBOUND
    // does the same for x with the width. Both start from the current position, so repeated calls
    // add up.
    TOPBOUND({400, 300}, {420, 350}, {a, b});
    EXPECT_EQ(a->currentPos(), (Point{10, 70}));
    EXPECT_EQ(b->currentPos(), (Point{70, 70}));
    RIGHTBOUND({400, 300}, {420, 350}, {a, b});
    EXPECT_EQ(a->currentPos(), (Point{30, 70}));
    EXPECT_EQ(b->currentPos(), (Point{90, 70}));
    // The form for a single control: only a moves, by 410 - 400 = 10.
    RIGHTBOUND({400, 300}, {410, 350}, a);
    EXPECT_EQ(a->currentPos(), (Point{40, 70}));
    EXPECT_EQ(b->currentPos(), (Point{90, 70}));
}

}  // namespace
}  // namespace pyx::test

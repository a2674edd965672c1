// Toolkit coordinates (bottom-left origin, outer sizes of dialogs) against Qt's.
#include <QScreen>
#include <QWidget>

#include "support/guitest.h"

namespace pyx::gui::test {
namespace {

// Checks that toolkit rectangles, counted from the bottom left, land on the right Qt rectangles,
// counted from the top left. A child's Qt y is the parent's client height minus its toolkit y
// minus its own height, so it must be worked out again when the parent changes height. Dialog
// sizes are outer sizes, and the tests go back and forth between them and the drawing area inside
// the frame. The later tests cover the life cycle: children register when constructed, get a
// widget on create() and lose it when the dialog is destroyed.
class Geometry : public GuiTest, public ::testing::WithParamInterface<bool> {};

TEST_P(Geometry, ChildKeepsItsBottomLeftPositionWhenTheParentGrows) {
    auto dlg = makeDialog({200, 100}, {100, 100}, GetParam());
    ASSERT_EQ(dlg->status(), XBP_STAT_CREATE);
    XbpIWindow* da = dlg->drawingArea();
    ASSERT_EQ(da->currentSize(), (Size{200, 100}));
    auto* s = new XbpStatic(da, nullptr, Point{10, 20}, Size{50, 30});
    s->setCaption("x");
    s->create();
    // Qt's y is 100 - 20 - 30 = 50, measured from the top of the drawing area.
    EXPECT_EQ(s->widget()->geometry(), QRect(10, 50, 50, 30));

    Size outer = dlg->currentSize();
    // The frame keeps its thickness, so 50 more outside is 50 more inside. The toolkit position
    // stays (10, 20) while Qt's y moves to 150 - 20 - 30 = 100.
    dlg->setSize({outer.w, outer.h + 50});
    EXPECT_EQ(da->currentSize(), (Size{200, 150}));
    EXPECT_EQ(s->currentPos(), (Point{10, 20}));
    EXPECT_EQ(s->currentSize(), (Size{50, 30}));
    EXPECT_EQ(s->widget()->geometry(), QRect(10, 100, 50, 30));
}

INSTANTIATE_TEST_SUITE_P(HiddenAndShown, Geometry, ::testing::Bool());

TEST_F(GuiTest, DialogSizeIsTheOuterSizeAroundItsClientArea) {
    // A sizable dialog with a title bar: 8 pixels of border, 23 of title.
    XbpDialog dlg(AppDesktop());
    dlg.clientSize = {392, 200};
    dlg.create();
    // Width is 392 + 2 * 8 = 408, height 200 + 2 * 8 + 23 = 239.
    EXPECT_EQ(dlg.currentSize(), (Size{408, 239}));
    EXPECT_EQ(dlg.drawingArea()->currentSize(), (Size{392, 200}));
    Rect f = dlg.calcFrameRect({0, 0, 392, 200});
    EXPECT_EQ(f.x2 - f.x1, 408);
    EXPECT_EQ(f.y2 - f.y1, 239);
    // The two calculations must be exact inverses, so the frame leads back to the same client
    // rectangle.
    EXPECT_EQ(dlg.calcClientRect(f), (Rect{0, 0, 392, 200}));

    XbpDialog bare(AppDesktop(), nullptr, Point{0, 0}, Size{100, 50});
    bare.titleBar = false;
    bare.border = XBPDLG_NO_BORDER;
    bare.create();
    // With neither border nor title bar nothing is added, and outer and client size are equal.
    EXPECT_EQ(bare.drawingArea()->currentSize(), (Size{100, 50}));
}

TEST_F(GuiTest, TopLevelPositionCountsFromTheBottomOfTheScreen) {
    const int sh = QGuiApplication::primaryScreen()->geometry().height();
    XbpDialog dlg(AppDesktop(), nullptr, Point{100, 50}, Size{216, 139});
    // The outer top edge is at sh - 50 - 139. The client area starts 8 + 23 = 31 pixels below it
    // and 8 pixels in from x = 100.
    dlg.create();
    // The client area's top-left corner on the screen.
    EXPECT_EQ(dlg.widget()->geometry().topLeft(), QPoint(108, sh - 50 - 139 + 31));
    EXPECT_EQ(dlg.currentPos(), (Point{100, 50}));
    EXPECT_EQ(AppDesktop()->currentSize().h, sh);

    dlg.setPos({0, 0});
    // QRect::bottom() is the last row inside, hence the 1; the 8 is the lower border.
    EXPECT_EQ(dlg.widget()->geometry().bottom(), sh - 1 - 8);
}

TEST_F(GuiTest, ResizeByTheWindowManagerReportsOldAndNewSize) {
    auto dlg = makeDialog({200, 100});
    auto* btn = new XbpPushButton(dlg->drawingArea(), nullptr, Point{5, 5}, Size{40, 20});
    btn->create();
    discard();
    Size got0, got1;
    dlg->resize = [&](const xb::Value& a, const xb::Value& b, XbpWindow*) {
        // A parameter that is not a size becomes an empty one, which fails the comparison below
        // instead of throwing.
        got0 = sizeFrom(a).value_or(Size{});
        got1 = sizeFrom(b).value_or(Size{});
    };
    // As a user dragging the frame: Qt's size changes first.
    dlg->widget()->resize(300, 160);
    drain();
    EXPECT_EQ(got0, (Size{216, 139}));
    EXPECT_EQ(got1, (Size{316, 199}));
    EXPECT_EQ(dlg->currentSize(), (Size{316, 199}));
    EXPECT_EQ(btn->currentPos(), (Point{5, 5}));
    // The button's Qt y is 160 - 5 - 20 = 135: the layout follows a resize that came from Qt too.
    EXPECT_EQ(btn->widget()->geometry(), QRect(5, 160 - 5 - 20, 40, 20));
}

TEST_F(GuiTest, ChildrenOfAControlCountFromItsBottomLeftCorner) {
    auto dlg = makeDialog({300, 200});
    auto* group = new XbpStatic(dlg->drawingArea(), nullptr, Point{20, 30}, Size{200, 100});
    group->type = XBPSTATIC_TYPE_GROUPBOX;
    group->create();
    auto* inner = new XbpCheckbox(group, nullptr, Point{10, 10}, Size{80, 20});
    inner->create();
    EXPECT_EQ(inner->widget()->parentWidget(), group->widget());
    // Counted in the group box's height of 100, not the drawing area's 200, which gives y = 70.
    EXPECT_EQ(inner->widget()->geometry(), QRect(10, 100 - 10 - 20, 80, 20));
    // The list of children keeps the order of construction.
    auto* second = new XbpCheckbox(group, nullptr, Point{10, 40}, Size{80, 20});
    EXPECT_EQ(group->childList(), (std::vector<XbpWindow*>{inner, second}));
    // Listed as a child already, though create() was never called on it.
    EXPECT_EQ(second->status(), XBP_STAT_INIT);
    EXPECT_EQ(parentDialog(inner), dlg.get());
    EXPECT_EQ(parentDialog(dlg.get()), dlg.get());
}

TEST_F(GuiTest, AChildOfAWindowNotYetCreatedFails) {
    XbpDialog dlg(AppDesktop());
    XbpStatic s(dlg.drawingArea(), nullptr, Point{0, 0}, Size{10, 10});
    // The drawing area object exists before its dialog is created but has no window to hold a
    // child; create() reports that through the status.
    s.create();
    EXPECT_EQ(s.status(), XBP_STAT_FAILURE);
    EXPECT_EQ(s.widget(), nullptr);
}

TEST_F(GuiTest, DestroyRemovesTheWindowsButKeepsTheObjects) {
    auto dlg = makeDialog({100, 100});
    auto* btn = new XbpPushButton(dlg->drawingArea(), nullptr, Point{1, 1}, Size{30, 20});
    btn->create();
    // Left in the queue on purpose, addressed to a control that is about to lose its widget.
    PostAppEvent(xbeP_Activate, {}, {}, btn);
    dlg->destroy();
    EXPECT_EQ(dlg->status(), XBP_STAT_INIT);
    EXPECT_EQ(btn->status(), XBP_STAT_INIT);
    EXPECT_EQ(btn->widget(), nullptr);
    EXPECT_EQ(pendingAppEvents(), 0u);  // events for the destroyed button are gone
    // Created again, with its children.
    dlg->create();
    // The child needs its own create(); its position and size were kept in the object.
    btn->create();
    EXPECT_EQ(btn->widget()->geometry(), QRect(1, 100 - 1 - 20, 30, 20));
}

}  // namespace
}  // namespace pyx::gui::test

// Tab pages: a minimized page shows only its tab, the maximized one its body;
// offsets place the tab, 100 and 0 hide it.
#include <QMouseEvent>

#include "platform/gui/tabs.h"
#include "support/guitest.h"

namespace pyx::gui::test {
namespace {

// Lays three overlapping tab pages on one dialog and checks, through the tab rectangle and each
// widget's mask, which part of a page shows. A page's state decides its mask. A mouse press on a
// tab reaches the tabActivate callback, and the callback swaps the pages by minimizing one and
// maximizing the other.
class TabsTest : public GuiTest {};

TEST_F(TabsTest, MaskFollowsTheStateAndOffsetsPlaceTheTab) {
    auto dlg = makeDialog({400, 300});
    auto* a = new XbpTabPage(dlg->drawingArea(), nullptr, Point{0, 0}, Size{400, 300});
    a->caption = "~Allgemein";
    a->minimized = false;
    a->preOffset = 0;
    a->postOffset = 75;
    a->create();
    auto* b = new XbpTabPage(dlg->drawingArea(), nullptr, Point{0, 0}, Size{400, 300});
    b->caption = "~Zeiten";
    b->preOffset = 25;
    b->postOffset = 50;
    b->create();
    auto* hidden = new XbpTabPage(dlg->drawingArea(), nullptr, Point{0, 0}, Size{400, 300});
    hidden->preOffset = 100;
    hidden->postOffset = 0;
    hidden->create();

    // The offsets are percentages of the width 400: 25 puts the left edge at 100, and 50 left free
    // on the right puts the last column at 400 - 200 - 1 = 199. The rows 276 to 299 count from the
    // bottom, so in widget coordinates the tab is the top 24 rows, where y = 10 lies.
    EXPECT_EQ(b->tabRect(), (Rect{100, 276, 199, 299}));
    EXPECT_TRUE(hidden->tabHidden());
    QRegion ma = a->widget()->mask(), mb = b->widget()->mask();
    EXPECT_TRUE(ma.contains(QPoint(200, 150)));   // body of the maximized page
    EXPECT_FALSE(mb.contains(QPoint(200, 150)));  // minimized: tab only
    EXPECT_TRUE(mb.contains(QPoint(150, 10)));

    int activated = 0;
    b->tabActivate = [&](const xb::Value&, const xb::Value&, XbpWindow* self) {
        ++activated;
        a->minimize();
        static_cast<XbpTabPage*>(self)->maximize();
    };
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(150, 10), QPointF(150, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(b->widget(), &press);
    drain();
    EXPECT_EQ(activated, 1);
    EXPECT_FALSE(b->isMinimized());
    EXPECT_TRUE(a->isMinimized());
    EXPECT_TRUE(b->widget()->mask().contains(QPoint(200, 150)));
    EXPECT_FALSE(a->widget()->mask().contains(QPoint(200, 150)));
    EXPECT_TRUE(a->widget()->mask().contains(QPoint(50, 10)));
}

}  // namespace
}  // namespace pyx::gui::test

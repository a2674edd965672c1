// A menu bar put on a dialog that already stands: it shows, and the drawing
// area lies below it.
#include <QMenuBar>

#include "platform/gui/menu.h"
#include "support/guitest.h"

namespace pyx::gui::test {
namespace {

class MenuBarLayoutTest : public GuiTest {};

TEST_F(MenuBarLayoutTest, ABarFilledAfterTheDialogWasMadeGetsItsHeight) {
    auto dlg = makeDialog({300, 200});
    const int before = dlg->drawingArea()->currentSize().h;
    XbpMenuBar* bar = menuBar(dlg.get());  // empty when it is put on
    auto* file = new XbpMenu(bar);
    file->title = "~Datei";
    file->create();
    file->addItem("~Neu");
    bar->addItem(file);
    processQtEvents();
    QMenuBar* q = bar->qMenuBar();
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->isVisible());
    EXPECT_GT(q->height(), 0);
    EXPECT_EQ(dlg->drawingArea()->currentSize().h, before - q->height());
    // The drawing area starts right below the bar.
    EXPECT_EQ(dlg->drawingArea()->widget()->geometry().top(), q->geometry().bottom() + 1);
}

}  // namespace
}  // namespace pyx::gui::test

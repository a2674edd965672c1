// Tree view, list box and combo box: items given before and after create.
#include <QComboBox>
#include <QListWidget>
#include <QTreeWidget>

#include "platform/gui/lists.h"
#include "support/guitest.h"

namespace pyx::gui::test {
namespace {

// Fills a tree, a list box and a combo box partly before and partly after create(), then compares
// what the toolkit's objects report with the Qt widgets behind them. The tests share only the
// dialog that owns the drawing area; it is made anew for each test and released before the base
// class cleans up. Positions in the lists count from 1, and 0 stands for none.
class ListsTest : public GuiTest {
protected:
    void SetUp() override { dlg = makeDialog({300, 300}); }
    void TearDown() override {
        dlg.reset();
        GuiTest::TearDown();
    }
    std::unique_ptr<XbpDialog> dlg;
};

TEST_F(ListsTest, TreeItemsBeforeAndAfterCreateAndTheMarkedOne) {
    auto* t = new XbpTreeView(dlg->drawingArea(), nullptr, Point{0, 0}, Size{200, 200});
    // Added while no widget exists yet; create() has to carry A and its child over into the Qt
    // tree.
    XbpTreeViewItem* a = t->rootItem()->addItem("A", 0, 0, 0, xb::Value("a"));
    a->addItem("A1");
    t->create();
    XbpTreeViewItem* b = t->rootItem()->addItem("B");
    XbpTreeViewItem* b1 = b->addItem("B1");
    auto* q = static_cast<QTreeWidget*>(t->widget());
    ASSERT_EQ(q->topLevelItemCount(), 2);
    EXPECT_EQ(q->topLevelItem(0)->child(0)->text(0), "A1");
    EXPECT_EQ(q->topLevelItem(1)->child(0)->text(0), "B1");
    int marked = 0;
    t->itemMarked = [&](const xb::Value&, const xb::Value&, XbpWindow*) { ++marked; };
    // Marks B1 through Qt, as a user's choice would, so the callback and markedItem() must follow
    // the widget.
    q->setCurrentItem(q->topLevelItem(1)->child(0));
    drain();
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(t->markedItem(), b1);
    // Deleting B takes its child B1 along. B1 was the marked item, so the mark must become null
    // and not keep pointing to it.
    EXPECT_TRUE(t->rootItem()->delItem(b));
    EXPECT_EQ(t->markedItem(), nullptr);
    EXPECT_EQ(q->topLevelItemCount(), 1);
    EXPECT_EQ(t->rootItem()->getChildItems().front()->getData().str(), "a");
}

TEST_F(ListsTest, ListBoxItemsAndMarks) {
    auto* l = new XbpListBox(dlg->drawingArea(), nullptr, Point{0, 0}, Size{200, 200});
    l->markMode = XBPLISTBOX_MM_MULTIPLE;
    l->addItem("a");
    l->addItem("c");
    l->setData({2});
    l->create();
    EXPECT_EQ(l->getData(), (std::vector<int>{2}));
    // The new item pushes "c" from position 2 to 3, and the mark moves with it.
    EXPECT_EQ(l->insItem(2, "b"), 2);
    EXPECT_EQ(l->getData(), (std::vector<int>{3}));
    // Position 9 does not exist and is dropped; the rest comes back in list order, not in the
    // order given.
    l->setData({3, 1, 9});
    EXPECT_EQ(l->getData(), (std::vector<int>{1, 3}));
    EXPECT_EQ(l->delItem(1), 2);
    EXPECT_EQ(l->getItem(1), "b");
    auto* q = static_cast<QListWidget*>(l->widget());
    EXPECT_EQ(q->count(), 2);
    // With two items left, position 9 is out of range: nothing is inserted and 0 comes back.
    EXPECT_EQ(l->insItem(9, "x"), 0);
}

TEST_F(ListsTest, ComboBoxKeepsItsEntryTextWhileTheListChanges) {
    auto* c = new XbpCombobox(dlg->drawingArea(), nullptr, Point{0, 0}, Size{200, 24});
    c->addItem("eins");
    c->create();
    c->setData(xb::Value("frei"));
    c->addItem("zwei");
    c->insItem(1, "null");
    // "frei" is not in the list, so no item is marked, and the changes to the list leave the text
    // alone. The list is now null, eins, zwei, which makes "eins" number 2 below.
    EXPECT_EQ(c->editBuffer(), "frei");
    EXPECT_EQ(c->marked(), 0);
    EXPECT_EQ(c->getItem(3), "zwei");
    c->markItem(2);
    EXPECT_EQ(c->editBuffer(), "eins");
    EXPECT_EQ(c->marked(), 2);
}

}  // namespace
}  // namespace pyx::gui::test

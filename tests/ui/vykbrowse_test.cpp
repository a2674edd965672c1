// The edge-anchored browse: placed from its margins, stretched to the parent
// by size(), never moved.
#include "ui/vykbrowse.h"

#include "support/uitest.h"

namespace pyx::test {
namespace {

class VykBrowseTest : public UiTest {
protected:
    void SetUp() override { dlg = makeDialog({820, 540}); }
    void TearDown() override {
        dlg.reset();
        UiTest::TearDown();
    }
    std::unique_ptr<gui::XbpDialog> dlg;
};

struct ResizeCase {
    const char* name;
    bool resizeW, resizeH;
    gui::Size afterGrow;
};

TEST_F(VykBrowseTest, PlacedFromTheMarginsAndStretchedOnResize) {
    const ResizeCase cases[] = {
        {"both axes", true, true, {790, 430}},
        {"height frozen", true, false, {790, 330}},
        {"width frozen", false, true, {590, 430}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gui::XbpStatic* pane = makePane(*dlg, {600, 400});
        // Position and size given here are not used.
        auto* b = new VykXbpBrowse(pane, nullptr, gui::Point{77, 88}, gui::Size{10, 10});
        b->leftOffset = 5;
        b->rightOffset = 5;
        b->topOffset = 40;
        b->bottomOffset = 30;
        b->resizeableWidth = c.resizeW;
        b->resizeableHeight = c.resizeH;
        b->create(nullptr, nullptr, gui::Point{1, 1}, gui::Size{20, 20});
        EXPECT_EQ(b->currentPos(), (gui::Point{5, 30}));
        EXPECT_EQ(b->currentSize(), (gui::Size{590, 330}));
        pane->setSize({800, 500});
        b->size();
        EXPECT_EQ(b->currentPos(), (gui::Point{5, 30}));
        EXPECT_EQ(b->currentSize(), c.afterGrow);
        delete pane;
    }
}

TEST_F(VykBrowseTest, NoMarginsCoverTheParent) {
    gui::XbpStatic* pane = makePane(*dlg, {300, 200});
    auto* b = new VykXbpBrowse(pane);
    b->create();
    EXPECT_EQ(b->currentPos(), (gui::Point{0, 0}));
    EXPECT_EQ(b->currentSize(), (gui::Size{300, 200}));
}

TEST_F(VykBrowseTest, MarginChangesAfterCreateResizeButNeverMove) {
    gui::XbpStatic* pane = makePane(*dlg, {600, 400});
    auto* b = new VykXbpBrowse(pane);
    b->leftOffset = 5;
    b->rightOffset = 5;
    b->topOffset = 40;
    b->bottomOffset = 30;
    b->create();
    b->topOffset = 60;
    b->size();
    EXPECT_EQ(b->currentPos(), (gui::Point{5, 30}));
    EXPECT_EQ(b->currentSize(), (gui::Size{590, 310}));
    b->leftOffset = 25;
    b->bottomOffset = 50;
    b->size();
    EXPECT_EQ(b->currentPos(), (gui::Point{5, 30}));
    EXPECT_EQ(b->currentSize(), (gui::Size{570, 290}));
}

TEST_F(VykBrowseTest, SizeShowsAHiddenBrowse) {
    gui::XbpStatic* pane = makePane(*dlg, {300, 200});
    auto* b = new VykXbpBrowse(pane, nullptr, {}, {}, {}, false);
    b->create();
    EXPECT_FALSE(b->isVisible());
    b->size();
    EXPECT_TRUE(b->isVisible());
}

// A browse that Tab leaves for the next control keeps the focus through a
// resize: its window's parts are sized again when it opens and whenever it
// is resized, and a hidden control would hand the focus to the next one.
TEST_F(VykBrowseTest, SizeKeepsTheFocusOnTheBrowse) {
    gui::XbpStatic* pane = makePane(*dlg, {600, 400});
    auto* b = new VykXbpBrowse(pane);
    b->tabStop = true;
    b->tabWalksCells = false;
    b->bottomOffset = 30;
    b->create();
    auto* next = new gui::XbpSLE(pane, nullptr, gui::Point{5, 5}, gui::Size{100, 22});
    next->tabStop = true;
    next->create();
    gui::SetAppFocus(b);
    processQtEvents();
    ASSERT_EQ(gui::SetAppFocus(), b);
    pane->setSize({800, 500});
    b->size();
    processQtEvents();
    EXPECT_EQ(gui::SetAppFocus(), b);
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->currentSize(), (gui::Size{800, 470}));
}

}  // namespace
}  // namespace pyx::test

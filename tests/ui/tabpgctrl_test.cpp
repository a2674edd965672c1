// The tab-page controller over real tab pages: which page is in front, the
// positions it reports and when a page's block runs.
#include "ui/tabpgctrl.h"

#include "support/uitest.h"

namespace pyx::test {
namespace {

// Puts a controller over four real tab pages and checks which page is in front after clicks, steps
// and direct calls. SetUp makes the dialog and the pages, make() joins them to a controller and
// creates both, and front() reads the result from the pages themselves rather than from the
// controller. Page blocks set by countBlock() report the positions they are called with. The pages
// are raw pointers into the dialog, so they must not be used once it is gone.
class TabPgCtrlTest : public UiTest {
protected:
    void SetUp() override {
        dlg = makeDialog({400, 300});
        for (int i = 0; i < 4; ++i) {
            pages.push_back(new gui::XbpTabPage(dlg->drawingArea(), nullptr, gui::Point{0, 0}, gui::Size{400, 300}));
            // The two offsets add up to 80 on each page, which staggers the tabs: page 1 has 0 and
            // 80, page 3 has 40 and 40, page 4 has 60 and 20.
            pages.back()->preOffset = i * 20;
            pages.back()->postOffset = 80 - i * 20;
        }
    }
    void TearDown() override {
        ctrl.reset();
        dlg.reset();
        UiTest::TearDown();
    }
    // Pages enabled as given (all shown), controller made, pages created.
    TabPgCtrl& make(std::vector<bool> enabled, std::optional<int> active = {}, std::vector<bool> shown = {}) {
        std::vector<TabPageEntry> list;
        // The enabled list needs one entry per page, and so does the shown list unless it is
        // empty.
        for (size_t i = 0; i < pages.size(); ++i) {
            TabPageEntry e{pages[i], "Seite " + std::to_string(i + 1), enabled[i], {}};
            if (!shown.empty()) e.shown = shown[i];
            list.push_back(e);
        }
        // The order matters: the controller takes the pages before they are created, and its own
        // create() comes last, when the pages exist.
        ctrl = std::make_unique<TabPgCtrl>(list, active);
        for (auto* p : pages) p->create();
        ctrl->create();
        return *ctrl;
    }
    // The page numbers (from 1) that are in front.
    std::vector<int> front() const {
        // Collects each page that is not minimised instead of stopping at the first, so a test
        // also notices two pages in front at once. The numbers count hidden pages too, unlike the
        // controller's own positions.
        std::vector<int> r;
        for (size_t i = 0; i < pages.size(); ++i)
            if (!pages[i]->isMinimized()) r.push_back(int(i) + 1);
        return r;
    }
    void countBlock(int page, std::vector<std::pair<int, int>>& seen) {
        // The block sits in the page's cargo and receives the new position first, the former one
        // second. It keeps a reference to the caller's list, so it must not run after the test
        // body has ended.
        pages[size_t(page - 1)]->cargo = xb::Value::block([&seen](std::vector<xb::Value>& a) {
            seen.emplace_back(int(a.at(0).num()), int(a.at(1).num()));
            return xb::Value();
        });
    }
    std::unique_ptr<gui::XbpDialog> dlg;
    std::vector<gui::XbpTabPage*> pages;
    std::unique_ptr<TabPgCtrl> ctrl;
};

TEST_F(TabPgCtrlTest, TheFirstPageInFront) {
    struct Case {
        const char* name;
        std::vector<bool> enabled;
        std::optional<int> active;
        int expected;
    };
    // The search runs from the wanted page to the end and does not wrap: with 2 and 3 enabled and
    // 4 wanted, nothing follows 4, so the first enabled page, 2, is taken. With no page enabled
    // the wanted number is dropped and page 1 shows.
    const Case cases[] = {
        {"all enabled, page 2 wanted", {true, true, true, true}, 2, 2},
        {"none given", {true, true, true, true}, {}, 1},
        {"page 2 disabled: the next one", {true, false, true, true}, 2, 3},
        {"page 4 disabled: none after it, the first enabled", {false, true, true, false}, 4, 2},
        {"all disabled: page 1 anyway", {false, false, false, false}, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        // TearDown leaves the old pointers in the list and SetUp appends to it. Without this the
        // next round would work on the pages of the destroyed dialog.
        pages.clear();
        SetUp();
        TabPgCtrl& t = make(c.enabled, c.active);
        EXPECT_EQ(t.nActivTabPg, c.expected);
        // At the start there is no former page, so both positions are the same.
        EXPECT_EQ(t.nLastTabPg, c.expected);
        EXPECT_EQ(front(), std::vector<int>{c.expected});
        for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i]->isEnabled(), c.enabled[i]) << i;
        EXPECT_EQ(pages[0]->caption, "Seite 1");
    }
}

TEST_F(TabPgCtrlTest, ClickingATabRunsThatPagesBlockOnceWithTheNewPositions) {
    std::vector<std::pair<int, int>> seen;
    TabPgCtrl& t = make({true, true, true, true}, 1);
    countBlock(3, seen);
    // Page 1 gets a block as well, to show that the page being left does not run its own.
    countBlock(1, seen);
    pages[2]->handleEvent(gui::xbeP_TabActivate, {}, {});
    EXPECT_EQ(front(), std::vector<int>{3});
    EXPECT_EQ(t.nActivTabPg, 3);
    EXPECT_EQ(t.nLastTabPg, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (std::pair<int, int>{3, 1}));
    // The tab of the page in front: maximised again, no block.
    pages[2]->handleEvent(gui::xbeP_TabActivate, {}, {});
    EXPECT_EQ(front(), std::vector<int>{3});
    EXPECT_EQ(seen.size(), 1u);
    // Clicking the front page's own tab also leaves the former position alone; it does not become
    // 3.
    EXPECT_EQ(t.nLastTabPg, 1);
}

TEST_F(TabPgCtrlTest, ForwardAndBackwardWrapOverDisabledPages) {
    TabPgCtrl& t = make({true, false, true, true}, 4);
    // From the last page forward wraps round to page 1.
    t.activate(1);
    EXPECT_EQ(t.nActivTabPg, 1);
    EXPECT_EQ(t.nLastTabPg, 4);
    t.activate();
    EXPECT_EQ(t.nActivTabPg, 3);  // page 2 is skipped
    t.activate(5);                // only the sign counts
    EXPECT_EQ(t.nActivTabPg, 4);
    t.activate(-1);
    EXPECT_EQ(t.nActivTabPg, 3);
    // Even -7 is a single step back: from 3 over the disabled page 2 to 1.
    t.activate(-7);
    EXPECT_EQ(t.nActivTabPg, 1);
    t.activate(-1);
    EXPECT_EQ(t.nActivTabPg, 4);
    EXPECT_EQ(front(), std::vector<int>{4});
}

// The step finds no other enabled page and ends where it began. That does not count as a change,
// so the block stays silent.
TEST_F(TabPgCtrlTest, OneEnabledPageStaysAndRunsNoBlock) {
    std::vector<std::pair<int, int>> seen;
    TabPgCtrl& t = make({false, true, false, false}, 2);
    countBlock(2, seen);
    t.activate(1);
    t.activate(-1);
    EXPECT_EQ(t.nActivTabPg, 2);
    EXPECT_EQ(front(), std::vector<int>{2});
    EXPECT_TRUE(seen.empty());
}

TEST_F(TabPgCtrlTest, EnableAndDisableThePageInFrontOrAGivenOne) {
    TabPgCtrl& t = make({true, true, true, true}, 2);
    // Without an argument the page in front is meant, here page 2; both the page and its list
    // entry are switched.
    t.disable();
    EXPECT_FALSE(pages[1]->isEnabled());
    EXPECT_FALSE(t.TPgList[1].enabled);
    EXPECT_EQ(front(), std::vector<int>{2});  // stays in front
    t.activate(1);
    EXPECT_EQ(t.nActivTabPg, 3);
    t.activate(-1);
    EXPECT_EQ(t.nActivTabPg, 1);  // skips the disabled page 2
    t.enable(pages[1]);
    EXPECT_TRUE(pages[1]->isEnabled());
    t.activate(1);
    EXPECT_EQ(t.nActivTabPg, 2);
    // A page the controller does not hold: nothing changes.
    auto* stranger = new gui::XbpTabPage(dlg->drawingArea());
    stranger->create();
    t.disable(stranger);
    EXPECT_TRUE(stranger->isEnabled());
    t.activate(stranger);
    EXPECT_EQ(front(), std::vector<int>{2});
}

TEST_F(TabPgCtrlTest, PagesOutlivingTheControllerNoLongerCallIt) {
    make({true, true, true, true}, 1);
    // The pages belong to the dialog and live on, so the controller must have let go of them: the
    // click below would otherwise reach a deleted object.
    ctrl.reset();
    pages[1]->handleEvent(gui::xbeP_TabActivate, {}, {});
    EXPECT_EQ(front(), std::vector<int>{1});
}

TEST_F(TabPgCtrlTest, HiddenPagesAreLeftOutAndHaveNoTab) {
    TabPgCtrl& t = make({true, true, true, true}, 2, {true, false, true, true});
    // The hidden page gets no entry, so list positions and page numbers part: position 2 is now
    // page 3 and position 3 is page 4.
    ASSERT_EQ(t.TPgList.size(), 3u);
    EXPECT_EQ(t.TPgList[1].page, pages[2]);
    EXPECT_FALSE(pages[1]->isVisible());
    EXPECT_TRUE(pages[1]->tabHidden());
    // The wanted page 2 is hidden: the next shown one comes to the front.
    EXPECT_EQ(front(), std::vector<int>{3});
    // Compared through the list, since nActivTabPg counts the shown pages only.
    EXPECT_EQ(t.TPgList[size_t(t.nActivTabPg - 1)].page, pages[2]);
    t.activate(1);
    EXPECT_EQ(front(), std::vector<int>{4});
    // From page 4 the first step wraps to page 1, the second passes over the hidden page 2 to page
    // 3.
    t.activate(1);
    t.activate(1);
    EXPECT_EQ(front(), std::vector<int>{3});
}

}  // namespace
}  // namespace pyx::test

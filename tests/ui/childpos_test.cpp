// A control's place among its parent's children, and the actions the entry,
// combo box, toolbar and wizard classes install.
#include <algorithm>
#include <filesystem>

#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/codepage.h"
#include "support/uitest.h"
#include "ui/childpos.h"

namespace pyx {
namespace {

class ChildPosTest : public test::UiTest {};

TEST_F(ChildPosTest, PlaceInTheParentsChildList) {
    auto dlg = makeDialog({200, 100});
    std::vector<gui::XbpStatic*> c;
    for (int i = 0; i < 4; ++i) {
        c.push_back(new gui::XbpStatic(dlg->drawingArea(), nullptr, gui::Point{10 * i, 0}, gui::Size{5, 5}));
        c.back()->create();
    }
    EXPECT_EQ(childPos(c[0]), 1);
    EXPECT_EQ(childPos(c[2]), 3);
    EXPECT_EQ(childPos(c[3]), 4);
    c[2]->setParent(nullptr);
    EXPECT_EQ(childPos(c[2]), 0);
    // Places count from 1 without gaps, so the last child moves up from 4 to 3 once its neighbour
    // has left.
    EXPECT_EQ(childPos(c[3]), 3);
    EXPECT_EQ(childPos(nullptr), 0);
    // Without a parent nothing else deletes it.
    delete c[2];
}

TEST(ComboActions, ItemsSortedWithoutRegardToCase) {
    std::vector<std::string> items = {"b", "A", "c", xb::T("ä"), "B"};
    std::stable_sort(items.begin(), items.end(), itemsInOrder);
    // "b" and "B" count as equal, so the stable sort keeps them in the order they came in.
    EXPECT_EQ(items, (std::vector<std::string>{"A", "b", "B", "c", xb::T("ä")}));
    EXPECT_EQ(seekTermUnchanged(" Meier "), " Meier ");
}

TEST(ComboActions, CloseAttemptEndsWithoutMessage) {
    bool reached = false;
    // The second function receives the error and supplies the result: -1 proves that this very
    // error arrived, -2 would mean another one. The 1 would appear only if closeAttemptBreak
    // returned.
    const int r = xb::guarded(
        [&] {
            closeAttemptBreak(xb::XbError(xb::EG_NONE, "close failed"));
            reached = true;
            return 1;
        },
        [](const xb::XbError& e) { return e.description == "close failed" ? -1 : -2; });
    EXPECT_EQ(r, -1);
    EXPECT_FALSE(reached);
}

// Ten records 1..10 in a real table.
class BrowseActions : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs at the same time out of each other's directory.
        dir = std::filesystem::temp_directory_path() / ("ui12_browse_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const std::string file = (dir / "T.DBF").string();
        dbe::DBCREATE(file, xb::Value::array({xb::Value::array({"N", "N", 3, 0})}));
        dbe::DBUSEAREA(true, {}, file, "T", false, false);
        dbe::WorkArea& a = dbe::workspace().area();
        for (int i = 1; i <= 10; ++i) {
            a.append();
            // Each record holds its own number, so at() tells the position directly.
            a.put(1, xb::Value(i));
        }
        a.commit();
        a.goTop();
    }
    void TearDown() override {
        // The table is closed before its file is removed, since some platforms refuse to delete an
        // open file.
        dbe::DBCLOSEAREA();
        std::filesystem::remove_all(dir);
    }
    static int at() { return int(dbe::workspace().area().get(1).num()); }
    std::filesystem::path dir;
};

TEST_F(BrowseActions, SkipStopsAtEitherEndAndCountsTheMoves) {
    struct Case {
        long n, moved;
        int at;
    };
    // Each step starts where the one before ended: 1 + 3 = 4, 4 - 2 = 2, then -5 manages only one
    // record back to 1, and 20 manages nine up to 10. The result is the number of records really
    // moved, with its sign.
    for (const Case& c : std::vector<Case>{{3, 3, 4}, {0, 0, 4}, {-2, -2, 2}, {-5, -1, 1}, {20, 9, 10}, {1, 0, 10},
                                           {-9, -9, 1}}) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(browseSkip(c.n), c.moved);
        EXPECT_EQ(at(), c.at);
        // Running into the end must leave the table on record 10, not behind it.
        EXPECT_FALSE(dbe::workspace().area().eof());
    }
}

TEST_F(BrowseActions, GoPositionOnTheHundredScale) {
    browseGoPosition(0);
    EXPECT_EQ(at(), 1);
    browseGoPosition(100);
    EXPECT_EQ(at(), 10);
}

TEST_F(ChildPosTest, DestroyedChildLeavesItsParentAndGoesLater) {
    auto dlg = makeDialog({200, 100});
    auto* s = new gui::XbpStatic(dlg->drawingArea(), nullptr, gui::Point{0, 0}, gui::Size{5, 5});
    s->create();
    destroyChild(s);
    // The child is detached at once but deleted only by the event loop, so it may still be asked
    // here.
    EXPECT_EQ(s->status(), gui::XBP_STAT_INIT);
    EXPECT_TRUE(dlg->drawingArea()->childList().empty());
    test::processQtEvents();
    // The object is gone by now; only the pointer's value may be used.
    EXPECT_FALSE(gui::isLive(s));
}

TEST_F(ChildPosTest, WizardCancelPostsTheCloseEvent) {
    // Empties the queue, so that the first event read below is the one wizardCancel() posts.
    test::discardEvents();
    wizardCancel();
    xb::Value a, b;
    gui::XbpWindow* o = nullptr;
    EXPECT_EQ(gui::AppEvent(a, b, o, 10), gui::xbeP_Close);
    EXPECT_EQ(o, nullptr);
    EXPECT_TRUE(a.isNil());
}

}  // namespace
}  // namespace pyx

// Window placement, the size for the children, the browse walked back to its
// record, and bitmaps with a transparent colour.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/dbe/dbe.h"
#include "platform/gui/browse.h"
#include "support/temp_dir.h"
#include "support/uitest.h"
#include "system/winsvc.h"
#include "ui/placement.h"

namespace pyx::test {
namespace {

using gui::Point;
using gui::Size;

class PlacementTest : public UiTest {
protected:
    void SetUp() override { dlg = makeDialog({400, 300}); }
    // A child of the drawing area at pos with size s.
    gui::XbpStatic* child(Point pos, Size s) {
        auto* w = new gui::XbpStatic(dlg->drawingArea(), nullptr, pos, s);
        w->create();
        return w;
    }
    std::unique_ptr<gui::XbpDialog> dlg;
};

TEST_F(PlacementTest, CentresOverTheReferenceCuttingHalfPixelsTowardZero) {
    struct Case {
        Size dlg, ref;
        Point refPos, want;
    } cases[] = {
        {{50, 50}, {101, 101}, {10, 20}, {35, 45}},
        {{101, 101}, {50, 50}, {0, 0}, {-25, -25}},
        {{20, 10}, {21, 11}, {5, 5}, {5, 5}},
    };
    for (const Case& c : cases) {
        auto* ref = child(c.refPos, c.ref);
        auto* d = child({0, 0}, c.dlg);
        EXPECT_EQ(ZENTRPOS(d, ref), c.want) << c.dlg.w << " over " << c.ref.w;
    }
}

TEST_F(PlacementTest, ADialogNotYetCreatedIsCentredByItsClientSize) {
    auto* ref = child({0, 0}, {300, 200});
    gui::XbpDialog later(gui::AppDesktop());
    later.clientSize = {100, 50};
    ASSERT_EQ(later.currentSize().w, 0);
    EXPECT_EQ(ZENTRPOS(&later, ref), (Point{100, 75}));
}

TEST_F(PlacementTest, KeepsAWindowOnTheMonitors) {
    const int total = MONISIZEX();
    const int monY = MONISIZEY(0);
    ASSERT_GT(total, 200);
    ASSERT_GT(monY, 200);
    struct Case {
        Point pos;
        Size size;
        Point want;
    } cases[] = {
        {{-5, 10}, {100, 100}, {0, 10}},                           // left of 0
        {{10, 10}, {total + 50, 100}, {0, 10}},                    // wider than all monitors
        {{total - 50, 10}, {100, 100}, {total - 100, 10}},         // right edge passes the width
        {{10, -20}, {100, 100}, {10, 0}},                          // below 0, fits
        {{10, -20}, {100, monY + 40}, {10, -40}},                  // below 0, taller than the monitor
        {{10, monY - 50}, {100, 100}, {10, monY - 100}},           // top edge passes the height
        {{10, 10}, {100, 100}, {10, 10}},                          // inside: unchanged
    };
    for (const Case& c : cases) {
        Point p = c.pos;
        Point& r = WINPOSKORR(p, c.size);
        EXPECT_EQ(&r, &p);
        EXPECT_EQ(p, c.want) << c.pos.x << "," << c.pos.y;
    }
    // The array form changes the array it is given.
    xb::Value aPos = xb::Value::array({xb::Value(-5), xb::Value(-20)});
    xb::Value same = WINPOSKORR(aPos, xb::Value::array({xb::Value(100), xb::Value(100)}));
    EXPECT_EQ(same.arr().get(), aPos.arr().get());
    EXPECT_EQ((*aPos.arr())[0].num(), 0);
    EXPECT_EQ((*aPos.arr())[1].num(), 0);
}

TEST_F(PlacementTest, LeftTopAlignsTopEdgesAndRaisesOnlyY) {
    auto* ref = child({30, 40}, {200, 150});
    auto* d = child({0, 0}, {80, 60});
    EXPECT_EQ(LEFTTOPPOS(d, ref), (Point{30, 40 + 150 - 60}));
    EXPECT_EQ(LEFTTOPPOS(d, ref, Point{10, 20}), (Point{40, 110}));
    // Down past 0 is raised to 0; left of 0 stays.
    EXPECT_EQ(LEFTTOPPOS(d, ref, Point{-50, 180}), (Point{-20, 0}));
}

TEST_F(PlacementTest, CentreWindowMovesAChildWithoutTheReferencePositionAndShowsIt) {
    auto* ref = child({50, 50}, {200, 100});
    auto* w = child({0, 0}, {100, 40});
    w->hide();
    ZENTRWIN(w, ref);
    // The child's parent is not the desktop: the reference's position is not added.
    EXPECT_EQ(w->currentPos(), (Point{50, 30}));
    EXPECT_TRUE(w->isVisible());
}

TEST_F(PlacementTest, SizeForTheChildrenRepeatsTheLeftMargin) {
    child({10, 0}, {100, 50});
    child({60, 100}, {150, 50});  // right edge 210, top 150
    Size s = WINSIZEKORR(dlg.get(), 30);
    gui::Rect frame = dlg->calcFrameRect({0, 0, 220, 180});
    EXPECT_EQ(s, (Size{frame.x2 - frame.x1, frame.y2 - frame.y1}));
    // Keeping the width: at least the dialog's outer width, no margin added.
    const int outer = dlg->currentSize().w;
    Size k = WINSIZEKORR(dlg.get(), 0, true);
    gui::Rect fk = dlg->calcFrameRect({0, 0, std::max(210, outer), 150});
    EXPECT_EQ(k, (Size{fk.x2 - fk.x1, fk.y2 - fk.y1}));
}

TEST_F(PlacementTest, BitmapsTakeTheTransparentColourGiven) {
    auto a = TBMP(201);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->transparentClr, 15);
    auto b = TBMP(201, 0);
    EXPECT_EQ(b->transparentClr, 0);
    // A resource the program does not hold gives an empty bitmap, not none.
    auto c = TBMP(987654);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->isEmpty());
}

// ---- XbPosKor over a real table ----------------------------------------------------------
class PosKorTest : public UiTest {
protected:
    void SetUp() override {
        const std::string tmpl = pyx::test::makeTempDir("pyx-poskor-test-");
        ASSERT_FALSE(tmpl.empty());
        dir = std::string(tmpl) + "/";
        prev = dbe::setWorkspace(&ws);
        ws.settings.deleted = true;  // as every thread of the program has it
        dbe::DBCREATE(dir + "KEYS.DBF", dbe::Structure{{"K", 'C', 4, 0}});
        dbe::DBUSEAREA(true, "", dir + "KEYS.DBF", "KY", false);
        for (int i = 1; i <= 40; ++i) {
            dbe::DBAPPEND();
            char k[8];
            std::snprintf(k, sizeof k, "%04d", i * 10);
            dbe::fieldPut("K", xb::Value(std::string(k)));
        }
        dlg = makeDialog({300, 260});
    }
    void TearDown() override {
        dlg.reset();
        UiTest::TearDown();
        ws.closeAll();
        dbe::setWorkspace(prev);
        std::filesystem::remove_all(dir);
    }
    void index(bool descending) {
        if (descending) {
            dbe::OrdCond c;
            c.descending = true;
            dbe::ORDCONDSET(c);
        }
        dbe::ORDCREATE(dir + "KEYS.NTX", "KEYS", "K");
    }
    gui::XbpBrowse* browse() {
        auto* b = new gui::XbpBrowse(dlg->drawingArea(), nullptr, Point{0, 0}, Size{200, 240});
        b->useWorkArea();
        b->addColumn([] { return dbe::fieldGet("K"); }, 60);
        b->create();
        return b;
    }
    // Puts the browse cursor on key k (moving down from the top).
    void cursorTo(gui::XbpBrowse* b, const std::string& k) {
        b->goTop();
        b->forceStable();
        for (int i = 0; i < 50 && dbe::fieldGet("K").str() != k; ++i) {
            b->down();
            b->forceStable();
        }
        ASSERT_EQ(dbe::fieldGet("K").str(), k);
    }
    std::string dir;
    dbe::Workspace ws;
    dbe::Workspace* prev = nullptr;
    std::unique_ptr<gui::XbpDialog> dlg;
};

TEST_F(PosKorTest, ADeletedRecordLeavesTheCursorOnTheOneThatFollowsInIndexOrder) {
    for (bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        dbe::ORDLISTCLEAR();
        index(descending);
        auto* b = browse();
        cursorTo(b, "0150");
        const int64_t before = dbe::RECNO();
        dbe::RLOCK();
        dbe::DBDELETE();
        dbe::DBUNLOCK();
        XbPosKor(b, descending);
        // The next greater key either way: a descending walk runs the other way.
        const std::string want = "0160";
        EXPECT_EQ(dbe::fieldGet("K").str(), want);
        EXPECT_NE(dbe::RECNO(), before);
        // The row under the cursor is the record the area stands on.
        EXPECT_EQ(b->cellText(b->rowPos(), 1), want);
        b->destroy();
        delete b;
        dbe::DBGOTO(before);
        dbe::DBRECALL();
    }
}

TEST_F(PosKorTest, AChangeThatKeepsTheKeyMovesNothingAndANewKeyIsWalkedBackTo) {
    index(false);
    auto* b = browse();
    cursorTo(b, "0200");
    const int row = b->rowPos();
    const int64_t rec = dbe::RECNO();
    XbPosKor(b);
    EXPECT_EQ(dbe::RECNO(), rec);
    EXPECT_EQ(b->rowPos(), row);

    // A record appended with a key below the current one: the refresh may put
    // another record under the cursor; the walk finds "0200" again.
    dbe::DBAPPEND();
    dbe::fieldPut("K", xb::Value("0005"));
    dbe::DBUNLOCK();
    dbe::DBGOTO(rec);
    XbPosKor(b);
    EXPECT_EQ(dbe::fieldGet("K").str(), "0200");
    EXPECT_EQ(b->cellText(b->rowPos(), 1), "0200");
}

TEST_F(PosKorTest, WithoutAnIndexOnlyTheRefreshHappens) {
    auto* b = browse();
    b->goTop();
    b->forceStable();
    b->down();
    b->forceStable();
    const int64_t rec = dbe::RECNO();
    XbPosKor(b);
    EXPECT_EQ(dbe::RECNO(), rec);
}

}  // namespace
}  // namespace pyx::test

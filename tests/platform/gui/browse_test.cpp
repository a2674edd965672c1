// A browse over a real table and over an array: what rows it shows and marks.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableWidget>

#include "platform/dbe/dbe.h"
#include "platform/gui/browse.h"
#include "platform/lang/lang.h"
#include "support/guitest.h"
#include "support/temp_dir.h"

namespace pyx::gui::test {
namespace {

// Runs a browse over a table of fifty records and over a plain vector, and compares its cell
// texts, its cursor row and the source's position after each movement. The fixture switches in a
// workspace of its own, fills the table there in a temporary directory and leaves it on the first
// record. Column blocks read whatever row the source stands on, so browse and source share one
// position and the tests check both. Teardown takes the dialog away first, then closes the table,
// restores the earlier workspace and removes the files.
class BrowseTest : public GuiTest {
protected:
    void SetUp() override {
        const std::string tmpl = pyx::test::makeTempDir("pyx-browse-test-");
        ASSERT_FALSE(tmpl.empty());
        dir = std::string(tmpl) + "/";
        // Has to come before DBCREATE() and DBUSEAREA(), so that the table is opened in this
        // fixture's workspace. The returned one is kept for TearDown().
        prev = dbe::setWorkspace(&ws);
        dbe::DBCREATE(dir + "ROWS.DBF", dbe::Structure{{"NR", 'N', 5, 0}, {"NAME", 'C', 10, 0}});
        dbe::DBUSEAREA(true, "", dir + "ROWS.DBF", "RW", false);
        for (int i = 1; i <= 50; ++i) {
            dbe::DBAPPEND();
            dbe::fieldPut("NR", xb::Value(i));
            dbe::fieldPut("NAME", xb::Value("Row " + std::to_string(i)));
        }
        // Appending left the table on record 50; the tests expect a new browse to start on record
        // 1.
        dbe::DBGOTOP();
        dlg = makeDialog({400, 300});
    }
    void TearDown() override {
        // The dialog goes while the table is still open, because the browse's column blocks read
        // fields of that work area.
        dlg.reset();
        GuiTest::TearDown();
        ws.closeAll();
        // ws is a member of the fixture and dies with it, so it must not stay the current
        // workspace.
        dbe::setWorkspace(prev);
        std::filesystem::remove_all(dir);
    }
    XbpBrowse* makeBrowse(int height = 200) {
        auto* b = new XbpBrowse(dlg->drawingArea(), nullptr, Point{10, 10}, Size{300, height});
        // Takes the work area selected at this moment; later selections elsewhere do not change
        // which table the browse moves.
        b->useWorkArea();
        // The column added first is column 1 for cellText() and getColumn(), so NR is 1 and NAME
        // is 2.
        b->addColumn([] { return dbe::fieldGet("NR"); }, 60);
        b->addColumn([] { return dbe::fieldGet("NAME"); }, 120);
        b->create();
        return b;
    }
    std::string dir;
    dbe::Workspace ws;
    dbe::Workspace* prev = nullptr;
    std::unique_ptr<XbpDialog> dlg;
};

TEST_F(BrowseTest, ShowsTheFirstRowsThenTheLastAfterGoBottom) {
    XbpBrowse* b = makeBrowse();
    int rows = b->rowCount();
    ASSERT_GT(rows, 3);
    // The table must not fit on one page, or goBottom() would have nothing to scroll.
    ASSERT_LT(rows, 50);
    EXPECT_EQ(b->shownRows(), rows);
    EXPECT_EQ(b->cellText(1, 1), "1");
    // NAME is ten characters wide and comes back padded with blanks: "Row 7" has 5 characters and
    // gets 5 blanks, "Row 12" has 6 and gets 4.
    EXPECT_EQ(b->cellText(rows, 2), "Row " + std::to_string(rows) + std::string(rows < 10 ? 5 : 4, ' '));
    EXPECT_EQ(b->rowPos(), 1);
    EXPECT_EQ(dbe::RECNO(), 1);

    b->goBottom();
    EXPECT_EQ(dbe::RECNO(), 50);
    EXPECT_EQ(b->cellText(rows, 1), "50");
    // The last page is full, so with 8 rows, for example, the first one shows record 43 (51 - 8).
    EXPECT_EQ(b->cellText(1, 1), std::to_string(51 - rows));
    EXPECT_EQ(b->rowPos(), rows);
    // The view marks the last row.
    auto* t = static_cast<QTableWidget*>(b->widget());
    ASSERT_EQ(t->selectionModel()->selectedRows().size(), 1);
    // rowPos() counts from 1, the rows of the Qt view from 0.
    EXPECT_EQ(t->selectionModel()->selectedRows().front().row(), rows - 1);
    EXPECT_EQ(t->item(rows - 1, 0)->text(), "50");
}

TEST_F(BrowseTest, RefreshAllAfterMovingTheTableShowsAndMarksThatRow) {
    XbpBrowse* b = makeBrowse();
    int rows = b->rowCount();
    // Moves the table without telling the browse; refreshAll() has to take over the new position
    // instead of going back to its old one.
    dbe::DBGOBOTTOM();
    b->refreshAll();
    EXPECT_EQ(dbe::RECNO(), 50);
    EXPECT_EQ(b->cellText(b->rowPos(), 1), "50");
    // The cursor row stayed at the top, so the last record is shown first.
    EXPECT_EQ(b->rowPos(), 1);
    EXPECT_EQ(b->shownRows(), 1);
    b->goBottom();
    EXPECT_EQ(b->shownRows(), rows);
    EXPECT_EQ(b->cellText(rows, 1), "50");
}

TEST_F(BrowseTest, CursorStopsAtTheEndsAndSourceFollowsIt) {
    XbpBrowse* b = makeBrowse();
    int marked = 0;
    b->itemMarked = [&](const xb::Value&, const xb::Value&, XbpWindow*) { ++marked; };
    b->up();
    EXPECT_TRUE(b->hitTop());
    EXPECT_EQ(dbe::RECNO(), 1);
    b->down();
    b->down();
    EXPECT_EQ(dbe::RECNO(), 3);
    EXPECT_EQ(b->rowPos(), 3);
    drain();
    // Two successful down() calls give two marks; the up() refused at the first record gives none.
    // The slot's calls are counted after drain(), which delivers them.
    EXPECT_EQ(marked, 2);
    b->goBottom();
    b->down();
    EXPECT_TRUE(b->hitBottom());
    EXPECT_EQ(dbe::RECNO(), 50);
    b->pageUp();
    // A page is rowCount() records: with 8 rows the cursor goes from 50 to 42.
    EXPECT_EQ(dbe::RECNO(), 50 - b->rowCount());
    EXPECT_EQ(b->cellText(b->rowPos(), 1), std::to_string(50 - b->rowCount()));
}

TEST_F(BrowseTest, TheTableStaysOnItsRowWhileAnotherAreaIsSelected) {
    XbpBrowse* b = makeBrowse();
    int rw = dbe::SELECT();
    dbe::DBSELECTAREA(0);  // a free area is current now
    int other = dbe::SELECT();
    ASSERT_NE(other, rw);
    // The browse has to move its own area and then select the caller's area again, or the caller's
    // next field access would go to the wrong table.
    b->down();
    EXPECT_EQ(dbe::SELECT(), other);
    dbe::DBSELECTAREA("RW");
    EXPECT_EQ(dbe::RECNO(), 2);
}

TEST_F(BrowseTest, ItemSelectedByEnterAndConfiguredAlignment) {
    XbpBrowse* b = makeBrowse();
    int selected = 0;
    b->itemSelected = [&](const xb::Value&, const xb::Value&, XbpWindow*) { ++selected; };
    // The event is handed over directly and not queued, so the slot has run when the call returns
    // and no drain() is needed.
    b->handleEvent(xbeP_Keyboard, xb::Value(xbeK_ENTER), {});
    EXPECT_EQ(selected, 1);
    b->getColumn(1)->setPresParam({{XBP_PP_COL_DA_CELLALIGNMENT, xb::Value(2)}});
    b->getColumn(1)->configure();
    auto* t = static_cast<QTableWidget*>(b->widget());
    // textAlignment() can combine horizontal and vertical flags, so the one bit is tested instead
    // of the whole value.
    EXPECT_TRUE(t->item(0, 0)->textAlignment() & Qt::AlignRight);
    EXPECT_FALSE(t->item(0, 1)->textAlignment() & Qt::AlignRight);
    EXPECT_EQ(b->getColumn(3), nullptr);
}

// A column laid out for a short title shows a longer one whole (the English
// "Duration" where the German "Dauer" fits), a title that fits keeps the
// column's width, and a column without a title keeps it too.
TEST_F(BrowseTest, AColumnShowsItsWholeTitle) {
    auto* b = new XbpBrowse(dlg->drawingArea(), nullptr, Point{10, 10}, Size{380, 200});
    b->useWorkArea();
    b->addColumn([] { return dbe::fieldGet("NR"); }, 44, "Dauer");
    b->addColumn([] { return dbe::fieldGet("NR"); }, 24, "Duration");
    b->addColumn([] { return dbe::fieldGet("NR"); }, 30, "Booking info");
    b->addColumn([] { return dbe::fieldGet("NAME"); }, 20);
    b->create();
    auto* t = static_cast<QTableWidget*>(b->widget());
    const QFontMetrics fm(t->horizontalHeader()->font());
    for (int c = 0; c < 3; ++c) {
        const QString title = t->horizontalHeaderItem(c)->text();
        // Strictly greater, because a section exactly as wide as its text would leave no room
        // around it.
        EXPECT_GT(t->horizontalHeader()->sectionSize(c), fm.horizontalAdvance(title)) << title.toStdString();
    }
    EXPECT_GE(t->horizontalHeader()->sectionSize(0), 44);
    // The exact width can only be demanded where the font in use leaves "Dauer" 12 pixels to spare
    // within the 44; with a wider font the column may grow.
    if (fm.horizontalAdvance("Dauer") + 12 <= 44) EXPECT_EQ(t->horizontalHeader()->sectionSize(0), 44);
    EXPECT_EQ(t->horizontalHeader()->sectionSize(3), 20);
}

TEST_F(BrowseTest, OverAnArray) {
    auto* b = new XbpBrowse(dlg->drawingArea(), nullptr, Point{10, 10}, Size{300, 120});
    std::vector<std::string> rows = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    int cur = 1;
    // Returns the distance really moved, which tells the browse where the data ends: from 9, a
    // skip of 5 stops at 10 and returns 1; from 1, a skip of -3 returns 0. The clamp needs at
    // least one row.
    b->skipBlock = [&](int64_t n, XbpBrowse*) {
        int64_t to = std::clamp<int64_t>(cur + n, 1, int64_t(rows.size()));
        int64_t moved = to - cur;
        cur = int(to);
        return moved;
    };
    b->goTopBlock = [&](XbpBrowse*) { cur = 1; };
    b->goBottomBlock = [&](XbpBrowse*) { cur = int(rows.size()); };
    // cur counts from 1 and the vector from 0. The block reads cur at each call, so it follows the
    // skip blocks.
    b->addColumn([&] { return xb::Value(rows[size_t(cur - 1)]); });
    b->create();
    int n = b->rowCount();
    ASSERT_LT(n, 10);
    EXPECT_EQ(b->cellText(1, 1), "a");
    b->goBottom();
    EXPECT_EQ(cur, 10);
    EXPECT_EQ(b->cellText(n, 1), "j");
    b->goTop();
    EXPECT_EQ(b->cellText(b->rowPos(), 1), "a");
    rows.resize(2);
    // The position must lie within the shortened array before refreshAll() calls the column block,
    // which indexes rows without a check.
    cur = 1;
    b->refreshAll();
    EXPECT_EQ(b->shownRows(), 2);
}

// A number with decimals reads as the program's language writes it.
TEST_F(BrowseTest, DecimalsShowTheLanguagesDecimalSign) {
    auto* b = new XbpBrowse(dlg->drawingArea(), nullptr, Point{10, 10}, Size{300, 120});
    b->useWorkArea();
    // On record 1 this is 1 + 0.5 with two decimals, hence "1,50" or "1.50" below.
    b->addColumn([] { return xb::Value::number(dbe::fieldGet("NR").num() + 0.5, -1, 2); }, 60);
    b->addColumn([] { return dbe::fieldGet("NR"); }, 60);
    b->create();
    for (auto [library, shown] : {std::pair{"ZELng_DE.DLL", "1,50"}, std::pair{"ZELng_FR.DLL", "1,50"},
                                  std::pair{"ZELng_EN.DLL", "1.50"}}) {
        lang::setCurrentLibrary(library);
        b->refreshAll();
        EXPECT_EQ(b->cellText(1, 1), shown) << library;
        EXPECT_EQ(b->cellText(1, 2), "1") << library;
    }
    lang::setCurrentLibrary("");
}

}  // namespace
}  // namespace pyx::gui::test

// Browse-column helpers on a real browse.
#include "dialogs/browsecols.h"
#include "platform/gui/browse.h"
#include "support/guitest.h"

namespace pyx {
namespace {

// Gives each test a dialog with a browse of four columns. Their widths of 50 to 53 differ, so a
// mixed-up order would show.
class BroColsTest : public gui::test::GuiTest {
protected:
    void SetUp() override {
        dlg = makeDialog({400, 200});
        b = new gui::XbpBrowse(dlg->drawingArea(), nullptr, gui::Point{0, 0}, gui::Size{380, 180});
        for (int i = 0; i < 4; ++i) b->addColumn([] { return xb::Value("x"); }, 50 + i);
        b->create();
    }
    void TearDown() override {
        // The dialog is destroyed before the base class clears up, while its surroundings still
        // exist.
        dlg.reset();
        GuiTest::TearDown();
    }
    std::unique_ptr<gui::XbpDialog> dlg;
    gui::XbpBrowse* b = nullptr;
};

// A shorter list changes only the leading columns, an empty one none, and surplus widths are
// ignored. The column height must stay as it was.
TEST_F(BroColsTest, WidthsRoundTripShorterAndEmptyLists) {
    EXPECT_EQ(BroGetColWidth(b), (std::vector<int>{50, 51, 52, 53}));
    int h = b->getColumn(2)->currentSize().h;
    BROSETCOLWIDTH(b, {10, 20});
    EXPECT_EQ(BroGetColWidth(b), (std::vector<int>{10, 20, 52, 53}));
    EXPECT_EQ(b->getColumn(2)->currentSize().h, h);
    BROSETCOLWIDTH(b, {});
    EXPECT_EQ(BroGetColWidth(b), (std::vector<int>{10, 20, 52, 53}));
    BROSETCOLWIDTH(b, {1, 2, 3, 4, 5});
    EXPECT_EQ(BroGetColWidth(b), (std::vector<int>{1, 2, 3, 4}));
}

// Columns count from 1. Alignment 2 is right and 1 is centre, and the untouched column 4 stays at
// 0. Among the parameters only entry 110 may differ.
TEST_F(BroColsTest, RightAndCentreDifferOnlyInAlignment) {
    BROSETCOLRIGHT(b, 3);
    BROSETCOLRIGHT(b, std::vector<int>{1});
    BROSETCOLCENTER(b, {2});
    EXPECT_EQ(b->getColumn(3)->alignment(), 2);
    EXPECT_EQ(b->getColumn(1)->alignment(), 2);
    EXPECT_EQ(b->getColumn(2)->alignment(), 1);
    EXPECT_EQ(b->getColumn(4)->alignment(), 0);
    auto p1 = b->getColumn(1)->presParams, p2 = b->getColumn(2)->presParams;
    ASSERT_EQ(p1.size(), 15u);
    ASSERT_EQ(p2.size(), 15u);
    for (size_t i = 0; i < p1.size(); ++i)
        if (p1[i].first != 110) EXPECT_EQ(p1[i].second.num(), p2[i].second.num()) << p1[i].first;
}

// The result is the number of rows really moved, cut off at either end: from row 3 of 10, a step
// of 20 moves 7 to row 10, and -5 moves -2 to row 1.
TEST_F(BroColsTest, ArSkipperKeepsTheRowInside) {
    struct Case {
        int cur, rows;
        int64_t n, moved;
        int after;
    } cases[] = {
        {3, 10, -5, -2, 1}, {3, 10, 20, 7, 10}, {3, 10, 0, 0, 3}, {1, 10, -1, 0, 1}, {10, 10, 1, 0, 10},
    };
    for (const auto& c : cases) {
        xb::Array rows;
        for (int i = 0; i < c.rows; ++i) rows.push_back(xb::Value::array({xb::Value(i)}));
        // The cargo holds the current row, counted from 1, and the array of rows; ArSkipper writes
        // the new row back into its first element.
        b->cargo = xb::Value::array({xb::Value(c.cur), xb::Value::array(rows)});
        EXPECT_EQ(ArSkipper(c.n, b), c.moved) << c.cur << " " << c.n;
        EXPECT_EQ(b->cargo.arr()->at(0).num(), c.after);
    }
}

}  // namespace
}  // namespace pyx

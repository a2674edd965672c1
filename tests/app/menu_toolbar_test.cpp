// The main toolbar's element list, and the toolbar class laying it out on a
// real window: which buttons the rights show, the tooltips of the first and
// later builds, the rebuild after a change of rights, and the actions.
#include "menu_env.h"

#include "app/maintoolbar.h"
#include "ui/toolbar.h"

namespace pyx::test {
namespace {

using xb::Value;

// Builds the main toolbar on a real dialog and checks it through its own symbol list, its
// positions and the entries its buttons call. A test sets the rights first, or keeps the fixture's
// level '3' throughout, because build takes the elements for the rights of that moment. The bar
// gets a raw pointer to the dialog, so TearDown destroys the bar first, then the dialog, and only
// then lets MenuTest close tables and unload the texts.
class MainToolbarTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        dlg = std::make_unique<gui::XbpDialog>(gui::AppDesktop(), nullptr, gui::Point{100, 100}, gui::Size{600, 330});
        dlg->create();
    }
    void TearDown() override {
        bar.reset();
        dlg.reset();
        MenuTest::TearDown();
    }
    // Ids of the buttons the toolbar made, in display order.
    std::vector<int> shownIds() const {
        std::vector<int> ids;
        // Symbols without a button record are skipped, so separators put no 0 into the expected
        // lists.
        for (gui::XbpStatic* s : bar->Symbol)
            if (auto* r = VYKsymbolleiste::recordOf(s)) ids.push_back(r->id);
        return ids;
    }
    void build(bool first) {
        // When a bar already exists, the new one is constructed on the same dialog before the
        // assignment destroys the old one; create runs after that.
        bar = std::make_unique<VYKsymbolleiste>(dlg.get(), Value(), app::HPTSYMBOLE(first), app::MAIN_TOOLBAR_HEIGHT,
                                                app::MAIN_TOOLBAR_BUTTON_HEIGHT);
        bar->create();
    }

    std::unique_ptr<gui::XbpDialog> dlg;
    std::unique_ptr<VYKsymbolleiste> bar;
};

TEST_F(MainToolbarTest, FifteenElementsInTheirOrder) {
    const ToolbarElements e = app::HPTSYMBOLE(true);
    ASSERT_EQ(e.size(), 15u);
    // A 0 stands for a separator, any other number for the element's first image. 234 occurs
    // twice, at 11 and 12, so the checks below tell the second one by its full image list and
    // tooltip.
    const std::vector<int> firstImage = {201, 0, 205, 209, 213, 217, 0, 221, 225, 0, 231, 234, 234, 0, 228};
    for (size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(e[i].isSeparator(), firstImage[i] == 0) << i;
        if (firstImage[i]) EXPECT_EQ(e[i].images.front(), firstImage[i]) << i;
    }
    EXPECT_EQ(e[12].images, (std::vector<int>{234, 235, 219, 0}));
    EXPECT_EQ(e[12].toolTip, "Anzahl Monitore");
    EXPECT_EQ(e[0].toolTip, llr("ZETTENTW_I"));
    EXPECT_EQ(app::HPTSYMBOLE(false)[0].toolTip, llr("ZETTAUFG_I"));
    EXPECT_EQ(e[14].toolTip, llr("ZETTLOGI_I"));
}

TEST_F(MainToolbarTest, ButtonsShownForTheRights) {
    struct Case {
        std::map<int, char> levels;
        std::vector<int> ids;
    };
    // 201, 228 and one 234 show in every case. Level 27 acts like two bits: '1' adds 231, '2' adds
    // a second 234, and '3' adds both.
    const Case cases[] = {
        {{{20, '0'}, {21, '0'}, {27, '0'}}, {201, 234, 228}},
        {{{20, '1'}, {21, '0'}, {27, '0'}}, {201, 205, 209, 213, 217, 234, 228}},
        {{{20, '2'}, {21, '1'}, {27, '0'}}, {201, 205, 209, 213, 217, 221, 225, 234, 228}},
        {{{20, '0'}, {21, '0'}, {27, '1'}}, {201, 231, 234, 228}},
        {{{20, '0'}, {21, '0'}, {27, '2'}}, {201, 234, 234, 228}},
        {{{20, '0'}, {21, '0'}, {27, '3'}}, {201, 231, 234, 234, 228}},
    };
    for (const auto& c : cases) {
        userRights(menuRights(c.levels, '3'));
        build(true);
        EXPECT_EQ(shownIds(), c.ids);
    }
}

TEST_F(MainToolbarTest, RebuildAfterAChangeOfUserMovesTheButtonsLeft) {
    userRights(menuRights({{21, '1'}}, '3'));
    build(true);
    const auto before = shownIds();
    // Makes sure 225 was there before, or its absence after the rebuild would prove nothing.
    ASSERT_NE(std::find(before.begin(), before.end(), 225), before.end());
    const int at = bar->exist(231);
    // exist counts from 1, so a 0 must stop the test before at - 1 is used as an index.
    ASSERT_GT(at, 0);
    const int xBefore = bar->Symbol[size_t(at - 1)]->currentPos().x;

    userRights(menuRights({{21, '0'}}, '3'));
    bar->rebuild(app::HPTSYMBOLE(false), app::MAIN_TOOLBAR_LINE_COLOUR_REBUILD);
    const auto after = shownIds();
    EXPECT_EQ(std::find(after.begin(), after.end(), 225), after.end());
    const int at2 = bar->exist(231);
    ASSERT_GT(at2, 0);
    // 231 stands after 225 in the element order, so losing 225 must move it to a smaller x.
    EXPECT_LT(bar->Symbol[size_t(at2 - 1)]->currentPos().x, xBefore);
}

TEST_F(MainToolbarTest, ButtonsRunTheirFeatures) {
    // The references stay valid while further entries are recorded, because calls_ is a std::map.
    auto& tages = record("TagesBer");
    auto& journal = record("BuchgPtk");
    auto& send = record("WflSendUI");
    auto& anwe = record("AnweLi");
    build(true);
    EXPECT_TRUE(bar->Activate(205));
    EXPECT_TRUE(bar->Activate(217));
    EXPECT_TRUE(bar->Activate(231));
    EXPECT_TRUE(bar->Activate(225));
    EXPECT_TRUE(bar->Activate(201));  // the first button does nothing
    // The size is asserted before args[0] is read, and exactly one call also shows that no other
    // button, 201 included, ran this entry.
    ASSERT_EQ(tages.args.size(), 1u);
    EXPECT_EQ(tages.args[0][0].str(), "ANNA");
    ASSERT_EQ(journal.args.size(), 1u);
    EXPECT_EQ(journal.args[0][0].str(), "ANNA");
    ASSERT_EQ(send.args.size(), 1u);
    EXPECT_TRUE(send.args[0][0].logical());
    ASSERT_EQ(anwe.args.size(), 1u);
    EXPECT_EQ(anwe.args[0][1].date(), clock.day);
}

// The attendance button opens today's list only in the working period, as
// the menu entry and Ctrl+F2 do; outside it nothing opens.
TEST_F(MainToolbarTest, TheAttendanceButtonOpensTheListOnlyInTheWorkingPeriod) {
    auto& anwe = record("AnweLi");
    build(true);
    // Changed after the build, so the press itself must look at the period; the bar is not
    // rebuilt.
    AktPeri = false;
    // Activate returns true even when nothing opens, so only the recorded calls tell the two cases
    // apart.
    EXPECT_TRUE(bar->Activate(225));
    EXPECT_TRUE(anwe.args.empty()) << "a past period has no attendance of today";
    AktPeri = true;
    EXPECT_TRUE(bar->Activate(225));
    EXPECT_EQ(anwe.args.size(), 1u);
}

}  // namespace
}  // namespace pyx::test

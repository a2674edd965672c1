// The list windows' window-free parts: the column widths taken from their
// setting, a text field of the record an area stands on (over a real
// table), and the toolbar's cursor buttons.
#include "ui/listwin.h"

#include "platform/dbe/dbe.h"
#include "platform/dbe/fixture.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "support/uitest.h"

namespace pyx::test {
namespace {

TEST(ListWinWidths, TheSettingsWidthsFilledUpFromTheDefaults) {
    struct Case {
        const char* what;
        xb::Value setting;
        std::vector<int> expected;
    };
    // Only missing entries are filled from the defaults. An entry that is there but is no number
    // becomes 0, and extra entries are not cut off.
    const Case cases[] = {
        {"no setting", xb::Value(), {30, 70, 40}},
        {"not a list", xb::Value("30"), {30, 70, 40}},
        {"shorter", xb::Value::array({xb::Value(55.0)}), {55, 70, 40}},
        {"a non-number", xb::Value::array({xb::Value(55.0), xb::Value("x")}), {55, 0, 40}},
        {"longer, kept whole",
         xb::Value::array({xb::Value(1.0), xb::Value(2.0), xb::Value(3.0), xb::Value(4.0)}),
         {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same public variable, so nothing of the case before is left.
        xb::putPublic("u_LwTest_SpBr", c.setting);
        EXPECT_EQ(keptColumnWidths("u_LwTest_SpBr", {30, 70, 40}), c.expected) << c.what;
    }
}

class ListWinField : public dbetest::DbeTest {
protected:
    void SetUp() override {
        // Comes first because path() belongs to the base fixture.
        DbeTest::SetUp();
        dbe::DBCREATE(path("LW.DBF"), dbe::Structure{{"BEZ", 'C', 10, 0}, {"NUM", 'N', 5, 0}});
        dbe::DBUSEAREA(true, "", path("LW.DBF"), "LW", true);
        area = dbe::SELECT();
        dbe::DBAPPEND();
        dbe::fieldPut("BEZ", xb::Value("Projekt"));
        dbe::fieldPut("NUM", xb::Value(7.0));
        dbe::DBCOMMIT();
        dbe::DBGOTOP();
    }
    int area = 0;
};

TEST_F(ListWinField, TheTextOfTheRecordAndEmptyWhereThereIsNone) {
    EXPECT_EQ(xb::rtrim(textFieldOf(area, "BEZ")), "Projekt");
    EXPECT_EQ(textFieldOf(area, "NUM"), "") << "not a text field";
    EXPECT_EQ(textFieldOf(0, "BEZ"), "") << "no area";
    // With one record in the table this is record 2, the position past the end. The result must be
    // really empty there, not a field's width of blanks.
    dbe::DBGOTO(dbe::LASTREC() + 1);
    EXPECT_EQ(textFieldOf(area, "BEZ"), "") << "at the end";
    // Back to the valid record before closing, so that the next empty result comes from the closed
    // area and not from standing at the end.
    dbe::DBGOTOP();
    dbe::DBCLOSEAREA();
    EXPECT_EQ(textFieldOf(area, "BEZ"), "") << "closed";
}

TEST(ListWinToolbar, TheCursorButtonsStepTheirWayAndJoinAfterTheOthers) {
    std::vector<void (gui::XbpBrowse::*)()> steps;
    // Groups are strung together in the order given: one separator, four buttons and an empty
    // group that adds nothing, which makes five elements. The callback only records the move it is
    // handed, so no browse is needed.
    const ToolbarElements el = joined({
        {ToolbarElement::separator()},
        cursorButtons("ZUMANF", "VORIGDS", "NAECHDS", "ANENDE", [&steps](auto move) { steps.push_back(move); }),
        {},
    });
    ASSERT_EQ(el.size(), 5u);
    EXPECT_TRUE(el[0].isSeparator());
    const int images[] = {383, 386, 389, 392};
    const char* keys[] = {"ZUMANF", "VORIGDS", "NAECHDS", "ANENDE"};
    for (size_t i = 0; i < 4; ++i) {
        const ToolbarElement& b = el[i + 1];
        // Each button uses three consecutive images and a closing 0. The first one has 383, 384
        // and 385, so the next begins at 386.
        EXPECT_EQ(b.images, (std::vector<int>{images[i], images[i] + 1, images[i] + 2, 0})) << keys[i];
        EXPECT_EQ(b.toolTip, toolTip(keys[i], nullptr)) << keys[i];
        // Running the actions in button order fills steps, and the comparison below then proves
        // both the moves and their order.
        b.action({}, {}, nullptr);
    }
    const std::vector<void (gui::XbpBrowse::*)()> expected = {&gui::XbpBrowse::goTop, &gui::XbpBrowse::up,
                                                              &gui::XbpBrowse::down, &gui::XbpBrowse::goBottom};
    EXPECT_EQ(steps, expected);
}

}  // namespace
}  // namespace pyx::test

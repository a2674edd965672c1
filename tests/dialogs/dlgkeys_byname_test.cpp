// The dialog helpers called by name from stored text, with windows passed as
// handles: they act on the window a live handle names and on nothing else.
#include <string>

#include "dialogs/dlgkeys.h"
#include "dialogs/listbox.h"
#include "platform/gui/handles.h"
#include "platform/gui/lists.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/functions.h"
#include "support/guitest.h"

namespace pyx {
namespace {

class ByNameTest : public gui::test::GuiTest {
protected:
    void SetUp() override {
        common::registerDialogHelperFunctions();
        common::registerDialogHelperFunctions();  // again: no harm
        dlg = makeDialog({200, 200});
        lb = new gui::XbpListBox(dlg->drawingArea(), nullptr, gui::Point{0, 0}, gui::Size{150, 150});
        lb->markMode = gui::XBPLISTBOX_MM_MULTIPLE;
        lb->create();
        LBOXFILL({"Anna", "Paul"}, lb);
        h = std::to_string(int64_t(gui::windowValue(lb).num()));
    }
    void TearDown() override {
        dlg.reset();
        GuiTest::TearDown();
    }
    xb::Value eval(const std::string& text) { return xb::evalText(text); }
    std::vector<std::string> items() { return LBoxInh(lb); }
    std::unique_ptr<gui::XbpDialog> dlg;
    gui::XbpListBox* lb = nullptr;
    std::string h;
};

TEST_F(ByNameTest, ListHelpersWorkOnTheListAHandleNames) {
    EXPECT_TRUE(gui::windowValue(lb).isNum());
    EXPECT_EQ(gui::windowValue(lb).num(), gui::windowValue(lb).num());  // one handle per window
    eval("lboxadd2(" + h + ", {'moritz', 'anna'}, .T.)");
    EXPECT_EQ(items(), (std::vector<std::string>{"Anna", "moritz", "Paul"}));
    xb::Value all = eval("LBoxInh(" + h + ")");
    ASSERT_TRUE(all.isArray());
    ASSERT_EQ(all.arr()->size(), 3u);
    EXPECT_EQ((*all.arr())[1].str(), "moritz");

    lb->setData(std::vector<int>{2});
    xb::Value marked = eval("LBOXMARKED(" + h + ")");
    ASSERT_EQ(marked.arr()->size(), 1u);
    EXPECT_EQ((*marked.arr())[0].str(), "moritz");
    EXPECT_TRUE(eval("LBoxMove(" + h + ", 1)").logical());
    EXPECT_EQ(items(), (std::vector<std::string>{"Anna", "Paul", "moritz"}));
    EXPECT_TRUE(eval("LBoxDelItem(" + h + ")").logical());
    EXPECT_EQ(items(), (std::vector<std::string>{"Anna", "Paul"}));
}

TEST_F(ByNameTest, AValueThatNamesNoLiveWindowDoesNothing) {
    // A number that is no handle, a handle of a window of another kind, and a
    // handle of a window that is gone.
    const std::string dlgHandle = std::to_string(int64_t(gui::windowValue(dlg.get()).num()));
    for (const std::string& v : {std::string("987654"), dlgHandle, std::string("'x'")}) {
        EXPECT_FALSE(eval("LBoxMove(" + v + ", 1)").logical()) << v;
        EXPECT_TRUE(eval("LBoxInh(" + v + ")").arr()->empty()) << v;
    }
    EXPECT_FALSE(eval("STA(" + h + ", 27)").logical());  // a list box is no dialog
    delete lb;
    lb = nullptr;
    EXPECT_TRUE(eval("LBoxInh(" + h + ")").arr()->empty());
    EXPECT_EQ(gui::windowFromValue(xb::Value(std::stod(h))), nullptr);
}

TEST_F(ByNameTest, DialogEndingByNameDestroysTheDialog) {
    const std::string d = std::to_string(int64_t(gui::windowValue(dlg.get()).num()));
    ASSERT_EQ(dlg->status(), gui::XBP_STAT_CREATE);
    eval("DlgEnde(" + d + ", NIL)");
    EXPECT_NE(dlg->status(), gui::XBP_STAT_CREATE);
    lb = nullptr;
}

}  // namespace
}  // namespace pyx

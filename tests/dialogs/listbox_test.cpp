// List-box helpers on a real list box.
#include "dialogs/listbox.h"
#include "platform/gui/lists.h"
#include "platform/lang/lang.h"
#include "support/guitest.h"

namespace pyx {
namespace {

using Texts = std::vector<std::string>;

// Runs the list-box helpers on a real list box inside a dialog and reads the outcome back, the
// texts with LBoxInh and the marks with getData. Marks are positions counted from 1. The tests
// share one pattern: LBOXFILL replaces the contents, setData marks entries, and then the helper
// runs, so that one box serves all rows of a table.
class LBoxTest : public gui::test::GuiTest {
protected:
    void SetUp() override {
        dlg = makeDialog({200, 200});
        lb = new gui::XbpListBox(dlg->drawingArea(), nullptr, gui::Point{0, 0}, gui::Size{150, 150});
        // Multiple marking is needed because a test below marks three entries at once.
        lb->markMode = gui::XBPLISTBOX_MM_MULTIPLE;
        lb->create();
    }
    void TearDown() override {
        dlg.reset();
        GuiTest::TearDown();
    }
    std::unique_ptr<gui::XbpDialog> dlg;
    gui::XbpListBox* lb = nullptr;
};

TEST_F(LBoxTest, AddUniqueSortedOrAppended) {
    // With unique set, texts are compared without case and new ones go in at their sorted place;
    // otherwise they are appended. In the last row b goes in, a lands before it, and B is dropped
    // as equal to b.
    struct Case {
        Texts start, add;
        bool unique;
        Texts want;
    } cases[] = {
        {{"Anna", "Paul"}, {"anna"}, true, {"Anna", "Paul"}},
        {{"Anna", "Paul"}, {"anna"}, false, {"Anna", "Paul", "anna"}},
        {{"Anna", "Paul"}, {"moritz"}, true, {"Anna", "moritz", "Paul"}},
        {{"Anna", "Paul"}, {"Zora"}, true, {"Anna", "Paul", "Zora"}},
        {{}, {"b", "a", "B"}, true, {"a", "b"}},  // texts added earlier count
    };
    for (const auto& c : cases) {
        LBOXFILL(c.start, lb);
        LBoxAdd2(lb, c.add, c.unique);
        EXPECT_EQ(LBoxInh(lb), c.want);
    }
    LBOXFILL({}, lb);
    EXPECT_TRUE(LBoxInh(lb).empty());
}

TEST_F(LBoxTest, DeleteMarkedAndTheNoneMarkedMessage) {
    LBOXFILL({"a", "b", "c", "d", "e"}, lb);
    // Removing "a" shifts the later entries up, so the result b, d shows that the marks were taken
    // as positions in the original list.
    lb->setData({1, 3, 5});
    EXPECT_EQ(LBoxMarked(lb), (Texts{"a", "c", "e"}));
    EXPECT_TRUE(LBoxDelMark(lb));
    EXPECT_EQ(LBoxInh(lb), (Texts{"b", "d"}));

    // The message text comes from the language library, which must be loaded before the box
    // appears.
    lang::setLanguageDir(std::string(PYX_SOURCE_DIR) + "/resources/lang");
    ASSERT_TRUE(lang::loadLibrary("ZELng_DE.DLL"));
    lang::setCurrentLibrary("ZELng_DE.DLL");
    // The answerer has to exist before LBoxDelMark opens its box, or nobody would press its
    // button.
    gui::test::BoxAnswerer answer;
    lb->setData({});
    EXPECT_FALSE(LBoxDelMark(lb));
    ASSERT_EQ(answer.seen.size(), 1u);
    EXPECT_EQ(answer.seen[0].title, "Eintrag verschieben");
    EXPECT_EQ(answer.seen[0].text, "Markieren Sie bitte einen Eintrag");
    // The language setting is shared by the whole program, so it is reset for later tests.
    lang::unloadAll();
    lang::setLanguageDir({});
}

TEST_F(LBoxTest, DeleteFirstMarkedMarksItsSuccessor) {
    struct Case {
        int items, mark;
        Texts want;
        // The mark stays at the same position, where the successor now stands: deleting 3 of 5
        // marks "4" at position 3. Without a successor it falls back to the new last entry, and an
        // emptied box has no mark.
        std::vector<int> marked;
    } cases[] = {
        {5, 3, {"1", "2", "4", "5"}, {3}},
        {5, 5, {"1", "2", "3", "4"}, {4}},
        {1, 1, {}, {}},
    };
    for (const auto& c : cases) {
        Texts t;
        for (int i = 1; i <= c.items; ++i) t.push_back(std::to_string(i));
        LBOXFILL(t, lb);
        lb->setData({c.mark});
        EXPECT_TRUE(LBoxDelItem(lb));
        EXPECT_EQ(LBoxInh(lb), c.want);
        EXPECT_EQ(lb->getData(), c.marked);
    }
    // The last row left the box empty, so there is nothing to delete.
    EXPECT_FALSE(LBoxDelItem(lb));
}

TEST_F(LBoxTest, MoveStaysInsideAndKeepsTheMark) {
    // The mark travels with its entry: b moved down from 2 ends up marked at 3. A step past either
    // end returns false and changes neither order nor mark.
    struct Case {
        int mark, step;
        bool moved;
        Texts want;
        int marked;
    } cases[] = {
        {1, -1, false, {"a", "b", "c"}, 1},
        {3, +1, false, {"a", "b", "c"}, 3},
        {2, +1, true, {"a", "c", "b"}, 3},
        {2, -1, true, {"b", "a", "c"}, 1},
    };
    for (const auto& c : cases) {
        LBOXFILL({"a", "b", "c"}, lb);
        lb->setData({c.mark});
        EXPECT_EQ(LBoxMove(lb, c.step), c.moved);
        EXPECT_EQ(LBoxInh(lb), c.want);
        EXPECT_EQ(lb->getData(), (std::vector<int>{c.marked}));
    }
    // With nothing marked there is no entry to move.
    lb->setData({});
    EXPECT_FALSE(LBoxMove(lb, 1));
}

}  // namespace
}  // namespace pyx

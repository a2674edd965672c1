// The plain toolbar: where its buttons and separators stand, how they are
// found by id, renamed, switched and rebuilt.
#include "ui/symbolleiste.h"

#include "support/uitest.h"

namespace pyx::test {
namespace {

// Builds a real bar on a 400 x 300 dialog and checks the controls it puts on its strip. A test
// hands a list of elements to make(), which constructs and creates the bar, and then reads the
// bar's public members or sends events to its controls. Pressed buttons report back through the
// shared list pressed. The bar is built on the dialog, so the dialog must exist before make() and
// the bar is released first at the end.
class SymbolLeisteTest : public UiTest {
protected:
    void SetUp() override { dlg = makeDialog({400, 300}); }
    void TearDown() override {
        bar.reset();
        dlg.reset();
        UiTest::TearDown();
    }
    SymbolElement button(int id, std::string text, bool made = true) {
        SymbolElement e;
        e.bitmapId = id;
        e.text = std::move(text);
        e.made = made;
        // The id is captured by value, so each press records the id the button was built with,
        // even after setCaption has given it another one.
        e.action = [this, id](const xb::Value&, const xb::Value&, gui::XbpWindow*) { pressed.push_back(id); };
        return e;
    }
    // A default-made element is what the bar takes for a separator. Id 0 alone does not make one:
    // button(0, "Text") still becomes a button.
    static SymbolElement separator() { return SymbolElement{}; }
    SymbolLeiste& make(const std::vector<SymbolElement>& els, int height = 30) {
        bar = std::make_unique<SymbolLeiste>(dlg.get(), els, height);
        bar->create();
        return *bar;
    }
    // Left edges in strip order, separators included; buttons that were not made have no entry.
    static std::vector<int> xs(const SymbolLeiste& b) {
        std::vector<int> r;
        for (auto* w : b.Symbol) r.push_back(w->currentPos().x);
        return r;
    }
    std::unique_ptr<gui::XbpDialog> dlg;
    std::unique_ptr<SymbolLeiste> bar;
    std::vector<int> pressed;
};

TEST_F(SymbolLeisteTest, StripAcrossTheTopWithSquareButtons) {
    SymbolLeiste& b = make({button(350, "Neu"), separator(), button(0, "Text")});
    EXPECT_EQ(b.Leiste->currentPos(), (gui::Point{0, 270}));
    EXPECT_EQ(b.Leiste->currentSize(), (gui::Size{400, 30}));
    EXPECT_EQ(b.Leiste->type, gui::XBPSTATIC_TYPE_RAISEDBOX);
    ASSERT_EQ(b.Symbol.size(), 3u);
    // A button is 24 wide, so the first one covers 4 to 27. The separator stands 3 after its end
    // (28 + 3 = 31), and with its width of 2 and another 3 behind it the next button begins at 36.
    EXPECT_EQ(xs(b), (std::vector<int>{4, 31, 36}));
    EXPECT_EQ(b.Symbol[0]->currentSize(), (gui::Size{24, 24}));
    EXPECT_EQ(b.Symbol[0]->currentPos().y, 3);
    EXPECT_EQ(b.Symbol[1]->currentSize(), (gui::Size{2, 24}));
    // The place for whatever would come next: 36 + 24.
    EXPECT_EQ(b.nNextPosX, 60);
    EXPECT_EQ(b.nBtnBreite, 24);
    auto* text = static_cast<gui::XbpPushButton*>(b.Symbol[2]);
    EXPECT_EQ(text->caption.str(), "Text");
    // Positions among the strip's children count the separator.
    EXPECT_EQ(b.exist(350), 1);
    EXPECT_EQ(b.exist(0), 3);
    // Positions count from 1, which leaves 0 free to mean "not found".
    EXPECT_EQ(b.exist(999), 0);
}

// A separator is made only when a button was made since the previous separator. In the third case
// button 3 is skipped, so the second separator finds no new button before it and is dropped, which
// gives the same 4, 31, 36 as two separators in a row.
TEST_F(SymbolLeisteTest, SeparatorsWithoutAButtonBeforeThemAndSkippedButtonsLeaveNoTrace) {
    struct Case {
        const char* name;
        std::vector<SymbolElement> els;
        std::vector<int> x;
    };
    const Case cases[] = {
        {"separator first", {separator(), button(1, "a"), button(2, "b")}, {4, 28}},
        {"two separators", {button(1, "a"), separator(), separator(), button(2, "b")}, {4, 31, 36}},
        {"only skipped buttons between",
         {button(1, "a"), separator(), button(3, "c", false), separator(), button(2, "b")},
         {4, 31, 36}},
        {"a skipped button does not move x", {button(1, "a"), button(3, "c", false), button(2, "b")}, {4, 28}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // make() constructs the new bar before the assignment deletes the old one. Resetting first
        // keeps two strips from standing on the dialog together.
        bar.reset();
        SymbolLeiste& b = make(c.els);
        EXPECT_EQ(xs(b), c.x);
        EXPECT_EQ(b.exist(3), 0);
    }
}

TEST_F(SymbolLeisteTest, BitmapButtonsShowTheirPictureAMissingOneNothing) {
    SymbolLeiste& b = make({button(201, "Kommen"), button(0, "Text"), button(99999, "Fehlt")});
    // The cast holds for push buttons only, so an index passed here must not be that of a
    // separator.
    auto face = [&](int i) { return static_cast<QPushButton*>(b.Symbol[size_t(i)]->widget()); };
    EXPECT_FALSE(face(0)->icon().isNull());
    EXPECT_TRUE(face(0)->text().isEmpty());
    EXPECT_TRUE(face(1)->icon().isNull());
    EXPECT_EQ(face(1)->text(), "Text");
    EXPECT_TRUE(face(2)->text().isEmpty());  // an id the program lacks: an empty bitmap
    // A missing picture does not remove the button; it keeps its place and can be found.
    EXPECT_EQ(b.exist(99999), 3);
}

TEST_F(SymbolLeisteTest, PressingAButtonRunsItsBlock) {
    SymbolLeiste& b = make({button(5, "a"), button(6, "b")});
    b.Symbol[1]->handleEvent(gui::xbeP_Activate, {}, {});
    EXPECT_EQ(pressed, std::vector<int>{6});
}

TEST_F(SymbolLeisteTest, EnableAndDisableTheFirstButtonWithTheId) {
    SymbolLeiste& b = make({button(0, "x"), button(7, "a"), button(0, "y")});
    // Two buttons share id 0; the lookup stops at the first, so the third control stays enabled.
    b.disable(0);
    EXPECT_FALSE(b.Symbol[0]->isEnabled());
    EXPECT_TRUE(b.Symbol[2]->isEnabled());
    b.disable(7);
    EXPECT_FALSE(b.Symbol[1]->isEnabled());
    b.enable(7);
    EXPECT_TRUE(b.Symbol[1]->isEnabled());
    b.disable(42);  // no such id: nothing happens
    EXPECT_TRUE(b.Symbol[1]->isEnabled());
}

TEST_F(SymbolLeisteTest, SetCaptionGivesANewIdAndIsAlwaysZero) {
    SymbolLeiste& b = make({button(340, "a"), separator(), button(350, "b")});
    // The result is 0 for a known id as well as for an unknown one (999 below), so a caller cannot
    // tell from it whether a button was found.
    EXPECT_EQ(b.setCaption(350, 360), 0);
    EXPECT_EQ(b.exist(350), 0);
    EXPECT_EQ(b.exist(360), 3);
    const xb::Value& cargo = b.Symbol[2]->cargo;
    ASSERT_TRUE(cargo.isArray());
    // The second entry of the control's cargo still holds the old text: the id changes, the text
    // does not.
    EXPECT_EQ((*cargo.arr())[1].str(), "b");
    EXPECT_EQ(b.setCaption(999, 1), 0);
}

TEST_F(SymbolLeisteTest, RebuildStartsTheRowAgain) {
    SymbolLeiste& b = make({button(1, "a"), separator(), button(2, "b")});
    // A rebuild from a button's own handler.
    auto* first = static_cast<gui::XbpPushButton*>(b.Symbol[0]);
    // The handler replaces the row while the pressed button is still inside handleEvent, so
    // rebuild must cope with removing a control that is in use.
    first->activate = [&](const xb::Value&, const xb::Value&, gui::XbpWindow*) {
        b.rebuild({button(8, "c"), button(9, "d")});
    };
    first->handleEvent(gui::xbeP_Activate, {}, {});
    EXPECT_EQ(xs(b), (std::vector<int>{4, 28}));
    // The old children have left the list as soon as the event returns; no Qt events are processed
    // in between.
    EXPECT_EQ(b.Leiste->childList().size(), 2u);
    EXPECT_EQ(b.exist(2), 0);
    EXPECT_EQ(b.exist(9), 2);
    EXPECT_NE(b.Symbol[1]->widget(), nullptr);
    // The separator rule starts afresh too: the buttons of the former row do not count as standing
    // before this separator, so it is dropped and button 4 begins at 4.
    b.rebuild({separator(), button(4, "e")});
    EXPECT_EQ(xs(b), (std::vector<int>{4}));
    EXPECT_EQ(b.exist(4), 1);
}

TEST_F(SymbolLeisteTest, FollowsTheDialogsWidth) {
    SymbolLeiste& b = make({button(1, "a")});
    dlg->drawingArea()->setSize({500, 320});
    // The test calls size() itself after the area has changed. The strip keeps its height and
    // moves to the new top edge: 320 - 30 = 290.
    b.size();
    EXPECT_EQ(b.Leiste->currentPos(), (gui::Point{0, 290}));
    EXPECT_EQ(b.Leiste->currentSize(), (gui::Size{500, 30}));
}

}  // namespace
}  // namespace pyx::test

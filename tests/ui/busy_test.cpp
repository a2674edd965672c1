/*
 * Drives the progress window InArb the way a long-running job would: create(), start(), then
 * repeated calls of zeige(), which updates texts and bar, handles waiting events and answers 1 to
 * go on or -1 to stop. The tests cover the default texts and place, the modal state that follows
 * from the owner, the bar's length, and the ways to stop.
 */
#include "ui/busy.h"

#include <QAbstractButton>
#include <QWidget>

#include "platform/xbase/codepage.h"
#include "support/uitest.h"

namespace pyx::test {
namespace {

class BusyTest : public UiTest {
protected:
    std::unique_ptr<gui::XbpDialog> caller = makeDialog({500, 400});
    // Declared after caller and therefore destroyed first, while its parent still exists.
    std::unique_ptr<InArb> busy;
    void open(gui::XbpWindow* owner) {
        busy = std::make_unique<InArb>(caller.get(), owner, gui::Point{1, 1});
        busy->create();
        busy->start();
        // Drops what opening the window queued, so that a test meets only the events it causes
        // itself.
        discardEvents();
    }
};

TEST_F(BusyTest, StartShowsDefaultsCentredOverTheParent) {
    open(caller.get());
    EXPECT_EQ(busy->getTitle(), "In Arbeit...");
    EXPECT_EQ(busy->Meldung->getData().str(), "Bitte etwas Geduld...");
    EXPECT_EQ(busy->interior(), (gui::Size{392, 18}));
    const gui::Point cp = caller->currentPos();
    const gui::Size cs = caller->currentSize();
    EXPECT_EQ(busy->currentPos(), (gui::Point{(cs.w - 411) / 2 + cp.x, (cs.h - 186) / 2 + cp.y}));
    EXPECT_EQ(busy->getModalState(), gui::XBP_DISP_MODELESS);  // owner is the parent
}

TEST_F(BusyTest, OwnerOtherThanParentMakesItModal) {
    open(nullptr);
    EXPECT_EQ(busy->getModalState(), gui::XBP_DISP_APPMODAL);
}

TEST_F(BusyTest, BarGrowsShrinksToEmptyAndKeepsTexts) {
    open(caller.get());
    struct Step {
        xb::Value fraction;
        int length;
    };
    // The full bar is 392 long, so 0.5 gives 196. The order matters: going from 294 back to 0.25
    // first empties the bar, and only the next call draws the 98. Values above 1 are not capped
    // (1.5 gives 588); text and negative numbers give 0.
    for (const Step& s : {Step{0.5, 196}, Step{0.75, 294}, Step{0.25, 0}, Step{0.25, 98}, Step{1, 392},
                          Step{1.5, 588}, Step{xb::Value("x"), 0}, Step{-0.1, 0}}) {
        EXPECT_EQ(busy->zeige("", "", s.fraction), 1);
        EXPECT_EQ(busy->barLength(), s.length);
    }
    EXPECT_EQ(busy->getTitle(), "In Arbeit...");
    busy->zeige("Export", "Satz 3", 0.1);
    EXPECT_EQ(busy->getTitle(), "Export");
    EXPECT_EQ(busy->Meldung->getData().str(), "Satz 3");
}

TEST_F(BusyTest, CancelAsksAndStopsOnlyOnYes) {
    open(caller.get());
    {
        BoxAnswerer no;  // No is preselected
        qobject_cast<QAbstractButton*>(busy->BtnCancel->widget())->click();
        int r = 1;
        // The click is handled inside zeige(), possibly not in the first call; the limit of 20
        // ends the loop if no question appears.
        for (int i = 0; i < 20 && no.seen.empty(); ++i) r = busy->zeige("", "", 0.1);
        ASSERT_EQ(no.seen.size(), 1u);
        EXPECT_EQ(r, 1);
        EXPECT_EQ(no.seen[0].icon, QMessageBox::Question);
        EXPECT_EQ(no.seen[0].text.toStdString(), "Der Vorgang ist unvollständig! Wirklich abbrechen?");
    }
    {
        BoxAnswerer yes(QMessageBox::Yes);
        // A close event asks the same question as the button.
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, busy.get());
        int r = 1;
        for (int i = 0; i < 20 && r == 1; ++i) r = busy->zeige("", "", 0.2);
        EXPECT_EQ(r, -1);
        EXPECT_EQ(yes.seen.size(), 1u);
    }
}

TEST_F(BusyTest, QuitStopsWithoutAQuestion) {
    open(caller.get());
    BoxAnswerer boxes;
    gui::PostAppEvent(gui::xbeP_Quit, {}, {}, busy.get());
    int r = 1;
    for (int i = 0; i < 20 && r == 1; ++i) r = busy->zeige("", "", 0.2);
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(boxes.seen.empty());
}

}  // namespace
}  // namespace pyx::test

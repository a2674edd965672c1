// The table entry field with its pop-up list over a real table of 20 names:
// opening, seek as you type, choosing, and what the caller's work areas look
// like afterwards.
#include "ui/dbcombosle.h"

#include <stdlib.h>

#include <filesystem>

#include "platform/dbe/dbe.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "support/temp_dir.h"
#include "support/uitest.h"

namespace pyx::test {
namespace {

// Time stands still until a test moves t, so the gap between two events is an exact number of
// seconds. The date still comes from the clock that was installed when this object was built.
class FakeClock : public xb::Clock {
public:
    // Seconds since midnight: 36000 is 10:00.
    double t = 36000;
    double secondsSinceMidnight() override { return t; }
    xb::Date today() override { return real_.today(); }
    // Returns at once and leaves t alone, so a wait in the code under test costs no time and does
    // not move the clock.
    void sleepHundredths(int) override {}

private:
    // Bound while the fixture is being constructed, before SetUp installs the fake. Bound any
    // later it could refer to the fake itself, and today() would call itself without end.
    xb::Clock& real_ = xb::clock();
};

// Handles the queued toolkit events (the posted keys among them).
void drain() {
    xb::Value a, b;
    gui::XbpWindow* o = nullptr;
    // The bound keeps events that post further events from hanging the test. Qt goes first in each
    // round because its events may queue toolkit events, which the check for pending ones then
    // sees.
    for (int i = 0; i < 200; ++i) {
        processQtEvents(1);
        if (gui::pendingAppEvents() == 0) break;
        int n = gui::AppEvent(a, b, o, 1);
        gui::HandleEvent(o, n, a, b);
    }
}

// The position matters: kNames[i] becomes record i + 1, so Zander is 1, Abel 2, Meyer 3, Kunz 7
// and Roth 20. The tests name these records by number. The names are unsorted so that record order
// and name order give different lists.
const char* const kNames[20] = {"Zander", "Abel",   "Meyer", "Abraham", "Berg",  "Abt",  "Kunz",
                                "Albers", "Brandt", "Abend", "Otto",    "Abbas", "Lang", "Ahrens",
                                "Dorn",   "Acker",  "Fuchs", "Baum",    "Abele", "Roth"};

// Keeps two work areas open: the listed table and another one that is current when a test begins.
// That way a pop-up that leaves the wrong area, order or record behind shows up in
// expectCallerStateBack.
class DbComboSLETest : public UiTest {
protected:
    void SetUp() override {
        xb::setClock(&clock);
        const std::string tmpl = pyx::test::makeTempDir("pyx-dbcombosle-");
        ASSERT_FALSE(tmpl.empty());
        dir = std::string(tmpl) + "/";
        // NAME is 12 wide, so a value taken from the table carries trailing blanks: Abel comes
        // back with eight of them. Hence the many rtrim calls in the checks.
        dbe::DBCREATE(dir + "NAMEN.DBF", dbe::Structure{{"NR", 'N', 3, 0}, {"NAME", 'C', 12, 0}});
        dbe::DBUSEAREA(true, "", dir + "NAMEN.DBF", "NA", true);
        for (int i = 0; i < 20; ++i) {
            dbe::DBAPPEND();
            dbe::fieldPut("NR", xb::Value(i + 1));
            dbe::fieldPut("NAME", xb::Value(kNames[i]));
        }
        dbe::DBCOMMIT();
        dbe::DBCREATEINDEX(dir + "NAMENR.NTX", "NR");
        dbe::DBCREATEINDEX(dir + "NAMENA.NTX", "UPPER(NAME)");
        // Clearing the list first makes the order numbers depend only on the next two lines:
        // NAMENR is order 1 and NAMENA order 2, which is what nOrder refers to.
        dbe::ORDLISTCLEAR();
        dbe::ORDLISTADD(dir + "NAMENR.NTX");
        dbe::ORDLISTADD(dir + "NAMENA.NTX");
        dbe::ordSetFocus(1);  // the caller's own order: numbers
        dbe::DBGOTO(7);       // and its own record
        listed = dbe::SELECT();
        // The caller works in another table meanwhile.
        dbe::DBCREATE(dir + "ANDERE.DBF", dbe::Structure{{"X", 'C', 5, 0}});
        dbe::DBUSEAREA(true, "", dir + "ANDERE.DBF", "AN", true);
        callerArea = dbe::SELECT();

        dlg = makeDialog({400, 300});
        dlg->setPos({100, 300});
        field = new VykDbComboSLE(dlg->drawingArea(), nullptr, gui::Point{20, 200}, gui::Size{160, 22});
        field->nWorkarea = listed;
        field->nOrder = 2;
        field->cFldName = "NAME";
        // The index key is UPPER(NAME), so the typed text has to be raised to capitals too. Typing
        // "al" seeks "AL" and finds Albers.
        field->bSeekConvert = [](const std::string& s) { return xb::Value(xb::upper(s)); };
        field->bValid = [this](const xb::Value&, const xb::Value&, gui::XbpWindow*) { ++validated; };
        field->create();
        next = new gui::XbpSLE(dlg->drawingArea(), nullptr, gui::Point{20, 100}, gui::Size{160, 22});
        next->create();
        field->setData(xb::Value(""));
        // The dialog is the active window before the tests begin.
        QWidget* win = dlg->widget()->window();
        win->activateWindow();
        // Activation is answered by the window system some time later, so events are pumped until
        // it arrives, for at most 200 rounds. The focus is set only after that.
        for (int i = 0; i < 200 && !win->isActiveWindow(); ++i) processQtEvents(1);
        gui::SetAppFocus(field);
        drain();
    }
    void TearDown() override {
        // The dialog goes while its tables are still open, and the tables are closed before their
        // files are removed. The clock is taken out last, before the fixture member it points to
        // is destroyed.
        dlg.reset();
        UiTest::TearDown();
        dbe::DBCLOSEALL();
        std::filesystem::remove_all(dir);
        xb::setClock(nullptr);
    }
    // Finds the area by its number and leaves the current selection alone, so a check cannot
    // disturb the state it is checking. The listed table must be open.
    dbe::WorkArea& listedArea() { return *dbe::workspace().findArea(listed); }
    std::string listedName() { return xb::rtrim(listedArea().get("NAME").str()); }
    void key(gui::XbpWindow* w, int k) {
        // The event goes straight to the handler of w, whatever has the focus. Draining afterwards
        // lets everything the key has posted take effect before the next check.
        w->handleEvent(gui::xbeP_Keyboard, xb::Value(k), {});
        drain();
    }
    void typeInField(const std::string& s) {
        // The cast keeps characters above 127 from turning into negative key codes. Each character
        // is drained by itself, so the list reacts to every one of them as it does to real typing.
        for (char c : s) key(field, static_cast<unsigned char>(c));
    }
    // Only for an open pop-up, since oBrowse is null once it is closed. Rows and columns count
    // from 1.
    std::string firstRow() { return xb::rtrim(field->oBrowse->cellText(1, 1)); }
    // The record number is 7 when the list was closed without a choice, otherwise that of the
    // chosen name. It also expects no filter, so a test that sets one for the caller has to check
    // the parts itself.
    void expectCallerStateBack(int64_t recno) {
        EXPECT_EQ(dbe::SELECT(), callerArea);
        EXPECT_EQ(listedArea().ordNumber(), 1);
        EXPECT_EQ(listedArea().recNo(), recno);
        EXPECT_EQ(listedArea().filterText(), "");
    }

    FakeClock clock;
    std::string dir;
    int listed = 0, callerArea = 0;
    int validated = 0;
    std::unique_ptr<gui::XbpDialog> dlg;
    VykDbComboSLE* field = nullptr;
    gui::XbpSLE* next = nullptr;
};

TEST_F(DbComboSLETest, TypingABMarksTheFirstKeyFromABAndEnterWritesTheValue) {
    key(field, gui::xbeK_F4);
    ASSERT_TRUE(field->IsOpen);
    ASSERT_NE(field->oBrowse, nullptr);
    // While open the listed table is current, in the list's order.
    EXPECT_EQ(dbe::SELECT(), listed);
    EXPECT_EQ(listedArea().ordNumber(), 2);
    // The caller stood on Kunz, but with an order of its own the list begins at the smallest key.
    EXPECT_EQ(firstRow(), "Abbas");
    typeInField("A");
    typeInField("B");
    EXPECT_EQ(field->editBuffer(), "AB");
    EXPECT_EQ(field->Suchbegriff(), "AB");
    // ABBAS is the first key from A on and also from AB on, so the second letter leaves the record
    // where it was.
    EXPECT_EQ(listedName(), "Abbas");
    typeInField("E");
    EXPECT_EQ(listedName(), "Abel");  // ABE: the first key from ABE on
    EXPECT_EQ(firstRow(), "Abel");
    // This backspace goes to the field, not to the browse: the text gets shorter while the search
    // text stays. In the browse the same key shortens the search text itself.
    key(field, gui::xbeK_BS);
    // AB does not differ from the search text ABE: no new seek.
    EXPECT_EQ(field->Suchbegriff(), "ABE");
    EXPECT_EQ(listedName(), "Abel");

    key(field->oBrowse, gui::xbeK_ENTER);
    EXPECT_FALSE(field->IsOpen);
    EXPECT_EQ(field->oBrowse, nullptr);
    // The value with its blanks, and both change flags.
    EXPECT_EQ(field->editBuffer(), "Abel        ");
    EXPECT_TRUE(field->changed);
    // The class has a changed member of its own that hides the one of its base, so the base's flag
    // needs the qualified name.
    EXPECT_TRUE(field->gui::XbpSLE::changed);
    // Work area and order are back; the table stays on the chosen record.
    expectCallerStateBack(2);
}

TEST_F(DbComboSLETest, ClosingWithoutAChoicePutsTheRecordBack) {
    key(field, gui::xbeK_ALT_DOWN);
    ASSERT_TRUE(field->IsOpen);
    typeInField("Ro");
    // Roth is record 20. The close below must bring the table back from there to 7.
    EXPECT_EQ(listedName(), "Roth");
    key(field, gui::xbeK_ALT_UP);
    EXPECT_FALSE(field->IsOpen);
    expectCallerStateBack(7);
    // The typed text stays in the field although no value was taken, and it does not count as a
    // change.
    EXPECT_EQ(field->editBuffer(), "Ro");
    EXPECT_FALSE(field->changed);
    // Alt+Down twice: open, then closed again.
    key(field, gui::xbeK_ALT_DOWN);
    key(field, gui::xbeK_ALT_DOWN);
    EXPECT_FALSE(field->IsOpen);
    expectCallerStateBack(7);
}

TEST_F(DbComboSLETest, KeysTypedInTheBrowseSeekAndReachTheField) {
    key(field, gui::xbeK_F4);
    ASSERT_TRUE(field->IsOpen);
    key(field->oBrowse, 'a');
    key(field->oBrowse, 'l');
    EXPECT_EQ(field->Suchbegriff(), "al");
    EXPECT_EQ(field->editBuffer(), "al");
    EXPECT_EQ(listedName(), "Albers");
    // The space neither changes the search text nor seeks.
    key(field->oBrowse, ' ');
    EXPECT_EQ(field->Suchbegriff(), "al");
    // Backspace in the browse shortens the search text and seeks again.
    key(field->oBrowse, gui::xbeK_BS);
    EXPECT_EQ(field->Suchbegriff(), "a");
    EXPECT_EQ(field->editBuffer(), "a");
    EXPECT_EQ(listedName(), "Abbas");
    key(field->oBrowse, gui::xbeK_F4);  // the pop-up window's key
    EXPECT_FALSE(field->IsOpen);
    expectCallerStateBack(7);
}

TEST_F(DbComboSLETest, ASeekWithoutAMatchMovesToTheNextGreaterKeyWithoutRefresh) {
    key(field, gui::xbeK_F4);
    typeInField("Ab");
    const std::string shown = firstRow();
    typeInField("x");
    // No key begins with ABX. The next one after ABT is ACKER, so the table stands there while the
    // browse still draws the rows of the seek for Ab.
    EXPECT_EQ(listedName(), "Acker");
    EXPECT_EQ(firstRow(), shown);
}

TEST_F(DbComboSLETest, ChoosingTheSameOrALeadingPartIsNoChange) {
    field->setData(xb::Value("Abelmann"));
    key(field, gui::xbeK_F4);
    typeInField("");
    // The field holds "Abelmann"; the highlight is on Abel... after a seek.
    ASSERT_TRUE(field->IsOpen);
    // Seeks in the table directly instead of typing, so the field still holds "Abelmann" when the
    // value is taken.
    listedArea().seek(xb::Value("ABEL"), true);
    field->closeListbox(true);
    drain();
    // The shorter value replaces the text, yet neither flag is set, because Abel is how Abelmann
    // begins.
    EXPECT_EQ(xb::rtrim(field->editBuffer()), "Abel");
    EXPECT_FALSE(field->changed);
    EXPECT_FALSE(field->gui::XbpSLE::changed);
}

TEST_F(DbComboSLETest, TheListFilterRestrictsTheRowsAndTheCallersFilterComesBack) {
    listedArea().setFilter("NR > 2");
    // fieldGet reads the current area. This works because the listed table is selected while the
    // pop-up is open.
    field->bListFilter = [] { return dbe::fieldGet("NAME").str()[0] == 'B'; };
    key(field, gui::xbeK_F4);
    ASSERT_TRUE(field->IsOpen);
    EXPECT_EQ(firstRow(), "Baum");
    EXPECT_EQ(xb::rtrim(field->oBrowse->cellText(2, 1)), "Berg");
    EXPECT_EQ(xb::rtrim(field->oBrowse->cellText(3, 1)), "Brandt");
    // Baum, Berg and Brandt are records 18, 5 and 9. They all have an NR above 2 as well, so the
    // caller's filter would take none of them away.
    EXPECT_EQ(field->oBrowse->shownRows(), 3);
    key(field->oBrowse, gui::xbeK_ENTER);
    EXPECT_EQ(xb::rtrim(field->editBuffer()), "Baum");
    EXPECT_EQ(listedArea().filterText(), "NR > 2");
}

TEST_F(DbComboSLETest, EnterOnAnEmptyListTakesNothing) {
    field->setData(xb::Value("Otto"));
    // No record passes, so there is no row whose value Enter could take. It only closes the list,
    // and the record goes back to 7.
    field->bListFilter = [] { return false; };
    key(field, gui::xbeK_F4);
    ASSERT_TRUE(field->IsOpen);
    key(field->oBrowse, gui::xbeK_ENTER);
    EXPECT_FALSE(field->IsOpen);
    EXPECT_EQ(field->editBuffer(), "Otto");
    EXPECT_FALSE(field->changed);
    expectCallerStateBack(7);
}

TEST_F(DbComboSLETest, TabInThePopUpTakesTheValueAndMovesOn) {
    key(field, gui::xbeK_F4);
    typeInField("Zan");
    key(field->oBrowse, gui::xbeK_TAB);
    EXPECT_FALSE(field->IsOpen);
    EXPECT_EQ(xb::rtrim(field->editBuffer()), "Zander");
    // Zander is record 1. Tab counts as a choice, so the table stays there and does not return to
    // 7.
    expectCallerStateBack(1);
}

TEST_F(DbComboSLETest, ThePullButtonTogglesAndIgnoresThePressRightAfterAFocusLoss) {
    field->oPullBtn->handleEvent(gui::xbeP_Activate, {}, {});
    ASSERT_TRUE(field->IsOpen);
    // A click elsewhere takes the display focus from the pop-up.
    field->Listbox->handleEvent(gui::xbeP_KillDisplayFocus, {}, {});
    EXPECT_FALSE(field->IsOpen);
    // The close caused by the focus loss notes its time. The values can be compared exactly
    // because the clock stands still.
    EXPECT_EQ(field->nIgnoreBtn, clock.t);
    // In real use the click on the button first takes the focus from the pop-up and then activates
    // the button. Without the pause that one click would close the list and open it again.
    clock.t += 0.3;  // the button's own activation comes right after
    field->oPullBtn->handleEvent(gui::xbeP_Activate, {}, {});
    EXPECT_FALSE(field->IsOpen);
    // Now 1.3 seconds after the focus loss, which is late enough to count as a new press.
    clock.t += 1;
    field->oPullBtn->handleEvent(gui::xbeP_Activate, {}, {});
    EXPECT_TRUE(field->IsOpen);
    field->oPullBtn->handleEvent(gui::xbeP_Activate, {}, {});
    EXPECT_FALSE(field->IsOpen);
    expectCallerStateBack(7);
}

TEST_F(DbComboSLETest, TheSizeButtonEnlargesAndRestores) {
    key(field, gui::xbeK_F4);
    ASSERT_TRUE(field->IsOpen);
    const gui::Point normal = field->Listbox->currentPos();
    EXPECT_EQ(field->Listbox->currentSize().h, 200);
    field->ListboxBtn->handleEvent(gui::xbeP_Activate, {}, {});
    drain();
    const int deskH = gui::AppDesktop()->currentSize().h;
    // Enlarged, the pop-up keeps its width and leaves 40 free at the bottom and at the top. On a
    // desktop 1000 high it would be 920 high and reach from 40 to 960.
    EXPECT_EQ(field->Listbox->currentSize(), (gui::Size{160, deskH - 80}));
    EXPECT_EQ(field->Listbox->currentPos().y, 40);
    EXPECT_EQ(field->ListboxBtn->caption.str(), "^");
    // Sent to the pop-up window, Alt+Down switches the size back. Sent to the field it would close
    // the list.
    key(field->Listbox, gui::xbeK_ALT_DOWN);  // as if the button were pressed
    EXPECT_EQ(field->Listbox->currentSize().h, 200);
    EXPECT_EQ(field->Listbox->currentPos(), normal);
    EXPECT_EQ(field->ListboxBtn->caption.str(), "v");
}

TEST_F(DbComboSLETest, ThePopUpHangsBelowTheFieldOrStandsAboveIt) {
    gui::Point below = field->ListBoxPos({160, 200});
    dlg->setPos({100, 0});
    // The field's bottom now lies 200 up the screen: a pop-up of 200 still
    // hangs below it, overlapping the field by 4; a taller one stands above.
    gui::Point equal = field->ListBoxPos({160, 200});
    // Positions count from the bottom of the screen: 200 for the field's lower edge, minus the
    // height of 200, plus the overlap of 4.
    EXPECT_EQ(equal.y, 4);
    gui::Point above = field->ListBoxPos({160, 201});
    // One more in height and the pop-up moves above: lower edge 200, field height 22, gap 4, so
    // 226. Hanging at 204 - 201 = 3 would still be on the screen, so the overlap is not counted
    // when the room is judged.
    EXPECT_EQ(above.y, 200 + 22 + 4);
    EXPECT_EQ(above.x, below.x);
    EXPECT_EQ(below.y, equal.y + 300);
}

TEST_F(DbComboSLETest, WithoutAnOrderTheListStartsAtTheCurrentRecordAndNeverSeeks) {
    // Zero means no order for the list: the table keeps the caller's order by number, and the
    // typed text has no key to be sought by.
    field->nOrder = 0;
    key(field, gui::xbeK_F4);
    ASSERT_TRUE(field->IsOpen);
    EXPECT_EQ(listedArea().ordNumber(), 1);
    EXPECT_EQ(firstRow(), "Kunz");  // record 7
    typeInField("Ab");
    EXPECT_EQ(listedName(), "Kunz");
    key(field, gui::xbeK_F4);
    expectCallerStateBack(7);
}

TEST_F(DbComboSLETest, WithoutAWorkAreaNumberTheCurrentTableIsListed) {
    field->nWorkarea = 0;
    field->nOrder = 0;
    // The listed table has to be current before the key is sent, since with nWorkarea 0 the field
    // takes whatever area is selected at that moment.
    dbe::DBSELECTAREA(listed);
    dbe::DBGOTO(3);  // Meyer
    key(field, gui::xbeK_F4);
    ASSERT_TRUE(field->IsOpen);
    EXPECT_EQ(firstRow(), "Meyer");
    key(field->oBrowse, gui::xbeK_ENTER);
    EXPECT_EQ(xb::rtrim(field->editBuffer()), "Meyer");
    EXPECT_EQ(dbe::SELECT(), listed);
    EXPECT_EQ(listedArea().ordNumber(), 1);
    // With nothing open in the current area there is nothing to list.
    dbe::DBSELECTAREA(0);
    // DBSELECTAREA(0) has picked an unused area. Its number is kept to show that the refused
    // opening leaves the selection alone.
    const int empty = dbe::SELECT();
    key(field, gui::xbeK_F4);
    EXPECT_FALSE(field->IsOpen);
    EXPECT_EQ(dbe::SELECT(), empty);
    EXPECT_EQ(xb::rtrim(field->editBuffer()), "Meyer");
}

TEST_F(DbComboSLETest, TheValidBlockRunsWhenTheFocusLeavesForAnotherControl) {
    // The focus is moved before the loss is reported, so that the handler finds the new owner of
    // the focus already in place.
    gui::SetAppFocus(next);
    field->handleEvent(gui::xbeP_KillInputFocus, {}, {});
    EXPECT_EQ(validated, 1);
    // The button belongs to the field, so going there is not leaving it and the count stays at 1.
    // This part is checked only if the button really took the focus.
    gui::SetAppFocus(field->oPullBtn);
    processQtEvents();
    if (gui::SetAppFocus() == field->oPullBtn) {
        field->handleEvent(gui::xbeP_KillInputFocus, {}, {});
        EXPECT_EQ(validated, 1);
    }
}

TEST_F(DbComboSLETest, TheFocusKeyKeepsTheFieldAndDoesNotReachIt) {
    field->setData(xb::Value("Abc"));
    key(field, VykDbComboSLE::kFocusKey);
    // The key is swallowed: had it been passed on as a character, the text would have changed.
    EXPECT_EQ(field->editBuffer(), "Abc");
}

}  // namespace
}  // namespace pyx::test

// The user groups dialog on a pyxsetup directory: what it lists, how names
// are added and renamed, what a save writes to GR, and where it opens again.
#include "users/groups.h"

#include <QMessageBox>
#include <QTableWidget>
#include <QTextBrowser>

#include <tuple>

#include "app/helpcalls.h"
#include "dialogs/browsecols.h"
#include "dialogs/confirm.h"
#include "groups_env.h"
#include "ui/placement.h"
#include "ui/toolbar.h"
#include "ui/vykbrowse.h"
#include "users/groupdelete.h"

namespace pyx::test {
namespace {

using users::Benutzergruppen;

// Works on the dialog as a user would, with keys and clicks, and compares three things: the rows
// held in aGrpSort, the edit field beside the list, and the records of GR read back from the file.
class GroupsDialog : public UsersTest {
protected:
    void SetUp() override {
        UsersTest::SetUp();
        users::registerGroupFunctions();
    }
    void TearDown() override {
        if (Benutzergruppen* d = users::shownGroupsDialog()) {
            // Without this a test that leaves changes behind would end in the question about
            // saving, and the dialog would still be open when the base class closes the tables.
            d->sollSpeichern = false;
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, d);
            serve(200, [] { return users::shownGroupsDialog() == nullptr; });
        }
        UsersTest::TearDown();
    }
    // Returns null when no dialog came up, so callers check the result before they use it.
    Benutzergruppen* open() {
        app::Gruppen();
        serve(100);
        return users::shownGroupsDialog();
    }
    // Taken from the dialog's sorted array and not from the cells on the screen, so rows scrolled
    // out of view are included.
    static std::vector<std::string> rows(Benutzergruppen* d) {
        std::vector<std::string> r;
        for (const xb::Value& v : *d->aGrpSort.arr()) r.push_back(v.str());
        return r;
    }
    static int row(Benutzergruppen* d) { return int((*d->browse->cargo.arr())[0].num()); }
    // exist gives a position counted from 1, while Symbol is indexed from 0; a result of 0 means
    // there is no such button and counts as not enabled.
    static bool saveEnabled(Benutzergruppen* d) {
        const int i = d->Symbolleiste->exist(users::kGrpSave);
        return i > 0 && VYKsymbolleiste::recordOf(d->Symbolleiste->Symbol[size_t(i) - 1])->enabled;
    }
    void ctrl(Benutzergruppen* d, Qt::Key k) { key(d->browse, k, Qt::ControlModifier, 100); }
    // Puts the browse on the row of group g.
    void goToGroup(Benutzergruppen* d, int g) {
        // Looks the row up by group number, since sorting by name moves rows about. Serving
        // afterwards lets the edit field follow the cursor. A group that is not listed leaves the
        // cursor where it was.
        const auto r = rows(d);
        for (size_t i = 0; i < r.size(); ++i)
            if (users::rowGroup(r[i]) == g) (*d->browse->cargo.arr())[0] = xb::Value(int(i + 1));
        d->browse->refreshAll();
        serve(30);
    }
};

TEST_F(GroupsDialog, FirstOpeningListsAllAsGroupOneCentredOverTheMainWindow) {
    Benutzergruppen* d = open();
    ASSERT_NE(d, nullptr);
    // The group records are still blank here, so this one row does not come from a name stored in
    // GR.
    EXPECT_EQ(rows(d), std::vector<std::string>{users::groupRow("Alle", 1)});
    EXPECT_EQ(d->browse->cellText(1, 1), xb::padr("Alle", 30));
    EXPECT_EQ(row(d), 1);
    EXPECT_EQ(BroGetColWidth(d->browse), std::vector<int>{338});
    EXPECT_FALSE(saveEnabled(d));
    EXPECT_EQ(d->drawingArea()->currentSize(), (gui::Size{367, 437}));
    const gui::Point c = ZENTRPOS(d, main.get());
    EXPECT_NEAR(d->currentPos().x, c.x, 1) << "centred over the main window";
    EXPECT_NEAR(d->currentPos().y, c.y, 1);
    EXPECT_EQ(d->getTitle(), llr("BENGRP_FT_I"));
    EXPECT_EQ(d->getModalState(), gui::XBP_DISP_APPMODAL);
    EXPECT_EQ(d->Gr_Bearb->editBuffer(), "Alle");
}

// F1 typed into the groups list opens the dialog's help page through the
// program's help object, in the language the program runs in.
TEST_F(GroupsDialog, F1InTheListOpensTheGroupsPageInTheProgramsLanguage) {
    gui::XbpHelp* help = app::AUFRUFHILFE(app::HELP_FILE, app::HELP_TITLE);
    for (const auto& [library, page, heading] :
         {std::tuple{"ZELng_DE.DLL", "/DE/pyxhilfe/ben_grupp.htm", "Benutzergruppen"},
          std::tuple{"ZELng_EN.DLL", "/EN/pyxhilfe/ben_grupp.htm", "User groups"}}) {
        // The library is loaded before the dialog opens, so that dialog and help page are both met
        // in the language of this round.
        c_LangDll = library;
        ASSERT_TRUE(LangDllLoad());
        Benutzergruppen* d = open();
        ASSERT_NE(d, nullptr);
        const std::vector<std::string> before = rows(d);
        key(d->browse, Qt::Key_F1, Qt::NoModifier, 100);
        const std::string shown = help->shownPage();
        // Guards the substr below: with a shorter path the start position would wrap round to a
        // huge value and substr would throw.
        ASSERT_GE(shown.size(), std::string(page).size()) << library;
        EXPECT_EQ(shown.substr(shown.size() - std::string(page).size()), page) << library;
        ASSERT_NE(help->window(), nullptr);
        EXPECT_TRUE(help->window()->isVisible());
        auto* browser = help->window()->findChild<QTextBrowser*>();
        ASSERT_NE(browser, nullptr);
        EXPECT_TRUE(browser->toPlainText().startsWith(QString::fromUtf8(heading))) << library;
        EXPECT_EQ(users::shownGroupsDialog(), d) << "the dialog stays open";
        EXPECT_EQ(rows(d), before) << "F1 changes nothing";
        // Hidden again so that the visibility check of the second round cannot pass on the window
        // left from the first.
        help->window()->hide();
        d->sollSpeichern = false;
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, d);
        serve(200, [] { return users::shownGroupsDialog() == nullptr; });
    }
}

TEST_F(GroupsDialog, NewNameTakesTheLowestFreeNumberAndTheSaveWritesIt) {
    // Leaves record 2 blank but in use, and record 4 blank and not in use. The new group must take
    // 2, not the number after the last one.
    nameGroups(3);
    freeGroup(2);
    {
        // Group 2 was deleted earlier: its number is the lowest free one.
        Benutzergruppen* d = open();
        ASSERT_NE(d, nullptr);
        ctrl(d, Qt::Key_N);
        EXPECT_EQ(gui::SetAppFocus(), d->Gr_Bearb);
        EXPECT_EQ(d->Gr_Bearb->editBuffer(), " " + llr("IC_NEU_TN"));
        EXPECT_EQ(d->status->caption.str(), llr("GRPNEU_I"));
        typeText(d->Gr_Bearb, "Verkauf");
        key(d->Gr_Bearb, Qt::Key_Tab, Qt::NoModifier, 150);
        // The rows are sorted by name, so the new group stands last although its number is 2. The
        // typed text has replaced the placeholder that Ctrl+N put into the field.
        EXPECT_EQ(rows(d), (std::vector<std::string>{users::groupRow("G1", 1), users::groupRow("G3", 3),
                                                      users::groupRow("Verkauf", 2)}));
        EXPECT_EQ(row(d), 3) << "the new group is the current row";
        EXPECT_TRUE(saveEnabled(d));
        EXPECT_EQ(d->status->caption.str(), "");
        // groupTable counts from 0, so index 1 is group 2.
        EXPECT_EQ(groupTable()[1], (std::pair<std::string, bool>{"", true})) << "GR unchanged before the save";
        ctrl(d, Qt::Key_S);
        EXPECT_FALSE(saveEnabled(d));
    }
    const auto gr = groupTable();
    ASSERT_EQ(gr.size(), 128u);
    EXPECT_EQ(gr[1], (std::pair<std::string, bool>{"Verkauf", true}));
    EXPECT_EQ(gr[2], (std::pair<std::string, bool>{"G3", true}));
    // Record 4 stays untouched, which shows that the save did not mark a number beyond the groups
    // in use.
    EXPECT_EQ(gr[3], (std::pair<std::string, bool>{"", false}));
}

TEST_F(GroupsDialog, RenameKeepsTheNumberAndAnEmptyNameIsRefused) {
    nameGroups(3);
    Benutzergruppen* d = open();
    ASSERT_NE(d, nullptr);
    goToGroup(d, 2);
    EXPECT_EQ(d->Gr_Bearb->editBuffer(), "G2");
    {
        BoxAnswerer boxes;
        gui::SetAppFocus(d->Gr_Bearb);
        serve(30);
        // "G2" has two characters, so 1 to 3 marks the whole name and the Backspace empties the
        // field. Leaving the field with Tab is what sets off the check.
        d->Gr_Bearb->setMarked(1, 3);
        QTest::keyClick(d->Gr_Bearb->widget(), Qt::Key_Backspace);
        serve(30);
        key(d->Gr_Bearb, Qt::Key_Tab, Qt::NoModifier, 200);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text.toStdString(), xb::cp850ToUtf8(llr("GRPLEER_I")));
    }
    EXPECT_EQ(rows(d)[1], users::groupRow("G2", 2)) << "the refused rename changed nothing";
    EXPECT_FALSE(saveEnabled(d));
    ctrl(d, Qt::Key_S);  // disabled: nothing written
    EXPECT_EQ(groupTable()[1], (std::pair<std::string, bool>{"G2", true}));

    goToGroup(d, 2);
    gui::SetAppFocus(d->Gr_Bearb);
    serve(30);
    d->Gr_Bearb->setMarked(1, 3);
    typeText(d->Gr_Bearb, "Aaa");
    key(d->Gr_Bearb, Qt::Key_Tab, Qt::NoModifier, 150);
    // "Aaa" sorts before "G1", so the group moves from the second row to the first. Its number
    // stays 2, and the save therefore writes to index 1 of the table.
    EXPECT_EQ(rows(d)[0], users::groupRow("Aaa", 2)) << "renamed, sorted first, same number";
    EXPECT_EQ(row(d), 1);
    ctrl(d, Qt::Key_S);
    EXPECT_EQ(groupTable()[1], (std::pair<std::string, bool>{"Aaa", true}));
}

// A new name typed over a row's name, then a click into another row of the
// list: the question comes before the list moves, whatever the order in which
// the click and the leave of the field arrive. Yes renames the group the name
// was typed over, No keeps every name.
TEST_F(GroupsDialog, AClickIntoTheListAfterARenameAsksAboutTheGroupTypedOver) {
    nameGroups(3);
    // Each round closes without saving, so the second one again finds G1, G2 and G3 in GR.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        Benutzergruppen* d = open();
        ASSERT_NE(d, nullptr);
        goToGroup(d, 2);
        gui::SetAppFocus(d->Gr_Bearb);
        serve(30);
        d->Gr_Bearb->setMarked(1, 3);
        typeText(d->Gr_Bearb, "Lager");
        auto* t = qobject_cast<QTableWidget*>(d->browse->widget());
        ASSERT_NE(t, nullptr);
        // Another line of the list than the one the cursor stands on.
        const int line = d->browse->rowPos() == t->rowCount() ? 0 : t->rowCount() - 1;
        const QRect other(t->columnViewportPosition(0), t->rowViewportPosition(line), t->columnWidth(0),
                          t->rowHeight(line));
        ASSERT_TRUE(t->rowCount() >= 2 && other.isValid());
        {
            BoxAnswerer boxes(yes ? QMessageBox::Yes : QMessageBox::No);
            QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, other.center());
            serve(200);
            ASSERT_EQ(boxes.seen.size(), 1u) << "the typed name is not dropped without the question";
            EXPECT_EQ(boxes.seen[0].text.toStdString(), xb::cp850ToUtf8(llr("GRPDATUEB_I")));
        }
        // Checked after either answer: the click has moved the table's own marking, which must not
        // drift away from the browse's cursor.
        EXPECT_EQ(t->currentRow() + 1, d->browse->rowPos()) << "the marked line is the cursor's";
        const auto r = rows(d);
        if (yes) {
            // Yes must rename group 2, the one the cursor stood on while typing, and not the group
            // of the clicked line. "Lager" then sorts behind "G3".
            EXPECT_EQ(r, (std::vector<std::string>{users::groupRow("G1", 1), users::groupRow("G3", 3),
                                                    users::groupRow("Lager", 2)}));
            EXPECT_TRUE(saveEnabled(d));
        } else {
            EXPECT_EQ(r, (std::vector<std::string>{users::groupRow("G1", 1), users::groupRow("G2", 2),
                                                    users::groupRow("G3", 3)}));
            EXPECT_FALSE(saveEnabled(d));
        }
        d->sollSpeichern = false;
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, d);
        serve(200, [] { return users::shownGroupsDialog() == nullptr; });
    }
}

TEST_F(GroupsDialog, FirstLetterSearchMovesTheRow) {
    nameGroups(1);
    {
        int area = 0;
        OpenArgs o;
        o.nArea = &area;
        ASSERT_GE(GR_USE(true, o), 1);
        const char* names[] = {"Einkauf", "verkauf", "Lager"};
        for (int k = 2; k <= 4; ++k) {
            dbe::DBGOTO(k);
            ASSERT_TRUE(REC_LOCK(1));
            // names starts with group 2, hence k - 2: group 2 is Einkauf, 3 is verkauf and 4 is
            // Lager.
            dbe::fieldPut("Gruppe", xb::Value(names[k - 2]));
            dbe::fieldPut("InVw", xb::Value(true));
            DBCU();
        }
        OpenArgs c;
        c.nArea = area;
        GR_USE(false, c);
    }
    Benutzergruppen* d = open();
    ASSERT_NE(d, nullptr);
    // Plain character order: capitals before small letters.
    ASSERT_EQ(rows(d)[3], users::groupRow("verkauf", 3));
    // The rows are Einkauf, G1, Lager, verkauf. V finds the small "verkauf" in row 4, so case does
    // not matter; L goes up to row 3; nothing starts with X, so the cursor stays on 3; E goes to
    // row 1. The cases depend on this order.
    struct Case {
        Qt::Key k;
        int row;
    } cases[] = {{Qt::Key_V, 4}, {Qt::Key_L, 3}, {Qt::Key_X, 3}, {Qt::Key_E, 1}};
    for (const Case& c : cases) {
        key(d->browse, c.k);
        EXPECT_EQ(row(d), c.row) << char(c.k);
    }
    EXPECT_EQ(d->Gr_Bearb->editBuffer(), "Einkauf") << "the field follows the row";
}

TEST_F(GroupsDialog, AfterAnInsertAndAFirstLetterSearchTheRowsAboveStayInView) {
    nameGroups(3);
    Benutzergruppen* d = open();
    ASSERT_NE(d, nullptr);
    // Reads the first four lines as the browse shows them, unlike rows, which reads the array. An
    // insert that scrolled the earlier rows away would show only here.
    auto shown = [d] {
        std::vector<std::string> r;
        for (int i = 1; i <= 4; ++i) r.push_back(xb::rtrim(d->browse->cellText(i, 1)));
        return r;
    };
    const std::vector<std::string> all = {"G1", "G2", "G3", "Vertrieb"};
    ctrl(d, Qt::Key_N);
    typeText(d->Gr_Bearb, "Vertrieb");
    key(d->Gr_Bearb, Qt::Key_Tab, Qt::NoModifier, 150);
    ASSERT_EQ(row(d), 4);
    EXPECT_EQ(shown(), all) << "the new last row shown below the others";
    EXPECT_EQ(d->browse->rowPos(), 4);
    // G leads away from the last row and V back to it, so the view has to survive a move in both
    // directions.
    key(d->browse, Qt::Key_G);
    key(d->browse, Qt::Key_V);
    ASSERT_EQ(row(d), 4);
    EXPECT_EQ(shown(), all);
    EXPECT_EQ(d->Gr_Bearb->editBuffer(), "Vertrieb");
}

TEST_F(GroupsDialog, SavedDeletionsKeepMiddleNumbersInUseAndFreeTheEnd) {
    nameGroups(4);
    // Answers the security question with its first button, so that each Delete goes through.
    setSicherHook([](const std::vector<gui::XbpPushButton*>& bs) { bs[0]->activate({}, {}, bs[0]); });
    Benutzergruppen* d = open();
    ASSERT_NE(d, nullptr);
    // Deleting group 2 moves group 4 from the fourth row to the third; goToGroup searches again
    // each time and so still finds it.
    for (int g : {2, 4}) {
        goToGroup(d, g);
        key(d->browse, Qt::Key_Delete, Qt::NoModifier, 100);
    }
    EXPECT_EQ(rows(d), (std::vector<std::string>{users::groupRow("G1", 1), users::groupRow("G3", 3)}));
    EXPECT_TRUE(saveEnabled(d));
    ctrl(d, Qt::Key_S);
    const auto gr = groupTable();
    EXPECT_EQ(gr[0], (std::pair<std::string, bool>{"G1", true}));
    // Group 3 above it is still in use, so number 2 keeps its mark with a blank name. Number 4 has
    // no group in use behind it and loses the mark.
    EXPECT_EQ(gr[1], (std::pair<std::string, bool>{"", true})) << "a number in the middle stays in use";
    EXPECT_EQ(gr[2], (std::pair<std::string, bool>{"G3", true}));
    EXPECT_EQ(gr[3], (std::pair<std::string, bool>{"", false})) << "the last number is free again";
}

TEST_F(GroupsDialog, EscWithChangesAsksAndASecondOpeningComesWhereTheFirstWasLeft) {
    nameGroups(2);
    Benutzergruppen* d = open();
    ASSERT_NE(d, nullptr);
    ctrl(d, Qt::Key_N);
    typeText(d->Gr_Bearb, "Neu2");
    key(d->Gr_Bearb, Qt::Key_Tab, Qt::NoModifier, 150);
    d->setPosAndSize({150, 90}, {420, 520});
    serve(100);
    // Read back after serving instead of taken from the numbers above, so the second opening is
    // compared with what the window really got.
    const gui::Point pos = d->currentPos();
    const gui::Size size = d->currentSize();
    {
        BoxAnswerer boxes;  // the default button: Yes
        key(d->browse, Qt::Key_Escape, Qt::NoModifier, 300);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text.toStdString(), xb::cp850ToUtf8(llr("GRPSPC_FT_I")));
        EXPECT_EQ(boxes.seen[0].title.toStdString(), "Beenden") << "the title shows no mnemonic marker";
    }
    EXPECT_EQ(users::shownGroupsDialog(), nullptr);
    // With two groups named, the new one got number 3, which is index 2.
    EXPECT_EQ(groupTable()[2], (std::pair<std::string, bool>{"Neu2", true})) << "Yes saved";
    // SELECT with an alias gives 0 when no area is open under it.
    EXPECT_EQ(dbe::SELECT("GR"), 0) << "GR closed with the dialog";

    d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->currentPos(), pos);
    EXPECT_EQ(d->currentSize(), size);
    EXPECT_EQ(d->browse->currentSize().w, d->drawingArea()->currentSize().w) << "the list grew with the window";
    {
        BoxAnswerer boxes;
        key(d->browse, Qt::Key_Escape, Qt::NoModifier, 300);
        EXPECT_TRUE(boxes.seen.empty()) << "no changes: no question";
    }
    EXPECT_EQ(users::shownGroupsDialog(), nullptr);
}

TEST_F(GroupsDialog, WithoutRight43TheDialogIsRefused) {
    // SetUp leaves Supervisor true and every right at level 3, so both are lowered before the
    // dialog is called.
    Supervisor = false;
    vUserZR = plainRights('1');
    BoxAnswerer boxes;
    app::Gruppen();
    serve(200);
    EXPECT_EQ(users::shownGroupsDialog(), nullptr);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text.toStdString(), xb::cp850ToUtf8(llr("GRPRECHT_I")));
}

TEST_F(GroupsDialog, ScreenshotOfTheDialog) {
    nameGroups(6);
    Benutzergruppen* d = open();
    ASSERT_NE(d, nullptr);
    serve(200);
    const char* out = getenv("PYX_SCREENSHOT_DIR");
    // The skip returns from the test body only; TearDown still runs and closes the dialog opened
    // above.
    if (!out) GTEST_SKIP() << "PYX_SCREENSHOT_DIR not set";
    QWidget* w = d->widget()->window();
    ASSERT_TRUE(w->grab().save(QString(out) + "/groups_dialog.png"));
}

}  // namespace
}  // namespace pyx::test

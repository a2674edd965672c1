// The tools of the subject dialog offscreen: the booking rights of the
// groups through the real dialogs (round trip, copy, selection mode), the
// subject search, the status change and the structure copy dialogs.
#include <QComboBox>
#include <QLineEdit>

#include "app/subjectrights.h"
#include "bookings/subjectsle.h"
#include "subjects/grouprights.h"
#include "subjects/statuschange.h"
#include "subjects/structcopy.h"
#include "subjects/subjectdlg.h"
#include "subjects/subjectsearch.h"
#include "subjects_env.h"
#include "ui/dbcombobox.h"
#include "ui/toolbar.h"

namespace pyx {
namespace {

using namespace subjects;
// A message box up pauses the steps (the Boxes answer it).
using Script = test::BoxPausedScript;

// Builds a step that waits for a dialog: while open() gives null the step returns false and f is
// not run; once the dialog is up, f runs on it and the step is done. Steps can thus be listed
// without knowing how long a dialog takes to appear.
template <class D>
Script::Step on(D* (*open)(), std::function<void(D*)> f) {
    return [open, f] {
        if (!open()) return false;
        f(open());
        return true;
    };
}
// Runs f outside the script's step, so that a dialog it opens may run its
// own loop while the script goes on.
void later(std::function<void()> f) { QTimer::singleShot(0, std::move(f)); }
// Lets the event loop turn between two steps, so that posted events and clicks take effect before
// the next check. The counter lives in the mutable lambda: with 4 ticks the step returns false
// three times and true on the fourth call.
Script::Step pause(int ticks = 4) {
    return [n = 0, ticks]() mutable { return ++n >= ticks; };
}
// Replaces a field's content by real key events, so the control reacts as it does to a user.
// Everything is selected first, otherwise the text would be added to what is there. A combo box
// must be editable, since its line edit is used unchecked; a widget of another kind takes the
// focus but no text.
void typeInto(gui::XbpWindow* field, const std::string& text) {
    gui::SetAppFocus(field);
    QWidget* w = field->widget();
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->selectAll();
        QTest::keyClicks(e, QString::fromStdString(text));
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        c->lineEdit()->selectAll();
        QTest::keyClicks(c->lineEdit(), QString::fromStdString(text));
    }
}
// List positions are 1-based here, as they are for getItem and setData.
std::vector<std::string> items(gui::XbpListBox* lb) {
    std::vector<std::string> out;
    for (int i = 1; i <= lb->numItems(); ++i) out.push_back(lb->getItem(i));
    return out;
}
// Gives the 1-based position of the first item with this text, ready for setData, or 0 when there
// is none. Positions shift as groups move between the lists, so look them up just before use.
int itemOf(gui::XbpListBox* lb, const std::string& text) {
    for (int i = 1; i <= lb->numItems(); ++i)
        if (lb->getItem(i) == text) return i;
    return 0;
}

// Group numbers count from 1 and fill part[0] from the highest bit down: group 1 is 2147483648
// (bit 31), group 2 is 1073741824, group 4 is 268435456.
GroupSet groupsOf(std::initializer_list<int> g) {
    GroupSet s;
    for (int x : g) s.set(x);
    return s;
}

// Adds users, an open subject table and the five named groups to the base fixture. The expected
// lists of the tests name these groups, so adding or renaming one changes those expectations.
class Tools : public test::SubjectsTest {
protected:
    void SetUp() override {
        SubjectsTest::SetUp();
        openUD({{"ANNA", 7}, {"BERT", 8}});
        openBZ();
        groups({"G1", "G2", "G3", "G4", "G5"});
    }
    // Runs the subject dialog under a script. The script must exist before ProjSDDlg, which
    // returns when the dialog has ended, so the last step has to close it. The dialog starts on
    // the first record of order 1, which is Alpha in the tests that use this.
    void openDialog(std::vector<Script::Step> steps) {
        Script script(std::move(steps));
        dbe::DBSELECTAREA("BZ");
        dbe::ordSetFocus(1);
        dbe::DBGOTOP();
        ProjSDDlg();
        EXPECT_TRUE(script.done()) << "the dialog ended before the script";
    }
    Script::Step form(std::function<void(ProjektSD*)> f) { return on<ProjektSD>(&shownSubjectDialog, f); }
    Script::Step rightsDlg(std::function<void(PrjBuRechte*)> f) { return on<PrjBuRechte>(&shownRightsDialog, f); }
    Script::Step search(std::function<void(ProjektSu*)> f) { return on<ProjektSu>(&shownSearchDialog, f); }
    // The close is posted, not called, so the step has returned before the form goes away.
    Script::Step closeForm() {
        return form([](ProjektSD* d) { gui::PostAppEvent(gui::xbeP_Close, {}, {}, d); });
    }
};

// Changes the groups, saves, and opens the dialog a second time, so the result is checked both in
// the lists shown and in the stored record.
TEST_F(Tools, RightsRoundTripThroughTheDialog) {
    const int64_t a = subject(1, "Alpha", groupsOf({2}));
    std::vector<std::string> may2, mayNot2;
    openDialog({form([](ProjektSD* d) { later([d] { d->Symbolleiste->Activate(kBtnRights); }); }),
                rightsDlg([](PrjBuRechte* r) {
                    EXPECT_EQ(r->getTitle(), "Alpha");
                    EXPECT_EQ(items(r->BuchberLB), (std::vector<std::string>{"G2"}));
                    EXPECT_EQ(items(r->NBuchberLB), (std::vector<std::string>{"G1", "G3", "G4", "G5"}));
                    // OK stays disabled until a group has been moved.
                    EXPECT_FALSE(r->BtnOK->widget()->isEnabled());
                    // The positions are given as 3 (G4) and then 1 (G1), out of order on purpose
                    // for the check below: the other list must still come out in group order, G1,
                    // G2, G4.
                    r->NBuchberLB->setData({itemOf(r->NBuchberLB, "G4"), itemOf(r->NBuchberLB, "G1")});
                    test::press(r->BtnBuchber);
                }),
                pause(), rightsDlg([](PrjBuRechte* r) {
                    EXPECT_EQ(items(r->BuchberLB), (std::vector<std::string>{"G1", "G2", "G4"}));
                    EXPECT_TRUE(r->BtnOK->widget()->isEnabled());
                    // With a change not yet saved, the rights cannot be copied to another subject.
                    EXPECT_FALSE(r->BtnBuchberKopie->widget()->isEnabled());
                    test::shot(r, "subjects_rights.png");
                    test::press(r->BtnOK);
                }),
                pause(), form([](ProjektSD* d) {
                    EXPECT_EQ(shownRightsDialog(), nullptr);
                    later([d] { d->Symbolleiste->Activate(kBtnRights); });
                }),
                rightsDlg([&](PrjBuRechte* r) {
                    // Copied out here and compared after the dialog has ended, as the list boxes
                    // belong to it.
                    may2 = items(r->BuchberLB);
                    mayNot2 = items(r->NBuchberLB);
                    test::press(r->BtnCancel);
                }),
                pause(), closeForm()});
    EXPECT_EQ(may2, (std::vector<std::string>{"G1", "G2", "G4"}));
    EXPECT_EQ(mayNot2, (std::vector<std::string>{"G3", "G5"}));
    EXPECT_EQ(setOf(a), groupsOf({1, 2, 4}));
    // Groups 1, 2 and 4 as one number: bits 31, 30 and 28.
    EXPECT_EQ(field(a, "BZA").num(), 2147483648.0 + 1073741824.0 + 268435456.0);

    // Booking on it: a member of a chosen group with right 42 at 1 may.
    rights({{42, '1'}});
    dbe::DBSELECTAREA("BZ");
    dbe::DBGOTO(a);
    // vUserGZ1 holds the first part of the user's own group set, in the same bit layout as the
    // subject's.
    xb::setPublic("vUserGZ1", xb::Value(double(groupsOf({4}).part[0])));
    EXPECT_TRUE(app::BERLAUBT(dbe::SELECT("BZ"), false));
    // Group 5 is not among the subject's groups 1, 2 and 4, so the same right level no longer
    // suffices.
    xb::setPublic("vUserGZ1", xb::Value(double(groupsOf({5}).part[0])));
    EXPECT_FALSE(app::BERLAUBT(dbe::SELECT("BZ"), false));
}

// Goes from the rights dialog into the search for a target, and back. The source's set must
// replace the target's, not be merged into it: Beta starts with group 1 and ends with 3 and 5.
TEST_F(Tools, RightsCopiedOntoAnotherSubject) {
    const int64_t a = subject(1, "Alpha", groupsOf({3, 5}));
    const int64_t b = subject(2, "Beta", groupsOf({1}));
    // Presses the first button of the question asked before copying; the count below checks that
    // it is asked once.
    test::SicherAnswers sicher([](const std::vector<std::string>&) { return 1; });
    openDialog({form([](ProjektSD* d) { later([d] { d->Symbolleiste->Activate(kBtnRights); }); }),
                rightsDlg([](PrjBuRechte* r) { test::press(r->BtnBuchberKopie); }),
                search([](ProjektSu* s) { typeInto(s->SuchTxt, "bet"); }), pause(2),
                search([](ProjektSu* s) { test::press(s->BtnSuchen); }),
                pause(), search([](ProjektSu* s) {
                    EXPECT_EQ(s->gefBez->caption.str(), "Beta");
                    test::press(s->BtnOK);
                }),
                pause(), rightsDlg([](PrjBuRechte* r) {
                    // Back on the source subject, the dialog still open.
                    EXPECT_EQ(xb::rtrim(dbe::workspace().findArea(r->nArea)->get("BEZ").str()), "Alpha");
                    test::press(r->BtnCancel);
                }),
                pause(), closeForm()});
    EXPECT_EQ(sicher.asked.size(), 1u);
    EXPECT_EQ(setOf(b), groupsOf({3, 5}));
    EXPECT_EQ(setOf(a), groupsOf({3, 5}));
}

// With a GroupChoice passed in, the dialog edits that choice and leaves the subject's record
// alone. Cancel is hidden and the copy button takes over its caption and role.
TEST_F(Tools, SelectionModeFillsTheChoiceOnly) {
    const int64_t a = subject(1, "Alpha", groupsOf({2}));
    dbe::DBSELECTAREA("BZ");
    dbe::DBGOTO(a);
    GroupChoice choice;
    Script script({rightsDlg([](PrjBuRechte* r) {
                       EXPECT_FALSE(r->BtnCancel->widget()->isVisible());
                       EXPECT_EQ(r->BtnBuchberKopie->caption.str(), llr("IC_ABBRUCH_TN"));
                       // Position 1 is G2, the one group Alpha has.
                       r->BuchberLB->setData({1});
                       test::press(r->BtnNBuchber);
                   }),
                   pause(), rightsDlg([](PrjBuRechte* r) {
                       r->NBuchberLB->setData({itemOf(r->NBuchberLB, "G5")});
                       test::press(r->BtnBuchber);
                   }),
                   pause(), rightsDlg([](PrjBuRechte* r) { test::press(r->BtnOK); })});
    PrjBuRe(nullptr, "Gruppen", false, &choice);
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(choice.Grup_geaend);
    EXPECT_EQ(choice.aGrup, groupsOf({5}));
    // The record still has group 2, although OK was pressed.
    EXPECT_EQ(setOf(a), groupsOf({2}));

    // Opened again, it starts from the pending choice.
    std::vector<std::string> shown;
    Script again({rightsDlg([&](PrjBuRechte* r) {
        shown = items(r->BuchberLB);
        // The copy button acts as cancel in this mode, so the choice must come through unchanged.
        test::press(r->BtnBuchberKopie);
    })});
    PrjBuRe(nullptr, "Gruppen", false, &choice);
    EXPECT_EQ(shown, (std::vector<std::string>{"G5"}));
    EXPECT_EQ(choice.aGrup, groupsOf({5}));
}

// ---- Search ----------------------------------------------------------------------------

class Search : public Tools {
protected:
    // Puts the user in group 1 with right 42 at level 1: a and b may be booked, c, which belongs
    // to group 2, may not.
    void SetUp() override {
        Tools::SetUp();
        xb::setPublic("vUserGZ1", xb::Value(double(groupsOf({1}).part[0])));
        rights({{42, '1'}});
        a = subject(1, "Montage Nord", groupsOf({1}));
        addInfo(a, "", "Halle drei");
        b = subject(2, "Wartung", groupsOf({1}));
        c = subject(3, "Geheim", groupsOf({2}));
        // Relies on BZ still being the selected area after subject().
        dbe::DBGOTO(b);
        ASSERT_TRUE(REC_LOCK(1));
        dbe::fieldPut("UGNR", xb::Value(1));
        dbe::fieldPut("KST", xb::Value(0));
        DBCU();
    }
    void addInfo(int64_t r, const std::string& i1, const std::string& i2) {
        dbe::DBSELECTAREA("BZ");
        dbe::DBGOTO(r);
        ASSERT_TRUE(REC_LOCK(1));
        dbe::fieldPut("INFO1", xb::Value(i1));
        dbe::fieldPut("INFO2", xb::Value(i2));
        DBCU();
    }
    // One search of a kind and a text; what the dialog showed and returned.
    struct Outcome {
        // Filled in two stages: shown, okEnabled and colour while the dialog is up, result and rec
        // after it has returned.
        bool result = false;
        std::string shown;
        bool okEnabled = false;
        int colour = 0;
        int64_t rec = 0;
    };
    // Runs one search from the record in start, which each caller sets first. The kind is passed
    // through the public u_PSuTyp, which the dialog reads. The lambdas may capture locals by
    // reference because ProjSuDlg returns before this method does.
    Outcome find(int kind, const std::string& text, bool accept = true) {
        xb::setPublic("u_PSuTyp", xb::Value(kind));
        Outcome o;
        dbe::DBSELECTAREA("BZ");
        dbe::DBGOTO(start);
        Script script({search([&](ProjektSu* s) { typeInto(s->SuchTxt, text); }), pause(2),
                       search([&](ProjektSu* s) {
                           test::press(s->BtnSuchen);
                       }),
                       pause(), search([&](ProjektSu* s) {
                           o.shown = s->gefBez->caption.str();
                           o.okEnabled = s->BtnOK->widget()->isEnabled();
                           // Setting a colour hands back the one before it, which is how the
                           // label's colour is read.
                           o.colour = s->gefBez->setColorFG(gui::GRA_CLR_BLUE);
                           // A disabled OK would ignore the click and leave the dialog open, so a
                           // hit that may not be booked is always left by Cancel.
                           test::press(accept && o.okEnabled ? s->BtnOK : s->BtnCancel);
                       })});
        o.result = ProjSuDlg(nullptr, xb::Value("Suche"), nullptr, nullptr, dbe::SELECT("BZ"));
        EXPECT_TRUE(script.done());
        o.rec = dbe::workspace().findAlias("BZ")->recNo();
        return o;
    }
    int64_t a = 0, b = 0, c = 0, start = 0;
};

TEST_F(Search, TheFiveKinds) {
    start = c;
    Outcome o = find(1, "wart");
    EXPECT_TRUE(o.result);
    EXPECT_EQ(o.shown, "Wartung");
    EXPECT_EQ(o.rec, b);
    // No name begins with it: the contains search.
    o = find(1, "NORD");
    EXPECT_EQ(o.shown, "Montage Nord");
    // The text lies inside "Halle drei", the second info field of a, not in a name.
    o = find(2, "lle dr");
    EXPECT_EQ(o.shown, "Montage Nord");
    EXPECT_EQ(o.rec, a);
    // Finds b by its UGNR of 1; a, whose subject number is 1, must not be taken.
    o = find(3, "1");
    EXPECT_EQ(o.shown, "Wartung");
    o = find(4, "abc");  // no number: cost centre 0, the first in name order that may be booked
    EXPECT_TRUE(o.result);
    o = find(5, "2");
    EXPECT_EQ(o.rec, b);
    // The search leaves the order as it found it.
    EXPECT_EQ(dbe::workspace().findAlias("BZ")->ordNumber(), 1);
}

// Two ways to a false result: a hit that may not be booked, and a good hit that is cancelled. Both
// must leave the table on the starting record.
TEST_F(Search, NotBookableIsPinkAndCancelRestoresTheRecord) {
    start = a;
    Outcome o = find(1, "geh");
    EXPECT_FALSE(o.result);
    EXPECT_EQ(o.shown, "Geheim");
    EXPECT_FALSE(o.okEnabled);
    EXPECT_EQ(o.colour, gui::GRA_CLR_PINK);
    EXPECT_EQ(o.rec, a);
    o = find(1, "wart", false);
    EXPECT_FALSE(o.result);
    EXPECT_EQ(o.rec, a);
    EXPECT_EQ(o.colour, gui::GRA_CLR_BLUE);
}

TEST_F(Search, ScreenshotAfterAFind) {
    start = a;
    xb::setPublic("u_PSuTyp", xb::Value(2));
    Script script({search([](ProjektSu* s) { typeInto(s->SuchTxt, "halle"); }), pause(2),
                   search([](ProjektSu* s) { test::press(s->BtnSuchen); }),
                   pause(), search([](ProjektSu* s) {
                       // After a hit the search button offers to search on.
                       EXPECT_EQ(s->BtnSuchen->caption.str(), llr("IC_WEITERSU_TN"));
                       test::shot(s, "subjects_search.png");
                       gui::PostAppEvent(gui::xbeP_Keyboard, xb::Value(gui::xbeK_ESC), {}, s->SuchTxt);
                   })});
    dbe::DBSELECTAREA("BZ");
    dbe::DBGOTO(c);
    EXPECT_FALSE(ProjSuDlg(nullptr, xb::Value("Betreff suchen")));
    EXPECT_TRUE(script.done());
    EXPECT_EQ(dbe::RECNO(), c);
}

// No script is set up, as the dialog must not open at all; the call has to return by itself.
TEST_F(Search, AnAreaWithoutATableGivesFalseAndKeepsTheSelectedArea) {
    // Selecting area 0 picks a free work area, whose number then stands for one without a table.
    dbe::DBSELECTAREA(0);
    const int unused = dbe::SELECT();
    dbe::DBSELECTAREA("UD");
    const int ud = dbe::SELECT();
    ASSERT_NE(unused, ud);
    EXPECT_FALSE(ProjSuDlg(nullptr, xb::Value("Suche"), nullptr, nullptr, unused));
    EXPECT_EQ(dbe::SELECT(), ud);
    EXPECT_EQ(shownSearchDialog(), nullptr);
}

// ---- Status change and structure copy dialogs ----------------------------------------------

TEST_F(Tools, StatusChangeDialogRunsAndTellsTheCounts) {
    const int64_t a = subject(1, "BAU", {}, 0, 0);
    const int64_t b = subject(2, "BAU.01", {}, 0, 3);
    test::Boxes boxes;
    Script script({on<PrjStat_aendern>(&shownStatusDialog,
                                       [](PrjStat_aendern* d) {
                                           EXPECT_FALSE(d->BtnOK->widget()->isEnabled());
                                           // The lower-case pattern must match both upper-case
                                           // names.
                                           d->Betreff->setData(xb::Value("bau*"));
                                           d->BetrStatCB->setData(xb::Value("in Arbeit"));
                                           d->BtnOK->enable();
                                           test::shot(d, "subjects_status.png");
                                           test::press(d->BtnOK);
                                       }),
                   pause(), on<PrjStat_aendern>(&shownStatusDialog, [](PrjStat_aendern* d) {
                       // The dialog stays open after a run with OK disabled again, so the script
                       // has to leave it by Cancel.
                       EXPECT_FALSE(d->BtnOK->widget()->isEnabled());
                       test::press(d->BtnCancel);
                   })});
    dbe::DBSELECTAREA("BZ");
    PrjStatAe(nullptr);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(field(a, "REIHUNG").num(), 2);
    EXPECT_EQ(field(b, "REIHUNG").num(), 3);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, test::qtext(llr("BZSTFERTDT")));
    // The count follows its label after a tab.
    EXPECT_TRUE(boxes.seen[0].text.contains(test::qtext(llr("BZSTGEAEDT") + "\t1")));
    EXPECT_TRUE(boxes.seen[0].text.contains(test::qtext(llr("BZSTNGEADT") + "\t1")));
}

// Copies a structure of two subjects under a new name, with the groups chosen in the rights
// dialog. That dialog writes into the copy dialog's own choice, which is applied when the copy is
// made.
TEST_F(Tools, StructureCopyDialogCopiesAndCloses) {
    subject(1, "P1", groupsOf({2}), 8);
    subject(2, "P1.01", groupsOf({2}), 8);
    // Sets the next subject number well above the numbers 1 and 2 in use, so that the copies can
    // be told by a number of 50 or more.
    counter(50);
    test::Boxes boxes;
    Script script({on<PrjStr_copy>(&shownCopyDialog,
                                   [](PrjStr_copy* d) {
                                       d->KopVonCB->setData(xb::Value("P1*"));
                                       typeInto(d->KopNach1, "Q7");
                                       // Choosing the groups opens the rights dialog.
                                       later([d] { d->GrupWahlRB->setData(true); d->GrupWahlRB->selected(xb::Value(true), {}, d->GrupWahlRB); });
                                   }),
                   rightsDlg([](PrjBuRechte* r) {
                       // G4 alone is added; G2, the group of both source subjects, must be in the
                       // copies' set as well.
                       r->NBuchberLB->setData({itemOf(r->NBuchberLB, "G4")});
                       test::press(r->BtnBuchber);
                   }),
                   pause(), rightsDlg([](PrjBuRechte* r) { test::press(r->BtnOK); }), pause(),
                   on<PrjStr_copy>(&shownCopyDialog,
                                   [](PrjStr_copy* d) {
                                       EXPECT_TRUE(d->choice.Grup_geaend);
                                       EXPECT_TRUE(d->GrupWahlRB->isChecked());
                                       test::shot(d, "subjects_copy.png");
                                       test::press(d->BtnOK);
                                   })});
    dbe::DBSELECTAREA("BZ");
    ProjStruKop(nullptr);
    EXPECT_TRUE(script.done());
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, test::qtext("2 " + llr("BZKONEUBDT")));
    const std::vector<int64_t> copies = named("Q7");
    ASSERT_EQ(copies.size(), 2u);
    for (int64_t r : copies) {
        EXPECT_EQ(setOf(r), groupsOf({2, 4}));
        // The leader is carried over from the source subjects.
        EXPECT_EQ(field(r, "BV").num(), 8);
        EXPECT_GE(field(r, "NR").num(), 50);
    }
}

}  // namespace
}  // namespace pyx

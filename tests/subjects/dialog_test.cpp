// The subject master-data dialog offscreen, driven while its own loop runs:
// what the form shows, what typing stores, new subjects and their numbers,
// the name test, abandoning, a lock held elsewhere, delete, the question
// about unsaved changes and the rights of the toolbar.
#include <QComboBox>
#include <QLineEdit>

#include "subjects/grouprights.h"
#include "subjects/subjectcore.h"
#include "subjects/subjectdlg.h"
#include "subjects/subjectsearch.h"
#include "subjects_env.h"
#include "support/labelcover.h"
#include "ui/datesle.h"
#include "ui/toolbar.h"

namespace pyx {
namespace {

using namespace subjects;
// A message box up pauses the steps (the Boxes answer it).
using Script = test::BoxPausedScript;

// Looks the window up afresh on each call, so a step must not keep the pointer for a later step.
// Null means that no subject dialog is up, which run() also uses to check that the window has
// gone.
ProjektSD* dlg() { return shownSubjectDialog(); }

// Wraps an action into a step. A step answers true when it is finished and false to be called
// again on a later tick, so an action that comes before the window exists is held back rather than
// lost. The action itself runs once.
Script::Step onDlg(std::function<void(ProjektSD*)> f) {
    return [f] {
        if (!dlg()) return false;
        f(dlg());
        return true;
    };
}
// Waits a few ticks so that queued focus events are handled.
Script::Step pause(int ticks = 4) {
    // The count lives inside the closure, hence mutable. With ticks at 4 the first three calls
    // answer false and the fourth true. After that the counter is used up, so each wait in a
    // script needs its own pause().
    return [n = 0, ticks]() mutable { return ++n >= ticks; };
}
// The key is posted to the event queue, not handled on the spot. The step is over before the
// dialog reacts, so a script puts a pause() between a key and the check of its effect.
Script::Step key(int code) {
    return onDlg([code](ProjektSD* d) { gui::PostAppEvent(gui::xbeP_Keyboard, xb::Value(code), {}, d); });
}
// Has to be the last step of a script, unless Esc ends the dialog: steps after it would find no
// window, and run() would report the script as unfinished.
Script::Step close() {
    return onDlg([](ProjektSD* d) { gui::PostAppEvent(gui::xbeP_Close, {}, {}, d); });
}
// Types into a field and moves the focus on, so that its checks run.
std::vector<Script::Step> type(std::function<gui::XbpSLE*(ProjektSD*)> field, std::string text,
                               std::function<gui::XbpWindow*(ProjektSD*)> next) {
    // Gives four steps: type, wait, move the focus, wait. Typing and leaving the field are kept
    // apart because focus events are queued. The two getters are captured by value, since the
    // steps run long after this function has returned.
    return {onDlg([field, text](ProjektSD* d) {
                gui::XbpSLE* f = field(d);
                gui::SetAppFocus(f);
                // With the old content selected the first key replaces it; otherwise the text
                // would be mixed with what the field already holds.
                static_cast<QLineEdit*>(f->widget())->selectAll();
                QTest::keyClicks(f->widget(), QString::fromStdString(text));
            }),
            pause(2), onDlg([next](ProjektSD* d) { gui::SetAppFocus(next(d)); }), pause(4)};
}

// The tests read the save button as a sign of unsaved edits: off after loading or a successful
// save, on after a change or a refused save.
bool saveEnabled(ProjektSD* d) {
    const int pos = d->Symbolleiste->exist(kBtnSave);
    auto* rec = VYKsymbolleiste::recordOf(d->Symbolleiste->Symbol[size_t(pos) - 1]);
    return rec && rec->enabled;
}
bool enabled(ProjektSD* d, int id) {
    const int pos = d->Symbolleiste->exist(id);
    // Positions on the toolbar count from 1, hence the minus one for the index. A button that is
    // not on the bar gives a null record and reads the same as a disabled one.
    auto* rec = pos > 0 ? VYKsymbolleiste::recordOf(d->Symbolleiste->Symbol[size_t(pos) - 1]) : nullptr;
    return rec && rec->enabled;
}

class SubjectDialog : public test::SubjectsTest {
protected:
    void SetUp() override {
        SubjectsTest::SetUp();
        // The numbers are what subjects store as their leader: 7 for ANNA, who is the logged-in
        // user, and 8 for BERT.
        openUD({{"ANNA", 7}, {"BERT", 8}});
        openBZ();
    }
    // ProjSDDlg() runs its own event loop and returns only when the window is closed, so the
    // script must exist before the call. It also means that steps may capture a test's local
    // variables by reference. The table is set to the first record of order 1, the number order,
    // so each run opens on the subject with the lowest number.
    void run(std::vector<Script::Step> steps) {
        Script script(std::move(steps));
        dbe::DBSELECTAREA("BZ");
        dbe::ordSetFocus(1);
        dbe::DBGOTOP();
        ProjSDDlg();
        EXPECT_TRUE(script.done()) << "the dialog ended before the script";
        EXPECT_EQ(dlg(), nullptr);
    }
    // type() yields several steps and the other helpers one, so scripts that mix them are built
    // from groups and flattened here in the order given. The steps are copied, which is harmless
    // for pause() because no counter has started yet.
    std::vector<Script::Step> join(std::vector<std::vector<Script::Step>> parts) {
        std::vector<Script::Step> all;
        for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    }
};

TEST_F(SubjectDialog, ShowsTheSubjectItsDeviationsAndValue) {
    const int64_t r = subject(1, "Montage Halle 3", {}, 0, 0);
    // fieldPut writes to the record the table stands on, so the move and the lock come before the
    // values.
    dbe::DBGOTO(r);
    ASSERT_TRUE(REC_LOCK(1));
    dbe::fieldPut("PW1", xb::Value(45.5));
    dbe::fieldPut("ROHERTRAG", xb::Value(0));
    // Durations are kept as text, right-aligned to nine characters: four blanks before 10:00, five
    // before 8:00.
    dbe::fieldPut("ZS", xb::Value("    10:00"));
    dbe::fieldPut("ZI", xb::Value("     8:00"));
    dbe::fieldPut("PSTART", xb::Value(test::ymd(2024, 3, 1)));
    dbe::fieldPut("PStartI", xb::Value(test::ymd(2024, 3, 3)));
    dbe::fieldPut("INFO2", xb::Value("Zweite Zeile"));
    dbe::fieldPut("FZS", xb::Value("M"));
    DBCU();
    subject(2, "Wartung");
    test::Boxes boxes;
    run({onDlg([&](ProjektSD* d) {
             EXPECT_EQ(d->getTitle(), llr("BZSTAMMD_FT"));
             EXPECT_EQ(d->Bez->editBuffer(), "Montage Halle 3");
             EXPECT_EQ(d->Nr->editBuffer(), "1");
             EXPECT_EQ(d->Pw1->editBuffer(), "45,50");
             EXPECT_EQ(d->Rohertrag->editBuffer(), "0,00");
             EXPECT_EQ(d->Zs->editBuffer(), "    10:00");
             EXPECT_EQ(d->Pstarti->editBuffer(), xb::dtoc(test::ymd(2024, 3, 3)));
             EXPECT_EQ(d->Zid->editBuffer(), "");
             // Actual start minus planned start: 3 March less 1 March gives 2 days.
             EXPECT_EQ(d->StartAbw->caption.str(), "2 " + llr("Z4KB01"));
             EXPECT_EQ(d->FertigAbw->caption.str(), "");
             // 8:00 actual against 10:00 planned is two hours less, and 2 of 10 hours is 20
             // percent.
             EXPECT_EQ(d->DauerAbw->caption.str(), "-2:00 (-20%)");
             // The planned 10 hours at the rate of 45.50 make 455.00.
             EXPECT_EQ(d->Wert1->caption.str(), "455,00");
             EXPECT_EQ(d->ProjBuReDt->caption.str(), llr("BURE1FI_I"));
             EXPECT_EQ(d->BetrStatCB->editBuffer(), "offen");
             EXPECT_EQ(d->BetrTypCB->editBuffer(), "Projekt");
             EXPECT_EQ(d->Info2->editBuffer(), "Zweite Zeile");
             EXPECT_EQ(d->Betrefftitel->caption.str(), "  Montage Halle 3");
             EXPECT_EQ(d->FZSymbGr->caption.str(), "M");
             EXPECT_EQ(d->Status->caption.str(), " " + llr("BZORDALF"));
             EXPECT_EQ(d->DsAnz->caption.str(), "| 2");
             EXPECT_FALSE(saveEnabled(d));
             // Equal least and greatest widths mean that the user cannot change the width of the
             // window.
             EXPECT_EQ(d->minSize().w, d->maxSize().w);
             // run() had selected order 1; the dialog switches to order 2, the alphabetical one,
             // without leaving the subject it was opened on.
             EXPECT_EQ(dbe::ordSetFocus(), 2);
             test::shot(d, "subjects_form_page1.png");
             d->TabPg2->maximize();
             d->TabPg1->minimize();
         }),
         pause(3), onDlg([](ProjektSD* d) {
             test::shot(d, "subjects_form_page2.png");
             d->TabPg1->maximize();
             d->TabPg2->minimize();
         }),
         // Page Down on the last subject: the end message, the last stays.
         key(gui::xbeK_PGDN), pause(), onDlg([](ProjektSD* d) { EXPECT_EQ(d->Bez->editBuffer(), "Wartung"); }),
         key(gui::xbeK_PGDN), pause(), onDlg([](ProjektSD* d) { EXPECT_EQ(d->Bez->editBuffer(), "Wartung"); }),
         key(gui::xbeK_PGUP), pause(), key(gui::xbeK_PGUP), pause(),
         onDlg([](ProjektSD* d) { EXPECT_EQ(d->Bez->editBuffer(), "Montage Halle 3"); }), close()});
    // Four page keys were sent and two of them could not move: the second Page Down at the end and
    // the second Page Up at the start. Only the one at the end brings a message.
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, test::qtext(llr("IC_DATEIENDE")));
    // The position is kept for the next opening.
    xb::Value pos;
    ASSERT_TRUE(xb::getVariable("u_PRJ_Pos", pos));
    EXPECT_TRUE((*pos.arr())[0].isNum());
}

TEST_F(SubjectDialog, TypedRatesDurationsAndTicksAreStored) {
    const int64_t r = subject(1, "Montage");
    test::Boxes boxes;
    run(join({type([](ProjektSD* d) { return d->Pw1; }, "12,5", [](ProjektSD* d) { return d->Pw2; }),
              type([](ProjektSD* d) { return d->Pw2; }, "1234.5", [](ProjektSD* d) { return d->Pw3; }),
              type([](ProjektSD* d) { return d->Zs; }, "5:30", [](ProjektSD* d) { return d->Zi; }),
              type([](ProjektSD* d) { return d->Rohertrag; }, "1234,5", [](ProjektSD* d) { return d->Bez; }),
              {onDlg([](ProjektSD* d) {
                   // A decimal comma and a decimal point are both taken on input. The display uses
                   // the comma and groups thousands with a point, so 1234.5 comes back as
                   // 1.234,50.
                   EXPECT_EQ(d->Pw1->editBuffer(), "12,50");
                   EXPECT_EQ(d->Pw2->editBuffer(), "1.234,50");
                   EXPECT_EQ(d->Rohertrag->editBuffer(), "1.234,50");
                   EXPECT_TRUE(saveEnabled(d));
                   // No click takes place here: setData sets the tick, and the handler is then
                   // called by hand with the same value so that the form learns of the change.
                   d->Wert->setData(true);
                   d->Wert->selected(xb::Value(true), {}, d->Wert);
                   d->BetrStatCB->setData(xb::Value("erledigt"));
               }),
               key(19), pause(), onDlg([](ProjektSD* d) { EXPECT_FALSE(saveEnabled(d)); }), close()}}));
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_EQ(field(r, "PW1").num(), 12.5);
    EXPECT_EQ(field(r, "PW2").num(), 1234.5);
    EXPECT_EQ(field(r, "ROHERTRAG").num(), 1234.5);
    // The typed 5:30 is stored padded to the nine characters of the field, with five blanks in
    // front.
    EXPECT_EQ(field(r, "ZS").str(), "     5:30");
    EXPECT_TRUE(field(r, "WERT").logical());
    // The status is stored as a number, and the word chosen in the box, erledigt, comes back as 3.
    EXPECT_EQ(field(r, "REIHUNG").num(), 3);
    EXPECT_EQ(name(r), "Montage");
}

TEST_F(SubjectDialog, NoFieldCoversTheTextOfALabel) {
    subject(1, "Montage");
    // Comparing with an empty list instead of testing for emptiness makes a failure print the
    // labels that are covered.
    run({onDlg([](ProjektSD* d) { EXPECT_EQ(test::labelsCoveredByControls(d), std::vector<std::string>{}); }),
         close()});
}

// A subject name that a search did not find leaves the subject table at its
// end; the form opened from the menu then shows a stored subject, not the
// empty record past the last one, on which typed data could not be saved.
TEST_F(SubjectDialog, OpenedAfterAFailedSearchTheFormShowsAStoredSubject) {
    subject(1, "Montage");
    subject(2, "Wartung");
    dbe::DBSELECTAREA("BZ");
    dbe::ordSetFocus(2);
    // The second argument turns off the soft search, so a miss puts the table at its end and not
    // on the next higher name.
    ASSERT_FALSE(dbe::DBSEEK(xb::Value("QQQQ"), false));
    ASSERT_TRUE(dbe::Eof());
    // run() is not used here because it goes to the top of the table first, which would undo the
    // end-of-table position under test.
    Script script({onDlg([](ProjektSD* d) {
                       EXPECT_FALSE(d->table()->eof());
                       EXPECT_EQ(d->Bez->editBuffer(), "Montage");
                       EXPECT_EQ(d->Nr->editBuffer(), "1");
                   }),
                   close()});
    ProjSDDlg();
    EXPECT_TRUE(script.done()) << "the dialog ended before the script";
    EXPECT_EQ(dlg(), nullptr);
}

// A date typed into a date field of the form: a date that does not exist is
// refused with the field's own message instead of being stored as no date;
// blanks and a real date pass without a word and are stored.
TEST_F(SubjectDialog, ADateThatDoesNotExistIsRefusedWithAMessage) {
    const int64_t r = subject(1, "Montage");
    std::vector<std::string> titles;
    // Stands in for the user at each message box: it notes the title, then presses the first
    // button through the event queue. Without an answer the box would stay up and the script could
    // not go on.
    setSicherHook([&titles](const std::vector<gui::XbpPushButton*>& buttons) {
        if (buttons.empty()) return;
        gui::XbpDialog* box = gui::parentDialog(buttons.front());
        titles.push_back(box ? box->getTitle() : std::string());
        gui::PostAppEvent(gui::xbeP_Activate, {}, {}, buttons.front());
    });
    struct Case {
        const char* typed;
        bool refused;
    };
    // 321324 would be day 32 of month 13, and February 2024 ends on the 29th. The blank date and
    // Christmas Eve must pass. The real date comes last because all cases share one field and its
    // final content is what gets saved and checked.
    const std::vector<Case> cases = {{"321324", true}, {"30.02.24", true}, {"  .  .", false}, {"24.12.24", false}};
    std::vector<Script::Step> steps;
    for (const Case& c : cases) {
        auto t = type([](ProjektSD* d) { return d->Pfertigs; }, c.typed, [](ProjektSD* d) { return d->Pfertigi; });
        steps.insert(steps.end(), t.begin(), t.end());
        // Extra ticks on top of those in type(), because a refusal needs time for the box to come
        // up and for the posted button press to close it.
        steps.push_back(pause(6));
        // The case is copied into the step, which runs only after this loop is over; the titles
        // are shared by reference because the hook fills them.
        steps.push_back(onDlg([&titles, c](ProjektSD* d) {
            SCOPED_TRACE(c.typed);
            EXPECT_EQ(titles.size(), c.refused ? 1u : 0u);
            if (c.refused && !titles.empty()) EXPECT_EQ(titles.front(), "Fehler");
            if (c.refused) EXPECT_NE(d->Pfertigs->editBuffer(), c.typed);
            // Emptied after each case so that the next one counts only its own messages.
            titles.clear();
        }));
    }
    steps.push_back(onDlg([](ProjektSD* d) { EXPECT_EQ(d->Pfertigs->editBuffer(), "24.12.24"); }));
    steps.push_back(key(19));
    steps.push_back(pause());
    steps.push_back(close());
    run(steps);
    // The hook holds a reference to the local list of titles, so it must be removed before the
    // test returns.
    setSicherHook({});
    EXPECT_EQ(field(r, "PFertigS").date(), test::ymd(2024, 12, 24));
}

// The leader box lists the users through the user form's lookups; the one
// chosen is stored by number and shown again by name.
TEST_F(SubjectDialog, LeaderIsChosenByNameAndStoredByNumber) {
    const int64_t r = subject(1, "Montage");
    std::vector<std::string> items;
    run({onDlg([](ProjektSD* d) { gui::SetAppFocus(d->ProjLeitCB); }), pause(),
         onDlg([&items](ProjektSD* d) {
             // Items count from 1, so the loop runs up to and including numItems().
             for (int i = 1; i <= d->ProjLeitCB->numItems(); ++i) items.push_back(d->ProjLeitCB->getItem(i));
             // Typed as the user does: the box's value before editing stays.
             static_cast<QComboBox*>(d->ProjLeitCB->widget())->setEditText(QStringLiteral("Berg Anna (BERT)"));
             // Leaving the box lets its checks take over the typed name before the save key
             // arrives.
             gui::SetAppFocus(d->Bez);
         }),
         pause(), key(19), pause(), close()});
    // Both users carry the same name here and differ only in the login in brackets, so the lookup
    // has to go by the whole text to reach number 8 and not 7.
    EXPECT_NE(std::find(items.begin(), items.end(), "Berg Anna (BERT)"), items.end());
    EXPECT_NE(std::find(items.begin(), items.end(), "Berg Anna (ANNA)"), items.end());
    EXPECT_EQ(field(r, "BV").num(), 8);
    std::string shown;
    // A second opening loads the form from the table, so the name seen here was found from the
    // stored number and is not left over from the typing.
    run({onDlg([&shown](ProjektSD* d) { shown = d->ProjLeitCB->editBuffer(); }), close()});
    EXPECT_EQ(xb::alltrim(shown), "Berg Anna (BERT)");
}

TEST_F(SubjectDialog, NewSubjectGetsTheCountersNumberAfterTheNameTests) {
    subject(1, "ASSEMBLY");
    subject(2, "Beta");
    subject(3, "Gamma");
    // The counter starts behind the table on purpose: 1, 2 and 3 are taken, so the new subject
    // must get 4 and the counter must then stand at 5.
    counter(1);
    test::Boxes boxes;
    int64_t before = 0;
    run(join({{onDlg([&](ProjektSD* d) { before = d->table()->recNo(); }), key(14), pause(),
               onDlg([](ProjektSD* d) {
                   EXPECT_TRUE(d->neu);
                   EXPECT_EQ(d->Zs->editBuffer(), "     0:00");
                   EXPECT_EQ(d->Pstart->editBuffer(), xb::dtoc(xb::Date{test::ymd(2024, 6, 12)}));
               }),
               // No name: refused.
               },
              type([](ProjektSD* d) { return d->Info1; }, "ohne Namen", [](ProjektSD* d) { return d->Info2; }),
              {key(19), pause()},
              type([](ProjektSD* d) { return d->Bez; }, " assembly ", [](ProjektSD* d) { return d->Info1; }),
              {key(19), pause()},
              type([](ProjektSD* d) { return d->Bez; }, "Neuer Betreff", [](ProjektSD* d) { return d->Info1; }),
              {key(19), pause(), onDlg([](ProjektSD* d) {
                   EXPECT_FALSE(d->neu);
                   EXPECT_EQ(d->Nr->editBuffer(), "4");
               }),
               close()}}));
    // One box for the save without a name and one for " assembly ", which counts as the existing
    // ASSEMBLY because outer blanks and case are ignored. The third save passes silently.
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen[0].text, test::qtext(llr("FLD1CHKDT_I")));
    EXPECT_EQ(boxes.seen[1].text, test::qtext(llr("BZSDDOPPDT_I")));
    const std::vector<int64_t> made = named("Neuer");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(field(made[0], "NR").num(), 4);
    const std::string bzi = field(made[0], "BZI").str();
    ASSERT_EQ(bzi.size(), 4u);
    EXPECT_EQ(bzi, CODBEZNR(4));
    // Spelled out in bytes, because the comparison with CODBEZNR alone would still hold if that
    // function changed its result. Number 4 gives three bytes of 28 and then 32, which is 28 plus
    // 4.
    EXPECT_EQ(std::vector<int>(bzi.begin(), bzi.end()), (std::vector<int>{28, 28, 28, 32}));
    EXPECT_EQ(field(made[0], "ZS").str(), "     0:00");
    EXPECT_EQ(field(made[0], "PSTART").date(), test::ymd(2024, 6, 12));
    EXPECT_EQ(setOf(made[0]), GroupSet{});
    EXPECT_EQ(counterNow(), 5);
    // Three subjects and one new record: the two refused saves kept working on the same pending
    // record and appended no others.
    EXPECT_EQ(bz().lastRec(), 4);
}

TEST_F(SubjectDialog, AbandonedNewSubjectIsRemovedAndTheMoveGoesOn) {
    subject(1, "Alpha");
    subject(2, "Beta");
    subject(3, "Gamma");
    // With this flag set the pending record already carries a value in BZA, and the form shows
    // another caption than in the first test.
    xz_AllePZR = true;
    test::Boxes boxes;
    run({key(gui::xbeK_PGDN), pause(), onDlg([](ProjektSD* d) { EXPECT_EQ(d->Bez->editBuffer(), "Beta"); }),
         key(14), pause(), onDlg([](ProjektSD* d) {
             EXPECT_TRUE(d->neu);
             // 2147483648 is 2 to the power of 31, one more than a signed 32-bit integer holds, so
             // it is compared as a floating-point number.
             EXPECT_EQ(d->table()->get("BZA").num(), 2147483648.0);
             EXPECT_EQ(d->ProjBuReDt->caption.str(), llr("BURE3FI_I"));
         }),
         key(gui::xbeK_PGDN), pause(), onDlg([](ProjektSD* d) {
             // The move counts from Beta, the subject shown before Ctrl+N. Nothing was typed, so
             // the new subject goes without a question.
             EXPECT_FALSE(d->neu);
             EXPECT_EQ(d->Bez->editBuffer(), "Gamma");
         }),
         close()});
    EXPECT_TRUE(boxes.seen.empty());
    dbe::DBSELECTAREA("BZ");
    // The new subject was appended behind the three others as record 4. Deleting only marks it, so
    // it can still be reached by its number, while named("") leaves it out.
    dbe::DBGOTO(4);
    EXPECT_TRUE(dbe::Deleted());
    EXPECT_EQ(named("").size(), 3u);
}

// Ctrl+N while a new subject is pending, then the second one abandoned (the
// search opened and left with Esc): the form is back on a live subject, the
// one shown before the new ones, and an edit saved there is kept.
TEST_F(SubjectDialog, SecondNewSubjectAbandonedGoesBackToALiveSubject) {
    subject(1, "Alpha");
    subject(2, "Beta");
    subject(3, "Gamma");
    counter(4);
    struct Case {
        std::string typed;  // name typed into the first new subject ("": none)
        int answer;         // to the unsaved-changes question: 1 save, 2 discard
        std::string back;   // the subject the form stands on afterwards
        std::vector<std::string> live;
    };
    // The passes share one table and build on each other. Delta stays in it once saved, so that
    // case has to be the last.
    const std::vector<Case> cases = {
        {"", 0, "Beta", {"Alpha", "Beta", "Gamma"}},
        {"Verworfen", 2, "Beta", {"Alpha", "Beta", "Gamma"}},
        // Saved by the question, the first new subject is the one to go back to.
        {"Delta", 1, "Delta", {"Alpha", "Beta", "Gamma", "Delta"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.typed);
        // Differs from pass to pass, since the first two both write to Beta and an old note must
        // not satisfy the later check.
        const std::string note = "danach " + std::to_string(i);
        test::Boxes boxes;
        int answer = c.answer;
        // The answer 0 of the first case is never given: with no name typed there is nothing to
        // ask about, and the count of questions below confirms it.
        test::SicherAnswers sicher([&](const std::vector<std::string>&) { return answer; });
        int64_t shownRec = 0;
        bool shownDeleted = true;
        std::vector<Script::Step> first = {key(gui::xbeK_PGDN), pause(),
                                           onDlg([](ProjektSD* d) { EXPECT_EQ(d->Bez->editBuffer(), "Beta"); }),
                                           key(14), pause()};
        if (!c.typed.empty())
            first = join({first, type([](ProjektSD* d) { return d->Bez; }, c.typed,
                                      [](ProjektSD* d) { return d->Info1; })});
        run(join({first,
                  {key(14), pause(), onDlg([](ProjektSD* d) { EXPECT_TRUE(d->neu); }), key(6),
                   [] {
                       // Answers false until the search window is up, so the step is repeated
                       // until Esc can be sent to its text field.
                       ProjektSu* s = shownSearchDialog();
                       if (!s) return false;
                       gui::PostAppEvent(gui::xbeP_Keyboard, xb::Value(gui::xbeK_ESC), {}, s->SuchTxt);
                       return true;
                   },
                   pause(), onDlg([&](ProjektSD* d) {
                       EXPECT_EQ(shownSearchDialog(), nullptr);
                       EXPECT_FALSE(d->neu);
                       EXPECT_EQ(d->Bez->editBuffer(), c.back);
                       // Taken while the form is still open, to compare the record it really
                       // stands on with the one found by name afterwards.
                       shownRec = d->table()->recNo();
                       shownDeleted = d->table()->deleted();
                   })},
                  type([](ProjektSD* d) { return d->Info1; }, note, [](ProjektSD* d) { return d->Bez; }),
                  {key(19), pause(), onDlg([](ProjektSD* d) { EXPECT_FALSE(d->geaendert); }), close()}}));
        EXPECT_TRUE(boxes.seen.empty()) << boxes.seen.size() << " boxes";
        EXPECT_EQ(sicher.asked.size(), c.answer ? 1u : 0u);
        EXPECT_FALSE(shownDeleted) << "record " << shownRec;
        std::vector<std::string> live;
        for (int64_t r : named("")) live.push_back(name(r));
        // The list is not sorted by name: Delta, saved last, stands behind Gamma.
        EXPECT_EQ(live, c.live);
        const std::vector<int64_t> back = named(c.back);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0], shownRec);
        EXPECT_EQ(xb::rtrim(field(back[0], "INFO1").str()), note);
    }
}

TEST_F(SubjectDialog, RenameToAnotherSubjectsNameIsRefused) {
    const int64_t a = subject(1, "Alpha");
    subject(2, "Beta");
    test::Boxes boxes;
    run(join({type([](ProjektSD* d) { return d->Bez; }, "BETA ", [](ProjektSD* d) { return d->Info1; }),
              {key(19), pause(), onDlg([](ProjektSD* d) {
                   // A refused name leaves the form as typed, still marked as changed, so the user
                   // can correct it and save again.
                   EXPECT_TRUE(d->geaendert);
                   EXPECT_TRUE(saveEnabled(d));
               })},
              type([](ProjektSD* d) { return d->Bez; }, "alpha", [](ProjektSD* d) { return d->Info1; }),
              {key(19), pause(), close()}}));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, test::qtext(llr("BZSDDOPPDT_I")));
    // Its own name in another case is no conflict.
    EXPECT_EQ(name(a), "alpha");
}

TEST_F(SubjectDialog, ASubjectLockedElsewhereKeepsTheEdits) {
    const int64_t a = subject(1, "Alpha");
    test::Boxes boxes;
    // Holds the lock on Alpha's record until the end of the test, so the save and the closing of
    // the dialog both happen while it is in place.
    test::LockHolder other(dir + "QVD2024.DBF", a, false);
    ASSERT_TRUE(other.ok());
    run(join({type([](ProjektSD* d) { return d->Info1; }, "geaendert", [](ProjektSD* d) { return d->Bez; }),
              {key(19), pause(), onDlg([](ProjektSD* d) {
                   EXPECT_EQ(d->Info1->editBuffer(), "geaendert");
                   EXPECT_TRUE(saveEnabled(d));
                   EXPECT_TRUE(d->geaendert);
                   // Discard on the way out.
                   d->AendReset();
               }),
               close()}}));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, test::qtext(llr("IC_NISPEICHERN")));
    EXPECT_EQ(boxes.seen[0].text, test::qtext(llr("IC_DASBEARB")));
    EXPECT_EQ(xb::rtrim(field(a, "INFO1").str()), "");
}

TEST_F(SubjectDialog, UnsavedChangesAreAskedAboutBeforeAMove) {
    const int64_t a = subject(1, "Alpha");
    subject(2, "Beta");
    test::Boxes boxes;
    int answer = 2;
    // The answer is read through a reference each time a question comes up, so a step can change
    // it from 2, discard, to 1, save, in the middle of the script.
    test::SicherAnswers sicher([&](const std::vector<std::string>&) { return answer; });
    run(join({type([](ProjektSD* d) { return d->Info1; }, "verworfen", [](ProjektSD* d) { return d->Bez; }),
              {key(gui::xbeK_PGDN), pause(), onDlg([](ProjektSD* d) { EXPECT_EQ(d->Bez->editBuffer(), "Beta"); }),
               key(gui::xbeK_PGUP), pause(), onDlg([&](ProjektSD*) { answer = 1; })},
              type([](ProjektSD* d) { return d->Info1; }, "gespeichert", [](ProjektSD* d) { return d->Bez; }),
              {close()}}));
    // One question at Page Down and one at the close. Page Up in between asks nothing, because the
    // discarded text no longer counts as a change.
    EXPECT_EQ(sicher.asked.size(), 2u);
    EXPECT_EQ(xb::rtrim(field(a, "INFO1").str()), "gespeichert");
}

TEST_F(SubjectDialog, DeleteAsksAndShowsTheSubjectBefore) {
    subject(1, "Alpha");
    const int64_t b = subject(2, "Beta");
    test::SicherAnswers sicher([](const std::vector<std::string>&) { return 1; });
    run({onDlg([](ProjektSD* d) { d->Symbolleiste->Activate(kBtnLast); }), pause(),
         key(gui::xbeK_DEL), pause(), onDlg([](ProjektSD* d) { EXPECT_EQ(d->Bez->editBuffer(), "Alpha"); }),
         close()});
    ASSERT_EQ(sicher.asked.size(), 1u);
    dbe::DBSELECTAREA("BZ");
    dbe::DBGOTO(b);
    EXPECT_TRUE(dbe::Deleted());
}

// A dialog opened from the window (the status change, the label print) may
// leave the shared table on another subject: Del deletes the one shown.
TEST_F(SubjectDialog, DeleteTakesTheSubjectShownAfterTheTableWasMoved) {
    const int64_t a = subject(1, "Alpha");
    const int64_t b = subject(2, "Beta");
    test::SicherAnswers sicher([](const std::vector<std::string>&) { return 1; });
    // goTo moves only the table; the form is not reloaded and goes on showing Beta.
    run({onDlg([](ProjektSD* d) { d->Symbolleiste->Activate(kBtnLast); }), pause(),
         onDlg([a](ProjektSD* d) { d->table()->goTo(a); }), key(gui::xbeK_DEL), pause(), close()});
    ASSERT_EQ(sicher.asked.size(), 1u);
    dbe::DBSELECTAREA("BZ");
    dbe::DBGOTO(b);
    EXPECT_TRUE(dbe::Deleted()) << "Beta, the subject shown";
    dbe::DBGOTO(a);
    EXPECT_FALSE(dbe::Deleted()) << "Alpha, where the table stood";
}

// The same for Ctrl+S: the typed change goes into the subject shown.
TEST_F(SubjectDialog, SaveWritesTheSubjectShownAfterTheTableWasMoved) {
    const int64_t a = subject(1, "Alpha");
    const int64_t b = subject(2, "Beta");
    test::Boxes boxes;
    test::SicherAnswers sicher([](const std::vector<std::string>&) { return 2; });  // no save at the close
    run(join({{onDlg([](ProjektSD* d) { d->Symbolleiste->Activate(kBtnLast); }), pause()},
              type([](ProjektSD* d) { return d->Info1; }, "geaendert", [](ProjektSD* d) { return d->Bez; }),
              {onDlg([a](ProjektSD* d) { d->table()->goTo(a); }), key(19), pause(), close()}}));
    EXPECT_TRUE(boxes.seen.empty()) << (boxes.seen.empty() ? QString() : boxes.seen.front().text).toStdString();
    EXPECT_TRUE(sicher.asked.empty()) << "saved, the close asks nothing";
    EXPECT_EQ(xb::rtrim(field(b, "INFO1").str()), "geaendert");
    // A save writes the name along with the other fields, so a save into the wrong record would
    // have turned Alpha into a second Beta.
    EXPECT_EQ(name(b), "Beta");
    EXPECT_EQ(name(a), "Alpha");
    EXPECT_NE(xb::rtrim(field(a, "INFO1").str()), "geaendert");
}

// Alpha is the parent of Gamma, Beta has two bookings: neither is deleted,
// and the box says what refers to it.
TEST_F(SubjectDialog, ASubjectStillReferredToIsNotDeleted) {
    subject(1, "Alpha");
    const int64_t beta = subject(2, "Beta");
    const int64_t gamma = subject(3, "Gamma");
    dbe::DBGOTO(gamma);
    ASSERT_TRUE(REC_LOCK(1));
    dbe::fieldPut("UGNR", xb::Value(1));
    DBCU();
    openZE();
    // The last argument is the subject's number, so both bookings belong to Beta.
    book(7, test::ymd(2024, 3, 4), "08:00", "09:00", 2);
    book(8, test::ymd(2024, 3, 5), "08:00", "10:00", 2);
    // Answers yes to a question that should not come: if the refusal failed, the subject would
    // really be deleted and the checks at the end would show it.
    test::SicherAnswers sicher([](const std::vector<std::string>&) { return 1; });
    test::Boxes boxes;
    // Del from a control without text: in the name field it deletes characters.
    auto offText = onDlg([](ProjektSD* d) { gui::SetAppFocus(d->Wert); });
    // The same focus step is used twice, which works because it keeps no state, unlike pause().
    run({offText, pause(), key(gui::xbeK_DEL), pause(),
         onDlg([](ProjektSD* d) { EXPECT_EQ(d->Bez->editBuffer(), "Alpha"); }), key(gui::xbeK_PGDN), pause(),
         offText, pause(), key(gui::xbeK_DEL), pause(),
         onDlg([](ProjektSD* d) { EXPECT_EQ(d->Bez->editBuffer(), "Beta"); }), close()});
    EXPECT_TRUE(sicher.asked.empty()) << "refused before the question";
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_NE(boxes.seen[0].text.toStdString().find("0 Buchungen der Periode und 1 Unterbetreffe"), std::string::npos)
        << boxes.seen[0].text.toStdString();
    EXPECT_NE(boxes.seen[1].text.toStdString().find("2 Buchungen der Periode und 0 Unterbetreffe"), std::string::npos)
        << boxes.seen[1].text.toStdString();
    EXPECT_NE(boxes.seen[1].text.toStdString().find("Status"), std::string::npos);
    dbe::DBSELECTAREA("BZ");
    // Alpha was the first subject stored, so it is record 1.
    for (int64_t r : {int64_t(1), beta}) {
        dbe::DBGOTO(r);
        EXPECT_FALSE(dbe::Deleted()) << r;
    }
}

TEST_F(SubjectDialog, RightsDecideTheToolbarAndTheRightsButtonFollowsTheLeader) {
    // The last argument is the leader's number, which decides about the rights button subject by
    // subject.
    subject(1, "Alpha", {}, 8);
    subject(2, "Beta", {}, 7);
    rights({{42, '1'}, {52, '1'}, {53, '0'}});
    run({onDlg([](ProjektSD* d) {
             EXPECT_FALSE(enabled(d, kBtnNew));
             EXPECT_FALSE(enabled(d, kBtnDelete));
             EXPECT_FALSE(enabled(d, kBtnCopy));
             EXPECT_FALSE(enabled(d, kBtnLabels));
             EXPECT_FALSE(enabled(d, kBtnStatus));
             EXPECT_FALSE(enabled(d, kBtnImport));
             // Alpha's leader is user 8, not the logged-in user 7.
             EXPECT_FALSE(enabled(d, kBtnRights));
             EXPECT_TRUE(enabled(d, kBtnSearch));
             EXPECT_FALSE(d->Zs->widget()->isEnabled());
             EXPECT_FALSE(d->ProjLeitCB->widget()->isEnabled());
         }),
         key(14), pause(), onDlg([](ProjektSD* d) { EXPECT_FALSE(d->neu); }),
         key(gui::xbeK_PGDN), pause(), onDlg([](ProjektSD* d) {
             EXPECT_EQ(d->Bez->editBuffer(), "Beta");
             EXPECT_TRUE(enabled(d, kBtnRights)) << "Beta's leader is the logged-in user";
         }),
         key(gui::xbeK_PGUP), pause(), onDlg([](ProjektSD* d) {
             EXPECT_EQ(d->Bez->editBuffer(), "Alpha");
             EXPECT_FALSE(enabled(d, kBtnRights)) << "not the leader of Alpha";
         }),
         close()});
    // The refused Ctrl+N left no record behind.
    EXPECT_EQ(named("").size(), 2u);
}

TEST_F(SubjectDialog, OrderToggleKeepsTheSubjectAndEscCloses) {
    // Numbers and names run in opposite directions, so Page Up tells the orders apart: by number
    // Zeta is the first and stays, by name Alpha stands before it.
    subject(1, "Zeta");
    subject(2, "Alpha");
    run({onDlg([](ProjektSD* d) {
             EXPECT_EQ(d->Bez->editBuffer(), "Zeta");
             d->Symbolleiste->Activate(kBtnOrder);
             EXPECT_EQ(dbe::ordSetFocus(), 1);
             EXPECT_EQ(d->Status->caption.str(), " " + llr("BZORDNR"));
             EXPECT_EQ(d->Bez->editBuffer(), "Zeta");
         }),
         key(gui::xbeK_PGUP), pause(), onDlg([](ProjektSD* d) { EXPECT_EQ(d->Bez->editBuffer(), "Zeta"); }),
         onDlg([](ProjektSD* d) {
             d->Symbolleiste->Activate(kBtnOrder);
             EXPECT_EQ(d->Status->caption.str(), " " + llr("BZORDALF"));
         }),
         key(gui::xbeK_PGUP), pause(), onDlg([](ProjektSD* d) { EXPECT_EQ(d->Bez->editBuffer(), "Alpha"); }),
         key(15), pause(), key(gui::xbeK_ESC)});
    // The order the table had before the dialog is back.
    EXPECT_EQ(dbe::workspace().findAlias("BZ")->ordNumber(), 1);
}

TEST_F(SubjectDialog, TheLeaderMayGrantRights) {
    // Here the leader is user 7, the one logged in, so the rights button is on from the first
    // subject shown.
    subject(1, "Alpha", {}, 7);
    rights({{42, '1'}});
    run({onDlg([](ProjektSD* d) { EXPECT_TRUE(enabled(d, kBtnRights)); }), close()});
}

}  // namespace
}  // namespace pyx

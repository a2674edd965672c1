// The appointment window offscreen, opened through its menu entry: which
// appointments it lists for whom, the date search, deletions under the date
// rules, the settings its closing writes, and the single appointment dialog
// with its checks, its write and its record lock.
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "app/entries.h"
#include "appointments/appointmentform.h"
#include "appointments/appointmentwin.h"
#include "appointments/engine.h"
#include "appointments_env.h"
#include "bookings/subjectsle.h"
#include "common/texthelp.h"
#include "dialogs/confirm.h"
#include "platform/xbase/rtl.h"
#include "support/browse_rows.h"
#include "support/child_holder.h"
#include "ui/datesle.h"
#include "ui/toolbar.h"
#include "ui/vykbrowse.h"

namespace pyx {
namespace {

using test::qtext;
using test::Span;
using test::ymd;

// Drives the appointment list and its single-appointment dialog with real widget events and
// compares the screen with the records in the tables. The fixture seeds appointments for three
// users; a test opens the list for one of them, then types, clicks or calls the window's handlers
// directly. List and test share the work area numbered in the window's SE_, so a test selects that
// area and moves its record pointer before it triggers a command on a row. Events are drained
// after they are sent, as their effect shows only once the queue has run. Locks and saved rows are
// checked from a second process, which sees what this one really holds and has written.
QLineEdit* edit(gui::XbpWindow* f) {
    QWidget* w = f->widget();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e;
    return w ? w->findChild<QLineEdit*>() : nullptr;
}
void focus(gui::XbpWindow* w) {
    gui::SetAppFocus(w);
    gui::test::drain();
}
// Selects the old text first, so that the keys replace it instead of adding to it. The field keeps
// the focus afterwards: a caller that needs the check made on leaving the field has to move the
// focus itself. The assertion ends only this helper, not the test that called it.
void type(gui::XbpWindow* f, const std::string& text) {
    focus(f);
    QLineEdit* e = edit(f);
    ASSERT_NE(e, nullptr);
    e->selectAll();
    QTest::keyClicks(e, QString::fromStdString(text));
    gui::test::drain();
}
// A real click, so the button also takes the focus the way a user's click would give it. The cast
// is unchecked and needs a created push button.
void press(gui::XbpPushButton* b) {
    QTest::mouseClick(static_cast<QPushButton*>(b->widget()), Qt::LeftButton);
    gui::test::drain();
}

class AppointmentWindow : public test::AppointmentsTest {
protected:
    void SetUp() override {
        AppointmentsTest::SetUp();
        openTables();
        // User 1 has three appointments whose end dates rise in the order a, b, c: 10 May, 25 May,
        // 5 June. The order and search tests count on that. The ones of users 2 and 7 must stay
        // out of user 1's list, and each of these two users has exactly one.
        a = appoint(1, ymd(2013, 5, 1), ymd(2013, 5, 10));
        b = appoint(1, ymd(2013, 5, 20), ymd(2013, 5, 25), 2);
        c = appoint(1, ymd(2013, 6, 3), ymd(2013, 6, 5));
        d = appoint(2, ymd(2013, 6, 1), ymd(2013, 6, 30));
        e = appoint(7, ymd(2013, 6, 10), ymd(2013, 6, 10));
    }
    void TearDown() override {
        // The dialog goes first, then the lists, and the base fixture last, since the windows work
        // on the tables it set up. A failed assertion can leave either of them open, so both are
        // looked for here.
        if (TermB1g* dlg = shownAppointmentDialog()) TBU1GENDE(dlg, nullptr);
        // Asks again after each close until no list is left, so the loop relies on every close
        // event really removing a window.
        while (AppointmentListWindow* w = shownAppointmentWindow()) {
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, w);
            gui::test::drain();
        }
        AppointmentsTest::TearDown();
    }
    // The window as the main menu opens it.
    AppointmentListWindow* open(const std::string& id) {
        app::TerminBu(id);
        gui::test::drain();
        return shownAppointmentWindow();
    }
    // Reads the record number straight from the window's area without selecting it, so the
    // caller's selected area stays as it was.
    int64_t current(AppointmentListWindow* w) { return dbe::workspace().area(w->SE_).recNo(); }
    // The rows the list can reach, first to last.
    std::vector<int64_t> rows(AppointmentListWindow* w) {
        // Steps down until a step no longer changes the record, which means the last row was
        // reached. With a, b, c it collects all three, and the step down from c stays on c and
        // ends the loop. The limit of 20 stops a list that never settles; a test with more rows
        // would get a cut result.
        std::vector<int64_t> out;
        dbe::DBSELECTAREA(w->SE_);
        // The walk moves the record pointer the window works on, so the old record is kept here
        // and restored at the end.
        const int64_t was = dbe::RECNO();
        w->oBrowse->goTop();
        for (int i = 0; i < 20; ++i) {
            out.push_back(current(w));
            const int64_t before = current(w);
            w->oBrowse->down();
            // The movement has to be finished before the record number is read; otherwise the
            // comparison could take a pending step for the end of the list.
            w->oBrowse->forceStable();
            if (current(w) == before) break;
        }
        dbe::DBGOTO(was);
        return out;
    }
    // Whether another process can lock the appointment record now.
    bool lockableElsewhere(int64_t rec) {
        // The path is fetched here and copied into the lambda, so the child needs nothing of the
        // fixture.
        const std::string file = seFile();
        // The question needs a second process, because a process is not refused by its own record
        // locks. The table is opened shared and writable under an alias of its own. The holder is
        // local, so it ends with this call and cannot keep the record from the dialog opened next.
        test::ChildHolder other([file, rec] {
            dbe::DBUSEAREA(true, "", file, "OTHER", true, false);
            dbe::DBGOTO(rec);
            return !dbe::NETERR() && dbe::RLOCK();
        });
        return other.ok();
    }
    // Opens the row as a double click does.
    TermB1g* openRow(AppointmentListWindow* w, int64_t rec) {
        // The selection handler is called without a row, so the record pointer has to stand on the
        // wanted appointment before the call. The result is null if no dialog came up.
        dbe::DBSELECTAREA(w->SE_);
        dbe::DBGOTO(rec);
        w->oBrowse->itemSelected({}, {}, w->oBrowse);
        gui::test::drain();
        return shownAppointmentDialog();
    }
    // Record numbers in SE, filled by SetUp; the tests compare them with the list's current
    // record.
    int64_t a = 0, b = 0, c = 0, d = 0, e = 0;
};

TEST_F(AppointmentWindow, TheMenuEntryShowsOneUsersAppointmentsFromTheLatest) {
    AppointmentListWindow* w = open("EMP1");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->cUKz, UCod(1));
    EXPECT_EQ(w->oUsr->caption.str(), "Eva Meier, 4711");
    EXPECT_EQ(current(w), c) << "the window opens on the latest end date";
    EXPECT_EQ(rows(w), (std::vector<int64_t>{a, b, c})) << "never another user's row";
    // TBUAEUSR is given areas, not a record, so the pointer is put on b first. The text joins the
    // writer's id with the day and time of the stamp, here the fixture's clock at 20 June 2013,
    // 10:00.
    dbe::DBSELECTAREA(w->SE_);
    dbe::DBGOTO(b);
    EXPECT_EQ(TBUAEUSR(w->UD_, w->SE_), "ANNA " + xb::dtoc(ymd(2013, 6, 20)) + " 10:00");
    EXPECT_EQ(w->getTitle(), qtext(HKEXT(llr("ZE01MP05_I"))).toStdString());
}

// An appointment without the writer's stamp, as the text import writes it,
// shows an empty last-change cell, while a typed one names its writer.
TEST_F(AppointmentWindow, AnAppointmentWithoutStampShowsNoLastChange) {
    setField("SE", b, "D", xb::Value(std::string(9, ' ')));
    AppointmentListWindow* w = open("EMP1");
    ASSERT_NE(w, nullptr);
    // The window opens on the latest appointment; going to the top brings the earlier rows into
    // the cells read below.
    w->oBrowse->goTop();
    w->oBrowse->forceStable();
    std::map<std::string, std::string> lastChange;  // from date -> last column
    // Keyed by start date, so the check does not depend on which screen row an appointment landed
    // in.
    for (int r = 1; r <= w->oBrowse->rowCount(); ++r)
        lastChange[xb::alltrim(w->oBrowse->cellText(r, 2))] = xb::alltrim(w->oBrowse->cellText(r, 7));
    EXPECT_EQ(lastChange[xb::dtoc(ymd(2013, 5, 20))], "");
    EXPECT_EQ(lastChange[xb::dtoc(ymd(2013, 6, 3))], "ANNA " + xb::dtoc(ymd(2013, 6, 20)) + " 10:00");
}

TEST_F(AppointmentWindow, WhoIsShownFollowsRightFortyOne) {
    struct Row {
        const char* name;
        std::map<int, char> rights;
        std::string id;
        std::string shown;
        bool message;
    };
    // The four cases separate the reasons for falling back to user 7's own list: the right is
    // missing, no id was given, or the id is unknown. Only the unknown id is worth a message, and
    // even then the window opens.
    for (const Row& r : {Row{"with the right", {{7, '3'}, {41, '2'}}, "EMP1", UCod(1), false},
                         Row{"without it, the own ones", {{7, '3'}}, "EMP1", UCod(7), false},
                         Row{"an empty id", {{7, '3'}, {41, '2'}}, "", UCod(7), false},
                         Row{"an unknown id", {{7, '3'}, {41, '2'}}, "NOBODY", UCod(7), true}}) {
        SCOPED_TRACE(r.name);
        // Set before the window opens, since the choice of the user is made while opening.
        setRights(r.rights);
        // A new collector for each case, so the count below covers only the boxes of this opening.
        test::Boxes boxes;
        AppointmentListWindow* w = open(r.id);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->cUKz, r.shown);
        EXPECT_EQ(boxes.seen.size(), r.message ? 1u : 0u);
        if (r.message && !boxes.seen.empty())
            EXPECT_TRUE(boxes.seen[0].text.contains(qtext(llr("BUNISELEK")))) << boxes.seen[0].text.toStdString();
        // Closed in each round, so the next case is judged on a window opened with its own rights
        // and id.
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, w);
        gui::test::drain();
    }
}

TEST_F(AppointmentWindow, DateSearchGoesToTheFirstEndingOnOrAfterTheDate) {
    AppointmentListWindow* w = open("EMP1");
    ASSERT_NE(w, nullptr);
    // User 1's end dates are 10 May, 25 May and 5 June. 2 January lies before them all and gives
    // a; 25 May hits b exactly, so an equal date counts; 11 May is one day past a and gives b; 1
    // December lies after them all and stays on the last one, c.
    for (auto [day, rec] : {std::pair{ymd(2013, 1, 2), a}, std::pair{ymd(2013, 5, 25), b},
                            std::pair{ymd(2013, 5, 11), b}, std::pair{ymd(2013, 12, 1), c}}) {
        SCOPED_TRACE(xb::dtoc(day));
        w->oDatSle->setData(xb::Value(xb::dtoc(day)));
        // The field's check does the search. It is called directly with the date, so this test
        // needs no focus change; the next one goes through the keyboard.
        w->oDatSle->bValid(day, true, true);
        gui::test::drain();
        EXPECT_EQ(current(w), rec);
    }
}

// A date typed into the search field and Tab (Ctrl+F, which puts the cursor
// there, is a row of the key table): the cursor goes to the appointment found and the rows shown stay where they are; one outside them
// comes in at the nearest edge.
TEST_F(AppointmentWindow, TheDateFoundKeepsTheRowsShownInPlace) {
    // Eight one-day appointments follow a, b and c, which makes eleven rows in the order of their
    // end dates: rows 1 to 3 are a, b, c and rows 4 to 11 are 1 to 8 July.
    for (int day = 1; day <= 8; ++day) appoint(1, ymd(2013, 7, day), ymd(2013, 7, day));
    AppointmentListWindow* w = open("EMP1");
    ASSERT_NE(w, nullptr);
    gui::XbpBrowse* br = w->oBrowse;
    test::roomForRows(w, br, 11);
    ASSERT_GE(br->rowCount(), 11) << "the window has room for every appointment";
    // The column of the start date (the July appointments start and end on one day).
    const int startCol = [&] {
        // The current row is 8 July, where start and end are equal, so the first cell with that
        // date is the start column. 0 means that no cell matched, which the assertion below turns
        // into a failure.
        for (int c = 1; c <= 8; ++c)
            if (br->cellText(br->rowPos(), c) == xb::dtoc(ymd(2013, 7, 8))) return c;
        return 0;
    }();
    ASSERT_GT(startCol, 0) << "the window opens on the latest appointment";
    auto search = [&](xb::Date day) {
        focus(w->oDatSle);
        // Selecting all lets the new date replace the last one searched. Tab then leaves the
        // field, and leaving it starts the search.
        QTest::keyClick(w->oDatSle->widget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w->oDatSle->widget(), QString::fromStdString(xb::dtoc(day)));
        QTest::keyClick(w->oDatSle->widget(), Qt::Key_Tab);
        gui::test::drain();
    };
    const int shown = br->shownRows();
    ASSERT_EQ(shown, 11);
    const std::string first = br->cellText(1, startCol);
    // The first end date on or after 11 May is b's 25 May. All eleven rows fit, so b is found in
    // row 2 and nothing has to scroll.
    search(ymd(2013, 5, 11));
    EXPECT_EQ(current(w), b);
    EXPECT_EQ(br->rowPos(), 2) << "the appointment found stays in its place";
    EXPECT_EQ(br->shownRows(), shown) << "the rows below it stay in view";
    EXPECT_EQ(br->cellText(1, startCol), first);

    // With room for four of the eleven rows a search has to scroll. The jump to 8 July first moves
    // the view to the end of the list, so that a lies above it.
    test::onlyRows(w, br, 4);
    ASSERT_EQ(br->rowCount(), 4);
    search(ymd(2013, 7, 8));
    search(ymd(2013, 5, 1));
    EXPECT_EQ(current(w), a);
    EXPECT_EQ(br->rowPos(), 1) << "an appointment above the rows shown comes in at the top edge";
    EXPECT_EQ(br->cellText(2, startCol), xb::dtoc(ymd(2013, 5, 20)));
    // The rows shown are now a, b, c and 1 July. The first end on or after 4 June is c's 5 June,
    // already in row 3, so only the cursor moves.
    search(ymd(2013, 6, 4));
    EXPECT_EQ(current(w), c);
    EXPECT_EQ(br->rowPos(), 3) << "an appointment among the rows shown: the rows stay";
    EXPECT_EQ(br->cellText(1, startCol), xb::dtoc(ymd(2013, 5, 1)));
    // 6 July lies below these four rows, so the list scrolls just far enough to bring it in as row
    // 4.
    search(ymd(2013, 7, 6));
    EXPECT_EQ(br->rowPos(), 4) << "an appointment below the rows shown comes in at the bottom edge";
    EXPECT_EQ(br->cellText(4, startCol), xb::dtoc(ymd(2013, 7, 6)));
}

TEST_F(AppointmentWindow, DeletingFollowsTheDateRulesAndTheLastOneClosesTheWindow) {
    // The closing date 31 May is set for user 1 alone. It covers a, which ends on 10 May, and
    // leaves user 2's appointment free for the second half of the test.
    setField("UD", emp1, "ZASTDSTT", xb::Value(ymd(2013, 5, 31)));
    AppointmentListWindow* w = open("EMP1");
    ASSERT_NE(w, nullptr);
    {
        // On or before the closing date only with right 11 at 3.
        test::Boxes boxes;
        // Deleting acts on the list's current record, so the pointer is moved from c, where the
        // window opens, to a.
        dbe::DBSELECTAREA(w->SE_);
        dbe::DBGOTO(a);
        w->oSymbLei->Activate(TBU_LOESCHEN);
        gui::test::drain();
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].title, qtext(llr("ZUGRVERW_I")));
        // The refusal must leave the record in place, so the list still reaches all three rows.
        EXPECT_EQ(rows(w).size(), 3u);
    }
    gui::PostAppEvent(gui::xbeP_Close, {}, {}, w);
    gui::test::drain();
    // The closing stored where the window was and how wide its columns were.
    xb::Value pos, widths;
    xb::getPublic("u_TBu_Pos", pos);
    xb::getPublic("u_TBu_SpBr", widths);
    ASSERT_TRUE(pos.isArray());
    EXPECT_TRUE((*pos.arr())[0].isNum());
    // One width for each of the seven columns.
    EXPECT_EQ(widths.arr()->size(), 7u);

    // User 2 has the single appointment d, so deleting it empties the list.
    w = open("EMP2");
    ASSERT_NE(w, nullptr);
    {
        test::Boxes boxes;  // the question, answered with its default: Yes
        w->oSymbLei->Activate(TBU_LOESCHEN);
        gui::test::drain();
        EXPECT_EQ(boxes.seen.size(), 1u);
    }
    EXPECT_EQ(shownAppointmentWindow(), nullptr) << "the user's last appointment closed the window";
    EXPECT_TRUE(spans(dbe::SELECT("SE"), 2).empty());
}

TEST_F(AppointmentWindow, WithoutRightSevenNothingIsAddedOrDeleted) {
    // Right 41 still lets user 1's list open, so only the missing right 7 can stop the keys below.
    setRights({{41, '3'}});
    AppointmentListWindow* w = open("EMP1");
    ASSERT_NE(w, nullptr);
    test::Boxes boxes;
    // The keys go straight to the handlers of the window and the list, so the result does not
    // depend on which widget has the focus. The refusal is silent: no dialog, no question and no
    // message.
    for (int key : {gui::xbeK_INS, gui::xbeK_CTRL_N}) TBU_TA(w, key);
    TBU_BRW_TA(w, w->oBrowse, gui::xbeK_DEL);
    gui::test::drain();
    EXPECT_EQ(shownAppointmentDialog(), nullptr);
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_EQ(rows(w).size(), 3u);
}

TEST_F(AppointmentWindow, ANewAppointmentIsCheckedThenWrittenWithItsStamp) {
    AppointmentListWindow* w = open("EMP1");
    ASSERT_NE(w, nullptr);
    w->oSymbLei->Activate(TBU_NEU);
    gui::test::drain();
    TermB1g* dlg = shownAppointmentDialog();
    ASSERT_NE(dlg, nullptr);
    // A new appointment starts on the current day of the test clock.
    EXPECT_EQ(dlg->vonDt->editBuffer(), xb::dtoc(ymd(2013, 6, 20)));
    EXPECT_EQ(xb::rtrim(dlg->Betreff->editBuffer()), "URLAUB") << "the subject of the list's row";
    EXPECT_EQ(dlg->Zuletzt->caption.str(), "");
    EXPECT_EQ(dlg->Mitarbeiter->caption.str(), "Eva Meier, 4711");
    ASSERT_TRUE(gui::test::activate(dlg));
    const size_t before = spans(dbe::SELECT("SE")).size();
    {
        test::Boxes boxes;
        // The subject is set while its field has the focus; typing the start date then moves the
        // focus on, so the subject field is left as a user would leave it.
        focus(dlg->Betreff);
        dlg->Betreff->setData(xb::Value("SCHULUNG"));
        type(dlg->vonDt, "24.06.2013");
        // The end, 21 June, lies before the start, 24 June, so the save must refuse the pair
        // although each date can be read on its own.
        type(dlg->bisDt, "21.06.2013");
        press(dlg->BtnOK);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, qtext(llr("TBUENDDAT_I")));
        EXPECT_EQ(shownAppointmentDialog(), dlg) << "the refusal keeps the dialog";
        EXPECT_EQ(dlg->vonDt->editBuffer(), xb::dtoc(ymd(2013, 6, 24))) << "and what was typed";
        EXPECT_EQ(spans(dbe::SELECT("SE")).size(), before);
    }
    // The clock moves on while the dialog is open. The stamp expected below is 11:07 and not
    // 10:00, which shows that it is taken at the save.
    clock.at(11, 7);
    // Only the end is corrected; the start and the subject must have survived the refusal.
    type(dlg->bisDt, "28.06.2013");
    press(dlg->BtnOK);
    EXPECT_EQ(shownAppointmentDialog(), nullptr);
    const std::vector<Span> all = spans(dbe::SELECT("SE"));
    ASSERT_EQ(all.size(), before + 1);
    EXPECT_EQ(all.back(), (Span{ymd(2013, 6, 24), ymd(2013, 6, 28)}));
    dbe::DBSELECTAREA("SE");
    // The append puts the new appointment at the end of the table, so the last record is the one
    // to inspect.
    dbe::DBGOTO(dbe::LASTREC());
    // The dates are stored inside coded fields: A joins the user and the end date, B the subject
    // number and the start date, D the writer, day and time. The writer is user 7, who is signed
    // on, not user 1, whose appointment it is.
    EXPECT_EQ(dbe::fieldGet("A").str(), UCod(1) + DCOD(ymd(2013, 6, 28)));
    EXPECT_EQ(dbe::fieldGet("B").str(), CODBEZNR(2) + DCOD(ymd(2013, 6, 24)));
    EXPECT_EQ(dbe::fieldGet("D").str(), UCod(7) + DCOD(ymd(2013, 6, 20)) + *ZCOD("11:07"));
    EXPECT_EQ(xb::alltrim(dbe::fieldGet("C").str()), "");
}

TEST_F(AppointmentWindow, TheSubjectSavedIsTheOneTheFieldNames) {
    AppointmentListWindow* w = open("EMP1");
    ASSERT_NE(w, nullptr);
    TermB1g* dlg = openRow(w, b);
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(gui::test::activate(dlg));
    test::Boxes boxes;
    // A text the subject check would refuse, while the table still stands on the old subject.
    edit(dlg->Betreff)->setText("UNBEKANNT");
    // The text was set in the widget without any key typed, so the save itself has to look at what
    // the field says.
    press(dlg->BtnOK);
    ASSERT_FALSE(boxes.seen.empty());
    // The last box is taken, as others may come before it.
    EXPECT_EQ(boxes.seen.back().text, qtext(llr("TBUBETRLE_I")));
    EXPECT_EQ(shownAppointmentDialog(), dlg);
}

TEST_F(AppointmentWindow, AChangeHoldsItsLockUntilEveryClosePath) {
    AppointmentListWindow* w = open("EMP1");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(lockableElsewhere(a));
    // Each way of closing has to give the lock back. An OK without a change belongs here too,
    // since it closes the dialog without writing.
    const std::vector<std::pair<const char*, std::function<void(TermB1g*)>>> paths = {
        {"cancel", [](TermB1g* dlg) { press(dlg->BtnCancel); }},
        {"escape", [](TermB1g* dlg) {
             dlg->keyboard(xb::Value(double(gui::xbeK_ESC)), {}, dlg);
             gui::test::drain();
         }},
        {"close box", [](TermB1g* dlg) {
             gui::PostAppEvent(gui::xbeP_Close, {}, {}, dlg);
             gui::test::drain();
         }},
        {"ok without a change", [](TermB1g* dlg) { press(dlg->BtnOK); }},
    };
    // The stamp is read before the first dialog opens; comparing it after all four closings shows
    // that none of them wrote the record.
    const std::string stamp = [&] {
        dbe::DBSELECTAREA("SE");
        dbe::DBGOTO(a);
        return dbe::fieldGet("D").str();
    }();
    for (const auto& [name, close] : paths) {
        SCOPED_TRACE(name);
        TermB1g* dlg = openRow(w, a);
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(gui::test::activate(dlg));
        // Asked from another process while the dialog is open, so a lock taken only at the save
        // would fail here.
        EXPECT_FALSE(lockableElsewhere(a)) << "held while the dialog is open";
        close(dlg);
        EXPECT_EQ(shownAppointmentDialog(), nullptr);
        EXPECT_TRUE(lockableElsewhere(a));
    }
    dbe::DBSELECTAREA("SE");
    dbe::DBGOTO(a);
    EXPECT_EQ(dbe::fieldGet("D").str(), stamp) << "no change writes nothing";

    // A changed end date: the same record, a new stamp.
    clock.at(12, 30);
    TermB1g* dlg = openRow(w, a);
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(gui::test::activate(dlg));
    type(dlg->bisDt, "12.05.2013");
    // Moving to the other field leaves the end date, so its check has run before OK is pressed.
    focus(dlg->vonDt);
    press(dlg->BtnOK);
    EXPECT_EQ(shownAppointmentDialog(), nullptr);
    EXPECT_TRUE(lockableElsewhere(a));
    dbe::DBSELECTAREA("SE");
    dbe::DBGOTO(a);
    // TBuEndDt and TBuAnfDt take no record and read the current one, so SE is selected and placed
    // on a first. The end moved from 10 to 12 May, the start stayed.
    EXPECT_EQ(TBuEndDt(), ymd(2013, 5, 12));
    EXPECT_EQ(TBuAnfDt(), ymd(2013, 5, 1));
    EXPECT_EQ(dbe::fieldGet("D").str(), UCod(7) + DCOD(ymd(2013, 6, 20)) + *ZCOD("12:30"));
}

// A new appointment whose fields cannot be written after the append (the
// disk takes the appended row, then nothing more) leaves no blank or
// half-written appointment: it is deleted again, the box says nothing was
// saved and the dialog stays; with room again the same OK writes it.
TEST_F(AppointmentWindow, ANewAppointmentThatCannotBeWrittenLeavesNoRecord) {
    AppointmentListWindow* w = open("EMP1");
    ASSERT_NE(w, nullptr);
    w->oSymbLei->Activate(TBU_NEU);
    gui::test::drain();
    TermB1g* dlg = shownAppointmentDialog();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(gui::test::activate(dlg));
    // Taken before the attempt; both the refusal and the later success are measured against it.
    const std::vector<Span> before = spans(dbe::SELECT("SE"));
    type(dlg->vonDt, "24.06.2013");
    type(dlg->bisDt, "28.06.2013");
    focus(dlg->vonDt);
    // Room for the appended row of the table, none for its index pages.
    const rlim_t room = rlim_t(std::filesystem::file_size(seFile())) + 256;
    // The size limit holds for each file the process writes, not for their sum. The table may grow
    // by 256 bytes, while a write that reaches beyond this small size fails in the index as well.
    // The assertion keeps the limit below 1024 bytes in case the seeded table grows.
    ASSERT_LT(room, 1024u);
    struct rlimit was {};
    getrlimit(RLIMIT_FSIZE, &was);
    // By default this signal ends the process. Ignored, it lets the write fail with an error that
    // the save can handle.
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    test::Boxes boxes;
    {
        struct rlimit small = was;
        // Only the soft limit is lowered, because a process without privileges could not raise its
        // hard limit again.
        small.rlim_cur = room;
        setrlimit(RLIMIT_FSIZE, &small);
        press(dlg->BtnOK);
        // Restored before any check runs, so that a failing assertion cannot leave the limit on
        // for later tests.
        setrlimit(RLIMIT_FSIZE, &was);
    }
    std::signal(SIGXFSZ, oldHandler);
    bool told = false;
    // Searches all boxes, as the failed write may bring up more than this one.
    for (const auto& b : boxes.seen) told = told || b.text == qtext(llr("IC_DATNIGESP"));
    EXPECT_TRUE(told);
    EXPECT_EQ(shownAppointmentDialog(), dlg);
    EXPECT_EQ(spans(dbe::SELECT("SE")), before);
    // Read back from the file by another process: no row but the old ones.
    const std::string file = seFile();
    const size_t rows = before.size();
    // This process could answer from its own buffers, so a second one opens the file and counts
    // the rows not marked as deleted. The appended row may remain in the file as long as it
    // carries that mark.
    test::ChildHolder reader([file, rows] {
        dbe::DBUSEAREA(true, "", file, "BACK", true, true);
        size_t live = 0;
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            if (!dbe::DELETED()) ++live;
        return live == rows;
    });
    EXPECT_TRUE(reader.ok());
    // Nothing is typed again: the dialog still holds both dates, and the same button now saves
    // them.
    press(dlg->BtnOK);
    EXPECT_EQ(shownAppointmentDialog(), nullptr);
    const std::vector<Span> after = spans(dbe::SELECT("SE"));
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.back(), (Span{ymd(2013, 6, 24), ymd(2013, 6, 28)}));
}

// A date the booking rules refuse: the rules' message and the field's own
// notice; the entry stays and the save refuses it.
TEST_F(AppointmentWindow, ARefusedDateShowsTheFieldsNotice) {
    AppointmentListWindow* w = open("EMP1");
    ASSERT_NE(w, nullptr);
    w->oSymbLei->Activate(TBU_NEU);
    gui::test::drain();
    TermB1g* dlg = shownAppointmentDialog();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(gui::test::activate(dlg));
    int notices = 0;
    // The hook receives the notice's buttons and presses the first, so the notice is counted and
    // does not wait for a user. It refers to a local counter and therefore has to be removed
    // before the test ends.
    setSicherHook([&](const std::vector<gui::XbpPushButton*>& buttons) {
        ++notices;
        buttons.front()->onActivate();
    });
    test::Boxes boxes;
    type(dlg->vonDt, "24.06.2012");
    // The start date is checked when its field loses the focus, so nothing has been refused before
    // this line.
    focus(dlg->bisDt);
    setSicherHook({});
    EXPECT_EQ(notices, 1);
    // The refusal is kept in this flag while the text stays in the field. OK is then refused as
    // well: the dialog remains and no row is added.
    EXPECT_FALSE(dlg->lVonReOK);
    EXPECT_EQ(dlg->vonDt->editBuffer(), xb::dtoc(ymd(2012, 6, 24)));
    const size_t before = spans(dbe::SELECT("SE")).size();
    press(dlg->BtnOK);
    EXPECT_EQ(shownAppointmentDialog(), dlg);
    EXPECT_EQ(spans(dbe::SELECT("SE")).size(), before);
}

}  // namespace
}  // namespace pyx

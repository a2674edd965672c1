// The timesheet window and its entry dialog offscreen, opened through the
// program's entry as the main menu opens it: the empty window, the presets of
// the modes, the weekday buttons on the test clock, the field checks and
// their focus jumps, OK, delete, closing with lines left, and saving by
// Ctrl+S through the save button.
#include <cstdlib>

#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include "app/entries.h"
#include "app/mainproc.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "platform/gui/browse.h"
#include "system/winsvc.h"
#include "timesheets/timesheetform.h"
#include "timesheets/timesheetwin.h"
#include "timesheets_env.h"
#include "ui/datesle.h"
#include "ui/toolbar.h"
#include "ui/vykbrowse.h"

namespace pyx {
namespace {

using test::ymd;

// The field may be a line edit itself or, like the subject box, contain one. The result is null
// when the window has no widget or no line edit inside it.
QLineEdit* edit(gui::XbpWindow* f) {
    QWidget* w = f->widget();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e;
    return w ? w->findChild<QLineEdit*>() : nullptr;
}
// The field checks run when the focus moves, and they may move it on again. Draining the events
// lets both finish before a test looks at the result.
void focus(gui::XbpWindow* w) {
    gui::SetAppFocus(w);
    gui::test::drain();
}
// Replaces the whole content, as the typing goes over a selection. The check of this field has not
// run yet on return; it runs when the focus leaves, usually through the next type() or focus().
void type(gui::XbpWindow* f, const QString& text) {
    focus(f);
    QLineEdit* e = edit(f);
    ASSERT_NE(e, nullptr);
    e->selectAll();
    // keyClicks with an empty text would send no key at all, so the selected content is removed
    // with Backspace.
    if (text.isEmpty())
        QTest::keyClick(e, Qt::Key_Backspace);
    else
        QTest::keyClicks(e, text);
    gui::test::drain();
}
// With PYX_SHOTS set, saves a picture of the window into that directory.
void shot(gui::XbpWindow* w, const char* name) {
    const char* dir = std::getenv("PYX_SHOTS");
    if (!dir || !w->widget()) return;
    w->widget()->window()->grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}
// Calls the window's keyboard handler directly, without a Qt key event. How a key travels from the
// focused widget up to the window is therefore not covered here; the Esc test sends a real key for
// that.
void key(gui::XbpWindow* w, int nKey) {
    if (w->keyboard) w->keyboard(xb::Value(double(nKey)), {}, w);
    gui::test::drain();
}

// Drives the real window and dialog through their entry, toolbar and handlers. Window and dialog
// are looked up through shownTimesheet() and shownTimesheetEntry(), so after each step that may
// open or close one the pointer has to be fetched again.
class StzWindow : public test::TimesheetTest {
protected:
    void SetUp() override {
        TimesheetTest::SetUp();
        setTonePlayer([](int, int) {});
        openAll();
        // The tables were opened only to put the rates of EMP1 into the files. They are closed
        // again so that the window opens its own work areas.
        dbe::DBCLOSEALL();
        timesheets::registerFolder();
    }
    void TearDown() override {
        // The dialog goes before the window it was opened from. Lines may still be pending when a
        // test ends, so the question on closing is answered with yes; otherwise the window would
        // stay open into the next test.
        if (StdZettBe* d = shownTimesheetEntry()) STZ1gEnde(d, nullptr);
        if (StundenZettel* w = shownTimesheet()) {
            answerSicher(0);
            StzEnde(w);
        }
        gui::test::drain();
        setTonePlayer({});
        TimesheetTest::TearDown();
    }
    StundenZettel* open() {
        app::callEntry("StdZettel", {}, nullptr);
        gui::test::drain();
        StundenZettel* w = shownTimesheet();
        // Points the fixture's readers of ZE at the window's work area. Tests that read bookings
        // through an area of their own set `listZE` back to 0.
        if (w) listZE = w->ZE_;
        return w;
    }
    StdZettBe* entry(StundenZettel* w, int toolbarId) {
        w->oSymbLei->Activate(toolbarId);
        gui::test::drain();
        return shownTimesheetEntry();
    }
    // Fills the open dialog and presses OK; true when it closed.
    bool fill(StdZettBe* d, const char* from, const char* to, const char* pFrom = "", const char* pTo = "") {
        // Starting at the employee field makes each following step leave a field, so the checks
        // run in the order a user would trigger them. Break times left empty are not visited at
        // all.
        focus(d->ID);
        type(d->vonZ, from);
        type(d->bisZ, to);
        if (*pFrom) type(d->PvonZ, pFrom);
        if (*pTo) type(d->PbisZ, pTo);
        // Moving on to the subject runs the check of the last time field before OK is pressed.
        focus(d->Betreff);
        d->Betreff->setData(xb::Value("PROJEKT B"));
        focus(d->BtnOK);
        d->BtnOK->activate({}, {}, d->BtnOK);
        gui::test::drain();
        return shownTimesheetEntry() == nullptr;
    }
};

TEST_F(StzWindow, OpensFromTheEntryWithOneEmptyRowAndClosesWithoutAsking) {
    StundenZettel* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getTitle(), HKEXT(llr("ZE01MP07_I")));
    EXPECT_EQ(w->liste.count(), 1);
    EXPECT_FALSE(w->liste.lines[0].isLine());
    EXPECT_EQ(gui::XBP_DISP_APPMODAL, w->getModalState());
    answerSicher(0);
    key(w, gui::xbeK_DEL);
    EXPECT_EQ(questions, 0) << "delete on the empty element asks nothing";
    // The close event is only queued here; the window handles it during the drain.
    gui::PostAppEvent(gui::xbeP_Close, {}, {}, w);
    gui::test::drain();
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(shownTimesheet(), nullptr);
    xb::Value pos;
    xb::getPublic("u_STZ_Pos", pos);
    // SetUp declared the position as two empty values, so a number in it can only have been put
    // there since the window was opened.
    EXPECT_TRUE(pos.isArray() && (*pos.arr())[0].isNum()) << "the position is stored";
}

// The entry dialog comes back at its saved place; a place off the screen
// (a monitor gone, or beyond the screen's top) is moved onto the screen.
TEST_F(StzWindow, TheEntryDialogLiesOnTheScreenWhateverPlaceWasSaved) {
    StundenZettel* w = open();
    ASSERT_NE(w, nullptr);
    const int screenH = MONISIZEY(0), screenW = MONISIZEX();
    // The first place is beyond the right edge, the last beyond the left and lower ones. In the
    // second the y counts from the bottom: only 50 pixels remain above it, so the top of the
    // dialog would stick out of the screen.
    for (const gui::Point saved : {gui::Point{screenW + 200, 100}, gui::Point{20, screenH - 50}, gui::Point{-300, -200}}) {
        SCOPED_TRACE(std::to_string(saved.x) + "," + std::to_string(saved.y));
        // Set anew before each opening, so whatever the previous dialog stored on closing plays no
        // part.
        xb::setPublic("u_ST1_Pos", xb::Value::array({xb::Value(double(saved.x)), xb::Value(double(saved.y))}));
        StdZettBe* d = entry(w, STZ_NEU);
        ASSERT_NE(d, nullptr);
        const gui::Point p = d->currentPos();
        const gui::Size s = d->currentSize();
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x + s.w, screenW);
        EXPECT_GE(p.y, 0);
        // The height is asked for at the dialog's own x, since monitors side by side may differ in
        // height.
        EXPECT_LE(p.y + s.h, MONISIZEY(p.x));
        STZ1gEnde(d, nullptr);
        gui::test::drain();
    }
}

TEST_F(StzWindow, EntriesBecomeLinesAndTheModesStartFromTheCurrentLine) {
    StundenZettel* w = open();
    ASSERT_NE(w, nullptr);
    StdZettBe* d = entry(w, STZ_NEU);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Dt->editBuffer(), xb::dtoc(ymd(2025, 3, 20))) << "no line yet: today";
    EXPECT_EQ(d->ID->editBuffer(), "ANNA") << "and the logged-in user";
    EXPECT_FALSE(d->lNeu) << "the entry replaces the element without a date";
    EXPECT_EQ(gui::SetAppFocus(), d->ID);
    // The break cuts the entry in two: 08:00-16:30 without 12:00-12:30 gives 08:00-12:00 and
    // 12:30-16:30. The current row then stands on the second line, from which the next mode takes
    // its start.
    ASSERT_TRUE(fill(d, "08:00", "16:30", "12:00", "12:30"));
    ASSERT_EQ(w->liste.count(), 2);
    EXPECT_EQ(w->liste.lines[0].from + "-" + w->liste.lines[0].to, "08:00-12:00");
    EXPECT_EQ(w->liste.lines[1].from + "-" + w->liste.lines[1].to, "12:30-16:30");
    EXPECT_EQ(w->liste.lines[1].userNr, 7);
    EXPECT_EQ(w->liste.row, 2);

    shot(w, "timesheet_window");
    d = entry(w, STZ_PLUS);
    ASSERT_NE(d, nullptr);
    shot(d, "timesheet_entry");
    EXPECT_EQ(d->vonZ->editBuffer(), "16:30") << "mode 2 starts where the line ends";
    EXPECT_EQ(d->Dt->editBuffer(), xb::dtoc(ymd(2025, 3, 20)));
    EXPECT_EQ(d->bisZ->editBuffer(), "");
    // Date and start are already filled, so the input begins at the first open value, the
    // duration.
    EXPECT_EQ(gui::SetAppFocus(), d->Dauer);
    EXPECT_EQ(d->nUsrMng, 1);
    EXPECT_EQ(d->SubTitel->caption.str(), llr("STZDATERGAE"));
    STZ1gEnde(d, nullptr);
    gui::test::drain();
    // The setting is changed between two openings; the second dialog takes it up and begins at the
    // end time.
    xb::setPublic("u_ST1_uD", xb::Value(true));
    d = entry(w, STZ_PLUS);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(gui::SetAppFocus(), d->bisZ) << "with the duration skipped";
    STZ1gEnde(d, nullptr);
    gui::test::drain();
    d = entry(w, STZ_PAUS);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(gui::SetAppFocus(), d->vonZ);
    STZ1gEnde(d, nullptr);
    gui::test::drain();

    // Back on 08:00-12:00 of the 20th, a new entry must offer the 21st at 08:00. From row 2 it
    // would have offered 12:30. The dialog is closed without OK, so the list stays as it was for
    // the change below.
    w->liste.row = 1;
    d = entry(w, STZ_NEU);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Dt->editBuffer(), xb::dtoc(ymd(2025, 3, 21))) << "mode 1: the day after, the same start";
    EXPECT_EQ(d->vonZ->editBuffer(), "08:00");
    EXPECT_TRUE(d->lNeu);
    STZ1gEnde(d, nullptr);
    gui::test::drain();
    w->oBrowse->itemSelected({}, {}, w->oBrowse);
    gui::test::drain();
    d = shownTimesheetEntry();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->lNeu) << "mode 0 changes the line";
    EXPECT_EQ(d->bisZ->editBuffer(), "12:00");
}

TEST_F(StzWindow, TheTimeChecksCompleteTheTripleAndMoveTheFocus) {
    StundenZettel* w = open();
    ASSERT_NE(w, nullptr);
    StdZettBe* d = entry(w, STZ_NEU);
    ASSERT_NE(d, nullptr);
    // Focus changes reach the fields only in an active window, and without them no check would
    // run.
    ASSERT_TRUE(gui::test::activate(d));
    d->Betreff->setData(xb::Value("PROJEKT B"));
    focus(d->ID);
    type(d->vonZ, "22:00");
    type(d->Dauer, "3:00");
    // 22:00 plus 3:00 gives the end 25:00. The focus was sent to the break's duration, but the
    // check of the duration field redirects it to the break's start.
    focus(d->PDauer);
    EXPECT_EQ(d->bisZ->editBuffer(), "25:00") << "no wrap at midnight";
    EXPECT_EQ(gui::SetAppFocus(), d->PvonZ) << "the computed end is not visited";

    type(d->Dauer, "");
    type(d->vonZ, "08:00");
    // An end before the start gives a negative duration, 07:00 - 08:00 = -1:00, and not 23 hours
    // over midnight.
    type(d->bisZ, "07:00");
    focus(d->PvonZ);
    EXPECT_EQ(d->Dauer->editBuffer(), "-1:00");

    type(d->bisZ, "09:00");
    // With the end at 09:00 a check would have set the duration to 1:00. The old -1:00 proves that
    // leaving towards Cancel computes nothing.
    focus(d->BtnCancel);
    EXPECT_EQ(d->Dauer->editBuffer(), "-1:00") << "no check runs towards Cancel";
}

TEST_F(StzWindow, SkippedDurationAndBreakMoveTheFocusOn) {
    xb::setPublic("u_ST1_uD", xb::Value(true));
    StundenZettel* w = open();
    ASSERT_NE(w, nullptr);
    StdZettBe* d = entry(w, STZ_NEU);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(gui::test::activate(d));
    EXPECT_TRUE(d->kDauer1g->isChecked());
    focus(d->ID);
    d->Betreff->setData(xb::Value("PROJEKT B"));
    type(d->vonZ, "07:00");
    // The focus is put on the duration on purpose; the dialog has to pass it on to the end by
    // itself.
    focus(d->Dauer);
    EXPECT_EQ(gui::SetAppFocus(), d->bisZ) << "the duration is skipped while the end is empty";
    type(d->bisZ, "15:00");
    // Switched on while the dialog is open: the setting counts at the moment the focus moves, not
    // just at opening. Leaving the end still computes 15:00 - 07:00 = 8:00 first.
    xb::setPublic("u_ST1_uP", xb::Value(true));
    focus(d->PvonZ);
    EXPECT_EQ(gui::SetAppFocus(), d->Betreff) << "the break is skipped";
    EXPECT_EQ(d->Dauer->editBuffer(), " 8:00");
}

TEST_F(StzWindow, TheBreakChecksAndTheWeekdayButtons) {
    StundenZettel* w = open();
    ASSERT_NE(w, nullptr);
    StdZettBe* d = entry(w, STZ_NEU);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(gui::test::activate(d));
    d->Betreff->setData(xb::Value("PROJEKT B"));
    type(d->PvonZ, "12:00");
    type(d->PbisZ, "12:45");
    // Moving the focus to OK runs the check of the break's end without pressing the button, so the
    // dialog stays open.
    focus(d->BtnOK);
    EXPECT_EQ(d->PDauer->editBuffer(), " 0:45");
    type(d->PvonZ, "");
    // The start is emptied and duration and end are given, so the missing value is worked out
    // backwards: 13:00 - 0:30 = 12:30.
    type(d->PDauer, "0:30");
    type(d->PbisZ, "13:00");
    focus(d->BtnOK);
    EXPECT_EQ(d->PvonZ->editBuffer(), "12:30") << "no start: start = end - duration";

    // Today is Thursday 20 March 2025.
    EXPECT_EQ(stzWeekdayDate(3, ymd(2025, 3, 20)), ymd(2025, 3, 20));
    EXPECT_EQ(stzWeekdayDate(4, ymd(2025, 3, 20)), ymd(2025, 3, 14));
    EXPECT_EQ(stzWeekdayDate(3, ymd(2025, 3, 19)), ymd(2025, 3, 13)) << "on a Wednesday, last week's Thursday";
    EXPECT_EQ(stzWeekdayDate(6, ymd(2025, 3, 23)), ymd(2025, 3, 23)) << "on a Sunday, Sunday is today";
    d->DtMo->activate({}, {}, d->DtMo);
    gui::test::drain();
    EXPECT_EQ(d->Dt->editBuffer(), xb::dtoc(ymd(2025, 3, 17)));
    EXPECT_EQ(gui::SetAppFocus(), d->vonZ);
    key(d, 327750);  // Alt+F
    EXPECT_EQ(d->Dt->editBuffer(), xb::dtoc(ymd(2025, 3, 14)));
}

// A user who may book only for himself (right 8 at level 1, no right over
// other employees) enters the times, types the id of an employee of another
// department and clicks OK: the field's check refuses the employee, OK
// refuses the entry with the rights message, and saving books nothing.
TEST_F(StzWindow, AnEmployeeTheUserMayNotHandleIsRefusedAndNotBooked) {
    // Replaces the wider rights of the fixture before the window opens. Employee and user must
    // also differ in employer number, so the user gets 1 here and EMP1 gets 2 below.
    setRights({{6, '3'}, {8, '1'}, {11, '3'}, {42, '3'}});
    xb::declarePublic("z_UsrDGNr", xb::Value(1));
    StundenZettel* w = open();
    ASSERT_NE(w, nullptr);
    {
        // EMP1 works for another employer.
        dbe::WorkArea& ud = dbe::workspace().area(w->UD_);
        ud.goTo(emp1);
        // The record is changed through the window's own work area, so it has to be locked before
        // the put and released after the commit.
        ASSERT_TRUE(ud.rlock(emp1));
        ud.put("DGNR", xb::Value(2));
        ud.commit();
        ud.unlock(emp1);
    }
    listZE = 0;
    StdZettBe* d = entry(w, STZ_NEU);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(gui::test::activate(d));
    focus(d->ID);
    type(d->vonZ, "08:00");
    type(d->bisZ, "10:00");
    focus(d->Betreff);
    d->Betreff->setData(xb::Value("PROJEKT B"));
    // The employee is typed last, so his check is still outstanding when OK is clicked.
    type(d->ID, "emp1");
    gui::test::BoxAnswerer boxes;
    // A real click instead of activate(): it takes the focus from the employee field and presses
    // the button in one action, so the check runs in the middle of the click.
    QTest::mouseClick(static_cast<QPushButton*>(d->BtnOK->widget()), Qt::LeftButton);
    gui::test::drain();
    EXPECT_EQ(d->UNr, 0) << "the field's check refused him";
    EXPECT_EQ(shownTimesheetEntry(), d) << "OK keeps the dialog open";
    // The field's check and OK both refuse the entry, yet the user must see a single message.
    EXPECT_EQ(boxes.seen.size(), 1u);
    if (!boxes.seen.empty()) EXPECT_EQ(boxes.seen[0].text.toStdString(), llr("ZUGRIFF_I") + llr("NIERLAUB_I"));
    EXPECT_FALSE(w->liste.lines[0].isLine()) << "no line for him";
    if ((d = shownTimesheetEntry())) {
        EXPECT_EQ(gui::SetAppFocus(), d->ID);
        STZ1gEnde(d, nullptr);
    }
    gui::test::drain();
    // With no line in the list the save has nothing to write, and the window stays open.
    STZ_Brw_TA(w, gui::xbeK_CTRL_S);
    gui::test::drain();
    ASSERT_GT(ZE_USE(true, {.cBase = "2025"}), 0);
    EXPECT_EQ(liveBookings(), 0);
    ASSERT_EQ(shownTimesheet(), w);

    // His own id is taken as before.
    d = entry(w, STZ_NEU);
    ASSERT_NE(d, nullptr);
    type(d->ID, "anna");
    EXPECT_TRUE(fill(d, "08:00", "10:00"));
    EXPECT_EQ(w->liste.lines[0].userNr, 7);
}

// With right 8 at level 2 a future day passes the date field, and an entry
// for all employees then gives a line to every active one of them.
TEST_F(StzWindow, AFutureDayForAllEmployeesGivesEachALineWithTheRight) {
    app::fillLanguageTexts();  // the word for all employees, as the start-up sets it
    setRights({{6, '3'}, {8, '2'}, {11, '3'}, {41, '3'}, {42, '3'}, {48, '3'}});
    StundenZettel* w = open();
    ASSERT_NE(w, nullptr);
    StdZettBe* d = entry(w, STZ_NEU);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(gui::test::activate(d));
    type(d->ID, QString::fromStdString(llr("IC_ALLEUSERID")));
    // Leaving the employee field switches the entry from one employee, 1, to all of them, 2.
    focus(d->Dt);
    EXPECT_EQ(d->nUsrMng, 2);
    gui::test::BoxAnswerer boxes;
    // Monday the 24th lies after the test clock's Thursday the 20th. The check of the date runs
    // when fill() moves the focus away.
    type(d->Dt, QString::fromStdString(xb::dtoc(ymd(2025, 3, 24))));
    EXPECT_TRUE(fill(d, "08:00", "10:00"));
    std::vector<double> users;
    for (const TimesheetLine& x : w->liste.lines)
        if (x.isLine() && x.date() == ymd(2025, 3, 24)) users.push_back(x.userNr);
    // The lines follow the employees' names, not their numbers, which is why 7 comes first.
    EXPECT_EQ(users, (std::vector<double>{7, 1, 2})) << "Berg, Meier, Zander";
    // No box is expected; one that did appear is reported with its text, which tells why the entry
    // was refused.
    for (const auto& b : boxes.seen) ADD_FAILURE() << b.text.toStdString();
}

// Time fields take digits without a colon, as the booking dialog's do; the
// subject box takes no more than a subject name's 48 characters.
TEST_F(StzWindow, TimesWithoutAColonAndTheSubjectsLength) {
    StundenZettel* w = open();
    ASSERT_NE(w, nullptr);
    StdZettBe* d = entry(w, STZ_NEU);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(gui::test::activate(d));
    gui::test::BoxAnswerer boxes;
    focus(d->ID);
    type(d->vonZ, "0800");
    type(d->bisZ, "1630");
    // Two digits are full hours, 12 becomes 12:00, and four are hours and minutes. The computed
    // durations show that the completed times are used: 16:30 - 08:00 = 8:30.
    type(d->PvonZ, "12");
    type(d->PbisZ, "1230");
    focus(d->Betreff);
    for (const auto& b : boxes.seen) ADD_FAILURE() << b.text.toStdString();
    EXPECT_EQ(d->vonZ->editBuffer(), "08:00");
    EXPECT_EQ(d->bisZ->editBuffer(), "16:30");
    EXPECT_EQ(d->Dauer->editBuffer(), " 8:30");
    EXPECT_EQ(d->PvonZ->editBuffer(), "12:00");
    EXPECT_EQ(d->PbisZ->editBuffer(), "12:30");
    EXPECT_EQ(d->PDauer->editBuffer(), " 0:30");

    type(d->Betreff, QString(60, 'X'));
    EXPECT_EQ(d->subjectText(), std::string(48, 'X'));
}

TEST_F(StzWindow, DeleteClosingAndSavingByCtrlS) {
    ASSERT_GT(ZE_USE(true, {.cBase = "2025"}), 0);
    // This booking is there to block the third line entered below, 12:00-14:00; the other two end
    // before it starts.
    book(7, ymd(2025, 3, 20), "13:00", "14:00");
    StundenZettel* w = open();
    ASSERT_NE(w, nullptr);
    listZE = 0;  // read back through the fixture's own area
    ASSERT_TRUE(fill(entry(w, STZ_NEU), "08:00", "10:00"));
    ASSERT_TRUE(fill(entry(w, STZ_PLUS), "10:00", "12:00"));
    ASSERT_TRUE(fill(entry(w, STZ_PLUS), "12:00", "14:00"));
    ASSERT_EQ(w->liste.count(), 3);

    answerSicher(1);  // no
    w->liste.row = 2;
    key(w, gui::xbeK_DEL);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(w->liste.count(), 3) << "no keeps the line";
    answerSicher(0);
    key(w, gui::xbeK_DEL);
    EXPECT_EQ(w->liste.count(), 2);
    EXPECT_EQ(w->liste.lines[1].from, "12:00") << "the following line moved up";

    answerSicher(1);
    gui::PostAppEvent(gui::xbeP_Close, {}, {}, w);
    gui::test::drain();
    EXPECT_EQ(shownTimesheet(), w) << "no keeps the window with its lines";

    gui::test::BoxAnswerer boxes;
    // The remaining lines are 08:00-10:00 and 12:00-14:00. The first is booked beside the existing
    // record, which makes two; the second overlaps 13:00-14:00 and stays in the list.
    STZ_Brw_TA(w, gui::xbeK_CTRL_S);
    gui::test::drain();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text.toStdString().find(" 1 ") != std::string::npos, true) << "one line left";
    EXPECT_EQ(shownTimesheet(), w);
    ASSERT_EQ(w->liste.count(), 1);
    EXPECT_EQ(w->liste.lines[0].from, "12:00") << "the line overlapping 13:00-14:00 stays";
    EXPECT_EQ(liveBookings(), 2);

    // 14:00-15:00 only touches the existing booking. Questions are still answered with no, so a
    // window that asked here would stay open and the next check would fail.
    w->liste.lines[0] = line(7, ymd(2025, 3, 20), "14:00", "15:00", 22, "Berg Anna");
    STZ_Brw_TA(w, gui::xbeK_CTRL_S);
    gui::test::drain();
    EXPECT_EQ(shownTimesheet(), nullptr) << "all written: the window closes without asking";
    EXPECT_EQ(liveBookings(), 3);
}

// Esc typed into the list with a line pending: the list leaves Esc to the
// window, which asks once.
TEST_F(StzWindow, EscInTheListAsksOnceAboutThePendingLines) {
    StundenZettel* w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(fill(entry(w, STZ_NEU), "08:00", "10:00"));
    ASSERT_EQ(w->liste.count(), 1);
    focus(w->oBrowse);
    answerSicher(1);  // no: the window stays with its line
    questions = 0;
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    // A real key goes to the focused widget inside the list and from there up to the window. If
    // the list acted on it too, the question would come twice.
    QTest::keyClick(target, Qt::Key_Escape);
    gui::test::drain();
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(shownTimesheet(), w);
}

}  // namespace
}  // namespace pyx

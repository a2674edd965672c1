// The arrival dialog offscreen, driven through its real widgets while its
// own loop runs: the two forms, the ways it ends, the confirm-only form and
// what the engine books from each answer.
#include "clock_env.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>

#include "bookings/bookinfodlg.h"
#include "bookings/split.h"
#include "bookings/subjectsle.h"
#include "ui/anchored.h"

namespace pyx {
namespace {

using test::onArrival;
using test::Script;

// A test prepares the tables and the test clock, builds a Script and then makes a blocking call:
// run() goes straight to KOMMT, while arrive() and leave() go through the engine. The steps run
// from inside that call, once the dialog's own loop is turning, so the Script must exist before
// the call starts. A step returns false while its dialog is not yet open. Whatever a step reads
// from a dialog goes into a captured local, since the dialog is gone when the call returns and the
// final checks run.
QLineEdit* lineEdit(Buchen& d) { return qobject_cast<QLineEdit*>(d.BuBetreff->widget()); }

// The text is captured by value because the step runs long after this function has returned. A
// failed ASSERT inside leaves the inner lambda alone: onArrival still reports the step as done and
// the script goes on.
Script::Step typeSubject(QString text) {
    return onArrival([text](Buchen& d) {
        QLineEdit* e = lineEdit(d);
        ASSERT_NE(e, nullptr);
        // The field opens with a proposed subject; with it selected, the first typed key replaces
        // it instead of adding to it.
        e->selectAll();
        QTest::keyClicks(e, text);
    });
}
// Return goes to the subject's edit field, not to the OK button, so the field's own key handling
// comes first. A typed prefix therefore needs this step twice: once to complete the name and once
// to book.
Script::Step pressEnter() {
    return onArrival([](Buchen& d) { QTest::keyClick(lineEdit(d), Qt::Key_Return); });
}
// A pointer to member lets a test name the button before any dialog exists; it is resolved on the
// open dialog when the step runs.
Script::Step click(gui::XbpPushButton* layout::Buchen::*btn) {
    return onArrival([btn](Buchen& d) { test::clickButton(d.*btn); });
}

class Arrival : public test::ClockTest {
protected:
    // With change false, KOMMT gets an empty start and duration and shows the arrival form. With
    // change true it gets a previous booking that adds up: 07:00 plus 2:03 gives the current time,
    // 09:03. The returned code tells how the dialog ended; sug and info carry the two check boxes.
    int run(std::vector<Script::Step> steps, bool change = false, const std::string& last = {}) {
        Script script(std::move(steps));
        onUser("ANNA");
        sug = info = false;
        const int r = KOMMT(nullptr, change, change ? "07:00" : "", last, change ? " 2:03" : "", "09:03", sug, info);
        // A dialog that closes early would leave later steps unrun, and the expectations inside
        // them would be skipped without a failure.
        EXPECT_TRUE(script.done()) << "the dialog closed before the script ended";
        EXPECT_EQ(shownArrivalDialog(), nullptr);
        return r;
    }
    bool sug = false, info = false;
};

TEST_F(Arrival, ArrivalForm) {
    test::Boxes boxes;
    std::string shown;
    const int r = run({onArrival([&](Buchen& d) {
                           EXPECT_EQ(d.getTitle(), llr("BUTITL"));
                           EXPECT_EQ(d.BuAktionInfo->caption.str(), llr("KOMMT"));
                           EXPECT_EQ(d.UsrFullName->caption.str(), "Anna Berg");
                           EXPECT_FALSE(d.BtnAbmelden->isVisible());
                           EXPECT_EQ(d.Bild->caption.num(), 5);
                           // Heights count upward from the bottom edge, as the bitmap check below
                           // relies on, so 187 puts these titles 22 units lower than the 209 of
                           // the change form.
                           EXPECT_EQ(d.SpTit1->currentPos().y, 187);
                           EXPECT_EQ(d.SpTit2->currentPos().y, 187);
                           EXPECT_EQ(d.SpTit1->currentPos().x, 14);
                           // There is no previous booking to describe, so its three frames and
                           // their title are hidden.
                           EXPECT_FALSE(d.LetztKoRa->isVisible());
                           EXPECT_FALSE(d.LetztBetRa->isVisible());
                           EXPECT_FALSE(d.LetztDRa->isVisible());
                           EXPECT_FALSE(d.SpTit3->isVisible());
                           EXPECT_EQ(d.BuStartZ->caption.str(), "09:03");
                           EXPECT_EQ(gui::SetAppFocus(), d.BuBetreff);
                           EXPECT_EQ(d.getModalState(), gui::XBP_DISP_APPMODAL);
                           // Equal minimum and maximum sizes mean that the user cannot resize the
                           // dialog.
                           EXPECT_EQ(d.minSize(), d.maxSize());
                           EXPECT_FALSE(d.BiEingKK->isChecked());
                           EXPECT_FALSE(d.AlsVorgabeKK->isChecked());
                           // The bitmap sits in the top-right corner.
                           const gui::Size da = d.drawingArea()->currentSize();
                           EXPECT_EQ(d.Bild->currentPos().x + 48, da.w);
                           EXPECT_EQ(d.Bild->currentPos().y + 48, da.h);
                           // The edit buffer is padded with blanks to the width of the field, so
                           // it is trimmed before the comparison.
                           shown = xb::rtrim(d.BuBetreff->editBuffer());
                           test::screenshot(&d, "arrival_dialog");
                       }),
                       pressEnter()});
    EXPECT_EQ(shown, "Assembly");
    EXPECT_EQ(r, kKommtBook);
    EXPECT_TRUE(boxes.seen.empty());
    // KOMMT returns just a code; the chosen subject is handed over by the selected work area and
    // its record. The next line reads NR from the current area, so it depends on BZ being selected
    // here.
    EXPECT_EQ(dbe::ALIAS(), "BZ");
    EXPECT_EQ(dbe::fieldGet("NR").num(), 4711) << "the subject table stands on the choice";
}

TEST_F(Arrival, ChangeFormAndLogOff) {
    const int r = run({onArrival([&](Buchen& d) {
                           EXPECT_EQ(d.BuAktionInfo->caption.str(), llr("WECHSEL"));
                           EXPECT_TRUE(d.BtnAbmelden->isVisible());
                           EXPECT_EQ(d.Bild->caption.num(), 6);
                           EXPECT_EQ(d.SpTit1->currentPos().y, 209);
                           EXPECT_EQ(d.SpTit2->currentPos().y, 209);
                           EXPECT_TRUE(d.LetztBetRa->isVisible());
                           EXPECT_TRUE(d.SpTit3->isVisible());
                           EXPECT_EQ(d.LetztKommtZ->caption.str(), "07:00");
                           EXPECT_EQ(d.LetztBetreff->caption.str(), "Wartung");
                           // The duration keeps its leading blank: the caption is the caller's
                           // text unchanged.
                           EXPECT_EQ(d.LetztDauer->caption.str(), " 2:03");
                           test::screenshot(&d, "arrival_dialog_change");
                       }),
                       click(&layout::Buchen::BtnAbmelden)},
                      true, "Wartung");
    // Logging off has a code of its own, distinct from booking and from cancelling, which lets the
    // caller end the old booking without starting a new one.
    EXPECT_EQ(r, kKommtLogOff);
}

TEST_F(Arrival, CancelTellsThatNothingWasBooked) {
    test::Boxes boxes;
    EXPECT_EQ(run({click(&layout::Buchen::BtnCancel)}), kKommtCancel);
    // An ASSERT, because the next two lines index the first box and would read past an empty
    // vector.
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, test::qtext(llr("ANWAB")));
    EXPECT_EQ(boxes.seen[0].text, test::qtext(llr("NIBU")));
    sug = true;
    EXPECT_EQ(run({onArrival([](Buchen& d) { QTest::keyClick(lineEdit(d), Qt::Key_Escape); })}), kKommtCancel);
    // The recorder spans both runs: one box from the Cancel button and one from Esc.
    EXPECT_EQ(boxes.seen.size(), 2u);
}

// The window manager draws a box's title in its own bold face beside its
// frame buttons: a box sized to its message alone showed "Anwendung
// abgebrochen" cut to "Anwe... ochen".
TEST_F(Arrival, CancelBoxIsWideEnoughForItsTitle) {
    QString title;
    int width = 0, needed = 0;
    QTimer poll;
    // An interval of zero fires whenever the running event loop is idle, including the message
    // box's own loop, which blocks this test until the box is closed.
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The active modal widget may be something other than a message box, for which the cast
        // gives null, or a box not yet on screen, whose width is not final. Either way the next
        // tick tries again.
        if (!box || !box->isVisible()) return;
        title = box->windowTitle();
        width = box->width();
        // Openbox's default face for titles: sans, 8 points, bold; beside it
        // the window icon, three frame buttons and the gaps between them.
        QFont frame(QStringLiteral("sans"), 8, QFont::Bold);
        const QFontMetrics fm(frame);
        // Room for six squares, each the title's height plus 4, is added to the text. With a font
        // height of 13 that would be 6 * 17 = 102 pixels beside the title.
        needed = fm.horizontalAdvance(title) + 6 * (fm.height() + 4);
        // The click comes after the measurements because it ends the box's loop and lets run()
        // return.
        box->defaultButton()->click();
    });
    poll.start();
    EXPECT_EQ(run({onArrival([](Buchen& d) { QTest::keyClick(lineEdit(d), Qt::Key_Escape); })}), kKommtCancel);
    // This also proves that a box was measured: had none appeared, width and needed would both be
    // 0 and the comparison below would pass.
    EXPECT_EQ(title, test::qtext(llr("ANWAB")));
    EXPECT_GE(width, needed) << "title " << title.toStdString() << " in a box " << width << " wide";
}

// Esc typed in the dropped-down history reaches the list through the real
// key path, closes it alone, and the dialog still books.
TEST_F(Arrival, EscInTheHistoryClosesTheListAndTheDialogStays) {
    test::Boxes boxes;
    bool shown = false, gone = false;
    // Opening the list, pressing Esc and looking for the list are separate steps, so the dialog's
    // loop can process events between them.
    const int r = run({onArrival([](Buchen& d) { QTest::keyClick(lineEdit(d), Qt::Key_H, Qt::AltModifier); }),
                       onArrival([&](Buchen& d) {
                           shown = d.BuBetreff->historyList() != nullptr;
                           // The key goes to whatever holds the focus, as a real key press would;
                           // the edit field is the fallback when nothing has it.
                           QWidget* focus = QApplication::focusWidget();
                           QTest::keyClick(focus ? focus : lineEdit(d), Qt::Key_Escape);
                       }),
                       onArrival([&](Buchen& d) { gone = d.BuBetreff->historyList() == nullptr; }),
                       click(&layout::Buchen::BtnOK)});
    // Without this check the next one would also pass if the list had never opened.
    EXPECT_TRUE(shown);
    EXPECT_TRUE(gone);
    EXPECT_EQ(r, kKommtBook);
    EXPECT_TRUE(boxes.seen.empty());
}

// Log off checks the subject field too: an unknown name turns the answer into a cancel instead of
// kKommtLogOff.
TEST_F(Arrival, LogOffWithAFailingSubjectBooksNothing) {
    test::Boxes boxes;
    EXPECT_EQ(run({typeSubject("Gibtsnicht"), click(&layout::Buchen::BtnAbmelden)}, true, "Wartung"), kKommtCancel);
    // The number of boxes is left open, since the unknown subject may raise its own first; the
    // last one must say that nothing was booked.
    ASSERT_FALSE(boxes.seen.empty());
    EXPECT_EQ(boxes.seen.back().text, test::qtext(llr("NIBU")));
}

// The ticks travel back through the sug and info arguments, which run() cleared before the call,
// so true can come from the dialog alone.
TEST_F(Arrival, CheckBoxesComeBack) {
    const int r = run({onArrival([](Buchen& d) {
                           d.BiEingKK->setData(true);
                           d.AlsVorgabeKK->setData(true);
                       }),
                       click(&layout::Buchen::BtnOK)});
    EXPECT_EQ(r, kKommtBook);
    EXPECT_TRUE(sug);
    EXPECT_TRUE(info);
}

// A user record with NR 0 has no default subject. The field then shows a hint text in place of a
// name, here compared untrimmed at the full 48 characters.
TEST_F(Arrival, UserWithoutDefaultSubjectSeesTheHint) {
    setUser("NR", xb::Value(0));
    std::string shown;
    test::Boxes boxes;
    run({onArrival([&](Buchen& d) { shown = d.BuBetreff->editBuffer(); }), click(&layout::Buchen::BtnCancel)});
    EXPECT_EQ(shown, xb::padr(llr("STDDBETRFI_I"), 48));
}

class ConfirmOnly : public Arrival {
protected:
    void SetUp() override {
        // The base fixture grants the right to choose, so the right has to be withdrawn after it
        // has run, not before.
        Arrival::SetUp();
        mayChoose(false);
    }
};

// The fixture's display time is 0, so KOMMT must answer at once, without showing a form that
// waits. The script is empty: nothing here could close such a form.
TEST_F(ConfirmOnly, BooksTheDefaultSubjectWithoutEvents) {
    test::Boxes boxes;
    EXPECT_EQ(run({}), kKommtBook);
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_EQ(dbe::fieldGet("NR").num(), 4711);
    EXPECT_FALSE(sug);
    EXPECT_FALSE(info);
}

TEST_F(ConfirmOnly, ClosedOrMissingDefaultSubjectBooksNothing) {
    // The limit itself counts as closed: with nPrjBVS at 50, a REIHUNG of exactly 50 refuses the
    // subject.
    nPrjBVS = 50;
    setSubject(4711, "REIHUNG", xb::Value(50.0));
    test::Boxes boxes;
    EXPECT_EQ(run({}), kKommtCancel);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, test::qtext(llr("ANWAB")));
    EXPECT_EQ(boxes.seen[0].text, test::qtext(llr("NIBU")));

    // Found by number, not by a name that begins the same.
    setSubject(4711, "REIHUNG", xb::Value(0.0));
    // No subject 4799 exists, but its neighbour 4798 bears the default subject's name. A search
    // that settled for the nearest number or for the name would book it.
    setUser("NR", xb::Value(4799));
    addSubject({4798, "Assembly", 0});
    EXPECT_EQ(run({}), kKommtCancel);
    setUser("NR", xb::Value(0));
    EXPECT_EQ(run({}), kKommtCancel);
    // One box for each of the three runs: closed subject, missing subject, no default subject.
    EXPECT_EQ(boxes.seen.size(), 3u);
}

TEST_F(ConfirmOnly, FormClosesAfterTheDisplayTime) {
    // A display time above 0 makes the confirm-only form appear. The script never presses a
    // button, so the form must close by itself once the test clock has moved 4 seconds, past the 3
    // allowed.
    xz_DisTime = 3;
    const int r = run({onArrival([&](Buchen& d) {
                           EXPECT_FALSE(d.BuBetreff->isEnabled());
                           EXPECT_FALSE(d.BuBetreff->oPullBtn->isVisible());
                           EXPECT_FALSE(d.BuBetreff->oSuchBtn->isVisible());
                           EXPECT_FALSE(d.BetrInfo1->isVisible());
                           EXPECT_FALSE(d.BiEingKK->isEnabled());
                           EXPECT_FALSE(d.AlsVorgabeKK->isEnabled());
                           // With the subject field disabled, the focus falls to OK.
                           EXPECT_EQ(gui::SetAppFocus(), d.BtnOK);
                           test::screenshot(&d, "arrival_dialog_confirm");
                           clock.seconds += 4;  // the display time passes
                       })});
    EXPECT_EQ(r, kKommtBook);
}

TEST_F(ConfirmOnly, AKeyTypedIntoTheFormHoldsItUntilOk) {
    xz_DisTime = 3;
    bool openAfterDisplayTime = false;
    // The key is sent to OK because that button holds the focus in this form; H does not press it,
    // so the form merely learns that someone is typing.
    const int r = run({onArrival([](Buchen& d) { QTest::keyClick(d.BtnOK->widget(), Qt::Key_H); }),
                       onArrival([&](Buchen& d) {
                           clock.seconds += 4;
                           // Any event wakes the form's loop, which then tests the time.
                           gui::PostAppEvent(gui::xbeM_Motion, xb::Value::array({xb::Value(1), xb::Value(1)}), {}, &d);
                       }),
                       onArrival([&](Buchen& d) {
                           // Reached if the form outlived the same 4 seconds that close it in the
                           // test before; otherwise onArrival would find no dialog.
                           openAfterDisplayTime = true;
                           test::clickButton(d.BtnOK);
                       })});
    EXPECT_TRUE(openAfterDisplayTime);
    EXPECT_EQ(r, kKommtBook);
}

// Through the engine: what each answer books.
class ArrivalBooks : public test::ClockTest {};

TEST_F(ArrivalBooks, TypedPrefixCompletesAndEnterBooks) {
    at(12, 0);
    // The first Enter completes "war" to "Wartung", regardless of case, and keeps the dialog open;
    // the second one books.
    Script script({typeSubject("war"), pressEnter(), onArrival([](Buchen& d) {
                       EXPECT_EQ(xb::rtrim(d.BuBetreff->editBuffer()), "Wartung") << "completed";
                   }),
                   pressEnter()});
    ASSERT_TRUE(arrive());
    EXPECT_TRUE(script.done());
    const auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].subject, 4712);
    EXPECT_EQ(r[0].start, "12:00");
}

// Clocked in by the engine, as the menu and F8 do: Alt+H in the subject
// field lists the subjects the user booked last, not only the default entry.
TEST_F(ArrivalBooks, AltHListsTheUsersLastSubjects) {
    // The older booking is entered first, so the expected order, Assembly before Wartung, is the
    // reverse of the order in which they were booked.
    book(7, yesterday(), "07:00", "12:00", 4712);
    book(7, yesterday(), "12:00", "15:00", 4711);
    at(9, 0);
    test::Boxes boxes;
    std::vector<std::string> offered;
    Script script({onArrival([](Buchen& d) { QTest::keyClick(lineEdit(d), Qt::Key_H, Qt::AltModifier); }),
                   [&] {
                       // Written out instead of using onArrival, because the step must also wait
                       // for the list: it returns false until a visible one is found.
                       Buchen* d = shownArrivalDialog();
                       if (!d) return false;
                       QListWidget* list = nullptr;
                       for (QListWidget* l : d->widget()->window()->findChildren<QListWidget*>())
                           if (l->isVisible()) list = l;
                       if (!list) return false;
                       for (int i = 0; i < list->count(); ++i) offered.push_back(list->item(i)->text().trimmed().toStdString());
                       test::clickButton(d->BtnCancel);
                       return true;
                   }});
    arrive();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(offered, (std::vector<std::string>{"Assembly", "Wartung"})) << "the latest first";
}

TEST_F(ArrivalBooks, LogOffClosesWithoutANewBooking) {
    // An empty end time makes this an open booking, which is what brings up the change form when
    // the user arrives again.
    book(7, today(), "07:00", "", 4712);
    at(9, 3);
    Ti_EZX = true;
    // The fake must be in place before the call. The fixture keeps the recorded calls alive, so
    // the reference stays valid to the end of the test.
    auto& ex = fake("EZBX");
    std::string last;
    Script script({onArrival([&](Buchen& d) {
                       last = d.LetztKommtZ->caption.str() + "|" + xb::rtrim(d.LetztBetreff->caption.str()) + "|" +
                              d.LetztDauer->caption.str();
                       test::clickButton(d.BtnAbmelden);
                   })});
    ASSERT_TRUE(arrive());
    EXPECT_EQ(last, "07:00|Wartung| 2:03");
    const auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].end, "09:03");
    ASSERT_EQ(ex.args.size(), 1u);
    // The third argument is 2, the number leave() gives EZBUCHEN, although this call began with
    // the 1 of arrive().
    EXPECT_EQ(ex.args[0][2].num(), 2);
}

// A user with no default subject and no booking yet finds the general
// subject in the field and books it with OK, without being asked to create
// a subject of that name.
TEST_F(ArrivalBooks, WithoutDefaultOrHistoryOkBooksTheGeneralSubject) {
    setUser("NR", xb::Value(0));
    addSubject({4713, "Allgemein", 0, 0, 1});
    test::Boxes boxes;
    std::string shown;
    Script script({onArrival([&](Buchen& d) { shown = xb::rtrim(d.BuBetreff->editBuffer()); }),
                   click(&layout::Buchen::BtnOK)});
    ASSERT_TRUE(arrive());
    EXPECT_TRUE(script.done());
    EXPECT_EQ(shown, "Allgemein");
    const auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].subject, 4713);
    EXPECT_TRUE(boxes.seen.empty());
}

TEST_F(ArrivalBooks, CancelLeavesEverythingAsItWas) {
    book(7, today(), "07:00", "", 4712);
    at(9, 3);
    test::Boxes boxes;
    Script script({click(&layout::Buchen::BtnCancel)});
    EXPECT_FALSE(arrive());
    ASSERT_EQ(rows().size(), 1u);
    // A blank time with its colon is how the end of an open booking reads.
    EXPECT_EQ(rows()[0].end, "  :  ");
}

TEST_F(ArrivalBooks, SuggestMakesTheSubjectTheDefault) {
    at(12, 0);
    Script script({typeSubject("Wartung"), onArrival([](Buchen& d) { d.AlsVorgabeKK->setData(true); }),
                   click(&layout::Buchen::BtnOK)});
    ASSERT_TRUE(arrive());
    // The user record started with 4711, so the new number shows that the tick rewrote the
    // default.
    EXPECT_EQ(userField("NR").num(), 4712);
}

TEST_F(ArrivalBooks, DutyTypeTwoClosesBeforeTheDialogAndCancelLeavesTheUserOut) {
    // The split dialog needs both settings: F on the user and the duty type on the subject of the
    // booking being left.
    setUser("F", xb::Value(true));
    setSubject(4712, "BTYP", xb::Value(2.0));
    book(7, today(), "07:00", "", 4712);
    at(9, 0);
    test::Boxes boxes;
    bool splitSeen = false;
    Script script({[&] {
                       ZeitBuTeilen* s = shownSplitDialog();
                       if (!s) return false;
                       splitSeen = true;
                       s->widget()->window()->close();
                       return true;
                   },
                   click(&layout::Buchen::BtnCancel)});
    EXPECT_FALSE(arrive());
    EXPECT_TRUE(splitSeen);
    const auto r = rows();
    // Cancelling the arrival does not undo the clock-out that came before it: the old booking
    // stays ended at 09:00 and no second row appears.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].end, "09:00") << "clocked out";
}

TEST_F(ArrivalBooks, WithoutTheUsersDutyNoDutyDialog) {
    setSubject(4712, "BTYP", xb::Value(2.0));
    book(7, today(), "07:00", "", 4712);
    at(9, 0);
    // Confirm-only with a display time of 0 needs no arrival dialog either, so the call can run
    // without a script.
    mayChoose(false);
    ASSERT_TRUE(arrive());  // no split dialog: the script-free run would hang otherwise
    const auto r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].end, "09:00");
}

TEST_F(ArrivalBooks, DutyTypeThreeAsksForTheNoteAndCancelKeepsTheBookingOpen) {
    setUser("F", xb::Value(true));
    setSubject(4712, "BTYP", xb::Value(3.0));
    book(7, today(), "07:00", "", 4712);
    at(9, 0);
    test::Boxes boxes;
    std::string noteFor;
    Script script({[&] {
                       BuInfo* b = shownBookingInfoDialog();
                       if (!b) return false;
                       noteFor = b->KommtZ->caption.str() + "-" + b->GehtZ->caption.str() + " " +
                                 b->BuBetreff->caption.str();
                       test::clickButton(b->BtnCancel);
                       return true;
                   },
                   click(&layout::Buchen::BtnCancel)});
    EXPECT_FALSE(arrive());
    EXPECT_TRUE(script.done());
    EXPECT_EQ(xb::rtrim(noteFor), "07:00-09:00 Wartung,");
    const auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].end, "  :  ") << "the booking stays open";
}

TEST_F(ArrivalBooks, InfoNowOpensTheNoteOfTheNewBooking) {
    at(8, 0);
    std::string noteFor;
    Script script({onArrival([](Buchen& d) { d.BiEingKK->setData(true); }), click(&layout::Buchen::BtnOK),
                   [&] {
                       BuInfo* b = shownBookingInfoDialog();
                       if (!b) return false;
                       noteFor = b->KommtZ->caption.str() + " " + b->BuBetreff->caption.str();
                       b->BuInfoTxt->setData(xb::Value("Montage vorbereitet"));
                       test::clickButton(b->BtnOK);
                       return true;
                   }});
    ASSERT_TRUE(arrive());
    EXPECT_TRUE(script.done());
    EXPECT_EQ(noteFor, "08:00 Assembly, Hall 1 Line 3");
    const auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    // Characters 7 to 9 of field B are blank in a booking without a note, so anything else there
    // shows the link was stored.
    EXPECT_NE(r[0].b.substr(6, 3), "   ") << "the new booking carries its note";
}

TEST_F(ArrivalBooks, LeaveAfterASplitShowsNoClockOutWindow) {
    setUser("F", xb::Value(true));
    setSubject(4712, "BTYP", xb::Value(1.0));
    book(7, today(), "07:00", "", 4712);
    at(16, 0);
    // The fake records the calls and writes "9:00" into the sixth argument, which the entry
    // returns by reference.
    auto& tg = fake("TGDBER", {}, 5, xb::Value("9:00"));
    bool splitSeen = false;
    Script script({[&] {
        ZeitBuTeilen* s = shownSplitDialog();
        if (!s) return false;
        splitSeen = true;
        s->widget()->window()->close();
        return true;
    }});
    ASSERT_TRUE(leave(3));
    EXPECT_TRUE(splitSeen);
    EXPECT_TRUE(tg.args.empty()) << "no clock-out window after a split";
    // Closing the split dialog without dividing the time still ends the booking at the current
    // time.
    EXPECT_EQ(rows()[0].end, "16:00");
}

}  // namespace
}  // namespace pyx

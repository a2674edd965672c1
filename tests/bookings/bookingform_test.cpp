// The single time-booking dialog offscreen, opened from the list window as
// the user opens it: what each mode proposes, when OK is enabled, the date
// and time fields' rules, the lock on the booking, and a change saved.
#include <filesystem>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "app/eventloop.h"
#include "bookings/bookingform.h"
#include "bookings/bookinglist.h"
#include "bookings/subjectsle.h"
#include "dialogs/confirm.h"
#include "platform/xbase/rtl.h"
#include "support/bookinglist_env.h"
#include "ui/datesle.h"
#include "ui/toolbar.h"
#include "ui/vykbrowse.h"

namespace pyx {
namespace {

using test::qtext;
using test::ymd;

QLineEdit* edit(gui::XbpWindow* f) {
    QWidget* w = f->widget();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e;
    return w ? w->findChild<QLineEdit*>() : nullptr;
}
void focus(gui::XbpWindow* w) {
    gui::SetAppFocus(w);
    gui::test::drain();
}
// Types into the field as the user does: the focus there, the text marked.
void type(gui::XbpWindow* f, const QString& text) {
    focus(f);
    QLineEdit* e = edit(f);
    ASSERT_NE(e, nullptr);
    e->selectAll();
    QTest::keyClicks(e, text);
    gui::test::drain();
}
// Hands the queued events on as the program's event loop does, with the
// keys it forwards to the dialog of the focused control.
void dispatchAll() {
    xb::Value a, b;
    gui::XbpWindow* o = nullptr;
    for (int i = 0; i < 1000; ++i) {
        gui::test::processQtEvents(1);
        if (gui::pendingAppEvents() == 0) break;
        const int n = gui::AppEvent(a, b, o, 1);
        app::dispatchEvent(n, a, b, o);
    }
}
void press(gui::XbpPushButton* b) {
    QTest::mouseClick(static_cast<QPushButton*>(b->widget()), Qt::LeftButton);
    gui::test::drain();
}

class ZBuDialog : public test::ZeitBuTest {
protected:
    void SetUp() override {
        ZeitBuTest::SetUp();
        setTonePlayer([](int, int) {});
        openTables();
        early = book(1, ymd(2025, 3, 13), "20:00", "24:00", 22);
        late = book(1, ymd(2025, 3, 14), "08:00", "10:00", 12345678);
        untimed = book(1, ymd(2025, 3, 12), "08:00", "09:00");
        onClosed = book(1, ymd(2025, 3, 11), "08:00", "10:00", 33);
        setField("ZE", untimed, "A", xb::Value(UCod(1) + DCOD(ymd(2025, 3, 12)) + "  "));
        setField("ZE", untimed, "B", xb::Value(std::string(9, ' ')));
        dbe::DBCLOSEALL();
    }
    void TearDown() override {
        if (ZeitB1g* d = shownSingleBookingDialog()) ZBu1gEnde(d, nullptr);
        if (BookingListWindow* w = shownBookingList()) {
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, w);
            gui::test::drain();
        }
        setTonePlayer({});
        ZeitBuTest::TearDown();
    }
    BookingListWindow* list() {
        BookingListWindow* w = ZeitBu("EMP1");
        gui::test::drain();
        if (w) listZE = w->ZE_;
        return w;
    }
    // Opens the dialog on the booking (0: a new one at the end of the list).
    ZeitB1g* open(BookingListWindow* w, int mode, int64_t rec) {
        dbe::DBSELECTAREA(w->ZE_);
        dbe::DBGOTO(rec);
        ZeitBu1g(w, w->oBrowse, mode, w->cUKz, w->ZE_, w->BZ_, w->UD_, w->BI_, w->ZBu1gPos);
        gui::test::drain();
        return shownSingleBookingDialog();
    }
    int64_t early = 0, late = 0, untimed = 0, onClosed = 0;
};

TEST_F(ZBuDialog, ContinuingAMidnightBookingProposesTheNextDayAtZero) {
    BookingListWindow* w = list();
    ASSERT_NE(w, nullptr);
    ZeitB1g* d = open(w, 2, early);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Dt->editBuffer(), xb::dtoc(ymd(2025, 3, 14)));
    EXPECT_EQ(d->vonZ->editBuffer(), "00:00");
    EXPECT_EQ(xb::alltrim(d->bisZ->editBuffer()), "");
    EXPECT_EQ(xb::rtrim(d->Betreff->editBuffer()), "PROJEKT B");
    EXPECT_TRUE(d->lNeu);
    EXPECT_FALSE(d->BtnOK->isEnabled());
    EXPECT_EQ(gui::SetAppFocus(), d->Betreff) << "mode 2 starts in the subject";
    EXPECT_EQ(gui::XBP_DISP_APPMODAL, d->getModalState());
}

TEST_F(ZBuDialog, OkWaitsForAChangeAndInModeZeroOnlyAnotherSubjectCounts) {
    BookingListWindow* w = list();
    ASSERT_NE(w, nullptr);
    ZeitB1g* d = open(w, 0, late);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->Dt->isEnabled()) << "a booking with times keeps its date";
    EXPECT_EQ(d->Status->caption.str(), llr("BZDAUER") + ": 2:00   (08:00 - 10:00)");
    EXPECT_EQ(d->layout::ZeitB1g::BetrInfo1->caption.str(), "Erste");
    EXPECT_EQ(gui::SetAppFocus(), d->Betreff) << "the date field is disabled";
    ASSERT_TRUE(gui::test::activate(d));
    focus(d->Betreff);
    d->Betreff->setData(xb::Value("projekt a"));
    focus(d->vonZ);
    EXPECT_FALSE(d->BtnOK->isEnabled()) << "the booking's own subject is no change";
    focus(d->Betreff);
    d->Betreff->setData(xb::Value("PROJEKT B"));
    focus(d->vonZ);
    EXPECT_TRUE(d->BtnOK->isEnabled());
    type(d->bisZ, "11");
    focus(d->BuInfoTxt);
    EXPECT_EQ(d->bisZ->editBuffer(), "11:00") << "the time validator completes the time";
    press(d->BtnOK);
    EXPECT_EQ(shownSingleBookingDialog(), nullptr);
    EXPECT_EQ(zeField(late, "B").substr(0, 6), CODBEZNR(22) + *ZCOD("11:00"));
    EXPECT_FALSE(dbe::workspace().area(w->ZE_).isLocked(late));
    EXPECT_TRUE(w->ZBu1gPos.has_value()) << "the position is remembered";
}

// "GESPERRT" has a status above the bookable ones: it was closed after the
// booking was made. Correcting the booking's end keeps it on that subject.
TEST_F(ZBuDialog, CorrectingTheTimesOfABookingOnAClosedSubjectKeepsItsSubject) {
    BookingListWindow* w = list();
    ASSERT_NE(w, nullptr);
    ZeitB1g* d = open(w, 0, onClosed);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(gui::test::activate(d));
    EXPECT_EQ(xb::rtrim(d->Betreff->editBuffer()), "GESPERRT");
    test::Boxes boxes;
    type(d->bisZ, "11:00");
    focus(d->BuInfoTxt);
    ASSERT_TRUE(d->BtnOK->isEnabled());
    press(d->BtnOK);
    EXPECT_TRUE(boxes.seen.empty()) << (boxes.seen.empty() ? "" : boxes.seen[0].text.toStdString());
    EXPECT_EQ(shownSingleBookingDialog(), nullptr);
    EXPECT_EQ(zeField(onClosed, "B").substr(0, 6), CODBEZNR(33) + *ZCOD("11:00"));
}

// The keys of the dialog as the user types them into its focused control.
TEST_F(ZBuDialog, EnterOnOkCtrlSAndPageDownSaveEscCloses) {
    BookingListWindow* w = list();
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool onOk;  // the focus on OK first (else in the info field)
        const char* end;  // the end stored afterwards
        bool stay = false;  // the focus stays in the end field just typed into
    } cases[] = {{"Enter on OK", Qt::Key_Return, Qt::NoModifier, true, "11:00"},
                 {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, false, "11:30"},
                 {"Ctrl+S in the changed end field", Qt::Key_S, Qt::ControlModifier, false, "11:35", true},
                 {"Page Down", Qt::Key_PageDown, Qt::NoModifier, false, "11:45"},
                 {"Page Down in the changed end field", Qt::Key_PageDown, Qt::NoModifier, false, "11:50", true},
                 {"Esc", Qt::Key_Escape, Qt::NoModifier, false, "11:50"}};
    for (const Case& c : cases) {
        ZeitB1g* d = open(w, 0, late);
        ASSERT_NE(d, nullptr) << c.name;
        ASSERT_TRUE(gui::test::activate(d));
        type(d->bisZ, c.key == Qt::Key_Escape ? "12:00" : c.end);
        if (c.stay) {
            ASSERT_EQ(gui::SetAppFocus(), d->bisZ) << c.name;
        } else {
            focus(d->BuInfoTxt);
            ASSERT_TRUE(d->BtnOK->isEnabled()) << c.name;
        }
        if (c.onOk) focus(d->BtnOK);
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr) << c.name;
        QTest::keyClick(target, c.key, c.mods);
        dispatchAll();
        EXPECT_EQ(shownSingleBookingDialog(), nullptr) << c.name;
        if (ZeitB1g* still = shownSingleBookingDialog()) ZBu1gEnde(still, nullptr);
        EXPECT_EQ(zeField(late, "B").substr(0, 6), CODBEZNR(12345678) + *ZCOD(c.end)) << c.name;
    }
}

TEST_F(ZBuDialog, ABookingWithoutTimesMayMoveToAnotherDate) {
    BookingListWindow* w = list();
    ASSERT_NE(w, nullptr);
    ZeitB1g* d = open(w, 0, untimed);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->Dt->isEnabled());
    EXPECT_EQ(gui::SetAppFocus(), d->Dt);
    EXPECT_EQ(d->Status->caption.str(), "");
}

TEST_F(ZBuDialog, WithoutRightSixAtThreeTheTimesAreClosed) {
    setRights({{6, '2'}, {11, '3'}, {41, '3'}, {42, '3'}});
    BookingListWindow* w = list();
    ASSERT_NE(w, nullptr);
    ZeitB1g* d = open(w, 0, untimed);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(gui::SetAppFocus(), d->Betreff);
    EXPECT_FALSE(d->vonZ->editable);
    EXPECT_FALSE(d->bisZ->editable);
    ASSERT_NE(edit(d->vonZ), nullptr);
    EXPECT_TRUE(edit(d->vonZ)->isReadOnly());
}

TEST_F(ZBuDialog, ABookingLockedElsewhereDoesNotOpen) {
    BookingListWindow* w = list();
    ASSERT_NE(w, nullptr);
    test::LockHolder other(dbe::workspace().area(w->ZE_).fileName(), late, false);
    ASSERT_TRUE(other.ok());
    test::Boxes boxes;
    EXPECT_EQ(open(w, 0, late), nullptr);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, qtext(llr("BUDATGES_FT")));
    EXPECT_EQ(boxes.seen[0].text, qtext(llr("BUNIBEARB")));
}

TEST_F(ZBuDialog, ARefusedSaveKeepsTheDialogAndItsLock) {
    BookingListWindow* w = list();
    ASSERT_NE(w, nullptr);
    ZeitB1g* d = open(w, 1, late);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(gui::test::activate(d));
    d->Dt->setData(xb::Value(xb::dtoc(ymd(2025, 3, 14))));
    d->Betreff->setData(xb::Value(""));
    type(d->vonZ, "09:00");
    type(d->bisZ, "09:30");
    focus(d->BuInfoTxt);
    EXPECT_TRUE(d->BtnOK->isEnabled()) << "a typed time is a change";
    const int64_t before = liveBookings();
    {
        test::Boxes boxes;
        press(d->BtnOK);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, qtext(llr("BUUEBERSCH_I")));
    }
    EXPECT_EQ(shownSingleBookingDialog(), d);
    EXPECT_EQ(liveBookings(), before);
    EXPECT_TRUE(dbe::workspace().area(w->ZE_).isLocked(late)) << "the booking under the cursor stays held";
    type(d->vonZ, "10:00");
    type(d->bisZ, "10:30");
    press(d->BtnOK);
    EXPECT_EQ(shownSingleBookingDialog(), nullptr);
    EXPECT_EQ(liveBookings(), before + 1);
    EXPECT_FALSE(dbe::workspace().area(w->ZE_).isLocked(late));
}

// Tab after a name's beginning completes the name and keeps the focus in
// the subject field for a second look; the start field the Tab aimed at
// must not look active then, whichever order its focus events come in.
TEST_F(ZBuDialog, ACompletedSubjectKeepsTheFocusAndTheStartFieldLooksIdle) {
    BookingListWindow* w = list();
    ASSERT_NE(w, nullptr);
    ZeitB1g* d = open(w, 1, late);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(gui::test::activate(d));
    type(d->Betreff, "projekt");
    // The user's Tab: the toolkit moves the focus to the start field at once;
    // the program's handlers run from its queue afterwards.
    QTest::keyClick(edit(d->Betreff), Qt::Key_Tab);
    dispatchAll();
    EXPECT_EQ(gui::SetAppFocus(), d->Betreff) << "the completed name waits in its field";
    EXPECT_EQ(xb::rtrim(d->Betreff->editBuffer()), "PROJEKT A");
    EXPECT_FALSE(edit(d->vonZ)->hasSelectedText()) << "the start field looks as if it had the focus";
    // A second Tab takes the name and moves on; the time lands in the start field.
    QTest::keyClick(edit(d->Betreff), Qt::Key_Tab);
    dispatchAll();
    EXPECT_EQ(gui::SetAppFocus(), d->vonZ);
}

// New from the list's toolbar: the row of the new booking names its subject
// at once, not only after the list is read again.
TEST_F(ZBuDialog, ABookingAddedFromTheListShowsItsSubjectAtOnce) {
    BookingListWindow* w = list();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->oSymbLei->Activate(ZBU_NEU));
    gui::test::drain();
    ZeitB1g* d = shownSingleBookingDialog();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(gui::test::activate(d));
    d->Dt->setData(xb::Value(xb::dtoc(ymd(2025, 3, 19))));
    focus(d->Betreff);
    d->Betreff->setData(xb::Value("PROJEKT B"));
    type(d->vonZ, "13:00");
    type(d->bisZ, "14:00");
    focus(d->BuInfoTxt);
    ASSERT_TRUE(d->BtnOK->isEnabled());
    press(d->BtnOK);
    EXPECT_EQ(shownSingleBookingDialog(), nullptr);
    gui::test::drain();
    std::string subject = "<no row>";
    for (int r = 1; r <= w->oBrowse->rowCount(); ++r)
        if (w->oBrowse->cellText(r, 2) == xb::dtoc(ymd(2025, 3, 19)) && w->oBrowse->cellText(r, 3) == "13:00")
            subject = xb::rtrim(w->oBrowse->cellText(r, 5));
    EXPECT_EQ(subject, "PROJEKT B");
}

TEST_F(ZBuDialog, ScreenshotsOfTheListAndTheDialog) {
    BookingListWindow* w = list();
    ASSERT_NE(w, nullptr);
    const std::string out = std::string(PYX_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(out);
    gui::test::processQtEvents(5);
    ASSERT_TRUE(w->widget()->window()->grab().save(QString::fromStdString(out + "/zeitbu_list.png")));
    ZeitB1g* d = open(w, 0, late);
    ASSERT_NE(d, nullptr);
    gui::test::processQtEvents(5);
    ASSERT_TRUE(d->widget()->window()->grab().save(QString::fromStdString(out + "/zeitbu_dialog.png")));
}

}  // namespace
}  // namespace pyx

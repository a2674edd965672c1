// The time-booking list in the whole program, as a new user meets it: SUPV
// logs in, opens the list from the menu, presses Enter on a booking, gives it
// a new end and an info text and presses OK; a correction that would overlap
// the next booking is refused and stores nothing.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/appsys.h"
#include "app/mainproc.h"
#include "app/usercheck.h"
#include "bookings/bookingform.h"
#include "bookings/bookinglist.h"
#include "bookings/subjectsle.h"
#include "common/texts.h"
#include "main/program.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/pack.h"
#include "records/sysparam.h"
#include "records/zebook.h"
#include "support/seed.h"
#include "support/startup_env.h"
#include "support/still_clock.h"
#include "support/windowdriver.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "ui/vykbrowse.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using test::WindowDriver;

// Starts the whole program in a child process and works its booking list through named
// WindowDriver steps, which answer true when done and false to be tried again. The steps report
// what they see as text, and the parent process looks for the expected phrases in the child's
// output. SetUp seeds one subject and two bookings on one day; the second test also alters the
// tables before the child starts and reads them back after it has ended. The dialog and its fields
// are looked up anew at each call, so steps that use them must come after one that has waited for
// the dialog.
ZeitB1g* dlg() { return shownSingleBookingDialog(); }
// Handed to the driver as functions, since no dialog exists yet when the steps are put together;
// calling one needs an open dialog.
gui::XbpWindow* startField() { return dlg()->vonZ; }
gui::XbpWindow* endField() { return dlg()->bisZ; }
gui::XbpWindow* infoField() { return dlg()->BuInfoTxt; }

// The steps that type a new end into the open booking dialog, leave the
// field and click OK once it is enabled; tag tells the steps apart.
void addNewEnd(WindowDriver* d, const std::string& tag, const std::string& end) {
    // With tag " 2" the step is called "focus end 2", which keeps it apart from the steps of the
    // first dialog.
    d->add("focus end" + tag, WindowDriver::focus(endField));
    d->add("type end" + tag, WindowDriver::typeInto(endField, end, true));
    d->add("leave end" + tag, WindowDriver::focus(infoField));
    d->add("ok" + tag, [] {
        // Answering false keeps the step waiting; a click on a disabled button would do nothing
        // and the step would still count as done.
        if (!dlg()->BtnOK->isEnabled()) return false;
        QTest::mouseClick(static_cast<QPushButton*>(dlg()->BtnOK->widget()), Qt::LeftButton);
        return true;
    });
}

// What the list's current booking holds: "start-end info".
std::string current() {
    BookingListWindow* w = shownBookingList();
    // A text that matches none of the expected phrases, so a list closed too early shows in the
    // output instead of crashing the child.
    if (!w) return "<no list>";
    dbe::WorkArea& ze = dbe::workspace().area(w->ZE_);
    // The booking functions read from the selected work area, so the list's area is selected for
    // them and the program's own selection is put back at the end.
    const int prev = dbe::SELECT();
    dbe::DBSELECTAREA(w->ZE_);
    std::string s = ZBuAnfZAn() + "-" + ZBuEndZAn();
    if (w->BI_ > 0) {
        dbe::WorkArea& bi = dbe::workspace().area(w->BI_);
        // Without an info record the text ends after the times, as in "08:00-09:00"; with one it
        // reads "10:00-11:30 Abstimmung".
        if (!bi.eof()) s += " " + xb::rtrim(bi.get("INFO").str());
    }
    (void)ze;
    dbe::DBSELECTAREA(prev);
    return s;
}

class BookingListProgram : public ::testing::Test {
protected:
    void SetUp() override {
        data = test::makeDataDir("pyx_e2e_zbu");
        ASSERT_FALSE(data.empty()) << "pyxsetup did not make the data directory";
        const xb::Date today = xb::today();
        const int year = xb::civil(today).year;
        // A day of this year before today (today itself on the first of January).
        day = xb::civil(xb::addDays(today, -1)).year == year ? xb::addDays(today, -1) : today;
        test::Seed seed(data);
        // The subject and booking tables go by year, and day always lies in this same year, so the
        // bookings find their subject.
        ASSERT_TRUE(seed.subjects(std::to_string(year), {{{"NR", xb::Value(1.0)},
                                                          {"BEZ", xb::Value("ENTWICKLUNG")},
                                                          {"REIHUNG", xb::Value(1.0)}}}));
        // The hour between 09:00 and 10:00 is free and so is the time after 11:00: the later
        // booking can grow to 11:30, while the earlier one runs into the later as soon as its end
        // passes 10:00.
        ASSERT_TRUE(seed.bookings(std::to_string(year), {{1, day, "08:00", "09:00", 1}, {1, day, "10:00", "11:00", 1}}));
    }
    void TearDown() override {
        // data is empty if makeDataDir failed, and then there is nothing to remove.
        if (!data.empty()) fs::remove_all(data);
    }
    // In the child: the program's clock late on today, so that the day's
    // bookings and their corrections lie before its now also when the day
    // is today itself.
    static void startLateOnTheDay() {
        // Static because setClock is given its address and the program goes on asking it after
        // this function has returned. 23 * 3600 = 82800 seconds is 23:00, later than any end typed
        // in these tests.
        static test::DayClock clk(xb::today(), 23 * 3600);
        xb::setClock(&clk);
    }
    std::string data;
    // The day of both seeded bookings; its year also names the tables the second test opens.
    xb::Date day;
};

TEST_F(BookingListProgram, EnterOnABookingChangesItAndAnOverlapIsRefused) {
    const test::ChildResult r = test::runChild([&](int fd) {
        // The clock is set before the application starts, so that its start already runs on the
        // same time as the bookings.
        startLateOnTheDay();
        test::startApplicationIn(data);
        auto* d = new WindowDriver(fd);
        d->addLogin("SUPV", test::kSupvPassword);
        d->add("menu", [] {
            // The menu can be used once the login has gone through and its dialog has closed;
            // until then the step is tried again.
            if (!c_Logged || WindowDriver::loginDialog()) return false;
            return test::triggerMenu("ZE01MP04_I");
        });
        // n lives in the step and counts its tries. At every hundredth without a visible list the
        // open windows and any message box are reported, so that a run that hangs here tells what
        // stood in the way.
        d->add("list", [d, n = 0]() mutable {
            BookingListWindow* w = shownBookingList();
            if ((!w || !w->isVisible()) && ++n % 100 == 0) {
                for (QWidget* t : QApplication::topLevelWidgets())
                    if (t->isVisible()) d->report("window: " + t->windowTitle().toStdString());
                if (QMessageBox* box = WindowDriver::messageBox()) d->report("box: " + box->text().toStdString());
            }
            if (!w || !w->isVisible()) return false;
            // The parent expects "rows 2 first 10:00": both bookings are shown, the latest at the
            // top.
            d->report("rows " + std::to_string(w->oBrowse->shownRows()) + " first " + w->oBrowse->cellText(1, 3));
            return true;
        });
        // Makes a step for a row counted from 1: row 1 stays at the top, row 2 goes down once and
        // so reaches the 08:00 booking.
        auto enterOnRow = [](int row) {
            return [row] {
                BookingListWindow* w = shownBookingList();
                w->oBrowse->goTop();
                for (int i = 1; i < row; ++i) w->oBrowse->down();
                // Completes the pending moves of the browse, so that Enter meets the row just
                // chosen and not the one before it.
                w->oBrowse->forceStable();
                gui::SetAppFocus(w->oBrowse);
                QTest::keyClick(w->oBrowse->widget(), Qt::Key_Return);
                return true;
            };
        };
        d->add("enter on the latest", enterOnRow(1));
        // The new window comes to the front as a window manager would bring it.
        auto dialogUp = WindowDriver::activated(dlg);
        d->add("dialog", dialogUp);
        d->add("focus end", WindowDriver::focus(endField));
        d->add("type end", WindowDriver::typeInto(endField, "11:30", true));
        d->add("focus info", WindowDriver::focus(infoField));
        // The duration line under the fields follows the new end once it is taken.
        d->add("duration", [d] {
            // From 10:00 to 11:30 is 90 minutes, so the line has to read "Dauer: 1:30   (10:00 -
            // 11:30)". The step merely reports it; the comparison is made in the parent.
            d->report("status '" + dlg()->Status->caption.str() + "'");
            return true;
        });
        d->add("type info", WindowDriver::typeInto(infoField, "Abstimmung"));
        d->add("leave info", WindowDriver::focus(startField));
        d->add("ok", [d, n = 0]() mutable {
            // Reported once, at the 200th try: if OK stays disabled, the field contents, the focus
            // and the active window show why the new values were not taken.
            if (++n == 200)
                d->report("end '" + dlg()->bisZ->editBuffer() + "' info '" + dlg()->BuInfoTxt->editBuffer() + "' changed " +
                          std::to_string(dlg()->bisZ->changed) + " undo '" + dlg()->bisZ->undoBuffer() + "' focus " +
                          (gui::SetAppFocus() ? gui::SetAppFocus()->className() : std::string("none")) + " active " +
                          std::to_string(dlg()->widget()->window()->isActiveWindow()));
            if (!dlg()->BtnOK->isEnabled()) return false;
            d->report("ok enabled");
            QTest::mouseClick(static_cast<QPushButton*>(dlg()->BtnOK->widget()), Qt::LeftButton);
            return true;
        });
        d->add("saved", [d] {
            // The dialog closes when the booking is stored. A message box keeps the step waiting,
            // so a refusal cannot pass for a stored booking.
            if (dlg() || WindowDriver::messageBox()) return false;
            d->report("stored " + current());
            return true;
        });
        // The earlier booking may not grow into the later one.
        d->add("enter on the earlier", enterOnRow(2));
        d->add("dialog 2", dialogUp);
        // 08:00 to 10:30 would cover the first half hour of the booking that starts at 10:00.
        addNewEnd(d, " 2", "10:30");
        d->add("refused", [d] {
            QMessageBox* box = WindowDriver::messageBox();
            if (!box) return false;
            // The program's texts are in code page 850 and Qt's are Unicode, so the text is
            // converted before comparing. Any other message is reported in its own words and fails
            // the check for "box overlap".
            d->report(box->text() == QString::fromStdString(xb::cp850ToUtf8(llr("BUUEBERSCH_I"))) ? "box overlap" : "box " + box->text().toStdString());
            // The box has to be closed for the dialog behind it to go on; accept serves a box
            // without an OK button.
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->accept();
            return true;
        });
        d->add("cancel", [] {
            // After the refusal the dialog must still be open, and it is cancelled once the box
            // has gone.
            if (WindowDriver::messageBox() || !dlg()) return false;
            QTest::mouseClick(static_cast<QPushButton*>(dlg()->BtnCancel->widget()), Qt::LeftButton);
            return true;
        });
        d->add("unchanged", [d] {
            if (dlg()) return false;
            // The list still stands on the earlier booking, so its old end 09:00 shows that the
            // refused 10:30 was not stored.
            d->report("kept " + current());
            return true;
        });
        d->add("close list", [] {
            // The close goes through the event queue, so the list ends in the program's own event
            // loop and not inside this step.
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, shownBookingList());
            return true;
        });
        d->add("end", [] {
            // The main window is closed after the list has gone; its closing ends the program and
            // with it the child.
            if (shownBookingList()) return false;
            gui::SetAppWindow()->widget()->window()->close();
            return true;
        });
        // The steps above have only been queued; they run in here.
        test::driveProgram(*d);
    });
    // The output is added to each check, since the reports in it are the trace of how far the
    // child came.
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("rows 2 first 10:00"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("status 'Dauer: 1:30   (10:00 - 11:30)'"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("ok enabled"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("stored 10:00-11:30 Abstimmung"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("box overlap"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("kept 08:00-09:00"), std::string::npos) << r.output;
}

// The subject of a booking was closed since (its status now at the one the
// system options bar from booking): SUPV still corrects the booking's end in
// the list, and the booking keeps its subject.
TEST_F(BookingListProgram, ASupervisorCorrectsABookingOnASubjectClosedSince) {
    c_DatP = data;
    int area = 0;
    ASSERT_GT(NV_USE(true, {.nArea = &area}), 0);
    dbe::DBGOTOP();
    ASSERT_FALSE(dbe::Eof());
    ASSERT_TRUE(dbe::RLOCK());
    // The same value goes into REIHUNG of the subject below; this equality is what puts the
    // subject under the bar.
    dbe::fieldPut("PrjBVS", xb::Value(3.0));
    DBCU();
    ASSERT_GT(BZ_USE(true, {.cBase = std::to_string(xb::civil(day).year), .nArea = &area}), 0);
    dbe::DBGOTOP();
    // The seed wrote a single subject, so the top record is the one both bookings use.
    ASSERT_TRUE(dbe::RLOCK());
    dbe::fieldPut("REIHUNG", xb::Value(3.0));  // "abgeschlossen"
    DBCU();
    // Nothing may stay open or locked here when the child starts to work on the same files.
    dbe::DBCLOSEALL();
    c_DatP.clear();

    const test::ChildResult r = test::runChild([&](int fd) {
        startLateOnTheDay();
        test::startApplicationIn(data);
        auto* d = new WindowDriver(fd);
        d->addLogin("SUPV", test::kSupvPassword);
        d->add("menu", [] {
            if (!c_Logged || WindowDriver::loginDialog()) return false;
            return test::triggerMenu("ZE01MP04_I");
        });
        d->add("list", [] {
            BookingListWindow* w = shownBookingList();
            return w && w->isVisible();
        });
        d->add("enter on the latest", [] {
            BookingListWindow* w = shownBookingList();
            w->oBrowse->goTop();
            w->oBrowse->forceStable();
            gui::SetAppFocus(w->oBrowse);
            QTest::keyClick(w->oBrowse->widget(), Qt::Key_Return);
            return true;
        });
        d->add("dialog", [d] {
            if (!dlg()) return false;
            QWidget* win = dlg()->widget()->window();
            win->activateWindow();
            // activateWindow merely asks for the front, so the step is tried again until the
            // window has it; the keys typed next need an active window.
            if (!win->isActiveWindow()) return false;
            // Shows that the program has read the barred status as 3 and still names the subject
            // in the dialog.
            d->report("subject '" + xb::rtrim(dlg()->Betreff->editBuffer()) + "' ban " + std::to_string(nPrjBVS));
            return true;
        });
        addNewEnd(d, "", "11:45");
        d->add("saved", [d] {
            // A message here means that the correction was refused. It is reported and closed, but
            // the step stays unfinished, since the dialog is still open behind it.
            if (QMessageBox* box = WindowDriver::messageBox()) {
                d->report("refused: " + box->text().toStdString());
                box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->accept();
                return false;
            }
            if (dlg()) return false;
            d->report("stored " + current());
            return true;
        });
        d->add("close list", [] {
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, shownBookingList());
            return true;
        });
        d->add("end", [] {
            if (shownBookingList()) return false;
            gui::SetAppWindow()->widget()->window()->close();
            return true;
        });
        test::driveProgram(*d);
    });
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("subject 'ENTWICKLUNG' ban 3"), std::string::npos) << r.output;
    // Here the phrase must be absent: any message met while saving would have put it into the
    // output.
    EXPECT_EQ(r.output.find("refused"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("stored 10:00-11:45"), std::string::npos) << r.output;

    // Read back from the table: the new end, on the same subject.
    c_DatP = data;
    int ze = 0;
    // lCreate is false so that a missing table fails the test instead of being made anew and read
    // as empty.
    ASSERT_GT(ZE_USE(true, {.cBase = std::to_string(xb::civil(day).year), .lCreate = false, .nArea = &ze}), 0);
    std::vector<std::string> rows;
    // Reads the file itself, not what the list showed, and passes over records marked as deleted.
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
        if (!dbe::Deleted()) rows.push_back(ZBuAnfZAn() + "-" + ZBuEndZAn() + " " + std::to_string(int(ZBUBEZNR())));
    dbe::DBCLOSEALL();
    c_DatP.clear();
    std::sort(rows.begin(), rows.end());
    // The later booking has its new end, the earlier one is unchanged, and both still carry
    // subject 1.
    EXPECT_EQ(rows, (std::vector<std::string>{"08:00-09:00 1", "10:00-11:45 1"}));
}

}  // namespace
}  // namespace pyx

// Clocking in the whole program: Ctrl+N and Ctrl+S in the real main window
// with the clock set by the driver, the arrival dialog and the clock-out
// window answered through their widgets, the bookings as stored.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "app/appsys.h"
#include "app/entries.h"
#include "app/mainproc.h"
#include "app/mainwin.h"
#include "bookings/subjectsle.h"
#include "clock/arrival.h"
#include "clock/clockout.h"
#include "main/program.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/lists.h"
#include "platform/gui/window.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/pack.h"
#include "records/rights.h"
#include "records/zebook.h"
#include "support/seed.h"
#include "support/settings_store.h"
#include "support/startup_env.h"
#include "support/still_clock.h"
#include "support/windowdriver.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/store.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using test::WindowDriver;
using test::arrivalSubjectEdit;

// The cast is unchecked, so b must be a control whose widget is a QPushButton.
void click(gui::XbpWindow* b) { QTest::mouseClick(static_cast<QPushButton*>(b->widget()), Qt::LeftButton); }


// ZE rows of the logged-in user, "A B" per booking in physical order.
std::string bookingRows() {
    dbe::WorkArea* ze = dbe::workspace().findAlias("ZE");
    if (!ze) return "<no ZE>";
    // The running program is using this same work area. Its record and index order are remembered
    // here and put back at the end, otherwise the report itself would change what the program does
    // next.
    const int64_t rec = ze->recNo();
    // Order 0 switches the index off, which gives the physical order; the call returns the order
    // that was active.
    const int order = ze->ordSetFocus(0);
    std::string out;
    for (ze->goTop(); !ze->eof(); ze->skip()) {
        // The ZBu functions take no area and read the selected one, so ZE is selected for them and
        // the former area is selected again before the loop moves on.
        const int prev = dbe::SELECT();
        dbe::DBSELECTAREA("ZE");
        out += "[" + ZBuAnfZAn() + "-" + ZBuEndZAn() + " " + std::to_string(int(ZBUBEZNR())) + " " +
               ze->get("A").str().substr(7, 2) + ze->get("B").str().substr(4, 2) + "]";
        dbe::DBSELECTAREA(prev);
    }
    ze->ordSetFocus(order);
    ze->goTo(rec);
    return out;
}

// The parent seeds the files, the child runs the program on them, and the parent reads them again
// after the child has ended. The helpers here close what they open, so that neither side meets
// areas left open by the other.
class ClockProgram : public ::testing::Test {
protected:
    void SetUp() override {
        data = test::makeDataDir("pyx_e2e_clock");
        ASSERT_FALSE(data.empty()) << "pyxsetup did not make the data directory";
        // Taken once and handed to the child's clock. The expected rows are built from the same
        // value, so a test that runs across midnight still compares equal days.
        day = xb::today();
        year = std::to_string(xb::civil(day).year);
        test::Seed seed(data);
        // The supervisor clocks: right 5 at level 2, default subject 4711,
        // employee number 17.
        ASSERT_TRUE(seed.supervisorRight(4, '2'));
        ASSERT_TRUE(seed.supervisor({{"NR", xb::Value(4711)}, {"DNNR", xb::Value(17)}, {"VORNAME", xb::Value("Sam")}}));
        // Reads the record that the supervisor seeding left selected, so it has to come before the
        // subjects are seeded.
        userNr = dbe::fieldGet("B").num();
        ASSERT_TRUE(seed.subjects(year, {{{"NR", xb::Value(4711.0)}, {"BEZ", xb::Value("Assembly")}, {"BZA", xb::Value(1.0)}},
                                         {{"NR", xb::Value(4712.0)}, {"BEZ", xb::Value("Wartung")}, {"BZA", xb::Value(1.0)}}}));
    }
    void TearDown() override {
        if (!data.empty()) fs::remove_all(data);
    }
    // The workstation settings text of the file store.
    void storeSettings(const std::string& ini) {
        // Call this before the child starts, as the program finds the settings in the store when
        // it comes up. A new record is added on each call and none is replaced, so call it once
        // per test.
        c_DatP = data;
        ASSERT_GT(IN_USE(true), 0);
        ASSERT_TRUE(ADD_REC(1));
        dbe::fieldPut("IID", xb::Value("PYX.INI"));
        dbe::fieldPut("IInhalt", xb::Value(ini));
        DBCU();
        dbe::DBCLOSEALL();
        c_DatP.clear();
    }
    // Field A of every record of a day-event file, in record order.
    std::vector<std::string> dayEvents(xb::Date d) {
        std::vector<std::string> out;
        // The file is named after the day, eight digits with the year first. A day without a file
        // gives an empty list, which fails the comparison instead of the open.
        const std::string file = data + "ep/" + xb::dtos(d) + ".DBF";
        if (!fs::exists(file)) return out;
        // Opened in a new area, shared and read-only, so looking at the file can't alter it.
        dbe::DBUSEAREA(true, "", file, "EPCHK", true, true);
        for (int64_t r = 1; r <= dbe::LASTREC(); ++r) {
            dbe::DBGOTO(r);
            out.push_back(dbe::fieldGet("A").str());
        }
        dbe::DBCLOSEAREA();
        return out;
    }
    // Fields A and B of every booking, in record order.
    std::vector<std::string> bookingFields() {
        std::vector<std::string> out;
        c_DatP = data;
        int area = 0;
        // With lCreate false a missing file is not made. The list then stays empty, and the areas
        // and the path are still reset below.
        if (ZE_USE(true, {.cBase = year, .lCreate = false, .nArea = &area}) > 0)
            for (int64_t r = 1; r <= dbe::LASTREC(); ++r) {
                // Going by record number reaches deleted rows as well. They are marked, so a
                // booking the program deleted can't pass for a live one.
                dbe::DBGOTO(r);
                out.push_back(dbe::fieldGet("A").str() + "|" + dbe::fieldGet("B").str() +
                              (dbe::Deleted() ? " deleted" : ""));
            }
        dbe::DBCLOSEALL();
        c_DatP.clear();
        return out;
    }
    // Builds the expected "A|B" text: user, day and start, then subject, end and three blanks
    // where a booking without info text has its key. Start and end must be times ZCOD can pack,
    // since its result is dereferenced unchecked; "24:00" is used as an end.
    std::string booking(xb::Date d, const char* start, const char* end, double subject) const {
        return UCod(userNr) + DCOD(d) + *ZCOD(start) + "|" + CODBEZNR(subject) + *ZCOD(end) + "   ";
    }
    // An event row as the day file holds it: user, time, type, its own
    // record number, subject (blank for a leave).
    std::string eventRow(const char* time, int type, int64_t recno, double subject = 0) const {
        // The type becomes one digit, so it must be 0 to 9; the tests use 1 for arriving, 2 for
        // changing subject and 0 for leaving. A leave passes no subject and gets four blanks,
        // which keeps the row at the same length.
        return UCod(userNr) + *ZCOD(time) + char('0' + type) + INT2COD(xb::str(double(recno), 6)) +
               (subject > 0 ? CODBEZNR(subject) : std::string(4, ' '));
    }
    // File names are appended to data directly, as in data + "ep/", so it has to end with a
    // separator.
    std::string data, year;
    xb::Date day;
    double userNr = 0;
};

std::string fileText(const std::string& path) {
    // Binary mode keeps the "\r\n" line ends that the expected text spells out. A file that can't
    // be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// dd.mm.yy, as the export writes the date.
std::string shortDate(xb::Date d) {
    const auto c = xb::civil(d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", c.day, c.month, c.year % 100);
    return buf;
}

TEST_F(ClockProgram, ADayOfClockingInChangingAndOutThenANightShift) {
    // Both clock outputs on: the export file and the day-event files.
    fs::create_directory(data + "ep");
    storeSettings("[TRM_INIT]\r\nTi_EZX := .T.\r\nTi_EZPV := \"" + data + "ep\"\r\n");
    const xb::Date today = day;
    const test::ChildResult r = test::runChild([&](int fd) {
        // Static, so that the steps can use it without capturing it and it outlives this block:
        // setClock is given only its address.
        static test::StillClock clk(7 * 3600);
        clk.day = today;
        clk.at(7, 0);
        // Set before the program starts, so that the start-up already sees the test's day and
        // 07:00 and not the real time.
        xb::setClock(&clk);
        test::startApplicationIn(data);
        auto* d = new WindowDriver(fd);
        d->addLogin("SUPV", test::kSupvPassword);
        auto key = [](Qt::Key k) { return WindowDriver::mainWindowKey(k, Qt::ControlModifier); };
        // Returns a step, so the clock changes when the driver gets there and not while the list
        // is built. plusDays moves the day on from where it stands: at(0, 3, 1) is 00:03 on the
        // following day.
        auto at = [](int h, int m, int plusDays = 0) {
            return [h, m, plusDays] {
                clk.at(h, m);
                clk.day = xb::Date{clk.day.jd + plusDays};
                return true;
            };
        };
        // The reported text is what the dialog offers before anything is typed, here the name of
        // the default subject 4711.
        auto arrivalShown = [d] {
            if (!arrivalSubjectEdit()) return false;
            d->report("arrival '" + xb::rtrim(shownArrivalDialog()->BuBetreff->editBuffer()) + "'");
            return true;
        };
        auto enter = [] {
            QTest::keyClick(arrivalSubjectEdit(), Qt::Key_Return);
            return true;
        };
        // Waits until both the dialog and a possible message box are gone, then reports the status
        // bar and the rows in one line, so that the parent can cut that line out.
        auto arrivalClosed = [d] {
            if (shownArrivalDialog() || WindowDriver::messageBox()) return false;
            app::NewForm* m = app::mainWindow();
            d->report("status '" + (m && m->oStatusLeiste ? m->oStatusLeiste->AktUserStatus->caption.str() : "") +
                      "' rows " + bookingRows());
            return true;
        };
        d->add("07:58", at(7, 58));
        d->add("ctrl+n 1", key(Qt::Key_N));
        d->add("arrival 1", arrivalShown);
        d->add("enter 1", enter);
        d->add("booked 1", arrivalClosed);
        d->add("09:03", at(9, 3));
        // From 07:58 to 09:03 is 1:05. The label may still show an older value when the step first
        // runs, so it is tried until the tick has caught up.
        d->add("duration", [d] {
            app::NewForm* m = app::mainWindow();
            const std::string shown = m ? xb::alltrim(m->AktDauer->caption.str()) : "";
            if (shown != "1:05") return false;  // the one-second tick shows it
            d->report("running " + shown);
            return true;
        });
        d->add("12:00", at(12, 0));
        d->add("ctrl+n 2", key(Qt::Key_N));
        d->add("arrival 2", arrivalShown);
        // Selecting everything makes "war" replace the offered subject. This first Return only
        // completes the text to "Wartung"; the booking needs the second one, sent by "enter 2".
        d->add("type war", [] {
            arrivalSubjectEdit()->selectAll();
            QTest::keyClicks(arrivalSubjectEdit(), "war");
            QTest::keyClick(arrivalSubjectEdit(), Qt::Key_Return);
            return true;
        });
        d->add("completed", [d] {
            if (!arrivalSubjectEdit() || WindowDriver::messageBox()) return false;
            d->report("completed '" + xb::rtrim(shownArrivalDialog()->BuBetreff->editBuffer()) + "'");
            return true;
        });
        d->add("enter 2", enter);
        d->add("booked 2", arrivalClosed);
        d->add("16:30", at(16, 30));
        d->add("ctrl+s 1", key(Qt::Key_S));
        // The window shows the booking just closed, 12:00 to 16:30, so 4:30. The day's total adds
        // the 4:02 from 07:58 to 12:00 and comes to 8:32.
        d->add("clock-out", [d] {
            GehtInfo* g = shownClockOutWindow();
            if (!g) return false;
            d->report("clock-out '" + g->BuZeit->caption.str() + "' '" + g->BuDauer->caption.str() + "' total '" +
                      g->TgSumme->caption.str() + "' " + (app::hasEntry("TGDBER") ? "with" : "without") +
                      " day lines");
            clk.seconds += 3;  // the countdown runs out
            return true;
        });
        d->add("closed itself", [d] {
            if (shownClockOutWindow()) return false;
            d->report("after leave rows " + bookingRows());
            return true;
        });
        d->add("23:58", at(23, 58));
        d->add("ctrl+n 3", key(Qt::Key_N));
        d->add("arrival 3", arrivalShown);
        d->add("enter 3", enter);
        d->add("booked 3", arrivalClosed);
        // The second clock-out falls on the next day, so the booking begun at 23:58 has to be
        // split at midnight.
        d->add("00:03", at(0, 3, 1));
        d->add("ctrl+s 2", key(Qt::Key_S));
        d->add("clock-out 2", [] {
            if (!shownClockOutWindow()) return false;
            clk.seconds += 3;
            return true;
        });
        d->add("night rows", [d] {
            if (shownClockOutWindow()) return false;
            d->report("night rows " + bookingRows());
            return true;
        });
        d->add("end", [] {
            gui::SetAppWindow()->widget()->window()->close();
            return true;
        });
        test::driveProgram(*d);
    });
    EXPECT_EQ(r.status, 0) << r.output;
    auto has = [&](const std::string& s) { EXPECT_NE(r.output.find(s), std::string::npos) << s << "\n" << r.output; };
    has("arrival 'Assembly'");
    // The blanks around the colon are the end of a booking that is still open.
    has("[07:58-  :   4711 ");
    has("running 1:05");
    has("completed 'Wartung'");
    has("clock-out '12:00 - 16:30' ' 4:30'");
    has("total '8:32'");
    has("after leave rows [07:58-12:00 4711 ");
    has("[12:00-16:30 4712 ");
    has("[23:58-24:00 4711 ");
    // The search text runs over the border between two rows, so it also proves that the part after
    // midnight directly follows the part ending at 24:00.
    has("J!][00:00-00:03 4711 2!2$]");
    // Takes the first status line, reported after the first arrival. The rows in it give subjects
    // by number, so "Assembly" can come only from the status bar caption.
    const size_t status = r.output.find("status '");
    ASSERT_NE(status, std::string::npos);
    const std::string line = r.output.substr(status, r.output.find('\n', status) - status);
    EXPECT_NE(line.find("07:58"), std::string::npos) << line;
    EXPECT_NE(line.find("Assembly"), std::string::npos) << line;

    const xb::Date next{today.jd + 1};
    // The night shift gives two bookings with the same subject, one up to 24:00 and one from 00:00
    // on the next day. A row marked as deleted or a fifth one would fail here.
    EXPECT_EQ(bookingFields(), (std::vector<std::string>{booking(today, "07:58", "12:00", 4711),
                                                         booking(today, "12:00", "16:30", 4712),
                                                         booking(today, "23:58", "24:00", 4711),
                                                         booking(next, "00:00", "00:03", 4711)}));

    // Every clock event once in the export file, the night's leave on the new day.
    const std::string d1 = shortDate(today), d2 = shortDate(next);
    // Five clock events give five lines: the split at midnight adds none. The last column is the
    // event type, and a leave has its subject number and name empty.
    EXPECT_EQ(fileText(data + "Zeit.TXT"), "17;" + d1 + ";07:58;4711;Assembly;1\r\n"
                                           "17;" + d1 + ";12:00;4712;Wartung;2\r\n"
                                           "17;" + d1 + ";16:30;;;0\r\n"
                                           "17;" + d1 + ";23:58;4711;Assembly;1\r\n"
                                           "17;" + d2 + ";00:03;;;0\r\n");
    // The day files: record 1 copies the latest event of its day.
    const std::vector<std::string> first = {eventRow("07:58", 1, 2, 4711), eventRow("12:00", 2, 3, 4712),
                                            eventRow("16:30", 0, 4), eventRow("23:58", 1, 5, 4711)};
    // Four events therefore give five rows. The events sit in records 2 to 5 and carry those
    // numbers, and the copy in front keeps the 5 of the event it was taken from.
    std::vector<std::string> want = {first.back()};
    want.insert(want.end(), first.begin(), first.end());
    EXPECT_EQ(dayEvents(today), want);
    // A day with a single event has two equal rows, both carrying record number 2.
    EXPECT_EQ(dayEvents(next), (std::vector<std::string>{eventRow("00:03", 0, 2), eventRow("00:03", 0, 2)}));
}

// Clocked in, changed to another subject, then Ctrl+N once more: Alt+H in
// the arrival dialog's subject field lists the subjects booked last, the
// latest first, and a pick from the list goes into the field.
TEST_F(ClockProgram, AltHInTheArrivalDialogListsTheSubjectsBookedLast) {
    const xb::Date today = day;
    const test::ChildResult r = test::runChild([&](int fd) {
        static test::StillClock clk(7 * 3600);
        clk.day = today;
        clk.at(7, 0);
        xb::setClock(&clk);
        test::startApplicationIn(data);
        auto* d = new WindowDriver(fd);
        d->addLogin("SUPV", test::kSupvPassword);
        // The predicate tells the driver that the dialog is already up, so that the key isn't sent
        // again.
        auto ctrlN = WindowDriver::mainWindowKeyUnless([] { return shownArrivalDialog() != nullptr; }, Qt::Key_N,
                                                       Qt::ControlModifier);
        auto at = [](int h, int m) {
            return [h, m] {
                clk.at(h, m);
                return true;
            };
        };
        // A widget has the keyboard focus only in the active window, and activating may take
        // effect later. The step therefore returns false until the window is active, then sets the
        // focus and checks it.
        auto focused = [] {
            QLineEdit* e = arrivalSubjectEdit();
            if (!e || WindowDriver::messageBox()) return false;
            QWidget* win = e->window();
            win->activateWindow();
            if (!win->isActiveWindow()) return false;
            e->setFocus();
            return e->hasFocus();
        };
        auto booked = [] { return !shownArrivalDialog() && !WindowDriver::messageBox(); };
        // Null when the dialog is closed or shows no list; "picked" relies on this to see that the
        // list has gone.
        auto history = [] { return shownArrivalDialog() ? shownArrivalDialog()->BuBetreff->historyList() : nullptr; };
        d->add("07:58", at(7, 58));
        d->add("ctrl+n 1", ctrlN);
        d->add("arrival 1", focused);
        d->add("enter 1", [] {
            QTest::keyClick(arrivalSubjectEdit(), Qt::Key_Return);
            return true;
        });
        d->add("booked 1", booked);
        d->add("12:00", at(12, 0));
        d->add("ctrl+n 2", ctrlN);
        d->add("arrival 2", focused);
        d->add("type war", [] {
            arrivalSubjectEdit()->selectAll();
            QTest::keyClicks(arrivalSubjectEdit(), "war");
            QTest::keyClick(arrivalSubjectEdit(), Qt::Key_Return);
            return true;
        });
        // Also waits for the completed name, because a Return sent too early would meet the
        // unfinished "war".
        d->add("completed", [focused] { return focused() && xb::rtrim(shownArrivalDialog()->BuBetreff->editBuffer()) == "Wartung"; });
        d->add("enter 2", [] {
            QTest::keyClick(arrivalSubjectEdit(), Qt::Key_Return);
            return true;
        });
        d->add("booked 2", booked);
        d->add("14:00", at(14, 0));
        d->add("ctrl+n 3", ctrlN);
        d->add("arrival 3", focused);
        d->add("alt+h", [] {
            QTest::keyClick(arrivalSubjectEdit(), Qt::Key_H, Qt::AltModifier);
            return true;
        });
        d->add("history", [d, history] {
            gui::XbpListBox* list = history();
            if (!list || !list->isVisible()) return false;
            std::string items;
            // List items count from 1. Each goes into its own brackets, so the parent can check
            // their order as well as their names.
            for (int i = 1; i <= list->numItems(); ++i) items += "[" + xb::rtrim(list->getItem(i)) + "]";
            d->report("history " + items);
            const std::string shots = std::string(PYX_BINARY_DIR) + "/screenshots";
            fs::create_directories(shots);
            shownArrivalDialog()->widget()->window()->grab().save(QString::fromStdString(shots + "/arrival_history.png"));
            return true;
        });
        // The list starts on its first entry, Wartung, so one Down reaches Assembly and Return
        // puts that into the field.
        d->add("pick the second", [history] {
            QWidget* w = history()->widget();
            QTest::keyClick(w, Qt::Key_Down);
            QTest::keyClick(w, Qt::Key_Return);
            return true;
        });
        d->add("picked", [d, history] {
            if (history() || !arrivalSubjectEdit()) return false;
            d->report("picked '" + xb::rtrim(shownArrivalDialog()->BuBetreff->editBuffer()) + "'");
            return true;
        });
        d->add("cancel", [] {
            click(shownArrivalDialog()->BtnCancel);
            return true;
        });
        // Cancelling brings up a message that must be answered before the main window can be
        // closed. Its text is reported first, as the answer closes the box.
        d->add("nothing booked", [d] {
            QMessageBox* box = WindowDriver::messageBox();
            if (!box) return false;
            d->report("box '" + box->text().toStdString() + "'");
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->accept();
            return true;
        });
        d->add("end", [] {
            if (shownArrivalDialog() || WindowDriver::messageBox()) return false;
            gui::SetAppWindow()->widget()->window()->close();
            return true;
        });
        test::driveProgram(*d);
    });
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("history [Wartung][Assembly]"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("picked 'Assembly'"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("box 'Es wurde nichts gebucht.'"), std::string::npos) << r.output;
    // The second booking is still open, so it can't be built with booking(), which needs an end.
    // The five blanks are two for the end and three for the info text key.
    EXPECT_EQ(bookingFields(), (std::vector<std::string>{booking(today, "07:58", "12:00", 4711),
                                                         UCod(userNr) + DCOD(today) + *ZCOD("12:00") + "|" +
                                                             CODBEZNR(4712) + "     "}))
        << "the cancelled third arrival books nothing";
}

// A start with a user parameter on a terminal workstation (CardLog set by
// the settings text): the user's open booking is closed and the program
// ends; a parameter that names nobody lets the normal start go on.
class LogOffStart : public ClockProgram {
protected:
    void SetUp() override {
        ClockProgram::SetUp();
        // A failed assertion in the base SetUp only leaves that function, so the empty path has to
        // be checked again here.
        if (data.empty()) return;
        test::writeSettingsStore(data, "[TRM_INIT]\r\nCardLog := .T.\r\n");
        c_DatP = data;
        int area = 0;
        ASSERT_GT(ZE_USE(true, {.cBase = year, .lCreate = true, .nArea = &area}), 0);
        ASSERT_TRUE(ERZEUGZE(0));
        // The blank end makes this an open booking, which is what the start with a parameter looks
        // for. It belongs to user number 1, the supervisor.
        ASSERT_TRUE(ZE_WRREC(true, {xb::Value(UCod(1)), xb::Value(day), xb::Value("08:00"), xb::Value("  "),
                                    xb::Value(4711.0)}));
        DBCU();
        dbe::DBCLOSEALL();
        c_DatP.clear();
    }
    test::ChildResult start(const std::string& param) {
        const xb::Date today = day;
        return test::runChild([&](int fd) {
            // Exit code 101 ends the child at once, so that a wrong directory shows up in the
            // status and the program never runs in it.
            if (::chdir(data.c_str()) != 0) ::_exit(101);
            // Qt keeps references to argc and argv for as long as the application object lives, so
            // they are static. p gets its text before argv takes the address of it; each call has
            // a child of its own, so the statics start fresh.
            static int argc = 2;
            static char name[] = "PYX32";
            static std::string p;
            p = param;
            static char* argv[] = {name, p.data(), nullptr};
            static test::StillClock clk(7 * 3600);
            clk.day = today;
            // 12:34:56, with seconds on purpose: the booking must end at 12:34.
            clk.seconds = 12 * 3600 + 34 * 60 + 56;
            xb::setClock(&clk);
            gui::initApplication(argc, argv);
            auto* d = new WindowDriver(fd);
            // The login appears only if the parameter did not end the program. Esc then leaves it,
            // so that the child doesn't wait for a password.
            d->add("login shown", [d] {
                QWidget* dlg = WindowDriver::loginDialog();
                if (!dlg) return false;
                d->report("login shown");
                QTest::keyClick(WindowDriver::passwordField(dlg), Qt::Key_Escape);
                return true;
            });
            test::driveProgram(*d, param);
        });
    }
    std::string openEnd() {
        c_DatP = data;
        int area = 0;
        std::string end = "<none>";
        if (ZE_USE(true, {.cBase = year, .lCreate = false, .nArea = &area}) > 0) {
            dbe::DBGOTOP();
            if (!dbe::Eof()) end = ZBuEndZAn();
        }
        dbe::DBCLOSEALL();
        c_DatP.clear();
        return end;
    }
};

// The login has to appear and the booking has to stay open, so an unknown name must not close
// anybody's booking.
TEST_F(LogOffStart, NobodyNamedStartsNormally) {
    const test::ChildResult r = start("NOBODY-CARD-42");
    EXPECT_NE(r.output.find("login shown"), std::string::npos) << r.output;
    EXPECT_EQ(openEnd(), "  :  ");
}

// The name is given in lower case, while the login in the other tests types SUPV. The program has
// to end with status 0 without having shown the login.
TEST_F(LogOffStart, TheNamedUsersBookingIsClosedAtTheMinute) {
    const test::ChildResult r = start("supv");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("login shown"), std::string::npos) << r.output;
    EXPECT_EQ(openEnd(), "12:34");
}

}  // namespace
}  // namespace pyx

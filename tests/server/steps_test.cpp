// The same working steps through the whole program on a data directory and
// on a server session: a booking corrected in the time-booking list, the
// week report printed to PDF, and a start with "/IZ" that imports terminal
// records without a display. What each store holds afterwards is read back
// through the tables and must be the same, row for row.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "app/appsys.h"
#include "app/dbesys.h"
#include "app/mainproc.h"
#include "app/pgsession.h"
#include "bookings/bookingform.h"
#include "bookings/bookinglist.h"
#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/dbe/files.h"
#include "platform/gui/app.h"
#include "platform/gui/window.h"
#include "platform/win/registry.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "reports/weekwin.h"
#include "server/server_env.h"
#include "support/card_readers.h"
#include "support/report_day.h"
#include "support/report_env.h"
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

// A Store is made for files or server and filled with the same rows; a child process then runs the
// program's windows, moved along by a queue of WindowDriver steps. For the import, the built
// program is started on the same store, and what is left is read into an Outcome of strings that
// the case compares. On files the child is this executable started again with a filter for the
// same case, which then finds PYX_STEPS_ONLY set. stepsWhenStartedForThem must therefore come
// first in a case, or the restarted process would run the whole case again.
std::string text(const xb::Value& v) {
    if (v.isText()) return v.str();
    // A fixed width and two decimals give equal numbers equal text, whichever driver they were
    // read through: 1 becomes "1.00" with blanks before it.
    if (v.isNum()) return xb::str(v.num(), 14, 2);
    if (v.isDate()) return xb::dtos(v.date());
    if (v.isLogical()) return v.logical() ? "T" : "F";
    return "NIL";
}

// The fields have fixed widths: 4 + 6 + 4 + 1 + 2 + 8 characters and the line end. "100325",
// "0800", 'B', "CARD0001" gives "00011003250800B00CARD0001". By the bookings expected later, 'B'
// starts a booking and 'A' ends it.
std::string terminalRecord(const char* ddmmyy, const char* hhmm, char kind, const std::string& card) {
    return std::string("0001") + ddmmyy + hhmm + kind + "00" + xb::padr(card, 8) + "\r\n";
}

// One store the program works on: a directory made by pyxsetup, or a
// database of the test cluster made by pyxsetup --server, with the local
// machine's settings naming it.
class Store {
public:
    // This makes just the scratch directories; the store has no data until make or moveFrom
    // succeeds. The kind and the process id in the name let a files store and a server store exist
    // side by side in one case.
    explicit Store(bool server) : server_(server) {
        base_ = fs::temp_directory_path() /
                ("pyx_steps_" + std::string(server ? "srv_" : "dbf_") + std::to_string(::getpid()));
        fs::remove_all(base_);
        fs::create_directories(base_ / "machine");
        fs::create_directories(base_ / "work");
        fs::create_directories(base_ / "bin");
    }
    ~Store() {
        ::unsetenv("PYX_REGISTRY_MACHINE_DIR");
        ::unsetenv("APPDATA");
        fs::remove_all(base_);
        // On a server data_ is "location/", which is no directory of this store, so the directory
        // is removed for files only.
        if (!data_.empty() && !server_) fs::remove_all(data_);
    }
    bool server() const { return server_; }
    const std::string& data() const { return data_; }  // c_DatP of the store
    // On files the program starts in the data directory itself. A server location is no directory
    // to start in, so that kind gets a local one.
    std::string work() const { return server_ ? (base_ / "work").string() + "/" : data_; }
    std::string pdf() const { return (base_ / "week.pdf").string(); }

    // Makes the store; false with the reason in why.
    bool make(std::string& why) {
        const std::string program = std::string(PYX_BINARY_DIR) + "/src/main/PYX32";
        if (!server_) {
            data_ = test::makeDataDir(std::string("pyx_steps_files"));
            exe_ = program;
            if (data_.empty()) why = "pyxsetup did not make the directory";
            return !data_.empty();
        }
        // The store gets a database beside the one that clusterLocation made, so pyxsetup starts
        // from nothing. moveFrom uses another prefix for the same reason.
        const std::string db = "pyxsteps_" + std::to_string(::getpid());
        location_ = cardlog::freshDatabase(servertest::clusterLocation(), servertest::clusterDir(), db, why);
        if (location_.empty()) return false;
        // The command goes through the shell, so the password stands in single quotes and must
        // hold none itself. Its output is thrown away, and the exit status alone decides.
        const std::string cmd = "PYX_SUPV_PASSWORD='" + std::string(test::kSupvPassword) + "' " + PYX_BINARY_DIR +
                                "/tools/pyxsetup --server " + location_ + " >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) {
            why = "pyxsetup --server failed";
            return false;
        }
        return installed(why);
    }
    // The program with the server driver installed beside it.
    bool installed(std::string& why) {
        // Table names are appended directly to this path, as on files, hence the slash at the end.
        data_ = location_ + "/";
        // An empty path means that the copy failed, with the reason already in why; both make and
        // moveFrom pass that result on.
        exe_ = cardlog::installBesideDriver(base_ / "bin", why);
        return !exe_.empty();
    }
    // A fresh database of the test cluster, filled by pyxmove from that data
    // directory; false with the reason in why.
    bool moveFrom(const std::string& dir, std::string& why) {
        const std::string db = "pyxmoved_" + std::to_string(::getpid());
        location_ = cardlog::freshDatabase(servertest::clusterLocation(), servertest::clusterDir(), db, why);
        if (location_.empty()) return false;
        const std::string cmd = std::string(PYX_BINARY_DIR) + "/tools/pyxmove '" + dir + "' " + location_ + " >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) {
            why = "pyxmove failed";
            return false;
        }
        return installed(why);
    }

    // The local machine's settings for the program's start-up.
    void machine() const {
        if (!server_) {
            ::unsetenv("PYX_REGISTRY_MACHINE_DIR");  // as on a workstation of the shared directory
            return;
        }
        ::setenv("PYX_REGISTRY_MACHINE_DIR", (base_ / "machine").c_str(), 1);
        // A session keeps the user's own files (print projects) there.
        fs::create_directories(base_ / "appdata");
        ::setenv("APPDATA", (base_ / "appdata").c_str(), 1);
        // The location is named last, when PYX_REGISTRY_MACHINE_DIR already points at this store's
        // own directory.
        cardlog::nameServerStore(location_);
    }
    // Runs body with c_DatP on the store and, for the server, a session of
    // this thread.
    template <class F>
    void within(F body) const {
        cardlog::withinStore(server_, location_, data_, body);
    }
    // The real program started with that parameter and no display, in the
    // work directory; its exit status, -1 when it had not ended in a minute.
    int startWithoutDisplay(const std::string& param) const {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Exit codes tell failures before the program's own start apart: 120 when the
            // directory could not be entered, 121 when the program could not be started. A program
            // ended by a signal gives 128 plus the signal's number.
            if (::chdir(work().c_str()) != 0) ::_exit(120);
            // The texts as found beside the build, wherever the program lies.
            ::setenv("PYX_RESOURCES", (std::string(PYX_SOURCE_DIR) + "/resources").c_str(), 0);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::unsetenv("QT_QPA_PLATFORM");
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::execl(exe_.c_str(), "PYX32", param.c_str(), static_cast<char*>(nullptr));
            ::_exit(121);
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int st = 0;
        // waitpid has no time limit of its own, so the child is polled without blocking every 50
        // ms until the minute is over.
        while (std::chrono::steady_clock::now() < until) {
            if (::waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &st, 0);
        // By now the child has been killed and waited for, so nothing of it still works on the
        // store when the tables are read.
        return -1;
    }

private:
    bool server_;
    fs::path base_;
    // location_ stays empty for a store on files; data_ is set for both kinds and is what c_DatP
    // gets.
    std::string data_, location_, exe_;
};

// What the steps leave behind, read back through the tables.
struct Outcome {
    std::string output;         // the driver's reports
    int status = -1;            // of the windowed run
    int importStatus = -1;      // of the "/IZ" run
    std::string work;           // the directory the program started in
    // The bookings are kept in record order with deleted ones marked, while imported and
    // lastEntries are sorted. The vectors are compared whole, so the order is part of the result.
    std::vector<std::string> bookings, infos, imported, lastEntries, errors, week;
};

ZeitB1g* dlg() { return shownSingleBookingDialog(); }
// The three field functions use dlg() without a test for null, so they may be called only while
// the dialog is open. The steps get the functions and not the fields, so a field is looked up when
// its step runs.
gui::XbpWindow* startField() { return dlg()->vonZ; }
gui::XbpWindow* endField() { return dlg()->bisZ; }
gui::XbpWindow* infoField() { return dlg()->BuInfoTxt; }

class SameSteps : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(servertest::clusterLocation().empty()) << "no test cluster (run through ctest)";
        // The cases take day - 2 as Monday and day - 1 as Tuesday, so this has to be a Wednesday.
        // Both days go into the tables of this day's year and must therefore lie in it.
        day = test::reportDay();
        year = std::to_string(xb::civil(day).year);
    }

    // The same data in each store: SUPV books as employee 1 (40 hours a
    // week), two subjects, two booked days of the report week, and two
    // employees with terminal cards.
    void fill(const Store& st) {
        // An assertion that fails inside this function leaves just the function; run notices it
        // later by the status or HasFailure.
        st.within([&] {
            xb::compile("1");
            records::registerPackFunctions();
            ASSERT_GT(UD_USE(true), 0);
            dbe::ordSetFocus(1);
            ASSERT_TRUE(dbe::DBSEEK(xb::Value("SUPV"), false));
            // The table is open for sharing, so the record found has to be locked before its
            // fields are written.
            ASSERT_TRUE(dbe::RLOCK());
            dbe::fieldPut("VORNAME", xb::Value("Anna"));
            dbe::fieldPut("NAME", xb::Value("Berg"));
            dbe::fieldPut("STDPWOCHE", xb::Value("40:00"));
            DBCU();
            int b = 1;
            for (const char* id : {"ANNA", "BERT"}) {
                ASSERT_TRUE(ADD_REC(1));
                dbe::fieldPut("ID", xb::Value(id));
                // The numbers become 101 and 102 and the cards CARD0001 and CARD0002. The import
                // finds the employees by these cards, and its bookings are expected under these
                // numbers.
                dbe::fieldPut("B", xb::Value(100 + b));
                dbe::fieldPut("G", xb::Value(std::string("CARD000") + char('0' + b)));
                dbe::fieldPut("NAME", xb::Value(id));
                ++b;
            }
            DBCU();
            int area = 0;
            ASSERT_GT(BZ_USE(true, {.cBase = year, .lCreate = true, .nArea = &area}), 0);
            for (auto [nr, name, productive] :
                 {std::tuple{1.0, "Projektarbeit", true}, std::tuple{2.0, "Verwaltung", false}}) {
                ASSERT_TRUE(ADD_REC(1));
                dbe::fieldPut("NR", xb::Value(nr));
                dbe::fieldPut("BEZ", xb::Value(name));
                // BZI holds the coded form of the number in NR. The row is written field by field
                // here, so both have to be set from the same value.
                dbe::fieldPut("BZI", xb::Value(CODBEZNR(nr)));
                dbe::fieldPut("WERT", xb::Value(productive));
                DBCU();
            }
            ASSERT_GT(ZE_USE(true, {.cBase = year, .lCreate = true, .nArea = &area}), 0);
            const xb::Date monday = xb::addDays(day, -2), tuesday = xb::addDays(day, -1);
            struct Row {
                xb::Date day;
                const char *start, *end;
                double subject;
            };
            // Monday has 4 + 4.5 = 8.5 hours; Tuesday has 1.5 + 3 + 3.25 = 7.75. The last row,
            // from 13:00, is the latest booking and the one that the correction step changes.
            for (const Row& r : {Row{monday, "08:00", "12:00", 1}, Row{monday, "12:30", "17:00", 1},
                                 Row{tuesday, "07:30", "09:00", 1}, Row{tuesday, "09:00", "12:00", 2},
                                 Row{tuesday, "13:00", "16:15", 1}}) {
                // ERZEUGZE supplies the record and ZE_WRREC writes the values into it. Commit and
                // unlock follow for each row, so no lock is left when the program is started on
                // the store.
                ASSERT_TRUE(ERZEUGZE(0));
                ASSERT_TRUE(ZE_WRREC(true, {xb::Value(UCod(1)), xb::Value(r.day), xb::Value(r.start),
                                            xb::Value(r.end), xb::Value(r.subject)}));
                dbe::DBCOMMIT();
                dbe::DBUNLOCK();
            }
            // No row is added to this table; the call just makes it exist for the year, the same
            // in both stores.
            ASSERT_GT(SE_USE(true, {.cBase = year, .lCreate = true, .nArea = &area}), 0);
        });
    }

    // On the server a fork of this process can do the steps directly; on files the executable has
    // to be started anew. Both ways end in steps and report through the same pipe.
    test::ChildResult work(const Store& st, bool correct = true) {
        if (!st.server()) return workWithoutServerDriver(st.work(), st.pdf(), correct);
        return test::runChild([&](int fd) { steps(fd, st.work(), st.pdf(), correct); });
    }

    // The steps alone, when this case was started anew for them.
    void stepsWhenStartedForThem() {
        // The variable is set only in a restarted process. In the normal run this returns at once
        // and the case goes on.
        const char* only = std::getenv("PYX_STEPS_ONLY");
        if (!only) return;
        const std::string a(only);
        // The value has four parts, "fd|work|pdf|flag", for instance
        // "7|/tmp/a/|/tmp/b/week.pdf|1". It is cut at the first three bars, so neither path may
        // contain one.
        const size_t p1 = a.find('|'), p2 = a.find('|', p1 + 1), p3 = a.find('|', p2 + 1);
        // The pipe's descriptor is passed as a number, because an open descriptor keeps its number
        // when the process is replaced by the new program.
        steps(std::atoi(a.substr(0, p1).c_str()), a.substr(p1 + 1, p2 - p1 - 1), a.substr(p2 + 1, p3 - p2 - 1),
              a.substr(p3 + 1) == "1");
        ::_exit(100);
    }

    // A workstation of a shared directory has no server driver beside the
    // program; this executable has one. So the steps on files run in this
    // executable started anew from a directory of its own, where this case
    // finds what to do in the environment and does only the steps.
    test::ChildResult workWithoutServerDriver(const std::string& work, const std::string& pdf, bool correct) {
        // The directory lies beside the PDF, in the store's scratch directory, and is removed
        // together with the store.
        const fs::path bin = fs::path(pdf).parent_path() / "bin-files";
        fs::create_directories(bin);
        const std::string exe = (bin / "test_server").string();
        std::error_code ec;
        // An executable left from before has to go first, since a hard link cannot be made over an
        // existing name.
        fs::remove(exe, ec);
        const fs::path self = fs::read_symlink("/proc/self/exe");
        fs::create_hard_link(self, exe, ec);
        // A hard link cannot cross file systems, so when the temporary directory lies on another
        // one the executable is copied instead.
        if (ec) fs::copy_file(self, exe, ec);
        return test::runChild([&](int fd) {
            // The texts, pictures and report projects, as found beside the build.
            ::setenv("PYX_RESOURCES", (std::string(PYX_SOURCE_DIR) + "/resources").c_str(), 0);
            ::setenv("PYX_STEPS_ONLY", (std::to_string(fd) + "|" + work + "|" + pdf + "|" + (correct ? "1" : "0")).c_str(), 1);
            // The filter names exactly the running case. The new process goes through SetUp again,
            // which gives steps its day, and then reaches stepsWhenStartedForThem.
            const std::string filter =
                "--gtest_filter=" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) +
                "." + ::testing::UnitTest::GetInstance()->current_test_info()->name();
            ::execl(exe.c_str(), "test_server", filter.c_str(), static_cast<char*>(nullptr));
            ::_exit(122);
        });
    }

    // In the program: the latest booking gets a new end and an info text in
    // the time-booking list; then F3 and the week report saved as PDF.
    void steps(int fd, const std::string& work, const std::string& pdf, bool correct) {
        const xb::Date today = day;
        {
            // The clock stands at 10:00 on the report day, so a run does not depend on the real
            // date. It is static because setClock gets its address and the program may ask for the
            // time until the process ends.
            static test::StillClock clk(10 * 3600);
            clk.day = today;
            xb::setClock(&clk);
            test::startApplicationIn(work);
            // The driver is not deleted: the steps hold its plain pointer, and the process ends
            // with the program.
            auto* d = new WindowDriver(fd);
            // A step returns true when it is done; false means that it is asked again later. The
            // counter lives in the closure and so survives from one try to the next.
            d->add("login dialog", [d, n = 0]() mutable {
                if (WindowDriver::loginDialog()) return true;
                // Every 200th try without success reports the visible windows and an open box, so
                // a run that hangs here shows in its output what stood in the way.
                if (++n % 200 == 0) {
                    for (QWidget* t : QApplication::topLevelWidgets())
                        if (t->isVisible()) d->report("window: " + t->windowTitle().toStdString());
                    if (QMessageBox* box = WindowDriver::messageBox()) d->report("box: " + box->text().toStdString());
                }
                return false;
            });
            d->addLogin("SUPV", test::kSupvPassword);
            // The case with the moved data leaves this out, so that both stores print the rows as
            // they are.
            if (correct) correction(d);
            weekReport(d, pdf);
            d->add("end", [] {
                gui::SetAppWindow()->widget()->window()->close();
                return true;
            });
            // A good run has status 0 and so ends inside this call, when the main window has been
            // closed. Coming back from it leads to status 100, which the cases count as a failure.
            test::driveProgram(*d);
        }
    }

    static void correction(WindowDriver* d) {
            d->add("menu", [] {
                // c_Logged alone is not enough: the login dialog must be gone too before the menu
                // is used.
                if (!c_Logged || WindowDriver::loginDialog()) return false;
                return test::triggerMenu("ZE01MP04_I");
            });
            d->add("list", [d] {
                BookingListWindow* w = shownBookingList();
                if (!w || !w->isVisible()) return false;
                // The expected line is "list rows 5 first 13:00": column 3 is the start time, and
                // the latest booking stands in the first row.
                d->report("list rows " + std::to_string(w->oBrowse->shownRows()) + " first " +
                          w->oBrowse->cellText(1, 3));
                return true;
            });
            d->add("enter", [] {
                BookingListWindow* w = shownBookingList();
                w->oBrowse->goTop();
                // The list has to finish moving and drawing before the key arrives, or Return
                // could open a row other than the first.
                w->oBrowse->forceStable();
                gui::SetAppFocus(w->oBrowse);
                QTest::keyClick(w->oBrowse->widget(), Qt::Key_Return);
                return true;
            });
            d->add("dialog", WindowDriver::activated(dlg));
            d->add("focus end", WindowDriver::focus(endField));
            d->add("type end", WindowDriver::typeInto(endField, "16:45", true));
            d->add("focus info", WindowDriver::focus(infoField));
            d->add("type info", WindowDriver::typeInto(infoField, "Abstimmung"));
            // Moving the focus back to the start field makes the info field lose it, so the typed
            // text is complete before OK is pressed.
            d->add("leave info", WindowDriver::focus(startField));
            d->add("ok", [] {
                // The button may still be disabled just after the last entry, so the step waits
                // for it instead of clicking in vain.
                if (!dlg()->BtnOK->isEnabled()) return false;
                QTest::mouseClick(static_cast<QPushButton*>(dlg()->BtnOK->widget()), Qt::LeftButton);
                return true;
            });
            d->add("saved", [d] {
                // A box is looked for only once the dialog has closed. It is reported and
                // accepted, and the step is asked again, so several boxes in a row are dealt with
                // one by one.
                if (dlg()) return false;
                if (QMessageBox* box = WindowDriver::messageBox()) {
                    d->report("box " + box->text().toStdString());
                    box->accept();
                    return false;
                }
                d->report("saved");
                return true;
            });
            d->add("close list", [] {
                // The close is posted as an event and handled later by the program's own loop; the
                // next step waits until the list is really gone.
                gui::PostAppEvent(gui::xbeP_Close, {}, {}, shownBookingList());
                return true;
            });
            d->add("list closed", [] { return shownBookingList() == nullptr; });
    }

    static void weekReport(WindowDriver* d, const std::string& pdf) {
            const auto key = test::keyStep;
            // The window is looked up at each use and not kept, because it does not exist before
            // F3 and is gone after Escape.
            auto week = [] { return test::shown<reports::WOCHENBERICHT>(); };
            d->add("f3", key([] { return gui::SetAppWindow(); }, Qt::Key_F3, Qt::NoModifier));
            d->add("week window", [d, week] {
                if (!week()) return false;
                d->report("week of " + xb::dtoc(week()->Datum));
                return true;
            });
            d->add("ctrl+p", key(week, Qt::Key_P, Qt::ControlModifier));
            d->add("choice", [] {
                // The button is found by its text from the program's own text table, so the step
                // does not depend on the wording.
                QPushButton* b = test::button(llr("IC_DRUCKEN_TN"));
                if (!b) return false;
                QTest::mouseClick(b, Qt::LeftButton);
                return true;
            });
            d->add("preview", [d, n = 0]() mutable {
                if (++n % 200 == 0) {
                    for (QWidget* t : QApplication::topLevelWidgets())
                        if (t->isVisible()) d->report("window: " + t->windowTitle().toStdString());
                    if (QMessageBox* box = WindowDriver::messageBox()) d->report("box: " + box->text().toStdString());
                }
                return test::clickSavePdf();
            });
            d->add("proposal", [d] {
                auto* fd = qobject_cast<QFileDialog*>(test::modal("llPdfDialog"));
                if (!fd || !fd->isVisible()) return false;
                // The slash is added because the case compares this line with Outcome::work, which
                // ends in one.
                d->report("pdf proposed in " + fd->directory().absolutePath().toStdString() + "/");
                return true;
            });
            d->add("file", [pdf] { return test::typePdfPath(pdf); });
            d->add("pdf", [d, pdf] {
                QWidget* p = test::modal("llPreview");
                // The file can exist before its content is written, so the preview is closed only
                // when the PDF has a size above zero.
                if (!p || !fs::exists(pdf) || fs::file_size(pdf) == 0) return false;
                d->report("pdf written");
                QTest::mouseClick(p->findChild<QPushButton*>("llClose"), Qt::LeftButton);
                return true;
            });
            d->add("preview closed", [] { return !test::modal("llPreview"); });
            d->add("esc", key(week, Qt::Key_Escape, Qt::NoModifier));
            d->add("week closed", [week] { return week() == nullptr; });
    }

    Outcome run(bool server) {
        Outcome o;
        Store st(server);
        std::string why;
        EXPECT_TRUE(st.make(why)) << why;
        // A store that could not be made leaves the Outcome with status -1, which the caller's
        // checks then reject.
        if (::testing::Test::HasFailure()) return o;
        st.machine();
        fill(st);
        const test::ChildResult r = work(st);
        // parent_path takes off the slash at the end, links in the path are resolved and one slash
        // is put back, so "/tmp/x/" stays "/tmp/x/" and can be found in the path that the file
        // dialog showed.
        o.work = fs::weakly_canonical(fs::path(st.work()).parent_path()).string() + "/";
        o.status = r.status;
        o.output = r.output;
        // The terminal's file lies in the directory the program starts in.
        std::ofstream(st.work() + "MELDUNG.BDE", std::ios::binary)
            << terminalRecord("100325", "0800", 'B', "CARD0001") + terminalRecord("100325", "1600", 'A', "CARD0001") +
                   terminalRecord("110325", "0700", 'B', "CARD0002") +
                   terminalRecord("110325", "0800", 'B', "NOBODY");
        // The import runs after the windowed program has ended. The records are dated March 2025,
        // so the parameter names that year, and the rows are read back from the tables of "2025".
        o.importStatus = st.startWithoutDisplay("/IZ2025");
        o.week = ll::test::reportLines(st.pdf());
        st.within([&] {
            // This hides deleted records from the loops that use DBSKIP. The bookings are visited
            // by record number instead, so a deleted one is still seen and gets its mark.
            dbe::SETDELETED(true);
            int area = 0;
            if (ZE_USE(true, {.cBase = year, .lCreate = false, .nArea = &area}) > 0)
                for (int64_t n = 1; n <= dbe::LASTREC(); ++n) {
                    dbe::DBGOTO(n);
                    o.bookings.push_back(ZBuAnfZAn() + "-" + ZBuEndZAn() + " " + text(dbe::fieldGet("A")) + "|" +
                                         text(dbe::fieldGet("B")) + (dbe::DELETED() ? " deleted" : ""));
                }
            if (BI_USE(true, {.cBase = "SUPV" + year, .nArea = &area}) > 0)
                for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
                    std::string row;
                    // The fields are joined with bars without naming them, so a difference in any
                    // column of the info table shows in the comparison.
                    for (int i = 1; i <= dbe::FCOUNT(); ++i) row += text(dbe::FIELDGET(i)) + "|";
                    o.infos.push_back(xb::rtrim(row));
                }
            if (ZE_USE(true, {.cBase = "2025", .lCreate = false, .nArea = &area}) > 0)
                for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
                    const std::string a = dbe::fieldGet("A").str(), b = dbe::fieldGet("B").str();
                    // A holds the employee in characters 1 to 3, the date in 4 to 7 and the start
                    // time in 8 and 9; the end time is in characters 5 and 6 of B. Decoded, a row
                    // reads "101 20250310 08:00-16:00".
                    o.imported.push_back(std::to_string(Udec(a.substr(0, 3))) + " " + xb::dtos(DDEC(a.substr(3, 4))) +
                                         " " + ZDEC(a.substr(7, 2)) + "-" + ZDEC(b.substr(4, 2)));
                }
            // Sorting takes the order in which the import wrote its rows out of the comparison;
            // the same is done for the last entries.
            std::sort(o.imported.begin(), o.imported.end());
            if (UD_USE(true) > 0)
                for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
                    o.lastEntries.push_back(xb::rtrim(dbe::fieldGet("ID").str()) + " " + text(dbe::fieldGet("LTE")));
            std::sort(o.lastEntries.begin(), o.lastEntries.end());
            // With every area closed, USED() below is true only if ERLOG was there and could be
            // opened; a store without it gives an empty list.
            dbe::DBCLOSEALL();
            if (dbe::tableFileExists(c_DatP + "ERLOG.DBF")) dbe::DBUSEAREA(true, "", c_DatP + "ERLOG.DBF", "LOG", true, true);
            if (dbe::USED())
                for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
                    // The entries' texts without the time of the run.
                    const std::string m = xb::rtrim(dbe::fieldGet("MELDUNG").str());
                    // The text is cut before its first " : ", so what stands ahead of it is
                    // dropped; an entry without that mark is kept whole.
                    o.errors.push_back(m.substr(m.find(" : ") == std::string::npos ? 0 : m.find(" : ")));
                }
        });
        return o;
    }

    xb::Date day;
    std::string year;
};

TEST_F(SameSteps, CorrectionWeekReportAndTerminalImportLeaveTheSameRowsOnBothDrivers) {
    stepsWhenStartedForThem();
    const Outcome files = run(false);
    // The server run is not begun when the one on files failed, since there would be nothing to
    // compare it with.
    ASSERT_EQ(files.status, 0) << files.output;
    const Outcome server = run(true);
    ASSERT_FALSE(HasFailure());
    const xb::Date monday = xb::addDays(day, -2), tuesday = xb::addDays(day, -1);
    for (const Outcome* o : {&files, &server}) {
        SCOPED_TRACE(o == &files ? "files" : "server");
        EXPECT_EQ(o->status, 0) << o->output;
        EXPECT_NE(o->output.find("list rows 5 first 13:00"), std::string::npos) << o->output;
        EXPECT_NE(o->output.find("saved"), std::string::npos) << o->output;
        EXPECT_NE(o->output.find("week of " + xb::dtoc(monday)), std::string::npos) << o->output;
        EXPECT_NE(o->output.find("pdf written"), std::string::npos) << o->output;
        // The PDF is proposed where the program was started, on the server too
        // (not in the folder of the session's private report copies).
        EXPECT_NE(o->output.find("pdf proposed in " + o->work), std::string::npos) << o->output;
        // The corrected booking, with its info text.
        const auto corrected = std::find_if(o->bookings.begin(), o->bookings.end(),
                                            [](const std::string& b) { return b.rfind("13:00-16:45 ", 0) == 0; });
        EXPECT_NE(corrected, o->bookings.end()) << ::testing::PrintToString(o->bookings);
        // Deleted records are counted too, so five means that the correction changed the booking
        // in place and did not add a second record.
        EXPECT_EQ(o->bookings.size(), 5u) << ::testing::PrintToString(o->bookings);
        EXPECT_NE(::testing::PrintToString(o->infos).find("Abstimmung"), std::string::npos)
            << ::testing::PrintToString(o->infos);
        // The week as printed after the correction: Tuesday ends at 16:45.
        ASSERT_EQ(o->week.size(), 8u) << ::testing::PrintToString(o->week);
        EXPECT_NE(o->week[0].find("08:00 - 17:00"), std::string::npos) << o->week[0];
        EXPECT_NE(o->week[1].find(xb::dtoc(tuesday)), std::string::npos) << o->week[1];
        EXPECT_NE(o->week[1].find("07:30 - 16:45"), std::string::npos) << o->week[1];
        // Tuesday now ends at 16:45, so its hours are 1.5 + 3 + 3.75 = 8.25.
        EXPECT_NE(o->week[1].find("8,25"), std::string::npos) << o->week[1];
        // Element 7 is the line of totals: 8.5 on Monday and 8.25 on Tuesday make 16.75.
        EXPECT_NE(o->week[7].find("16,75"), std::string::npos) << o->week[7];
        // Against the 40:00 a week set in fill, 16:45 worked leaves 23:15 short.
        EXPECT_NE(o->week[7].find("-23:15"), std::string::npos) << o->week[7];
        // The import: the cards' bookings, the last entries, the unknown card logged.
        EXPECT_EQ(o->importStatus, 0);
        // Employee 102 has a start and no end, so the end is shown as blanks around the colon; the
        // card NOBODY has led to no booking.
        EXPECT_EQ(o->imported,
                  (std::vector<std::string>{"101 20250310 08:00-16:00", "102 20250311 07:00-  :  "}));
        EXPECT_NE(std::find(o->lastEntries.begin(), o->lastEntries.end(), "ANNA 20250310"), o->lastEntries.end())
            << ::testing::PrintToString(o->lastEntries);
        EXPECT_NE(std::find(o->lastEntries.begin(), o->lastEntries.end(), "BERT 20250311"), o->lastEntries.end())
            << ::testing::PrintToString(o->lastEntries);
        EXPECT_FALSE(o->errors.empty());
    }
    // Row for row the same on both.
    EXPECT_EQ(files.bookings, server.bookings);
    EXPECT_EQ(files.infos, server.infos);
    EXPECT_EQ(files.week, server.week);
    EXPECT_EQ(files.imported, server.imported);
    EXPECT_EQ(files.lastEntries, server.lastEntries);
    EXPECT_EQ(files.errors, server.errors);
}

}  // namespace
}  // namespace pyx

namespace pyx {
namespace {

// A small generated organisation with the supervisor's two booked days,
// moved into the server: the week report the program prints there is the
// one it prints from the directory.
TEST_F(SameSteps, TheWeekReportAfterAMoveIsTheOneOfTheDirectory) {
    stepsWhenStartedForThem();
    Store files(false), server(true);
    std::string why;
    ASSERT_TRUE(files.make(why)) << why;
    // The generator fills the directory that make has just set up, so it has to run after it and
    // before the supervisor's days are added.
    const std::string gen = std::string(PYX_BINARY_DIR) + "/tools/pyxgen --employees 8 --weeks 3 '" + files.data() +
                            "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(gen.c_str()), 0);
    // The supervisor's days, on the year's first subject of the generated ones.
    files.within([&] {
        xb::compile("1");
        records::registerPackFunctions();
        int area = 0;
        // Subject 1 is used when the year's table cannot be opened or is empty; otherwise the
        // number comes from the first generated row.
        double subject = 1;
        if (BZ_USE(true, {.cBase = year, .lCreate = true, .nArea = &area}) > 0) {
            dbe::DBGOTOP();
            if (!dbe::Eof()) subject = dbe::fieldGet("NR").num();
        }
        ASSERT_GT(ZE_USE(true, {.cBase = year, .lCreate = true, .nArea = &area}), 0);
        const xb::Date monday = xb::addDays(day, -2), tuesday = xb::addDays(day, -1);
        // Monday has 4 + 4.5 = 8.5 hours and Tuesday 4.5 + 3.25 = 7.75, which makes the 16,25
        // expected in the totals.
        for (auto [d, from, to] : {std::tuple{monday, "08:00", "12:00"}, std::tuple{monday, "12:30", "17:00"},
                                   std::tuple{tuesday, "07:30", "12:00"}, std::tuple{tuesday, "13:00", "16:15"}}) {
            ASSERT_TRUE(ERZEUGZE(0));
            ASSERT_TRUE(ZE_WRREC(true, {xb::Value(UCod(1)), xb::Value(d), xb::Value(from), xb::Value(to),
                                        xb::Value(subject)}));
            dbe::DBCOMMIT();
            dbe::DBUNLOCK();
        }
    });
    // The move comes when the bookings are committed and unlocked, and before either report is
    // printed, so both reports start from the same rows.
    ASSERT_TRUE(server.moveFrom(files.data(), why)) << why;
    std::vector<std::string> weeks[2];
    const Store* stores[2] = {&files, &server};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "files" : "server");
        // The settings belong to the process, so they are switched to each store right before its
        // run.
        stores[i]->machine();
        const test::ChildResult r = work(*stores[i], false);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("pdf written"), std::string::npos) << r.output;
        weeks[i] = ll::test::reportLines(stores[i]->pdf());
    }
    // The report from files is checked against fixed values first; comparing the two alone would
    // also pass if both were empty or wrong in the same way.
    ASSERT_EQ(weeks[0].size(), 8u) << ::testing::PrintToString(weeks[0]);
    EXPECT_NE(weeks[0][0].find("08:00 - 17:00"), std::string::npos) << weeks[0][0];
    EXPECT_NE(weeks[0][1].find("07:30 - 16:15"), std::string::npos) << weeks[0][1];
    EXPECT_NE(weeks[0][7].find("16,25"), std::string::npos) << weeks[0][7];
    EXPECT_EQ(weeks[1], weeks[0]);
}

}  // namespace
}  // namespace pyx

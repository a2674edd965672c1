// The server stopped under the running program: the clock keys that write
// next show the connection box of the start-up and end the program with the
// status of a lost server, and what the server holds after its restart is what it
// held before: no row written half.
//
// The cluster here is a private one of the test (the shared one of the
// other server tests must keep running).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/appsys.h"
#include "app/completion.h"
#include "app/mainvars.h"
#include "app/pgsession.h"
#include "attendance/window.h"
#include "bookings/subjectsle.h"
#include "clock/arrival.h"
#include "clock/clockout.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/window.h"
#include "platform/win/registry.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/progend.h"
#include "records/zebook.h"
#include "server/clocking_env.h"
#include "server/server_env.h"
#include "support/startup_env.h"
#include "support/still_clock.h"
#include "support/windowdriver.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "workflow/check.h"
#include "workflow/recvdlg.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using test::WindowDriver;
using test::arrivalSubjectEdit;

std::string cluster(const std::string& what, const std::string& dir, const std::string& db = {}) {
    return std::string(PYX_SOURCE_DIR) + "/tests/support/pgcluster.sh " + what + " '" + dir + "'" +
           (db.empty() ? std::string() : " " + db) + " >/dev/null 2>&1";
}

class LostServer : public ::testing::Test {
protected:
    void SetUp() override {
        base = fs::temp_directory_path() / ("pyx_lost_" + std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base / "machine");
        fs::create_directories(base / "work");
        // Short: the socket's path must fit the system's limit.
        dir = "/tmp/pyx-pglost-" + std::to_string(::getpid());
        ASSERT_EQ(std::system(cluster("start", dir, "pyxlost").c_str()), 0) << "no private cluster";
        started = true;
        location = dir + "/pyxlost";
        if (const char* p = std::getenv("PGPASSFILE")) oldPass = p;
        ::setenv("PGPASSFILE", (dir + "/pgpass").c_str(), 1);
        ::setenv("PGUSER", "pyx", 0);
        const std::string cmd = "PYX_SUPV_PASSWORD='" + std::string(test::kSupvPassword) + "' " + PYX_BINARY_DIR +
                                "/tools/pyxsetup --server " + location + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        ::setenv("PYX_REGISTRY_MACHINE_DIR", (base / "machine").c_str(), 1);
        win::regSetValue(win::HKEY_LOCAL_MACHINE, "Software\\VYK software\\PYX\\Settings", "DbConnect", location);
        win::regSetValue(win::HKEY_LOCAL_MACHINE, app::kServerKey, "User", "pyx");
        today = xb::today();
        year = std::to_string(xb::civil(today).year);
        userNr = servertest::prepareClocking(location, year);
        ASSERT_GT(userNr, 0);
    }
    void TearDown() override {
        if (started) (void)std::system(cluster("stop", dir).c_str());
        if (oldPass.empty())
            ::unsetenv("PGPASSFILE");
        else
            ::setenv("PGPASSFILE", oldPass.c_str(), 1);
        ::unsetenv("PYX_REGISTRY_MACHINE_DIR");
        fs::remove_all(base);
    }
    // The bookings of the year on the server, "A|B" in record order.
    std::vector<std::string> rows() { return servertest::bookingRows(location, year); }
    std::string openBooking(const char* start) const {
        return UCod(userNr) + DCOD(today) + *ZCOD(start) + "|" + CODBEZNR(4711) + "     ";
    }

    fs::path base;
    std::string dir, location, oldPass, year;
    bool started = false;
    xb::Date today;
    double userNr = 0;
};

// Ctrl+N or Ctrl+S, once someone is logged in and nothing else is up.
WindowDriver::Step hotKey(Qt::Key k) { return WindowDriver::mainWindowKey(k, Qt::ControlModifier); }


TEST_F(LostServer, TheNextClockKeyShowsTheConnectionBoxAndEnds) {
    struct Case {
        const char* name;
        bool clockedIn;  // an arrival booked while the server ran
    };
    for (const Case c : {Case{"arrival typed, server stopped, Enter", false},
                         Case{"clocked in, server stopped, Ctrl+S", true}}) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> before = rows();
        const std::string halt = cluster("halt", dir);
        const test::ChildResult r = test::runChild([&](int fd) {
            static test::StillClock clk(7 * 3600);
            clk.day = today;
            clk.at(7, 0);
            xb::setClock(&clk);
            test::startApplicationIn((base / "work").string() + "/");
            auto* d = new WindowDriver(fd);
            d->addLogin("SUPV", test::kSupvPassword);
            d->add("07:58", [] {
                clk.at(7, 58);
                return true;
            });
            d->add("ctrl+n", hotKey(Qt::Key_N));
            if (c.clockedIn) {
                d->add("arrival", [] {
                    if (!arrivalSubjectEdit()) return false;
                    QTest::keyClick(arrivalSubjectEdit(), Qt::Key_Return);
                    return true;
                });
                d->add("booked, server stopped", [d, halt] {
                    if (shownArrivalDialog() || WindowDriver::messageBox()) return false;
                    d->report("booked");
                    clk.at(16, 30);
                    return std::system(halt.c_str()) == 0;
                });
                d->add("ctrl+s", hotKey(Qt::Key_S));
            } else {
                d->add("arrival, server stopped, Enter", [d, halt] {
                    if (!arrivalSubjectEdit()) return false;
                    if (std::system(halt.c_str()) != 0) d->report("halt failed");
                    if (!WindowDriver::messageBox()) QTest::keyClick(arrivalSubjectEdit(), Qt::Key_Return);
                    return true;
                });
            }
            d->add("box", [d] {
                QMessageBox* m = WindowDriver::messageBox();
                if (!m) return false;
                d->report("box '" + m->windowTitle().toStdString() + "' '" + m->text().toStdString() + "'");
                QAbstractButton* ok = m->button(QMessageBox::Ok);
                ok ? ok->click() : m->accept();
                return true;
            });
            d->add("ended", [d, n = 0]() mutable {
                if (++n < 250) return false;
                d->report("still running after the box");
                ::_exit(91);
            });
            // What escapes ends this child as it ends the program: an abort.
            try {
                test::driveProgram(*d);
            } catch (...) {
                std::abort();
            }
        });
        EXPECT_EQ(r.status, records::kExitServerLost) << r.output;
        EXPECT_LT(r.status, 128) << "ended by a signal\n" << r.output;
        EXPECT_NE(r.output.find("box 'Programmende' 'Verbindung zum ADS kann nicht hergestellt werden"),
                  std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("(DBE=ADSDBE;SERVER=" + location + ")'"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("still running"), std::string::npos) << r.output;
        if (c.clockedIn) EXPECT_NE(r.output.find("booked"), std::string::npos) << r.output;

        ASSERT_EQ(std::system(cluster("resume", dir).c_str()), 0);
        const std::vector<std::string> after = rows();
        if (c.clockedIn) {
            EXPECT_EQ(after, std::vector<std::string>{openBooking("07:58")}) << "the booking stays open, whole";
        } else {
            EXPECT_EQ(after, before) << "no row of the arrival";
        }
    }
}

// The attendance list refreshing itself every second and the message check
// running every second when the server stops, with and without the check's
// receive window up (a message waits for the user): whichever meets the dead
// connection first shows the connection box, and after its OK the program
// ends with the status of a lost server, not by a signal.
TEST_F(LostServer, TheAttendanceRefreshAndTheMessageCheckMeetTheStoppedServer) {
    for (const bool message : {false, true}) {
        SCOPED_TRACE(message ? "a message waiting" : "no message");
        const std::string halt = cluster("halt", dir);
        const test::ChildResult r = test::runChild([&](int fd) {
            // The program's own clock: the threads wait on it.
            test::startApplicationIn((base / "work").string() + "/");
            auto* d = new WindowDriver(fd);
            d->addLogin("SUPV", test::kSupvPassword);
            d->add("check every second", [] {
                // As the options dialog sets it; the check takes it at its
                // start, as after a change of user.
                if (!c_Logged || !app::mainWindowState() || !app::mainWindowState()->oMsgThread) return false;
                xb::setPublic("uZ_WFlPruefMin", xb::Value(1.0 / 60));
                workflow::WFlStart(app::mainWindowState()->oMsgThread);
                return true;
            });
            d->add("ctrl+f2", WindowDriver::mainWindowKeyUnless({}, Qt::Key_F2, Qt::ControlModifier));
            d->add("refresh every second", [d] {
                attendance::AnwListe* w = test::shown<attendance::AnwListe>();
                if (!w || !w->oThAA) return false;
                w->nAASek_ = 1;
                w->lAANotw = attendance::SetAnwChk(w, false);
                d->report(w->lAANotw ? "refreshing" : "refresh not on");
                return true;
            });
            if (message)
                d->add("a message comes", [d, userNr = userNr, today = today] {
                    // As another workstation sends it, through the program's session.
                    dbe::Workspace ws;
                    dbe::WorkspaceSwitch sw(ws);
                    int area = 0;
                    if (NA_USE(true, {.lCreate = true, .nArea = &area}) <= 0 || !ADD_REC(1)) {
                        d->report("no message written");
                        return true;
                    }
                    dbe::fieldPut("MsgO", xb::Value(userNr));
                    dbe::fieldPut("MsgD", xb::Value("R"));
                    dbe::fieldPut("MsgStatus", xb::Value(" "));
                    dbe::fieldPut("MsgDate", xb::Value(xb::dtos(today)));
                    dbe::fieldPut("MsgTime", xb::Value("080000"));
                    dbe::fieldPut("MsgP", xb::Value(userNr));
                    dbe::fieldPut("MsgType", xb::Value(0));
                    dbe::fieldPut("MsgTitle", xb::Value("Besprechung"));
                    dbe::fieldPut("MsgText", xb::Value("Um zehn"));
                    DBCU();
                    dbe::DBCLOSEALL();
                    return true;
                });
            d->add("server stopped", [d, halt, message] {
                // With a message, once the check's receive window is up.
                if (message && !test::shown<workflow::AntragEmpfang>()) return false;
                d->report(std::system(halt.c_str()) == 0 ? "stopped" : "halt failed");
                return true;
            });
            d->add("box", [d, message, n = 0, before = 0]() mutable {
                QMessageBox* m = WindowDriver::messageBox();
                if (!m) return false;
                // Without a message the box stays up until the check has run
                // beside it again (with one, the check waits on its window).
                auto* mt = dynamic_cast<workflow::MsgThread*>(app::mainWindowState()->oMsgThread.get());
                const int steps = mt ? mt->steps : -1;
                if (++n == 1) {
                    before = steps;
                    d->report("checks before " + std::to_string(steps));
                }
                if (!message && steps <= before && n < 3000) return false;
                d->report("checks after " + std::to_string(steps));
                d->report("box '" + m->windowTitle().toStdString() + "' '" + m->text().toStdString() + "'");
                QAbstractButton* ok = m->button(QMessageBox::Ok);
                ok ? ok->click() : m->accept();
                return true;
            });
            d->add("ended", [d, n = 0]() mutable {
                if (QMessageBox* m = WindowDriver::messageBox()) {
                    d->report("another box: " + m->text().toStdString());
                    QAbstractButton* ok = m->button(QMessageBox::Ok);
                    ok ? ok->click() : m->accept();
                }
                if (++n < 250) return false;
                d->report("still running after the box");
                ::_exit(91);
            });
            try {
                test::driveProgram(*d);
            } catch (...) {
                std::abort();
            }
        });
        EXPECT_NE(r.output.find("refreshing"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("stopped"), std::string::npos) << r.output;
        EXPECT_EQ(r.status, records::kExitServerLost) << r.output;
        EXPECT_LT(r.status, 128) << "ended by a signal\n" << r.output;
        EXPECT_NE(r.output.find("box 'Programmende' 'Verbindung zum ADS kann nicht hergestellt werden"),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(r.output.find("still running"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("another box"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("no message written"), std::string::npos) << r.output;
        if (!message) {
            // The message check went on while the box was up.
            const size_t b = r.output.find("checks before "), a = r.output.find("checks after ");
            ASSERT_NE(b, std::string::npos) << r.output;
            ASSERT_NE(a, std::string::npos) << r.output;
            EXPECT_GT(std::atoi(r.output.c_str() + a + 13), std::atoi(r.output.c_str() + b + 14)) << r.output;
        }
        ASSERT_EQ(std::system(cluster("resume", dir).c_str()), 0);
    }
}

}  // namespace
}  // namespace pyx

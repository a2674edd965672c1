// The whole program on a server session: the start-up finds the server
// driver beside this test executable (its marker is made by the build),
// DbConnect names a database of the test cluster made by pyxsetup --server,
// and a driver works the windows in a child process.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/appsys.h"
#include "app/mainproc.h"
#include "app/mainvars.h"
#include "app/mainwin.h"
#include "app/pgsession.h"
#include "bookings/subjectsle.h"
#include "clock/arrival.h"
#include "clock/clockout.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/window.h"
#include "platform/win/registry.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/rights.h"
#include "records/zebook.h"
#include "server/clocking_env.h"
#include "server/server_env.h"
#include "support/startup_env.h"
#include "support/still_clock.h"
#include "support/windowdriver.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using test::WindowDriver;

// The login test looks for this text literally, with the flags printed as 1 or 0, so a change of
// the format must be made there too.
std::string identity() {
    return "'" + c_UsrID + "' logged " + std::to_string(c_Logged) + " nr " + std::to_string(c_UsrNr) +
           " supervisor " + std::to_string(Supervisor);
}

// Each case gets a new database filled by pyxsetup and a registry directory of its own. Both are
// ready before the child process starts, which inherits the environment and finds the server
// through the registry values. The parent afterwards reads the tables itself.
class ServerProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(servertest::clusterLocation().empty()) << "no test cluster (run through ctest)";
        base = fs::temp_directory_path() / ("pyx_srvprog_" + std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base / "machine");
        fs::create_directories(base / "work");
        std::string err;
        auto s = dbe::pg::Server::connect(servertest::clusterLocation(), {"pyx", ""}, err);
        ASSERT_TRUE(s) << err;
        // A database of this process's own: ctest runs the cases side by side.
        db = "pyxprogram_" + std::to_string(::getpid());
        s->exec("DROP DATABASE IF EXISTS " + db);
        s->exec("CREATE DATABASE " + db);
        s->disconnect();
        location = servertest::clusterDir() + "/" + db;
        // The shell sets the password for this one command only; it does not stay in the
        // environment of the test.
        const std::string cmd = "PYX_SUPV_PASSWORD='" + std::string(test::kSupvPassword) + "' " + PYX_BINARY_DIR +
                                "/tools/pyxsetup --server " + location + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        ::setenv("PYX_REGISTRY_MACHINE_DIR", (base / "machine").c_str(), 1);
        // Written after the registry directory is set above, so that the values land in the test's
        // own directory, and before any child starts up.
        win::regSetValue(win::HKEY_LOCAL_MACHINE, "Software\\VYK software\\PYX\\Settings", "DbConnect", location);
        win::regSetValue(win::HKEY_LOCAL_MACHINE, app::kServerKey, "User", "pyx");
    }
    void TearDown() override {
        ::unsetenv("PYX_REGISTRY_MACHINE_DIR");
        fs::remove_all(base);
    }
    fs::path base;
    std::string db, location;
};

TEST_F(ServerProgram, TheSupervisorLogsInOnTheServerAndTheEndIsRecordedThere) {
    // The steps run in a child process, so variables they change are not seen here. What the test
    // wants to know must go through report() into r.output, or through the exit status.
    const test::ChildResult r = test::runProgramWith((base / "work").string() + "/", [](WindowDriver& d) {
        // Placed before the login step because it must see the dialog unanswered: the session and
        // the data path have to be there before anyone logs in. A step that returns false is tried
        // again.
        d.add("login dialog", [&d] {
            QWidget* dlg = WindowDriver::loginDialog();
            if (!dlg) return false;
            d.report("session " + std::string(c_oSession ? "yes" : "no") + " datp " + c_DatP);
            return true;
        });
        d.addLogin("SUPV", test::kSupvPassword);
        d.add("main window", [&d, n = 0]() mutable {
            // Every 250th try reports what is on the screen, so that the output of a run that
            // hangs here tells what it was waiting for.
            if (++n % 250 == 0) {
                QWidget* dlg = WindowDriver::loginDialog();
                d.report("waiting: login " + std::string(dlg ? WindowDriver::labels(dlg) : "gone") + " " + identity());
                if (QMessageBox* m = WindowDriver::messageBox()) d.report("box: " + m->text().toStdString());
            }
            // The flag alone is not enough: the login dialog must be gone as well before the main
            // window is used.
            if (!c_Logged || WindowDriver::loginDialog()) return false;
            gui::XbpWindow* main = gui::SetAppWindow();
            if (!main || !main->isVisible()) return false;
            // Reported before the close, which starts the end of the program.
            d.report("logged in: " + identity());
            main->widget()->window()->close();
            return true;
        });
    });
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("session yes datp " + location + "/"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("logged in: 'SUPV' logged 1 nr 1 supervisor 1"), std::string::npos) << r.output;
    // The workstation record on the server names the user and the clean end.
    auto s = servertest::attach(nullptr, location);
    ASSERT_TRUE(s);
    dbe::Workspace ws;
    dbe::WorkspaceSwitch sw(ws);
    dbe::DBUSEAREA(true, "", location + "/PYX.DBF", "PCT", true, true);
    std::string user;
    bool clean = false;
    // The last matching record counts. If none matches, the user stays empty and clean stays
    // false, so both checks at the end fail.
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
        if (xb::alltrim(dbe::fieldGet("AppID").str()) == "P:Y:X") {
            user = dbe::fieldGet("USER").str();
            clean = dbe::fieldGet("Korrende").logical();
        }
    // The workspace lives until the end of the test, so its tables are closed here, before the
    // session goes.
    dbe::DBCLOSEALL();
    servertest::detach(s);
    EXPECT_EQ(user, "SUPV");
    EXPECT_TRUE(clean);
}

TEST_F(ServerProgram, ClockingInAndOutLeavesTheBookingOnTheServer) {
    const xb::Date today = xb::today();
    const std::string year = std::to_string(xb::civil(today).year);
    // Prepared before the child starts, since the program must find this data when it runs. The
    // user number is also needed for the expected row at the end.
    const double userNr = servertest::prepareClocking(location, year);
    ASSERT_GT(userNr, 0);
    const test::ChildResult r = test::runChild([&](int fd) {
        // Static, so that the steps without a capture can use it and the pointer given to setClock
        // stays valid. It starts at 7 * 3600 = 25200 seconds, which is 07:00.
        static test::StillClock clk(7 * 3600);
        // The same day as in the expected row, so a run across midnight does not change the
        // result.
        clk.day = today;
        clk.at(7, 0);
        xb::setClock(&clk);
        test::startApplicationIn((base / "work").string() + "/");
        auto* d = new WindowDriver(fd);
        d->addLogin("SUPV", test::kSupvPassword);
        auto key = [](Qt::Key k) { return WindowDriver::mainWindowKey(k, Qt::ControlModifier); };
        auto subjectEdit = test::arrivalSubjectEdit;
        // The login takes place at 07:00 and the arrival at 07:58, so a booking that took the
        // login time would show.
        d->add("07:58", [] {
            clk.at(7, 58);
            return true;
        });
        d->add("ctrl+n", key(Qt::Key_N));
        d->add("arrival", [d, subjectEdit] {
            // The edit is missing until the arrival dialog is up; until then the step is tried
            // again.
            if (!subjectEdit()) return false;
            d->report("arrival '" + xb::rtrim(shownArrivalDialog()->BuBetreff->editBuffer()) + "'");
            QTest::keyClick(subjectEdit(), Qt::Key_Return);
            return true;
        });
        // A message box counts as not booked: the step then keeps waiting and "booked" is never
        // reported.
        d->add("booked", [d] {
            if (shownArrivalDialog() || WindowDriver::messageBox()) return false;
            d->report("booked");
            return true;
        });
        // Moved on only after the arrival is booked. From 07:58 to 16:30 is 990 - 478 = 512
        // minutes, the 8:32 expected in the clock-out window.
        d->add("16:30", [] {
            clk.at(16, 30);
            return true;
        });
        d->add("ctrl+s", key(Qt::Key_S));
        d->add("clock-out", [d] {
            GehtInfo* g = shownClockOutWindow();
            if (!g) return false;
            d->report("clock-out '" + g->BuZeit->caption.str() + "' '" + g->BuDauer->caption.str() + "'");
            // The clock is moved on three seconds by hand before the next step, which waits until
            // this window is gone.
            clk.seconds += 3;
            return true;
        });
        // The main window is closed only once the clock-out window has gone, so the program ends
        // with nothing open above it.
        d->add("end", [] {
            if (shownClockOutWindow()) return false;
            gui::SetAppWindow()->widget()->window()->close();
            return true;
        });
        test::driveProgram(*d);
    });
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("arrival 'Assembly'"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("clock-out '07:58 - 16:30' ' 8:32'"), std::string::npos) << r.output;
    // The booking as the same steps leave it in a DBF file (see the clock tests).
    const std::vector<std::string> rows = servertest::bookingRows(location, year);
    // User, day and start stand before the bar; after it come the coded 4711, the end time and
    // three blanks. Comparing the whole list also shows that the clock-out completed the row of
    // the arrival and added no second one.
    const std::string want = UCod(userNr) + DCOD(today) + *ZCOD("07:58") + "|" + CODBEZNR(4711) + *ZCOD("16:30") + "   ";
    EXPECT_EQ(rows, std::vector<std::string>{want});
}

}  // namespace
}  // namespace pyx

// The whole program on a server session: the start-up finds the server
// driver beside this test executable (its marker is made by the build),
// DbConnect names a database of the test cluster made by pyxsetup --server,
// and a driver works the windows in a child process.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMessageBox>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/appsys.h"
#include "app/mainproc.h"
#include "app/mainvars.h"
#include "platform/gui/app.h"
#include "app/pgsession.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/window.h"
#include "platform/win/registry.h"
#include "platform/xbase/rtl.h"
#include "server/server_env.h"
#include "startup_env.h"
#include "tables/globals.h"
#include "windowdriver.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using test::WindowDriver;

std::string identity() {
    return "'" + c_UsrID + "' logged " + std::to_string(c_Logged) + " nr " + std::to_string(c_UsrNr) +
           " supervisor " + std::to_string(Supervisor);
}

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
        s->exec("DROP DATABASE IF EXISTS pyxprogram");
        s->exec("CREATE DATABASE pyxprogram");
        s->disconnect();
        location = servertest::clusterDir() + "/pyxprogram";
        const std::string cmd = "PYX_SUPV_PASSWORD='" + std::string(test::kSupvPassword) + "' " + PYX_BINARY_DIR +
                                "/tools/pyxsetup --server " + location + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        ::setenv("PYX_REGISTRY_MACHINE_DIR", (base / "machine").c_str(), 1);
        win::regSetValue(win::HKEY_LOCAL_MACHINE, "Software\\VYK software\\PYX\\Settings", "DbConnect", location);
        win::regSetValue(win::HKEY_LOCAL_MACHINE, app::kServerKey, "User", "pyx");
    }
    void TearDown() override {
        ::unsetenv("PYX_REGISTRY_MACHINE_DIR");
        fs::remove_all(base);
    }
    fs::path base;
    std::string location;
};

TEST_F(ServerProgram, TheSupervisorLogsInOnTheServerAndTheEndIsRecordedThere) {
    const test::ChildResult r = test::runProgramWith((base / "work").string() + "/", [](WindowDriver& d) {
        d.add("login dialog", [&d] {
            QWidget* dlg = WindowDriver::loginDialog();
            if (!dlg) return false;
            d.report("session " + std::string(c_oSession ? "yes" : "no") + " datp " + c_DatP);
            return true;
        });
        d.addLogin("SUPV", test::kSupvPassword);
        d.add("main window", [&d, n = 0]() mutable {
            if (++n % 250 == 0) {
                QWidget* dlg = WindowDriver::loginDialog();
                d.report("waiting: login " + std::string(dlg ? WindowDriver::labels(dlg) : "gone") + " " + identity());
                if (QMessageBox* m = WindowDriver::messageBox()) d.report("box: " + m->text().toStdString());
            }
            if (!c_Logged || WindowDriver::loginDialog()) return false;
            gui::XbpWindow* main = gui::SetAppWindow();
            if (!main || !main->isVisible()) return false;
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
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
        if (xb::alltrim(dbe::fieldGet("AppID").str()) == "P:Y:X") {
            user = dbe::fieldGet("USER").str();
            clean = dbe::fieldGet("Korrende").logical();
        }
    dbe::DBCLOSEALL();
    servertest::detach(s);
    EXPECT_EQ(user, "SUPV");
    EXPECT_TRUE(clean);
}

}  // namespace
}  // namespace pyx

// The start-up steps of the main procedure on a data directory made by
// pyxsetup, each run in a child process that ends through QVEnde. The login,
// the template store and the entries of later subsystems are doubles here;
// the tables, the options, the workstation registry and the end are real.
#include <filesystem>

#include <gtest/gtest.h>

#include "app/appsys.h"
#include "app/dbesys.h"
#include "app/mainproc.h"
#include "app/mainvars.h"
#include "app/registerall.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "records/progend.h"
#include "support/startup_env.h"
#include "system/errorlog.h"
#include "tables/catalogue.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using xb::Value;

// Runs the whole start-up in a child process: hooks, APPSYS, DBESYS, the service doubles,
// startupSteps and at last QVEnde. The steps report through a pipe, and a step that ends the
// program leaves out the lines after it, so a missing line tells as much as a present one.
// Afterwards the parent opens the tables in the data directory to see what the child left behind.
// Each test gets its own directory, but several starts within one test share it.
class StartupSteps : public ::testing::Test {
protected:
    void SetUp() override {
        data = test::makeDataDir("pyx_startup");
        ASSERT_FALSE(data.empty()) << "pyxsetup did not make the data directory";
        ::setenv("APPDATA", (data + "appdata").c_str(), 1);
    }
    void TearDown() override {
        // data is still empty when the directory could not be made, and then there is nothing to
        // remove.
        if (!data.empty()) fs::remove_all(data);
    }

    // Runs the start-up in a child in the data directory; services are the
    // doubles, fill adds what the case needs. Ends with a normal end after
    // the steps, reporting through the pipe.
    test::ChildResult start(std::function<void(app::MainServices&, int fd)> fill,
                            std::optional<std::string> param = std::nullopt) {
        return test::runChild([&](int fd) {
            // Changes the directory of the child only; status 101 marks a failure here, before any
            // step has run.
            if (::chdir(data.c_str()) != 0) ::_exit(101);
            app::installProgramHooks();
            // Starts from the hooks just installed and replaces only the message, so that saving
            // the settings and releasing the workstation stay real.
            records::ProgEndHooks h = records::progEndHooks();
            h.showEndMessage = [fd](const records::EndMessage& m) {
                test::writeTo(fd, "end message: " + m.title + "|" + m.text + "\n");
            };
            records::setProgEndHooks(h);
            app::APPSYS();
            DBESYS();
            app::MainServices s;
            // Returning 0 means that no stored text was found.
            s.readStoredText = [](const std::string&, std::string&) { return 0; };
            s.systemRights = [] { return std::string(100, '3'); };
            s.login = [fd](gui::XbpWindow*) {
                // Written before c_UsrID is overwritten, so it shows the name the start-up offered
                // to the login.
                test::writeTo(fd, "login prefill '" + c_UsrID + "'\n");
                c_UsrID = "SUPV";
                return true;
            };
            // Runs after the defaults are set, so a case can replace any of them, such as the
            // login.
            if (fill) fill(s, fd);
            app::setMainServices(s);
            app::startupSteps(param);
            // Reached only if startupSteps returns; a cancelled login or a missing user table ends
            // the program before this line.
            test::writeTo(fd, "logged " + std::string(c_Logged ? "yes" : "no") + " period " + PeriName + "\n");
            QVEnde(Value(true));
        });
    }

    // Field USER and the clean-end flag of the workstation record.
    std::pair<std::string, bool> workstationRecord() {
        dbe::DBUSEAREA(true, "", data + "PYX.DBF", "PCT", true);
        // Returned unchanged if no record matches, so a missing record looks different from one
        // whose USER is blank.
        std::pair<std::string, bool> r{"", false};
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            if (xb::alltrim(dbe::fieldGet("AppID").str()) == "P:Y:X")
                r = {dbe::fieldGet("USER").str(), dbe::fieldGet("Korrende").logical()};
        dbe::DBCLOSEAREA();
        return r;
    }
    std::vector<std::string> errorLog() {
        std::vector<std::string> out;
        // Both spellings are tried because file names may be case-sensitive; without a file there
        // are simply no entries.
        if (!fs::exists(data + "ERLOG.DBF") && !fs::exists(data + "ErLog.DBF")) return out;
        dbe::DBUSEAREA(true, "", data + "ERLOG.DBF", "ELT", true);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) out.push_back(dbe::fieldGet("Meldung").str());
        dbe::DBCLOSEAREA();
        return out;
    }

    std::string data;
};

TEST_F(StartupSteps, LoginRegistersTheWorkstationAndEndsCleanly) {
    const test::ChildResult r = start({});
    EXPECT_EQ(r.status, 0) << r.output;
    // Nobody has logged in on the new directory yet, so the offered name is four blanks.
    EXPECT_NE(r.output.find("login prefill '    '"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("logged yes period " + std::to_string(xb::dateYear(xb::today()))), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("end message"), std::string::npos) << r.output;
    const auto [user, clean] = workstationRecord();
    EXPECT_EQ(user, "SUPV");
    EXPECT_TRUE(clean);
    // A normal end saves the user's settings.
    EXPECT_TRUE(fs::exists(data + "SUPV_QV.XPF") || fs::exists(data + "appdata/PYXld/SUPV_QV.XPF"));
}

TEST_F(StartupSteps, TheNextLoginStartsWithTheLastUser) {
    // The second start is a new process, so the name can reach it only through what the first one
    // stored in the data directory.
    ASSERT_EQ(start({}).status, 0);
    const test::ChildResult r = start({});
    EXPECT_NE(r.output.find("login prefill 'SUPV'"), std::string::npos) << r.output;
}

TEST_F(StartupSteps, CancelledLoginEndsSilentlyWithoutSavingSettings) {
    const test::ChildResult r = start([](app::MainServices& s, int fd) {
        s.login = [fd](gui::XbpWindow*) { return false; };
        // Would write a line if the start-up went on past the refused login.
        s.openPeriod = [fd](xb::Date) {
            test::writeTo(fd, "period opened\n");
            return 1.0;
        };
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output.find("logged"), std::string::npos) << "no step after the login runs";
    EXPECT_EQ(r.output.find("period opened"), std::string::npos);
    EXPECT_EQ(r.output.find("end message"), std::string::npos);
    EXPECT_FALSE(fs::exists(data + "SUPV_QV.XPF"));
    // USER keeps its blanks because this login never set a name, yet the end still counts as
    // clean.
    EXPECT_EQ(workstationRecord().first, "    ");
    EXPECT_TRUE(workstationRecord().second) << "the end is marked clean";
}

TEST_F(StartupSteps, AUserTableThatCannotBeOpenedEndsWithAFailureAndItsMessage) {
    // Removes each file named QVC with whatever extension and in either case, so that nothing of
    // the user table is left to open.
    for (const auto& e : fs::directory_iterator(data))
        if (xb::upper(e.path().filename().string()).rfind("QVC.", 0) == 0) fs::remove(e.path());
    const test::ChildResult r = start({});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.output.find("login prefill"), std::string::npos) << "no login without the user table";
    EXPECT_NE(r.output.find("end message: Programmende|"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("-2.1"), std::string::npos) << "step -2 with the open result -1: " << r.output;
}

TEST_F(StartupSteps, ParameterLogOffOnlyOnACardReaderWorkstationAndLogged) {
    // Builds the fill function for start. cardReader is captured by value at both levels, because
    // the inner functions run after this call has returned.
    auto withLogoff = [](bool cardReader) {
        return [cardReader](app::MainServices& s, int fd) {
            s.readStoredText = [cardReader](const std::string& id, std::string& text) {
                // Only PYX.INI is answered, and only with a card reader; other texts stay not
                // found.
                if (id != "PYX.INI" || !cardReader) return 0;
                text = "[TRM_INIT]\r\nCardLog := .T.\r\n";
                return 1;
            };
            s.importOnly = [fd](const std::string& p) { test::writeTo(fd, "import " + p + "\n"); };
            s.logoffUser = [fd](int area, const std::string& p) {
                // The alias is reported too, because the log-off relies on area 2 being the
                // selected one.
                test::writeTo(fd, "logoff " + std::to_string(area) + " " + p + " in " + dbe::ALIAS() + "\n");
            };
        };
    };
    // Without the card reader option the same parameter goes to importOnly, and the login still
    // follows.
    test::ChildResult r = start(withLogoff(false), std::string("SUPV"));
    EXPECT_NE(r.output.find("import SUPV"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("logoff"), std::string::npos) << "not without a card reader: " << r.output;
    EXPECT_NE(r.output.find("logged yes"), std::string::npos) << "the normal start follows";

    r = start(withLogoff(true), std::string("SUPV"));
    EXPECT_NE(r.output.find("logoff 2 SUPV in UD"), std::string::npos) << r.output;
    bool logged = false;
    // One entry naming the user is enough, wherever it stands in the log.
    for (const std::string& m : errorLog()) logged |= m.find("SUPV") != std::string::npos;
    EXPECT_TRUE(logged) << "the log-off by parameter is in the error log";
}

TEST_F(StartupSteps, AFailedPeriodOpenRunsThePackAndReindexBeforeTheWorkstationIsWritten) {
    const test::ChildResult r = start([](app::MainServices& s, int fd) {
        // A negative result stands for a failed open; the start-up answers it with the reindex and
        // carries on.
        s.openPeriod = [](xb::Date) { return -3.1; };
        s.packAndReindex = [fd] { test::writeTo(fd, "reindex\n"); };
    });
    EXPECT_EQ(r.status, 0);
    // The two lines have to follow each other directly: the repair comes first, then the start
    // completes.
    EXPECT_NE(r.output.find("reindex\nlogged yes"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace pyx

// The whole program on a data directory made by pyxsetup: the start-up runs
// in a child process exactly as the program's main() runs it, and a driver in
// this test executable works the windows with QTest.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include "app/appsys.h"
#include "app/completion.h"
#include "app/mainproc.h"
#include "app/mainvars.h"
#include "app/mainwin.h"
#include "app/usercheck.h"
#include "common/texts.h"
#include "main/program.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/controls.h"
#include "platform/gui/window.h"
#include "platform/xbase/rtl.h"
#include "records/sysparam.h"
#include "support/settings_store.h"
#include "support/startup_env.h"
#include "support/windowdriver.h"
#include "system/vykthread.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using test::WindowDriver;

// Runs the start-up, the login and the end of the program in a child process and judges them from
// outside. Each test queues steps on a WindowDriver through run(); a step that returns false is
// tried again later, one that returns true hands over to the next. The steps read the program's
// globals and windows inside the child and send what they find back with report(), so the parent
// gets it as text in r.output beside the exit status. What must outlast the process is read
// afterwards from the tables in the data directory.
class Program : public ::testing::Test {
protected:
    void SetUp() override {
        data = test::makeDataDir("pyx_e2e");
        ASSERT_FALSE(data.empty()) << "pyxsetup did not make the data directory";
    }
    void TearDown() override {
        if (!data.empty()) fs::remove_all(data);
    }

    // Starts the program in the data directory with the driver's steps.
    test::ChildResult run(const std::function<void(WindowDriver&)>& script,
                          std::optional<std::string> param = std::nullopt) {
        // Returns after the child has ended, as the exit status is part of the result; the tables
        // in data show the final state from then on.
        return test::runProgramWith(data, script, param);
    }

    // The workstation record of this application: user and clean-end flag.
    std::pair<std::string, bool> workstation() {
        // Stays like this when no record matches, so a missing registration reads as an end that
        // was not clean.
        std::pair<std::string, bool> r{"", false};
        dbe::DBUSEAREA(true, "", data + "PYX.DBF", "PCT", true);
        // The scan goes on to the end of the table, so with several matching records the last one
        // counts. AppID is trimmed because a character field comes back padded with blanks.
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            if (xb::alltrim(dbe::fieldGet("AppID").str()) == "P:Y:X")
                r = {dbe::fieldGet("USER").str(), dbe::fieldGet("Korrende").logical()};
        // The work area belongs to the test process and would otherwise stay open over the
        // following tests, on a file that TearDown removes.
        dbe::DBCLOSEAREA();
        return r;
    }

    std::string data;
};

// The program-wide identity as the rest of the program sees it.
std::string identity() {
    // Reads the globals of the calling process, so it belongs in a driver step; the parent's own
    // copies do not see the login. The rights come last so that a caller can cut them off at "
    // rights".
    return "'" + c_UsrID + "' logged " + std::to_string(c_Logged) + " nr " + std::to_string(c_UsrNr) +
           " supervisor " + std::to_string(Supervisor) + " rights '" + vUserZR + "'";
}

// Takes one session through refusal, waiting time, success and close box. The refusal has to leave
// all five values of identity() untouched, and the login after it has to fill them.
TEST_F(Program, LogsTheSupervisorInRefusesAWrongPasswordAndEndsCleanly) {
    const test::ChildResult r = run([](WindowDriver& d) {
        d.add("login dialog", [&d] {
            QWidget* dlg = WindowDriver::loginDialog();
            if (!dlg) return false;
            d.report("login: " + dlg->windowTitle().toStdString());
            // Taken before anything is typed, as the state that the report after the refusal is
            // held against.
            d.report("before: " + identity());
            WindowDriver::type(WindowDriver::idField(dlg), "SUPV");
            return true;
        });
        // Keys reach a field when the program takes them from its queue:
        // the next field is typed into once this one holds its text.
        d.add("id typed", [] {
            QWidget* dlg = WindowDriver::loginDialog();
            return dlg && WindowDriver::idField(dlg)->text() == "SUPV";
        });
        d.add("wrong password", [] {
            WindowDriver::type(WindowDriver::passwordField(WindowDriver::loginDialog()), "not-the-password", true);
            return true;
        });
        d.add("refusal", [&d] {
            QWidget* dlg = WindowDriver::loginDialog();
            if (!dlg) return false;
            // The refusal is a text among the dialog's labels, not a message box, so the step
            // comes back until that text is there.
            const std::string shown = WindowDriver::labels(dlg);
            if (shown.find(llr("LOGINABGEL_I")) == std::string::npos) return false;
            d.report("refused: " + llr("LOGINABGEL_I"));
            d.report("after refusal: " + identity());
            return true;
        });
        d.add("right password", [&d] {
            // A refusal makes the user wait before the next attempt; the password is typed once
            // the remaining time is zero.
            if (app::loginWaitSeconds() > 0) return false;
            QWidget* dlg = WindowDriver::loginDialog();
            if (!dlg) return false;
            WindowDriver::type(WindowDriver::passwordField(dlg), test::kSupvPassword, true);
            return true;
        });
        // The counter n lives in the lambda from one try to the next, hence mutable. On try 250,
        // 500 and so on the state is reported, so that a login that gets stuck leaves a trace in
        // r.output.
        d.add("main window", [&d, n = 0]() mutable {
            if (++n % 250 == 0) {
                QWidget* dlg = WindowDriver::loginDialog();
                d.report("waiting: login " + std::string(dlg ? WindowDriver::labels(dlg) : "gone") + " " + identity());
                if (dlg)
                    for (QLineEdit* e : dlg->findChildren<QLineEdit*>()) {
                        // Puts the widget's text beside the program's own edit buffer, as the two
                        // can differ while keys are still queued. A field that is not an XbpSLE
                        // gives "?".
                        auto* sle = dynamic_cast<gui::XbpSLE*>(gui::XbpWindow::fromWidget(e));
                        d.report("field '" + e->text().toStdString() + "' buffer '" + (sle ? sle->editBuffer() : "?") + "'");
                    }
            }
            // The flag alone is not enough: the dialog may still be up when c_Logged is already
            // set, and the main window has to be visible before it can be closed.
            if (!c_Logged || WindowDriver::loginDialog()) return false;
            gui::XbpWindow* main = gui::SetAppWindow();
            if (!main || !main->isVisible()) return false;
            // Cuts the line after "supervisor 1", because the test makes no statement about the
            // value of the rights.
            d.report("logged in: " + identity().substr(0, identity().find(" rights")));
            d.report("workstation code " + c_HwCod);
            main->widget()->window()->close();  // the close box
            return true;
        });
    });
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("login:  P:Y:X Login"), std::string::npos) << r.output;
    // Before a login the user ID is four blanks, not an empty string.
    EXPECT_NE(r.output.find("before: '    ' logged 0 nr 0 supervisor 0 rights ''"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("refused: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("after refusal: '    ' logged 0 nr 0 supervisor 0 rights ''"), std::string::npos)
        << "a refused login leaves the identity as it was: " << r.output;
    EXPECT_NE(r.output.find("logged in: 'SUPV' logged 1 nr 1 supervisor 1"), std::string::npos) << r.output;
    const auto [user, clean] = workstation();
    EXPECT_EQ(user, "SUPV") << "the workstation is registered with the user";
    EXPECT_TRUE(clean) << "the end is marked clean";
}

// What runs of the main window's threads when the process leaves, written
// by the first handler of the exit, before any static object goes: a thread
// still running then meets the run-time clock and the toolkit's registries
// half destroyed.
WindowDriver* gAtExit = nullptr;
// std::atexit passes no argument, so the driver comes through gAtExit, which must be set before
// the exit begins. A missing state, window or thread gives "none"; the test expects "ended", so
// the objects must still exist here with their threads stopped.
void reportThreadsAtExit() {
    const app::MainWindowState* s = app::mainWindowState();
    auto state = [](bool running) { return std::string(running ? "running" : "ended"); };
    gAtExit->report("at exit: tooltip " +
                    (s && s->oDlg && s->oDlg->oTooltip ? state(s->oDlg->oTooltip->active()) : std::string("none")) +
                    ", message check " + (s && s->oMsgThread ? state(s->oMsgThread->active()) : std::string("none")));
}

// Handlers of std::atexit run in reverse order of registration. Registering while the main window
// is up puts this one ahead of those registered earlier and ahead of the destructors of static
// objects completed earlier.
TEST_F(Program, TheMainWindowsThreadsHaveEndedWhenTheProcessLeaves) {
    const test::ChildResult r = run([](WindowDriver& d) {
        d.addLogin("SUPV", test::kSupvPassword);
        d.add("main window", [&d] {
            gui::XbpWindow* main = gui::SetAppWindow();
            if (!c_Logged || WindowDriver::loginDialog() || !main || !main->isVisible()) return false;
            const app::MainWindowState* s = app::mainWindowState();
            // The tooltip thread must be seen running first; otherwise "ended" at the exit could
            // also mean that it had never started.
            if (!s || !s->oDlg || !s->oDlg->oTooltip || !s->oDlg->oTooltip->active()) return false;
            d.report("tooltip running");
            // The exit handler uses the driver again, so the driver has to live until the process
            // leaves.
            gAtExit = &d;
            std::atexit(reportThreadsAtExit);
            main->widget()->window()->close();  // the close box
            return true;
        });
    });
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("tooltip running"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("at exit: tooltip ended, message check ended"), std::string::npos) << r.output;
}

// Escape in the login counts as a regular end: status 0, no message box, and the clean-end flag
// set.
TEST_F(Program, CancelledLoginEndsWithoutAMessage) {
    const test::ChildResult r = run([](WindowDriver& d) {
        d.add("cancel", [&d] {
            QWidget* dlg = WindowDriver::loginDialog();
            if (!dlg) return false;
            QTest::keyClick(WindowDriver::passwordField(dlg), Qt::Key_Escape);
            return true;
        });
        // Remains the current step until the process ends, looking for a box on each try; one
        // sighting is enough to fail the test.
        d.add("no box", [&d] {
            if (WindowDriver::messageBox()) d.report("box shown");
            return false;  // the program ends before this is done
        });
    });
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("box shown"), std::string::npos);
    EXPECT_TRUE(workstation().second);
}

// Without its user table the program must stop before the login, show a message and leave with a
// failure status.
TEST_F(Program, AStartWithoutTheUserTableEndsWithAFailureAndTheMessage) {
    // Goes by the name up to the dot, in upper or lower case, so files of this name are removed
    // whatever their extension; rfind with position 0 matches at the start alone.
    for (const auto& e : fs::directory_iterator(data))
        if (xb::upper(e.path().filename().string()).rfind("QVC.", 0) == 0) fs::remove(e.path());
    const test::ChildResult r = run([](WindowDriver& d) {
        d.add("end message", [&d] {
            if (WindowDriver::loginDialog()) d.report("login shown");
            QMessageBox* box = WindowDriver::messageBox();
            if (!box) return false;
            d.report("box: " + box->windowTitle().toStdString() + "|" + box->text().toStdString());
            // The box has to be answered for the program to go on to its end; accept() serves a
            // box that has no OK button.
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->accept();
            return true;
        });
    });
    EXPECT_NE(r.status, 0) << r.output;
    // 90 comes from the driver, not from the program. It is not zero either, so the check above
    // would let it pass as the expected failure.
    EXPECT_NE(r.status, 90) << "the driver saw no end message: " << r.output;
    EXPECT_EQ(r.output.find("login shown"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("box: Programmende|"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("-2.1"), std::string::npos) << r.output;
}

TEST_F(Program, AnImportStartEndsWithoutALogin) {
    const test::ChildResult r = run(
        [](WindowDriver& d) {
            d.add("watch", [&d] {
                // Nobody would answer a login here, so the child leaves at once with 91, which
                // lies outside the 0 and 1 accepted below.
                if (WindowDriver::loginDialog()) {
                    d.report("login shown");
                    ::_exit(91);
                }
                if (QMessageBox* box = WindowDriver::messageBox()) {
                    d.report("box: " + box->text().toStdString());
                    box->accept();
                }
                return false;  // until the program ends
            });
        },
        std::string("/IZ"));
    // 0 when the terminal records were imported, 1 while the import entry
    // says it has nothing to import with; never the driver's own codes.
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status << " " << r.output;
    EXPECT_EQ(r.output.find("login shown"), std::string::npos) << r.output;
    EXPECT_TRUE(workstation().second) << "the end is marked clean";
}

// The unregistered call stands before the xLng line, so the change of language also shows that a
// refused line does not keep the next one from being applied.
TEST_F(Program, StoredSettingsApplyTheLanguageAndRefuseAnUnregisteredCall) {
    // The settings text as the template store keeps it.
    test::writeSettingsStore(data, "[START]\r\nRUNSHELL(\"/C del *.*\")\r\nxLng := \"en\"\r\n");

    const test::ChildResult r = run([](WindowDriver& d) {
        d.add("login in English", [&d] {
            QWidget* dlg = WindowDriver::loginDialog();
            if (!dlg) return false;
            // The store holds "en" in small letters; the program is expected to carry it as EN,
            // both in xLng and in the name of the language DLL.
            d.report("language " + xLng + " " + c_LangDll + " end text " + llr("PROGEND_I"));
            QTest::keyClick(WindowDriver::passwordField(dlg), Qt::Key_Escape);
            return true;
        });
    });
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("language EN ZELng_EN.DLL end text End of program"), std::string::npos) << r.output;
    // One matching record is enough, since the log may hold other messages as well.
    bool refused = false;
    dbe::DBUSEAREA(true, "", data + "ERLOG.DBF", "ELT", true);
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
        refused |= dbe::fieldGet("Meldung").str().find("RUNSHELL") != std::string::npos;
    dbe::DBCLOSEAREA();
    EXPECT_TRUE(refused) << "the refused line is in the error log";
}

// Ties the generator to the login: the password that pyxgen prints must open the account that it
// wrote into the same data directory.
TEST_F(Program, AGeneratedEmployeeLogsInWithThePasswordPrintedForHim) {
    // The single quotes keep a path with blanks together in the shell, and 2>&1 brings error
    // messages into the text shown on failure.
    const std::string cmd = std::string("'") + PYX_BINARY_DIR + "/tools/pyxgen' --employees 2 --weeks 1 --passwords '" +
                            data + "' 2>&1";
    FILE* out = ::popen(cmd.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, out)) text.append(buf, n);
    // The pipe has been read to its end by now; pclose() waits for the tool and returns its exit
    // status.
    ASSERT_EQ(::pclose(out), 0) << text;
    // The last line: "  ID  first last  password".
    std::istringstream lines(text);
    std::string id, password;
    // Later matches replace earlier ones, so the last line with at least four words and a first
    // word of four characters wins: "ABCD Anna Berg xyz" gives ID ABCD and password xyz. Both
    // names have to be single words, or the fourth word would not be the password.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream w(line);
        std::string a, first, last, pw;
        if (w >> a >> first >> last >> pw && a.size() == 4) id = a, password = pw;
    }
    ASSERT_FALSE(id.empty()) << text;

    const test::ChildResult r = run([&](WindowDriver& d) {
        d.add("login dialog", [&] {
            QWidget* dlg = WindowDriver::loginDialog();
            if (!dlg) return false;
            WindowDriver::type(WindowDriver::idField(dlg), id);
            return true;
        });
        d.add("id typed", [&] {
            QWidget* dlg = WindowDriver::loginDialog();
            return dlg && WindowDriver::idField(dlg)->text().toStdString() == id;
        });
        d.add("password", [&] {
            WindowDriver::type(WindowDriver::passwordField(WindowDriver::loginDialog()), password, true);
            return true;
        });
        d.add("main window", [&d] {
            if (!c_Logged || WindowDriver::loginDialog()) return false;
            gui::XbpWindow* main = gui::SetAppWindow();
            if (!main || !main->isVisible()) return false;
            d.report("logged in: " + identity().substr(0, identity().find(" rights")));
            main->widget()->window()->close();
            return true;
        });
    });
    EXPECT_EQ(r.status, 0) << r.output;
    // SUPV is number 1, so the second of the two generated employees is number 3.
    EXPECT_NE(r.output.find("logged in: '" + id + "' logged 1 nr 3 supervisor 0"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace pyx

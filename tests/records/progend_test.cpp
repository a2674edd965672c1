// The program end, run in a child process each time: what it saves, shows and
// releases, and the exit status the process ends with.
#include "records/progend.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/dbe/dbe.h"
#include "platform/lang/lang.h"
#include "platform/xbase/error.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/usersettings.h"
#include "support/temp_dir.h"
#include "tables/access.h"
#include "tables/dirs.h"
#include "tables/globals.h"
#include "tables/workstation.h"

namespace pyx {
namespace {

using xb::Value;

// Carries the result of one program end back from a child process. QVEnde ends the process it runs
// in, so each case forks: the child installs hooks that write a word into a pipe for each step,
// runs the test's body there, and the parent collects the words and the exit status. The tests
// compare both for the various end codes, for statuses set beforehand, for noted open failures,
// for a step that throws and for an end called from inside the end.
struct Ended {
    int status = -1;
    std::string log;  // what the hooks saw, in order
};

// Gives each test its own directory with a small language file, so the titles and texts expected
// in the message boxes are fixed here.
class ProgEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string tmpl = pyx::test::makeTempDir("pyxend");
        ASSERT_FALSE(tmpl.empty());
        // The closing slash is needed because paths are built by plain joining, as in dir +
        // "users/".
        dir = std::string(tmpl) + "/";
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before the language library is loaded.
        std::ofstream(dir + "DE.txt") << "PROGEND_I=Programmende\nPROGFEH_I=Programmfehler\nIC_ERROR=Fehler \n";
        lang::setLanguageDir(dir);
        ASSERT_TRUE(lang::loadLibrary("ZELng_DE.DLL"));
        lang::setCurrentLibrary("ZELng_DE.DLL");
    }
    void TearDown() override {
        lang::unloadAll();
        lang::setLanguageDir("");
        std::filesystem::remove_all(dir);
    }

    // Runs body in a child whose end hooks write what they see into a pipe;
    // withDefaults leaves the settings and message steps to their defaults.
    template <class Body>
    Ended runChild(Body body, bool withDefaults = false) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        // The child gets a copy of the memory: globals, hooks and statuses that body changes there
        // do not reach the parent or the next case.
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const int w = fds[1];
            // Writes straight to the pipe without a stream buffer, so words already said are not
            // lost however the process ends.
            auto say = [w](const std::string& s) { (void)!write(w, s.data(), s.size()); };
            records::ProgEndHooks h;
            if (!withDefaults) {
                h.saveSettings = [say] { say("save;"); };
                h.showEndMessage = [say](const records::EndMessage& m) { say("box " + m.title + "/" + m.text + ";"); };
            }
            h.releaseWorkstation = [say] { say("release;"); };
            h.closeTables = [say] { say("close;"); };
            h.disconnectSession = [say] { say("disconnect;"); };
            // Set before body runs, so a test can fetch these hooks with progEndHooks and replace
            // single ones.
            records::setProgEndHooks(h);
            body();
            // Reached only if QVEnde comes back, which the extra word and the status 77 then show.
            // _exit leaves without running the exit handlers copied from the test runner.
            say("returned;");
            _exit(77);
        }
        // The parent has to close its own copy of the write end; otherwise read would not see the
        // end of the pipe and the loop below would hang after the child has gone.
        close(fds[1]);
        Ended e;
        char buf[256];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) e.log.append(buf, size_t(n));
        close(fds[0]);
        int st = 0;
        // Waiting comes after reading: a child blocked on a full pipe could not exit while the
        // parent waited for it.
        waitpid(pid, &st, 0);
        // The exit status has a meaning only after a normal exit. A child killed by a signal gives
        // -1, which no exit status can be.
        e.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return e;
    }

    std::string dir;
};

TEST_F(ProgEndTest, EachEndCodeGivesItsStepsAndAnExitStatusThatTellsFailureFromSuccess) {
    struct Case {
        Value code;
        const char* name;
        int status;
        std::string log;
    };
    // True, 0 and an empty Value are the normal end: settings saved, no box, status 0. False and 1
    // show the program error and give 1. The codes -6, -7 and -8 end without a box, with 0, 2 and
    // 3; the other negative ones show their number and give 3. Where a box appears it comes after
    // the release and before the tables are closed.
    const std::vector<Case> cases = {
        {true, "true", 0, "save;release;close;disconnect;"},
        {0, "0", 0, "save;release;close;disconnect;"},
        {false, "false", 1, "release;box Programmende/Programmfehler;close;disconnect;"},
        {1, "1", 1, "release;box Programmende/Programmfehler;close;disconnect;"},
        {-6, "-6", 0, "release;close;disconnect;"},
        {-7, "-7", 2, "release;close;disconnect;"},
        {-8, "-8", 3, "release;close;disconnect;"},
        {-1, "-1", 3, "release;box Programmende/Fehler   -1;close;disconnect;"},
        {-3, "-3", 3, "release;box Programmende/Fehler   -3;close;disconnect;"},
        {-9, "-9", 3, "release;box Programmende/Fehler  -9.0;close;disconnect;"},
        // A table error number of a failed start: step + result / 10.
        {-2.3, "-2.3", 3, "release;box Programmende/Fehler  -2.3;close;disconnect;"},
        {-9.1, "-9.1", 3, "release;box Programmende/Fehler  -9.1;close;disconnect;"},
        {-5.4, "-5.4", 3, "release;box Programmende/Fehler  -5.4;close;disconnect;"},
        {Value(), "Value()", 0, "save;release;close;disconnect;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Ended e = runChild([&] { QVEnde(c.code); });
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(e.log, c.log);
    }
}

// A status other than zero wins over the end code: 98 stays 98 after true, which alone gives 0,
// and after false, which alone gives 1.
TEST_F(ProgEndTest, AStatusSetBeforeStandsButAPresetZeroNeverHidesAFailure) {
    // The reindex run sets 98 and ends with .T. or .F.
    EXPECT_EQ(runChild([] {
                  records::setExitStatus(records::kExitReindexErrors);
                  QVEnde(true);
              }).status,
              98);
    EXPECT_EQ(runChild([] {
                  records::setExitStatus(records::kExitReindexErrors);
                  QVEnde(false);
              }).status,
              98);
    EXPECT_EQ(runChild([] {
                  // Zero counts as no status set, so the failure still ends with 1 and a caller
                  // does not read it as success.
                  records::setExitStatus(0);
                  QVEnde(false);
              }).status,
              1);
}

// A failed start ends with the status of what failed: the engine's error
// of the last open tells a damaged file from a full disk or a file held.
TEST_F(ProgEndTest, AFailedStartEndsWithTheStatusOfItsCause) {
    // genCode is the kind of error and osCode the system's number for it, 0 where there is none.
    struct Case {
        const char* name;
        int genCode, osCode;
        int status;
    };
    // Both codes count. EG_CORRUPTION alone gives kExitError, but with OS_LOCKED it gives
    // kExitKept; EG_WRITE gives kExitNoRoom with 112 or EFBIG, but kExitServerLost with
    // OS_NETLOST.
    const std::vector<Case> cases = {
        {"damaged header", dbe::EG_CORRUPTION, 0, records::kExitError},
        {"disk full", xb::EG_WRITE, 112, records::kExitNoRoom},
        {"file-size limit", xb::EG_WRITE, EFBIG, records::kExitNoRoom},
        {"create refused", xb::EG_CREATE, dbe::OS_ACCESS, records::kExitNoRoom},
        {"in use by another workstation", xb::EG_OPEN, dbe::OS_SHARING, records::kExitKept},
        {"lock refused", xb::EG_LOCK, 0, records::kExitKept},
        {"index damaged, its rebuild kept off by another's lock", dbe::EG_CORRUPTION, dbe::OS_LOCKED,
         records::kExitKept},
        {"server connection lost in a write", xb::EG_WRITE, dbe::OS_NETLOST, records::kExitServerLost},
        {"server not connected", xb::EG_OPEN, dbe::OS_NETLOST, records::kExitServerLost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ended e = runChild([&] {
            // Noted in the child, ahead of the end that looks it up. The end code is -9.1 in each
            // case, so a difference in status can come only from the noted error.
            noteOpenFailure(xb::XbError(c.genCode, std::string(c.name) + ": PYX.DBF", "", c.osCode));
            QVEnde(Value(-9.1));
        });
        EXPECT_EQ(e.status, c.status);
        // Among the hooks only the message box writes free text, so finding the description in the
        // log shows that the message names the cause.
        EXPECT_NE(e.log.find(std::string(c.name) + ": PYX.DBF"), std::string::npos) << e.log;
    }
}

// The statuses the import sets before its end stand over the cause of an
// open that failed on the way (its lines kept, another import running, a
// definition file refused).
TEST_F(ProgEndTest, TheStatusesOfTheImportStandOverTheCauseOfAFailedOpen) {
    // Each preset goes through two ends, a cancel after a damaged table and a numbered failure
    // after a full disk, and has to come out unchanged from both.
    for (int preset : {records::kExitKept, records::kExitBusy, records::kExitFailed, records::kExitNoRoom}) {
        SCOPED_TRACE(preset);
        EXPECT_EQ(runChild([&] {
                      noteOpenFailure(xb::XbError(dbe::EG_CORRUPTION, "not a DBF table: QVA2026.DBF"));
                      records::setExitStatus(preset);
                      QVEnde(Value(records::kEndCancelled));
                  }).status,
                  preset);
        EXPECT_EQ(runChild([&] {
                      // On its own this error leads to kExitNoRoom, as the disk full case above
                      // shows; a preset such as kExitBusy still has to stand.
                      noteOpenFailure(xb::XbError(xb::EG_WRITE, "write error: QVA2026.DBF", "", 112));
                      records::setExitStatus(preset);
                      QVEnde(Value(-5.0));
                  }).status,
                  preset);
    }
}

TEST_F(ProgEndTest, AFailingStepDoesNotKeepTheOthersFromRunning) {
    const Ended e = runChild([] {
        // Starts from the hooks that runChild installed and swaps one, so the other steps still
        // write to the pipe.
        auto h = records::progEndHooks();
        h.releaseWorkstation = [] { throw std::runtime_error("locked"); };
        records::setProgEndHooks(h);
        QVEnde(-7);
    });
    EXPECT_EQ(e.status, 2);
    // The step that throws leaves no word, yet the two after it run, and the status is still the 2
    // that belongs to -7.
    EXPECT_EQ(e.log, "close;disconnect;");
}

TEST_F(ProgEndTest, AnEndFromInsideTheEndQuitsAtOnce) {
    const Ended e = runChild([] {
        auto h = records::progEndHooks();
        // Kept aside before the field is overwritten, so the new hook can still call the old one
        // and log its word.
        auto close = h.closeTables;
        h.closeTables = [close] {
            close();
            QVEnde(-9);  // e.g. a close handler of a window closed by the end
        };
        records::setProgEndHooks(h);
        QVEnde(true);
    });
    // The outer end decides the status: true gives 0, where -9 alone would give 3. The inner call
    // leaves at once, so the disconnect step is missing from the log.
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.log, "save;release;close;");
}

TEST_F(ProgEndTest, OnlyTheNormalEndWritesTheUsersSettingsFiles) {
    // The code -6 ends with status 0 just as true does, so it shows that saving depends on the end
    // code and not on the status.
    for (const Value code : {Value(true), Value(false), Value(-6)}) {
        const std::string user = dir + "users/";
        // Made anew for each code and removed at the end of the pass, so files left by the normal
        // end cannot be taken for those of a later one.
        std::filesystem::create_directories(user);
        // The last argument keeps the default settings and message steps, so files are really
        // written. Parent and child share the disk, which lets the parent look for them
        // afterwards.
        const Ended e = runChild(
            [&] {
                // Set in the child only. The directory and the user ANNA make up the paths checked
                // below, such as ANNA_QV.XPF in users/.
                c_UsrP = user;
                c_AppID = "P:Y:X";
                c_UsrID = "ANNA";
                xb::declarePublic("u_Test_Pos", Value::array({Value(10), Value(20)}));
                xb::declarePublic("uZ_nPRET", Value(5));
                // The message step is the default one here, so an empty hook takes the message
                // that an end with false shows.
                xb::setMessageHook([](xb::MsgKind, const std::string&, const std::string&) {});
                QVEnde(code);
            },
            true);
        // Asks for a logical value first because -6 is a number; normal is true for Value(true)
        // alone.
        const bool normal = code.isLogical() && code.logical();
        EXPECT_EQ(e.status, normal ? 0 : code.isLogical() ? 1 : 0);
        EXPECT_EQ(std::filesystem::exists(user + "ANNA_QV.XPF"), normal);
        EXPECT_EQ(std::filesystem::exists(user + "ANNA_PYX.XPF"), normal);
        std::filesystem::remove_all(user);
    }
}

}  // namespace
}  // namespace pyx

// The rights strings and the central permission test: levels 0-3 of user and
// system, the refusal texts, the owner id in positions 1-4, the coded
// storage in the user table, the system record and the calls by name.
#include "app/otherdata.h"
#include "app/permissions.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "records/progend.h"
#include "records/rights.h"
#include "rights_env.h"

namespace pyx::test {
namespace {

// Tests the permission decision, from plain rights strings up to the coded ones in the user table.
// A test puts the user's and the system's string into public variables with loginAs and
// systemRights, and zErlaubt or RECHT then weighs the two digits at the position of the right. The
// storage tests write strings through CODUSRZR and read them with EUSRZR, RECHTUD and ESYSZR; the
// first two work on the record where the UD area stands, so onUser comes before them. Two tests
// fork, one because the call under test ends the process, the other to run a separate program.
constexpr const char* kLow = "Zugriff nicht erlaubt!";
constexpr const char* kLocked = "Zugriff derzeit gesperrt!";
constexpr const char* kKind = "Zugriff in dieser Art nicht erlaubt!";

class Permissions : public RightsTest {};

// Both digits must reach the wanted level. A user digit that is too low gives kLow; if it
// suffices, a system digit of 0 gives kLocked and a higher one that still falls short gives kKind.
// User 3, system 1, wanted 2 is therefore kKind. A character that is no digit counts as 0, and
// wanted level 0 is granted even with both at 0.
TEST_F(Permissions, LevelsOfUserAndSystemDecideWithTheRightRefusalText) {
    struct Case {
        char user, sys;
        int wanted;
        bool granted;
        const char* box;  // nullptr: none
    } cases[] = {
        {'0', '3', 0, true, nullptr},  {'0', '0', 0, true, nullptr},  {'0', '3', 1, false, kLow},
        {'1', '3', 1, true, nullptr},  {'1', '3', 2, false, kLow},    {'2', '3', 2, true, nullptr},
        {'3', '3', 3, true, nullptr},  {'2', '3', 3, false, kLow},    {'3', '0', 1, false, kLocked},
        {'3', '0', 3, false, kLocked}, {'3', '1', 2, false, kKind},   {'3', '2', 3, false, kKind},
        {'3', '1', 1, true, nullptr},  {'x', '3', 1, false, kLow},    {'3', 'x', 1, false, kLocked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("user ") + c.user + " sys " + c.sys + " wanted " + std::to_string(c.wanted));
        loginAs(rights("ANNA", {{51, c.user}}));
        // The other system rights stay at 3, so right 51 is the sole one that can refuse.
        systemRights(rights("////", {{51, c.sys}}, '3'));
        bool r = true;
        auto shown = boxesOf([&] { r = app::zErlaubt(51, c.wanted, xb::Value(true)); });
        EXPECT_EQ(r, c.granted);
        if (c.box) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0], c.box);
        } else {
            EXPECT_TRUE(shown.empty());
        }
        // Quietly: the same answer and no box.
        auto quiet = boxesOf([&] { r = app::zErlaubt(51, c.wanted, xb::Value(false)); });
        EXPECT_EQ(r, c.granted);
        EXPECT_TRUE(quiet.empty());
    }
}

TEST_F(Permissions, MessageFlagDefaultsToTrueAndAnyNonLogicalCountsAsTrue) {
    loginAs(rights("ANNA", {{20, '1'}}));
    // The number 0 is the telling case: it must not be taken for false, so a box still appears.
    for (const xb::Value& flag : {xb::Value(), xb::Value(0), xb::Value("nein")}) {
        bool r = true;
        auto shown = boxesOf([&] { r = app::zErlaubt(20, 2, flag); });
        EXPECT_FALSE(r);
        EXPECT_EQ(shown.size(), 1u);
    }
    auto shown = boxesOf([&] { EXPECT_FALSE(app::zErlaubt(20, 2)); });
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(Permissions, BeforeAnyLoginEveryWantedLevelIsRefusedAsTooLow) {
    // With an empty string each position lies beyond its end and counts as 0. The system string is
    // still at level 3, which is why the text is kLow and not kLocked.
    loginAs("");
    for (int n : {5, 11, 41, 100}) {
        auto shown = boxesOf([&] { EXPECT_FALSE(app::zErlaubt(n, 1)); });
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], kLow);
        EXPECT_TRUE(app::zErlaubt(n, 0));
        EXPECT_EQ(app::RECHT(n), 0);
    }
}

TEST_F(Permissions, TheOwnerIdIsNoLevelAndPositionsBeyondTheStringAreZero) {
    // An id made of digits must not grant rights 1-4.
    loginAs(rights("3333", {}, '3'));
    for (int n : {1, 2, 3, 4}) {
        EXPECT_FALSE(app::zErlaubt(n, 1, xb::Value(false))) << n;
        EXPECT_EQ(app::RECHT(n), 0);
    }
    // 5 and 100 are the first and last positions that hold a level; 101 and 0 lie outside and
    // count as level 0 instead of failing.
    EXPECT_TRUE(app::zErlaubt(5, 3, xb::Value(false)));
    EXPECT_TRUE(app::zErlaubt(100, 3, xb::Value(false)));
    EXPECT_FALSE(app::zErlaubt(101, 1, xb::Value(false)));
    EXPECT_FALSE(app::zErlaubt(0, 1, xb::Value(false)));
    loginAs("ANNA1");  // a short string: the positions after it are 0
    EXPECT_EQ(app::RECHT(5), 1);
    EXPECT_EQ(app::RECHT(6), 0);
    // rightLevel reads the given string alone, without the system string: position 5 of ANNA12 is
    // 1, and position 7 is past the end and gives 0.
    EXPECT_EQ(app::rightLevel("ANNA12", 5), 1);
    EXPECT_EQ(app::rightLevel("ANNA12", 7), 0);
}

// User 3 with system 1 gives 1, and so does the reverse. A letter or a blank on either side brings
// the result down to 0.
TEST_F(Permissions, EffectiveLevelIsTheSmallerOfUserAndSystem) {
    struct Case {
        char user, sys;
        int level;
    } cases[] = {{'3', '1', 1}, {'1', '3', 1}, {'2', '2', 2}, {'3', '0', 0}, {'a', '3', 0}, {'3', ' ', 0}};
    for (const auto& c : cases) {
        loginAs(rights("ANNA", {{42, c.user}}));
        systemRights(rights("////", {{42, c.sys}}, '3'));
        EXPECT_EQ(app::RECHT(42), c.level) << c.user << c.sys;
    }
}

TEST_F(Permissions, StoredRightsDecodeOnlyInTheRecordTheyWereCodedFor) {
    const std::string anna = rights("ANNA", {{9, '3'}, {10, '3'}, {51, '2'}, {100, '1'}});
    openUD({{.id = "ANNA", .nr = 1, .plainRights = anna},
            // Anna's string copied into Bert's record without recoding.
            {.id = "BERT", .nr = 2, .plainRights = anna, .codedFor = "ANNA"},
            {.id = "CARL", .nr = 3, .plainRights = rights("CARL", {{51, '3'}})}});
    // onUser runs before the call because it is its argument: it places the UD area on Anna and
    // returns the area number, so the function reads her record.
    EXPECT_EQ(app::EUSRZR(onUser("ANNA")), anna);
    EXPECT_EQ(app::RECHTUD(51, onUser("ANNA")), 2);
    EXPECT_EQ(app::RECHTUD(100, onUser("ANNA")), 1);
    EXPECT_EQ(app::RECHTUD(51, onUser("CARL")), 3);

    // The coded field differs from the plain string and from Carl's coding.
    dbe::DBSELECTAREA("UD");
    onUser("ANNA");
    const std::string stored = dbe::fieldGet("D").str();
    EXPECT_EQ(stored.size(), 100u);
    EXPECT_NE(stored, anna);
    EXPECT_NE(app::CODUSRZR(anna, "ANNA"), app::CODUSRZR(anna, "CARL"));

    // The copy is worthless: it does not begin with Bert's id, and its levels are gone.
    const std::string copied = app::EUSRZR(onUser("BERT"));
    EXPECT_NE(copied.substr(0, 4), "BERT");
    EXPECT_NE(copied, anna);
    // Anna's string had right 51 at level 2, so the 0 shows that the foreign copy carries no level
    // over.
    EXPECT_EQ(app::RECHTUD(51, onUser("BERT")), 0);
}

TEST_F(Permissions, CodingWorksPieceByPieceOnTenCharacterBlocks) {
    const std::string plain = rights("SUPV", {}, '3');
    const std::string coded = app::CODUSRZR(plain, "SUPV");
    ASSERT_EQ(coded.size(), 100u);
    // Each block depends on its own ten characters and the two STE values of the id, not on its
    // neighbours. Right 51, for example, lies in the sixth block (k = 5), so changing it leaves
    // the other nine coded blocks as they are.
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(coded.substr(size_t(10 * k), 10),
                  PWCOD(plain.substr(size_t(10 * k), 10), STE("SUPV", 1), STE("SUPV", 2)));
}

TEST_F(Permissions, SystemStringComesFromTheSystemRecordAndThePointerStays) {
    const std::string sys = rights("////", {{62, '0'}, {63, '1'}}, '3');
    openUD({{.id = "ANNA", .nr = 1}, {.id = "BERT", .nr = 2}}, sys);
    dbe::DBSELECTAREA("UD");
    onUser("BERT");
    // The record number is kept because ESYSZR has to visit another record, and callers rely on
    // the area still standing on theirs.
    const int64_t rec = dbe::RECNO();
    EXPECT_EQ(app::ESYSZR(), sys);
    EXPECT_EQ(dbe::RECNO(), rec);
    EXPECT_EQ(dbe::fieldGet("ID").str(), "BERT");

    // The system string caps every user: a supervisor-equivalent "33" at
    // 9-10 and level 3 everywhere still meet the locked rights 62 and 63.
    systemRights(app::ESYSZR());
    loginAs(rights("ANNA", {{9, '3'}, {10, '3'}}, '3'));
    auto shown = boxesOf([&] {
        EXPECT_FALSE(app::zErlaubt(62, 1));
        EXPECT_TRUE(app::zErlaubt(63, 1));
        EXPECT_FALSE(app::zErlaubt(63, 2));
        EXPECT_TRUE(app::zErlaubt(64, 3));
    });
    // The two boxes come from right 62 at level 1 and right 63 at level 2, in call order; the two
    // granted calls add none.
    EXPECT_EQ(shown, (std::vector<std::string>{kLocked, kKind}));
}

TEST_F(Permissions, WithoutTheSystemRecordTheProgramEnds) {
    ASSERT_GT(UD_USE(true, {.lCreate = true}), 0);
    addUser({.id = "ANNA", .nr = 1});
    dbe::DBSELECTAREA("UD");
    dbe::ordSetFocus(1);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The program end would take the whole test run with it, so the call runs in a child that
    // reports each step through the pipe. The pipe is made before the fork so that both sides
    // share it.
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const int w = fds[1];
        // A plain write has no buffer, so the text is not lost when _exit ends the child.
        auto say = [w](const std::string& s) { (void)!write(w, s.data(), s.size()); };
        records::ProgEndHooks h;
        h.saveSettings = [say] { say("save;"); };
        h.releaseWorkstation = [] {};
        h.showEndMessage = [](const records::EndMessage&) {};
        h.closeTables = [] {};
        h.disconnectSession = [] {};
        h.quit = [say](int status) {
            say("quit " + std::to_string(status) + ";");
            // The hook must not return, or the child would go on after the program end. _exit also
            // skips the exit handlers and static destructors copied from the parent.
            _exit(0);
        };
        records::setProgEndHooks(h);
        // Has to live during ESYSZR: it answers the error box, which nobody could close otherwise,
        // and sends its title and text to the parent.
        BoxRecorder boxes([say](const std::string& title, const std::string& text) { say(title + "/" + text + ";"); });
        app::ESYSZR();
        // Reached only if ESYSZR comes back; the extra word in the log then makes the comparison
        // fail.
        say("returned;");
        _exit(77);
    }
    // The parent must close its own write end, or the read loop would never see the end of the
    // pipe.
    close(fds[1]);
    std::string log;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) log.append(buf, size_t(n));
    close(fds[0]);
    int st = 0;
    // Waiting comes after the pipe is drained, so a child blocked on a full pipe cannot hang the
    // test. The exit status is not examined; the log decides.
    waitpid(pid, &st, 0);
    // No settings saved (end code 1), never back in the caller.
    EXPECT_EQ(log, "SysZr/ERROR 00;quit 1;");
}

// The data directory the set-up tool makes: its system record and its
// supervisor decode with the program's own coding.
TEST_F(Permissions, SetUpToolsSupervisorAndSystemRecordDecode) {
    const std::string tool = std::string(PYX_BINARY_DIR) + "/tools/pyxsetup";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "pyxsetup not built";
    const std::string data = dir + "data/";
    const pid_t pid = fork();
    if (pid == 0) {
        // Set in the child alone, so the environment of the test process stays unchanged.
        setenv("PYX_SUPV_PASSWORD", "geheim-123", 1);
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        ::execl(tool.c_str(), tool.c_str(), data.c_str(), static_cast<char*>(nullptr));
        // Runs only when execl failed; the status 127 then stops the test at the assertion on the
        // exit code.
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    // The path must point to the new directory before UD_USE opens the table. lCreate is left out
    // here because the table has to be the one the tool made.
    c_DatP = data;
    ASSERT_GT(UD_USE(true), 0);
    dbe::DBSELECTAREA("UD");
    dbe::ordSetFocus(1);
    // Every right at level 3, each string owned by its record.
    const std::string sys = app::ESYSZR();
    ASSERT_EQ(sys.size(), 100u);
    EXPECT_EQ(sys, "////" + std::string(96, '3'));
    const int area = onUser("SUPV");
    const std::string supv = app::EUSRZR(area);
    EXPECT_EQ(supv, "SUPV" + std::string(96, '3'));
    // An empty string makes istSupAeq decode the rights of the record where the area stands, here
    // SUPV.
    EXPECT_TRUE(app::istSupAeq("", area));
    systemRights(sys);
    loginAs(supv);
    for (int n : {5, 41, 42, 51, 100}) EXPECT_TRUE(app::zErlaubt(n, 3, xb::Value(false))) << n;
}

TEST_F(Permissions, StoredExpressionsCallTheTestsByNameInAnyCase) {
    openUD({{.id = "ANNA", .nr = 1, .plainRights = rights("ANNA", {{51, '3'}, {52, '1'}})}});
    loginAs(rights("ANNA", {{51, '3'}, {52, '1'}}));
    // Lives for the whole test so that the call without a message flag finds its box answered; the
    // two calls with .f. must add none, which leaves one text.
    BoxRecorder answer;
    EXPECT_TRUE(xb::evalText("zErlaubt(51,3,.f.)").logical());
    EXPECT_FALSE(xb::evalText("ZERLAUBT(52,3,.f.)").logical());
    EXPECT_FALSE(xb::evalText("zerlaubt(52,2)").logical());
    EXPECT_EQ(answer.texts.size(), 1u);
    const int area = onUser("ANNA");
    EXPECT_EQ(xb::evalText("rechtud(51, " + std::to_string(area) + ")").num(), 3);
    // The area may be given by alias as well as by number; both lead to Anna's record, where
    // onUser left the area.
    EXPECT_EQ(xb::evalText("RECHTUD(52, \"UD\")").num(), 1);
    // SetUp has already registered the names once, and they must still resolve after a second
    // registration.
    app::registerRightsFunctions();  // again: no harm
    EXPECT_TRUE(xb::evalText("zErlaubt(51,3,.f.)").logical());
}

}  // namespace
}  // namespace pyx::test

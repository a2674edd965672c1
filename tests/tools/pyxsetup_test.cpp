// pyxsetup on real directories: the directory it makes opens table by table
// through the program's own open functions; what it refuses leaves the
// directory exactly as it was.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"
#include "records/counters.h"
#include "records/netvar.h"
#include "records/pack.h"
#include "records/rights.h"
#include "records/sysparam.h"
#include "support/run_tool.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/groups.h"
#include "tables/store.h"
#include "tables/workstation.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;

using Outcome = test::ToolOutcome;

// password nullopt leaves PYX_SUPV_PASSWORD unset.
Outcome runSetup(const std::vector<std::string>& args, const std::optional<std::string>& password) {
    // An empty string sets the variable to nothing, which is a different case from leaving it
    // unset; kRefusals covers both.
    return test::runTool(PYXSETUP_PATH, args, {{"PYX_SUPV_PASSWORD", password}});
}

// What a directory holds: name -> size, modification time and content.
using Snapshot = std::map<std::string, std::string>;
// A missing directory gives the same empty snapshot as one without files, so a test that relies on
// the comparison should first make sure there was something to compare.
Snapshot snapshot(const std::string& dir) {
    Snapshot s;
    std::error_code ec;
    if (!fs::exists(dir, ec)) return s;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        struct stat st {};
        ::stat(e.path().c_str(), &st);
        std::ifstream f(e.path(), std::ios::binary);
        std::stringstream content;
        content << f.rdbuf();
        // The time goes down to the nanosecond, so a file rewritten with the very same bytes still
        // counts as changed.
        s[fs::relative(e.path(), dir).string()] = std::to_string(st.st_size) + "/" +
                                                    std::to_string(st.st_mtim.tv_sec) + "." +
                                                    std::to_string(st.st_mtim.tv_nsec) + "/" + content.str();
    }
    return s;
}

// Prepares only the surroundings. Unlike a fixture that runs the tool, it leaves the data
// directory unmade, so each test decides what pyxsetup finds there: nothing, an empty directory,
// foreign files or a plain file.
class PyxSetup : public ::testing::Test {
protected:
    void SetUp() override {
        // Memory-backed when there: the tool commits every table with fsync.
        const bool shm = ::access("/dev/shm", W_OK) == 0;
        std::string t = (shm ? std::string("/dev/shm") : fs::temp_directory_path().string()) + "/pyxsetupXXXXXX";
        ASSERT_NE(mkdtemp(t.data()), nullptr);
        root = t;
        data = root + "/data";
        xb::compile("1");
        // Records marked as deleted stay hidden while tables are read, both by default and in the
        // current setting, so counts and seeks see live records only.
        dbe::Workspace::defaults().deleted = true;
        dbe::SETDELETED(true);
        saved = c_DatP;
    }
    void TearDown() override {
        dbe::DBCLOSEALL();
        c_DatP = saved;
        // These globals outlive the test and would reach the next one in the same process.
        exclusiv = false;
        setWorkstationCoding({});
        std::error_code ec;
        fs::permissions(root, fs::perms::owner_all, ec);
        fs::remove_all(root, ec);
    }
    std::string root, data, saved;
};

const std::string kPassword = "Zeit-4711";

// Every table of the data directory through its open function, nothing created.
std::vector<std::pair<std::string, std::function<int()>>> openFunctions() {
    const xb::Date today = xb::today();
    const std::string year = std::to_string(xb::dateYear(today));
    // Wraps an open function into a call without arguments, so that tables with and without a year
    // can stand in one list. The inner function captures by value because it is called after this
    // one has returned.
    auto existing = [](int (*use)(bool, const OpenArgs&), std::optional<std::string> base = std::nullopt) {
        return [use, base] {
            OpenArgs a;
            a.cBase = base;
            a.lCreate = false;
            return use(true, a);
        };
    };
    return {
        {"UD_USE", existing(UD_USE)},
        {"GR_USE", existing(GR_USE)},
        {"UW_use", existing(UW_use)},
        {"IZ_USE", existing(IZ_USE)},
        {"FT_USE", existing(FT_USE)},
        {"MO_USE", existing(MO_USE)},
        {"MP_USE", existing(MP_USE)},
        {"NA_USE", existing(NA_USE)},
        {"IN_USE", existing(IN_USE)},
        {"VC_USE", existing(VC_USE)},
        {"PC_use", [] { return PC_use(true); }},
        {"NV_USE", [] { return NV_USE(true); }},
        {"ZE_USE", existing(ZE_USE, year)},
        {"SE_USE", existing(SE_USE, year)},
        {"BZ_USE", existing(BZ_USE, year)},
        {"MK_USE",
         [today] {
             // This table is opened by a date, so it cannot go through the wrapper, which passes
             // text.
             DateOpenArgs a;
             a.cBase = today;
             a.lCreate = false;
             return MK_USE(true, a);
         }},
    };
}

std::string decodedRights(const std::string& coded, const std::string& id) {
    std::string plain;
    // Decodes block by block, ten coded characters at a time, with the two values that belong to
    // the ID. A wrong ID would not give back the expected text, which begins with the ID.
    for (size_t i = 0; i < coded.size(); i += 10) plain += PWDEC(coded.substr(i, 10), STE(id, 1), STE(id, 2));
    return plain;
}

TEST_F(PyxSetup, AnEmptyDirectoryBecomesADataDirectoryTheProgramOpens) {
    fs::create_directory(data);
    const Outcome r = runSetup({data}, kPassword);
    ASSERT_EQ(r.status, 0) << r.err;
    // The password must not show up in the tool's own output, whether as confirmation or in a
    // message.
    EXPECT_EQ(r.out.find(kPassword), std::string::npos);
    EXPECT_EQ(r.err.find(kPassword), std::string::npos);
    // Names starting with .pyxsetup are the tool's working files; none may remain after a
    // successful run. The backward search from position 0 matches only at the start of the name.
    for (const auto& e : fs::directory_iterator(data))
        EXPECT_NE(e.path().filename().string().rfind(".pyxsetup", 0), 0u) << "left behind: " << e.path();

    c_DatP = data + "/";
    for (const auto& [name, open] : openFunctions()) {
        EXPECT_EQ(open(), TOR_OPENED) << name;
        dbe::DBCLOSEAREA();
    }

    // The user table: the system record and the supervisor.
    ASSERT_EQ(UD_USE(true), TOR_OPENED);
    ASSERT_TRUE(dbe::DBSEEK(xb::Value("////"), false));
    // The ID plus 96 digits make 100 characters, ten blocks of ten. The supervisor's record below
    // has the same digits after its own ID.
    EXPECT_EQ(decodedRights(dbe::fieldGet("D").str(), "////"), "////" + std::string(96, '3'));
    ASSERT_TRUE(dbe::DBSEEK(xb::Value("SUPV"), false));
    EXPECT_TRUE(PWSCHK(kPassword, dbe::fieldGet("C").str(), false));
    // One digit off must fail, which shows that the check above did not pass for just any
    // password.
    EXPECT_FALSE(PWSCHK("Zeit-4712", dbe::fieldGet("C").str(), false));
    EXPECT_EQ(decodedRights(dbe::fieldGet("D").str(), "SUPV"), "SUPV" + std::string(96, '3'));
    EXPECT_TRUE(dbe::fieldGet("E").logical());
    // 2147483648 is 2 to the power of 31, the top bit of a 32-bit word: groups are counted from
    // the highest bit down, so group 1 alone gives this number.
    EXPECT_EQ(dbe::fieldGet("A").num(), 2147483648.0);  // group 1
    EXPECT_GT(dbe::fieldGet("B").num(), 0);
    EXPECT_EQ(dbe::LASTREC(), 2);
    // Its counters hand out numbers nobody has.
    OpenArgs y;
    y.cBase = std::to_string(xb::dateYear(xb::today()));
    ASSERT_EQ(BZ_USE(true, y), TOR_OPENED);
    EXPECT_EQ(holeNVar(xb::Value("USERNR")).num(), 2);
    EXPECT_EQ(holeNVar(xb::Value("NR")).num(), 1);
    dbe::DBCLOSEALL();

    // The groups: 128 records, none in use yet.
    ASSERT_EQ(GR_USE(true), TOR_OPENED);
    EXPECT_EQ(dbe::LASTREC(), 128);
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1)) EXPECT_FALSE(dbe::fieldGet("InVw").logical());
    dbe::DBCLOSEALL();

    // The system parameters: one record with the defaults.
    xPWm = 9;
    // Each global first gets a value other than the expected one, such as 1 where 90 must come and
    // 5 where 100 must come. After XVARLOAD a match can then only stem from the stored record, not
    // from what the variable held before.
    xAutoInst = false;
    xz_WfSvTge = 1;
    nPrjBVS = 5;
    xz_BEndZVT = "";
    XVARLOAD();
    EXPECT_EQ(xPWm, 4);
    EXPECT_TRUE(xAutoInst);
    EXPECT_EQ(xz_WfSvTge, 90);
    EXPECT_EQ(nPrjBVS, 100);
    EXPECT_EQ(xz_BEndZVT, "G!6!");
    EXPECT_EQ(NetVar("PRJARS").num(), 99);

    // The workstation registry is empty; the first workstation gets number 1.
    records::registerProgramState();
    ASSERT_EQ(PC1_USE(true, "FIRST"), PC1_REGISTERED);
    EXPECT_EQ(c_HwCod, CODAPN(1));
    PC1_USE(false);

    // The password is nowhere in the clear.
    for (const auto& e : fs::directory_iterator(data)) {
        std::ifstream f(e.path(), std::ios::binary);
        std::stringstream content;
        content << f.rdbuf();
        // Searches the raw bytes of each file, so the text would be found in any field, in unused
        // space or in an index.
        EXPECT_EQ(content.str().find(kPassword), std::string::npos) << e.path();
    }
}

TEST_F(PyxSetup, ASecondRunRefusesAndChangesNothing) {
    ASSERT_EQ(runSetup({data}, kPassword).status, 0);
    const Snapshot before = snapshot(data);
    // Without this, two empty snapshots would count as unchanged.
    ASSERT_FALSE(before.empty());
    // A different password is given on purpose: had the run gone through, the supervisor's record
    // would differ and the snapshots with it.
    const Outcome r = runSetup({data}, "Other-1234");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("already holds tables"), std::string::npos) << r.err;
    EXPECT_EQ(snapshot(data), before);
}

TEST_F(PyxSetup, OneTableFileIsEnoughToRefuse) {
    fs::create_directory(data);
    // The name alone has to be enough. It is in lower case, while the tool writes QVC.DBF, and one
    // letter is no valid table, so neither the case of the name nor the content may let the run
    // through.
    std::ofstream(data + "/qvc.dbf") << "x";
    std::ofstream(data + "/notes.txt") << "kept";
    const Snapshot before = snapshot(data);
    EXPECT_EQ(runSetup({data}, kPassword).status, 1);
    EXPECT_EQ(snapshot(data), before);
}

TEST_F(PyxSetup, OtherFilesInTheDirectoryStay) {
    fs::create_directory(data);
    // A file that is no table neither stops the run nor gets touched by it.
    std::ofstream(data + "/README") << "demo";
    ASSERT_EQ(runSetup({data}, kPassword).status, 0);
    std::ifstream f(data + "/README");
    std::string s;
    f >> s;
    EXPECT_EQ(s, "demo");
}

TEST_F(PyxSetup, AMissingDirectoryIsMadeWithItsParents) {
    // None of the three levels exists beforehand.
    const std::string deep = root + "/a/b/data";
    ASSERT_EQ(runSetup({deep}, kPassword).status, 0);
    EXPECT_TRUE(fs::exists(deep + "/QVC.DBF"));
}

// One case without a usable password; nullopt means the variable is not set at all.
struct Refusal {
    const char* what;
    std::optional<std::string> password;
};
// Each entry fails for one reason only. The one with the tab has ten characters, so its length is
// not the cause, and "Zeit-47" is plain text that is merely too short at seven.
const Refusal kRefusals[] = {
    {"an empty password", std::string()},
    {"no password and no terminal", std::nullopt},
    {"a control character", std::string("ab\tcd-efgh")},
    {"seven characters", std::string("Zeit-47")},
};

TEST_F(PyxSetup, WithoutAUsablePasswordNothingIsMade) {
    fs::create_directory(data);
    for (const Refusal& c : kRefusals) {
        SCOPED_TRACE(c.what);
        const Outcome r = runSetup({data}, c.password);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("password"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_empty(data));
        // A directory that did not exist is not made either.
        EXPECT_EQ(runSetup({root + "/x/y"}, c.password).status, 1);
        // Checks the topmost missing parent: if x is not there, nothing below it was made either.
        EXPECT_FALSE(fs::exists(root + "/x"));
    }
}

TEST_F(PyxSetup, AnUnwritableDirectoryIsRefused) {
    // Root writes anywhere the permissions forbid; /proc refuses even root.
    std::string target = "/proc/self/fdinfo";
    // An ordinary user gets a directory that can be listed but not written. Permissions do not
    // hold root back, so in that case the target stays in /proc, where the kernel itself refuses
    // new files.
    if (geteuid() != 0) {
        fs::create_directory(data);
        fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
        target = data;
    }
    const Outcome r = runSetup({target}, kPassword);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot"), std::string::npos) << r.err;
    if (target == data) {
        // Write permission is given back before the directory is inspected and later removed.
        fs::permissions(data, fs::perms::owner_all);
        EXPECT_TRUE(fs::is_empty(data));
    }
}

TEST_F(PyxSetup, AFileInsteadOfADirectoryIsRefused) {
    std::ofstream(data) << "plain";
    const Outcome r = runSetup({data}, kPassword);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not a directory"), std::string::npos) << r.err;
}

// Options are answered, never taken for a directory name.
TEST_F(PyxSetup, OptionsAreAnsweredAndNoneMakesADirectory) {
    // The tool runs in an empty working directory, so an option mistaken for a relative path would
    // leave a visible trace there. The old working directory comes back at the end, before
    // TearDown removes the one in use.
    const fs::path cwd = fs::current_path();
    fs::create_directory(root + "/cwd");
    fs::current_path(root + "/cwd");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;  // expected in stdout (or "" for nothing in particular)
        const char* err;  // expected in stderr
    };
    // An empty expected text is found at position 0 of any output, so such an entry checks nothing
    // for that stream. The last case also names a data directory, which must not be made once an
    // option is refused.
    const Case cases[] = {
        {{"--help"}, 0, "usage: pyxsetup DATADIR", ""},
        {{"--version"}, 0, "pyxsetup ", ""},
        {{"--frobnicate"}, 2, "", "usage: pyxsetup DATADIR"},
        {{"-x", data}, 2, "", "unknown option -x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Outcome r = runSetup(c.args, kPassword);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    EXPECT_TRUE(fs::is_empty(root + "/cwd"));
    EXPECT_FALSE(fs::exists(data));
    fs::current_path(cwd);
}

TEST_F(PyxSetup, ItNeedsExactlyOneDirectory) {
    // Both too few and too many directories are usage errors with status 2, and neither of two
    // given ones is begun.
    EXPECT_EQ(runSetup({}, kPassword).status, 2);
    EXPECT_EQ(runSetup({data, data}, kPassword).status, 2);
    EXPECT_FALSE(fs::exists(data));
}

// The password asked on a terminal: typed twice, never shown.
class TerminalPassword : public PyxSetup {
protected:
    // Types each line after the prompt that precedes it; gives the exit
    // status and what the terminal showed.
    std::pair<int, std::string> typeOnTerminal(const std::vector<std::string>& lines) {
        int master = -1;
        // The child gets a new pseudo-terminal as its input, output and controlling terminal; the
        // parent holds the other end and plays the user.
        const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            // With the variable set the tool would not ask.
            unsetenv("PYX_SUPV_PASSWORD");
            ::execl(PYXSETUP_PATH, PYXSETUP_PATH, data.c_str(), static_cast<char*>(nullptr));
            // Reached only if the program could not be started. _exit leaves without running the
            // exit handlers copied from the test process, and 127 then shows up as the status.
            _exit(127);
        }
        std::string shown;
        size_t next = 0;
        for (;;) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0) break;  // a guard against hanging, not a timing check
            char buf[512];
            const ssize_t n = ::read(master, buf, sizeof buf);
            // Once the child has closed its side, Linux reports an error here rather than end of
            // file, so both end the loop.
            if (n <= 0) break;
            shown.append(buf, size_t(n));
            // A prompt is recognised by the output ending in ": ". The test looks at all the text
            // so far, so a prompt split over two reads is still found, and each one uses up a
            // single line.
            if (next < lines.size() && shown.size() >= 2 && shown.compare(shown.size() - 2, 2, ": ") == 0) {
                const std::string l = lines[next++] + "\n";
                (void)!::write(master, l.data(), l.size());
            }
        }
        ::close(master);
        // Closing the master has hung up the terminal, which by default ends a tool still waiting
        // for input, so waitpid does not block on it. An end by signal gives -1, which matches no
        // expected status.
        int st = 0;
        waitpid(pid, &st, 0);
        return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, shown};
    }
};

TEST_F(TerminalPassword, TypedTwiceWithoutEcho) {
    auto [status, shown] = typeOnTerminal({kPassword, kPassword});
    ASSERT_EQ(status, 0) << shown;
    EXPECT_NE(shown.find("SUPV"), std::string::npos);
    // The terminal sends echoed input back to the master, so with echo left on the typed password
    // would stand in the collected text.
    EXPECT_EQ(shown.find(kPassword), std::string::npos) << shown;
    c_DatP = data + "/";
    ASSERT_EQ(UD_USE(true), TOR_OPENED);
    ASSERT_TRUE(dbe::DBSEEK(xb::Value("SUPV"), false));
    EXPECT_TRUE(PWSCHK(kPassword, dbe::fieldGet("C").str(), false));
}

TEST_F(TerminalPassword, TwoDifferentEntriesMakeNothing) {
    // The second entry is as long as the first and would be acceptable by itself, so only the
    // difference can be the reason for refusing.
    auto [status, shown] = typeOnTerminal({kPassword, "Zeit-0815"});
    EXPECT_EQ(status, 1) << shown;
    EXPECT_NE(shown.find("differ"), std::string::npos) << shown;
    EXPECT_FALSE(fs::exists(data));
}

}  // namespace
}  // namespace pyx

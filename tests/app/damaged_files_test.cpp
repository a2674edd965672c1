// The real program on copies of a data directory with one file damaged, started
// as a scheduler starts the import (PYX32 /IZ<year>, no display), as a card
// reader's terminal starts the log-off (PYX32 <id>) and as a user starts it
// (no parameter, up to its login dialog). No run ends by a signal: a damaged
// index of a sound table is rebuilt and the run goes on; any other damage ends
// the run with a non-zero status and a message that names the file.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "platform/dbe/dbe.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"
#include "support/damage.h"
#include "support/file_times.h"
#include "support/startup_env.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/store.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;

enum class Mode { Import, LogOff, Start };
const char* modeName(Mode m) { return m == Mode::Import ? "import" : m == Mode::LogOff ? "log-off" : "start"; }

struct Outcome {
    bool signalled = false;
    int signal = 0;
    bool exited = false;
    int status = -1;
    bool login = false;  // the login dialog was shown (then the test ended the run)
    bool endBox = false; // the end message box took the focus (then the test ended the run)
    std::string err;     // standard error
};

std::string bookingLine(const char* ddmmyy, const char* hhmm, char kind, const std::string& card) {
    return std::string("0001") + ddmmyy + hhmm + kind + "00" + xb::padr(card, 8) + "\r\n";
}

// Texts joined one after the other (a python program with paths in it).
std::string joined(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) out.append(p);
    return out;
}

// Runs the program in dir; waits for its end, its login dialog or its end
// message box (at most two minutes, then it counts as hanging).
// logOffUser: the id the log-off is started with.
Outcome runProgram(const std::string& dir, Mode mode, const std::string& logOffUser = "ANNA") {
    const std::string exe = joined({PYX_BINARY_DIR, "/src/main/PYX32"});
    const std::string probe = joined({dir, "focus.txt"});
    int ready[2], err[2];
    if (::pipe(ready) != 0 || ::pipe(err) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        if (::chdir(dir.c_str()) != 0) ::_exit(120);
        ::close(ready[0]);
        ::close(err[0]);
        ::dup2(err[1], 2);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        if (mode == Mode::Import)
            ::unsetenv("QT_QPA_PLATFORM");
        else
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("PYX_READY_FD", std::to_string(ready[1]).c_str(), 1);
        ::setenv("PYX_FOCUS_PROBE", probe.c_str(), 1);
        const char* param = mode == Mode::Import ? "/IZ2025" : mode == Mode::LogOff ? logOffUser.c_str() : nullptr;
        ::execl(exe.c_str(), "PYX32", param, static_cast<char*>(nullptr));
        ::_exit(121);
    }
    ::close(ready[1]);
    ::close(err[1]);
    Outcome o;
    pollfd fds[2] = {{ready[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    bool gone = false;
    int st = 0;
    while (!gone && std::chrono::steady_clock::now() < until) {
        if (::poll(fds, 2, 200) > 0) {
            char buf[4096];
            if (fds[0].fd >= 0 && (fds[0].revents & (POLLIN | POLLHUP))) {
                const ssize_t n = ::read(fds[0].fd, buf, sizeof buf);
                if (n > 0) o.login = true;
                ::close(fds[0].fd);
                fds[0].fd = -1;
                if (o.login) ::kill(pid, SIGKILL);
            }
            if (fds[1].fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
                const ssize_t n = ::read(fds[1].fd, buf, sizeof buf);
                if (n > 0)
                    o.err.append(buf, size_t(n));
                else {
                    ::close(fds[1].fd);
                    fds[1].fd = -1;
                }
            }
        }
        // The focus probe's lines begin with the title of the window that
        // took the focus: the end message box has the end title.
        if (!o.login && !o.endBox) {
            const std::string seen = "\n" + test::fileBytes(probe);
            if (seen.find("\nProgrammende\t") != std::string::npos) {
                o.endBox = true;
                ::kill(pid, SIGKILL);
            }
        }
        gone = ::waitpid(pid, &st, WNOHANG) == pid;
    }
    if (!gone) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &st, 0);
    }
    if (o.login || o.endBox) {
        // What it said before the test ended it.
        for (;;) {
            char buf[4096];
            const ssize_t n = fds[1].fd >= 0 ? ::read(fds[1].fd, buf, sizeof buf) : 0;
            if (n <= 0) break;
            o.err.append(buf, size_t(n));
        }
    }
    for (int fd : {fds[0].fd, fds[1].fd})
        if (fd >= 0) ::close(fd);
    if (o.login || o.endBox) return o;
    o.exited = gone && WIFEXITED(st);
    o.status = o.exited ? WEXITSTATUS(st) : -1;
    o.signalled = gone && WIFSIGNALED(st);
    o.signal = o.signalled ? WTERMSIG(st) : 0;
    return o;
}

// The data directory every case copies: made by the set-up tool, three
// employees with cards, the card-reader log-off switched on.
class DamagedFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        base_ = test::makeDataDir("pyx_damaged_base");
        if (base_.empty()) return;
        const std::string saved = c_DatP;
        c_DatP = base_;
        exclusiv = false;
        xb::compile("1");
        dbe::SETDELETED(true);
        bool ok = UD_USE(true) > 0;
        int b = 1;
        for (const char* id : {"ANNA", "BERT", "CARL"}) {
            ok = ok && ADD_REC(1);
            if (!ok) break;
            dbe::fieldPut("ID", xb::Value(id));
            dbe::fieldPut("B", xb::Value(100 + b));
            dbe::fieldPut("G", xb::Value(std::string("CARD000") + char('0' + b)));
            // cp850, as the program stores texts: "Müller" and so on.
            dbe::fieldPut("NAME", xb::Value(std::string(id) + " M\x81ller"));
            dbe::fieldPut("E", xb::Value(true));
            DBCU();
            ++b;
        }
        dbe::DBCLOSEALL();
        ok = ok && IN_USE(true) > 0 && ADD_REC(1);
        if (ok) {
            dbe::fieldPut("IID", xb::Value("PYX.INI"));
            dbe::fieldPut("IInhalt", xb::Value("[TRM_INIT]\r\nCardLog := .T.\r\n"));
            DBCU();
        }
        // The last record of the store, which a cut short file loses.
        ok = ok && ADD_REC(1);
        if (ok) {
            dbe::fieldPut("IID", xb::Value("LAST.INI"));
            dbe::fieldPut("IInhalt", xb::Value("[LAST]\r\n"));
            DBCU();
        }
        dbe::DBCLOSEALL();
        c_DatP = saved;
        if (!ok) {
            fs::remove_all(base_);
            base_.clear();
        }
    }
    static void TearDownTestSuite() {
        if (!base_.empty()) fs::remove_all(base_);
    }
    void SetUp() override { ASSERT_FALSE(base_.empty()) << "no data directory"; }

    // A copy of the base, with the terminal file the import reads.
    std::string copy(const std::string& name) {
        const std::string dir = fs::temp_directory_path().string() + "/pyx_damaged_" + name + "_" +
                                std::to_string(::getpid()) + "/";
        fs::remove_all(dir);
        fs::copy(base_, dir, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        std::ofstream(dir + "MELDUNG.BDE", std::ios::binary)
            << bookingLine("100325", "0800", 'B', "CARD0002") + bookingLine("100325", "1600", 'A', "CARD0002");
        return dir;
    }

    static std::string base_;
};
std::string DamagedFiles::base_;

// The error log of dir, its pieces joined in the order written.
std::string errorLog(const std::string& dir) {
    std::string out;
    const std::string f = dbe::resolveFile(dir + "ERLOG.DBF");
    if (!fs::exists(f)) return out;
    std::thread([&] {
        dbe::Workspace ws;
        dbe::WorkspaceSwitch sw(ws);
        dbe::DBUSEAREA(true, "", f, "", true, true);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) out += dbe::fieldGet("MELDUNG").str();
        dbe::DBCLOSEALL();
    }).join();
    return out;
}

// What a run did, for the messages of the checks.
std::string said(const Outcome& o) {
    std::string s = o.login ? "login shown" : o.endBox ? "end box shown" : o.signalled ? "signal " + std::to_string(o.signal)
                                            : o.exited    ? "status " + std::to_string(o.status)
                                                          : "hangs";
    return s + "; stderr: " + o.err;
}

TEST_F(DamagedFiles, NoRunEndsByASignalAndEveryFailedRunNamesItsFile) {
    namespace d = test::damage;
    // repairable: the index of a sound table; the run then does what it
    // does undamaged. A table shorter than its count is refused.
    struct Case {
        test::FileDamage damage;
        bool repairable;
    };
    // The bookings of this year, which the log-off writes.
    const std::time_t now = std::time(nullptr);
    const std::string bookingIndex = "QVA" + std::to_string(1900 + std::localtime(&now)->tm_year) + ".NTX";
    const std::vector<Case> cases = {
        {{"root item count", "QVC.NTX", d::rootItemCount}, true},
        {{"root address", "QVC.NTX", d::rootAddress}, true},
        {{"page pointer", "QVC.NTX", d::pagePointer}, true},
        {{"item offset", "QVC.NTX", d::itemOffset}, true},
        {{"key type", "QVC.NTX", d::keyExpression("LTE")}, true},
        {{"root item count", "QVI.NTX", d::rootItemCount}, true},
        {{"root item count", bookingIndex.c_str(), d::rootItemCount}, true},
        {{"item offset", bookingIndex.c_str(), d::itemOffset}, true},
        {{"last record cut short", "QVI.DBF", d::cutShort(3)}, false},
        {{"field name", "QVC.DBF", d::fieldName(2)}, false},
        {{"field name", "PYX.DBF", d::fieldName(1)}, false},
        {{"field name", "QVI.DBF", d::fieldName(2)}, false},
        {{"memo cut after its header", "QVI.DBT", d::memoCut}, false},
        {{"memo header cut", "QVI.DBT", d::memoHeaderCut}, false},
    };
    std::map<Mode, Outcome> sound;
    {
        const std::string dir = copy("sound");
        for (Mode m : {Mode::Import, Mode::LogOff, Mode::Start}) sound[m] = runProgram(dir, m);
        fs::remove_all(dir);
    }
    EXPECT_TRUE(sound[Mode::Import].exited && sound[Mode::Import].status == 0) << said(sound[Mode::Import]);
    EXPECT_TRUE(sound[Mode::LogOff].exited) << said(sound[Mode::LogOff]);
    EXPECT_TRUE(sound[Mode::Start].login) << said(sound[Mode::Start]);

    for (const Case& c : cases) {
        for (Mode m : {Mode::Import, Mode::LogOff, Mode::Start}) {
            SCOPED_TRACE(std::string(c.damage.file) + ", " + c.damage.name + ", " + modeName(m));
            const std::string dir = copy("case");
            ASSERT_TRUE(test::damageFile(dir, c.damage));
            const Outcome o = runProgram(dir, m);
            EXPECT_FALSE(o.signalled) << said(o);
            EXPECT_TRUE(o.exited || o.login || o.endBox) << said(o);
            if (c.repairable) {
                EXPECT_EQ(o.login, sound[m].login) << said(o);
                EXPECT_EQ(o.status, sound[m].status) << said(o);
            } else {
                EXPECT_FALSE(o.login) << said(o);
                // A user sees the box; a run with a parameter ends by itself.
                if (m == Mode::Start)
                    EXPECT_TRUE(o.endBox) << said(o);
                else
                    EXPECT_TRUE(o.exited && o.status != 0) << said(o);
                EXPECT_NE(o.err.find(c.damage.file), std::string::npos) << said(o);
                EXPECT_NE(errorLog(dir).find(c.damage.file), std::string::npos) << errorLog(dir);
            }
            fs::remove_all(dir);
        }
    }
}

// Runs a python3 program (a reader and writer of xBase files that is not
// ours) in dir; its standard output.
std::string python(const std::string& dir, const std::string& program) {
    const std::string file = dir + "other.py";
    test::putFileBytes(file, program);
    std::string out;
    if (FILE* p = ::popen(("/usr/bin/python3 " + file + " 2>&1").c_str(), "r")) {
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// The python part that reads a table's header: its code page, record count,
// lengths and fields (name, offset, width).
const char* const kPythonHeader =
    "import struct, sys\n"
    "def header(d):\n"
    "    n, hl, rl = struct.unpack('<IHH', d[4:12])\n"
    "    cp = {0x02: 'cp850', 0x01: 'cp437', 0x03: 'cp1252'}.get(d[29], 'ascii')\n"
    "    fields, off, p = {}, 1, 32\n"
    "    while d[p] != 0x0D:\n"
    "        name = d[p:p + 11].split(b'\\0')[0].decode('ascii')\n"
    "        w = d[p + 16] + (256 * d[p + 17] if d[p + 11:p + 12] == b'C' else 0)\n"
    "        fields[name] = (off, w)\n"
    "        off, p = off + w, p + 32\n"
    "    return n, hl, rl, cp, fields\n";

// The tables the program made declare their code page: another reader
// decodes the employees' names with umlauts.
TEST_F(DamagedFiles, AnotherReaderDecodesTheEmployeesNamesInTheCodePageTheTableDeclares) {
    const std::string out = python(base_, joined({kPythonHeader, "d = open('", base_, "QVC.DBF', 'rb').read()\n",
        "n, hl, rl, cp, f = header(d)\n"
        "print(d[29])\n"
        "o, w = f['NAME']\n"
        "for i in range(n):\n"
        "    r = d[hl + i * rl:hl + (i + 1) * rl]\n"
        "    name = r[o:o + w].decode(cp).rstrip()\n"
        "    if 'ANNA' in name: print(name)\n"}));
    EXPECT_EQ(out, "2\nANNA Müller\n");
    fs::remove(base_ + "other.py");
}

// Another program renames an employee in place (the id is the key of the
// user table's first index): the log-off by the new id finds the employee.
TEST_F(DamagedFiles, AnEmployeeRenamedInPlaceByAnotherProgramIsFoundByTheLogOff) {
    const std::string soundDir = copy("rename_sound");
    const Outcome sound = runProgram(soundDir, Mode::LogOff, "ANNA");
    fs::remove_all(soundDir);
    ASSERT_TRUE(sound.exited) << said(sound);

    const std::string dir = copy("renamed");
    // The indexes as written a while before the other program's edit.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".NTX")
            ASSERT_TRUE(test::shiftModificationTime(e.path().string(), -5)) << e.path();
    const std::string out = python(dir, joined({kPythonHeader, "f = open('", dir, "QVC.DBF', 'r+b')\n",
        "d = f.read()\n"
        "n, hl, rl, cp, fl = header(d)\n"
        "o, w = fl['ID']\n"
        "for i in range(n):\n"
        "    at = hl + i * rl + o\n"
        "    if d[at:at + 4] == b'ANNA':\n"
        "        f.seek(at)\n"
        "        f.write(b'ANNE')\n"
        "        print(i + 1)\n"
        "f.close()\n"}));
    ASSERT_FALSE(out.empty());
    ASSERT_NE(out.find_first_of("0123456789"), std::string::npos) << out;
    const Outcome renamed = runProgram(dir, Mode::LogOff, "ANNE");
    EXPECT_FALSE(renamed.login) << "the log-off did not find ANNE: " << said(renamed);
    EXPECT_TRUE(renamed.exited) << said(renamed);
    EXPECT_EQ(renamed.status, sound.status) << said(renamed);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace pyx

// The real program started with "/IZ<year>" and no display, on a data
// directory made by the set-up tool: it imports the terminal records and
// ends, saying by its exit status and the error log how the run went.
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/lang/lang.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/progend.h"
#include "records/zebook.h"
#include "support/damage.h"
#include "support/lock_holder.h"
#include "support/program_data.h"
#include "support/program_start.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace pyx {
namespace {

namespace fs = std::filesystem;

std::string rec(const char* ddmmyy, const char* hhmm, char kind, const std::string& card) {
    return std::string("0001") + ddmmyy + hhmm + kind + "00" + xb::padr(card, 8) + "\r\n";
}

// How a start differs from the scheduler's plain one.
struct Launch {
    std::string resources;  // where the program looks for its texts, when given
    rlim_t fileSize = 0;    // a file-size limit, when above 0
    bool keepStderr = false;
};

class ImportStart : public ::testing::Test {
protected:
    void SetUp() override {
        saved = c_DatP;
        data = test::useSetUpDataDir("pyx_iz");
        ASSERT_FALSE(data.empty());
        dbe::SETDELETED(true);
        ASSERT_TRUE(test::addEmployees(test::employeesWithCards({"ANNA", "BERT", "CARL"}), &ud));
    }
    void TearDown() override { test::dropDataDir(data, saved); }
    void file(const std::string& text) { std::ofstream(data + "MELDUNG.BDE", std::ios::binary) << text; }

    // Starts PYX32 with param in the data directory without a display, as a
    // scheduler does; its standard error goes to errPipe when asked.
    pid_t spawn(const std::string& param, const Launch& how = {}) {
        const std::string exe = std::string(PYX_BINARY_DIR) + "/src/main/PYX32";
        int err[2] = {-1, -1};
        if (how.keepStderr && ::pipe(err) != 0) return -1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(data.c_str()) != 0) ::_exit(120);
            if (!how.resources.empty()) ::setenv("PYX_RESOURCES", how.resources.c_str(), 1);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::unsetenv("QT_QPA_PLATFORM");
            if (how.fileSize > 0) {
                rlimit lim{how.fileSize, how.fileSize};
                ::setrlimit(RLIMIT_FSIZE, &lim);
            }
            if (how.keepStderr) {
                ::dup2(err[1], 2);
                ::close(err[0]);
                ::close(err[1]);
            } else {
                int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 2);
            }
            ::execl(exe.c_str(), "PYX32", param.c_str(), static_cast<char*>(nullptr));
            ::_exit(121);
        }
        if (how.keepStderr) {
            ::close(err[1]);
            errPipe = err[0];
        }
        return pid;
    }
    // The exit status, 128 + the signal, or -1 when it had not ended after a
    // minute (then it is killed). Fills stderrText when it was kept.
    int finish(pid_t pid) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int st = 0;
        int result = -1;
        stderrText.clear();
        while (std::chrono::steady_clock::now() < until) {
            if (errPipe >= 0) drainStderr(false);
            if (::waitpid(pid, &st, WNOHANG) == pid) {
                result = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (result == -1) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &st, 0);
        }
        if (errPipe >= 0) drainStderr(true);
        return result;
    }
    void drainStderr(bool toEnd) {
        pollfd p{errPipe, POLLIN, 0};
        char buf[4096];
        while (::poll(&p, 1, toEnd ? 1000 : 0) > 0) {
            const ssize_t n = ::read(errPipe, buf, sizeof buf);
            if (n <= 0) break;
            stderrText.append(buf, size_t(n));
        }
        if (toEnd) {
            ::close(errPipe);
            errPipe = -1;
        }
    }
    int start(const std::string& param, const std::string& resources = {}) {
        return finish(spawn(param, {.resources = resources}));
    }
    std::vector<std::map<std::string, xb::Value>> rows(const std::string& name) {
        std::vector<std::map<std::string, xb::Value>> out;
        const std::string f = dbe::resolveFile(data + name);
        if (!fs::exists(f)) return out;
        std::thread([&] {
            dbe::SETDELETED(true);
            dbe::DBUSEAREA(true, "", f, "", true, true);
            for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
                std::map<std::string, xb::Value> r;
                for (int i = 1; i <= dbe::FCOUNT(); ++i) r[xb::upper(dbe::FIELDNAME(i))] = dbe::FIELDGET(i);
                out.push_back(r);
            }
            dbe::DBCLOSEALL();
        }).join();
        return out;
    }
    std::vector<std::string> bookings() {
        std::vector<std::string> out;
        for (auto& r : rows("QVA2025.DBF")) {
            const std::string a = r.at("A").str(), b = r.at("B").str();
            out.push_back(std::to_string(Udec(a.substr(0, 3))) + " " + xb::dtos(DDEC(a.substr(3, 4))) + " " +
                          ZDEC(a.substr(7, 2)) + "-" + ZDEC(b.substr(4, 2)));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // The bookings' records as a walk of the table finds them and as a walk
    // of its index does, opened as every writer and reader of the year opens
    // them: an index that lost keys shows as a difference.
    std::pair<std::vector<int64_t>, std::vector<int64_t>> bookingRecords() {
        std::vector<int64_t> table, index;
        std::thread([&] {
            dbe::SETDELETED(true);
            dbe::DBUSEAREA(true, "", dbe::resolveFile(data + "QVA2025.DBF"), "", true);
            dbe::ORDLISTADD(dbe::resolveFile(data + "QVA2025.NTX"));
            for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) index.push_back(dbe::RECNO());
            dbe::ordSetFocus(0);
            for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) table.push_back(dbe::RECNO());
            dbe::DBCLOSEALL();
        }).join();
        std::sort(index.begin(), index.end());
        return {table, index};
    }
    std::vector<std::string> errorLog() {
        std::vector<std::string> out;
        for (auto& r : rows("ERLOG.DBF")) out.push_back(xb::rtrim(r.at("MELDUNG").str()));
        return out;
    }
    std::map<std::string, xb::Date> lte() {
        std::map<std::string, xb::Date> out;
        for (auto& r : rows("QVC.DBF")) out[xb::rtrim(r.at("ID").str())] = r.at("LTE").date();
        return out;
    }
    int backups() {
        int n = 0;
        for (auto& e : fs::directory_iterator(data))
            if (e.path().filename().string().rfind("IZ", 0) == 0 && e.path().extension() == ".001") ++n;
        return n;
    }
    // The title the log entries begin with, in the program's language.
    std::string title() {
        lang::setLanguageDir(std::string(PYX_SOURCE_DIR) + "/resources/lang");
        c_LangDll = "ZELng_DE.DLL";
        LangDllLoad();
        return llr("Z3RT01") + " : ";
    }

    std::string data, saved;
    int ud = 0;
    int errPipe = -1;
    std::string stderrText;
};

TEST_F(ImportStart, AFaultFreeRunBooksLogsNothingAndEndsWithStatusZero) {
    file(rec("100325", "0800", 'B', "CARD0001") + rec("100325", "1600", 'A', "CARD0001") +
         rec("100325", "0900", 'B', "CARD0002") + rec("110325", "0700", 'B', "CARD0003") +
         rec("110325", "1200", 'A', "CARD0003"));
    EXPECT_EQ(start("/IZ2025"), 0);
    EXPECT_EQ(bookings(), (std::vector<std::string>{"101 20250310 08:00-16:00", "102 20250310 09:00-  :  ",
                                                    "103 20250311 07:00-12:00"}));
    EXPECT_EQ(backups(), 1);
    EXPECT_FALSE(fs::exists(data + "MELDUNG.BDE"));
    auto l = lte();
    EXPECT_EQ(l["ANNA"], xb::makeDate(2025, 3, 10));
    EXPECT_EQ(l["BERT"], xb::makeDate(2025, 3, 10));
    EXPECT_EQ(l["CARL"], xb::makeDate(2025, 3, 11));
    EXPECT_TRUE(errorLog().empty());
}

// The import takes "/iz" in any case; without a display the start must too.
TEST_F(ImportStart, ALowerCaseParameterRunsWithoutADisplayToo) {
    file(rec("100325", "0800", 'B', "CARD0001") + rec("100325", "1600", 'A', "CARD0001"));
    EXPECT_EQ(start("/iz2025"), 0);
    EXPECT_EQ(bookings(), (std::vector<std::string>{"101 20250310 08:00-16:00"}));
    EXPECT_EQ(lte()["ANNA"], xb::makeDate(2025, 3, 10));
    EXPECT_TRUE(errorLog().empty());
}

// Without its language files the start would show a box nobody can answer
// there: the run goes on and books.
TEST_F(ImportStart, MissingLanguageFilesStopNoRunWithoutADisplay) {
    file(rec("100325", "0800", 'B', "CARD0001") + rec("100325", "1600", 'A', "CARD0001"));
    const std::string empty = data + "noresources";
    fs::create_directory(empty);
    EXPECT_EQ(start("/IZ2025", empty), 0);
    EXPECT_EQ(bookings(), (std::vector<std::string>{"101 20250310 08:00-16:00"}));
}

TEST_F(ImportStart, FaultsLeaveOneLogEntryThatBeginsWithTheTitle) {
    file(rec("100325", "0800", 'B', "NOBODY") + rec("100325", "0800", 'B', "CARD0001"));
    EXPECT_EQ(start("/IZ2025"), 0);  // an unknown card is no write fault
    const auto log = errorLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].rfind(title(), 0), 0u) << log[0];
    size_t starts = 0;
    for (auto& e : log) starts += e.rfind(title(), 0) == 0;
    EXPECT_EQ(starts, 1u);
    EXPECT_EQ(bookings(), (std::vector<std::string>{"101 20250310 08:00-  :  "}));
}

// Another workstation holds the booking the import must close: the row is
// kept for the next run (status 2, logged), the program does not hang, and
// the next run, with the lock gone, books it.
TEST_F(ImportStart, ABookingLockedElsewhereIsKeptForTheNextRunWithoutAHang) {
    int ze = 0;
    OpenArgs z;
    z.cBase = "2025";
    z.nArea = &ze;
    ASSERT_GT(ZE_USE(true, z), 0);
    ASSERT_TRUE(ADD_REC(1));
    ASSERT_TRUE(ZE_WRREC(true, {.user = xb::Value(101.0), .date = xb::Value(xb::makeDate(2025, 3, 10)),
                                .start = xb::Value("08:00"), .subject = xb::Value(10.0)}));
    DBCU();
    dbe::DBCLOSEALL();
    int hold[2], go[2];
    ASSERT_EQ(::pipe(hold), 0);
    ASSERT_EQ(::pipe(go), 0);
    const std::string f = dbe::resolveFile(data + "QVA2025.DBF");
    const pid_t holder = ::fork();
    if (holder == 0) {
        dbe::DBUSEAREA(true, "", f, "", true, false);
        dbe::DBGOTO(1);
        char c = dbe::RLOCK() ? 'H' : 'F';
        (void)!::write(hold[1], &c, 1);
        (void)!::read(go[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(hold[0], &c, 1), 1);
    ASSERT_EQ(c, 'H');
    file(rec("100325", "1600", 'A', "CARD0001") + rec("100325", "0900", 'B', "CARD0002"));
    const int status = start("/IZ2025");
    (void)!::write(go[1], "g", 1);
    ::waitpid(holder, nullptr, 0);
    for (int fd : {hold[0], hold[1], go[0], go[1]}) ::close(fd);
    EXPECT_EQ(status, records::kExitKept);
    const auto log = errorLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].rfind(title(), 0), 0u) << log[0];
    EXPECT_EQ(bookings(), (std::vector<std::string>{"101 20250310 08:00-  :  ", "102 20250310 09:00-  :  "}));

    EXPECT_EQ(start("/IZ2025"), records::kExitOk);
    EXPECT_EQ(bookings(), (std::vector<std::string>{"101 20250310 08:00-16:00", "102 20250310 09:00-  :  "}));
}

// ---- Runs that end before their time ------------------------------------------------------------

// The records count of a table's header, 0 while the file is not there.
int64_t headerCount(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    unsigned char b[4] = {};
    const bool ok = ::pread(fd, b, 4, 4) == 4;
    ::close(fd);
    return ok ? int64_t(b[0]) | int64_t(b[1]) << 8 | int64_t(b[2]) << 16 | int64_t(b[3]) << 24 : 0;
}

std::string ddmmyy(xb::Date d) {
    const std::string s = xb::dtos(d);
    return s.substr(6, 2) + s.substr(4, 2) + s.substr(2, 2);
}

// A day of the three users at the terminal: come at 08:00, go at 16:00.
// Adds the bookings it must make to expected.
std::string workday(xb::Date d, std::vector<std::string>& expected) {
    std::string text;
    for (int card = 1; card <= 3; ++card) {
        const std::string c = "CARD000" + std::to_string(card);
        text += rec(ddmmyy(d).c_str(), "0800", 'B', c) + rec(ddmmyy(d).c_str(), "1600", 'A', c);
        expected.push_back(std::to_string(100 + card) + " " + xb::dtos(d) + " 08:00-16:00");
    }
    return text;
}

// A terminal adds its lines to the file, whether the import took the last one or not.
void terminalAdds(const std::string& data, const std::string& text) {
    std::ofstream(data + "MELDUNG.BDE", std::ios::binary | std::ios::app) << text;
}

int runMarkers(const std::string& data) {
    int n = 0;
    for (auto& e : fs::directory_iterator(data)) n += e.path().filename().string().ends_with(".RUN");
    return n;
}

// An import killed at any moment and started again books every terminal
// line once: the next run takes up what the killed one left.
TEST_F(ImportStart, AnImportKilledAtRandomMomentsBooksEveryLineExactlyOnceWhenRunAgain) {
    const std::string ze = dbe::resolveFile(data + "QVA2025.DBF");
    std::mt19937 rng(20250310);
    std::vector<std::string> expected;
    int kills = 0, ended = 0;
    xb::Date day = xb::makeDate(2025, 1, 6);
    for (int round = 0; kills < 24 && round < 120; ++round) {
        std::string text;
        for (int k = 0; k < 4; ++k, day = xb::Date{day.jd + 1}) text += workday(day, expected);
        terminalAdds(data, text);
        // The moment: once the file has moved to its backup (while it is
        // staged), or once some bookings of this run are in the table.
        const int64_t before = headerCount(ze);
        const bool atTheMove = rng() % 4 == 0;
        const int64_t target = before + 1 + int64_t(rng() % 16);
        const pid_t pid = spawn("/IZ2025");
        ASSERT_GT(pid, 0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int st = 0;
        bool killed = false, exited = false;
        while (!exited && !killed) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "round " << round;
            if (::waitpid(pid, &st, WNOHANG) == pid) {
                exited = true;
            } else if (atTheMove ? !fs::exists(data + "MELDUNG.BDE") : headerCount(ze) >= target) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &st, 0);
                killed = WIFSIGNALED(st);
                exited = !killed;
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        if (killed) {
            ++kills;
        } else {
            ++ended;
            ASSERT_TRUE(WIFEXITED(st)) << "round " << round << " signal " << WTERMSIG(st);
            EXPECT_EQ(WEXITSTATUS(st), 0) << "round " << round;
        }
    }
    ASSERT_GE(kills, 20) << ended << " runs ended by themselves";
    EXPECT_EQ(start("/IZ2025"), 0);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(bookings(), expected);
    EXPECT_EQ(runMarkers(data), 0);

    // Another reader of the table, by its header layout alone, sees the same
    // records the engine does.
    std::vector<std::string> engine;
    for (auto& r : rows("QVA2025.DBF")) {
        std::string hex;
        char h[3];
        for (unsigned char ch : r.at("A").str() + r.at("B").str()) {
            std::snprintf(h, sizeof h, "%02x", ch);
            hex += h;
        }
        engine.push_back(hex);
    }
    std::sort(engine.begin(), engine.end());
    const std::string script =
        "import struct,sys\n"
        "d=open(sys.argv[1],'rb').read()\n"
        "n,hl,rl=struct.unpack('<IHH',d[4:12])\n"
        "f=[];o=1;p=32\n"
        "while d[p]!=13:\n"
        " nm=d[p:p+11].split(b'\\0')[0].decode();w=d[p+16];f.append((nm.upper(),o,w));o+=w;p+=32\n"
        "pos={nm:(o,w) for nm,o,w in f}\n"
        "out=[]\n"
        "for i in range(n):\n"
        " r=d[hl+i*rl:hl+(i+1)*rl]\n"
        " if r[0:1]==b'*':continue\n"
        " out.append((r[pos['A'][0]:pos['A'][0]+pos['A'][1]]+r[pos['B'][0]:pos['B'][0]+pos['B'][1]]).hex())\n"
        "print('\\n'.join(sorted(out)))\n";
    const std::string py = data + "read.py";
    std::ofstream(py) << script;
    FILE* p = ::popen(("python3 '" + py + "' '" + ze + "'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::vector<std::string> other;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) {
        std::string l(buf);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        if (!l.empty()) other.push_back(l);
    }
    EXPECT_EQ(::pclose(p), 0);
    EXPECT_EQ(other, engine);
    EXPECT_EQ(other.size(), expected.size());
}

// The backup put back as the input by hand: nothing is booked twice, and
// the log says how many lines were booked already.
TEST_F(ImportStart, TheSameFileImportedTwiceBooksNothingTwice) {
    const std::string t = title();
    std::vector<std::string> expected;
    const std::string text = workday(xb::makeDate(2025, 3, 10), expected) + workday(xb::makeDate(2025, 3, 11), expected);
    file(text);
    EXPECT_EQ(start("/IZ2025"), 0);
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(bookings(), expected);
    EXPECT_TRUE(errorLog().empty());

    file(text);
    EXPECT_EQ(start("/IZ2025"), 0);
    EXPECT_EQ(bookings(), expected);
    const auto log = errorLog();
    const std::string said = llr("Z3RT12") + ": 12";
    EXPECT_NE(std::find(log.begin(), log.end(), said), log.end()) << (log.empty() ? "" : log.back());

    // Again with a new day: the known lines are counted, the new ones booked.
    std::vector<std::string> more = expected;
    file(text + workday(xb::makeDate(2025, 3, 12), more));
    EXPECT_EQ(start("/IZ2025"), 0);
    std::sort(more.begin(), more.end());
    EXPECT_EQ(bookings(), more);
    const auto after = errorLog();
    EXPECT_EQ(std::count(after.begin(), after.end(), said), 2);
}

std::string logText(const std::vector<std::string>& log) {
    std::string all;
    for (const auto& l : log) all += l;  // a long text goes into the log record by record
    return all;
}

// The size of the data directory's largest table file of the year.
off_t largestBookingFile(const std::string& data) {
    off_t n = 0;
    for (auto& e : fs::directory_iterator(data)) {
        const std::string name = xb::upper(e.path().filename().string());
        if (name.find("2025") != std::string::npos) n = std::max(n, off_t(e.file_size()));
    }
    return n;
}

// A write that fails ends the run with its report and a non-zero status,
// never by a signal; a later run with room books the rest exactly once.
TEST_F(ImportStart, AFullDiskEndsTheRunWithItsReportAndTheNextRunBooksTheRest) {
    struct Case {
        const char* name;
        bool tmpfs;  // a small file system of its own (needs root), else a file-size limit
        int before;  // days booked first, so that the tables are large
        int days;    // of the file that does not fit
    };
    for (const Case& c : {Case{"file-size limit", false, 240, 30}, Case{"full file system", true, 120, 60}}) {
        SCOPED_TRACE(c.name);
        if (c.tmpfs && ::geteuid() != 0) continue;
        // The data directory moves onto a file system of 2 MiB, and back at the end.
        struct SmallFs {
            std::string& data;
            std::string home, mount;
            ~SmallFs() {
                if (mount.empty()) return;
                data = home;
                if (std::system(("umount '" + mount + "'").c_str()) == 0) fs::remove(mount);
            }
        } small{data, data, {}};
        if (c.tmpfs) {
            const std::string at = data.substr(0, data.size() - 1) + "_fs";
            fs::create_directory(at);
            if (std::system(("mount -t tmpfs -o size=2m tmpfs '" + at + "' 2>/dev/null").c_str()) != 0) {
                // Root without the right to mount (a container): the limit above stands for it.
                fs::remove(at);
                std::printf("no tmpfs could be mounted here; the file-size limit case stands alone\n");
                continue;
            }
            small.mount = at;
            fs::copy(data, at, fs::copy_options::recursive);
            data = at + "/";
        }
        std::vector<std::string> expected;
        std::string text;
        xb::Date day = xb::makeDate(2025, 1, 6);
        for (int k = 0; k < c.before; ++k, day = xb::Date{day.jd + 1}) text += workday(day, expected);
        file(text);
        ASSERT_EQ(start("/IZ2025"), 0);
        text.clear();
        for (int k = 0; k < c.days; ++k, day = xb::Date{day.jd + 1}) text += workday(day, expected);
        file(text);
        std::string filler;
        Launch how{.keepStderr = true};
        if (c.tmpfs) {
            // Room for some of the bookings, not for all (the staging is elsewhere).
            filler = data + "filler";
            struct statvfs sv {};
            ASSERT_EQ(::statvfs(data.c_str(), &sv), 0);
            const off_t room = off_t(sv.f_bavail) * off_t(sv.f_frsize) - 4096;
            ASSERT_GT(room, 0);
            std::ofstream(filler, std::ios::binary) << std::string(size_t(room), 'x');
        } else {
            // The staging fits, the booking tables cannot grow.
            how.fileSize = rlim_t(largestBookingFile(data));
        }
        const int status = finish(spawn("/IZ2025", how));
        EXPECT_GT(status, 0);
        EXPECT_LT(status, 128) << "ended by signal " << status - 128;
        const auto log = errorLog();
        const bool logged = std::any_of(log.begin(), log.end(),
                                        [](const std::string& l) { return l.find("write error") != std::string::npos; });
        const bool said = stderrText.find("write error") != std::string::npos;
        EXPECT_TRUE(logged || said) << stderrText;
        // Make room and run again: the lines not reached are kept, no faults.
        EXPECT_EQ(status, records::kExitNoRoom);
        const std::string report = logText(log) + stderrText;
        EXPECT_NE(report.find("Nicht erreicht"), std::string::npos) << report;
        EXPECT_EQ(report.find("FEHLER"), std::string::npos) << report;
        EXPECT_LT(bookings().size(), expected.size());  // it did stop short
        EXPECT_EQ(runMarkers(data), 1);

        if (!filler.empty()) fs::remove(filler);
        // The index the failed run wrote last is not trusted as it stands.
        const auto [table, index] = bookingRecords();
        EXPECT_EQ(index, table);
        EXPECT_EQ(start("/IZ2025"), 0);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(bookings(), expected);
        const auto [tableAfter, indexAfter] = bookingRecords();
        EXPECT_EQ(indexAfter, tableAfter);
        EXPECT_EQ(runMarkers(data), 0);
        if (!c.tmpfs) {
            // The next case starts from an empty year.
            for (auto& e : fs::directory_iterator(data)) {
                const std::string n = xb::upper(e.path().filename().string());
                if (n.rfind("QVA2025", 0) == 0 || n.rfind("QVG2025", 0) == 0 || n.rfind("IZ2", 0) == 0 ||
                    n.rfind("ERLOG", 0) == 0)
                    fs::remove(e.path());
            }
        }
    }
}

// A FIFO would block the run in its open, a link to /dev/zero would never
// end it: both are refused at once, with the cause in the log.
TEST_F(ImportStart, OnlyARegularFileIsRead) {
    const std::string t = title();
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    const std::vector<Case> cases = {
        {"FIFO", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0666), 0); }},
        {"link to /dev/zero", [](const std::string& f) { fs::create_symlink("/dev/zero", f); }},
        {"directory", [](const std::string& f) { fs::create_directory(f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = data + "MELDUNG.BDE";
        c.make(input);
        const size_t logBefore = errorLog().size();
        EXPECT_EQ(start("/IZ2025"), 1);  // -1 would be a run that hung
        const auto log = errorLog();
        ASSERT_GT(log.size(), logBefore);
        EXPECT_NE(log[logBefore].find(llr("Z3RT14")), std::string::npos) << log[logBefore];
        EXPECT_TRUE(fs::exists(fs::symlink_status(input)));  // left where it is
        EXPECT_EQ(backups(), 0);
        EXPECT_TRUE(bookings().empty());
        fs::remove(input);
    }
}

// ---- What a run could not book it keeps, and says so -------------------------------------------

// Text after the last CR LF is no line the run read: kept with the backup
// for the next run, said in the log, status 2. Once the line is whole (the
// terminal finished writing it) the next run books it and the backup's run
// ends; a file with LF alone stays kept, every run, until it is mended.
TEST_F(ImportStart, TextAfterTheLastLineEndIsKeptForTheNextRunAndSaid) {
    const std::string t = title();
    struct Case {
        const char* name;
        std::string text;                  // the file the terminal left
        std::vector<std::string> booked;   // after the first run
        std::string rest;                  // what completes it later, appended to the backup
        std::vector<std::string> after;    // after the next run
        int nextStatus;
        int firstStatus = records::kExitKept;
    };
    const std::string last = rec("100325", "1600", 'A', "CARD0001");
    const std::string lfOnly = std::string("0001100325") + "0800B00CARD0001\n" + "0001100325" + "1600A00CARD0001\n";
    const std::vector<Case> cases = {
        {"no CR LF after the last line", rec("100325", "0800", 'B', "CARD0001") + last.substr(0, last.size() - 2),
         {"101 20250310 08:00-  :  "}, "\r\n", {"101 20250310 08:00-16:00"}, records::kExitOk},
        {"a line cut short", rec("100325", "0800", 'B', "CARD0001") + last.substr(0, 12),
         {"101 20250310 08:00-  :  "}, last.substr(12), {"101 20250310 08:00-16:00"}, records::kExitOk},
        // LF alone ends no line a terminal wrote: kept until it is repaired.
        {"LF line ends", lfOnly, {}, "", {}, records::kExitError, records::kExitError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto& e : fs::directory_iterator(data)) {
            const std::string n = xb::upper(e.path().filename().string());
            if (n.rfind("QVA2025", 0) == 0 || n.rfind("IZ2", 0) == 0 || n.rfind("ERLOG", 0) == 0) fs::remove(e.path());
        }
        file(c.text);
        EXPECT_EQ(start("/IZ2025"), c.firstStatus);
        EXPECT_EQ(bookings(), c.booked);
        EXPECT_EQ(runMarkers(data), 1);
        std::string backup;
        for (auto& e : fs::directory_iterator(data))
            if (const std::string n = e.path().filename().string(); n.rfind("IZ2", 0) == 0 && !n.ends_with(".RUN"))
                backup = n;
        ASSERT_FALSE(backup.empty());
        const std::string said = logText(errorLog());
        EXPECT_NE(said.find("CR LF"), std::string::npos) << said;
        EXPECT_NE(said.find(backup), std::string::npos) << said;

        std::ofstream(data + backup, std::ios::binary | std::ios::app) << c.rest;
        EXPECT_EQ(start("/IZ2025"), c.nextStatus);
        EXPECT_EQ(bookings(), c.after);
        EXPECT_EQ(runMarkers(data), c.nextStatus == records::kExitOk ? 0 : 1);
    }
}

// Puts the definition of the terminal import into the template store.
void storeDefinition(const std::string& data, const std::string& control) {
    std::thread([&] {
        dbe::DBUSEAREA(true, "", dbe::resolveFile(data + "QVI.DBF"), "INX", false, false);
        dbe::DBAPPEND();
        dbe::fieldPut("IID", xb::Value("ZBU.IDD"));
        dbe::fieldPut("IInhalt", xb::Value::memo("[STEUERUNG]\r\n" + control + "\r\n\r\n[FELDER]\r\n"));
        dbe::DBCOMMIT();
        dbe::DBCLOSEALL();
    }).join();
}

// Drops the definition storeDefinition put into the template store.
void dropDefinition(const std::string& data) {
    std::thread([&] {
        dbe::DBUSEAREA(true, "", dbe::resolveFile(data + "QVI.DBF"), "INX", false, false);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            if (xb::rtrim(dbe::fieldGet("IID").str()) == "ZBU.IDD") dbe::DBDELETE();
        dbe::DBCOMMIT();
        dbe::DBCLOSEALL();
    }).join();
}

// A definition the run cannot follow would book nothing and end 0: it is
// refused, status 1, naming the definition and the setting, the file left.
TEST_F(ImportStart, ADefinitionItCannotFollowIsRefusedNamingTheSetting) {
    struct Case {
        const char* control;
        const char* setting;
    };
    for (const Case& c : {Case{"ix_Bedingung:=\"substr(Datensatz,1,4)\"", "ix_Bedingung"},
                          Case{"ix_Bedingung:=5", "ix_Bedingung"}, Case{"ix_Modus:=99", "ix_Modus"},
                          Case{"ix_Modus:=\"1\"", "ix_Modus"},
                          // Conditions that fail on every line, and one that skips every line.
                          Case{"ix_Bedingung:=\"Datensatz = 1\"", "ix_Bedingung"},
                          Case{"ix_Bedingung:=\"NOSUCHFUNCTION(Datensatz)\"", "ix_Bedingung"},
                          Case{"ix_Bedingung:=.F.", "ix_Bedingung"},
                          Case{"ixUserID:=\"NOSUCHFUNCTION(Datensatz)\"", "ixUserID"}}) {
        SCOPED_TRACE(c.control);
        storeDefinition(data, c.control);
        const std::string text = rec("100325", "0800", 'B', "CARD0001");
        file(text);
        const size_t before = errorLog().size();
        EXPECT_EQ(start("/IZ2025"), records::kExitFailed);
        const auto log = errorLog();
        const std::string said = logText(std::vector<std::string>(log.begin() + long(std::min(before, log.size())), log.end()));
        EXPECT_NE(said.find("ZBU.IDD"), std::string::npos) << said;
        EXPECT_NE(said.find(c.setting), std::string::npos) << said;
        EXPECT_EQ(backups(), 0);
        std::ifstream in(data + "MELDUNG.BDE", std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), text);
        EXPECT_TRUE(bookings().empty());
        dropDefinition(data);
    }
    // The store without it again: the defaults book the file.
    EXPECT_EQ(start("/IZ2025"), records::kExitOk);
    EXPECT_EQ(bookings(), (std::vector<std::string>{"101 20250310 08:00-  :  "}));
}

// A marker of another user's (0600) cannot be opened: the run ends 1
// naming it, reads nothing and moves nothing; the old backup comes first.
TEST_F(ImportStart, AMarkerTheRunCannotOpenEndsTheRunNamingIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no user nobody here";
    const std::string backup = data + "IZ250309.001";
    std::ofstream(backup, std::ios::binary) << rec("090325", "0800", 'B', "CARD0001");
    std::ofstream(backup + ".RUN");
    ::chmod((backup + ".RUN").c_str(), 0600);
    const std::string text = rec("100325", "0800", 'B', "CARD0002");
    file(text);
    for (auto& e : fs::recursive_directory_iterator(data))
        if (e.path().filename() != "IZ250309.001.RUN") (void)!::chown(e.path().c_str(), nobody->pw_uid, nobody->pw_gid);
    (void)!::chown(data.c_str(), nobody->pw_uid, nobody->pw_gid);
    const test::ProgramRun r =
        test::startProgram(data, {"/IZ2025"}, {.runAs = std::make_pair(nobody->pw_uid, nobody->pw_gid)});
    EXPECT_EQ(r.status, records::kExitFailed) << r.err;
    const std::string said = logText(errorLog()) + r.err;
    EXPECT_NE(said.find("IZ250309.001.RUN"), std::string::npos) << said;
    EXPECT_TRUE(bookings().empty());
    std::ifstream in(data + "MELDUNG.BDE", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), text);

    // Readable again: the old backup, then the new file.
    (void)!::chown((backup + ".RUN").c_str(), nobody->pw_uid, nobody->pw_gid);
    const test::ProgramRun again =
        test::startProgram(data, {"/IZ2025"}, {.runAs = std::make_pair(nobody->pw_uid, nobody->pw_gid)});
    EXPECT_EQ(again.status, records::kExitOk) << again.err;
    EXPECT_EQ(bookings(), (std::vector<std::string>{"101 20250309 08:00-  :  ", "102 20250310 08:00-  :  "}));
}

// The import that finds another running on its data directory leaves its
// file alone and ends 6; the one running books the older backup first, and
// the next run the newer file, so a leave never comes before its arrival.
TEST_F(ImportStart, ASecondImportWhileOneRunsEndsBusyWithItsFileUntouched) {
    file(rec("100325", "0800", 'B', "CARD0001") + rec("100325", "0900", 'B', "CARD0002"));
    // The first run waits for Anna, whom this process holds.
    int ud = 0;
    OpenArgs u;
    u.nArea = &ud;
    ASSERT_GT(UD_USE(true, u), 0);
    dbe::ordSetFocus(1);
    ASSERT_TRUE(dbe::DBSEEK(xb::Value("ANNA"), false));
    auto held = std::make_unique<EmployeeBookingLock>(xb::Value(ud));
    ASSERT_TRUE(held->held());
    const pid_t first = spawn("/IZ2025");
    ASSERT_GT(first, 0);
    // Running: its file has moved to the backup.
    while (fs::exists(data + "MELDUNG.BDE")) ASSERT_EQ(::waitpid(first, nullptr, WNOHANG), 0) << "ended early";
    const std::string newer = rec("100325", "1600", 'A', "CARD0001") + rec("100325", "1700", 'A', "CARD0002");
    file(newer);
    EXPECT_EQ(start("/IZ2025"), records::kExitBusy);
    std::ifstream in(data + "MELDUNG.BDE", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), newer);
    EXPECT_EQ(finish(first), records::kExitKept);
    held.reset();
    dbe::DBCLOSEALL();
    EXPECT_EQ(bookings(), (std::vector<std::string>{"102 20250310 09:00-  :  "}));
    EXPECT_EQ(start("/IZ2025"), records::kExitOk);
    EXPECT_EQ(bookings(), (std::vector<std::string>{"101 20250310 08:00-16:00", "102 20250310 09:00-17:00"}));
    EXPECT_EQ(runMarkers(data), 0);
}

// Two imports started at once on one file: each books or finds the other
// running (never "cannot be backed up"), and every line is booked once.
TEST_F(ImportStart, TwoImportsStartedAtOnceBookEveryLineOnceAndNeitherFails) {
    std::vector<std::string> expected;
    xb::Date day = xb::makeDate(2025, 2, 3);
    for (int round = 0; round < 6; ++round) {
        std::string text;
        for (int k = 0; k < 3; ++k, day = xb::Date{day.jd + 1}) text += workday(day, expected);
        terminalAdds(data, text);
        const pid_t a = spawn("/IZ2025"), b = spawn("/IZ2025");
        const int sa = finish(a), sb = finish(b);
        for (int st : {sa, sb})
            EXPECT_TRUE(st == records::kExitOk || st == records::kExitBusy) << "round " << round << ": " << st;
    }
    EXPECT_EQ(start("/IZ2025"), records::kExitOk);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(bookings(), expected);
    EXPECT_EQ(runMarkers(data), 0);
    for (const auto& l : errorLog()) EXPECT_EQ(l.find("gesichert werden"), std::string::npos) << l;
}

// A booking table whose header is damaged: the run ends 3 (repair it),
// its log names the table and the cause, and the terminal file stays.
TEST_F(ImportStart, ADamagedBookingTableEndsTheRunNamingTheTable) {
    file(rec("100325", "0800", 'B', "CARD0001"));
    ASSERT_EQ(start("/IZ2025"), records::kExitOk);
    const std::string ze = dbe::resolveFile(data + "QVA2025.DBF");
    std::string bytes = test::fileBytes(ze);
    ASSERT_GT(bytes.size(), 12u);
    test::damage::wr16(bytes, 10, 0x7FFF);  // a record length beyond the file
    test::putFileBytes(ze, bytes);
    const std::string text = rec("100325", "1600", 'A', "CARD0001");
    file(text);
    const size_t before = errorLog().size();
    EXPECT_EQ(start("/IZ2025"), records::kExitError);
    const auto log = errorLog();
    const std::string said = logText(std::vector<std::string>(log.begin() + long(std::min(before, log.size())), log.end()));
    EXPECT_NE(said.find("QVA2025"), std::string::npos) << said;
    std::ifstream in(data + "MELDUNG.BDE", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), text);
}

// The system-parameter table damaged as a torn write or a bad disk leaves
// it: the run refuses at once with status 3 (repair it), naming the table
// and the cause, books nothing and keeps the terminal's lines, which a run
// after the repair books.
TEST_F(ImportStart, ADamagedSystemParameterTableIsRefusedNamingItAndTheLinesStay) {
    const std::string qvx = dbe::resolveFile(data + "QVX.DBF");
    const std::string sound = test::fileBytes(qvx);
    ASSERT_GT(sound.size(), 64u);
    const test::FileDamage damages[] = {
        {"zeroed record", "QVX.DBF", test::damage::recordZeroed(1)},
        {"garbage in the record", "QVX.DBF", test::damage::recordGarbage(1)},
        {"cut inside the record", "QVX.DBF", test::damage::cutInsideRecord(1)},
        {"zeroed header", "QVX.DBF", test::damage::headerZeroed(32)},
    };
    for (const test::FileDamage& d : damages) {
        SCOPED_TRACE(d.name);
        test::putFileBytes(qvx, sound);
        const std::string text = rec("100325", "0800", 'B', "CARD0001") + rec("100325", "1600", 'A', "CARD0001");
        file(text);
        ASSERT_TRUE(test::damageFile(data, {d.name, fs::path(qvx).filename().c_str(), d.apply}));
        const size_t before = errorLog().size();
        const int status = finish(spawn("/IZ2025", {.keepStderr = true}));
        EXPECT_EQ(status, records::kExitError) << stderrText;
        const auto log = errorLog();
        const std::string said =
            logText(std::vector<std::string>(log.begin() + long(std::min(before, log.size())), log.end())) +
            stderrText;
        EXPECT_NE(xb::upper(said).find("QVX.DBF"), std::string::npos) << said;
        EXPECT_EQ(said.find("Abrechnungsperiode"), std::string::npos) << said;
        EXPECT_TRUE(bookings().empty());
        // The lines wait: in the terminal file, or in a backup its marker keeps.
        const bool inFile = test::fileBytes(data + "MELDUNG.BDE") == text;
        EXPECT_TRUE(inFile || runMarkers(data) == 1) << "the terminal's lines are gone";

        test::putFileBytes(qvx, sound);
        EXPECT_EQ(start("/IZ2025"), records::kExitOk);
        EXPECT_EQ(bookings(), std::vector<std::string>{"101 20250310 08:00-16:00"});
        EXPECT_EQ(runMarkers(data), 0);
        for (auto& e : fs::directory_iterator(data)) {
            const std::string n = xb::upper(e.path().filename().string());
            if (n.rfind("QVA2025", 0) == 0 || n.rfind("IZ2", 0) == 0) fs::remove(e.path());
        }
    }
}

// The booking index gone and no room to build it again: the run ends 5
// (make room), naming the index and why its build failed; the bookings and
// the terminal's lines stay, and a run with room books them.
TEST_F(ImportStart, AnIndexRebuildOnAFullDiskEndsNamingTheIndexAndTheCause) {
    std::vector<std::string> expected;
    std::string text;
    xb::Date day = xb::makeDate(2025, 1, 6);
    for (int k = 0; k < 60; ++k, day = xb::Date{day.jd + 1}) text += workday(day, expected);
    file(text);
    ASSERT_EQ(start("/IZ2025"), records::kExitOk);
    const std::string ntx = dbe::resolveFile(data + "QVA2025.NTX");
    ASSERT_GT(fs::file_size(ntx), 2048u);
    fs::remove(ntx);
    std::vector<std::string> more;
    const std::string next = workday(day, more);
    file(next);
    const size_t before = errorLog().size();
    // Room for a page of the index, not for the whole of it.
    const int status = finish(spawn("/IZ2025", {.fileSize = 2048, .keepStderr = true}));
    EXPECT_EQ(status, records::kExitNoRoom) << stderrText;
    const auto log = errorLog();
    const std::string said =
        logText(std::vector<std::string>(log.begin() + long(std::min(before, log.size())), log.end())) + stderrText;
    EXPECT_NE(xb::upper(said).find("QVA2025.NTX"), std::string::npos) << said;
    EXPECT_NE(said.find(std::strerror(EFBIG)), std::string::npos) << said;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(bookings(), expected);
    const bool inFile = test::fileBytes(data + "MELDUNG.BDE") == next;
    EXPECT_TRUE(inFile || runMarkers(data) == 1) << "the terminal's lines are gone";

    EXPECT_EQ(start("/IZ2025"), records::kExitOk);
    expected.insert(expected.end(), more.begin(), more.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(bookings(), expected);
    const auto [table, index] = bookingRecords();
    EXPECT_EQ(index, table);
}


// ---- Every record is booked, or kept and said ---------------------------------------------------

// The next case starts from an empty year: no bookings, backups, log or file.
void startAfresh(const std::string& data) {
    for (auto& e : fs::directory_iterator(data)) {
        const std::string n = xb::upper(e.path().filename().string());
        if (n.rfind("QVA2025", 0) == 0 || n.rfind("IZ2", 0) == 0 || n.rfind("ERLOG", 0) == 0 || n == "MELDUNG.BDE")
            fs::remove(e.path());
    }
}

// The backup of the data directory (not its marker); empty when none.
std::string backupOf(const std::string& data) {
    for (auto& e : fs::directory_iterator(data))
        if (const std::string n = e.path().filename().string(); n.rfind("IZ2", 0) == 0 && !n.ends_with(".RUN"))
            return n;
    return {};
}

// A CR LF line as a line with LF alone.
std::string withLfAlone(std::string line) {
    line.erase(line.size() - 2, 1);
    return line;
}

// What DOS programs and terminals leave around the lines is no text: a
// Ctrl-Z, NUL padding or blanks after the last CR LF, a byte-order mark
// before the first line. Every line is booked, the run ends 0 and logs
// nothing, and its backup's run ends.
TEST_F(ImportStart, MarksAroundTheLinesAreNoText) {
    const std::string lines = rec("100325", "0800", 'B', "CARD0001") + rec("100325", "1600", 'A', "CARD0001");
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"a Ctrl-Z", lines + "\x1A"},
        {"NUL padding", lines + std::string(128, '\0')},
        {"blanks", lines + "    "},
        {"a Ctrl-Z and NUL padding", lines + "\x1A" + std::string(15, '\0')},
        {"a byte-order mark", bom + lines},
        {"a byte-order mark and a Ctrl-Z", bom + lines + "\x1A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh(data);
        file(c.text);
        const test::ProgramRun r = test::startProgram(data, {"/IZ2025"});
        EXPECT_EQ(r.status, records::kExitOk) << r.err;
        EXPECT_EQ(bookings(), std::vector<std::string>{"101 20250310 08:00-16:00"});
        EXPECT_EQ(runMarkers(data), 0);
        EXPECT_EQ(logText(errorLog()), "");
    }
}

// A line end without CR ends no line: the line that holds one is booked by
// none of its parts, its employees' later lines wait with it, and the run
// says which file to repair (status 3) and books the other lines. Once the
// backup is mended the next run books what waited, each record once.
TEST_F(ImportStart, ALineEndWithoutCRKeepsItsLineAndSaysToRepairIt) {
    const std::string annaCome = rec("100325", "0800", 'B', "CARD0001"), annaGo = rec("100325", "1600", 'A', "CARD0001"),
                      bertCome = rec("100325", "0900", 'B', "CARD0002"), bertGo = rec("100325", "1700", 'A', "CARD0002"),
                      carlCome = rec("100325", "0700", 'B', "CARD0003");
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> booked;  // by the first run
        std::vector<std::string> mended;  // once the backup has CR LF line ends
    };
    const std::vector<Case> cases = {
        {"a bare LF between two lines", annaCome + withLfAlone(bertCome) + annaGo + carlCome + bertGo,
         {"101 20250310 08:00-  :  ", "103 20250310 07:00-  :  "},
         {"101 20250310 08:00-16:00", "102 20250310 09:00-17:00", "103 20250310 07:00-  :  "}},
        {"the employee's later lines wait", withLfAlone(annaCome) + bertCome + carlCome + annaGo,
         {"103 20250310 07:00-  :  "},
         {"101 20250310 08:00-16:00", "102 20250310 09:00-  :  ", "103 20250310 07:00-  :  "}},
        {"LF line ends only", withLfAlone(annaCome) + withLfAlone(annaGo), {}, {"101 20250310 08:00-16:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh(data);
        file(c.text);
        const test::ProgramRun r = test::startProgram(data, {"/IZ2025"});
        EXPECT_EQ(r.status, records::kExitError) << r.err;
        EXPECT_EQ(bookings(), c.booked);
        EXPECT_EQ(runMarkers(data), 1);
        const std::string backup = backupOf(data);
        ASSERT_FALSE(backup.empty());
        const std::string said = logText(errorLog());
        EXPECT_NE(said.find(backup), std::string::npos) << said;
        EXPECT_NE(said.find("CR"), std::string::npos) << said;
        EXPECT_NE(r.err.find(backup), std::string::npos) << r.err;

        std::string text = test::fileBytes(data + backup), mended;
        for (char ch : text) {
            if (ch == '\n' && (mended.empty() || mended.back() != '\r')) mended += '\r';
            mended += ch;
        }
        test::putFileBytes(data + backup, mended);
        const test::ProgramRun again = test::startProgram(data, {"/IZ2025"});
        EXPECT_EQ(again.status, records::kExitOk) << again.err;
        EXPECT_EQ(bookings(), c.mended);
        EXPECT_EQ(runMarkers(data), 0);
    }
}

// A line cut where the file moved to its backup, its rest written into the
// terminal's new file: the next run joins the two and books the line. When
// the new file begins with a line of its own, the cut text is said once as
// not bookable (status 3). Neither waits for ever.
TEST_F(ImportStart, ALineCutAtTheMoveIsJoinedWithItsRestOrSaidOnce) {
    const std::string annaCome = rec("100325", "0800", 'B', "CARD0001"), annaGo = rec("100325", "1600", 'A', "CARD0001"),
                      bertCome = rec("100325", "0900", 'B', "CARD0002");
    struct Case {
        const char* name;
        size_t cut;           // of Anna's go, in the first file
        std::string newFile;  // what the terminal writes next
        std::vector<std::string> booked;
        int status;
    };
    const std::vector<Case> cases = {
        {"the rest at the start of the new file", 12, annaGo.substr(12) + bertCome,
         {"101 20250310 08:00-16:00", "102 20250310 09:00-  :  "}, records::kExitOk},
        {"only the line end in the new file", annaGo.size() - 2, "\r\n" + bertCome,
         {"101 20250310 08:00-16:00", "102 20250310 09:00-  :  "}, records::kExitOk},
        {"the cut between CR and LF", annaGo.size() - 1, "\n" + bertCome,
         {"101 20250310 08:00-16:00", "102 20250310 09:00-  :  "}, records::kExitOk},
        {"a new line instead of the rest", 12, rec("100325", "1700", 'A', "CARD0001") + bertCome,
         {"101 20250310 08:00-17:00", "102 20250310 09:00-  :  "}, records::kExitError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh(data);
        file(annaCome + annaGo.substr(0, c.cut));
        EXPECT_EQ(start("/IZ2025"), records::kExitKept);
        EXPECT_EQ(bookings(), std::vector<std::string>{"101 20250310 08:00-  :  "});
        const std::string backup = backupOf(data);

        file(c.newFile);
        const test::ProgramRun r = test::startProgram(data, {"/IZ2025"});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(bookings(), c.booked);
        EXPECT_EQ(runMarkers(data), 0);
        if (c.status != records::kExitOk) {
            const std::string said = logText(errorLog());
            EXPECT_NE(said.find(backup), std::string::npos) << said;
            EXPECT_NE(said.find(annaGo.substr(0, c.cut)), std::string::npos) << said;
        }
        const size_t logged = errorLog().size();
        EXPECT_EQ(start("/IZ2025"), records::kExitOk);
        EXPECT_EQ(errorLog().size(), logged);
        EXPECT_EQ(bookings(), c.booked);
    }
}

// A run that booked lines and met one it could not book, or a pending
// backup that is no regular file, asks for a repair (3), naming the file:
// it is no call refused (1), which reads nothing and changes nothing.
TEST_F(ImportStart, ARunThatBookedAndMetADamagedLineOrFileEndsWithRepair) {
    const std::string bertCome = rec("100325", "0900", 'B', "CARD0002");
    struct Case {
        const char* name;
        std::function<void()> before;
        std::string text;
        std::string named;  // in the log and on standard error; {backup} for the new backup
    };
    const std::vector<Case> cases = {
        {"a line with an invalid time", {}, rec("100325", "2561", 'B', "CARD0001") + bertCome, "{backup}"},
        {"a pending backup that is a FIFO",
         [&] {
             ASSERT_EQ(::mkfifo((data + "IZ250309.001").c_str(), 0666), 0);
             std::ofstream(data + "IZ250309.001.RUN");
         },
         bertCome, "IZ250309.001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh(data);
        if (c.before) c.before();
        file(c.text);
        const test::ProgramRun r = test::startProgram(data, {"/IZ2025"});
        EXPECT_EQ(r.status, records::kExitError) << r.err;
        EXPECT_EQ(bookings(), std::vector<std::string>{"102 20250310 09:00-  :  "});
        std::string named = c.named;
        if (named == "{backup}") named = backupOf(data);
        const std::string said = logText(errorLog());
        EXPECT_NE(said.find(named), std::string::npos) << said;
        EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
    }
}

// The booking table held by another program (a reorganisation has it
// exclusively): the run ends 2 (run again, nothing lost), says so on
// standard error, and leaves the terminal's file; the next run books it.
TEST_F(ImportStart, ABookingTableHeldElsewhereEndsTheRunWithRunAgain) {
    file(rec("100325", "0800", 'B', "CARD0001"));
    ASSERT_EQ(start("/IZ2025"), records::kExitOk);
    const std::string text = rec("100325", "1600", 'A', "CARD0001");
    file(text);
    test::ProgramRun r;
    {
        test::LockHolder other(dbe::resolveFile(data + "QVA2025.DBF"), test::LockHolder::Mode::Exclusive);
        ASSERT_TRUE(other.ok());
        r = test::startProgram(data, {"/IZ2025"});
    }
    EXPECT_EQ(r.status, records::kExitKept) << r.err;
    EXPECT_NE(xb::upper(r.err).find("QVA2025"), std::string::npos) << r.err;
    EXPECT_EQ(test::fileBytes(data + "MELDUNG.BDE"), text);
    EXPECT_EQ(bookings(), std::vector<std::string>{"101 20250310 08:00-  :  "});

    EXPECT_EQ(start("/IZ2025"), records::kExitOk);
    EXPECT_EQ(bookings(), std::vector<std::string>{"101 20250310 08:00-16:00"});
}

// Another program holds the bookings' file lock (a maintenance run) while
// the import appends: the lines are kept for the next run (2), nothing is
// lost, and the next run books them once.
TEST_F(ImportStart, AnAppendAnotherProgramKeepsOffWaitsForTheNextRun) {
    const std::string t = title();
    file(rec("100325", "0800", 'B', "CARD0001"));
    ASSERT_EQ(start("/IZ2025"), records::kExitOk);
    file(rec("100325", "0900", 'B', "CARD0002"));
    test::ProgramRun r;
    {
        test::LockHolder other(dbe::resolveFile(data + "QVA2025.DBF"), test::LockHolder::Mode::FileLock);
        ASSERT_TRUE(other.ok());
        r = test::startProgram(data, {"/IZ2025"});
    }
    EXPECT_EQ(r.status, records::kExitKept) << r.err;
    EXPECT_NE(r.err.find(xb::cp850ToUtf8(llr("Z3RT41"))), std::string::npos) << r.err;
    EXPECT_EQ(bookings(), std::vector<std::string>{"101 20250310 08:00-  :  "});
    EXPECT_EQ(runMarkers(data), 1);

    const test::ProgramRun again = test::startProgram(data, {"/IZ2025"});
    EXPECT_EQ(again.status, records::kExitOk) << again.err;
    EXPECT_EQ(bookings(), (std::vector<std::string>{"101 20250310 08:00-  :  ", "102 20250310 09:00-  :  "}));
    EXPECT_EQ(runMarkers(data), 0);
}

// Without a display every refusal is said on standard error as well as in
// the error log: a scheduler mails what a run writes there.
TEST_F(ImportStart, EveryRefusalIsSaidOnStandardErrorAndInTheLog) {
    const std::string t = title();
    struct Case {
        int status;
        std::function<void()> before, after;
        std::string text;
        std::string said;  // a part of the message
    };
    int lockFd = -1;
    const std::vector<Case> cases = {
        {records::kExitFailed, [&] { storeDefinition(data, "ix_Modus:=99"); }, [&] { dropDefinition(data); },
         rec("100325", "0800", 'B', "CARD0001"), "ZBU.IDD"},
        {records::kExitKept, {}, {}, rec("100325", "0800", 'B', "CARD0001") + "0001100325", "CR LF"},
        {records::kExitError, {}, {}, rec("100325", "2561", 'B', "CARD0001"), "FEHLER"},
        {records::kExitBusy,
         [&] {
             lockFd = ::open((data + "ZBUIMP.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
             ASSERT_EQ(::flock(lockFd, LOCK_EX | LOCK_NB), 0);
         },
         [&] { ::close(lockFd); }, rec("100325", "0800", 'B', "CARD0001"), "MELDUNG.BDE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        startAfresh(data);
        if (c.before) c.before();
        file(c.text);
        const test::ProgramRun r = test::startProgram(data, {"/IZ2025"});
        if (c.after) c.after();
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(xb::cp850ToUtf8(t)), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        const std::string logged = logText(errorLog());
        EXPECT_EQ(logged.rfind(t, 0), 0u) << logged;
        EXPECT_NE(logged.find(c.said), std::string::npos) << logged;
    }
}

}  // namespace
}  // namespace pyx

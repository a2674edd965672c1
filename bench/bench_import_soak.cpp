// Soak of the unattended terminal import: PYX32 /IZ<last year> started as a
// scheduler starts it, killed at random moments (PYX_SOAK_KILLS, default
// 100) while card-reader log-offs of other employees run beside it on the
// same data directory, and started again. At the end every terminal line
// must be booked exactly once: the table is read back and compared with the
// lines. Not part of make test.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "benchdata.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "summary.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/store.h"

namespace {

namespace dbe = pyx::dbe;
namespace xb = pyx::xb;
namespace fs = std::filesystem;

// Drives real PYX32 processes against a scratch data directory and checks the outcome from the
// table alone. Each round appends terminal lines and notes the user and day they must produce,
// then starts an import and kills it on its visible progress, not after a set time. A second
// thread keeps starting log-offs until the rounds end. One last import then runs undisturbed, and
// only after it is the table read and compared with the notes as two sorted lists.
const std::string kBin = PYX_BINARY_DIR;
constexpr int kImportUsers = 3;
constexpr int kLogoffUsers = 4;

// card("CARD", 1) gives "CARD1001": a four-letter stem and four digits fill exactly the eight
// characters rec() pads a card to.
std::string card(const char* stem, int n) { return std::string(stem) + std::to_string(1000 + n); }

// One terminal line, with the date as day, month, two-digit year: 2 January 2024, 0800, 'B' and
// CARD1001 give "00010201240800B00CARD1001" and a line end.
std::string rec(xb::Date d, const char* hhmm, char kind, const std::string& c) {
    const std::string s = xb::dtos(d);
    return "0001" + s.substr(6, 2) + s.substr(4, 2) + s.substr(2, 2) + hhmm + kind + "00" + xb::padr(c, 8) + "\r\n";
}

// Reads the record count of a DBF header, four bytes at offset 4, low byte first: 10 27 00 00
// (hex) is 10000. It goes past the table engine, so the count can be polled while other processes
// write. A file that is missing or too short counts as 0.
int64_t headerCount(const std::string& file) {
    // Close-on-exec matters because the log-off thread may fork at this moment, and its child
    // would otherwise keep the descriptor.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    unsigned char b[4] = {};
    const bool ok = ::pread(fd, b, 4, 4) == 4;
    ::close(fd);
    return ok ? int64_t(b[0]) | int64_t(b[1]) << 8 | int64_t(b[2]) << 16 | int64_t(b[3]) << 24 : 0;
}

// Starts PYX32 in the data directory and returns at once; the caller must reap the pid. Exit codes
// 120 (no chdir) and 121 (no exec) make a failed start show up as a non-zero exit, not as a
// signal.
pid_t start(const std::string& data, const std::string& param, bool headless) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(data.c_str()) != 0) ::_exit(120);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        if (headless)
            ::unsetenv("QT_QPA_PLATFORM");
        else
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        const std::string exe = kBin + "/src/main/PYX32";
        ::execl(exe.c_str(), "PYX32", param.c_str(), static_cast<char*>(nullptr));
        ::_exit(121);
    }
    return pid;
}

}  // namespace

int main() {
    const char* env = std::getenv("PYX_SOAK_KILLS");
    // Unset or empty means 100; a text that atoi reads as 0 still gives one kill.
    const int wanted = env && *env ? std::max(1, std::atoi(env)) : 100;
    const int year = benchdata::lastYear();
    const std::string scratch = benchdata::makeScratchDir("izsoak");
    const std::string data = scratch + "data/";
    const std::string cmd = "PYX_SUPV_PASSWORD=soak-4711 '" + kBin + "/tools/pyxsetup' '" + data + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) benchdata::die("pyxsetup failed");

    // The employees of the terminal and those who log off beside it.
    pyx::c_DatP = data;
    pyx::exclusiv = false;
    benchdata::registerTables();
    if (pyx::UD_USE(true) < 1) benchdata::die("no user table");
    // Users 1 to 3 get numbers 101 to 103 and cards CARD1001 to CARD1003, users 4 to 7 get 104 to
    // 107 and LOFF1004 to LOFF1007. The read-back tells the two groups apart by these numbers.
    for (int i = 1; i <= kImportUsers + kLogoffUsers; ++i) {
        if (!pyx::ADD_REC(1)) benchdata::die("no user appended");
        const bool terminal = i <= kImportUsers;
        dbe::fieldPut("ID", xb::Value((terminal ? "T" : "L") + std::to_string(i)));
        dbe::fieldPut("B", xb::Value(double(100 + i)));
        dbe::fieldPut("G", xb::Value(terminal ? card("CARD", i) : card("LOFF", i)));
        dbe::fieldPut("NAME", xb::Value("Soak " + std::to_string(i)));
        dbe::fieldPut("E", xb::Value(true));
        pyx::DBCU();
    }
    if (pyx::IN_USE(true) < 1 || !pyx::ADD_REC(1)) benchdata::die("no settings text");
    dbe::fieldPut("IID", xb::Value("PYX.INI"));
    dbe::fieldPut("IInhalt", xb::Value("[TRM_INIT]\r\nCardLog := .T.\r\n"));
    pyx::DBCU();
    // This process holds no table open while the children work on them.
    dbe::DBCLOSEALL();

    // Log-offs by card, one after the other, until the import rounds are done.
    std::atomic<bool> done{false};
    std::atomic<int> logoffs{0}, logoffSignals{0};
    std::thread beside([&] {
        for (int n = 0; !done; ++n) {
            // Cycles through the log-off cards: n = 0 to 3 gives LOFF1004 to LOFF1007, n = 4
            // starts again.
            const pid_t pid = start(data, card("LOFF", kImportUsers + 1 + n % kLogoffUsers), false);
            int st = 0;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (::waitpid(pid, &st, WNOHANG) != pid) {
                if (std::chrono::steady_clock::now() > until) {
                    ::kill(pid, SIGKILL);
                    ::waitpid(pid, &st, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ++logoffs;
            // A log-off stopped by the 30-second limit ends by SIGKILL and is left out here; this
            // counts other signals, such as a segmentation fault.
            if (WIFSIGNALED(st) && WTERMSIG(st) != SIGKILL) ++logoffSignals;
        }
    });

    const std::string ze = dbe::resolveFile(data + "QVA" + std::to_string(year) + ".DBF");
    const std::string param = "/IZ" + std::to_string(year);
    // The fixed seed repeats the same draws in every soak; where a kill really lands still depends
    // on timing.
    std::mt19937 rng(4711);
    std::vector<std::string> expected;
    xb::Date day = xb::makeDate(year, 1, 2);
    int kills = 0, ended = 0, failedRuns = 0, signals = 0;
    const auto t0 = std::chrono::steady_clock::now();
    // The second bound ends the soak even if imports keep finishing before their kill: 100 wanted
    // kills allow at most 400 rounds.
    for (int round = 0; kills < wanted && round < wanted * 4; ++round) {
        std::string text;
        // The day runs on from round to round, so a user and day are expected only once and a
        // second booking of them is an error.
        for (int k = 0; k < 3; ++k, day = xb::Date{day.jd + 1})
            for (int u = 1; u <= kImportUsers; ++u) {
                text += rec(day, "0800", 'B', card("CARD", u)) + rec(day, "1600", 'A', card("CARD", u));
                expected.push_back(std::to_string(100 + u) + " " + xb::dtos(day));
            }
        // Appending keeps lines an earlier killed run left unread. The temporary stream closes at
        // the end of this statement, so the lines are in the file before the import starts.
        std::ofstream(data + "MELDUNG.BDE", std::ios::binary | std::ios::app) << text;
        // One to twelve records beyond the present count: at 40 records a draw of 5 gives 46. The
        // log-offs may add records too.
        const int64_t target = headerCount(ze) + 1 + int64_t(rng() % 12);
        // About one round in four waits for the message file to disappear instead of for a record
        // count.
        const bool atTheMove = rng() % 4 == 0;
        const pid_t pid = start(data, param, true);
        int st = 0;
        for (;;) {
            // Asked before the kill, so a run that has already ended is reaped with its own status
            // and its pid is never signalled afterwards.
            if (::waitpid(pid, &st, WNOHANG) == pid) break;
            if (atTheMove ? !fs::exists(data + "MELDUNG.BDE") : headerCount(ze) >= target) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &st, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // Decided by the status, not by whether a kill was sent: a run that ends just before the
        // signal arrives counts as ended.
        if (WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) {
            ++kills;
        } else if (WIFSIGNALED(st)) {
            ++signals;
        } else {
            ++ended;
            if (WEXITSTATUS(st) != 0) ++failedRuns;
        }
    }
    // The log-offs must be over before the last import, which gets no kill and can finish what the
    // killed runs left.
    done = true;
    beside.join();
    int st = 0;
    const pid_t last = start(data, param, true);
    ::waitpid(last, &st, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    // Read back: every day of every terminal employee once, closed 08:00-16:00.
    std::vector<std::string> got;
    int wrong = 0;
    pyx::c_DatP = data;
    // If the table does not open, got stays empty and every expected day counts as missing.
    if (pyx::ZE_USE(true, {.cBase = std::to_string(year)}) > 0) {
        // Record order, so the state of an index after the kills does not decide which records are
        // seen.
        dbe::ordSetFocus(0);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
            if (dbe::Deleted()) continue;
            const std::string a = dbe::fieldGet("A").str(), b = dbe::fieldGet("B").str();
            const double user = pyx::Udec(a.substr(0, 3));
            if (user <= 100 || user > 100 + kImportUsers) continue;  // the log-offs' own
            // A record with wrong times still goes into got, so it is not also reported as
            // missing.
            if (pyx::ZDEC(a.substr(7, 2)) != "08:00" || pyx::ZDEC(b.substr(4, 2)) != "16:00") ++wrong;
            got.push_back(std::to_string(long(user)) + " " + xb::dtos(pyx::DDEC(a.substr(3, 4))));
        }
    }
    dbe::DBCLOSEALL();
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> extra, missing;
    // Both lists must be sorted, and repeats count: a day booked twice but expected once leaves
    // one entry in extra.
    std::set_difference(got.begin(), got.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(), std::back_inserter(missing));
    // A last run ended by a signal prints as 128 plus its number, so signal 11 shows as 139.
    std::printf("import soak: %d kills, %d runs ended by themselves (%d non-zero), %d other signals, "
                "%d log-offs beside (%d by a signal), last run %d, %.1f s\n",
                kills, ended, failedRuns, signals, logoffs.load(), logoffSignals.load(),
                WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), seconds);
    std::printf("lines %zu, booked %zu, twice %zu, never %zu, wrong times %d\n", expected.size() * 2, got.size(),
                extra.size(), missing.size(), wrong);
    benchsummary::goal("terminal import: days booked twice or never after " + std::to_string(kills) + " kills",
                       double(extra.size() + missing.size() + size_t(wrong)), "days", 0, true);
    benchsummary::goal("terminal import soak: runs ended by a signal other than the kill",
                       double(signals + logoffSignals.load()), "runs", 0, true);
    fs::remove_all(scratch);
    return 0;
}

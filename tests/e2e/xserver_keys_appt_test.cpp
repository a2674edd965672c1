// The key table of the arrival dialog's subject field on a real X server
// (xserver.sh: Xvfb, openbox, the program on the xcb platform, keys through
// xdotool). Each TEST is one table run in one program session: every row
// names the window, how it came up, the key sent to the focused control and
// what must follow; a failing row leaves a picture in <build>/keyshots/.
// Without PYX_XSERVER_DISPLAY (the offscreen runs) the tables are skipped.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/rights.h"
#include "records/tebook.h"
#include "records/zebook.h"
#include "startup_env.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Plays tables of key presses against the built program on an X display and checks which windows
// show and what its tables then hold. SetUp prepares a data directory, login forks the program
// into it, and run walks the rows in order, so a row starts from the state the rows before it left
// behind. Keys, clicks and window counts go through shell commands, with shq quoting the texts put
// into them. The table readers open the same data from the test process while the program runs.
// TearDown ends the child first and then removes the directory.
std::string shq(const std::string& s) {
    std::string r = "'";
    for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

class KeyTable : public ::testing::Test {
protected:
    void SetUp() override {
        const char* d = std::getenv("PYX_XSERVER_DISPLAY");
        // GTEST_SKIP returns from SetUp here, but TearDown still runs; pid is then -1 and data
        // empty, so it has nothing to do.
        if (!d || !*d) GTEST_SKIP() << "runs under xserver.sh only";
        display = d;
        shots = std::string(PYX_BINARY_DIR) + "/keyshots/";
        fs::create_directories(shots);
        data = test::makeDataDir("pyx_keys_appt");
        ASSERT_FALSE(data.empty()) << "pyxsetup did not make the data directory";
        year = std::to_string(xb::civil(xb::today()).year);
        // The table functions called in this process look for their files under c_DatP, so it has
        // to be set before the first UD_USE and BZ_USE.
        c_DatP = data;
        exclusiv = false;
        ASSERT_GT(UD_USE(true), 0);
        // The seek below searches by the active index order, so the order is chosen first.
        dbe::ordSetFocus(1);
        ASSERT_TRUE(dbe::DBSEEK(xb::Value("SUPV"), false));
        // A shared table needs the record lock before fieldPut may write to the record.
        ASSERT_TRUE(dbe::RLOCK());
        std::string rights;
        // The field is coded in blocks of ten characters. Each block is decoded by itself with the
        // two STE values, and the same values code it again below.
        const std::string coded = dbe::fieldGet("D").str();
        for (size_t i = 0; i < coded.size(); i += 10)
            rights += PWDEC(coded.substr(i, 10), STE("SUPV", 1), STE("SUPV", 2));
        // Index 4 is the fifth character and lies in the first block. It can be changed only in
        // the decoded text, which is why the whole field is decoded and coded again.
        rights[4] = '2';
        std::string recoded;
        for (size_t i = 0; i < rights.size(); i += 10)
            recoded += PWCOD(rights.substr(i, 10), STE("SUPV", 1), STE("SUPV", 2));
        dbe::fieldPut("D", xb::Value(recoded));
        DBCU();
        int area = 0;
        // With lCreate the subject table of this year is made if need be; a result of 0 or less
        // means that it could not be opened.
        ASSERT_GT(BZ_USE(true, {.cBase = year, .lCreate = true, .nArea = &area}), 0);
        // Two of the names share the beginning "Kundenportal - ", so a typed beginning has to
        // reach the next letter before it names one subject: "Kundenportal - T" fits 4721 and not
        // 4720.
        for (auto [nr, name] : {std::pair{4711.0, "Montage"}, std::pair{4712.0, "Wartung"},
                                std::pair{4720.0, "Kundenportal - Entwicklung"}, std::pair{4721.0, "Kundenportal - Test"}}) {
            ASSERT_TRUE(ADD_REC(1));
            dbe::fieldPut("NR", xb::Value(nr));
            dbe::fieldPut("BEZ", xb::Value(name));
            // BZI holds the coded form of the number in NR, so the two have to be written from the
            // same value.
            dbe::fieldPut("BZI", xb::Value(CODBEZNR(nr)));
            dbe::fieldPut("BZA", xb::Value(1.0));
            DBCU();
        }
        // The tables opened here are closed before login starts the program on them.
        dbe::DBCLOSEALL();
        c_DatP.clear();
    }
    void TearDown() override {
        // pid stays -1 when login was never reached, and kill with -1 would signal every process
        // of the user.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            // waitpid with WNOHANG answers 0 while the child still runs, so the program gets up to
            // 50 x 100 ms = 5 s to end by itself before SIGKILL follows.
            for (int i = 0; i < 50 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(100ms);
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (!data.empty()) fs::remove_all(data);
    }

    // ---- the session ---------------------------------------------------------------
    int x(const std::string& args) {
        // The output is thrown away, and the helpers below do not look at the status; a key or
        // click that went nowhere shows in the check that follows it.
        return std::system(("DISPLAY=" + shq(display) + " xdotool " + args + " >/dev/null 2>&1").c_str());
    }
    int count(const std::string& title) {
        // xdotool prints one window id per line, so the lines are the count. The title is a
        // pattern found anywhere in a window's name, not a whole name to be equal to.
        const std::string cmd =
            "DISPLAY=" + shq(display) + " xdotool search --onlyvisible --name " + shq(title) + " 2>/dev/null";
        FILE* p = ::popen(cmd.c_str(), "r");
        // -1 equals no count asked for and is not above 0, so a failed popen makes counted and
        // window go on polling.
        if (!p) return -1;
        int n = 0;
        char line[64];
        while (std::fgets(line, sizeof line, p)) ++n;
        ::pclose(p);
        return n;
    }
    bool counted(const std::string& title, int n, std::chrono::milliseconds limit = 8s) {
        // The steady clock keeps the limit right even if the system time is set meanwhile.
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (count(title) == n) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    bool window(const std::string& title, std::chrono::milliseconds limit = 8s) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            // Any number of matching windows will do here, whereas counted wants exactly n.
            if (count(title) > 0) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    bool gone(const std::string& title, std::chrono::milliseconds limit = 8s) { return counted(title, 0, limit); }
    void key(const std::string& k) {
        x("key " + k);
        // xdotool returns once the key is sent, not once the program has dealt with it; the pause
        // leaves time for that before a row is checked.
        std::this_thread::sleep_for(400ms);
    }
    void type(const std::string& text) {
        x("type --delay 60 " + shq(text));
        std::this_thread::sleep_for(300ms);
    }
    void activate(const std::string& title) {
        // --sync waits until the window really is the active one, so that keys sent afterwards
        // reach it.
        x("search --onlyvisible --name " + shq(title) + " windowactivate --sync");
        std::this_thread::sleep_for(300ms);
    }
    void shot(const std::string& name) {
        std::system(("DISPLAY=" + shq(display) + " import -window root " + shq(shots + name + ".png") +
                     " >/dev/null 2>&1")
                        .c_str());
    }
    void clickIn(const std::string& title, int px, int py) {
        // %1 stands for the first window the search found, and px and py count from that window's
        // corner, not from the screen's.
        x("search --onlyvisible --name " + shq(title) + " mousemove --window %1 " + std::to_string(px) + " " +
          std::to_string(py) + " click 1");
        std::this_thread::sleep_for(300ms);
    }
    void login() {
        pid = ::fork();
        if (pid == 0) {
            // The child leaves by _exit, so a failed start does not run the test program's own
            // exit handlers; 101 means no chdir, 102 no exec.
            if (::chdir(data.c_str()) != 0) ::_exit(101);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            ::setenv("DISPLAY", display.c_str(), 1);
            const std::string exe = std::string(PYX_BINARY_DIR) + "/src/main/PYX32";
            ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
            ::_exit(102);
        }
        ASSERT_TRUE(window("Login", 20s)) << "no login window";
        activate("Login");
        // The fields are reached by fixed pixel positions, this one for the user name and y = 123
        // for the password, so a changed layout of the login window needs new numbers here.
        clickIn("Login", 264, 95);
        // Selects what the field already holds, so that the typed name replaces it.
        key("ctrl+a");
        type("SUPV");
        std::this_thread::sleep_for(1s);
        clickIn("Login", 264, 123);
        type(test::kSupvPassword);
        key("Return");
        ASSERT_TRUE(gone("Login", 20s)) << "the login did not end";
        ASSERT_TRUE(window("Zeiterfassung"));
        activate("Zeiterfassung");
    }

    // ---- the tables' data -------------------------------------------------------------
    template <class F>
    void inTables(F f) {
        // c_DatP is set just for the call, and all work areas are closed after it. What f reads
        // must therefore be copied out, as the readers below do with strings.
        c_DatP = data;
        f();
        dbe::DBCLOSEALL();
        c_DatP.clear();
    }
    // "subject from-to" of every live appointment.
    std::vector<std::string> appointments() {
        std::vector<std::string> out;
        inTables([&] {
            int area = 0;
            // Without lCreate a missing table is not made; the list then stays empty, just as for
            // a table without appointments.
            if (SE_USE(true, {.cBase = year, .lCreate = false, .nArea = &area}) > 0)
                for (int64_t r = 1; r <= dbe::LASTREC(); ++r) {
                    dbe::DBGOTO(r);
                    // A deleted record keeps its place in the table until it is packed, so it has
                    // to be passed over.
                    if (!dbe::Deleted())
                        out.push_back(std::to_string(int(TBUBEZNR())) + " " + xb::dtos(TBuAnfDt()) + "-" +
                                      xb::dtos(TBuEndDt()));
                }
        });
        // Sorting makes the result independent of the order in which the records were written.
        std::sort(out.begin(), out.end());
        return out;
    }
    // "start-end subject" of every live time booking.
    std::vector<std::string> bookings() {
        std::vector<std::string> out;
        inTables([&] {
            int area = 0;
            if (ZE_USE(true, {.cBase = year, .lCreate = false, .nArea = &area}) > 0)
                for (int64_t r = 1; r <= dbe::LASTREC(); ++r) {
                    dbe::DBGOTO(r);
                    // A booking reads like "08:00-09:00 4721".
                    if (!dbe::Deleted())
                        out.push_back(ZBuAnfZAn() + "-" + ZBuEndZAn() + " " + std::to_string(int(ZBUBEZNR())));
                }
        });
        std::sort(out.begin(), out.end());
        return out;
    }
    // Every booking-info text of SUPV in the period, as stored.
    std::vector<std::string> infos() {
        std::vector<std::string> out;
        inTables([&] {
            int area = 0;
            // The info table is named by user and year together. The texts stay in record order,
            // and rtrim takes off the blanks that fill the field.
            if (BI_USE(true, {.cBase = "SUPV" + year, .lCreate = false, .nArea = &area}) > 0)
                for (int64_t r = 1; r <= dbe::LASTREC(); ++r) {
                    dbe::DBGOTO(r);
                    if (!dbe::Deleted()) out.push_back(xb::rtrim(dbe::fieldGet("INFO").str()));
                }
        });
        return out;
    }
    void book(xb::Date d, const char* start, const char* end, double subject) {
        inTables([&] {
            int area = 0;
            // A failing ASSERT returns from the lambda alone, so inTables still closes the tables
            // and clears c_DatP.
            ASSERT_GT(ZE_USE(true, {.cBase = year, .lCreate = true, .nArea = &area}), 0);
            ASSERT_TRUE(ERZEUGZE(0));
            ASSERT_TRUE(ZE_WRREC(true, {xb::Value(UCod(1)), xb::Value(d), xb::Value(start), xb::Value(end),
                                        xb::Value(subject)}));
            DBCU();
        });
    }
    // Today as the date fields show it: dd.mm.yy.
    static std::string typedToday() {
        const auto c = xb::civil(xb::today());
        char s[16];
        // The fifth of March 2031 gives "05.03.31".
        std::snprintf(s, sizeof s, "%02d.%02d.%02d", c.day, c.month, c.year % 100);
        return s;
    }
    // Gives yyyymmdd, the form in which appointments lists its dates.
    static std::string today() { return xb::dtos(xb::today()); }

    // ---- the table ---------------------------------------------------------------------
    struct Row {
        std::string name;                  // window, focused control, key
        std::function<void()> before;      // how the window is reached and the focus put (may be empty)
        // Left empty, no window is waited for.
        std::string window;                // title of the window the key is sent to
        // Left empty, no key is sent and the row just checks.
        std::string keys;                  // the key(s), as xdotool names them
        // Called without a test for empty, so every row that finds its window needs one.
        std::function<bool()> then;        // what must follow
    };
    void run(const std::string& table, const std::vector<Row>& rows) {
        int n = 0;
        for (const Row& r : rows) {
            ++n;
            if (r.before) r.before();
            // The window is waited for but not activated: the key goes to whatever has the focus,
            // which before or an earlier row must have arranged.
            if (!r.window.empty() && !window(r.window)) {
                ADD_FAILURE() << table << " row " << n << " (" << r.name << "): no window " << r.window;
                // Pictures are named by table and row counted from 1, such as arrival_3.png. The
                // table goes on after a failure, and a row without its window skips both key and
                // check.
                shot(table + "_" + std::to_string(n));
                continue;
            }
            if (!r.keys.empty()) key(r.keys);
            if (!r.then()) {
                ADD_FAILURE() << table << " row " << n << " (" << r.name << ") failed";
                shot(table + "_" + std::to_string(n));
            }
        }
    }

    std::string display, shots, data, year;
    pid_t pid = -1;
};

// The subject field of the arrival dialog (Zeiterfassung/Kommen): its
// drop-down (Alt+Down) and Esc there, and Tab after a name's beginning.
TEST_F(KeyTable, ArrivalSubject) {
    login();
    const std::string arrival = "Buchen in Echtzeit";
    std::vector<Row> rows = {
        {"main window: the menu's Kommen opens the arrival dialog",
         [&] {
             // Alt+Z opens the menu and K picks the entry in it; the row then sends no key of its
             // own.
             key("alt+z");
             key("k");
         },
         arrival, "", [&] { return window(arrival); }},
        {"arrival, subject: Alt+Down drops the subject list down", nullptr, arrival, "alt+Down",
         [&] { return count(arrival) == 1; }},
        {"arrival, dropped-down list: Esc closes the list alone", nullptr, arrival, "Escape",
         [&] {
             // Nothing is expected to appear, so there is nothing to poll for; the half second
             // gives a wrongly closed dialog or a message time to show before the counts are
             // taken.
             std::this_thread::sleep_for(500ms);
             return count(arrival) == 1 && count("nichts gebucht") == 0 && bookings().empty();
         }},
        {"arrival, subject: Tab takes the one subject beginning so",
         [&] {
             // Replaces whatever the subject field holds, so that the beginning stands there alone
             // when Tab is sent.
             key("ctrl+a");
             type("Kundenportal - T");
         },
         arrival, "Tab", [&] { return count(arrival) == 1 && count("Betreff nicht gefunden") == 0; }},
        {"arrival, check box after the subject: Enter books the completed subject", nullptr, arrival, "Return",
         [&] {
             // The dialog has to be gone before the table is read. The blank in " 4721" ties the
             // match to the start of the subject number.
             if (!gone(arrival)) return false;
             const auto b = bookings();
             return b.size() == 1 && b[0].find(" 4721") != std::string::npos;
         }},
    };
    run("arrival", rows);
}

}  // namespace
}  // namespace pyx

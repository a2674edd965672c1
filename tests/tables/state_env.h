#pragma once
// Fixture of the program-state tests: a fresh data directory per test, a
// clock that never waits for real, the confirmation box and the message
// hook answered from a script, the workstation registry and system-parameter
// files as a new data directory holds them, and child processes for the
// tests where two workstations meet.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/prompt.h"
#include "tables/workstation.h"

namespace pyx::sttest {

inline xb::Date ymd(int y, int m, int d) { return xb::makeDate(y, m, d); }

// Sleeps are counted and cut to a hundredth of their length (a few
// milliseconds at most), so retries run their course without waiting.
// Processes that compete for a lock get a tenth instead, so a retry window
// still outlasts the other's few milliseconds of holding it.
class QuickClock : public xb::Clock {
public:
    double secondsSinceMidnight() override { return 9 * 3600; }
    xb::Date today() override { return day; }
    void sleepHundredths(int h) override {
        std::function<void(int)> fn;
        int n;
        {
            std::lock_guard lock(mu_);
            n = ++sleeps_;
            fn = onSleep;
        }
        if (fn) fn(n);
        if (h > 0) ::usleep(useconds_t(h) * usPerHundredth);
    }
    int sleeps() {
        std::lock_guard lock(mu_);
        return sleeps_;
    }
    xb::Date day = ymd(2024, 3, 15);
    std::function<void(int)> onSleep;
    int usPerHundredth = 100;

private:
    std::mutex mu_;
    int sleeps_ = 0;
};

// Every confirmation box and message shown; boxes answered from a script.
struct Screen {
    struct Shown {
        std::string text, title;
        int buttons = 0;
    };
    std::deque<int> answers;      // used up: the box's default (No / OK / Cancel)
    int answerAfterScript = 0;    // 0: the default; else this answer every time
    std::vector<Shown> boxes;
    std::vector<Shown> messages;
    std::function<void()> onBox;  // runs before each answer
    std::mutex mu;

    void install() {
        setConfirmBox([this](const std::string& text, const std::string& title, int buttons, int) {
            std::function<void()> fn;
            int a;
            {
                std::lock_guard lock(mu);
                boxes.push_back({text, title, buttons});
                a = buttons == XBPMB_YESNO ? XBPMB_RET_NO : buttons == 5 ? 2 : XBPMB_RET_OK;
                if (!answers.empty()) {
                    a = answers.front();
                    answers.pop_front();
                } else if (answerAfterScript) {
                    a = answerAfterScript;
                }
                fn = onBox;
            }
            if (fn) fn();
            return a;
        });
        xb::setMessageHook([this](xb::MsgKind, const std::string& text, const std::string& title) {
            std::lock_guard lock(mu);
            messages.push_back({text, title, 0});
        });
    }
    static void remove() {
        setConfirmBox({});
        xb::setMessageHook(nullptr);
    }
};

// Memory-backed when the machine has it: every counter draw commits with
// fsync, which a disk makes take milliseconds.
inline std::string tempRoot() {
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return std::filesystem::temp_directory_path().string();
}

class StateTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string t = tempRoot() + "/pyxstateXXXXXX";
        ASSERT_NE(mkdtemp(t.data()), nullptr);
        dir = t + "/";
        saved = {c_DatP, c_TmpP, exclusiv};
        c_DatP = dir;
        c_TmpP = dir;
        exclusiv = false;
        c_oSession = nullptr;
        PeriName = "2024";
        PeriADat = ymd(2024, 1, 1);
        PeriEDat = ymd(2024, 12, 31);
        AktPeri = true;
        xb::setClock(&clock);
        screen.install();
        xb::compile("1");  // index keys need the evaluator linked in
        dbe::Workspace::defaults().deleted = true;
        dbe::SETDELETED(true);
    }
    void TearDown() override {
        dbe::DBCLOSEALL();
        Screen::remove();
        xb::setClock(nullptr);
        c_DatP = saved.datP;
        c_TmpP = saved.tmpP;
        exclusiv = saved.excl;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Creates a table from a structure and appends rows of field values.
    void makeTable(const std::string& name, const Structure& s,
                   const std::vector<std::map<std::string, xb::Value>>& rows = {}) {
        dbe::DBCREATE(dir + name, s);
        if (rows.empty()) return;
        const int prev = dbe::SELECT();
        dbe::DBUSEAREA(true, "", dir + name, "", false, false);
        for (const auto& row : rows) {
            dbe::DBAPPEND();
            for (const auto& [f, v] : row) dbe::fieldPut(f, v);
        }
        dbe::DBCOMMIT();
        dbe::DBCLOSEAREA();
        dbe::DBSELECTAREA(prev);
    }

    // A workstation row: id, application, number (and optional flags).
    static std::map<std::string, xb::Value> station(const std::string& id, const std::string& app, int nr,
                                                    bool ended = true, xb::Date last = {}) {
        return {{"ArbPlatz", xb::Value(id)},
                {"AppID", xb::Value(app)},
                {"APNr", xb::Value(nr)},
                {"Korrende", xb::Value(ended)},
                {"LastStart", xb::Value(last)}};
    }
    void makeRegistry(const std::vector<std::map<std::string, xb::Value>>& rows = {}) {
        makeTable("PYX.DBF", workstationStructure(), rows);
    }

    // Every row of a table, read in a workspace of its own: field -> value.
    std::vector<std::map<std::string, xb::Value>> rowsOf(const std::string& name, bool withDeleted = false) {
        std::vector<std::map<std::string, xb::Value>> out;
        std::thread([&] {
            dbe::SETDELETED(!withDeleted);
            dbe::DBUSEAREA(true, "", dir + name, "", true, true);
            for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1)) {
                std::map<std::string, xb::Value> row;
                for (int i = 1; i <= dbe::FCOUNT(); ++i) row[xb::upper(dbe::FIELDNAME(i))] = dbe::FIELDGET(i);
                row["*DELETED"] = xb::Value(dbe::DELETED());
                out.push_back(std::move(row));
            }
            dbe::DBCLOSEALL();
        }).join();
        return out;
    }

    bool exists(const std::string& name) const {
        return std::filesystem::exists(dbe::resolveFile(dir + name));
    }

    struct Saved {
        std::string datP, tmpP;
        bool excl = false;
    } saved;
    std::string dir;
    QuickClock clock;
    Screen screen;
};

// Runs fn in a child process and hands back what it wrote to its pipe; the
// child's exit status is checked by join(). The child starts without open
// tables of its own (locks of a shared open would be the parent's).
class Child {
public:
    explicit Child(std::function<std::string()> fn) {
        int p[2];
        if (pipe(p) != 0) return;
        fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            ::close(p[0]);
            int status = 0;
            std::string out;
            try {
                out = fn();
            } catch (...) {
                status = 3;
            }
            size_t off = 0;
            while (off < out.size()) {
                ssize_t w = ::write(p[1], out.data() + off, out.size() - off);
                if (w <= 0) break;
                off += size_t(w);
            }
            ::close(p[1]);
            _exit(status);
        }
        ::close(p[1]);
        fd_ = p[0];
    }
    // Waits for the child; its output, or "!" + status when it failed.
    std::string join() {
        std::string out;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd_, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
        ::close(fd_);
        int st = 0;
        waitpid(pid_, &st, 0);
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) return "!" + std::to_string(st);
        return out;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
};

// Numbers a child wrote, one per line.
inline std::vector<long> numbersOf(const std::string& out) {
    std::vector<long> v;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t nl = out.find('\n', pos);
        if (nl == std::string::npos) nl = out.size();
        if (nl > pos) v.push_back(std::stol(out.substr(pos, nl - pos)));
        pos = nl + 1;
    }
    return v;
}

// Both children start their draws together: each waits until the other has
// reached the gate.
class Gate {
public:
    Gate() { (void)!pipe(a_), (void)!pipe(b_); }
    // In child k (0 or 1).
    void pass(int k) {
        char c = 'x';
        int* mine = k == 0 ? a_ : b_;
        int* other = k == 0 ? b_ : a_;
        (void)!::write(mine[1], &c, 1);
        (void)!::read(other[0], &c, 1);
    }

private:
    int a_[2], b_[2];
};

}  // namespace pyx::sttest

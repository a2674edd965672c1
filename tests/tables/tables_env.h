#pragma once
// Test fixture of the table layer: a fresh data directory per test, a clock
// whose sleeps are counted instead of waited, a scripted retry question, and
// holders that keep a table open or locked "elsewhere" (another thread with
// its own workspace, or another process).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dbe/dbe.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/runtime.h"
#include "support/child_holder.h"
#include "support/lock_holder.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/prompt.h"

namespace pyx::test {


// Sleeps are counted, never waited. onSleep runs after each one (with the
// number of sleeps so far), so a test can change the world "meanwhile".
class CountingClock : public xb::Clock {
public:
    double secondsSinceMidnight() override { return 8 * 3600; }
    xb::Date today() override { return day; }
    void sleepHundredths(int h) override {
        std::function<void(int)> fn;
        int n;
        {
            std::lock_guard lock(mu);
            ++sleeps;
            hundredths += h;
            n = sleeps;
            fn = onSleep;
        }
        if (fn) fn(n);
    }
    int sleepCount() {
        std::lock_guard lock(mu);
        return sleeps;
    }
    int64_t sleptHundredths() {
        std::lock_guard lock(mu);
        return hundredths;
    }
    void reset() {
        std::lock_guard lock(mu);
        sleeps = 0;
        hundredths = 0;
        onSleep = nullptr;
    }
    xb::Date day = ymd(2024, 3, 15);
    std::function<void(int)> onSleep;

private:
    std::mutex mu;
    int sleeps = 0;
    int64_t hundredths = 0;
};

// Answers the confirmation box from a script; records every box shown.
struct ScriptedBox {
    struct Shown {
        std::string text, title;
        int buttons, style;
    };
    std::deque<int> answers;  // when used up: No
    std::vector<Shown> shown;
    std::function<void(int)> onAnswer;  // called with the answer about to be given
    void install() {
        setConfirmBox([this](const std::string& text, const std::string& title, int buttons, int style) {
            shown.push_back({text, title, buttons, style});
            int a = XBPMB_RET_NO;
            if (!answers.empty()) {
                a = answers.front();
                answers.pop_front();
            }
            if (onAnswer) onAnswer(a);
            return a;
        });
    }
};

class TablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string made = makeTempDir("pyxtab");
        ASSERT_FALSE(made.empty());
        dir = made + "/";
        savedDatP = c_DatP;
        c_DatP = dir;
        c_TmpP = dir;
        exclusiv = false;
        PeriName = "2024";
        PeriADat = ymd(2024, 1, 1);
        PeriEDat = ymd(2024, 12, 31);
        AktPeri = true;
        vUserID = "SUPV";
        c_UsrID = "SUPV";
        c_oSession = nullptr;
        xb::setClock(&clock);
        box.install();
        xb::compile("1");  // index keys need the evaluator linked in
        dbe::Workspace::defaults().deleted = true;
        dbe::SETDELETED(true);
    }
    void TearDown() override {
        dbe::DBCLOSEALL();
        setConfirmBox({});
        xb::setClock(nullptr);
        for (int t = 0; t < 3; ++t) setCarryOver(CarryTable(t), {});
        c_DatP = savedDatP;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    bool exists(const std::string& name) const {
        return std::filesystem::exists(dbe::resolveFile(dir + name));
    }
    std::vector<std::string> files() const {
        std::vector<std::string> v;
        for (auto& e : std::filesystem::directory_iterator(dir)) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }

    std::string dir;
    std::string savedDatP;
    CountingClock clock;
    ScriptedBox box;
};

// Keeps a file open (or locked) on another thread with its own workspace
// until release() or destruction.
using Holder = LockHolder;

// Keeps a file open exclusively in a child process until release().
class ProcessHolder : public ChildHolder {
public:
    explicit ProcessHolder(const std::string& file)
        : ChildHolder([&] {
              dbe::DBUSEAREA(true, "", file, "", false, false);
              return !dbe::NETERR();
          }) {}
};

// Record length and field descriptors as the DBF header on disk holds them.
struct DiskHeader {
    int recordLength = 0;
    int headerLength = 0;
};
inline DiskHeader readHeader(const std::string& path) {
    DiskHeader h;
    std::ifstream f(dbe::resolveFile(path), std::ios::binary);
    unsigned char b[32] = {};
    f.read(reinterpret_cast<char*>(b), 32);
    h.headerLength = b[8] | (b[9] << 8);
    h.recordLength = b[10] | (b[11] << 8);
    return h;
}

}  // namespace pyx::test

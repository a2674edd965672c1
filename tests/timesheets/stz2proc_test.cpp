// Two workstations saving the timesheet weeks of two employees into one ZE
// file at the same moment: this test executable started twice more, each
// running the other-workstation case for its employee on the same data
// directory. Afterwards every line is booked exactly once and the first
// index finds every booking.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>

#include "timesheets/stzsave.h"
#include "timesheets_env.h"

namespace pyx {
namespace {

using test::ymd;

constexpr const char* kDirVar = "PYX_STZ_OTHER_DIR";
constexpr const char* kUserVar = "PYX_STZ_OTHER_USER";

pid_t startOther(const std::string& dir, int user) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv(kDirVar, dir.c_str(), 1);
        setenv(kUserVar, std::to_string(user).c_str(), 1);
        execl("/proc/self/exe", "test_timesheets", "--gtest_filter=StzOtherWorkstation.*",
              "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}
int waitFor(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// The week of lines of one employee: five days, four lines a day.
StzListe week(double user) {
    StzListe l;
    l.lines.clear();
    const char* spans[][2] = {{"06:00", "08:00"}, {"08:00", "12:00"}, {"12:30", "16:00"}, {"16:00", "19:00"}};
    for (int d = 0; d < 5; ++d)
        for (auto& s : spans)
            l.lines.push_back(makeStzLine("Name", ymd(2025, 3, 10 + d), s[0], s[1], "PROJEKT B", user, 22));
    return l;
}

class StzTwoProcesses : public test::TimesheetTest {};

TEST_F(StzTwoProcesses, EachLineIsBookedOnceAndTheIndexIsInStep) {
    openAll();
    dbe::DBCLOSEALL();
    const pid_t a = startOther(dir, 1), b = startOther(dir, 2);
    EXPECT_EQ(waitFor(a), 0);
    EXPECT_EQ(waitFor(b), 0);
    ASSERT_GT(ZE_USE(true, {.cBase = "2025"}), 0);
    std::multiset<std::string> keys;
    for (const test::Booked& x : bookings())
        keys.insert(std::to_string(int(x.user)) + xb::dtoc(x.day) + x.from + x.to);
    EXPECT_EQ(keys.size(), 40u);
    std::set<std::string> once(keys.begin(), keys.end());
    EXPECT_EQ(once.size(), 40u) << "no line booked twice";
    // The index: every booking is found by its key, and the order walks all.
    dbe::DBSELECTAREA("ZE");
    dbe::ordSetFocus(1);
    int64_t walked = 0;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1)) ++walked;
    EXPECT_EQ(walked, 40);
    for (const test::Booked& x : bookings())
        EXPECT_TRUE(dbe::DBSEEK(xb::Value(UCod(x.user) + DCOD(x.day) + *ZCOD(x.from)), false)) << x;
}

class StzOtherWorkstation : public test::TimesheetTest {
protected:
    void SetUp() override {
        if (!getenv(kDirVar)) GTEST_SKIP() << "started by StzTwoProcesses only";
        TimesheetTest::SetUp();
        c_DatP = getenv(kDirVar);
    }
    void TearDown() override {
        if (!getenv(kDirVar)) return;
        c_DatP = dir;
        TimesheetTest::TearDown();
    }
};

TEST_F(StzOtherWorkstation, DISABLED_SavesAWeek) {
    int ud = 0, ze = 0;
    ASSERT_GT(UD_USE(true, {.nArea = &ud}), 0);
    ASSERT_GT(ZE_USE(true, {.cBase = "2025", .nArea = &ze}), 0);
    StzListe l = week(std::atoi(getenv(kUserVar)));
    const StzSaveResult r = stzSaveLines(l, ze, ud);
    EXPECT_EQ(r.lines, 20);
    EXPECT_EQ(r.left, 0);
}

}  // namespace
}  // namespace pyx

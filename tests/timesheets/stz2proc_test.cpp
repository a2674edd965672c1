// Two workstations saving the timesheet weeks of two employees into one ZE
// file at the same moment: two forked processes on the same data directory,
// held at a start line until both are ready, each saving one employee's
// week. Afterwards every line is booked exactly once and the first index
// finds every booking.
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "timesheets/stzsave.h"
#include "timesheets_env.h"

namespace pyx {
namespace {

using test::ymd;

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

// A workstation of its own: a child that opens the tables, waits until the
// start line (the pipe) is closed, saves the employee's week and ends with 0
// when all 20 lines were written, 1 when not, 2 when a table did not open.
// The test's day and time of day, with waits that really wait: the retries of
// a lock or an append must give the other workstation time to finish.
class WaitingClock : public xb::Clock {
public:
    explicit WaitingClock(xb::Clock& of) : seconds_(of.secondsSinceMidnight()), day_(of.today()) {}
    double secondsSinceMidnight() override { return seconds_; }
    xb::Date today() override { return day_; }
    void sleepHundredths(int h) override { ::usleep(useconds_t(h) * 10000); }

private:
    double seconds_;
    xb::Date day_;
};

pid_t workstation(const int startLine[2], double user) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::close(startLine[1]);
    static WaitingClock waiting(xb::clock());
    xb::setClock(&waiting);
    int code = 2;
    try {
        int ud = 0, ze = 0;
        if (UD_USE(true, {.nArea = &ud}) > 0 && ZE_USE(true, {.cBase = "2025", .nArea = &ze}) > 0) {
            char c;
            (void)!::read(startLine[0], &c, 1);
            StzListe l = week(user);
            const StzSaveResult r = stzSaveLines(l, ze, ud);
            code = r.lines == 20 && r.left == 0 ? 0 : 1;
        }
    } catch (...) {
        code = 3;
    }
    ::_exit(code);
}

int waitFor(pid_t pid) {
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

class StzTwoProcesses : public test::TimesheetTest {};

TEST_F(StzTwoProcesses, EachLineIsBookedOnceAndTheIndexIsInStep) {
    openAll();
    dbe::DBCLOSEALL();
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    const pid_t a = workstation(start, 1), b = workstation(start, 2);
    ::close(start[0]);
    ::close(start[1]);  // both go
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

}  // namespace
}  // namespace pyx

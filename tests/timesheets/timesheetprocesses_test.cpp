// Two workstations saving the timesheet weeks of two employees into one ZE
// file at the same moment: two forked processes on the same data directory,
// held at a start line until both are ready, each saving one employee's
// week. Afterwards every line is booked exactly once and the first index
// finds every booking.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>

#include "records/zebook.h"
#include "timesheets/timesheetsave.h"
#include "timesheets_env.h"

namespace pyx {
namespace {

using test::ymd;

// The week of lines of one employee: five days, four lines a day; shifted,
// every line starts half an hour later.
TimesheetList week(double user, bool shifted = false) {
    TimesheetList l;
    l.lines.clear();
    const char* spans[][2] = {{"06:00", "08:00"}, {"08:00", "12:00"}, {"12:30", "16:00"}, {"16:00", "19:00"}};
    const char* later[][2] = {{"06:30", "08:30"}, {"08:30", "12:30"}, {"13:00", "16:30"}, {"16:30", "19:30"}};
    for (int d = 0; d < 5; ++d)
        for (int i = 0; i < 4; ++i) {
            const auto& s = shifted ? later[i] : spans[i];
            l.lines.push_back(makeTimesheetLine("Name", ymd(2025, 3, 10 + d), s[0], s[1], "PROJEKT B", user, 22));
        }
    return l;
}

// A workstation of its own: a child that opens the tables, waits until the
// start line (the pipe) is closed, saves the employee's week and ends with 0
// when all 20 lines were written, 1 when not, 2 when a table did not open.
// The test's day and time of day, with waits that really wait: the retries of
// a lock or an append must give the other workstation time to finish.
// A wait also writes one byte to waitSignal (when set), so the test learns
// that the workstation is waiting for a lock.
class WaitingClock : public xb::Clock {
public:
    explicit WaitingClock(xb::Clock& of) : seconds_(of.secondsSinceMidnight()), day_(of.today()) {}
    double secondsSinceMidnight() override { return seconds_; }
    xb::Date today() override { return day_; }
    void sleepHundredths(int h) override {
        if (waitSignal >= 0) (void)!::write(waitSignal, "w", 1);
        ::usleep(useconds_t(h) * 10000);
    }
    int waitSignal = -1;

private:
    double seconds_;
    xb::Date day_;
};

// A workstation that saves the lines and ends with 0 when all were
// written, 1 when not, 2 when a table did not open; it says so on
// readySignal (when set) once its tables are open, and starts when the
// start line (a pipe) is closed.
template <class Lines>
pid_t savingWorkstation(const int startLine[2], Lines lines, int waitSignal = -1, int readySignal = -1) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::close(startLine[1]);
    static WaitingClock waiting(xb::clock());
    xb::setClock(&waiting);
    int code = 2;
    try {
        int ud = 0, ze = 0;
        if (UD_USE(true, {.nArea = &ud}) > 0 && ZE_USE(true, {.cBase = "2025", .nArea = &ze}) > 0) {
            if (readySignal >= 0) (void)!::write(readySignal, "r", 1);
            char c;
            (void)!::read(startLine[0], &c, 1);
            waiting.waitSignal = waitSignal;
            TimesheetList l = lines();
            const TimesheetSaveResult r = stzSaveLines(l, ze, ud);
            code = r.lines > 0 && r.left == 0 ? 0 : 1;
        }
    } catch (...) {
        code = 3;
    }
    ::_exit(code);
}
pid_t workstation(const int startLine[2], double user) {
    return savingWorkstation(startLine, [user] { return week(user); });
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

// No two bookings of one user and day overlap.
void expectNoOverlap(const std::vector<test::Booked>& all) {
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) {
            const test::Booked &a = all[i], &b = all[j];
            if (a.user == b.user && a.day == b.day && a.from < b.to && b.from < a.to)
                ADD_FAILURE() << "overlap: " << a << " and " << b;
        }
}

// Another workstation holds the employee's booking lock: it has found the
// span free and is about to book it. A timesheet save of an overlapping
// line for him waits, then sees that booking and keeps its line.
TEST_F(StzTwoProcesses, ASaveWaitsForTheEmployeesBookingLockAndThenSeesTheBooking) {
    openAll();
    dbe::DBCLOSEALL();
    int start[2], waiting[2], ready[2];
    ASSERT_EQ(::pipe(start), 0);
    ASSERT_EQ(::pipe(waiting), 0);
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t a = savingWorkstation(
        start,
        [] {
            TimesheetList l;
            l.lines = {makeTimesheetLine("Meier Eva", ymd(2025, 3, 10), "08:00", "10:00", "PROJEKT B", 1, 22)};
            return l;
        },
        waiting[1], ready[1]);
    ::close(waiting[1]);
    ::close(ready[1]);
    ::close(start[0]);
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the workstation's tables did not open";
    ASSERT_GT(UD_USE(true), 0);
    ASSERT_GT(ZE_USE(true, {.cBase = "2025"}), 0);
    dbe::workspace().area(area("UD")).goTo(emp1);
    auto held = std::make_unique<EmployeeBookingLock>(xb::Value(area("UD")), 0.0);
    ASSERT_TRUE(held->held());
    ::close(start[1]);  // it goes
    // Until the save waits for the lock, or ends without it.
    pollfd p{waiting[0], POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 20000), 1);
    book(1, ymd(2025, 3, 10), "09:00", "11:00");
    held.reset();
    EXPECT_EQ(waitFor(a), 1) << "the line stays";
    ::close(waiting[0]);
    ::close(ready[0]);
    const std::vector<test::Booked> all = bookings();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].from + "-" + all[0].to, "09:00-11:00");
}

// Two workstations save overlapping weeks of the same employee at once:
// each day ends with bookings that do not overlap.
TEST_F(StzTwoProcesses, OverlappingWeeksOfOneEmployeeAreNeverBothBooked) {
    openAll();
    dbe::DBCLOSEALL();
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    const pid_t a = savingWorkstation(start, [] { return week(1); });
    const pid_t b = savingWorkstation(start, [] { return week(1, true); });
    ::close(start[0]);
    ::close(start[1]);
    const int ca = waitFor(a), cb = waitFor(b);
    EXPECT_TRUE(ca == 0 || ca == 1) << ca;
    EXPECT_TRUE(cb == 0 || cb == 1) << cb;
    ASSERT_GT(ZE_USE(true, {.cBase = "2025"}), 0);
    const std::vector<test::Booked> all = bookings();
    EXPECT_GE(all.size(), 20u);
    expectNoOverlap(all);
}

}  // namespace
}  // namespace pyx

// An arrival and a timesheet save of the same employee and overlapping span
// at the same moment, on two workstations: both writers take the employee's
// booking lock from their test of his bookings until their booking is
// committed, so exactly one of the two stands and no booking overlaps
// another in the booking table.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "clock_env.h"
#include "timesheets/timesheetlines.h"
#include "timesheets/timesheetsave.h"

namespace pyx {
namespace {

using test::ymd;

// The test's day and time, with waits that take their time (the other
// workstation is to finish meanwhile); each wait writes a byte to the signal,
// so the test learns that this workstation waits for a lock.
class WaitingClock : public test::BkClock {
public:
    void sleepHundredths(int n) override {
        if (signal >= 0) (void)!::write(signal, "w", 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10 * n));
    }
    int signal = -1;
};

int waitFor(pid_t pid) {
    int st = 0;
    if (::waitpid(pid, &st, 0) != pid) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

class ArrivalBesideTimesheet : public test::ClockTest {
protected:
    void SetUp() override {
        ClockTest::SetUp();
        mayChoose(false);  // confirm-only: the default subject, booked at once
        at(9, 30);
    }
    // The timesheet line of Anna, 09:00 to 10:00 today on her subject.
    TimesheetList sheet() {
        TimesheetList l;
        l.lines = {makeTimesheetLine("Berg Anna", today(), "09:00", "10:00", "Assembly", 7, 4711)};
        return l;
    }
    bool saveSheet() {
        TimesheetList l = sheet();
        const TimesheetSaveResult r = stzSaveLines(l, dbe::SELECT("ZE"), dbe::SELECT("UD"));
        return r.lines == 1 && r.left == 0;
    }
    void openTables() {
        ASSERT_GT(UD_USE(true), 0);
        ASSERT_GT(ZE_USE(true, {.cBase = "2024"}), 0);
        ASSERT_GT(BZ_USE(true, {.cBase = "2024"}), 0);
        onUser("ANNA");
    }
    void expectNoOverlap() {
        auto r = rows();
        std::sort(r.begin(), r.end(), [](const Row& a, const Row& b) { return a.start < b.start; });
        for (size_t i = 1; i < r.size(); ++i)
            EXPECT_FALSE(r[i - 1].end == "  :  " || r[i - 1].end > r[i].start)
                << r[i - 1].start << "-" << r[i - 1].end << " overlaps " << r[i].start << "-" << r[i].end;
    }
};

// Saved first, the timesheet's span refuses an arrival inside it.
TEST_F(ArrivalBesideTimesheet, AnArrivalInsideASavedSpanBooksNothing) {
    ASSERT_TRUE(saveSheet());
    test::Boxes boxes;
    EXPECT_FALSE(arrive());
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, test::qtext(llr("ARRIVOVER_I")));
    const auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].start + "-" + r[0].end, "09:00-10:00");
}

// The arrival first: the timesheet's line overlapping it stays unsaved.
TEST_F(ArrivalBesideTimesheet, ASpanOverAnArrivalIsNotSaved) {
    ASSERT_TRUE(arrive());
    EXPECT_FALSE(saveSheet());
    const auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].start + "-" + r[0].end, "09:30-  :  ");
}

// Another workstation's timesheet save holds Anna's booking lock while her
// arrival comes in: the arrival waits, then finds the span booked and books
// nothing.
TEST_F(ArrivalBesideTimesheet, TwoWorkstationsAtOnceLeaveExactlyOneBooking) {
    dbe::DBCLOSEALL();
    int start[2], waiting[2], ready[2];
    ASSERT_EQ(::pipe(start), 0);
    ASSERT_EQ(::pipe(waiting), 0);
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t arriving = ::fork();
    if (arriving == 0) {
        ::close(start[1]);
        ::close(waiting[0]);
        ::close(ready[0]);
        static WaitingClock clk;
        clk.day = clock.day;
        clk.seconds = clock.seconds;
        xb::setClock(&clk);
        int code = 2;
        try {
            if (UD_USE(true) > 0 && ZE_USE(true, {.cBase = "2024"}) > 0 && BZ_USE(true, {.cBase = "2024"}) > 0) {
                test::Boxes boxes;
                (void)!::write(ready[1], "r", 1);
                char c;
                (void)!::read(start[0], &c, 1);
                clk.signal = waiting[1];
                code = arrive() ? 0 : 1;
            }
        } catch (...) {
            code = 3;
        }
        ::_exit(code);
    }
    ::close(start[0]);
    ::close(waiting[1]);
    ::close(ready[1]);
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the arriving workstation's tables did not open";
    openTables();
    auto held = std::make_unique<EmployeeBookingLock>(xb::Value(dbe::SELECT("UD")), 0.0);
    ASSERT_TRUE(held->held());
    ::close(start[1]);  // the arrival goes
    pollfd p{waiting[0], POLLIN, 0};
    const bool waited = ::poll(&p, 1, 20000) == 1 && (p.revents & POLLIN);
    // The timesheet's save, under the lock this workstation holds.
    const bool saved = saveSheet();
    held.reset();
    const int arrived = waitFor(arriving);
    ::close(waiting[0]);
    ::close(ready[0]);
    EXPECT_TRUE(waited) << "the arrival did not wait for the employee's booking lock";
    EXPECT_TRUE(saved);
    EXPECT_EQ(arrived, 1) << "the arrival books nothing";
    dbe::DBCLOSEALL();
    openTables();
    const auto r = rows();
    EXPECT_EQ(r.size(), 1u);
    expectNoOverlap();
}

}  // namespace
}  // namespace pyx

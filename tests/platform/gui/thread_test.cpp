// The toolkit's thread class and signal: runs, intervals, quit, bounded waits.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gui/thread.h"

namespace pyx::gui {
namespace {

// Counts runs; a test waits for a number of runs with a generous bound that
// only keeps a broken thread from hanging the test.
class Runs {
public:
    // The count changes under the lock, so a waiter cannot miss a run between testing its
    // condition and going to sleep.
    void add() {
        std::lock_guard lock(mu_);
        ++n_;
        cv_.notify_all();
    }
    // Compares with >= because a repeating thread may add further runs before the waiter wakes.
    // Returns false when the 20 seconds pass first.
    bool waitFor(int n) {
        std::unique_lock lock(mu_);
        return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return n_ >= n; });
    }
    int count() {
        std::lock_guard lock(mu_);
        return n_;
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    int n_ = 0;
};

// Captures what the thread layer logs.
class LogCapture {
public:
    LogCapture() {
        // The callback holds this and may be called on the thread under test, hence the lock
        // around lines_.
        Thread::setFailureLog([this](const std::string& t) {
            std::lock_guard lock(mu_);
            lines_.push_back(t);
        });
    }
    // Takes the callback away before the members it uses are destroyed.
    ~LogCapture() { Thread::setFailureLog({}); }
    // Returns a copy made under the lock, so a test can look at it while further lines arrive.
    std::vector<std::string> lines() {
        std::lock_guard lock(mu_);
        return lines_;
    }

private:
    std::mutex mu_;
    std::vector<std::string> lines_;
};

TEST(Thread, WithoutIntervalRunsOnce) {
    Thread th;
    Runs runs;
    EXPECT_FALSE(th.active());
    ASSERT_TRUE(th.start([&](Thread&) { runs.add(); }));
    ASSERT_TRUE(th.synchronize());
    EXPECT_FALSE(th.active());
    EXPECT_EQ(runs.count(), 1);
}

TEST(Thread, HooksRunInOrderOnTheNewThread) {
    struct Hooks : Thread {
        std::vector<std::string> seen;
        std::vector<bool> onOwnThread;
        void atStart() override { note("atStart"); }
        void execute() override { note("execute"); }
        void atEnd() override { note("atEnd"); }
        // Writes without a lock: the test reads both vectors only after synchronize() has returned
        // true, when the thread is over.
        void note(const char* what) {
            seen.push_back(what);
            onOwnThread.push_back(isCurrent());
        }
        // The wait belongs in this destructor and not only in the base: once ~Hooks is done, the
        // vectors and the overridden hooks are gone, and a thread still running would use them.
        ~Hooks() override { stopAndWait(); }
    } th;
    // Started without a callable, so the overridden execute() is what runs.
    ASSERT_TRUE(th.start());
    ASSERT_TRUE(th.synchronize());
    EXPECT_EQ(th.seen, (std::vector<std::string>{"atStart", "execute", "atEnd"}));
    EXPECT_EQ(th.onOwnThread, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(th.isCurrent());
}

TEST(Thread, PositiveIntervalRepeatsUntilItIsCleared) {
    // Both ways of clearing end the repetition.
    const std::vector<std::optional<int>> clears = {0, std::nullopt};
    for (auto clear : clears) {
        SCOPED_TRACE(clear ? "setInterval(0)" : "setInterval(NIL)");
        Thread th;
        Runs runs;
        th.setInterval(1);
        ASSERT_TRUE(th.start([&](Thread&) { runs.add(); }));
        ASSERT_TRUE(runs.waitFor(3));
        EXPECT_TRUE(th.active());
        th.setInterval(clear);
        EXPECT_FALSE(th.interval().has_value());
        ASSERT_TRUE(th.synchronize());
        EXPECT_FALSE(th.active());
        // Read after the thread ended, so the number is final. It may be above 3, since runs go on
        // between waitFor(3) and the clearing of the interval.
        const int total = runs.count();
        EXPECT_GE(total, 3);
        // Started again without an interval it runs exactly once more.
        ASSERT_TRUE(th.start([&](Thread&) { runs.add(); }));
        ASSERT_TRUE(th.synchronize());
        // Exactly one more run shows that the cleared interval stays cleared for the next start of
        // the same object.
        EXPECT_EQ(runs.count(), total + 1);
    }
}

TEST(Thread, ClearingTheIntervalEndsALongWaitAtOnce) {
    // An hour between runs: the thread ends within the bounded wait only if
    // clearing the interval wakes it.
    Thread th;
    Runs runs;
    // The interval counts hundredths of a second: 360000 / 100 = 3600 seconds.
    th.setInterval(360000);
    ASSERT_TRUE(th.start([&](Thread&) { runs.add(); }));
    ASSERT_TRUE(runs.waitFor(1));
    th.setInterval(0);
    EXPECT_TRUE(th.synchronize());
    EXPECT_EQ(runs.count(), 1);
}

TEST(Thread, ClearingTheIntervalDuringARunEndsTheThreadAfterIt) {
    Thread th;
    Runs runs;
    // inRun tells the test that the run has begun, goOn holds the run open. Together they place
    // setInterval() in the middle of a run without relying on timing.
    std::latch inRun{1}, goOn{1};
    th.setInterval(1);
    ASSERT_TRUE(th.start([&](Thread&) {
        runs.add();
        inRun.count_down();
        goOn.wait();
    }));
    inRun.wait();
    th.setInterval(std::nullopt);
    EXPECT_TRUE(th.active());  // the run in progress goes on
    goOn.count_down();
    ASSERT_TRUE(th.synchronize());
    EXPECT_EQ(runs.count(), 1);
}

TEST(Thread, QuitEndsTheRunAndTheThread) {
    Thread th;
    Runs runs;
    // Stays false only if quit() does not return to the callable. The interval of 1 would bring
    // further runs, so a count of 1 shows that the thread ended as well, not just the run.
    std::atomic<bool> afterQuit{false};
    th.setInterval(1);
    ASSERT_TRUE(th.start([&](Thread& self) {
        runs.add();
        self.quit();
        afterQuit = true;
    }));
    ASSERT_TRUE(th.synchronize());
    EXPECT_EQ(runs.count(), 1);
    EXPECT_FALSE(afterQuit);
}

TEST(Thread, QuitFromAnotherThreadDoesNothing) {
    Thread th;
    std::latch inRun{1}, goOn{1};
    ASSERT_TRUE(th.start([&](Thread&) {
        inRun.count_down();
        goOn.wait();
    }));
    inRun.wait();
    th.quit();  // not inside the thread: no effect, no throw
    EXPECT_TRUE(th.active());
    goOn.count_down();
    EXPECT_TRUE(th.synchronize());
}

TEST(Thread, StartWhileActiveIsRefused) {
    Thread th;
    Runs runs;
    // Keeps the first run busy, so the second start() surely meets an active thread. The final
    // count of 1 shows that the refused callable was not kept for later either.
    std::latch goOn{1};
    ASSERT_TRUE(th.start([&](Thread&) {
        runs.add();
        goOn.wait();
    }));
    EXPECT_FALSE(th.start([&](Thread&) { runs.add(); }));
    goOn.count_down();
    ASSERT_TRUE(th.synchronize());
    EXPECT_EQ(runs.count(), 1);
}

TEST(Thread, WaitForTheEndIsBoundedAndLogged) {
    // Declared before the thread, so it is destroyed after it and the log callback outlives the
    // thread object.
    LogCapture log;
    Thread th;
    std::latch goOn{1};
    ASSERT_TRUE(th.start([&](Thread&) { goOn.wait(); }));
    // The run waits on goOn, so this wait must reach its limit. It gives up with false and one
    // logged line but leaves the thread running.
    EXPECT_FALSE(th.synchronize(2));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("did not end"), std::string::npos);
    EXPECT_TRUE(th.active());
    goOn.count_down();
    EXPECT_TRUE(th.synchronize());
    // A wait that succeeds logs nothing, so the one line from the failed wait is still the only
    // one.
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(Thread, SynchronizeInsideTheThreadReturnsAtOnce) {
    Thread th;
    // Optional, to tell a run that never stored a result from one that stored false. A thread
    // waiting for its own end could never see it, so the inner call has to return false.
    std::optional<bool> inner;
    ASSERT_TRUE(th.start([&](Thread& self) { inner = self.synchronize(); }));
    ASSERT_TRUE(th.synchronize());
    ASSERT_TRUE(inner.has_value());
    EXPECT_FALSE(*inner);
}

TEST(Thread, AnErrorInARunIsLoggedAndEndsTheThread) {
    LogCapture log;
    Thread th;
    Runs runs;
    // With an interval set the thread would normally run again; the count of 1 below therefore
    // shows that the exception ended the repetition.
    th.setInterval(1);
    ASSERT_TRUE(th.start([&](Thread&) {
        runs.add();
        throw std::runtime_error("disk gone");
    }));
    ASSERT_TRUE(th.synchronize());
    EXPECT_EQ(runs.count(), 1);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("disk gone"), std::string::npos);
}

TEST(Thread, CargoBelongsToTheOwner) {
    Thread th;
    th.cargo = xb::Value("list");
    ASSERT_TRUE(th.start([](Thread& self) { self.cargo = xb::Value("new messages"); }));
    // Once the thread has ended, cargo can be read here without a lock, and what the run stored is
    // still there.
    ASSERT_TRUE(th.synchronize());
    EXPECT_EQ(th.cargo.str(), "new messages");
}

TEST(Signal, WaitTimesOutWithoutASignal) {
    Signal s;
    EXPECT_FALSE(s.wait(1));
}

TEST(Signal, ASignalBeforeTheWaitIsKeptForIt) {
    Signal s;
    s.signal();
    EXPECT_TRUE(s.wait(1));
    EXPECT_FALSE(s.wait(1));  // used up by the first wait
}

TEST(Signal, WakesAWaitingThread) {
    Signal s;
    Thread th;
    std::atomic<bool> woken{false};
    // Counted down just before the wait, so the signal comes when the thread is running and about
    // to wait.
    std::latch waiting{1};
    ASSERT_TRUE(th.start([&](Thread&) {
        waiting.count_down();
        woken = s.wait();  // without limit: only the signal ends it
    }));
    waiting.wait();
    // The waiter may not have reached its wait yet; the kept signal covers that.
    s.signal();
    ASSERT_TRUE(th.synchronize());
    EXPECT_TRUE(woken);
}

}  // namespace
}  // namespace pyx::gui

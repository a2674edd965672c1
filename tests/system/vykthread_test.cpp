// The worker thread of the periodic checks and the per-thread set-up.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "datadir.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/runtime.h"
#include "system/vykthread.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

namespace pyx {
namespace {

// A clock the worker may read and sleep on from its own thread. Advancing,
// each sleep moves it on by the time slept at once (over midnight into the
// next day); frozen, a sleep moves nothing, so a first wait never ends.
class StepClock : public xb::Clock {
public:
    // The clock is declared first in each test, so it outlives the thread object that reads it.
    explicit StepClock(double start = 8 * 3600) : seconds_(start) { xb::setClock(this); }
    ~StepClock() override { xb::setClock(nullptr); }

    double secondsSinceMidnight() override {
        std::lock_guard lock(mu_);
        return seconds_;
    }
    xb::Date today() override {
        std::lock_guard lock(mu_);
        return day_;
    }
    void sleepHundredths(int h) override {
        std::unique_lock lock(mu_);
        // Counted and announced also while frozen, so that waitForSleeps() can tell that the
        // worker has reached its wait.
        ++sleeps_;
        cv_.notify_all();
        if (frozen_) {
            // A short real pause keeps the worker from spinning. It releases the mutex meanwhile,
            // so the test thread can still use the clock.
            cv_.wait_for(lock, std::chrono::milliseconds(1));
            return;
        }
        seconds_ += h / 100.0;
        if (seconds_ >= 86400) {
            seconds_ -= 86400;
            day_ = xb::addDays(day_, 1);
        }
    }

    void freeze(bool on) {
        std::lock_guard lock(mu_);
        frozen_ = on;
    }
    bool waitForSleeps(int n) {
        std::unique_lock lock(mu_);
        // The real time limit turns a worker that never sleeps into a failed test instead of a
        // hang. The count runs from the creation of the clock.
        return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return sleeps_ >= n; });
    }
    int sleeps() {
        std::lock_guard lock(mu_);
        return sleeps_;
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    double seconds_;
    xb::Date day_ = xb::makeDate(2025, 3, 12);
    int sleeps_ = 0;
    bool frozen_ = false;
};

// Shows the stop flag, which only the thread class itself sees.
class ProbeThread : public VykThread {
public:
    // Read by the tests after synchronize(), when the worker has ended.
    bool stopPending() const { return terminated; }
};

// What a task saw when it ran.
struct TaskRecord {
    // The worker fills the record under this mutex. The start values -1 and null cannot come from
    // a task that ran, so a task that was skipped shows.
    std::mutex mu;
    int runs = 0;
    int sleepsBefore = -1;
    double elapsed = -1;
    const VykThread* self = nullptr;
};

TEST(VykThread, WithoutFirstWaitTheTaskRunsAtOnceWithTheThread) {
    StepClock clock;
    ProbeThread th;
    TaskRecord rec;
    ASSERT_TRUE(STARTTH(th, 0, [&](VykThread& self) {
        std::lock_guard lock(rec.mu);
        ++rec.runs;
        rec.self = &self;
        rec.sleepsBefore = clock.sleeps();
    }));
    // synchronize() waits for the end of the thread; from then on the record can be read without
    // the lock.
    ASSERT_TRUE(th.synchronize());
    EXPECT_EQ(rec.runs, 1);
    EXPECT_EQ(rec.self, &th);
    EXPECT_EQ(rec.sleepsBefore, 0);
    EXPECT_FALSE(th.active());
}

TEST(VykThread, FirstWaitIsCountedInQuarterSecondsAlsoAcrossMidnight) {
    struct Case {
        double start;  // seconds since midnight at the start
        double wait;
        int sleeps;    // quarter-second steps before the task
    };
    // The wait is rounded up to whole steps: 0.6 needs three, because two give only 0.5. From
    // 86399.9 four steps lead to 0.9 on the next day, which is 1.0 second later.
    const std::vector<Case> cases = {
        {8 * 3600, 0.5, 2},
        {8 * 3600, 0.6, 3},       // the task starts at 0.75, not before 0.6
        {86399.9, 1.0, 4},        // midnight falls inside the wait
        {86400 - 0.25, 0.25, 1},  // the one step ends exactly at midnight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        SCOPED_TRACE(c.wait);
        StepClock clock(c.start);
        VykThread th;
        TaskRecord rec;
        ASSERT_TRUE(STARTTH(th, c.wait, [&](VykThread&) {
            std::lock_guard lock(rec.mu);
            ++rec.runs;
            rec.sleepsBefore = clock.sleeps();
            double now = clock.secondsSinceMidnight();
            // A time below the start means that midnight has passed, so one day is added.
            rec.elapsed = now < c.start ? now + 86400 - c.start : now - c.start;
        }));
        ASSERT_TRUE(th.synchronize());
        EXPECT_EQ(rec.runs, 1);
        EXPECT_EQ(rec.sleepsBefore, c.sleeps);
        // The tolerance is for rounding, as 86399.9 has no exact binary form. The upper bound
        // allows less than one step too much.
        EXPECT_GE(rec.elapsed, c.wait - 1e-6);
        EXPECT_LT(rec.elapsed, c.wait + 0.25);
        EXPECT_EQ(th.nWarteSek, 0);  // only the first run after a start waits
    }
}

TEST(VykThread, StopDuringTheFirstWaitSkipsTheTask) {
    StepClock clock;
    // With time standing still the 30 seconds never run out, so only terminate() can end the wait.
    clock.freeze(true);
    ProbeThread th;
    std::atomic<int> runs{0};
    ASSERT_TRUE(STARTTH(th, 30, [&](VykThread&) { ++runs; }));
    // Makes sure that the worker is inside its wait before the stop is asked.
    ASSERT_TRUE(clock.waitForSleeps(1));
    EXPECT_TRUE(th.active());
    th.terminate();
    ASSERT_TRUE(th.synchronize());
    EXPECT_EQ(runs, 0);
    // The flag is cleared when the thread ends, otherwise it would stop the next start as well.
    EXPECT_FALSE(th.stopPending());
}

TEST(VykThread, StopDuringTheTaskLetsItFinishAndEndsBeforeTheNextTask) {
    StepClock clock;
    ProbeThread th;
    std::atomic<int> runs{0};
    std::atomic<bool> finished{false};
    std::latch inTask{1}, goOn{1};
    // The interval would make the task run again, so a single run proves that the stop worked.
    th.setInterval(1);
    ASSERT_TRUE(STARTTH(th, 0, [&](VykThread&) {
        ++runs;
        inTask.count_down();
        goOn.wait();
        finished = true;
    }));
    // The two latches fix the order: the task is running, the stop is asked, and only then may the
    // task finish. Released earlier, it could be over before terminate() is called.
    inTask.wait();
    th.terminate();
    goOn.count_down();
    ASSERT_TRUE(th.synchronize());
    EXPECT_TRUE(finished);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(th.stopPending());
}

TEST(VykThread, StopAskedDuringTheLastRunDoesNotSwallowTheNextStart) {
    StepClock clock;
    ProbeThread th;
    std::atomic<int> first{0}, second{0};
    std::latch inTask{1}, goOn{1};
    ASSERT_TRUE(STARTTH(th, 0, [&](VykThread&) {
        ++first;
        inTask.count_down();
        goOn.wait();
    }));
    inTask.wait();
    th.terminate();  // no interval: the thread ends after this run anyway
    goOn.count_down();
    ASSERT_TRUE(th.synchronize());
    // The same object is started again. A stop request left over from the first run would end this
    // one before its task, and second would stay 0.
    ASSERT_TRUE(STARTTH(th, 0, [&](VykThread&) { ++second; }));
    ASSERT_TRUE(th.synchronize());
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST(VykThread, StartthReplacesAnActiveThreadAndKeepsItsInterval) {
    StepClock clock;
    clock.freeze(true);  // the old thread stays in its first wait
    VykThread th;
    std::atomic<int> oldRuns{0}, newRuns{0};
    std::latch newRan{1};
    th.setInterval(30000);
    ASSERT_TRUE(STARTTH(th, 3600, [&](VykThread&) { ++oldRuns; }));
    ASSERT_TRUE(clock.waitForSleeps(1));
    ASSERT_TRUE(th.active());
    // The old thread is still waiting and its clock stands still, so STARTTH has to stop it before
    // the new task can run. The new one has no first wait and does not need the clock to move.
    ASSERT_TRUE(STARTTH(th, 0, [&](VykThread&) {
        ++newRuns;
        newRan.count_down();
    }));
    // The interval may be cleared only after the new task has run, so that its single run is
    // certain.
    newRan.wait();
    EXPECT_EQ(th.interval(), 30000);
    th.setInterval(0);  // the message check's stop
    ASSERT_TRUE(th.synchronize());
    EXPECT_EQ(oldRuns, 0);
    EXPECT_EQ(newRuns, 1);
}

TEST(VykThread, RepeatsAtItsIntervalUntilTheIntervalIsCleared) {
    StepClock clock;
    VykThread th;
    std::mutex mu;
    std::condition_variable cv;
    int runs = 0;
    int waitedSleeps = -1;
    th.setInterval(1);
    ASSERT_TRUE(STARTTH(th, 0.5, [&](VykThread&) {
        std::lock_guard lock(mu);
        // Taken at exactly the third run, since the thread goes on repeating until the interval is
        // cleared.
        if (++runs == 3) waitedSleeps = clock.sleeps();
        cv.notify_all();
    }));
    {
        // The lock must be released before synchronize(). The task takes the same mutex, so
        // holding it would block the worker and the wait for its end.
        std::unique_lock lock(mu);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return runs >= 3; }));
    }
    th.setInterval(std::nullopt);
    ASSERT_TRUE(th.synchronize());
    // Further runs may happen between the wake-up and the clearing of the interval, so only a
    // lower bound holds.
    EXPECT_GE(runs, 3);
    EXPECT_EQ(waitedSleeps, 2);  // the later runs did not wait first
}

// ---- Per-thread set-up ----------------------------------------------------------------

class FakeSession : public ServerSession {
public:
    // Plays a server session without a server. An unconnected one reports error 6420, and the
    // tests set used and count disconnects to see how ThReset() treats it.
    FakeSession(std::string conn, bool connected) : conn_(std::move(conn)), connected_(connected) {}
    int getLastError() override { return connected_ ? 0 : 6420; }
    std::string getConnectionString() override { return conn_; }
    bool isConnected() override { return connected_; }
    bool isUsed() override { return used; }
    void disconnect() override {
        ++disconnects;
        connected_ = false;
    }
    bool used = false;
    int disconnects = 0;

private:
    std::string conn_;
    bool connected_;
};

// Runs fn on a thread of its own, as a worker would.
template <class F>
void onWorker(F&& fn) {
    // The thread is joined before the return, so fn may capture the caller's locals by reference,
    // and its results can be read at once.
    std::thread t(std::forward<F>(fn));
    t.join();
}

TEST(ThSet, GivesTheWorkerTheMainSettingsAndLeavesTheMainThreadAlone) {
    // Without a main session ThSet() opens none for the worker and passes on only the settings.
    c_oSession = nullptr;
    setThreadSettingsSource([] { return ThreadSettings{"yyyy/mm/dd", 1980}; });
    const xb::DateSettings mainBefore = xb::dateSettings();
    // SETDELETED() returns the former value, which the last line of the test puts back.
    const bool mainDeleted = dbe::SETDELETED(false);
    std::string format;
    int epoch = 0;
    // Each flag starts with the opposite of what is expected, so a worker that did nothing would
    // fail the checks.
    bool deletedBefore = true, deletedAfter = false, ready = false;
    std::shared_ptr<ServerSession> session = std::make_shared<FakeSession>("untouched", true);
    const auto* given = session.get();
    onWorker([&] {
        deletedBefore = dbe::SETDELETED();
        ready = ThSet(session);
        format = xb::dateSettings().format;
        epoch = xb::dateSettings().epoch;
        deletedAfter = dbe::SETDELETED();
    });
    setThreadSettingsSource({});
    EXPECT_TRUE(ready);
    EXPECT_EQ(session.get(), given);  // no server: the argument is left as it was
    EXPECT_EQ(format, "yyyy/mm/dd");
    EXPECT_EQ(epoch, 1980);
    EXPECT_FALSE(deletedBefore);
    EXPECT_TRUE(deletedAfter);
    EXPECT_EQ(xb::dateSettings().format, mainBefore.format);
    EXPECT_EQ(xb::dateSettings().epoch, mainBefore.epoch);
    EXPECT_FALSE(dbe::SETDELETED());
    dbe::SETDELETED(mainDeleted);
}

TEST(ThSet, WithAServerOpensASessionOfItsOwn) {
    FakeSession mainSession("DBE=ADSDBE;SERVER=srv:6262/data", true);
    c_oSession = &mainSession;
    std::vector<std::string> opened;
    for (bool connects : {true, false}) {
        SCOPED_TRACE(connects);
        // The opener notes the connection string it gets; the check after the loop shows that it
        // is the main session's each time.
        setSessionOpener([&](const std::string& conn) {
            opened.push_back(conn);
            return std::make_shared<FakeSession>(conn, connects);
        });
        std::shared_ptr<ServerSession> session;
        // Starts as the opposite of the expected result, so ThSet() has to have set it.
        bool ready = !connects;
        onWorker([&] { ready = ThSet(session); });
        EXPECT_EQ(ready, connects);
        ASSERT_NE(session, nullptr);  // also unconnected: its last error can be read
        EXPECT_NE(session.get(), &mainSession);
        EXPECT_EQ(session->isConnected(), connects);
        if (!connects) EXPECT_EQ(session->getLastError(), 6420);
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"DBE=ADSDBE;SERVER=srv:6262/data", "DBE=ADSDBE;SERVER=srv:6262/data"}));
    // No opener: no session, not ready.
    setSessionOpener({});
    std::shared_ptr<ServerSession> none;
    bool ready = true;
    onWorker([&] { ready = ThSet(none); });
    EXPECT_FALSE(ready);
    EXPECT_EQ(none, nullptr);
    // The worker's failures must not close the session of the main thread.
    EXPECT_TRUE(mainSession.isConnected());
    // mainSession is a local object, so the global pointer must be cleared before it goes out of
    // scope.
    c_oSession = nullptr;
}

class ThResetTest : public test::DataDirTest {};

TEST_F(ThResetTest, ClosesTheThreadsTablesOnlyWhenTheSessionUsesTables) {
    const std::string file = dir + "T.DBF";
    dbe::DBCREATE(file, dbe::Structure{{"A", 'C', 4, 0}});
    for (bool used : {true, false}) {
        SCOPED_TRACE(used);
        auto fake = std::make_shared<FakeSession>("DBE=ADSDBE;SERVER=C:\\data", true);
        fake->used = used;
        bool openAfter = !used;
        onWorker([&] {
            // Opened on the worker itself, because work areas belong to a thread and ThReset() is
            // to close those of its caller.
            dbe::DBUSEAREA(true, "", file, "T", true, false);
            ThReset(fake);
            // SELECT() with an alias gives 0 when no such table is open in this thread.
            openAfter = dbe::SELECT("T") != 0;
        });
        EXPECT_EQ(openAfter, !used);
        // The session is disconnected once in both cases, whether or not tables were closed.
        EXPECT_EQ(fake->disconnects, 1);
    }
    ThReset(nullptr);  // nothing to release
}

TEST(GETDCT, ConnectionTypeFromTheConnectionString) {
    EXPECT_EQ(GETDCT(nullptr), 0);
    struct Case {
        const char* conn;
        int type;
    };
    // No session gives 0, and a string without the exact entry DBE=ADSDBE gives 3. With that
    // entry, a drive path or a leading double separator gives 1 and a host with a port gives 2. In
    // the last row the first separator follows the a of UID, so the later drive path does not
    // count and the result is 2.
    const std::vector<Case> cases = {
        {"DBE=FOXDBE;SERVER=C:\\data", 3},
        {"dbe=adsdbe;SERVER=C:\\data", 3},  // the entry is matched with its case
        {"DBE=ADSDBE;SERVER=C:\\data", 1},
        {"DBE=ADSDBE;SERVER=\\\\srv\\share\\data", 1},
        {"DBE=ADSDBE;SERVER=//srv/share/data", 1},
        {"DBE=ADSDBE;SERVER=C:/data", 1},
        {"DBE=ADSDBE;SERVER=srv:6262", 2},
        {"DBE=ADSDBE;SERVER=srv:6262\\data", 2},
        {"DBE=ADSDBE;SERVER=srv:6262/data", 2},
        {"DBE=ADSDBE;UID=a\\b;SERVER=C:\\data", 2},  // the first separator is not the colon's
    };
    for (const Case& c : cases) {
        FakeSession s(c.conn, true);
        EXPECT_EQ(GETDCT(&s), c.type) << c.conn;
    }
    // A session that cannot tell its connection string counts as another engine.
    struct Plain : Session {
        int getLastError() override { return 0; }
    } plain;
    // Plain derives from the base class only, so GETDCT() must find out whether it has a
    // connection string at all before asking for it.
    EXPECT_EQ(GETDCT(&plain), 3);
}

// ---- A worker beside the GUI thread on the same tables ---------------------------------------

class WorkerTablesTest : public test::DataDirTest {};

TEST_F(WorkerTablesTest, WorkerOpensTheUserTableInTheSameAreaWithoutMovingTheGuiThreadsRecord) {
    ASSERT_EQ(UD_USE(true, {.lCreate = true}), TOR_CREATED);
    // The area number is remembered because the worker is expected to open the table under the
    // same number.
    const int guiArea = dbe::SELECT();
    for (const char* id : {"0001", "0002", "0003"}) {
        ASSERT_TRUE(ADD_REC(1));
        dbe::fieldPut("ID", xb::Value(id));
        DBCU();
    }
    // Record 2 is neither the first nor the last, so any movement caused by the worker's jump to
    // the end would be noticed.
    dbe::DBGOTO(2);
    dbe::DBSELECTAREA(7);  // the GUI thread works in another area meanwhile

    VykThread th;
    int result = 0, workerArea = 0;
    int64_t workerRec = 0;
    std::string workerId, workerAlias;
    // Starts as true, and result as 0, so a task that leaves early because ThSet() failed does not
    // pass.
    bool sawGuiAreaCurrent = true;
    ASSERT_TRUE(STARTTH(th, 0, [&](VykThread&) {
        std::shared_ptr<ServerSession> session;
        if (!ThSet(session)) return;
        // Asked before UD_USE() selects an area; a selection shared between the threads would give
        // 7 here.
        sawGuiAreaCurrent = dbe::SELECT() == 7;
        result = UD_USE(true);
        workerArea = dbe::SELECT();
        workerAlias = dbe::ALIAS();
        dbe::DBGOBOTTOM();
        workerRec = dbe::RECNO();
        workerId = dbe::fieldGet("ID").str();
        // The worker closes its own opening before it releases the thread. The table of the GUI
        // thread stays open, as the checks below show.
        UD_USE(false);
        ThReset(session);
    }));
    ASSERT_TRUE(th.synchronize());

    EXPECT_EQ(result, TOR_OPENED);
    EXPECT_EQ(workerArea, guiArea);
    EXPECT_EQ(workerAlias, "UD");
    EXPECT_EQ(workerRec, 3);
    EXPECT_EQ(workerId, "0003");
    EXPECT_FALSE(sawGuiAreaCurrent);  // the worker's selection is its own

    EXPECT_EQ(dbe::SELECT(), 7);
    dbe::DBSELECTAREA(guiArea);
    EXPECT_EQ(dbe::ALIAS(), "UD");
    // The worker went to record 3 in the area of the same number, yet this thread still stands on
    // 2, so each thread has its own record position.
    EXPECT_EQ(dbe::RECNO(), 2);
    EXPECT_EQ(dbe::fieldGet("ID").str(), "0002");
    EXPECT_EQ(UD_USE(false), 0);
}

}  // namespace
}  // namespace pyx

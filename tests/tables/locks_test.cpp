// Record and file locks and appends with their timed retries, the commit and
// release, and the retry question.
#include "tables_env.h"

namespace pyx::test {
namespace {

// Provides a table of three unlocked records with the first one current. The other user is played
// by a Holder on the same file, and the waits run on a test clock that counts the sleeps.
class Locks : public TablesTest {
protected:
    void SetUp() override {
        TablesTest::SetUp();
        ASSERT_EQ(NA_USE(true), TOR_CREATED);
        for (int i = 1; i <= 3; ++i) {
            ASSERT_TRUE(ADD_REC(1));
            dbe::fieldPut("MsgO", xb::Value(i));
            DBCU();
        }
        dbe::DBGOTO(1);
        file = dir + "QVN.DBF";
    }
    std::string file;
};

// The number of sleeps is the wait divided by half a second, rounded up: 0.7 gives 1.4 and so 2. A
// negative wait means one attempt without a sleep. Zero is missing here because it has no limit
// and is tested on its own.
struct WaitCase {
    double wait;
    int sleeps;  // half-second sleeps before giving up
};
// REC_LOCK and ADD_REC: 1 + 2n attempts, a sleep after each in the loop.
const WaitCase kWaits[] = {{5, 10}, {0.5, 1}, {0.7, 2}, {1, 2}, {-1, 0}, {-0.5, 0}};

TEST_F(Locks, RecordLockRetriesForItsWaitThenFails) {
    Holder other(file, Holder::Mode::RecordLock, 1);
    ASSERT_TRUE(other.ok());
    for (WaitCase c : kWaits) {
        // The counters add up over calls, so they are cleared before each case.
        clock.reset();
        dbe::DBGOTO(1);
        EXPECT_FALSE(REC_LOCK(c.wait)) << c.wait;
        EXPECT_EQ(clock.sleepCount(), c.sleeps) << c.wait;
        EXPECT_EQ(clock.sleptHundredths(), 50 * c.sleeps) << c.wait;
    }
    // Another record is free at the first attempt.
    clock.reset();
    dbe::DBGOTO(2);
    EXPECT_TRUE(REC_LOCK(5));
    EXPECT_EQ(clock.sleepCount(), 0);
}

// A file lock held by another user blocks an append. The record count at the end shows that the
// failed attempts left no record behind.
TEST_F(Locks, AppendRetriesForItsWaitThenFails) {
    Holder other(file, Holder::Mode::FileLock);
    ASSERT_TRUE(other.ok());
    for (WaitCase c : kWaits) {
        clock.reset();
        EXPECT_FALSE(ADD_REC(c.wait)) << c.wait;
        EXPECT_EQ(clock.sleepCount(), c.sleeps) << c.wait;
    }
    EXPECT_EQ(dbe::LASTREC(), 3);
}

// One record locked by another user is enough to refuse the file lock.
TEST_F(Locks, FileLockSleepsBeforeEachFurtherAttempt) {
    Holder other(file, Holder::Mode::RecordLock, 2);
    ASSERT_TRUE(other.ok());
    for (WaitCase c : kWaits) {
        clock.reset();
        EXPECT_FALSE(FIL_LOCK(c.wait)) << c.wait;
        EXPECT_EQ(clock.sleepCount(), c.sleeps) << c.wait;
    }
    // The holder lets go after the third sleep: the attempt after it works.
    clock.reset();
    // The attempts go: try, sleep 1, try, sleep 2, try, sleep 3, try. The lock is released during
    // the third sleep, so the fourth attempt gets it and no further sleep follows.
    clock.onSleep = [&](int n) {
        if (n == 3) other.release();
    };
    EXPECT_TRUE(FIL_LOCK(5));
    EXPECT_EQ(clock.sleepCount(), 3);
}

// A wait of 0 has no time limit, so the call returns just because the holder lets go. 25 sleeps
// are well beyond the 10 of a five-second wait.
TEST_F(Locks, ZeroWaitRetriesUntilGranted) {
    Holder other(file, Holder::Mode::RecordLock, 1);
    ASSERT_TRUE(other.ok());
    clock.onSleep = [&](int n) {
        if (n == 25) other.release();
    };
    dbe::DBGOTO(1);
    EXPECT_TRUE(REC_LOCK(0));
    EXPECT_EQ(clock.sleepCount(), 25);
}

TEST_F(Locks, AppendedRecordIsCurrentAndLockedUntilCommitAndRelease) {
    ASSERT_TRUE(ADD_REC(10));
    EXPECT_EQ(dbe::RECNO(), 4);
    EXPECT_EQ(dbe::LASTREC(), 4);
    dbe::fieldPut("MsgO", xb::Value(44));
    {
        // The inner block ends the life of this Holder before the next one tries the same record.
        Holder other(file, Holder::Mode::RecordLock, 4);
        EXPECT_FALSE(other.ok());  // still locked by the append
    }
    DBCU();
    {
        Holder other(file, Holder::Mode::RecordLock, 4);
        EXPECT_TRUE(other.ok());
    }
    // Committed: another workstation reads it.
    int got = -1;
    // The thread opens the file anew and so reads what was really written. join() has to come
    // before the comparison, since got is set in the thread.
    std::thread([&] {
        dbe::DBUSEAREA(true, "", file, "", true, false);
        dbe::DBGOTO(4);
        got = int(dbe::fieldGet("MsgO").num());
        dbe::DBCLOSEALL();
    }).join();
    EXPECT_EQ(got, 44);
}

TEST_F(Locks, CommitReleasesEveryLockOfTheArea) {
    ASSERT_TRUE(FIL_LOCK(1));
    DBCU();
    // A file lock is granted just when nobody else holds a lock in the table, so getting it shows
    // that nothing was left locked.
    Holder other(file, Holder::Mode::FileLock);
    EXPECT_TRUE(other.ok());
}

// ---- The retry question -----------------------------------------------------

TEST_F(Locks, RetryQuestionAnsweredYesLocksOnceTheHolderIsGone) {
    Holder other(file, Holder::Mode::RecordLock, 1);
    ASSERT_TRUE(other.ok());
    dbe::DBGOTO(1);
    // Fails after one sleep, which is the one counted at the end of the test.
    ASSERT_FALSE(REC_LOCK(0.5));
    box.answers = {XBPMB_RET_YES, XBPMB_RET_YES};
    int answered = 0;
    // Runs while the box is being answered, before the next attempt. After the first Yes the
    // record is still held and the question returns; during the second it is released, and the
    // attempt that follows succeeds.
    box.onAnswer = [&](int) {
        if (++answered == 2) other.release();  // gone before the second try
    };
    EXPECT_TRUE(LOCKED("R"));
    ASSERT_EQ(box.shown.size(), 2u);  // the first Yes failed, the box came back
    EXPECT_EQ(box.shown[0].title, "Datenzugriff nicht gelungen! (R)");
    EXPECT_EQ(box.shown[0].text, "Soll der Zugriff erneut versucht werden?");
    EXPECT_EQ(box.shown[0].buttons, XBPMB_YESNO);
    EXPECT_EQ(box.shown[0].style, 131120);
    EXPECT_TRUE(dbe::workspace().area().isLocked(1));
    EXPECT_EQ(clock.sleepCount(), 1);  // only REC_LOCK's own sleep: a Yes does not wait
}

TEST_F(Locks, RetryQuestionAnsweredNoGivesUp) {
    Holder other(file, Holder::Mode::RecordLock, 1);
    ASSERT_TRUE(other.ok());
    dbe::DBGOTO(1);
    struct Case {
        const char* mode;
        std::deque<int> answers;
        bool want;
        size_t boxes;
        const char* title;
    };
    // The mode may be given in either case and appears in upper case in the title. Yes leads to
    // another attempt and, if that fails, to another question. Any other answer than Yes or No
    // asks again, so 1, 2 and No make three boxes. The unknown mode "X" cannot succeed and asks
    // until No.
    const Case cases[] = {
        {"R", {XBPMB_RET_NO}, false, 1, "Datenzugriff nicht gelungen! (R)"},
        {"r", {XBPMB_RET_YES, XBPMB_RET_NO}, false, 2, "Datenzugriff nicht gelungen! (R)"},
        {"R", {1, 2, XBPMB_RET_NO}, false, 3, "Datenzugriff nicht gelungen! (R)"},  // neither Yes nor No
        {"X", {XBPMB_RET_YES, XBPMB_RET_YES, XBPMB_RET_NO}, false, 3, "Datenzugriff nicht gelungen! (X)"},
        {"F", {XBPMB_RET_YES, XBPMB_RET_NO}, false, 2, "Datenzugriff nicht gelungen! (F)"},
        {"f", {XBPMB_RET_YES}, false, 2, "Datenzugriff nicht gelungen! (F)"},  // answers used up: No
    };
    for (const Case& c : cases) {
        box.shown.clear();
        box.answers = c.answers;
        EXPECT_EQ(LOCKED(c.mode), c.want) << c.mode;
        ASSERT_EQ(box.shown.size(), c.boxes) << c.mode;
        EXPECT_EQ(box.shown.back().title, c.title);
    }
    // None of the cases may leave the record locked, whichever mode was asked for.
    EXPECT_FALSE(dbe::workspace().area().isLocked(1));
}

TEST_F(Locks, RetryQuestionForAnAppend) {
    Holder other(file, Holder::Mode::FileLock);
    ASSERT_TRUE(other.ok());
    ASSERT_FALSE(ADD_REC(0.5));
    box.answers = {XBPMB_RET_YES, XBPMB_RET_NO};
    // Yes tries the append once more while the file is still locked, and No then ends it, so the
    // table keeps its three records.
    EXPECT_FALSE(LOCKED("A"));
    EXPECT_EQ(dbe::LASTREC(), 3);
    EXPECT_EQ(box.shown.at(0).title, "Datenzugriff nicht gelungen! (A)");

    box.answers = {XBPMB_RET_YES};
    // The lock goes during the answer, so the append that follows works and leaves the new record
    // 4 current and locked, as ADD_REC does.
    box.onAnswer = [&](int) { other.release(); };
    EXPECT_TRUE(LOCKED("a"));
    EXPECT_EQ(dbe::LASTREC(), 4);
    EXPECT_EQ(dbe::RECNO(), 4);
    EXPECT_TRUE(dbe::workspace().area().isLocked(4));
}

TEST_F(Locks, WithoutABoxTheAnswerIsNo) {
    // An empty function stands for a program without a user interface. The call has to return
    // false instead of asking again without end.
    setConfirmBox({});
    Holder other(file, Holder::Mode::RecordLock, 1);
    dbe::DBGOTO(1);
    EXPECT_FALSE(LOCKED("R"));
}

}  // namespace
}  // namespace pyx::test

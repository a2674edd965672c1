// Locks and concurrent use: another process (fork) or another thread with a
// workspace of its own on the same files.
#include <sys/stat.h>

#include <atomic>
#include <random>
#include <set>
#include <thread>

#include "fixture.h"

using namespace dbetest;
using namespace pyx;

namespace {

enum class Mode { Process, Thread };

// The other user of the files: a forked process or a thread.
class Other {
public:
    Other(Mode m, std::function<int()> fn) : mode_(m) {
        if (m == Mode::Process) {
            pid_ = spawn(fn);
        } else {
            thread_ = std::thread([this, fn] {
                dbe::Workspace ws;
                dbe::WorkspaceSwitch sw(ws);
                try {
                    rc_ = fn();
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "thread: %s\n", e.what());
                    rc_ = 99;
                }
            });
        }
    }
    int join() {
        if (mode_ == Mode::Process) return waitChild(pid_);
        thread_.join();
        return rc_;
    }

private:
    Mode mode_;
    pid_t pid_ = -1;
    std::thread thread_;
    std::atomic<int> rc_{-1};
};

class LockTest : public DbeTest, public ::testing::WithParamInterface<Mode> {
protected:
    void SetUp() override {
        DbeTest::SetUp();
        table = path("LK.DBF");
        dbe::DBCREATE(table, dbe::Structure{{"K", 'C', 8, 0}, {"N", 'N', 6, 0}});
        dbe::DBUSEAREA(true, "", table, "", false);
        for (int i = 1; i <= 3; ++i) {
            dbe::DBAPPEND();
            dbe::fieldPut("K", xb::Value("K" + std::to_string(i)));
        }
        dbe::DBCREATEINDEX(path("LK"), "K");
        dbe::DBCLOSEAREA();
    }
    void openShared(const char* alias = "LK") {
        dbe::DBUSEAREA(true, "", table, alias, true);
        ASSERT_FALSE(dbe::NETERR());
        dbe::ORDLISTADD(path("LK"));
    }
    std::string table;
};

TEST_P(LockTest, ASecondLockOfTheSameRecordFailsWhileTheFirstHoldsIt) {
    Pipe toMain, toOther;
    openShared();
    Other other(GetParam(), [&] {
        dbe::DBUSEAREA(true, "", table, "", true);
        dbe::DBGOTO(1);
        if (!dbe::RLOCK()) return 1;
        toMain.send();
        toOther.receive();
        dbe::DBUNLOCK();
        toMain.send();
        toOther.receive();
        return 0;
    });
    ASSERT_EQ(toMain.receive(), 'x');
    dbe::DBGOTO(1);
    EXPECT_FALSE(dbe::RLOCK());
    EXPECT_TRUE(dbe::DBRLOCK(2));  // another record is free
    EXPECT_FALSE(dbe::DBRLOCK(1));
    toOther.send();
    ASSERT_EQ(toMain.receive(), 'x');
    EXPECT_TRUE(dbe::RLOCK());  // releases record 2
    xb::Value list = dbe::DBRLOCKLIST();
    ASSERT_EQ(list.arr()->size(), 1u);
    EXPECT_EQ((*list.arr())[0].num(), 1);
    toOther.send();
    EXPECT_EQ(other.join(), 0);
}

TEST_P(LockTest, TheFileLockFailsWhileARecordLockIsHeldAndKeepsOthersOut) {
    Pipe toMain, toOther;
    openShared();
    Other other(GetParam(), [&] {
        dbe::DBUSEAREA(true, "", table, "", true);
        dbe::DBGOTO(2);
        if (!dbe::RLOCK()) return 1;
        toMain.send();
        toOther.receive();
        dbe::DBUNLOCK();
        toMain.send();
        toOther.receive();  // the main side holds the file lock now
        int rc = 0;
        dbe::DBGOTO(3);
        if (dbe::RLOCK()) rc |= 2;
        dbe::DBAPPEND();
        if (!dbe::NETERR()) rc |= 4;
        if (dbe::LASTREC() != 3) rc |= 8;
        toMain.send();
        return rc;
    });
    ASSERT_EQ(toMain.receive(), 'x');
    EXPECT_FALSE(dbe::FLOCK());
    toOther.send();
    ASSERT_EQ(toMain.receive(), 'x');
    EXPECT_TRUE(dbe::FLOCK());
    toOther.send();
    ASSERT_EQ(toMain.receive(), 'x');
    EXPECT_EQ(other.join(), 0);
    dbe::DBUNLOCK();
}

TEST_P(LockTest, ExclusiveAndSharedOpensExcludeEachOtherWithNeterr) {
    Pipe toMain, toOther;
    Other other(GetParam(), [&] {
        dbe::DBUSEAREA(true, "", table, "", true);
        if (dbe::NETERR()) return 1;
        toMain.send();
        toOther.receive();
        dbe::DBCLOSEAREA();
        dbe::DBUSEAREA(true, "", table, "", false);
        if (dbe::NETERR()) return 2;
        toMain.send();
        toOther.receive();
        return 0;
    });
    ASSERT_EQ(toMain.receive(), 'x');
    dbe::DBUSEAREA(true, "", table, "", false);
    EXPECT_TRUE(dbe::NETERR());
    EXPECT_FALSE(dbe::USED());
    dbe::DBUSEAREA(true, "", table, "", true);  // shared with shared is fine
    EXPECT_FALSE(dbe::NETERR());
    dbe::DBCLOSEAREA();
    toOther.send();
    ASSERT_EQ(toMain.receive(), 'x');
    dbe::DBUSEAREA(true, "", table, "", true);
    EXPECT_TRUE(dbe::NETERR());
    dbe::DBUSEAREA(true, "", table, "", false);
    EXPECT_TRUE(dbe::NETERR());
    toOther.send();
    EXPECT_EQ(other.join(), 0);
    dbe::DBUSEAREA(true, "", table, "", false);
    EXPECT_FALSE(dbe::NETERR());
}

TEST_P(LockTest, AnAppendIsSeenByTheOthersSeekOnceCommitted) {
    Pipe toMain, toOther;
    openShared();
    EXPECT_FALSE(dbe::DBSEEK(xb::Value("NEW")));  // pages now cached
    EXPECT_TRUE(dbe::DBSEEK(xb::Value("K2")));
    Other other(GetParam(), [&] {
        dbe::DBUSEAREA(true, "", table, "", true);
        dbe::ORDLISTADD(path("LK"));
        dbe::DBAPPEND();
        if (dbe::NETERR()) return 1;
        dbe::fieldPut("K", xb::Value("NEW"));
        dbe::fieldPut("N", xb::Value(77));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        toMain.send();
        toOther.receive();
        return 0;
    });
    ASSERT_EQ(toMain.receive(), 'x');
    EXPECT_TRUE(dbe::DBSEEK(xb::Value("NEW")));
    EXPECT_EQ(dbe::RECNO(), 4);
    EXPECT_EQ(dbe::fieldGet("N").num(), 77);
    EXPECT_EQ(dbe::LASTREC(), 4);
    toOther.send();
    EXPECT_EQ(other.join(), 0);
}

// A scan in record order reads each record as it is on the file when it gets
// there: a record the other changed, one it deleted (hidden) and the ones it
// appended after the scan began, then the end one past the last.
TEST_P(LockTest, AScanInRecordOrderSeesWhatTheOtherWroteMeanwhile) {
    Pipe toMain, toOther;
    openShared();
    dbe::ordSetFocus(0);
    dbe::SETDELETED(true);
    dbe::DBGOTOP();
    ASSERT_EQ(dbe::RECNO(), 1);
    EXPECT_EQ(dbe::FIELDGET(1).str(), "K1      ");
    Other other(GetParam(), [&] {
        dbe::DBUSEAREA(true, "", table, "", true);
        dbe::ORDLISTADD(path("LK"));
        dbe::DBGOTO(2);
        if (!dbe::RLOCK()) return 1;
        dbe::fieldPut("K", xb::Value("CHG"));
        dbe::DBCOMMIT();
        dbe::DBGOTO(3);
        if (!dbe::RLOCK()) return 2;
        dbe::DBDELETE();
        dbe::DBCOMMIT();
        for (const char* k : {"K4", "K5"}) {
            dbe::DBAPPEND();
            if (dbe::NETERR()) return 3;
            dbe::fieldPut("K", xb::Value(k));
            dbe::DBCOMMIT();
        }
        dbe::DBUNLOCK();
        toMain.send();
        toOther.receive();
        return 0;
    });
    ASSERT_EQ(toMain.receive(), 'x');
    std::string seen;
    for (dbe::DBSKIP(); !dbe::Eof(); dbe::DBSKIP())
        seen += std::to_string(dbe::RECNO()) + ":" + dbe::FIELDGET(1).str() + "|";
    EXPECT_EQ(seen, "2:CHG     |4:K4      |5:K5      |");
    EXPECT_EQ(dbe::RECNO(), 6);
    EXPECT_EQ(dbe::FIELDGET(1).str(), "        ");  // the blank record
    dbe::DBSKIP(-1);
    EXPECT_EQ(dbe::RECNO(), 5);
    toOther.send();
    EXPECT_EQ(other.join(), 0);
}

// A walk in index order goes on from the file's tree as it is when it steps:
// a key the other inserted just ahead comes next, a record whose key it moved
// behind the walk does not come again.
TEST_P(LockTest, AWalkInIndexOrderSeesKeysTheOtherChangedMeanwhile) {
    Pipe toMain, toOther;
    openShared();
    dbe::DBGOTOP();
    ASSERT_EQ(dbe::FIELDGET(1).str(), "K1      ");  // its page is cached now
    Other other(GetParam(), [&] {
        dbe::DBUSEAREA(true, "", table, "", true);
        dbe::ORDLISTADD(path("LK"));
        dbe::DBAPPEND();
        if (dbe::NETERR()) return 1;
        dbe::fieldPut("K", xb::Value("K15"));
        dbe::DBCOMMIT();
        dbe::DBGOTO(3);
        if (!dbe::RLOCK()) return 2;
        dbe::fieldPut("K", xb::Value("K0"));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        toMain.send();
        toOther.receive();
        return 0;
    });
    ASSERT_EQ(toMain.receive(), 'x');
    std::string seen;
    for (dbe::DBSKIP(); !dbe::Eof(); dbe::DBSKIP())
        seen += std::to_string(dbe::RECNO()) + ":" + dbe::FIELDGET(1).str() + "|";
    EXPECT_EQ(seen, "4:K15     |2:K2      |");
    EXPECT_TRUE(dbe::ordCheck().ok) << dbe::ordCheck().problem;
    toOther.send();
    EXPECT_EQ(other.join(), 0);
}

// Two workstations append at once: the first's new record is still in its
// hands (its key not yet in the index), the second's is written and let go.
// The index lacks a key for the first's record, not for the last one: a
// third user opening the table then uses the index all the same, finds the
// second's record, then the first's once that one is written.
TEST_P(LockTest, AnIndexIsUsedWhileAnEarlierAppendIsStillInItsWritersHands) {
    Pipe toMain, toFirst, toSecond;
    Other first(GetParam(), [&] {
        dbe::DBUSEAREA(true, "", table, "", true);
        dbe::ORDLISTADD(path("LK"));
        dbe::DBAPPEND();
        if (dbe::NETERR()) return 1;
        dbe::fieldPut("K", xb::Value("FIRST"));
        toMain.send();
        toFirst.receive();
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        dbe::DBCLOSEAREA();
        toMain.send();
        return 0;
    });
    ASSERT_EQ(toMain.receive(), 'x');
    Other second(GetParam(), [&] {
        dbe::DBUSEAREA(true, "", table, "", true);
        dbe::ORDLISTADD(path("LK"));
        dbe::DBAPPEND();
        if (dbe::NETERR()) return 1;
        dbe::fieldPut("K", xb::Value("SECOND"));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        dbe::DBCLOSEAREA();
        toMain.send();
        toSecond.receive();
        return 0;
    });
    ASSERT_EQ(toMain.receive(), 'x');
    dbe::DBUSEAREA(true, "", table, "LK", true);
    ASSERT_FALSE(dbe::NETERR());
    bool opened = false;
    try {
        dbe::ORDLISTADD(path("LK"));
        opened = true;
    } catch (const xb::XbError& e) {
        ADD_FAILURE() << "the index was refused: " << e.description;
    }
    if (opened) {
        EXPECT_TRUE(dbe::DBSEEK(xb::Value("SECOND")));
        EXPECT_EQ(dbe::RECNO(), 5);
    }
    dbe::DBCLOSEAREA();
    toSecond.send();
    EXPECT_EQ(second.join(), 0);
    toFirst.send();
    ASSERT_EQ(toMain.receive(), 'x');
    EXPECT_EQ(first.join(), 0);

    // Nothing marked the index for a rebuild: the next one to open it finds
    // both keys where they were written, and every page sound.
    openShared();
    EXPECT_TRUE(dbe::DBSEEK(xb::Value("FIRST")));
    EXPECT_EQ(dbe::RECNO(), 4);
    EXPECT_TRUE(dbe::DBSEEK(xb::Value("SECOND")));
    EXPECT_EQ(dbe::RECNO(), 5);
    dbe::IndexCheck c = dbe::ordCheck();
    EXPECT_TRUE(c.ok) << c.problem;
}

TEST_P(LockTest, TwoWritersAppendingAtOnceLoseNothing) {
    constexpr int kEach = 1000;
    Pipe ready, go;
    auto writer = [&](const char* tag) {
        return [&, tag]() -> int {
            dbe::DBUSEAREA(true, "", table, "", true);
            dbe::ORDLISTADD(path("LK"));
            ready.send();
            go.receive();
            for (int i = 0; i < kEach; ++i) {
                dbe::DBAPPEND();
                if (dbe::NETERR()) return 1;
                char key[16];
                std::snprintf(key, sizeof key, "%s%05d", tag, i);
                dbe::fieldPut("K", xb::Value(key));
                dbe::fieldPut("N", xb::Value(i));
                dbe::DBUNLOCK();
            }
            dbe::DBCOMMIT();
            return 0;
        };
    };
    Other a(GetParam(), writer("A"));
    Other b(GetParam(), writer("B"));
    ready.receive();
    ready.receive();
    go.send();
    go.send();
    EXPECT_EQ(a.join(), 0);
    EXPECT_EQ(b.join(), 0);

    openShared();
    const int64_t total = 3 + 2 * kEach;
    EXPECT_EQ(dbe::LASTREC(), total);
    struct stat st;
    ASSERT_EQ(::stat(table.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 32 + 2 * 32 + 1 + total * 15 + 1);
    dbe::IndexCheck c = dbe::ordCheck();
    EXPECT_TRUE(c.ok) << c.problem;
    std::set<std::string> keys;
    int64_t n = 0;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(), ++n) keys.insert(dbe::fieldGet("K").str());
    EXPECT_EQ(n, total);
    EXPECT_EQ(int64_t(keys.size()), total);
    for (const char* tag : {"A", "B"})
        for (int i = 0; i < kEach; i += 97) {
            char key[16];
            std::snprintf(key, sizeof key, "%s%05d", tag, i);
            EXPECT_TRUE(dbe::DBSEEK(xb::Value(key))) << key;
            EXPECT_EQ(dbe::fieldGet("N").num(), i);
        }
}

INSTANTIATE_TEST_SUITE_P(ProcessesAndThreads, LockTest, ::testing::Values(Mode::Process, Mode::Thread),
                         [](const auto& info) { return info.param == Mode::Process ? "Processes" : "Threads"; });

class CrashTest : public DbeTest {};

TEST_F(CrashTest, AProcessKilledWhileAppendingLeavesEveryCommittedRecord) {
    const std::string table = path("KILL.DBF");
    dbe::DBCREATE(table, dbe::Structure{{"K", 'C', 8, 0}, {"N", 'N', 8, 0}});
    dbe::DBUSEAREA(true, "", table, "", false);
    dbe::DBCREATEINDEX(path("KILL"), "K");
    dbe::DBCLOSEAREA();
    Pipe committed;
    pid_t pid = spawn([&] {
        dbe::DBUSEAREA(true, "", table, "", true);
        dbe::ORDLISTADD(path("KILL"));
        for (int i = 1;; ++i) {
            dbe::DBAPPEND();
            if (dbe::NETERR()) return 1;
            char key[16];
            std::snprintf(key, sizeof key, "R%07d", i);
            dbe::fieldPut("K", xb::Value(key));
            dbe::fieldPut("N", xb::Value(i));
            if (i % 4 == 0) {
                dbe::DBCOMMIT();
                committed.send(char(i / 4 % 100 + 1));
            }
            dbe::DBUNLOCK();
            if (i % 7 == 0) {
                dbe::DBAPPEND();  // a blank record whose fields never come
            }
        }
    });
    int got = 0;
    while (got < 60 && committed.receive()) ++got;
    ::kill(pid, SIGKILL);
    EXPECT_EQ(waitChild(pid), 128 + SIGKILL);
    ASSERT_EQ(got, 60);
    const int lastCommitted = got * 4;

    dbe::DBUSEAREA(true, "", table, "", true);
    ASSERT_FALSE(dbe::NETERR());
    dbe::ORDLISTADD(path("KILL"));
    EXPECT_GE(dbe::LASTREC(), lastCommitted);
    dbe::IndexCheck c = dbe::ordCheck();
    EXPECT_TRUE(c.ok) << c.problem;
    for (int i = 1; i <= lastCommitted; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "R%07d", i);
        ASSERT_TRUE(dbe::DBSEEK(xb::Value(key))) << key;
        EXPECT_EQ(dbe::fieldGet("N").num(), i);
    }
    // The table takes further appends.
    dbe::DBAPPEND();
    EXPECT_FALSE(dbe::NETERR());
}

// A reader keeps its table mapped while another process makes the file grow
// far beyond the mapping's room: every record reads back as written.
TEST_F(CrashTest, AReaderSeesRecordsAppendedFarBeyondItsMapping) {
    const std::string table = path("WIDE.DBF");
    dbe::DBCREATE(table, dbe::Structure{{"K", 'C', 8, 0}, {"T", 'C', 250, 0}, {"U", 'C', 250, 0},
                                        {"V", 'C', 250, 0}, {"N", 'N', 8, 0}});
    dbe::DBUSEAREA(true, "", table, "", true);
    dbe::DBAPPEND();
    dbe::fieldPut("N", xb::Value(1));
    dbe::DBCOMMIT();
    dbe::DBUNLOCK();
    dbe::DBGOTO(1);
    EXPECT_EQ(dbe::fieldGet("N").num(), 1);  // mapped now
    constexpr int kMore = 40'000;             // some 30 MB, past the room of a small file
    Pipe done;
    pid_t pid = spawn([&] {
        dbe::DBUSEAREA(true, "", table, "", true);
        for (int i = 2; i <= kMore + 1; ++i) {
            dbe::DBAPPEND();
            if (dbe::NETERR()) return 1;
            dbe::fieldPut("N", xb::Value(i));
            dbe::fieldPut("V", xb::Value(std::string(250, char('a' + i % 26))));
            dbe::DBUNLOCK();
            if (i == 1000) done.send('h');  // still within the room
        }
        dbe::DBCOMMIT();
        done.send('e');
        return 0;
    });
    ASSERT_EQ(done.receive(), 'h');
    dbe::DBGOTO(1000);
    EXPECT_EQ(dbe::fieldGet("N").num(), 1000);
    ASSERT_EQ(done.receive(), 'e');
    EXPECT_EQ(waitChild(pid), 0);
    EXPECT_EQ(dbe::LASTREC(), kMore + 1);
    for (int r : {2, 999, 1001, kMore / 2, kMore, kMore + 1}) {
        dbe::DBGOTO(r);
        EXPECT_EQ(dbe::fieldGet("N").num(), r) << r;
        EXPECT_EQ(dbe::fieldGet("V").str(), std::string(250, char('a' + r % 26))) << r;
    }
}

// A writer that commits records one by one is killed at random moments, again
// and again: every record it reported committed is there afterwards, and both
// indexes agree with the table.
// A commit puts its files on the disk side by side on helper threads (where
// a sync costs more than handing it over, as on a disk); a process forked
// after its parent committed has none of those threads and must still commit.
TEST_F(CrashTest, AChildForkedAfterItsParentCommittedCommitsToo) {
    const std::string table = path("FORK.DBF");
    dbe::DBCREATE(table, dbe::Structure{{"K", 'C', 8, 0}, {"N", 'N', 8, 0}});
    dbe::DBUSEAREA(true, "", table, "", true);
    dbe::DBCREATEINDEX(path("FORKK"), "K");
    dbe::DBCREATEINDEX(path("FORKN"), "STR(N,8)");
    auto add = [](const char* key, int n) {
        dbe::DBAPPEND();
        if (dbe::NETERR()) return false;
        dbe::fieldPut("K", xb::Value(key));
        dbe::fieldPut("N", xb::Value(n));
        dbe::DBCOMMIT();  // the table and both indexes changed
        dbe::DBUNLOCK();
        return true;
    };
    ASSERT_TRUE(add("PARENT1", 1));
    ASSERT_TRUE(add("PARENT2", 2));
    Pipe done;
    pid_t pid = spawn([&] {
        dbe::DBUSEAREA(true, "", table, "", true);
        dbe::ORDLISTADD(path("FORKK"));
        dbe::ORDLISTADD(path("FORKN"));
        for (int i = 0; i < 3; ++i) {
            char key[16];
            std::snprintf(key, sizeof key, "CHILD%d", i);
            if (!add(key, 10 + i)) return 1;
        }
        done.send();
        return 0;
    });
    const char got = done.receive();  // waits at most 30 s
    if (!got) ::kill(pid, SIGKILL);
    ASSERT_EQ(got, 'x') << "the child's commits did not finish";
    ASSERT_EQ(waitChild(pid), 0);
    ASSERT_TRUE(add("PARENT3", 3));
    for (int order : {1, 2}) {
        dbe::IndexCheck c = dbe::ordCheck(order);
        EXPECT_TRUE(c.ok) << "order " << order << ": " << c.problem;
    }
    dbe::ordSetFocus(1);
    for (const char* k : {"PARENT1", "PARENT2", "CHILD0", "CHILD1", "CHILD2", "PARENT3"})
        EXPECT_TRUE(dbe::DBSEEK(xb::Value(k))) << k;
    EXPECT_EQ(dbe::LASTREC(), 6);
}

TEST_F(CrashTest, EveryReportedCommitSurvivesRandomKills) {
    const std::string table = path("COMMIT.DBF");
    dbe::DBCREATE(table, dbe::Structure{{"K", 'C', 10, 0}, {"U", 'C', 4, 0}, {"N", 'N', 8, 0}});
    dbe::DBUSEAREA(true, "", table, "", false);
    dbe::DBCREATEINDEX(path("COMMITK"), "K");
    dbe::DBCREATEINDEX(path("COMMITU"), "U+STR(N,8)");
    dbe::DBCLOSEAREA();
    std::mt19937 rnd(4711);
    std::vector<std::string> committed;
    constexpr int kKills = 50;
    for (int round = 0; round < kKills; ++round) {
        Pipe reports;
        pid_t pid = spawn([&] {
            dbe::DBUSEAREA(true, "", table, "", true);
            dbe::ORDLISTADD(path("COMMITK"));
            dbe::ORDLISTADD(path("COMMITU"));
            for (int i = 0;; ++i) {
                dbe::DBAPPEND();
                if (dbe::NETERR()) return 1;
                char key[16];
                std::snprintf(key, sizeof key, "R%03d%06d", round, i);
                dbe::fieldPut("K", xb::Value(key));
                dbe::fieldPut("U", xb::Value(std::string(1, char('A' + i % 5))));
                dbe::fieldPut("N", xb::Value(i));
                dbe::DBCOMMIT();
                dbe::DBUNLOCK();
                reports.send(char('0' + i % 10));
            }
        });
        // At least one commit, then a kill somewhere in the next ones.
        ASSERT_NE(reports.receive(), 0) << "round " << round;
        int got = 1;
        const int more = int(rnd() % 40);
        while (got <= more && reports.receive()) ++got;
        ::usleep(useconds_t(rnd() % 300));
        ::kill(pid, SIGKILL);
        ASSERT_EQ(waitChild(pid), 128 + SIGKILL);
        for (int i = 0; i < got; ++i) {
            char key[16];
            std::snprintf(key, sizeof key, "R%03d%06d", round, i);
            committed.push_back(key);
        }
    }
    dbe::DBUSEAREA(true, "", table, "", true);
    ASSERT_FALSE(dbe::NETERR());
    dbe::ORDLISTADD(path("COMMITK"));
    dbe::ORDLISTADD(path("COMMITU"));
    for (int order : {1, 2}) {
        dbe::IndexCheck c = dbe::ordCheck(order);
        EXPECT_TRUE(c.ok) << "order " << order << ": " << c.problem;
    }
    dbe::ordSetFocus(1);
    for (const std::string& k : committed) {
        ASSERT_TRUE(dbe::DBSEEK(xb::Value(k))) << k;
        EXPECT_EQ(dbe::fieldGet("K").str(), k);
    }
    dbe::ordSetFocus(2);
    int64_t n = 0;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) ++n;
    dbe::ordSetFocus(0);
    int64_t all = 0;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) ++all;
    EXPECT_EQ(n, all) << "the second index holds every record";
    EXPECT_GE(all, int64_t(committed.size()));
}

}  // namespace

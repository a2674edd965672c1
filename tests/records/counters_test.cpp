// The system counters of the user table's system record: subject numbers,
// user numbers and day files, also with two processes drawing at once.
#include "records/counters.h"

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"
#include "support/lock_holder.h"
#include "tables/state_env.h"

namespace pyx::sttest {
namespace {

using Row = std::map<std::string, xb::Value>;

// Registered as llr in SetUp, so a text key comes back in angle brackets. The tests can then
// compare messages such as "<REINDIZ_I>" without depending on the wording of a language. A call
// without arguments gives "<>".
xb::Value keyText(std::vector<xb::Value>& a) { return xb::Value("<" + (a.empty() ? "" : a[0].str()) + ">"); }

// The user table lies in area 2 and the subject table in area 5. The counters are fields of the
// user table's record with ID "////". NR counts the subjects, while B holds the user counter there
// and a user's own number in the other records.
class Counters : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        xb::registerFunction("llr", keyText);
    }
    // The user table with the system record and users numbered as given,
    // open in its area; the subject table of 2024 with the given numbers.
    void makeTables(Row system, const std::vector<double>& users, const std::vector<double>& subjects = {}) {
        OpenArgs u;
        u.lCreate = true;
        ASSERT_EQ(UD_USE(true, u), TOR_CREATED);
        int n = 0;
        for (double b : users) {
            ASSERT_TRUE(ADD_REC(1));
            dbe::fieldPut("ID", xb::Value("U" + std::to_string(++n)));
            dbe::fieldPut("B", xb::Value(b));
        }
        // An empty row leaves the system record out. Otherwise it is appended after the users, so
        // its record number is their count plus one: with one user it is record 2, which the
        // stale-index and refused-lock tests address directly.
        if (!system.empty()) {
            ASSERT_TRUE(ADD_REC(1));
            dbe::fieldPut("ID", xb::Value("////"));
            for (auto& [f, v] : system) dbe::fieldPut(f, v);
        }
        DBCU();
        OpenArgs b;
        b.cBase = "2024";
        b.lCreate = true;
        ASSERT_EQ(BZ_USE(true, b), TOR_CREATED);
        for (double nr : subjects) {
            ASSERT_TRUE(ADD_REC(1));
            dbe::fieldPut("NR", xb::Value(nr));
        }
        DBCU();
        // Tests start with the user table selected. Some go straight to a record number without
        // choosing an area first.
        dbe::DBSELECTAREA(2);
        dbe::DBGOTOP();
    }
    // Reads the table's rows afresh on each call, so a test sees what a draw has stored. Without a
    // system record the row is empty, and indexing it then yields a default value instead of
    // failing.
    Row system() {
        for (auto& r : rowsOf("QVC.DBF"))
            if (r["ID"].str() == "////") return r;
        return {};
    }
    // Gives the number alone. A test that must tell nil from 0 calls holeNVar itself.
    double draw(const char* name) { return holeNVar(xb::Value(name)).num(); }
};

TEST_F(Counters, SubjectNumbersSkipThoseInUse) {
    // The counter holds the next number to try. 5000 and 5001 are taken, so 5002 is drawn and 5003
    // stored. The second draw shows that the name's case does not matter.
    makeTables({{"NR", xb::Value(5000)}}, {}, {5000, 5001});
    EXPECT_EQ(draw("NR"), 5002);
    EXPECT_EQ(system()["NR"].num(), 5003);
    EXPECT_EQ(draw("nr"), 5003);
    EXPECT_EQ(system()["NR"].num(), 5004);
}

// One draw of NR: the counter before it, the subject numbers in use, the number expected and the
// counter afterwards.
struct SubjectCase {
    double counter;
    std::vector<double> subjects;
    double result, stored;
};
// The counter stops at 99999999. With 99999998 stored and free up there only 99999999, that number
// is drawn and the counter stays on it. If both are taken, the search starts again from 10. In the
// seventh case 4040403 is in use and 4040404 is skipped, so 4040405 is drawn and 4040406 stored.
const SubjectCase kSubjects[] = {
    {99999999, {10, 11, 13}, 12, 99999999},           // at the end: the first gap from 10 up
    {99999999, {3, 10, 10, 11}, 12, 99999999},        // a duplicate does not end the walk early
    {99999999, {20, 21}, 10, 99999999},               // from 10, not from the lowest subject
    {99999999, {99999998, 99999999}, 10, 99999999},   // high numbers taken, low ones free
    {0, {}, 0, 0},                                    // a counter at 0 gives nothing
    {4040404, {}, 4040405, 4040406},                  // the blank-coded number is skipped
    {4040403, {4040403}, 4040405, 4040406},
    {99999998, {99999998, 99999999}, 10, 99999999},   // the last number is tested too
    {99999998, {99999998}, 99999999, 99999999},
};

TEST_F(Counters, SubjectNumbersAtTheEdges) {
    for (const SubjectCase& c : kSubjects) {
        SCOPED_TRACE(c.counter);
        dbe::DBCLOSEALL();
        // makeTables insists on creating both tables, so the files of the case before must go, and
        // they have to be closed first.
        for (auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e.path());
        makeTables({{"NR", xb::Value(c.counter)}}, {}, c.subjects);
        EXPECT_EQ(draw("NR"), c.result);
        EXPECT_EQ(system()["NR"].num(), c.stored);
    }
}

TEST_F(Counters, UserNumbersFromTheCounter) {
    makeTables({{"B", xb::Value(17)}}, {1, 2, 30});
    EXPECT_EQ(draw("USERNR"), 17);
    EXPECT_EQ(system()["B"].num(), 18);
}

TEST_F(Counters, UserNumbersAnImportBroughtAreSkipped) {
    // 17 and 18 belong to users already, so the draw moves on to 19 and stores 20.
    makeTables({{"B", xb::Value(17)}}, {17, 18});
    EXPECT_EQ(draw("USERNR"), 19);
    EXPECT_EQ(system()["B"].num(), 20);
}

struct UserGapCase {
    double counter;
    std::vector<double> users;
    double result;
};
// Once the counter is at its end, the lowest free number from 1 up is given: with 1, 2, 3, 4 and 6
// in use that is 5. A counter of 0 takes the same path, whereas for subjects it gives nothing.
const UserGapCase kUserGaps[] = {
    {9999, {1, 2, 3, 4, 6}, 5},
    {0, {1, 2, 3}, 4},      // the system record itself holds 0
    {9999, {}, 1},
    {9999, {3, 4, 5}, 1},
    {9999, {0, 0, 1}, 2},   // users still without a number
    {9999, {9997, 9998}, 1},
    {9998, {9998}, 1},      // the counter runs into its end
};

TEST_F(Counters, UserNumbersAtTheCountersEndFillTheFirstGap) {
    for (const UserGapCase& c : kUserGaps) {
        SCOPED_TRACE(c.counter);
        dbe::DBCLOSEALL();
        for (auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e.path());
        makeTables({{"B", xb::Value(c.counter)}}, c.users);
        EXPECT_EQ(draw("USERNR"), c.result);
        // Filling a gap leaves the counter alone. Even in the last case it stays at 9998 and does
        // not advance to 9999, unlike the subject counter, which does move to its end.
        EXPECT_EQ(system()["B"].num(), c.counter);
        EXPECT_TRUE(screen.messages.empty());
    }
}

TEST_F(Counters, NoFreeUserNumberIsSaid) {
    std::vector<double> all;
    // 9998 is the highest number a user can get. With 1 to 9998 in use no gap is left, and 9999
    // itself is not handed out.
    for (int i = 1; i <= 9998; ++i) all.push_back(i);
    makeTables({{"B", xb::Value(9999)}}, all);
    EXPECT_EQ(draw("USERNR"), 0);
    ASSERT_EQ(screen.messages.size(), 1u);
    EXPECT_EQ(screen.messages[0].text, "<HONV1DT_I>");
    EXPECT_EQ(system()["B"].num(), 9999);
}

TEST_F(Counters, TheTablesPositionsAndTheSelectionComeBack) {
    makeTables({{"B", xb::Value(5)}, {"NR", xb::Value(1)}}, {1, 2, 3}, {1});
    dbe::DBSELECTAREA(2);
    dbe::ordSetFocus(4);
    dbe::DBGOTO(2);
    dbe::DBSELECTAREA(5);
    dbe::ordSetFocus(2);
    dbe::DBGOTO(1);
    // Area 7 is neither of the two tables, so a draw that left its own work area selected would
    // show up. Each table also has an order and a record set beforehand that the draws must
    // restore.
    dbe::DBSELECTAREA(7);
    EXPECT_EQ(draw("NR"), 2);
    EXPECT_EQ(draw("USERNR"), 5);
    EXPECT_EQ(dbe::SELECT(), 7);
    dbe::DBSELECTAREA(2);
    EXPECT_EQ(dbe::ordSetFocus(), 4);
    EXPECT_EQ(dbe::RECNO(), 2);
    dbe::DBSELECTAREA(5);
    EXPECT_EQ(dbe::ordSetFocus(), 2);
    EXPECT_EQ(dbe::RECNO(), 1);
}

TEST_F(Counters, ALockTheCallerHoldsInTheUserTableIsKept) {
    makeTables({{"B", xb::Value(5)}}, {1, 2});
    dbe::DBSELECTAREA(2);
    ASSERT_TRUE(ADD_REC(1));  // a new user being entered
    // The system record is record 3 here and the new user record 4. The draw has to lock and
    // release the former without dropping the caller's lock on the latter, so exactly one lock
    // must remain.
    const int64_t mine = dbe::RECNO();
    EXPECT_EQ(draw("USERNR"), 5);
    dbe::DBSELECTAREA(2);
    const xb::Value locks = dbe::DBRLOCKLIST();
    ASSERT_TRUE(locks.isArray());
    ASSERT_EQ(locks.arr()->size(), 1u);
    EXPECT_EQ((*locks.arr())[0].num(), mine);
    dbe::fieldPut("B", xb::Value(5));  // still the caller's to write
    DBCU();
}

TEST_F(Counters, AMissingSystemRecordGivesNothingAndBothMessages) {
    makeTables({}, {1, 2});
    for (const char* n : {"NR", "USERNR", "BDXFIID"}) {
        screen.messages.clear();
        EXPECT_EQ(draw(n), 0) << n;
        // Two messages tell a missing record from a stale index, which gives the reindex request
        // alone.
        ASSERT_EQ(screen.messages.size(), 2u) << n;
        EXPECT_EQ(screen.messages[0].title, "<IC_FEHLERSCHWER>");
        EXPECT_EQ(screen.messages[0].text, "<REINDIZ_I>");
        EXPECT_EQ(screen.messages[1].text, "<IC_USEERROR> 00");
    }
    screen.messages.clear();
    // An unknown name answers nil, not the 0 of a failed draw.
    EXPECT_TRUE(holeNVar(xb::Value("OTHER")).isNil());
}

TEST_F(Counters, AStaleIndexAsksForAReindexAndTheCounterStillWorks) {
    makeTables({{"B", xb::Value(8)}}, {1});
    // Record 2 is the system record, since one user comes before it. The helper works on whichever
    // area is selected.
    auto setId = [](const char* id) {
        dbe::DBGOTO(2);
        ASSERT_TRUE(REC_LOCK(1));
        dbe::fieldPut("ID", xb::Value(id));
        DBCU();
    };
    // The id index learns "ZZZZ"; the record becomes "////" again while the
    // indexes are not open, so the index still holds the old key.
    setId("ZZZZ");
    OpenArgs none;
    none.cSelect = "0";
    ASSERT_EQ(UD_USE(true, none), TOR_OPENED);
    setId("////");
    // The indexes' times after the table's, as if they had been kept: the
    // open cannot tell, only the look-up does.
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("QVC", 0) != 0 || e.path().extension() != ".NTX") continue;
        std::filesystem::last_write_time(e.path(), std::filesystem::file_time_type::clock::now() +
                                                       std::chrono::seconds(5));
    }
    ASSERT_EQ(UD_USE(true), TOR_OPENED);
    // Makes sure the set-up worked: the index really does not find the record, so the draw below
    // must reach it some other way.
    ASSERT_FALSE(dbe::DBSEEK(xb::Value("////"), false));
    EXPECT_EQ(draw("USERNR"), 8);
    ASSERT_EQ(screen.messages.size(), 1u);
    EXPECT_EQ(screen.messages[0].text, "<REINDIZ_I>");
    EXPECT_EQ(system()["B"].num(), 9);
}

TEST_F(Counters, ARefusedLockGivesNothingAndWritesNothing) {
    makeTables({{"B", xb::Value(5)}, {"NR", xb::Value(7)}}, {1});
    // Holds record 2, the system record, which both counters need. Neither draw may change its
    // field while the lock is refused.
    test::LockHolder other(dir + "QVC.DBF", 2, false);
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(draw("NR"), 0);
    EXPECT_EQ(draw("USERNR"), 0);
    // Each asked once whether to retry (answered No).
    EXPECT_EQ(screen.boxes.size(), 2u);
    other.release();
    EXPECT_EQ(system()["B"].num(), 5);
    EXPECT_EQ(system()["NR"].num(), 7);
}

// Day files are made in the current directory, so each test runs inside the data directory and
// goes back before the base class cleans up.
class DayFiles : public Counters {
protected:
    void SetUp() override {
        Counters::SetUp();
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        cwd = buf;
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        (void)!chdir(cwd.c_str());
        Counters::TearDown();
    }
    // The answer is an open file descriptor that the caller must close, or 0 if there is no file.
    int request() { return int(holeNVar(xb::Value("BDXFIID")).num()); }
    std::string cwd;
};

TEST_F(DayFiles, TheFirstFileOfADayIsNumbered001) {
    // The stored day is the one before the clock's, so numbering starts again at 001 although 007
    // was the last. The caller's variables Neu and buffer are set too: true for a new file, and
    // emptied.
    makeTables({{"ATD", xb::Value(ymd(2024, 3, 14))}, {"LKZ", xb::Value("007")}}, {});
    xb::PrivateScope scope;
    scope.declare("Neu", xb::Value(false));
    scope.declare("buffer", xb::Value("old"));
    const int fd = request();
    ASSERT_GT(fd, 0);
    EXPECT_TRUE(exists("20240315.001"));
    xb::Value v;
    ASSERT_TRUE(xb::getVariable("Neu", v));
    EXPECT_TRUE(v.logical());
    ASSERT_TRUE(xb::getVariable("buffer", v));
    EXPECT_EQ(v.str(), "");
    EXPECT_EQ(system()["ATD"].date(), clock.day);
    EXPECT_EQ(system()["LKZ"].str(), "001");
    ::close(fd);
}

TEST_F(DayFiles, TheSameDayOpensTheSameFileAtItsEnd) {
    makeTables({{"ATD", xb::Value(xb::Date{})}}, {});
    int fd = request();
    ASSERT_GT(fd, 0);
    ASSERT_EQ(::write(fd, "line\r\n", 6), 6);
    ::close(fd);
    xb::PrivateScope scope;
    // Starts as true so that the change to false, for a file that already existed, can be seen.
    scope.declare("Neu", xb::Value(true));
    fd = request();
    ASSERT_GT(fd, 0);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 6);
    xb::Value v;
    xb::getVariable("Neu", v);
    EXPECT_FALSE(v.logical());
    // Not shared: a second request while it is open gets nothing.
    EXPECT_EQ(request(), 0);
    ::close(fd);
    // Once removed, the next request makes the day's next file.
    std::filesystem::remove(dir + "20240315.001");
    // The stored number is still 001 but its file is gone. The request goes on to 002 and does not
    // make 001 again.
    fd = request();
    ASSERT_GT(fd, 0);
    EXPECT_TRUE(exists("20240315.002"));
    EXPECT_EQ(system()["LKZ"].str(), "002");
    ::close(fd);
}

TEST_F(DayFiles, AnExistingFileIsNeverEmptied) {
    makeTables({{"ATD", xb::Value(ymd(2024, 3, 14))}, {"LKZ", xb::Value("005")}}, {});
    { std::ofstream(dir + "20240315.001") << "keep"; }
    const int fd = request();
    ASSERT_GT(fd, 0);
    ::close(fd);
    EXPECT_EQ(std::filesystem::file_size(dir + "20240315.001"), 4u);
    EXPECT_TRUE(exists("20240315.002"));
    EXPECT_EQ(system()["LKZ"].str(), "002");
}

TEST_F(Counters, TwoProcessesDrawingAtOnceGetNoNumberTwice) {
    makeTables({{"B", xb::Value(1)}, {"NR", xb::Value(1)}}, {});
    // The parent gives up its tables first; each child opens its own before the gate, so opening
    // them is not part of the race.
    dbe::DBCLOSEALL();
    Gate gate;
    auto run = [&](int k) {
        return [&, k] {
            // A refused lock must be retried here, as giving up would yield a 0, which the checks
            // below reject.
            screen.answerAfterScript = XBPMB_RET_YES;  // retry a refused lock
            clock.usPerHundredth = 20;
            if (UD_USE(true) < 1) throw std::runtime_error("UD");
            OpenArgs b;
            b.cBase = "2024";
            if (BZ_USE(true, b) < 1) throw std::runtime_error("BZ");
            gate.pass(k);
            std::string out;
            for (int i = 0; i < 1000; ++i) {
                out += std::to_string(long(holeNVar(xb::Value("NR")).num())) + "\n";
                // User numbers are written negated, so both series, each running from 1 to 2000,
                // fit in one set without clashing.
                out += std::to_string(-long(holeNVar(xb::Value("USERNR")).num())) + "\n";
            }
            return out;
        };
    };
    Child a(run(0)), b(run(1));
    const std::string outA = a.join(), outB = b.join();
    ASSERT_NE(outA.substr(0, 1), "!") << outA;
    ASSERT_NE(outB.substr(0, 1), "!") << outB;
    std::vector<long> all = numbersOf(outA);
    for (long n : numbersOf(outB)) all.push_back(n);
    ASSERT_EQ(all.size(), 4000u);
    EXPECT_EQ(std::count(all.begin(), all.end(), 0L), 0);
    EXPECT_EQ(std::set<long>(all.begin(), all.end()).size(), 4000u);
    // Two children drawing 1000 times each from a counter at 1 leave it at 2001, so no number was
    // lost or skipped either.
    EXPECT_EQ(system()["NR"].num(), 2001);
    EXPECT_EQ(system()["B"].num(), 2001);
}

}  // namespace
}  // namespace pyx::sttest

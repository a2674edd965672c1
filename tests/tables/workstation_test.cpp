// Registration of the workstation at start and its clean end, on real
// registry files.
#include <atomic>

#include "support/lock_holder.h"
#include "tables/state_env.h"

namespace pyx::sttest {
namespace {

using Row = std::map<std::string, xb::Value>;

// Replaces the source of workstation numbers and their coding by a script: numbers come from
// nextNumbers, draws counts the requests, and the code is "#" plus the number, so 7 shows up as
// "#7" in c_HwCod.
class Registration : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        xAutoInst = true;
        c_AppID = "P:Y:X";
        // Blank at the start, so a code found later must have been written by the registration
        // under test.
        c_HwCod = "  ";
        nextNumbers = {};
        setWorkstationCoding({[this] {
                                  ++draws;
                                  // An exhausted script yields 0, which registration treats as "no
                                  // number" and answers with PC1_NONUMBER.
                                  if (nextNumbers.empty()) return 0.0;
                                  double n = nextNumbers.front();
                                  nextNumbers.pop_front();
                                  return n;
                              },
                              [](double n) { return "#" + std::to_string(int(n)); }});
    }
    void TearDown() override {
        // The installed lambda captures this fixture, so it has to be taken out before the object
        // goes away.
        setWorkstationCoding({});
        StateTest::TearDown();
    }
    std::deque<double> nextNumbers;
    int draws = 0;
};

TEST_F(Registration, KnownWorkstationIsMarkedRunningAndNothingIsAppended) {
    // WS1 stands second, ended cleanly and with an old start date. Registration has to turn
    // KORRENDE to false, which means running, and move LASTSTART to today.
    makeRegistry({station("OTHER", "P:Y:X", 3), station("WS1", "P:Y:X", 7, true, ymd(2023, 1, 2))});
    ASSERT_EQ(PC1_USE(true, "WS1"), PC1_REGISTERED);
    EXPECT_EQ(c_HwCod, "#7");
    EXPECT_EQ(dbe::ALIAS(), "PC");
    EXPECT_EQ(dbe::SELECT(), 9);
    EXPECT_EQ(dbe::RECNO(), 2);
    EXPECT_EQ(draws, 0);
    auto rows = rowsOf("PYX.DBF");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[1]["KORRENDE"].logical());
    EXPECT_EQ(rows[1]["LASTSTART"].date(), clock.day);
    EXPECT_TRUE(rows[0]["KORRENDE"].logical());
    // No lock is held while the program runs: another workstation gets it.
    std::atomic<bool> locked{false};
    // A second thread opens the file shared and tries to lock record 2, the one just marked. The
    // join comes before locked is read.
    std::thread([&] {
        dbe::DBUSEAREA(true, "", dir + "PYX.DBF", "", true, false);
        dbe::DBGOTO(2);
        locked = dbe::RLOCK();
        dbe::DBCLOSEALL();
    }).join();
    EXPECT_TRUE(locked);
}

TEST_F(Registration, NewApplicationOnAKnownWorkstationReusesItsNumber) {
    makeRegistry({station("WS1", "Q:V:X", 12)});
    // A decoy: if a number were drawn here, draws would be 1 and the code "#99" instead of "#12".
    nextNumbers = {99};
    ASSERT_EQ(PC1_USE(true, "WS1"), PC1_REGISTERED);
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(c_HwCod, "#12");
    auto rows = rowsOf("PYX.DBF");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(xb::rtrim(rows[1]["ARBPLATZ"].str()), "WS1");
    EXPECT_EQ(xb::rtrim(rows[1]["APPID"].str()), "P:Y:X");
    EXPECT_EQ(rows[1]["APNR"].num(), 12);
}

TEST_F(Registration, NewWorkstationGetsTheNextNumberAndTodayAsItsStart) {
    makeRegistry({station("WS1", "P:Y:X", 1)});
    nextNumbers = {2};
    ASSERT_EQ(PC1_USE(true, "WS2"), PC1_REGISTERED);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(c_HwCod, "#2");
    auto rows = rowsOf("PYX.DBF");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(xb::rtrim(rows[1]["ARBPLATZ"].str()), "WS2");
    EXPECT_EQ(rows[1]["APNR"].num(), 2);
    EXPECT_FALSE(rows[1]["KORRENDE"].logical());
    // Not left empty: a start date keeps the clean-up of unused
    // workstations away from one that is running.
    EXPECT_EQ(rows[1]["LASTSTART"].date(), clock.day);
}

TEST_F(Registration, UnknownWorkstationWithoutAutomaticRegistrationIsRefused) {
    makeRegistry({station("WS1", "P:Y:X", 1)});
    xAutoInst = false;
    // Area 4 is selected beforehand to show that a refused registration gives back the caller's
    // area as well as closing area 9.
    dbe::DBSELECTAREA(4);
    EXPECT_EQ(PC1_USE(true, "WS2"), PC1_UNKNOWN);
    EXPECT_EQ(XX_USERR(-9, PC1_UNKNOWN), -10.3);
    EXPECT_EQ(dbe::ALIAS(9), "");
    EXPECT_EQ(dbe::SELECT(), 4);
    EXPECT_EQ(rowsOf("PYX.DBF").size(), 1u);
}

// One comparison: what the registry field holds, what the program asks for, and whether the two
// must match.
struct IdCase {
    const char* stored;
    const char* asked;
    bool found;
};
const IdCase kIds[] = {
    {"WS1           ", "WS1", true},   // trailing blanks of the field
    {"  WS1", "WS1", true},            // compared trimmed
    {"ws1", "WS1", false},             // case counts
    {"", "", true},                    // the empty id like any other
    {"WORKSTATION-NUMBER-1", "WORKSTATION-NUMBER-1", true},  // longer than the field
};

TEST_F(Registration, IdsAreComparedTrimmedAndWithTheirCase) {
    for (const IdCase& c : kIds) {
        SCOPED_TRACE(c.asked);
        dbe::DBCLOSEALL();
        // The file can be removed because the areas were closed just before; a matching case
        // leaves the registry open in area 9.
        std::filesystem::remove(dir + "PYX.DBF");
        // The long id is stored cut to 15 characters, "WORKSTATION-NUM", so the lookup must cut
        // the id asked for in the same way to find it.
        makeRegistry({station(xb::left(c.stored, 15), "P:Y:X", 5)});
        // With automatic registration off, a miss comes back as PC1_UNKNOWN instead of being
        // hidden by a new record.
        xAutoInst = false;
        EXPECT_EQ(PC1_USE(true, c.asked), c.found ? PC1_REGISTERED : PC1_UNKNOWN);
    }
}

TEST_F(Registration, ALongIdIsStoredCutAndFoundAtTheNextStart) {
    makeRegistry();
    // The 2 is a spare: if the second start missed the cut id, it would draw it and append a
    // second record.
    nextNumbers = {1, 2};
    ASSERT_EQ(PC1_USE(true, "WORKSTATION-NUMBER-1"), PC1_REGISTERED);
    PC1_USE(false);
    ASSERT_EQ(PC1_USE(true, "WORKSTATION-NUMBER-1"), PC1_REGISTERED);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(rowsOf("PYX.DBF").size(), 1u);
}

TEST_F(Registration, TheFirstOfTwoMatchingRecordsIsUsed) {
    makeRegistry({station("WS1", "P:Y:X", 4), station("WS1", "P:Y:X", 5)});
    ASSERT_EQ(PC1_USE(true, "WS1"), PC1_REGISTERED);
    EXPECT_EQ(c_HwCod, "#4");
    EXPECT_EQ(dbe::RECNO(), 1);
}

TEST_F(Registration, RecordLockedElsewhereGivesMinus14WithoutAQuestion) {
    makeRegistry({station("WS1", "P:Y:X", 4)});
    // Locks record 1, the one registration has to mark, while the file itself can still be opened.
    test::LockHolder other(dir + "PYX.DBF", 1, false);
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(PC1_USE(true, "WS1"), PC1_LOCKFAIL);
    EXPECT_EQ(clock.sleeps(), 10);  // 5 seconds in half-second steps
    EXPECT_TRUE(screen.boxes.empty());
    EXPECT_EQ(dbe::ALIAS(9), "");
    other.release();
    // Still true, so the failed start did not mark the workstation as running.
    EXPECT_TRUE(rowsOf("PYX.DBF")[0]["KORRENDE"].logical());
}

TEST_F(Registration, NoNumberLeavesNoBlankWorkstationBehind) {
    makeRegistry({station("WS1", "P:Y:X", 1)});
    nextNumbers = {0};
    EXPECT_EQ(PC1_USE(true, "WS2"), PC1_NONUMBER);
    EXPECT_EQ(dbe::ALIAS(9), "");
    // With true as second argument rowsOf returns deleted records too. The record is appended
    // before its number is drawn, so without a number it is deleted again: two records in the
    // file, one of them live.
    auto all = rowsOf("PYX.DBF", true);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(all[1]["*DELETED"].logical());
    EXPECT_EQ(rowsOf("PYX.DBF").size(), 1u);
}

TEST_F(Registration, AppendRefusedForTenSecondsGivesMinus16) {
    makeRegistry({station("WS1", "P:Y:X", 1)});
    test::LockHolder other(dir + "PYX.DBF", 1, true);
    ASSERT_TRUE(other.ok());
    nextNumbers = {2};
    EXPECT_EQ(PC1_USE(true, "WS2"), PC1_APPENDFAIL);
    // The append is tried before a number is drawn, so a refused append uses up none.
    EXPECT_EQ(draws, 0);
    other.release();
    EXPECT_EQ(rowsOf("PYX.DBF", true).size(), 1u);
}

TEST_F(Registration, ANumberAnotherWorkstationHoldsIsDrawnAgain) {
    // The counter stands behind the table: 5 belongs to WS1 already.
    makeRegistry({station("WS1", "P:Y:X", 5)});
    // 5 is drawn, found with WS1 and dropped, then 6 is drawn and kept. Without that check both
    // workstations would carry the code "#5".
    nextNumbers = {5, 6};
    ASSERT_EQ(PC1_USE(true, "WS2"), PC1_REGISTERED);
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(c_HwCod, "#6");
    EXPECT_EQ(rowsOf("PYX.DBF")[1]["APNR"].num(), 6);
}

TEST_F(Registration, MissingRegistryFileGivesMinus1AndAnUnopenableOne0) {
    EXPECT_EQ(PC1_USE(true, "WS1"), TOR_MISSING);
    // The result -1 for area 9 becomes -9.1, that is -9 and a tenth of the result.
    EXPECT_EQ(XX_USERR(-9, TOR_MISSING), -9.1);
    makeRegistry();
    test::LockHolder holder(dir + "PYX.DBF", test::LockHolder::Mode::Exclusive);
    ASSERT_TRUE(holder.ok());
    // The file exists now, but the exclusive holder keeps it from being opened, which is reported
    // differently from a missing file.
    EXPECT_EQ(PC1_USE(true, "WS1"), TOR_NOTOPEN);
    holder.release();
}

TEST_F(Registration, PcUseWithItsNinthArgumentOpensNothing) {
    makeRegistry();
    OpenArgs a;
    // This flag is the ninth argument. The registry is there and could be opened, so the 0 and the
    // empty area 9 come from the flag.
    a.lRecreate = true;
    EXPECT_EQ(PC_use(true, a), 0);
    EXPECT_EQ(dbe::ALIAS(9), "");
}

TEST_F(Registration, TheEndMarksTheRegisteredRecordEvenWhenThePointerMoved) {
    makeRegistry({station("WS1", "P:Y:X", 1), station("WS2", "P:Y:X", 2)});
    dbe::DBSELECTAREA(3);
    ASSERT_EQ(PC1_USE(true, "WS2"), PC1_REGISTERED);
    // Registration left area 9 selected on record 2. Moving it to record 1 means the end must find
    // its own record again instead of marking the current one.
    dbe::DBGOTO(1);
    dbe::DBSELECTAREA(3);
    EXPECT_EQ(PC1_USE(false), 0);
    EXPECT_EQ(dbe::SELECT(), 3);
    EXPECT_EQ(dbe::ALIAS(9), "");
    auto rows = rowsOf("PYX.DBF");
    EXPECT_TRUE(rows[0]["KORRENDE"].logical());
    // The start had set this flag to false, so true here proves that the end wrote to record 2.
    EXPECT_TRUE(rows[1]["KORRENDE"].logical());
    EXPECT_EQ(rows[1]["LASTSTART"].date(), clock.day);
}

TEST_F(Registration, TheEndAfterAFailedRegistrationWritesNothing) {
    // Stored as not cleanly ended, so a stray write by the end would show as a change to true.
    makeRegistry({station("WS1", "P:Y:X", 1, false)});
    xAutoInst = false;
    ASSERT_EQ(PC1_USE(true, "WS2"), PC1_UNKNOWN);
    EXPECT_EQ(PC1_USE(false), 0);
    EXPECT_FALSE(rowsOf("PYX.DBF")[0]["KORRENDE"].logical());
}

TEST_F(Registration, TheEndLeavesTheFlagWhenTheRecordStaysLocked) {
    makeRegistry({station("WS1", "P:Y:X", 1)});
    ASSERT_EQ(PC1_USE(true, "WS1"), PC1_REGISTERED);
    // This lock is possible because registration keeps none while the program runs. The end then
    // gives up on the flag but still closes the area, and the record goes on looking like a run
    // without a clean end.
    test::LockHolder other(dir + "PYX.DBF", 1, false);
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(PC1_USE(false), 0);
    EXPECT_EQ(dbe::ALIAS(9), "");
    other.release();
    EXPECT_FALSE(rowsOf("PYX.DBF")[0]["KORRENDE"].logical());
}

}  // namespace
}  // namespace pyx::sttest

// Opening and building the index files of a list.
#include "tables_env.h"

namespace pyx::test {
namespace {

// Provides a table of five records and the list of its two index files, one on MNR and one on
// upper(MODELL). The files themselves are not built yet, so each test decides when that happens.
class Index : public TablesTest {
protected:
    void SetUp() override {
        TablesTest::SetUp();
        ASSERT_EQ(MO_USE(true, {.cSelect = "0", .lCreate = true}), TOR_CREATED);
        const char* names[] = {"Gleitzeit", "alpha", "Schicht", "BETA", "nacht"};
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(ADD_REC(1));
            dbe::fieldPut("Modell", xb::Value(names[i]));
            // Gives 50, 43, 36, 29 and 22. The numbers fall as the record numbers rise, so a
            // working order is easy to tell from the natural one.
            dbe::fieldPut("MNr", xb::Value(std::to_string(50 - i * 7)));
            DBCU();
        }
        list = MO_ILIST("QVM", dir, true);
    }
    IndexList list;
};

TEST_F(Index, EmptyListOpensNothingAndBuildsNothing) {
    EXPECT_FALSE(I_USE({}));
    EXPECT_FALSE(I_MAKE({}));
    EXPECT_EQ(dbe::ORDCOUNT(), 0);
    Holder other(dir + "QVM.DBF", Holder::Mode::FileLock);
    EXPECT_TRUE(other.ok());  // the lock taken for the empty build was released
}

TEST_F(Index, BuildLeavesNoOrderOpenAndNoLock) {
    ASSERT_TRUE(I_MAKE(list));
    EXPECT_EQ(dbe::ORDCOUNT(), 0);
    EXPECT_TRUE(exists("QVM1.NTX"));
    EXPECT_TRUE(exists("QVM2.NTX"));
    Holder other(dir + "QVM.DBF", Holder::Mode::FileLock);
    EXPECT_TRUE(other.ok());
}

// A build needs the lock on the whole file, which a single record locked by another user prevents.
// It is refused at once, without a timed retry, and before any index file is created.
TEST_F(Index, BuildIsRefusedWhileAnotherHoldsALock) {
    Holder other(dir + "QVM.DBF", Holder::Mode::RecordLock, 3);
    ASSERT_TRUE(other.ok());
    EXPECT_FALSE(I_MAKE(list));
    EXPECT_FALSE(exists("QVM1.NTX"));
    EXPECT_FALSE(MO_INDEX("QVM", dir));
    EXPECT_EQ(clock.sleepCount(), 0);
}

TEST_F(Index, OneMissingFileBuildsTheWholeListThenOpensIt) {
    ASSERT_TRUE(I_MAKE(list));
    std::filesystem::remove(dbe::resolveFile(dir + "QVM2.NTX"));
    ASSERT_TRUE(I_USE(list));
    ASSERT_EQ(dbe::ORDCOUNT(), 2);
    EXPECT_EQ(dbe::ORDKEY(2), "upper(MODELL)");
    dbe::ordSetFocus(2);
    // The key is in upper case, so "alpha" is found as "ALPHA" and also sorts before "BETA".
    EXPECT_TRUE(dbe::DBSEEK(xb::Value("ALPHA")));
    dbe::DBGOTOP();
    EXPECT_EQ(dbe::fieldGet("Modell").str().substr(0, 5), "alpha");
    dbe::ordSetFocus(1);
    dbe::DBGOTOP();
    // The lowest number, padded to the field width of 3.
    EXPECT_EQ(dbe::fieldGet("MNr").str(), "22 ");
}

TEST_F(Index, FileThatCannotBeBuiltMakesTheOpenFail) {
    // The directory does not exist, so the file cannot be created; the second list fails on its
    // key instead, which names an unknown field.
    IndexList bad = {{dir + "nodir/QVM1" + c_ExtI, "MNR", false}};
    EXPECT_FALSE(I_USE(bad));
    EXPECT_FALSE(I_MAKE(bad));
    IndexList badKey = {{dir + "QVMK" + c_ExtI, "nosuchfield + 1", false}};
    EXPECT_FALSE(I_MAKE(badKey));
    EXPECT_EQ(dbe::ORDCOUNT(), 0);
}

// The file built before the failure stays on disk, and the entry after it is not tried.
TEST_F(Index, BuildStopsAtTheFirstFailure) {
    IndexList l = {{dir + "QVM1" + c_ExtI, "MNR", false},
                   {dir + "QVMK" + c_ExtI, "nosuchfield", false},
                   {dir + "QVM2" + c_ExtI, "upper(MODELL)", false}};
    EXPECT_FALSE(I_MAKE(l));
    EXPECT_TRUE(exists("QVM1.NTX"));
    EXPECT_FALSE(exists("QVM2.NTX"));
}

TEST_F(Index, DescendingEntryGivesADescendingOrder) {
    IndexList l = {{dir + "QVMD" + c_ExtI, "MNR", true}};
    // The file does not exist yet, so opening the list builds it first.
    ASSERT_TRUE(I_USE(l));
    EXPECT_TRUE(dbe::ORDDESCEND(1));
    dbe::DBGOTOP();
    EXPECT_EQ(dbe::fieldGet("MNr").str(), "50 ");
}

TEST_F(Index, RebuildReplacesIntactFilesToo) {
    ASSERT_TRUE(I_MAKE(list));
    // The build left no order open, so this append does not update the index files and they become
    // outdated.
    ASSERT_TRUE(ADD_REC(1));  // a record the old index files do not hold
    dbe::fieldPut("MNr", xb::Value("01"));
    DBCU();
    ASSERT_TRUE(MO_INDEX("QVM", dir));
    ASSERT_TRUE(I_USE(list));
    dbe::ordSetFocus(1);
    EXPECT_TRUE(dbe::DBSEEK(xb::Value("01")));
    // Five records from the setup and the one added here; opening the old files would give 5.
    EXPECT_EQ(dbe::ORDKEYCOUNT(), 6);
}

class FakeSession : public Session {
public:
    int code = 0;
    int getLastError() override { return code; }
};

// With a session the decision whether to build rests on its last error: 5004 and 7041 lead to a
// build, 0 and 7008 make the open fail. When the driver is named, the build takes place even with
// code 0.
TEST_F(Index, WithAServerSessionOnlyItsNotFoundErrorsMeanMissing) {
    FakeSession session;
    c_oSession = &session;
    struct Case {
        int code;
        bool driverNamed;
        bool want;
    };
    for (Case c : {Case{5004, false, true}, Case{7041, false, true}, Case{0, false, false},
                   Case{7008, false, false}, Case{0, true, true}}) {
        // Each case starts without index files and without open orders, otherwise the files of the
        // previous case would be found.
        IFDEL(list);
        dbe::ORDLISTCLEAR();
        session.code = c.code;
        EXPECT_EQ(I_USE(list, c.driverNamed), c.want) << c.code << " " << c.driverNamed;
        EXPECT_EQ(exists("QVM1.NTX"), c.want) << c.code;
    }
    c_oSession = nullptr;
}

// The result counts the entries of the list and not the files erased: it is 2 both before and
// after the build.
TEST_F(Index, ErasingAListOfMissingFilesCountsItsEntries) {
    EXPECT_EQ(IFDEL(list), 2);
    ASSERT_TRUE(I_MAKE(list));
    EXPECT_EQ(IFDEL(list), 2);
    EXPECT_FALSE(exists("QVM1.NTX"));
    EXPECT_FALSE(exists("QVM2.NTX"));
}

}  // namespace
}  // namespace pyx::test

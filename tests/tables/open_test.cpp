// The open protocol of the table families: results, default areas and
// aliases, creation, index files, exclusive use elsewhere, year files.
#include <sys/stat.h>

#include <atomic>
#include <map>

#include "support/current_dir.h"
#include "tables_env.h"

namespace pyx::test {
namespace {

// One row per table family; the TEST_P cases below run once for each row. The file names, area and
// alias are what an open with default arguments must give, so a change to a family's defaults has
// to be followed here.
struct Member {
    const char* name;
    // Wraps the family's call with true as its first argument, so it can only open. The tests that
    // use it close through dbe::DBCLOSEAREA instead.
    std::function<int(const OpenArgs&)> open;  // open with these arguments
    const char* dataFile;
    // Must be complete: its size is compared with the number of open orders and, plus one for the
    // table, with the number of files in the directory.
    std::vector<const char*> indexFiles;
    // 0 means the family has no fixed area; the comparison with the area handed back is then
    // skipped.
    int area;
    const char* alias;
    // Whether an open that leaves lCreate unset makes a missing file. Where it is false, such an
    // open answers TOR_MISSING.
    bool createsByDefault;
};

// The expected names contain 2024, 20240315 and SUPV2024, so the rows hold only for the day and
// the user that the fixture sets. The list is a static inside the function, built at the first
// call, so the suite can ask for it during static initialization.
const std::vector<Member>& members() {
    static const std::vector<Member> m = {
        {"UD", [](const OpenArgs& a) { return UD_USE(true, a); }, "QVC.DBF",
         {"QVC.NTX", "QVF.NTX", "QVP.NTX", "QVQ.NTX"}, 2, "UD", false},
        {"IZ", [](const OpenArgs& a) { return IZ_USE(true, a); }, "IZ_TMP.DBF", {"IZ_TMP.NTX"}, 6, "IZ", true},
        {"ZE", [](const OpenArgs& a) { return ZE_USE(true, a); }, "QVA2024.DBF",
         {"QVA2024.NTX", "QVG2024.NTX"}, 3, "ZE", true},
        {"SE", [](const OpenArgs& a) { return SE_USE(true, a); }, "QVB2024.DBF",
         {"QVB2024.NTX", "QVC2024.NTX"}, 4, "SE", true},
        {"FT", [](const OpenArgs& a) { return FT_USE(true, a); }, "QVF.DBF", {"QVH.NTX"}, 11, "FT", false},
        {"BZ", [](const OpenArgs& a) { return BZ_USE(true, a); }, "QVD2024.DBF",
         {"QVD2024.NTX", "PYX2024.NTX", "QVI2024.NTX"}, 5, "BZ", true},
        {"BI", [](const OpenArgs& a) { return BI_USE(true, a); }, "SUPV2024.DBF", {"SUPV2024.NTX"}, 0,
         "SUPV2024", true},
        {"EP", [](const OpenArgs& a) { return EP_USE(true, a); }, "20240315.DBF", {"20240315.NTX"}, 28, "EP", true},
        {"EA", [](const OpenArgs& a) { return EA_USE(true, a); }, "EA2024.DBF", {"EA20241.NTX", "EA20242.NTX"},
         33, "EA", true},
        {"MO", [](const OpenArgs& a) { return MO_USE(true, a); }, "QVM.DBF", {"QVM1.NTX", "QVM2.NTX"}, 7, "MO",
         false},
        {"MP", [](const OpenArgs& a) { return MP_USE(true, a); }, "QVP.DBF", {"QVP1.NTX"}, 8, "MP", false},
        {"MK",
         [](const OpenArgs& a) {
             // MK_USE takes DateOpenArgs, whose cBase is a date and not a text, so the arguments
             // are copied field by field instead of being passed on.
             DateOpenArgs d;
             d.cPath = a.cPath;
             d.cSelect = a.cSelect;
             d.lCreate = a.lCreate;
             d.nArea = a.nArea;
             d.cAlias = a.cAlias;
             return MK_USE(true, d);
         },
         "QVR2024.DBF", {"QVR2024.NTX"}, 24, "MK", true},
        {"NA", [](const OpenArgs& a) { return NA_USE(true, a); }, "QVN.DBF", {"QVN1.NTX", "QVN2.NTX"}, 55, "NA",
         true},
    };
    return m;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Member's namespace.
// Without it a failing case would print the raw bytes of the struct.
void PrintTo(const Member& m, std::ostream* os) { *os << m.name; }

// TablesTest is already a test fixture, so only the parameter interface is added; deriving from
// TestWithParam would bring in a second testing::Test base.
class Members : public TablesTest, public ::testing::WithParamInterface<Member> {};

// Runs the open with lCreate unset, false and true against an empty directory, then opens again to
// show that the created file is found and not made a second time.
TEST_P(Members, MissingFileIsCreatedOnlyWhenAllowed) {
    const Member& m = GetParam();
    // Goes in as the request for the family's own area and comes back as the area really used,
    // which is why its address is passed.
    int area = AREA_DEFAULT;
    std::optional<std::string> alias;  // empty: the member's alias, handed back

    const int byDefault = m.open({.nArea = &area, .cAlias = &alias});
    if (!m.createsByDefault) {
        EXPECT_EQ(byDefault, TOR_MISSING);
        EXPECT_FALSE(exists(m.dataFile));
        EXPECT_EQ(m.open({.lCreate = false}), TOR_MISSING);
        EXPECT_TRUE(files().empty());
        // The refused open above was given the same variable, so the request is set afresh before
        // it serves as input again.
        area = AREA_DEFAULT;
        ASSERT_EQ(m.open({.lCreate = true, .nArea = &area, .cAlias = &alias}), TOR_CREATED);
    } else {
        ASSERT_EQ(byDefault, TOR_CREATED);
    }
    EXPECT_TRUE(exists(m.dataFile));
    for (const char* ix : m.indexFiles) EXPECT_TRUE(exists(ix)) << ix;
    EXPECT_EQ(dbe::ORDCOUNT(), int(m.indexFiles.size()));
    EXPECT_EQ(dbe::SELECT(), area);
    if (m.area) EXPECT_EQ(area, m.area);
    // value_or makes an alias that was not handed back fail as "?" instead of reading an empty
    // optional.
    EXPECT_EQ(alias.value_or("?"), m.alias);
    EXPECT_EQ(dbe::ALIAS(), m.alias);
    dbe::DBCLOSEAREA();

    // The second open finds the file.
    EXPECT_EQ(m.open({.lCreate = false}), TOR_OPENED);
    EXPECT_EQ(dbe::ORDCOUNT(), int(m.indexFiles.size()));
    // Created files stay the only ones: no private build name is left behind.
    EXPECT_EQ(files().size(), 1 + m.indexFiles.size());
}

// The file is created with its indexes first and closed, so a count of 0 afterwards comes from the
// selection and not from index files that do not exist.
TEST_P(Members, SelectionZeroOpensNoIndex) {
    const Member& m = GetParam();
    ASSERT_EQ(m.open({.lCreate = true}), TOR_CREATED);
    dbe::DBCLOSEAREA();
    const int r = m.open({.cSelect = "0"});
    if (std::string(m.name) == "IZ" || std::string(m.name) == "BI") {
        EXPECT_EQ(r, TOR_OPENED);  // their one index is always opened
        EXPECT_EQ(dbe::ORDCOUNT(), 1);
    } else {
        EXPECT_EQ(r, TOR_OPENED);
        EXPECT_EQ(dbe::ORDCOUNT(), 0);
    }
}

// Takes the index files away from a table with one record, lets the family's index function make
// them again, and reopens the table to see that the record is in the first index.
TEST_P(Members, IndexFunctionBuildsEveryIndexFileAnew) {
    const Member& m = GetParam();
    ASSERT_EQ(m.open({.lCreate = true}), TOR_CREATED);
    // One record lets the key count at the end tell a filled index (1) from one that was merely
    // created (0).
    ASSERT_TRUE(ADD_REC(1));
    DBCU();
    dbe::DBCLOSEAREA();
    for (const char* ix : m.indexFiles) std::filesystem::remove(dbe::resolveFile(dir + ix));
    // With selection 0 the families that honour it open without touching the missing files. An
    // ordinary open would rebuild them itself and leave the index function nothing to prove.
    ASSERT_EQ(m.open({.cSelect = "0", .lExclusive = true}), TOR_OPENED);
    // The name also picks the base for the rebuild: "QVC.DBF" has 7 characters, less 4 leaves
    // "QVC", while ZE, SE and BZ take the bare year.
    const std::string name = m.name;
    // The rebuild's first argument is what the open hands its index list.
    const std::string base = name == "ZE" || name == "SE" || name == "BZ" ? "2024"
                             : std::string(m.dataFile).substr(0, std::string(m.dataFile).size() - 4);
    using IndexFn = bool (*)(const std::string&, const std::string&);
    // Looked up with at(), which throws for an unknown name, so a new row in members() needs its
    // entry here too.
    const std::map<std::string, IndexFn> fns = {
        {"UD", UD_INDEX}, {"IZ", IZ_INDEX}, {"ZE", ZE_INDEX}, {"SE", SE_INDEX}, {"FT", FT_INDEX},
        {"BZ", BZ_INDEX}, {"BI", BI_INDEX}, {"EP", EP_INDEX}, {"EA", EA_INDEX}, {"MO", MO_INDEX},
        {"MP", MP_INDEX}, {"MK", MK_INDEX}, {"NA", NA_INDEX}};
    // IZ is the exception: its base is "IZ_tmp" and not the "IZ_TMP" cut from its file name.
    const std::string ownBase = name == "IZ" ? "IZ_tmp" : base;
    EXPECT_TRUE(fns.at(name)(ownBase, dir));
    EXPECT_EQ(dbe::ORDCOUNT(), 0);
    for (const char* ix : m.indexFiles) EXPECT_TRUE(exists(ix)) << ix;
    // The rebuild leaves no order attached, so the table is closed and opened normally before the
    // keys are counted.
    dbe::DBCLOSEAREA();
    EXPECT_EQ(m.open({}), TOR_OPENED);
    EXPECT_EQ(dbe::ORDKEYCOUNT(), 1);
}

// The row's name becomes the end of the test name. GoogleTest wants these unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(EveryTable, Members, ::testing::ValuesIn(members()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Results of failed opens -------------------------------------------------

TEST_F(TablesTest, MissingDirectoryIsNotOpenedAfterThreePasses) {
    // A missing directory is told apart from a missing file: the answer is TOR_NOTOPEN even with
    // lCreate false, where a missing file in an existing directory gives TOR_MISSING. The open
    // waits three times, 3 x 100 hundredths = 300, and must not create the directory.
    const std::string missing = dir + "nowhere/";
    EXPECT_EQ(NA_USE(true, {.cPath = missing}), TOR_NOTOPEN);
    EXPECT_EQ(clock.sleepCount(), 3);
    EXPECT_EQ(clock.sleptHundredths(), 300);
    EXPECT_FALSE(std::filesystem::exists(missing));
    clock.reset();
    EXPECT_EQ(UD_USE(true, {.cPath = missing, .lCreate = false}), TOR_NOTOPEN);
}

// Five waits of 100 hundredths make the 500 expected below. The table is created and closed first,
// so that the only obstacle is the other holder.
TEST_F(TablesTest, FileHeldExclusivelyElsewhereIsRetriedFiveTimes) {
    ASSERT_EQ(UD_USE(true, {.lCreate = true}), TOR_CREATED);
    UD_USE();
    {
        // The inner block ends the holder's life before the second half, where the same open must
        // succeed at the first try.
        Holder other(dir + "QVC.DBF", Holder::Mode::Exclusive);
        ASSERT_TRUE(other.ok());
        EXPECT_EQ(UD_USE(true), TOR_NOTOPEN);
        EXPECT_EQ(clock.sleepCount(), 5);
        EXPECT_EQ(clock.sleptHundredths(), 500);
        EXPECT_FALSE(dbe::USED());
        EXPECT_EQ(dbe::SELECT(), 2);  // the area chosen for the open stays current
    }
    // Without the reset the five waits of the refused open would still be in the count that has to
    // be 0.
    clock.reset();
    EXPECT_EQ(UD_USE(true), TOR_OPENED);
    EXPECT_EQ(clock.sleepCount(), 0);
}

// The same refusal with the holder in another process, since locks between processes need not act
// like those between two handles in one process.
TEST_F(TablesTest, FileHeldExclusivelyByAnotherProcess) {
    ASSERT_EQ(NA_USE(true), TOR_CREATED);
    NA_USE();
    ProcessHolder other(dir + "QVN.DBF");
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(NA_USE(true), TOR_NOTOPEN);
    EXPECT_EQ(clock.sleepCount(), 5);
    other.release();
    EXPECT_EQ(NA_USE(true), TOR_OPENED);
}

// The hook gets the running number of the wait. Three tries fail, the file is freed during the
// third wait and the fourth try opens it, so the count stops at 3 and not at 5.
TEST_F(TablesTest, ExclusiveHolderLeavingDuringTheRetriesLetsTheOpenWork) {
    ASSERT_EQ(NA_USE(true), TOR_CREATED);
    NA_USE();
    Holder other(dir + "QVN.DBF", Holder::Mode::Exclusive);
    ASSERT_TRUE(other.ok());
    clock.onSleep = [&](int n) {
        if (n == 3) other.release();
    };
    EXPECT_EQ(NA_USE(true), TOR_OPENED);
    EXPECT_EQ(clock.sleepCount(), 3);
}

// A shared holder blocks only the exclusive open; the table's normal open goes through beside it,
// with the holder still there.
TEST_F(TablesTest, ExclusiveOpenMeetsASharedOneElsewhere) {
    ASSERT_EQ(NA_USE(true), TOR_CREATED);
    NA_USE();
    Holder other(dir + "QVN.DBF", Holder::Mode::Shared);
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(NA_USE(true, {.lExclusive = true}), TOR_NOTOPEN);
    EXPECT_EQ(NA_USE(true), TOR_OPENED);  // shared beside shared
}

// Shows an open that gets the table but not its index: one index file is missing, and a record
// lock held elsewhere keeps the open from building it.
TEST_F(TablesTest, RefusedIndexLockGivesIndexFailureAndClosesTheArea) {
    ASSERT_EQ(UD_USE(true, {.lCreate = true}), TOR_CREATED);
    // Gives the table the record 1 that the holder locks further down.
    ASSERT_TRUE(ADD_REC(1));
    dbe::fieldPut("ID", xb::Value("ANNA"));
    DBCU();
    UD_USE();
    // Forces the next open to build an index; with all four files present it would have no need of
    // the lock.
    std::filesystem::remove(dbe::resolveFile(dir + "QVQ.NTX"));

    // A record lock leaves the table open to shared use, so the failure comes from the index step
    // and not from opening the file.
    Holder other(dir + "QVC.DBF", Holder::Mode::RecordLock, 1);
    ASSERT_TRUE(other.ok());
    int area = AREA_DEFAULT;
    std::optional<std::string> alias;
    EXPECT_EQ(UD_USE(true, {.nArea = &area, .cAlias = &alias}), TOR_INDEXFAIL);
    EXPECT_FALSE(dbe::USED());
    EXPECT_EQ(area, 2);  // still what the area had while open
    EXPECT_EQ(alias.value_or("?"), "UD");
    // The lock might be another workstation's build of the same file: that
    // is waited for, five seconds, and then the open gives up.
    EXPECT_EQ(clock.sleptHundredths(), 500);
    // The failed build must not leave a partial index under the real name, which a later open
    // would take for a finished one.
    EXPECT_FALSE(exists("QVQ.NTX"));

    other.release();
    EXPECT_EQ(UD_USE(true), TOR_OPENED);
    EXPECT_TRUE(exists("QVQ.NTX"));
}

// ---- Arguments -------------------------------------------------------------

TEST_F(TablesTest, PathGetsItsTrailingSeparatorAndLosesItsBlanks) {
    // NA creates missing files by default, so a path resolved wrongly would come back as
    // TOR_CREATED. The TOR_OPENED results prove that all three spellings of the directory reach
    // the same file.
    const std::string sub = dir + "sub";
    std::filesystem::create_directory(sub);
    ASSERT_EQ(NA_USE(true, {.cPath = "  " + sub + "  "}), TOR_CREATED);
    EXPECT_TRUE(std::filesystem::exists(sub + "/QVN.DBF"));
    NA_USE();
    EXPECT_EQ(NA_USE(true, {.cPath = sub + "/"}), TOR_OPENED);
    NA_USE();
    std::string back = sub;
    for (char& c : back)
        if (c == '/') c = '\\';
    EXPECT_EQ(NA_USE(true, {.cPath = back}), TOR_OPENED);
}

// An empty cPath is not the same as one left out, which means the data directory. The result is
// kept outside the block so that it is checked after the former current directory is back.
TEST_F(TablesTest, EmptyPathNamesTheCurrentDirectory) {
    int r;
    {
        test::CurrentDir here(dir);
        r = NA_USE(true, {.cPath = ""});
    }
    EXPECT_EQ(r, TOR_CREATED);
    EXPECT_TRUE(exists("QVN.DBF"));
}

TEST_F(TablesTest, DataDirectoryWithoutSeparatorGetsOne) {
    // Cuts the trailing separator off. Joined without one, the file would land beside the
    // directory with the directory's name run into its own.
    c_DatP = dir.substr(0, dir.size() - 1);
    EXPECT_EQ(NA_USE(true), TOR_CREATED);
    EXPECT_TRUE(exists("QVN.DBF"));
}

// Opens twice without a close between. The scan over areas 1 to 60 takes in NA's area 55 and finds
// exactly one alias, so the first opening was not left behind in another area.
TEST_F(TablesTest, SecondOpenReplacesTheFirstInTheSameArea) {
    ASSERT_EQ(NA_USE(true), TOR_CREATED);
    ASSERT_EQ(NA_USE(true), TOR_OPENED);
    EXPECT_EQ(dbe::SELECT(), 55);
    EXPECT_EQ(dbe::SELECT("NA"), 55);
    int open = 0;
    for (int n = 1; n <= 60; ++n)
        if (!dbe::ALIAS(n).empty()) ++open;
    EXPECT_EQ(open, 1);
}

// A close goes by area number and not by table: UD_USE() closes the NA table that was put into
// area 2. The opening in area 7 must survive, and must be the current one again afterwards.
TEST_F(TablesTest, CloseWithoutArgumentsClosesTheFixedArea) {
    ASSERT_EQ(NA_USE(true, {.nArea = 2}), TOR_CREATED);  // some table in area 2
    ASSERT_EQ(NA_USE(true, {.nArea = 7, .cAlias = "N7"}), TOR_OPENED);
    EXPECT_EQ(UD_USE(), 0);  // closes area 2 whatever is open there
    EXPECT_TRUE(dbe::ALIAS(2).empty());
    EXPECT_EQ(dbe::ALIAS(7), "N7");
    EXPECT_EQ(dbe::SELECT(), 7);  // the area current before the close again
    EXPECT_EQ(BI_USE(false), 0);  // area 0: nothing closed
    EXPECT_EQ(dbe::ALIAS(7), "N7");
}

TEST_F(TablesTest, NewAreaAndOwnAliasForASecondOpening) {
    ASSERT_EQ(UD_USE(true, {.lCreate = true}), TOR_CREATED);
    // 0 asks for a free area, unlike AREA_DEFAULT, and the number found is written back. That
    // number is needed to close this opening without touching the one in area 2.
    int area = 0;
    std::string alias = "XU";
    ASSERT_EQ(UD_USE(true, {.nArea = &area, .cAlias = &alias}), TOR_OPENED);
    EXPECT_NE(area, 2);
    EXPECT_GT(area, 0);
    EXPECT_EQ(dbe::ALIAS(area), "XU");
    EXPECT_EQ(dbe::ALIAS(2), "UD");
    EXPECT_EQ(UD_USE(false, {.nArea = area}), 0);
    EXPECT_TRUE(dbe::ALIAS(area).empty());
    EXPECT_EQ(dbe::ALIAS(2), "UD");
}

// The second index becomes order 1 when it is opened alone. With A "U01D001T1" and B "S037E1" its
// key is "S037" followed by characters 4 to 7 of A: "S037D001".
TEST_F(TablesTest, SelectionTwoOpensOnlyTheSecondBookingIndex) {
    ASSERT_EQ(ZE_USE(true), TOR_CREATED);
    ZE_USE();
    ASSERT_EQ(ZE_USE(true, {.cSelect = "2"}), TOR_OPENED);
    ASSERT_EQ(dbe::ORDCOUNT(), 1);
    EXPECT_EQ(dbe::ORDKEY(1), "substr(B,1,4)+substr(A,4,4)");
}

// Fills three records first, so that 0 records afterwards can only come from a new file. Both
// indexes must be attached to it, and going to the top must meet the end at once.
TEST_F(TablesTest, RecreateReplacesTheFileByAnEmptyOne) {
    ASSERT_EQ(NA_USE(true), TOR_CREATED);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(ADD_REC(1));
        dbe::fieldPut("MsgO", xb::Value(i + 1));
        DBCU();
    }
    NA_USE();
    EXPECT_EQ(NA_USE(true, {.lRecreate = true}), TOR_CREATED);
    EXPECT_EQ(dbe::LASTREC(), 0);
    EXPECT_EQ(dbe::ORDCOUNT(), 2);
    dbe::DBGOTOP();
    EXPECT_TRUE(dbe::Eof());
}

// Even a shared holder is enough to refuse a recreate. The old table must keep its record, and the
// directory its three files: the table and two indexes.
TEST_F(TablesTest, RecreateRefusesAFileHeldOpenElsewhere) {
    ASSERT_EQ(NA_USE(true), TOR_CREATED);
    ASSERT_TRUE(ADD_REC(1));
    DBCU();
    NA_USE();
    {
        Holder other(dir + "QVN.DBF", Holder::Mode::Shared);
        ASSERT_TRUE(other.ok());
        EXPECT_EQ(NA_USE(true, {.lRecreate = true}), TOR_CREATFAIL);
    }
    EXPECT_EQ(NA_USE(true), TOR_OPENED);
    EXPECT_EQ(dbe::LASTREC(), 1);
    EXPECT_EQ(files().size(), 3u);  // nothing of the refused file left behind
}

// The base is the user name followed by the year, "ANNA" and "2024", and it serves as alias as
// well. There is no fixed area, so AREA_DEFAULT comes back as some number above 0.
TEST_F(TablesTest, BookingInfosAreNamedAfterTheirFile) {
    vUserID = "ANNA";
    std::optional<std::string> alias;
    int area = AREA_DEFAULT;
    ASSERT_EQ(BI_USE(true, {.nArea = &area, .cAlias = &alias}), TOR_CREATED);
    EXPECT_EQ(alias.value_or("?"), "ANNA2024");
    EXPECT_GT(area, 0);
    EXPECT_TRUE(exists("ANNA2024.DBF"));
    EXPECT_TRUE(exists("ANNA2024.NTX"));
}

// Both kinds of slash, a step to the parent and a plain dot as in "X.Y" are refused before any
// file is made. The base may come from the user name or from cBase; an empty cBase given
// explicitly is refused too.
TEST_F(TablesTest, BaseThatWouldLeaveTheDirectoryIsRefused) {
    for (const char* id : {"../X", "A/B", "..", "A\\B", "X.Y"}) {
        vUserID = id;
        EXPECT_EQ(BI_USE(true), TOR_NOTOPEN) << id;
    }
    EXPECT_EQ(NA_USE(true, {.cBase = "../QVN"}), TOR_NOTOPEN);
    EXPECT_EQ(NA_USE(true, {.cBase = ""}), TOR_NOTOPEN);
    EXPECT_TRUE(files().empty());
    EXPECT_FALSE(std::filesystem::exists(dir + "../QVN.DBF"));
}

TEST_F(TablesTest, WorkstationAndParameterTablesAreNeverCreated) {
    EXPECT_EQ(PC_use(true), TOR_MISSING);
    EXPECT_EQ(NV_USE(true), TOR_MISSING);
    EXPECT_TRUE(files().empty());
    // An installation supplies them; here any table under their names.
    ASSERT_TRUE(NA_CREAT(dir + "PYX.DBF"));
    // These opens do not check the structure, so NA's layout under the expected names is enough.
    ASSERT_TRUE(NA_CREAT(dir + "QVX.DBF"));
    int area = AREA_DEFAULT;
    EXPECT_EQ(PC_use(true, {.nArea = &area}), TOR_OPENED);
    EXPECT_EQ(area, 9);
    EXPECT_EQ(dbe::ALIAS(), "PC");
    EXPECT_EQ(NV_USE(true), TOR_OPENED);
    EXPECT_EQ(dbe::SELECT(), 1);
    EXPECT_EQ(dbe::ALIAS(), "NV");
    // Returns 0 and opens nothing, yet makes area 12 current. Closing area 9 afterwards must
    // therefore come back to 12.
    EXPECT_EQ(PC_use(true, {.nArea = 12, .lRecreate = true}), 0);  // skip the open
    EXPECT_TRUE(dbe::ALIAS(12).empty());
    EXPECT_EQ(PC_use(false), 0);
    EXPECT_TRUE(dbe::ALIAS(9).empty());
    EXPECT_EQ(dbe::SELECT(), 12);
}

// ---- Missing and damaged index files ----------------------------------------

void addBookings(int n) {
    // Row 8 gets A "U01D008T1" (8 % 7 = 1) and B "S096E1" (8 x 37 = 296, % 100 = 96). As 37 and
    // 100 share no factor, the first 100 rows have different numbers in B, in an order unlike that
    // of the records.
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(ADD_REC(1));
        char a[16], b[16];
        std::snprintf(a, sizeof a, "U%02dD%03dT1", i % 7, i);
        std::snprintf(b, sizeof b, "S%03dE1   ", (i * 37) % 100);
        dbe::fieldPut("A", xb::Value(a));
        dbe::fieldPut("B", xb::Value(b));
    }
    DBCU();
}

// Every row is found through both orders of the time bookings.
ino_t inodeOf(const std::string& file) {
    // The inode tells whether a name still stands for the same file on disk. 0 stands for a file
    // that cannot be found.
    struct stat st {};
    return ::stat(dbe::resolveFile(file).c_str(), &st) == 0 ? st.st_ino : 0;
}

// Needs a table holding exactly the rows of addBookings(n) from record 1 on, since row i is
// expected at record i + 1.
void expectAllFound(int n) {
    for (int i = 0; i < n; ++i) {
        char a[16], b[16];
        std::snprintf(a, sizeof a, "U%02dD%03dT1", i % 7, i);
        std::snprintf(b, sizeof b, "S%03d", (i * 37) % 100);
        dbe::ordSetFocus(1);
        EXPECT_TRUE(dbe::DBSEEK(xb::Value(a))) << a;
        EXPECT_EQ(dbe::RECNO(), i + 1);
        dbe::ordSetFocus(2);
        // The second order's key takes four characters of each field; for row 8 the seek is "S096"
        // + "D008".
        EXPECT_TRUE(dbe::DBSEEK(xb::Value(std::string(b) + std::string(a).substr(3, 4)))) << b;
    }
    dbe::ordSetFocus(1);
    int64_t count = 0;
    // Walking the whole first order catches keys that are doubled or left over, which the single
    // seeks would miss.
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) ++count;
    EXPECT_EQ(count, n);
}

// Only the second index is removed. The directions are checked as well, because an index rebuilt
// in the wrong direction would still find every key.
TEST_F(TablesTest, MissingIndexFileIsRebuiltByTheOpen) {
    ASSERT_EQ(ZE_USE(true), TOR_CREATED);
    addBookings(40);
    ZE_USE();
    std::filesystem::remove(dbe::resolveFile(dir + "QVG2024.NTX"));

    ASSERT_EQ(ZE_USE(true), TOR_OPENED);
    EXPECT_TRUE(exists("QVG2024.NTX"));
    ASSERT_EQ(dbe::ORDCOUNT(), 2);
    EXPECT_TRUE(dbe::ORDDESCEND(1));
    EXPECT_FALSE(dbe::ORDDESCEND(2));
    expectAllFound(40);
}

TEST_F(TablesTest, IndexesAnotherWorkstationIsBuildingAreWaitedForNotBuiltAgain) {
    ASSERT_EQ(ZE_USE(true), TOR_CREATED);
    addBookings(40);
    ZE_USE();
    for (const char* f : {"QVA2024.NTX", "QVG2024.NTX"}) std::filesystem::remove(dbe::resolveFile(dir + f));
    // The other workstation found them missing first and holds the table
    // for its build; at our third look it is done.
    Holder builder(dir + "QVA2024.DBF", Holder::Mode::FileLock);
    // While this lock is held the open cannot build the two missing indexes, so it has to wait.
    // The hook plays the other workstation, finishing its work during the third wait.
    ASSERT_TRUE(builder.ok());
    ino_t built = 0;
    clock.onSleep = [&](int n) {
        if (n != 3) return;
        builder.release();
        // The hook runs in the middle of the waiting open, so it works in a workspace of its own
        // and leaves that open's areas alone. The switch is declared last and thus undone first,
        // before the workspace goes.
        dbe::Workspace ws;
        dbe::WorkspaceSwitch sw(ws);
        dbe::DBUSEAREA(true, "", dir + "QVA2024.DBF", "", true, false);
        if (ZE_INDEX("2024", dir)) built = inodeOf(dir + "QVA2024.NTX");
        dbe::DBCLOSEALL();
    };
    ASSERT_EQ(ZE_USE(true), TOR_OPENED);
    clock.onSleep = nullptr;
    EXPECT_EQ(clock.sleepCount(), 3);
    ASSERT_NE(built, ino_t(0));
    // Finding all keys would not show who built the index; an unchanged inode does.
    EXPECT_EQ(inodeOf(dir + "QVA2024.NTX"), built) << "the other's index, not one built over it";
    ASSERT_EQ(dbe::ORDCOUNT(), 2);
    expectAllFound(40);
}

TEST_F(TablesTest, DamagedIndexIsRebuiltByTheIndexFunction) {
    ASSERT_EQ(ZE_USE(true), TOR_CREATED);
    addBookings(40);
    ZE_USE();
    {
        // Opening for input and output does not truncate, so only the first 3000 bytes are
        // overwritten, the header among them.
        std::fstream f(dbe::resolveFile(dir + "QVA2024.NTX"), std::ios::in | std::ios::out | std::ios::binary);
        std::string junk(3000, '\x5a');
        f.write(junk.data(), std::streamsize(junk.size()));
    }
    const int r = ZE_USE(true);
    if (r == TOR_OPENED) ZE_USE();  // an engine that does not notice at open time
    else EXPECT_EQ(r, TOR_INDEXFAIL);

    // Selection 0 keeps the damaged index out of the open, so the table itself is available for
    // the rebuild.
    ASSERT_EQ(ZE_USE(true, {.cSelect = "0", .lExclusive = true}), TOR_OPENED);
    ASSERT_TRUE(ZE_INDEX("2024", dir));
    EXPECT_EQ(dbe::ORDCOUNT(), 0);  // the rebuild leaves no order open
    ZE_USE();
    ASSERT_EQ(ZE_USE(true), TOR_OPENED);
    expectAllFound(40);
    dbe::ordSetFocus(1);
    dbe::DBGOTOP();  // descending: the highest key first
    // Of rows 0 to 39 those with i % 7 = 6 are 6, 13, 20, 27 and 34; the last has the highest key.
    EXPECT_EQ(dbe::fieldGet("A").str(), "U06D034T1");
}

// ---- Year files -------------------------------------------------------------

struct CarryLog {
    std::mutex mu;
    std::vector<CarryOver> calls;
};

// The carry-over gets the new table under a private name, fills and closes it, and only then does
// the file appear as QVB2024.DBF with its indexes. The seek for "001ABCD" shows that the indexes
// include the carried record.
TEST_F(TablesTest, NewYearFileOfTheCurrentYearIsFilledBeforeItAppears) {
    CarryLog log;
    bool visibleDuringFill = true;
    setCarryOver(CarryTable::SE, [&](const CarryOver& job) {
        {
            std::lock_guard lock(log.mu);
            log.calls.push_back(job);
        }
        visibleDuringFill = exists("QVB2024.DBF");
        // Returning false reports a failed carry-over, which makes the whole open fail.
        if (D_USE(job.newFile, "NEWSE", true, 1, true, job.cDriver) != DUSE_OPEN) return false;
        bool ok = ADD_REC(1);
        if (ok) {
            dbe::fieldPut("A", xb::Value("001ABCD"));
            DBCU();
        }
        dbe::DBCLOSEAREA();
        return ok;
    });
    ASSERT_EQ(SE_USE(true), TOR_CREATED);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_FALSE(visibleDuringFill);
    EXPECT_EQ(log.calls[0].period, "2024");
    EXPECT_EQ(log.calls[0].cPath, dir);
    EXPECT_EQ(dbe::LASTREC(), 1);
    EXPECT_TRUE(dbe::DBSEEK(xb::Value("001ABCD")));
    SE_USE();
    EXPECT_EQ(files(), (std::vector<std::string>{"QVB2024.DBF", "QVB2024.NTX", "QVC2024.NTX"}));

    // A past year or a past working period gets no carry-over.
    EXPECT_EQ(SE_USE(true, {.cBase = "2023"}), TOR_CREATED);
    AktPeri = false;
    EXPECT_EQ(BZ_USE(true), TOR_CREATED);
    EXPECT_EQ(log.calls.size(), 1u);
}

// A half-made year file left behind would be found by the next open and never filled. With the
// directory empty, the second open calls the carry-over again, hence two calls.
TEST_F(TablesTest, FailedCarryOverLeavesNoFileOfThatYear) {
    int calls = 0;
    setCarryOver(CarryTable::BZ, [&](const CarryOver&) {
        ++calls;
        return false;
    });
    EXPECT_EQ(BZ_USE(true), TOR_CARRYFAIL);
    EXPECT_FALSE(dbe::USED());
    EXPECT_TRUE(files().empty());
    // The next open tries again.
    setCarryOver(CarryTable::BZ, [&](const CarryOver&) {
        ++calls;
        return true;
    });
    EXPECT_EQ(BZ_USE(true), TOR_CREATED);
    EXPECT_EQ(calls, 2);
}

// MK gets a date and takes the year from it. The file for 2022 is still created, only without a
// call, so the list holds just 2024 and 2026.
TEST_F(TablesTest, ModelAssignmentsOfTodayOrLaterYearsAreCarried) {
    std::vector<std::string> years;
    setCarryOver(CarryTable::MK, [&](const CarryOver& job) {
        years.push_back(job.period);
        return true;
    });
    EXPECT_EQ(MK_USE(true), TOR_CREATED);                                   // today: 2024
    EXPECT_EQ(MK_USE(true, {.cBase = ymd(2026, 2, 1)}), TOR_CREATED);       // later
    EXPECT_EQ(MK_USE(true, {.cBase = ymd(2022, 12, 31)}), TOR_CREATED);     // earlier
    EXPECT_EQ(years, (std::vector<std::string>{"2024", "2026"}));
    EXPECT_TRUE(exists("QVR2022.DBF"));
    EXPECT_TRUE(exists("QVR2026.NTX"));
}

TEST_F(TablesTest, TwoCreatorsOfOneYearFileNeverReplaceEachOther) {
    // The first creator is held inside its carry-over while a second
    // workstation (thread) creates, fills and publishes the same year.
    std::atomic<int> calls{0};
    std::mutex mu;
    std::condition_variable cv;
    bool secondDone = false;
    setCarryOver(CarryTable::SE, [&](const CarryOver& job) {
        // The callback runs on both threads, so the counter is atomic. Number 1 is the first
        // creator; number 2 starts no further thread.
        const int n = ++calls;
        if (D_USE(job.newFile, "", true, 1, true) != DUSE_OPEN) return false;
        bool ok = ADD_REC(1);
        dbe::fieldPut("A", xb::Value(n == 1 ? "FIRST  " : "SECOND "));
        DBCU();
        dbe::DBCLOSEAREA();
        if (n == 1) {
            std::thread second([&] {
                EXPECT_EQ(SE_USE(true), TOR_CREATED);
                EXPECT_EQ(dbe::LASTREC(), 1);
                {
                    std::lock_guard lock(mu);
                    secondDone = true;
                }
                cv.notify_all();
            });
            // Waiting here makes the order certain: the second file is published before the first
            // creator gets to publish its own.
            second.join();
        }
        return ok;
    });
    // The first finds the file made meanwhile and opens it instead.
    EXPECT_EQ(SE_USE(true), TOR_OPENED);
    EXPECT_TRUE(secondDone);
    EXPECT_EQ(calls.load(), 2);
    EXPECT_EQ(dbe::LASTREC(), 1);
    dbe::DBGOTOP();
    // The record's text shows whose file survived; the record count is 1 for either.
    EXPECT_EQ(dbe::fieldGet("A").str(), "SECOND ");
    SE_USE();
    EXPECT_EQ(files(), (std::vector<std::string>{"QVB2024.DBF", "QVB2024.NTX", "QVC2024.NTX"}));
}

}  // namespace
}  // namespace pyx::test

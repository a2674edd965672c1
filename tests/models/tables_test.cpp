// The evaluation tables on the catalogue's open protocol, in a data
// directory on 15 March 2024: file names, areas, aliases, results, and the
// layouts as an independent reader of the DBF header sees them.
#include <filesystem>
#include <fstream>

#include "platform/dbe/dbe.h"
#include "tables/evaluation.h"
#include "tables/tables_env.h"

namespace pyx::test {
namespace {

using xb::Value;

// Drives the tables' own open, close and index-list functions and compares what they return and
// leave on disk with fixed expectations. Most checks go through the engine's state (area, alias,
// order count), while diskFields parses the raw header, so a layout error shared by the engine's
// writing and reading still shows. A table has to be created before its layout can be read, and a
// repeated open gives TOR_OPENED instead of TOR_CREATED, so the order of the opens within a test
// matters.
struct DiskField {
    std::string name;
    char type;
    int width;
};

// Field descriptors straight from the file: 32-byte header, then 32 bytes
// per field up to the 0x0D terminator; a character field's width may use the
// decimals byte as its high byte.
std::vector<DiskField> diskFields(const std::string& path) {
    // The whole file is read into memory; a file that is absent or shorter than the 32-byte header
    // gives an empty list, which the size checks in the tests then report.
    std::ifstream f(dbe::resolveFile(path), std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)), {});
    std::vector<DiskField> out;
    if (b.size() < 32) return out;
    const int headerLength = b[8] | (b[9] << 8);
    for (int p = 32; p + 32 <= headerLength && b[p] != 0x0D; p += 32) {
        std::string name(reinterpret_cast<const char*>(&b[p]), 11);
        // Cuts the 11 raw bytes at the first NUL, since the padding would otherwise make
        // comparisons such as with "JFZU" fail.
        name = name.c_str();
        const char type = char(b[p + 11]);
        // Low byte first: a width of 732 is stored as 220 and 2, and 220 + 2 * 256 = 732. For
        // other types byte 17 is left out, as it holds the decimals there.
        const int width = type == 'C' ? b[p + 16] | (b[p + 17] << 8) : b[p + 16];
        out.push_back({name, type, width});
    }
    return out;
}

int diskRecordLength(const std::string& path) { return readHeader(path).recordLength; }

class EvalTables : public TablesTest {};

struct Member {
    const char* name;
    // True opens, false closes. A function pointer carries no default arguments, so calls through
    // it must pass {} where direct calls such as KO_USE(true) can leave it out.
    int (*use)(bool, const OpenArgs&);
    const char* dataFile;
    const char* indexFile;
    int area;
    const char* alias;
    int fields;
};

// The names follow the date in three forms, 2403, 2024 and 202403, and UA's has none. JP's index
// has a 1 after the year, so its name differs from the table's.
const Member kMembers[] = {
    {"UA", UA_USE, "QVU.DBF", "QVU.NTX", 30, "UA", 8},
    {"LB", LB_USE, "LBD2403.DBF", "LBD2403.NTX", 13, "LB", 4},
    {"KO", KO_USE, "QVK2403.DBF", "QVK2403.NTX", 23, "KO", 18},
    {"PZ", PZ_USE, "LPZ2403.DBF", "LPZ2403.NTX", 18, "PZ", 8},
    {"FU", FU_USE, "QVJ2024.DBF", "QVJ2024.NTX", 20, "FU", 2},
    {"LM", LM_USE, "LM2024.DBF", "LM2024.NTX", 31, "LM", 64},
    {"LD", LD_USE, "LD202403.DBF", "LD202403.NTX", 32, "LD", 69},
    {"JP", JP_USE, "QVZ2024.DBF", "QVZ20241.NTX", 47, "JP", 367},
};

TEST_F(EvalTables, DefaultOpenCreatesTodaysFileWithItsIndexInTheFixedArea) {
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.name);
        // Starting from area 1 shows that the open itself selects the member's area.
        dbe::DBSELECTAREA(1);
        EXPECT_EQ(m.use(true, {}), TOR_CREATED);
        EXPECT_EQ(dbe::SELECT(), m.area);
        EXPECT_EQ(dbe::ALIAS(), m.alias);
        EXPECT_TRUE(exists(m.dataFile));
        EXPECT_TRUE(exists(m.indexFile));
        EXPECT_EQ(dbe::ORDCOUNT(), 1);
        // Read while the table is still open, so the header must already be in the file.
        EXPECT_EQ(int(diskFields(dir + m.dataFile).size()), m.fields);
        // Leaves the member's area, so that the close has to find the table by itself and then
        // come back here.
        dbe::DBSELECTAREA(1);
        EXPECT_EQ(m.use(false, {}), 0);
        EXPECT_EQ(dbe::SELECT(), 1);  // the area current before the close
        EXPECT_EQ(dbe::ALIAS(m.area), "");
        EXPECT_EQ(m.use(true, {}), TOR_OPENED);
        m.use(false, {});
    }
}

TEST_F(EvalTables, LayoutsAsTheFileHoldsThem) {
    ASSERT_EQ(KO_USE(true), TOR_CREATED);
    ASSERT_EQ(PZ_USE(true), TOR_CREATED);
    ASSERT_EQ(FU_USE(true), TOR_CREATED);
    ASSERT_EQ(LM_USE(true), TOR_CREATED);
    ASSERT_EQ(LD_USE(true), TOR_CREATED);
    ASSERT_EQ(JP_USE(true), TOR_CREATED);
    // Closes the tables so that the FU_USE further down is a fresh open of an existing file.
    dbe::DBCLOSEALL();

    const auto ko = diskFields(dir + "QVK2403.DBF");
    ASSERT_EQ(ko.size(), 18u);
    EXPECT_EQ(ko.back().name, "KMULMAK");
    // 256 needs the high byte: the low byte alone would read 0.
    EXPECT_EQ(ko.back().width, 256);
    EXPECT_EQ(ko[7].name, "KMUL");
    const auto pz = diskFields(dir + "LPZ2403.DBF");
    EXPECT_EQ(pz.back().name, "DAUERMAK");
    EXPECT_EQ(pz.back().width, 256);

    const auto fu = diskFields(dir + "QVJ2024.DBF");
    ASSERT_EQ(fu.size(), 2u);
    EXPECT_EQ(fu[1].name, "JFZU");
    EXPECT_EQ(fu[1].width, 732);
    // One byte for the deletion flag, then the two fields: 737 in all.
    EXPECT_EQ(diskRecordLength(dir + "QVJ2024.DBF"), 1 + 4 + 732);

    const auto lm = diskFields(dir + "LM2024.DBF");
    EXPECT_EQ(lm[14].name, "LASUM01");
    // LASUM fields stand at 13 plus their number here; the checks at 9 and 10 pin the leading zero
    // and the step to two digits.
    EXPECT_EQ(lm[22].name, "LASUM09");
    EXPECT_EQ(lm[23].name, "LASUM10");
    EXPECT_EQ(lm.back().name, "LASUM50");
    EXPECT_EQ(lm.back().width, 7);
    const auto ld = diskFields(dir + "LD202403.DBF");
    EXPECT_EQ(ld[18].name, "LASUM01");
    // In LD the fields stand at 17 plus their number, so LASUM50 is at 67 and BUINFO follows as
    // the 69th.
    EXPECT_EQ(ld[67].name, "LASUM50");
    EXPECT_EQ(ld.back().name, "BUINFO");
    EXPECT_EQ(ld.back().width, 64);
    const auto jp = diskFields(dir + "QVZ2024.DBF");
    EXPECT_EQ(jp.front().name, "IMN");
    EXPECT_EQ(jp[1].name, "D001");
    EXPECT_EQ(jp.back().name, "D366");
    EXPECT_EQ(jp.back().width, 13);
    EXPECT_EQ(diskRecordLength(dir + "QVZ2024.DBF"), 1 + 4 + 366 * 13);

    // A wide field keeps its whole content through the engine.
    ASSERT_EQ(FU_USE(true), TOR_OPENED);
    ASSERT_TRUE(ADD_REC(1));
    // 700 + 5 + 27 = 732 fills the field exactly, so no padding disturbs the comparison. KRANK
    // starts at offset 700 and would be lost if the width were cut to its low byte, 220.
    const std::string strip = std::string(700, 'U') + "KRANK" + std::string(27, 'F');
    dbe::fieldPut("B", Value(7));
    dbe::fieldPut("JFZU", Value(strip));
    DBCU();
    FU_USE(false);
    ASSERT_EQ(FU_USE(true), TOR_OPENED);
    ASSERT_TRUE(dbe::DBSEEK(Value(7), false));
    EXPECT_EQ(dbe::fieldGet("JFZU").str(), strip);
}

TEST_F(EvalTables, OpenResults) {
    // -1: a month without a file and no creation; nothing is made.
    EXPECT_EQ(LB_USE(true, {.cBase = "LBD2402", .lCreate = false}), TOR_MISSING);
    EXPECT_FALSE(exists("LBD2402.DBF"));
    // -2: no file can be made in /proc (not even by root).
    EXPECT_EQ(KO_USE(true, {.cPath = "/proc"}), TOR_CREATFAIL);
    // Area 23 is KO's fixed area; the failed open must leave no table in it.
    EXPECT_EQ(dbe::ALIAS(23), "");
    // A directory that does not exist is no missing file: not opened.
    EXPECT_EQ(KO_USE(true, {.cPath = dir + "nowhere"}), TOR_NOTOPEN);
    // -3: the index cannot be built (its name is taken by a directory); the
    // table is closed again.
    std::filesystem::create_directory(dir + "LPZ2403.NTX");
    EXPECT_EQ(PZ_USE(true), TOR_INDEXFAIL);
    EXPECT_EQ(dbe::ALIAS(18), "");
    // Selector "0": no index opened nor built.
    EXPECT_EQ(LM_USE(true, {.cSelect = "0"}), TOR_CREATED);
    EXPECT_EQ(dbe::ORDCOUNT(), 0);
    EXPECT_FALSE(exists("LM2024.NTX"));
    LM_USE(false);
    // FU and JP open their index whatever the selection.
    EXPECT_EQ(JP_USE(true, {.cBase = "2013", .cSelect = "0"}), TOR_CREATED);
    EXPECT_EQ(dbe::ORDCOUNT(), 1);
    // JP takes the year alone as cBase and puts QVZ before it, whereas LB and LD are given the
    // whole name.
    EXPECT_TRUE(exists("QVZ2013.DBF"));
    EXPECT_TRUE(exists("QVZ20131.NTX"));
    JP_USE(false);
}

TEST_F(EvalTables, FreeAreaPathAndRecreate) {
    int area = 0;
    std::optional<std::string> alias;  // empty: the member's alias
    // The path comes with blanks around it and without its final separator, so the open must trim
    // it and add the separator. The 0 in area asks for a free area, whose number is written back.
    ASSERT_EQ(LD_USE(true, {.cBase = "LD201303", .cPath = "  " + dir.substr(0, dir.size() - 1) + "  ",
                            .nArea = &area, .cAlias = &alias}),
              TOR_CREATED);
    EXPECT_GT(area, 0);
    EXPECT_NE(area, 32);
    EXPECT_EQ(alias.value_or(""), "LD");
    EXPECT_TRUE(exists("LD201303.DBF"));
    EXPECT_TRUE(exists("LD201303.NTX"));
    ASSERT_TRUE(ADD_REC(1));
    dbe::fieldPut("B", Value("   7"));
    DBCU();
    EXPECT_EQ(LD_USE(false, {.nArea = 0}), 0);  // area 0 closes nothing
    EXPECT_EQ(dbe::ALIAS(area), "LD");
    // An area other than the table's, to show that the close restores the selection.
    dbe::DBSELECTAREA(60);
    EXPECT_EQ(LD_USE(false, {.nArea = area}), 0);
    EXPECT_EQ(dbe::ALIAS(area), "");
    EXPECT_EQ(dbe::SELECT(), 60);

    // Made anew: empty, index rebuilt.
    ASSERT_EQ(LD_USE(true, {.cBase = "LD201303", .lRecreate = true}), TOR_CREATED);
    // The record added above is gone.
    EXPECT_EQ(dbe::LASTREC(), 0);
    EXPECT_TRUE(dbe::ordCheck(1).ok);
    LD_USE(false);
}

TEST_F(EvalTables, ACreationOverALeftoverIndexFileRebuildsIt) {
    ASSERT_EQ(LB_USE(true), TOR_CREATED);
    for (int n : {3, 1, 2}) {
        ASSERT_TRUE(ADD_REC(1));
        dbe::fieldPut("IMN", Value(n));
        DBCU();
    }
    LB_USE(false);
    // Only the table goes; the index with its three keys stays behind.
    std::filesystem::remove(dbe::resolveFile(dir + "LBD2403.DBF"));
    ASSERT_TRUE(exists("LBD2403.NTX"));
    ASSERT_EQ(LB_USE(true), TOR_CREATED);
    EXPECT_EQ(dbe::ORDKEYCOUNT(), 0);
    EXPECT_TRUE(dbe::ordCheck(1).ok);
    ASSERT_TRUE(ADD_REC(1));
    dbe::fieldPut("IMN", Value(5));
    DBCU();
    // The key begins with str(IMN,4,0), so 5 is sought as "   5". The 3 was only in the old index
    // and must not be found.
    EXPECT_TRUE(dbe::DBSEEK(Value("   5"), false));
    EXPECT_FALSE(dbe::DBSEEK(Value("   3"), false));
}

TEST_F(EvalTables, IndexListsBySelection) {
    const IndexList one = LB_ILIST("LBD2403", "/d/", false, "12");
    // The selector lists index numbers: "12" includes LB's only index, while "2" alone selects
    // nothing.
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], (IndexEntry{"/d/LBD2403.NTX", "str(IMN,4,0)+str(LA,4,0)+str(KST,8,0)", false}));
    EXPECT_TRUE(LB_ILIST("LBD2403", "/d/", false, "2").empty());
    EXPECT_TRUE(KO_ILIST("QVK2403", "", false, "0").empty());
    EXPECT_EQ(KO_ILIST("QVK2403", "", true)[0].key, "ID + Reihung + str(LA,4,0)");
    EXPECT_EQ(PZ_ILIST("LPZ2403", "", true)[0].key, "ID+str(LA,4,0)+str(KST,8,0)");
    EXPECT_EQ(UA_ILIST("QVU", "", true)[0].key, "UANR");
    // FU and JP list their index even under selector "0".
    EXPECT_EQ(FU_ILIST("QVJ2013", "/d/", false, "0").size(), 1u);
    EXPECT_EQ(JP_ILIST("QVZ2013", "/d/", false, "0")[0].file, "/d/QVZ20131.NTX");
    EXPECT_EQ(LM_ILIST("LM2013", "", true)[0].key, "B+DTOS(WrtAnfDat)");
    EXPECT_EQ(LD_ILIST("LD201303", "", false, "1")[0].key, "B+DTOS(Tag)+SatzTyp");
}

TEST_F(EvalTables, UaTakesItsFixedNameWhateverTheDate) {
    clock.day = ymd(2031, 7, 2);
    EXPECT_EQ(UA_USE(true), TOR_CREATED);
    EXPECT_TRUE(exists("QVU.DBF"));
    // Two digits each of year and month, so July 2031 gives 3107; UA's file name must not pick
    // this up.
    EXPECT_EQ(monthCode(ymd(2031, 7, 2)), "3107");
}

}  // namespace
}  // namespace pyx::test

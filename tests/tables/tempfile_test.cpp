// Temporary tables: created under the name or the next free variant, opened
// exclusively, removed with their own files and no others.
#include "tables_env.h"

namespace pyx::test {
namespace {

// Name, type, length and decimals of three columns. The first test counts them, and the index keys
// further down are built from ID, NR and TXT.
const Structure kFields = {{"ID", 'C', 4, 0}, {"NR", 'N', 8, 0}, {"TXT", 'C', 20, 0}};

TEST_F(TablesTest, TemporaryTableIsCreatedAndOpenedExclusively) {
    std::string name = dir + "SUPV_OB";
    int area = -1;
    std::string alias = "TMP";
    ASSERT_TRUE(TF_USE(true, name, &area, &alias, kFields));
    EXPECT_EQ(name, dir + "SUPV_OB.DBF");
    EXPECT_GT(area, 0);
    EXPECT_EQ(area, dbe::SELECT());
    EXPECT_EQ(alias, "TMP");
    EXPECT_EQ(dbe::dbStruct().size(), 3u);
    EXPECT_TRUE(exists("SUPV_OB.DBF"));
    // TF_USE has by now replaced name with the full file name, extension included, so this tries
    // the real file. That even a shared open fails shows the table is held exclusively.
    Holder other(name, Holder::Mode::Shared);
    EXPECT_FALSE(other.ok());
}

TEST_F(TablesTest, NameHeldElsewhereGivesTheNameWithADigit) {
    std::string first = dir + "SUPV_OB";
    int a1 = 0;
    ASSERT_TRUE(TF_USE(true, first, &a1, "T1", kFields));
    std::string second = dir + "SUPV_OB";
    // Closing the work area directly, not through TF_USE(false, ...), leaves SUPV_OB.DBF on disk,
    // so the keeper has a file to hold.
    dbe::DBCLOSEAREA();  // the first table is closed here ...
    Holder keeper(first, Holder::Mode::Exclusive);  // ... and held by another thread
    ASSERT_TRUE(keeper.ok());
    int a2 = 0;
    ASSERT_TRUE(TF_USE(true, second, &a2, "T2", kFields));
    EXPECT_EQ(second, dir + "SUPV_OB1.DBF");
    EXPECT_EQ(dbe::ALIAS(), "T2");
}

TEST_F(TablesTest, EveryNameHeldMeansNoTable) {
    std::vector<std::unique_ptr<Holder>> keepers;
    // The plain name and the digits 1 to 8 make nine held names. The check for X_OB9.DBF below
    // shows that the search does not go on to 9.
    for (const char* suffix : {"", "1", "2", "3", "4", "5", "6", "7", "8"}) {
        const std::string f = dir + "X_OB" + suffix + ".DBF";
        ASSERT_TRUE(NA_CREAT(f));
        keepers.push_back(std::make_unique<Holder>(f, Holder::Mode::Exclusive));
        ASSERT_TRUE(keepers.back()->ok());
    }
    std::string name = dir + "X_OB";
    int area = 3;
    EXPECT_FALSE(TF_USE(true, name, &area, "X", kFields));
    EXPECT_EQ(name, dir + "X_OB");  // left as passed
    EXPECT_FALSE(exists("X_OB9.DBF"));
}

TEST_F(TablesTest, GivenWorkAreaIsClosedAndReused) {
    // Area 20 must be occupied first, or the test could not show that TF_USE frees it before using
    // the same number again.
    ASSERT_EQ(NA_USE(true, {.nArea = 20}), TOR_CREATED);
    std::string name = dir + "R_TMP";
    int area = 20;
    ASSERT_TRUE(TF_USE(true, name, &area, "R", kFields));
    EXPECT_EQ(area, 20);
    EXPECT_EQ(dbe::ALIAS(20), "R");
}

TEST_F(TablesTest, ClosingRemovesExactlyTheTablesOwnFiles) {
    std::string name = dir + "SUPV_PB";
    int area = 0;
    ASSERT_TRUE(TF_USE(true, name, &area, "UG", kFields));
    // The caller builds its indexes under the name without extension.
    dbe::DBCREATEINDEX(dir + "SUPV_PB1", "str(NR,8,0)");
    dbe::DBCREATEINDEX(dir + "SUPV_PB2", "upper(TXT)+ID");
    // Files that merely share the beginning of the name belong to others.
    std::ofstream(dir + "SUPV_PBX.TXT") << "keep";
    std::ofstream(dir + "SUPV_PB_NOTES.DBF") << "keep";
    // Moves off the table, so the close below has to go by the area number it is given and not by
    // the current area.
    dbe::DBSELECTAREA(1);

    EXPECT_FALSE(TF_USE(false, name, area));
    EXPECT_FALSE(exists("SUPV_PB.DBF"));
    EXPECT_FALSE(exists("SUPV_PB2.NTX"));
    EXPECT_TRUE(dbe::ALIAS(area).empty());
    // The exact list also covers SUPV_PB1.NTX, which has no check of its own.
    EXPECT_EQ(files(), (std::vector<std::string>{"SUPV_PBX.TXT", "SUPV_PB_NOTES.DBF"}));
}

TEST_F(TablesTest, ClosingAnOwnIndexNamedLikeAnotherTablesIndexKeepsThatOne) {
    std::string a = dir + "T_AM";
    int areaA = 0;
    ASSERT_TRUE(TF_USE(true, a, &areaA, "A", kFields));
    std::string b = dir + "T_AM1";
    int areaB = 0;
    ASSERT_TRUE(TF_USE(true, b, &areaB, "B", kFields));
    dbe::DBCREATEINDEX(dir + "T_AM1", "ID");  // B's own index, T_AM1.NTX
    // T_AM1.NTX looks like the first numbered index of T_AM, yet it belongs to the table T_AM1 and
    // must outlive the closing of A. Closing B then removes it.
    EXPECT_FALSE(TF_USE(false, a, areaA));
    EXPECT_TRUE(exists("T_AM1.DBF"));
    EXPECT_TRUE(exists("T_AM1.NTX"));
    EXPECT_FALSE(TF_USE(false, b, areaB));
    EXPECT_TRUE(files().empty());
}

TEST_F(TablesTest, ClosingWithoutAreaClosesTheCurrentOne) {
    std::string name = dir + "C_TMP";
    int area = 0;
    ASSERT_TRUE(TF_USE(true, name, &area, "C", kFields));
    // False is the normal result of a close, not a failure. TF_USE left the new table selected, so
    // it is the current one here.
    EXPECT_FALSE(TF_USE(false, name));
    EXPECT_TRUE(dbe::ALIAS(area).empty());
    EXPECT_TRUE(files().empty());
}

TEST_F(TablesTest, ClosingWithAnEmptyNameOrADirectoryErasesNothing) {
    ASSERT_TRUE(NA_CREAT(dir + "QVN.DBF"));
    // None of these names has a base name in it: empty, a bare directory, a bare extension.
    for (std::string n : {std::string(), dir, std::string(".DBF")}) {
        EXPECT_FALSE(TF_USE(false, n));
        EXPECT_EQ(files(), (std::vector<std::string>{"QVN.DBF"})) << n;
    }
}

TEST_F(TablesTest, NameThatWouldLeaveTheDirectoryIsRefused) {
    std::filesystem::create_directory(dir + "tmp");
    // This is the file that tmp/../X_OB would reach, so an overwrite or an erase through that path
    // would show.
    std::ofstream(dir + "X_OB.DBF") << "not ours";
    for (std::string n : {dir + "tmp/../X_OB", dir + "tmp/..", dir + "tmp/A.B"}) {
        std::string name = n;
        int area = 0;
        EXPECT_FALSE(TF_USE(true, name, &area, "X", kFields)) << n;
        EXPECT_EQ(name, n);
    }
    std::string close = dir + "tmp/../X_OB.DBF";
    EXPECT_FALSE(TF_USE(false, close));
    EXPECT_TRUE(exists("X_OB.DBF"));
}

}  // namespace
}  // namespace pyx::test

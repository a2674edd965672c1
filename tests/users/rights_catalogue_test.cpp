// The rights catalogue built from real user records and turned back into the
// string a save stores.
#include <gtest/gtest.h>

#include "common/texthelp.h"
#include "tables/access.h"
#include "users/rightscat.h"
#include "users_env.h"

namespace pyx::test {
namespace {

using users::ZRAUSARR;
using users::ZRLISTE;

// Fixture for the catalogue: ZRLISTE builds rows from the current user record, and ZRAUSARR turns
// rows back into a rights string. Such a string has 100 characters, the id in the first four and
// the level for position n as character n.
class RightsCatalogue : public SelectionTest {
protected:
    int area = 0;
    void SetUp() override {
        SelectionTest::SetUp();
        area = openUsers();
    }
    // Stores a plain rights string coded under the id in the current record.
    void storeRights(const std::string& plain, const std::string& codedFor) {
        dbe::DBSELECTAREA(area);
        ASSERT_TRUE(REC_LOCK(1));
        dbe::fieldPut("D", xb::Value(app::CODUSRZR(plain, codedFor)));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }
    // Rows count from 0 but elements from 1, as in the catalogue itself. Numbers come back three
    // characters wide, text as it is.
    static std::string el(const xb::Value& rows, size_t row, int element) {
        const xb::Value& v = (*(*rows.arr())[row].arr())[size_t(element) - 1];
        return v.isText() ? v.str() : xb::str(v.num(), 3, 0);
    }
    // Finds a row by its rights position, held in element 1. A missing position fails the test,
    // and row 0 is returned so that the caller can still index.
    static size_t rowOf(const xb::Value& rows, int pos) {
        for (size_t i = 0; i < rows.arr()->size(); ++i)
            if (int((*(*rows.arr())[i].arr())[0].num()) == pos) return i;
        ADD_FAILURE() << "no row " << pos;
        return 0;
    }
};

TEST_F(RightsCatalogue, OrderCaptionsAndComposedLevelText) {
    onUser("ABCD");
    xz_RAeTge = 8;
    const xb::Value rows = ZRLISTE(area);
    ASSERT_EQ(rows.arr()->size(), 39u);
    // The order is by topic, not by number: 51 follows 41, while 52 and 53 follow 42.
    const std::vector<int> expected = {100, 5, 6, 7, 8, 11, 20, 21, 24, 40, 41, 51, 42, 52, 53, 43, 48, 44, 45, 46,
                                       60, 61, 62, 63, 64, 65, 70, 71, 77, 16, 27, 79, 17, 80, 19, 25, 14, 15, 18};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(int((*(*rows.arr())[i].arr())[0].num()), expected[i]) << i;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ((*rows.arr())[i].arr()->size(), 8u);

    // The indent shows the depth: these headings have none, an entry below them such as 6 has two
    // blanks, and 51 to 53 have four.
    for (int head : {100, 5, 20, 40, 60, 70}) {
        const std::string c = el(rows, rowOf(rows, head), 4);
        EXPECT_FALSE(c.empty()) << head;
        EXPECT_NE(c[0], ' ') << head;
    }
    EXPECT_EQ(el(rows, rowOf(rows, 6), 4), "  " + llr("REZEITBUC_I"));
    for (int sub : {51, 52, 53}) {
        const std::string c = el(rows, rowOf(rows, sub), 4);
        EXPECT_EQ(c.substr(0, 4), "    ") << sub;
        EXPECT_NE(c[4], ' ') << sub;
    }
    EXPECT_EQ(el(rows, rowOf(rows, 27), 4), BREIT(llr("REWFL")));
    EXPECT_EQ(el(rows, rowOf(rows, 14), 4), "P:Y:W - " + BREIT(llr("REQVTTOO_I")));
    EXPECT_EQ(el(rows, rowOf(rows, 16), 4).find('~'), std::string::npos);
    EXPECT_EQ(el(rows, rowOf(rows, 11), 6), llr("REVORTAG_I") + " 8 " + llr("Z4KB01"));
    EXPECT_EQ(el(rows, rowOf(rows, 40), 7), "");
    EXPECT_EQ(el(rows, rowOf(rows, 40), 6), llr("REZUGRIFF_I"));

    // The day count is read at each build.
    xz_RAeTge = 14;
    // The row number from the first build is used for the second, which works because the order of
    // the rows is fixed.
    EXPECT_EQ(el(ZRLISTE(area), rowOf(rows, 11), 6), llr("REVORTAG_I") + " 14 " + llr("Z4KB01"));
    xz_RAeTge = 8;
}

TEST_F(RightsCatalogue, OwnLevelsComeFromTheLoggedInUser) {
    // Element 2 is the level of the logged-in user, taken from this public, and element 3 that of
    // the user being edited, taken from the record. Position 7 is given as 1 and 2 so that a
    // mix-up shows.
    xb::setPublic("vUserZR", xb::Value(padRights("ABCD", {{7, '1'}, {41, '3'}}, '0')));
    onUser("MUEL");
    storeRights(padRights("MUEL", {{7, '2'}, {100, '1'}}), "MUEL");
    const xb::Value rows = ZRLISTE(area);
    EXPECT_EQ(el(rows, rowOf(rows, 7), 2), "1");
    EXPECT_EQ(el(rows, rowOf(rows, 7), 3), "2");
    EXPECT_EQ(el(rows, rowOf(rows, 41), 2), "3");
    EXPECT_EQ(el(rows, rowOf(rows, 41), 3), "0");
    EXPECT_EQ(el(rows, rowOf(rows, 100), 3), "1");
}

TEST_F(RightsCatalogue, EmptyOrForeignStringsCountAsNoRights) {
    struct Case {
        const char* name;
        std::string plain;  // "" leaves D empty
        const char* codedFor;
    };
    // Three ways to a string that is not MUEL's: nothing stored, another user's id at its head,
    // and the right id coded under the wrong one. Each must count as four letters plus 96 zeros.
    const std::vector<Case> cases = {
        {"empty", "", "MUEL"},
        {"other id", padRights("OTTO", {{7, '3'}, {12, '3'}}, '3'), "OTTO"},
        {"coded for another id", padRights("MUEL", {{7, '3'}}, '3'), "OTTO"},
    };
    for (const Case& c : cases) {
        onUser("MUEL");
        dbe::DBSELECTAREA(area);
        ASSERT_TRUE(REC_LOCK(1));
        dbe::fieldPut("D", xb::Value(c.plain.empty() ? std::string() : app::CODUSRZR(c.plain, c.codedFor)));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        std::string zr;
        // Starts at true, so the check for false fails if ZRLISTE leaves it untouched.
        bool sup = true;
        const xb::Value rows = ZRLISTE(area, zr, sup);
        EXPECT_EQ(zr, "MUEL" + std::string(96, '0')) << c.name;
        EXPECT_FALSE(sup) << c.name;
        for (size_t i = 0; i < rows.arr()->size(); ++i) EXPECT_EQ(el(rows, i, 3), "0") << c.name << " row " << i;
        // The save starts from the same sound string: no stray level at 12.
        const std::string saved = ZRAUSARR("MUEL", rows, false);
        // The string is not all zeros, because a flag of false is written as "10" at positions 9
        // and 10; with the id and the 89 zeros it is 100 long again.
        EXPECT_EQ(saved, "MUEL0000100" + std::string(89, '0')) << c.name;
    }
}

TEST_F(RightsCatalogue, SaveKeepsUncataloguedPositionsAndTheFlag) {
    onUser("MUEL");
    // Positions 9, 10 and 12 have no row in the catalogue. The two at 9 and 10 carry the flag, and
    // "33" reads back as true.
    storeRights(padRights("MUEL", {{12, '3'}, {9, '3'}, {10, '3'}, {7, '1'}}), "MUEL");
    std::string zr;
    bool sup = false;
    xb::Value rows = ZRLISTE(area, zr, sup);
    EXPECT_TRUE(sup);
    (*(*rows.arr())[rowOf(rows, 7)].arr())[2] = xb::Value("3");
    (*(*rows.arr())[rowOf(rows, 100)].arr())[2] = xb::Value("2");

    for (bool flag : {true, false}) {
        // Position 12 is not in the rows passed in, yet it must survive the save; the edited
        // levels at 7 and 100 replace the stored ones.
        const std::string s = ZRAUSARR("MUEL", rows, flag);
        ASSERT_EQ(s.size(), 100u);
        EXPECT_EQ(s.substr(0, 4), "MUEL");
        EXPECT_EQ(s[11], '3') << "position 12 kept";
        EXPECT_EQ(s[6], '3');
        EXPECT_EQ(s[99], '2');
        EXPECT_EQ(s.substr(8, 2), flag ? "33" : "10");
        // Stored and built again, the flag comes back as saved.
        storeRights(s, "MUEL");
        // Set to the opposite first, so that a value not written by ZRLISTE cannot pass.
        bool back = !flag;
        std::string again;
        ZRLISTE(area, again, back);
        EXPECT_EQ(back, flag);
        EXPECT_EQ(again, s);
    }

    // An id edited in the form heads the string, so it matches once saved.
    const std::string edited = ZRAUSARR("MUE2", rows, false);
    EXPECT_EQ(edited.substr(0, 4), "MUE2");
    EXPECT_EQ(edited[11], '3');
}

TEST(RightsCatalogueTexts, EveryKeyHasATextInGermanAndEnglish) {
    lang::setLanguageDir(std::string(PYX_SOURCE_DIR) + "/resources/lang");
    for (const char* lib : {"ZELng_DE.DLL", "ZELng_EN.DLL"}) {
        // The library name is a global that LangDllLoad() reads, so it has to be set before each
        // load.
        c_LangDll = lib;
        ASSERT_TRUE(LangDllLoad());
        for (const auto& k : users::rightsCatalogueKeys()) EXPECT_FALSE(llr(k).empty()) << k << " in " << lib;
    }
    // Undoes the global language settings, so that tests running later do not work with the
    // English texts loaded last.
    lang::unloadAll();
    lang::setLanguageDir({});
    c_LangDll.clear();
}

}  // namespace
}  // namespace pyx::test

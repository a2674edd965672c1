// Group names loaded and saved, group sets in user and subject records, and
// the work-place permission table.
#include <fstream>
#include <map>

#include "common/texts.h"
#include "platform/lang/lang.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/rtl.h"
#include "tables/groups.h"
#include "tables_env.h"

namespace pyx::test {
namespace {

using xb::Array;
using xb::Value;

struct GrRow {
    std::string name;
    bool inUse;
};

// Gives the tests a language with the one text they need and helpers that write and read the group
// table directly. The position of a record in that table is the number of its group.
class Groups : public TablesTest {
protected:
    void SetUp() override {
        TablesTest::SetUp();
        // Defines the text that a load puts into the lists when there are no groups.
        std::ofstream(dir + "DE.txt", std::ios::binary) << "IC_ALLE=Alle\n";
        // Removes languages loaded earlier, so that the load below has to use the directory of
        // this test.
        lang::unloadAll();
        lang::setLanguageDir(dir);
        c_LangDll = "ZELng_DE.DLL";
        ASSERT_TRUE(LangDllLoad());
        common::registerLanguageFunctions();
    }
    void TearDown() override {
        // Language directory, loaded texts and c_LangDll are global, so they are reset for the
        // tests that follow.
        lang::unloadAll();
        lang::setLanguageDir({});
        c_LangDll.clear();
        TablesTest::TearDown();
    }
    // Creates the table and appends the rows in order, so that row 1 becomes group 1. It works
    // under the alias GRX, which leaves the alias GR to the functions under test, and closes the
    // table before they run.
    void makeGR(const std::vector<GrRow>& rows) {
        ASSERT_TRUE(GR_CREAT(dir + "QVO.DBF"));
        dbe::DBUSEAREA(true, "", dir + "QVO.DBF", "GRX", false, false);
        for (const GrRow& r : rows) {
            ASSERT_TRUE(ADD_REC(0));
            dbe::fieldPut("Gruppe", Value(r.name));
            dbe::fieldPut("InVw", Value(r.inUse));
            DBCU();
        }
        dbe::DBCLOSEAREA();
    }
    // Reads the records as stored, including those not in use that a load would stop at. The table
    // is opened for exclusive use, so a test has to close its own area and release other holders
    // first.
    std::vector<GrRow> readGR() {
        std::vector<GrRow> out;
        dbe::DBUSEAREA(true, "", dir + "QVO.DBF", "GRX", false, false);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1))
            out.push_back({xb::rtrim(dbe::fieldGet("Gruppe").str()), dbe::fieldGet("InVw").logical()});
        dbe::DBCLOSEAREA();
        return out;
    }
    // Makes lists comparable: trailing blanks are dropped and nil elements show as "<nil>", which
    // keeps them apart from blank names.
    static std::vector<std::string> texts(const Value& a) {
        std::vector<std::string> out;
        for (const Value& v : *a.arr()) out.push_back(v.isText() ? xb::rtrim(v.str()) : "<nil>");
        return out;
    }
    // The form of a display entry: the name padded to 30 characters, then the number right-aligned
    // in 3. Group 3 "Lager" is the name, 25 blanks and "  3".
    static std::string entry(const std::string& name, int n) { return xb::padr(name, 30) + xb::str(n, 3, 0); }
};

// "Vertrieb" is in use but stands behind a record that is not, so it appears in neither list.
TEST_F(Groups, TheLoadEndsAtTheFirstRecordNotInUse) {
    makeGR({{"Verwaltung", true}, {"Technik", true}, {"Lager", true}, {"", false}, {"Vertrieb", true}});
    Value display = Value::array(), names = Value::array();
    // The fourth argument asks for the names to be read from the table, the fifth decides whether
    // the table is closed afterwards, and a true sixth leaves the name list without its padding of
    // nil elements.
    const int area = LADEGRPN8(display, names, 128, Value(true), Value(), Value(true));
    // The area number is returned although the table is closed again; it tells that a table was
    // found.
    EXPECT_GT(area, 0);
    EXPECT_EQ(texts(names), (std::vector<std::string>{"Verwaltung", "Technik", "Lager"}));
    // Sorted by name, but the number stays that of the record: "Verwaltung" comes last and keeps
    // 1.
    EXPECT_EQ(texts(display), (std::vector<std::string>{entry("Lager", 3), entry("Technik", 2), entry("Verwaltung", 1)}));
    EXPECT_EQ(dbe::SELECT("GR"), 0);  // closed again by default
}

// "Drei" has to stay number 3, since group sets store numbers. Leaving the blank out of the name
// list would move it to 2.
TEST_F(Groups, ABlankNameKeepsItsNumberButHasNoDisplayEntry) {
    makeGR({{"Eins", true}, {"", true}, {"Drei", true}});
    Value display = Value::array(), names = Value::array();
    LADEGRPN8(display, names, 128, Value(true), Value(true), Value(true));
    EXPECT_EQ(names.arr()->size(), 3u);
    EXPECT_EQ(texts(display), (std::vector<std::string>{entry("Drei", 3), entry("Eins", 1)}));
}

TEST_F(Groups, TheLimitCutsTheDisplayAndTheNameList) {
    makeGR({{"A", true}, {"B", true}, {"C", true}, {"D", true}});
    Value display = Value::array(), names = Value::array();
    LADEGRPN8(display, names, 2, Value(true));
    // With a limit of 2, the records C and D are not taken although they are in use.
    EXPECT_EQ(texts(display), (std::vector<std::string>{entry("A", 1), entry("B", 2)}));
    EXPECT_EQ(texts(names), (std::vector<std::string>{"A", "B"}));
    // With the default limit the name list is padded to 128 with nil.
    LADEGRPN8(display, names, 128, Value(true));
    ASSERT_EQ(names.arr()->size(), 128u);
    // Index 4 is the first element behind the four names.
    EXPECT_TRUE((*names.arr())[4].isNil());
}

// A missing table and an empty one give the same lists and differ in the result: 0 without a file,
// an area number with one.
TEST_F(Groups, NoGroupTableGivesTheSingleAllEntry) {
    for (bool withFile : {false, true}) {
        SCOPED_TRACE(withFile);
        if (withFile) makeGR({});
        Value display = Value::array(), names = Value::array();
        const int area = LADEGRPN8(display, names, 128, Value(true), Value(), Value(true));
        EXPECT_EQ(texts(names), (std::vector<std::string>{"Alle"}));
        EXPECT_EQ(texts(display), (std::vector<std::string>{entry("Alle", 1)}));
        EXPECT_EQ(area > 0, withFile);
        EXPECT_EQ(exists("QVO.DBF"), withFile);  // the load never creates the file
    }
}

TEST_F(Groups, NamesAreReadOnlyWhenAskedOrMissing) {
    makeGR({{"Neu", true}});
    Value display = Value::array(), names = Value::array({Value("Alt")});
    // The text "no" is not a logical true, so the names passed in are kept, the table stays
    // unopened and the result is 0. The display is still built anew from those names.
    EXPECT_EQ(LADEGRPN8(display, names, 128, Value("no"), Value(), Value(true)), 0);
    EXPECT_EQ(texts(names), (std::vector<std::string>{"Alt"}));
    EXPECT_EQ(texts(display), (std::vector<std::string>{entry("Alt", 1)}));
}

// The two groups "Alpha" have equal name parts, so their right-aligned numbers decide and 2 comes
// before 3.
TEST_F(Groups, DisplaySortsByNameThenByNumberText) {
    makeGR({{"Zeta", true}, {"Alpha", true}, {"Alpha", true}});
    Value display = Value::array(), names = Value::array();
    LADEGRPN8(display, names, 128, Value(true));
    EXPECT_EQ(texts(display), (std::vector<std::string>{entry("Alpha", 2), entry("Alpha", 3), entry("Zeta", 1)}));
}

TEST_F(Groups, SavingMarksTheRecordAfterTheLastNameAndATrailingBlankRun) {
    struct Case {
        int records;
        std::string fifth;
        std::vector<GrRow> want;
    };
    // In the first case five names fill records 1 to 5, and record 6 is blanked and marked as not
    // in use, which ends the next load; records 7 and 8 stay untouched. In the second the fifth
    // name is blank, so record 5 is marked along with record 6. In the third the table has no
    // record behind the fifth, and record 5 is stored blank but in use.
    const std::vector<Case> cases = {
        {8, "E", {{"A", true}, {"B", true}, {"C", true}, {"D", true}, {"E", true}, {"", false}, {"x7", true}, {"x8", true}}},
        {8, "", {{"A", true}, {"B", true}, {"C", true}, {"D", true}, {"", false}, {"", false}, {"x7", true}, {"x8", true}}},
        {5, "", {{"A", true}, {"B", true}, {"C", true}, {"D", true}, {"", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        std::filesystem::remove(dir + "QVO.DBF");
        std::vector<GrRow> rows;
        for (int i = 1; i <= c.records; ++i) rows.push_back({"x" + std::to_string(i), true});
        // Each record starts in use, so a false flag found later can only come from the save.
        makeGR(rows);
        Value display = Value::array(), names = Value::array();
        // False as the fifth argument keeps the table open, and the returned area is then handed
        // to the save.
        const int area = LADEGRPN8(display, names, 128, Value(true), Value(false));
        ASSERT_GT(area, 0);
        Array& n = *names.arr();
        ASSERT_EQ(n.size(), 128u);
        const char* first[] = {"A", "B", "C", "D"};
        for (int i = 0; i < 4; ++i) n[size_t(i)] = Value(first[i]);
        n[4] = Value(c.fifth);
        // Clears the names x6 to x8 that the load brought in; from here on nil means that there is
        // no further name.
        for (size_t i = 5; i < n.size(); ++i) n[i] = Value();
        EXPECT_TRUE(SpeiGrpn8(names, area));
        // Closes the area the load left open, which readGR() needs for its exclusive open.
        GR_USE(false, [&] { OpenArgs a; a.nArea = area; return a; }());
        std::vector<GrRow> got = readGR();
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, c.want[i].name) << i + 1;
            EXPECT_EQ(got[i].inUse, c.want[i].inUse) << i + 1;
        }
    }
}

// Saving appends records when the list is longer than the table. The load that follows stops at a
// record not in use, so finding all three names also proves that the new records were marked as in
// use.
TEST_F(Groups, AGroupWithoutARecordGetsOneAndTheNextLoadFindsIt) {
    makeGR({{"Eins", true}});
    Value display = Value::array(), names = Value::array();
    const int area = LADEGRPN8(display, names, 128, Value(true), Value(false));
    (*names.arr())[1] = Value("Zwei");
    (*names.arr())[2] = Value("Drei");
    EXPECT_TRUE(SpeiGrpn8(names, area));
    dbe::DBSELECTAREA(area);
    EXPECT_EQ(dbe::LASTREC(), 3);
    dbe::DBCLOSEAREA();
    Value names2 = Value::array();
    LADEGRPN8(display, names2, 128, Value(true), Value(), Value(true));
    EXPECT_EQ(texts(names2), (std::vector<std::string>{"Eins", "Zwei", "Drei"}));
    // A fresh, empty table holds groups after their first save.
    std::filesystem::remove(dir + "QVO.DBF");
    makeGR({});
    GR_USE(true);
    const int fresh = dbe::SELECT();
    // This list has just two elements, so the save also accepts one that is not padded to 128.
    EXPECT_TRUE(SpeiGrpn8(Value::array({Value("Alle"), Value("Buero")}), fresh));
    GR_USE(false);
    Value names3 = Value::array();
    LADEGRPN8(display, names3, 128, Value(true), Value(), Value(true));
    EXPECT_EQ(texts(names3), (std::vector<std::string>{"Alle", "Buero"}));
}

// 128 is also the number of groups a GroupSet can hold. The names beyond it are dropped and the
// result is false, while the first 128 are stored.
TEST_F(Groups, NoMoreThan128GroupsAreStored) {
    makeGR({});
    GR_USE(true);
    const int area = dbe::SELECT();
    Array many;
    for (int i = 1; i <= 130; ++i) many.push_back(Value("G" + std::to_string(i)));
    EXPECT_FALSE(SpeiGrpn8(Value::array(many), area));
    dbe::DBSELECTAREA(area);
    EXPECT_EQ(dbe::LASTREC(), 128);
    GR_USE(false);
}

// Another user holds record 2 and the question is answered with No. That name is given up and the
// result is false, but the loop goes on to record 3.
TEST_F(Groups, ARefusedLockIsReportedAndTheOtherNamesAreStored) {
    makeGR({{"a", true}, {"b", true}, {"c", true}});
    Holder other(dir + "QVO.DBF", Holder::Mode::RecordLock, 2);
    ASSERT_TRUE(other.ok());
    GR_USE(true);
    const int area = dbe::SELECT();
    box.answers = {XBPMB_RET_NO};
    EXPECT_FALSE(SpeiGrpn8(Value::array({Value("A"), Value("B"), Value("C")}), area));
    EXPECT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "Datenzugriff nicht gelungen! (R)");
    GR_USE(false);
    // The other user has to let go before readGR() can open the table exclusively.
    other.release();
    std::vector<GrRow> got = readGR();
    EXPECT_EQ(got[0].name, "A");
    EXPECT_EQ(got[1].name, "b");
    EXPECT_EQ(got[2].name, "C");
}

// Group g lies in part (g-1)/32, counted down from the highest bit. Group 1 is bit 31 of part 0,
// 2147483648, and group 32 is bit 0 of the same part. Group 97 starts part 3, and group 128 is its
// lowest bit.
TEST_F(Groups, GroupSetBits) {
    struct Case {
        int group;
        int part;
        uint32_t value;
    };
    for (Case c : {Case{1, 0, 2147483648u}, Case{32, 0, 1u}, Case{33, 1, 2147483648u}, Case{64, 1, 1u},
                   Case{97, 3, 2147483648u}, Case{128, 3, 1u}}) {
        GroupSet s;
        s.set(c.group);
        EXPECT_EQ(s.part[c.part], c.value) << c.group;
        EXPECT_TRUE(s.has(c.group));
        // Checks a neighbouring group; group 1 has none below it, so 2 is used.
        EXPECT_FALSE(s.has(c.group == 1 ? 2 : c.group - 1));
        s.set(c.group, false);
        EXPECT_EQ(s, GroupSet{});
    }
    GroupSet s;
    // Numbers outside 1 to 128 are ignored, so 0 and 129 leave the set empty and do not touch
    // memory beyond the four parts.
    s.set(0);
    s.set(129);
    EXPECT_EQ(s, GroupSet{});
    EXPECT_FALSE(s.has(0));
    // A stored number has to fit 32 unsigned bits. Negative and larger numbers count as an empty
    // part, while 4294967295, with all bits set, is kept.
    EXPECT_EQ(GroupSet::fromNumber(-1), 0u);
    EXPECT_EQ(GroupSet::fromNumber(4294967295.0), 4294967295u);
    EXPECT_EQ(GroupSet::fromNumber(5e10), 0u);
}

TEST_F(Groups, GroupSetsReadAndWrittenInUserAndSubjectRecords) {
    ASSERT_TRUE(UD_CREAT(dir + "QVC.DBF"));
    ASSERT_GT(UD_USE(true), 0);
    ASSERT_TRUE(ADD_REC(0));
    GroupSet s;
    s.set(1);
    s.set(40);
    s.set(128);
    writeGroupSet(s, kUserGroupFields);
    DBCU();
    // Group 1 is the highest bit of the first part. Group 40 is the eighth of the second part, so
    // it is bit 24 in UDH, and group 128 is the lowest bit of the last part, UDJ.
    EXPECT_EQ(dbe::fieldGet("A").num(), 2147483648.0);
    EXPECT_EQ(dbe::fieldGet("UDH").num(), double(1u << 24));
    EXPECT_EQ(dbe::fieldGet("UDJ").num(), 1);
    EXPECT_EQ(readGroupSet(kUserGroupFields), s);
    // Every bit of a part fits the numeric field of width 10.
    GroupSet all;
    for (int g = 1; g <= 128; ++g) all.set(g);
    // DBCU released the lock that came with the append, so the record has to be locked again
    // before the second write.
    ASSERT_TRUE(REC_LOCK(0));
    writeGroupSet(all, kUserGroupFields);
    DBCU();
    EXPECT_EQ(readGroupSet(kUserGroupFields), all);

    ASSERT_GT(BZ_USE(true), 0);
    ASSERT_TRUE(ADD_REC(0));
    // The same set goes into the subject record through another list of field names; the bits do
    // not depend on the table.
    writeGroupSet(s, kSubjectGroupFields);
    DBCU();
    EXPECT_EQ(dbe::fieldGet("BZB").num(), double(1u << 24));
    EXPECT_EQ(readGroupSet(kSubjectGroupFields), s);
}

TEST_F(Groups, WorkPlaceTableIsCreatedWithItsIndex) {
    // The result tells a new table from an existing one: the first open creates the files, the
    // second below finds them.
    EXPECT_EQ(UW_use(true), TOR_CREATED);
    EXPECT_EQ(dbe::ALIAS(), "UW");
    EXPECT_EQ(dbe::SELECT(), 48);
    EXPECT_EQ(dbe::ORDKEY(1), "A");
    EXPECT_TRUE(exists("QVW.DBF"));
    EXPECT_TRUE(exists("QVW1.NTX"));
    ASSERT_TRUE(ADD_REC(0));
    dbe::fieldPut("A", Value("00103"));
    DBCU();
    EXPECT_TRUE(dbe::DBSEEK(Value("00103")));
    EXPECT_FALSE(dbe::DBSEEK(Value("00104")));
    UW_use(false);
    EXPECT_EQ(UW_use(true), TOR_OPENED);
    UW_use(false);

    // With true the whole list is returned; with false the text selects entries by number, and "2"
    // selects nothing because there is one index.
    EXPECT_EQ(UW_ILIST("QVW", "/d/", true), (IndexList{{"/d/QVW1.NTX", "A", false}}));
    EXPECT_EQ(UW_ILIST("QVW", "/d/", false, "1"), (IndexList{{"/d/QVW1.NTX", "A", false}}));
    EXPECT_TRUE(UW_ILIST("QVW", "/d/", false, "2").empty());
    EXPECT_EQ(GR_USE(true), TOR_MISSING);  // never created by its open
}

}  // namespace
}  // namespace pyx::test

// Declaring values to a report job: contents and types by type letter, read
// back from the report generator's own declarations, for fields of a real
// table, related areas, variables and functions.
#include "print_env.h"

#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "print/definedata.h"
#include "print/genericprint.h"
#include "records/sysparam.h"

namespace pyx::test {
namespace {

// Gives each test an open table T and a report job. The job is not passed to DEFINEDATA, which
// finds it in the variable hJob, so a test declares hJob in a private scope before calling it.
class DefineDataTest : public PrintTest {
protected:
    void SetUp() override {
        // Has to be set before the base SetUp runs, or the base would not see it.
        makeTables = false;
        PrintTest::SetUp();
        dbe::DBCREATE(dir + "T.DBF", dbe::Structure{{"NUM", 'N', 10, 1},
                                                     {"DAT", 'D', 8, 0},
                                                     {"FLAG", 'L', 1, 0},
                                                     {"TXT", 'C', 6, 0},
                                                     {"MEMO", 'M', 10, 0}});
        dbe::DBUSEAREA(true, "", dir + "T.DBF", "T", false);
        job = LLDUMMYJOB();
        ASSERT_GT(job, 0);
        // Variables and fields are two separate lists of the job, both started here. The bool
        // passed to llDeclaration and llDeclarations chooses between them, true meaning fields.
        ll::LLDEFINEVARIABLESTART(job);
        ll::LLDEFINEFIELDSTART(job);
    }
    void TearDown() override {
        // The job is closed before the module it belongs to, and both before the base clears up.
        ll::LLJOBCLOSE(job);
        ll::LLMODULEEXIT();
        PrintTest::TearDown();
    }
    // Leaves T selected and the new record current, which is the record DEFINEDATA reads next.
    void row(double n, xb::Date d, bool f, const std::string& t, const std::string& m) {
        dbe::DBSELECTAREA("T");
        dbe::DBAPPEND();
        dbe::fieldPut("NUM", xb::Value::number(n, 10, 1));
        dbe::fieldPut("DAT", xb::Value(d));
        dbe::fieldPut("FLAG", xb::Value(f));
        dbe::fieldPut("TXT", xb::Value(t));
        dbe::fieldPut("MEMO", xb::Value(m));
        dbe::DBCOMMIT();
    }
    ll::Declaration field(const std::string& name) {
        auto d = ll::llDeclaration(job, true, name);
        // An unknown name gives an empty declaration, so the comparison in the test fails instead
        // of an empty optional being dereferenced.
        return d ? *d : ll::Declaration{};
    }
    int job = 0;
};

TEST_F(DefineDataTest, ContentsAndTypesByTypeLetter) {
    xb::PrivateScope scope;
    scope.declare("hJob", xb::Value(job));
    row(1234.5, xb::Date{}, true, "abc", "two  ");
    // Names and type letters run in step, and the last argument says how many pairs to declare.
    DEFINEDATA(true, {"NUM", "DAT", "FLAG", "TXT", "MEMO"}, {"N", "D", "L", "C", "M"}, 5);
    struct Case {
        const char* name;
        std::string contents;
        int type;
    };
    const ll::Declaration num = field("NUM");
    // Contents are text. Reading them back with val keeps the check free of blanks and trailing
    // decimals.
    EXPECT_EQ(xb::val(num.contents), 1234.5);
    EXPECT_EQ(num.type, 1 << 27);
    // TXT is six wide, yet its contents come back without the padding, while the memo keeps its
    // trailing blanks. Character and memo fields share one type value.
    const Case first[] = {{"DAT", "2451911", 67108864},  // the empty date is the day of "01.01.01"
                          {"FLAG", "TRUE", 1 << 25},
                          {"TXT", "abc", 1 << 28},
                          {"MEMO", "two  ", 1 << 28}};
    for (const auto& c : first) {
        EXPECT_EQ(field(c.name).contents, c.contents) << c.name;
        EXPECT_EQ(field(c.name).type, c.type) << c.name;
    }
    // The print loop declares again for the next record: the later value holds.
    row(-0.5, xb::makeDate(2015, 3, 7), false, "", "");
    DEFINEDATA(true, {"NUM", "DAT", "FLAG", "TXT", "MEMO"}, {"N", "D", "L", "C", "M"}, 5);
    EXPECT_EQ(xb::val(field("NUM").contents), -0.5);
    // Dates are passed as Julian day numbers: 1 January 2015 is 2457024, and 7 March is 65 days
    // later.
    EXPECT_EQ(field("DAT").contents, "2457089");
    EXPECT_EQ(field("FLAG").contents, "FALSE");
    EXPECT_EQ(field("TXT").contents, "");
    // The second round replaced the five declarations instead of adding five more.
    EXPECT_EQ(ll::llDeclarations(job, true).size(), 5u);
    EXPECT_TRUE(ll::llDeclarations(job, false).empty());
}

TEST_F(DefineDataTest, NamesAreEvaluatedInTheCallersScope) {
    row(1, xb::makeDate(2015, 3, 7), true, "x", "");
    dbe::DBCREATE(dir + "R.DBF", dbe::Structure{{"BEZ", 'C', 10, 0}});
    dbe::DBUSEAREA(true, "", dir + "R.DBF", "EBZ", false);
    dbe::DBAPPEND();
    dbe::fieldPut("BEZ", xb::Value("Projekt"));
    // The new area became current when it was opened. Going back to T lets the bare TXT be found,
    // while BEZ now needs its alias.
    dbe::DBSELECTAREA("T");
    xb::declarePublic("pubTitel", xb::Value("Liste"));
    {
        xb::PrivateScope scope;
        scope.declare("hJob", xb::Value(job));
        scope.declare("DbaBn", xb::Value("Bericht"));
        // Five names with a count of 4: the repeated DbaBn at the end is not declared, so four
        // variables are expected below.
        DEFINEDATA(false, {"DbaBn", "pubTitel", "EBZ->BEZ", "Upper(TXT)", "DbaBn"}, {"C", "C", "C", "C", "C"}, 4);
        // nCount 0 declares nothing.
        DEFINEDATA(true, {"TXT"}, {"C"}, 0);
    }
    const auto vars = ll::llDeclarations(job, false);
    ASSERT_EQ(vars.size(), 4u);
    EXPECT_EQ(vars[0].name, "DbaBn");
    EXPECT_EQ(vars[0].contents, "Bericht");
    EXPECT_EQ(vars[1].contents, "Liste");
    EXPECT_EQ(vars[2].name, "EBZ->BEZ");  // known in the report under alias and field
    EXPECT_EQ(vars[2].contents, "Projekt");
    EXPECT_EQ(vars[3].contents, "X");
    EXPECT_TRUE(ll::llDeclarations(job, true).empty());
    // A name declared twice in one job keeps its second value.
    {
        // The earlier privates ended with their block, so hJob has to be declared again along with
        // the new DbaBn.
        xb::PrivateScope scope;
        scope.declare("hJob", xb::Value(job));
        scope.declare("DbaBn", xb::Value("zweiter"));
        DEFINEDATA(false, {"DbaBn"}, {"C"}, 1);
    }
    EXPECT_EQ(ll::llDeclaration(job, false, "DbaBn")->contents, "zweiter");
    EXPECT_EQ(ll::llDeclarations(job, false).size(), 4u);
    // Outside the caller's scope its privates are gone: the evaluator's error.
    xb::PrivateScope scope;
    // hJob is present here, so the error below comes from the missing DbaBn and not from a missing
    // job.
    scope.declare("hJob", xb::Value(job));
    EXPECT_THROW(DEFINEDATA(false, {"DbaBn"}, {"C"}, 1), xb::XbError);
    // No assignment, no call of an unregistered function.
    EXPECT_THROW(DEFINEDATA(false, {"pubTitel := \"x\""}, {"C"}, 1), xb::XbError);
    EXPECT_THROW(DEFINEDATA(false, {"NoSuchFunction()"}, {"C"}, 1), xb::XbError);
    // The refused assignment must have left the variable as it was.
    xb::Value v;
    ASSERT_TRUE(xb::getVariable("pubTitel", v));
    EXPECT_EQ(v.str(), "Liste");
    // A public variable is not bound to a scope, so it would still be there for later tests.
    xb::releasePublic("pubTitel");
}

// A print loop declares one prepared list for every record: after each
// record the layer holds what DEFINEDATA declares for it, while values
// repeat, change type, come back, and after the list was started again.
TEST_F(DefineDataTest, APreparedListDeclaresForEachRecordWhatDefinedataDeclares) {
    // The second job is the yardstick: for each record DEFINEDATA fills it and the prepared list
    // fills the fixture's job, and the two must match.
    const int plain = LLDUMMYJOB();
    ASSERT_GT(plain, 0);
    ll::LLDEFINEFIELDSTART(plain);
    xb::PrivateScope scope;
    scope.declare("hJob", xb::Value(job));
    // Declared empty first, so that setVariable in the loop has a variable of this scope to fill.
    scope.declare("Titel", xb::Value());
    // The order of the records matters. The second repeats the first, the third changes all values
    // and gives Titel a number under type letter C, and the fourth returns to the first. The fifth
    // starts the lists anew, with the text "42" where a number 42 stood two records before, and
    // the sixth repeats some of its values.
    struct Record {
        double num;
        xb::Date day;
        bool flag;
        std::string text, memo;
        xb::Value title;
        bool restart = false;  // the lists start again before this record
    };
    const Record records[] = {
        {1234.5, xb::makeDate(2015, 3, 7), true, "abc", "m1", xb::Value("Liste")},
        {1234.5, xb::makeDate(2015, 3, 7), true, "abc", "m1", xb::Value("Liste")},
        {-0.5, xb::Date{}, false, "\x8e", "two  ", xb::Value(42.0)},
        {1234.5, xb::makeDate(2015, 3, 7), true, "abc", "m1", xb::Value("Liste")},
        {1234.5, xb::makeDate(2015, 3, 8), true, "abd", "m1", xb::Value("42"), true},
        {7, xb::makeDate(2015, 3, 8), false, "abd", "", xb::Value("42")},
    };
    for (const Record& r : records) row(r.num, r.day, r.flag, r.text, r.memo);
    const std::vector<std::string> names{"NUM", "DAT", "FLAG", "TXT", "MEMO", "Titel", "Upper(TXT)"};
    const std::vector<std::string> types{"N", "D", "L", "C", "M", "C", "C"};
    std::vector<std::pair<std::string, std::string>> list;
    for (size_t i = 0; i < names.size(); ++i) list.emplace_back(names[i], types[i]);
    const PreparedData prepared(list);

    // Counted up inside SCOPED_TRACE, so it is 1 for the first record. The rows were appended in
    // the same order to an empty table, so it is also the record number for DBGOTO.
    int64_t rec = 0;
    for (const Record& r : records) {
        SCOPED_TRACE(++rec);
        dbe::DBSELECTAREA("T");
        dbe::DBGOTO(rec);
        xb::setVariable("Titel", r.title);
        if (r.restart) {
            // Both jobs start again together, or their lists could differ for a reason other than
            // the one tested.
            ll::LLDEFINEFIELDSTART(job);
            ll::LLDEFINEFIELDSTART(plain);
        }
        // The job is switched through hJob alone. The prepared list was built once, outside the
        // loop, and must declare into the job that hJob names when define is called.
        xb::setVariable("hJob", xb::Value(job));
        prepared.define(true);
        xb::setVariable("hJob", xb::Value(plain));
        DEFINEDATA(true, names, types, int(names.size()));
        const auto got = ll::llDeclarations(job, true), want = ll::llDeclarations(plain, true);
        // A wrong count ends the test here, before the loop indexes both lists by name position.
        ASSERT_EQ(got.size(), names.size());
        ASSERT_EQ(want.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(got[i].name, want[i].name);
            EXPECT_EQ(got[i].contents, want[i].contents) << names[i];
            EXPECT_EQ(got[i].type, want[i].type) << names[i];
        }
    }
    // The values of the last record, as the report reads them.
    EXPECT_EQ(field("TXT").contents, "abd");
    EXPECT_EQ(field("Upper(TXT)").contents, "ABD");
    EXPECT_EQ(field("Titel").contents, "42");
    EXPECT_EQ(field("MEMO").contents, "");
    EXPECT_EQ(xb::val(field("NUM").contents), 7);
    // TearDown closes just the fixture's own job.
    ll::LLJOBCLOSE(plain);
}

TEST_F(DefineDataTest, TextsReachTheGeneratorInCodePage1252UnderEveryLanguage) {
    xb::PrivateScope scope;
    scope.declare("hJob", xb::Value(job));
    row(0, xb::Date{}, false, "\x8e\x99\x9a\xe1", "\x84 \x94");  // ÄÖÜß, ä ö in code page 850
    for (const char* lng : {"DE", "EN", "FR"}) {
        // Going through several languages shows that the conversion does not follow the language
        // setting.
        xLng = lng;
        DEFINEDATA(true, {"TXT", "MEMO"}, {"C", "M"}, 2);
        // The same letters have other bytes in the two code pages: Ä is 8E in 850 and C4 in 1252.
        EXPECT_EQ(field("TXT").contents, "\xc4\xd6\xdc\xdf") << lng;
        EXPECT_EQ(field("MEMO").contents, "\xe4 \xf6") << lng;
    }
    // The loop ends on "FR", so the language is set back.
    xLng = "DE";
}

}  // namespace
}  // namespace pyx::test

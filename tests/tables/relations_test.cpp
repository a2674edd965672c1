// Relations as data: save, clear and restore; the areas reachable through
// relations; the combined structure over related areas, also when relations
// lead back to an area on the path.
#include <map>

#include "platform/xbase/expr.h"
#include "platform/xbase/functions.h"
#include "tables/rechelp.h"
#include "tables/relations.h"
#include "tables_env.h"

namespace pyx::test {
namespace {

using xb::Array;
using xb::Value;

// Collects one text column of a list of rows. The index counts from 0, so 4 is the fifth column,
// where the alias-column form of RELDBSTR puts the owning alias.
std::vector<std::string> names(const Value& s, size_t col = 0) {
    std::vector<std::string> out;
    for (const Value& r : *s.arr()) out.push_back((*r.arr())[col].str());
    return out;
}

std::vector<int> numbers(const Value& list) {
    std::vector<int> out;
    for (const Value& v : *list.arr()) out.push_back(int(v.num()));
    return out;
}

// Fixture with four empty tables, each open in an area of its own and A selected. B, C and D are
// indexed on the field that relations look up. The tests differ only in which relations they set.
class Relations : public TablesTest {
protected:
    void SetUp() override {
        TablesTest::SetUp();
        tables::registerHelperFunctions();
        // The fields overlap on purpose: NR is N 5 in A and B but N 6 in D, CKEY is the same in B
        // and C, and DKEY the same in A and D. The removal of equal fields is tested on these.
        make("A", {{"NR", 'N', 5, 0}, {"BNR", 'N', 5, 0}, {"DKEY", 'C', 4, 0}});
        make("B", {{"NR", 'N', 5, 0}, {"CKEY", 'C', 3, 0}, {"BEZ", 'C', 20, 0}});
        make("C", {{"CKEY", 'C', 3, 0}, {"TEXT", 'C', 30, 0}});
        make("D", {{"DKEY", 'C', 4, 0}, {"NR", 'N', 6, 0}});
        // A relation seeks its key in the target's controlling index, so every target gets one on
        // the matching field.
        dbe::DBSELECTAREA("B");
        dbe::DBCREATEINDEX(dir + "B1.NTX", "NR");
        dbe::DBSELECTAREA("C");
        dbe::DBCREATEINDEX(dir + "C1.NTX", "CKEY");
        dbe::DBSELECTAREA("D");
        dbe::DBCREATEINDEX(dir + "D1.NTX", "DKEY");
        // The steps above moved the selection; the tests expect to start in A.
        dbe::DBSELECTAREA("A");
    }
    int make(const std::string& alias, const Structure& s) {
        dbe::DBCREATE(dir + alias + ".DBF", s);
        dbe::DBUSEAREA(true, "", dir + alias + ".DBF", alias, false, false);
        area[alias] = dbe::SELECT();
        return area[alias];
    }
    // Adds a relation from any area. DBSETRELATION works on the selected area, so the source is
    // selected for the call and the former selection put back. The key goes in twice: compiled for
    // evaluation, and as the text that DBRELATION hands back.
    void relate(const std::string& from, const std::string& key, const std::string& to) {
        const int back = dbe::SELECT();
        dbe::DBSELECTAREA(from);
        dbe::DBSETRELATION(to, xb::compile(key), key);
        dbe::DBSELECTAREA(back);
    }
    std::map<std::string, int> area;
};

// Without relations SAVEREL and GETREL yield nothing, while RELDBSTR still lists the area's own
// fields.
TEST_F(Relations, AnAreaWithoutRelations) {
    EXPECT_TRUE(SAVEREL().arr()->empty());
    Value list = Value::array();
    GETREL(list);
    EXPECT_TRUE(list.arr()->empty());
    // An empty first argument stands for the selected area, whose fields get no prefix.
    Value prefixed = RELDBSTR({}, Value(true));
    EXPECT_EQ(names(prefixed), (std::vector<std::string>{"NR", "BNR", "DKEY"}));
    Value column = RELDBSTR();
    EXPECT_EQ(names(column, 4), (std::vector<std::string>{"A", "A", "A"}));
    EXPECT_EQ(dbe::SELECT(), area["A"]);
}

// SAVEREL keeps each relation as a pair of key text and target alias. restREL therefore has to
// compile the key again and find the area by its alias.
TEST_F(Relations, SaveClearRestoreGivesTheSameRelationsInOrder) {
    relate("A", "BNR", "B");
    relate("A", "DKEY", "D");
    Value saved = SAVEREL();
    ASSERT_EQ(saved.arr()->size(), 2u);
    EXPECT_EQ((*(*saved.arr())[0].arr())[0].str(), "BNR");
    EXPECT_EQ((*(*saved.arr())[0].arr())[1].str(), "B");
    dbe::DBCLEARRELATION();
    // Confirms that nothing is left after the clear, so the relations found below can only come
    // from restREL.
    EXPECT_EQ(dbe::DBRSELECT(1), 0);
    restREL(saved);
    EXPECT_EQ(dbe::DBRELATION(1), "BNR");
    EXPECT_EQ(dbe::DBRSELECT(1), area["B"]);
    EXPECT_EQ(dbe::DBRELATION(2), "DKEY");
    EXPECT_EQ(dbe::DBRSELECT(2), area["D"]);
    EXPECT_EQ(dbe::DBRELATION(3), "");
    EXPECT_EQ(dbe::SELECT(), area["A"]);

    // The restored relation positions its target.
    dbe::DBSELECTAREA("B");
    ASSERT_TRUE(ADD_REC(0));
    dbe::fieldPut("NR", Value(7));
    dbe::fieldPut("BEZ", Value("seven"));
    DBCU();
    dbe::DBSELECTAREA("A");
    ASSERT_TRUE(ADD_REC(0));
    dbe::fieldPut("BNR", Value(7));
    DBCU();
    // Moving the pointer in A makes the relation evaluate BNR and seek 7 in B, so B->BEZ can be
    // read without selecting B.
    dbe::DBGOTOP();
    EXPECT_EQ(xb::evalText("alltrim(B->BEZ)").str(), "seven");
}

// restREL replaces the relations already there. A pair whose alias is not open is passed over
// without using up a number, so BNR becomes relation 1. An empty key ends the list, so the valid
// pair after it is never set.
TEST_F(Relations, RestoreStopsAtAnEmptyKeyAndPassesOverClosedAliases) {
    relate("A", "BNR", "B");
    Value list = Value::array({Value::array({Value("DKEY"), Value("NOTOPEN")}),
                               Value::array({Value("BNR"), Value("B")}),
                               Value::array({Value(""), Value("D")}),
                               Value::array({Value("DKEY"), Value("D")})});
    restREL(list);
    EXPECT_EQ(dbe::DBRELATION(1), "BNR");
    // Had the earlier relation to B survived, BNR would show up here a second time.
    EXPECT_EQ(dbe::DBRELATION(2), "");
    // An empty list still clears what was set, so restoring a state without relations works.
    restREL(Value::array());
    EXPECT_EQ(dbe::DBRELATION(1), "");
}

// The pairs are compiled and set one by one. The error in the second leaves the first in force,
// and the caller gets a partly restored area.
TEST_F(Relations, AKeyThatDoesNotCompileIsAnErrorAndTheRelationsBeforeItStay) {
    Value list = Value::array({Value::array({Value("BNR"), Value("B")}),
                               Value::array({Value("DKEY +* 1"), Value("D")})});
    EXPECT_THROW(restREL(list), xb::XbError);
    EXPECT_EQ(dbe::DBRELATION(1), "BNR");
    EXPECT_EQ(dbe::DBRELATION(2), "");
}

// Every chain is followed to its end before the next relation of the same area: B, then C below
// it, then D. In the prefixed form no field is dropped, since the alias keeps equal names apart: 3
// + 3 + 2 + 2 = 10 rows.
TEST_F(Relations, ChainsAreFollowedDepthFirst) {
    relate("A", "BNR", "B");
    relate("B", "CKEY", "C");
    relate("A", "DKEY", "D");
    Value list = Value::array();
    GETREL(list);
    EXPECT_EQ(numbers(list), (std::vector<int>{area["B"], area["C"], area["D"]}));
    EXPECT_EQ(dbe::SELECT(), area["A"]);

    Value prefixed = RELDBSTR(Value(area["A"]), Value(true));
    EXPECT_EQ(names(prefixed), (std::vector<std::string>{"NR", "BNR", "DKEY", "B->NR", "B->CKEY", "B->BEZ",
                                                          "C->CKEY", "C->TEXT", "D->DKEY", "D->NR"}));
    // Alias-column form: a field equal in name, type, width and decimals to
    // one already listed is left out, whichever area owns it: B's NR (N 5
    // like A's), C's CKEY (like B's) and D's DKEY (like A's); D's NR is N 6
    // and stays.
    Value column = RELDBSTR(Value(area["A"]), Value(false));
    EXPECT_EQ(names(column), (std::vector<std::string>{"NR", "BNR", "DKEY", "CKEY", "BEZ", "TEXT", "NR"}));
    EXPECT_EQ(names(column, 4), (std::vector<std::string>{"A", "A", "A", "B", "B", "C", "D"}));
    EXPECT_EQ(dbe::SELECT(), area["A"]);
}

// The prefix depends on the selected area, not on the starting one: A is selected, so the fields
// of B carry their alias although the walk begins there.
TEST_F(Relations, AnotherAreaGetsItsOwnFieldsPrefixedToo) {
    relate("B", "CKEY", "C");
    Value s = RELDBSTR(Value(area["B"]), Value(true));
    EXPECT_EQ(names(s), (std::vector<std::string>{"B->NR", "B->CKEY", "B->BEZ", "C->CKEY", "C->TEXT"}));
    EXPECT_EQ(dbe::SELECT(), area["A"]);
}

// GETREL reports one entry per relation and names B twice. RELDBSTR lists each area's fields once,
// giving 3 + 3 rows.
TEST_F(Relations, TwoRelationsIntoOneAreaListItsFieldsOnce) {
    relate("A", "BNR", "B");
    relate("A", "NR", "B");
    Value list = Value::array();
    GETREL(list);
    EXPECT_EQ(numbers(list), (std::vector<int>{area["B"], area["B"]}));
    Value s = RELDBSTR({}, Value(true));
    EXPECT_EQ(names(s), (std::vector<std::string>{"NR", "BNR", "DKEY", "B->NR", "B->CKEY", "B->BEZ"}));
}

// An area already on the path, the start included, is neither listed nor entered again; otherwise
// the walk would go round without end. B and C remain, and the structure has the 3 + 3 + 2 fields
// of A, B and C.
TEST_F(Relations, RelationsLeadingBackEndWhereTheyMeetThePath) {
    relate("A", "BNR", "B");
    relate("B", "CKEY", "C");
    relate("C", "CKEY", "B");  // back to B
    relate("B", "NR", "A");    // back to the start
    Value list = Value::array();
    GETREL(list);
    EXPECT_EQ(numbers(list), (std::vector<int>{area["B"], area["C"]}));
    Value s = RELDBSTR({}, Value(true));
    EXPECT_EQ(names(s).size(), 3u + 3u + 2u);
    EXPECT_EQ(dbe::SELECT(), area["A"]);
}

// Removes from the second array every row equal in name, type, width and decimals to one in the
// first. Both NR rows go, though they are not neighbours; BEZ stays because its width is 21, not
// 20.
TEST_F(Relations, ChkRelDbStrThinsTheNewRowsInPlace) {
    auto row = [](const char* n, const char* t, int w, int d) {
        return Value::array({Value(n), Value(t), Value(w), Value(d)});
    };
    Value have = Value::array({row("NR", "N", 5, 0), row("BEZ", "C", 20, 0)});
    Value add = Value::array({row("NR", "N", 5, 0), row("BEZ", "C", 21, 0), row("NR", "N", 5, 0), row("X", "L", 1, 0)});
    ChkRelDbStr(have, add);
    EXPECT_EQ(names(add), (std::vector<std::string>{"BEZ", "X"}));
}

TEST_F(Relations, CallableByName) {
    relate("A", "BNR", "B");
    EXPECT_EQ(xb::evalText("len(SAVEREL())").num(), 1);
    // NIL from an expression also means the selected area: three fields of A and three of B.
    EXPECT_EQ(xb::evalText("len(RELDBSTR(NIL, .t.))").num(), 6);
    xb::evalText("restREL({})");
    EXPECT_EQ(dbe::DBRELATION(1), "");
}

}  // namespace
}  // namespace pyx::test

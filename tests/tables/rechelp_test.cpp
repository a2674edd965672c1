// Record and array helpers: record copies through arrays, field lookup,
// structure comparison, collected values, columns, typed values, translation
// tables, and the same functions called by name from stored expressions.
#include "tables/rechelp.h"

#include "platform/xbase/expr.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "tables_env.h"

namespace pyx::test {
namespace {

using xb::Array;
using xb::Value;

// Takes the array by value and moves it in, so a braced list of rows can be written inline without
// naming a temporary.
Value arr(Array a) { return Value::array(std::move(a)); }
// Builds one structure row in the order name, type, width, decimals, the same four columns the
// record helpers work on.
Value row(const char* name, const char* type, int w, int d) { return arr({Value(name), Value(type), Value(w), Value(d)}); }

// Fixture with two tables of one structure: SRC holds three records and DST is empty. Both stay
// open in areas of their own. The helpers read and write whichever area is selected, so each test
// starts on SRC and switches to DST itself.
class RecHelp : public TablesTest {
protected:
    void SetUp() override {
        TablesTest::SetUp();
        tables::registerHelperFunctions();
        const Structure s = {{"NAME", 'C', 10, 0}, {"COUNT", 'N', 5, 2}, {"SEIT", 'D', 8, 0}, {"AKTIV", 'L', 1, 0}};
        dbe::DBCREATE(dir + "SRC.DBF", s);
        dbe::DBCREATE(dir + "DST.DBF", s);
        dbe::DBUSEAREA(true, "", dir + "SRC.DBF", "SRC", false, false);
        src = dbe::SELECT();
        const char* names[] = {"Meier", "Huber", "Abel"};
        // The records come out as Meier 1.25, Huber 2.50 and Abel 3.75. Natural order therefore
        // differs from name order, which the index test below depends on.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(ADD_REC(0));
            dbe::fieldPut("NAME", Value(names[i]));
            dbe::fieldPut("COUNT", Value(1.25 * (i + 1)));
            // Day 29 - i keeps each date valid: 2020-02-29 falls in a leap year, then come
            // 2021-02-28 and 2022-02-27.
            dbe::fieldPut("SEIT", Value(ymd(2020 + i, 2, 29 - i)));
            // Only Huber is false, so a condition on AKTIV picks exactly records 1 and 3.
            dbe::fieldPut("AKTIV", Value(i != 1));
            DBCU();
        }
        dbe::DBUSEAREA(true, "", dir + "DST.DBF", "DST", false, false);
        dst = dbe::SELECT();
        // Opening DST made it the current area. Without this step the tests that read at once
        // would run on the empty table.
        dbe::DBSELECTAREA(src);
    }
    int src = 0, dst = 0;
};

// LIESDS returns one row per field in the shape of a structure row, except that column 2 carries
// the record's value instead of the type letter. Width and decimals stay in columns 3 and 4.
TEST_F(RecHelp, LiesdsHoldsValuesWhereTheStructureHasTypeLetters) {
    dbe::DBGOTO(2);
    Value r = LIESDS();
    ASSERT_EQ(r.arr()->size(), 4u);
    const Array& name = *(*r.arr())[0].arr();
    EXPECT_EQ(name[0].str(), "NAME");
    // Text arrives padded to the field width of 10, not trimmed.
    EXPECT_EQ(name[1].str(), "Huber     ");
    EXPECT_EQ(name[2].num(), 10);
    EXPECT_EQ(name[3].num(), 0);
    const Array& count = *(*r.arr())[1].arr();
    EXPECT_EQ(count[0].str(), "COUNT");
    EXPECT_TRUE(count[1].isNum());
    EXPECT_EQ(count[1].num(), 2.5);
    EXPECT_EQ(count[2].num(), 5);
    EXPECT_EQ(count[3].num(), 2);
    // Reading must leave the record pointer where it was, because callers go on working with the
    // same record.
    EXPECT_EQ(dbe::RECNO(), 2);
}

TEST_F(RecHelp, OneRecordArrayCopiesEveryRecordOfATable) {
    // The plain structure serves as the buffer: LIESDS2A replaces its type letters with values on
    // the first pass and overwrites those values on each later one.
    Value rec = dbe::DBSTRUCT();
    dbe::DBGOTOP();
    while (!dbe::Eof()) {
        LIESDS2A(rec);
        dbe::DBSELECTAREA(dst);
        ASSERT_TRUE(ADD_REC(0));
        SCHREIBDS(rec);
        DBCU();
        // Back to SRC before the skip. Otherwise both DBSKIP and the Eof test of the loop would
        // act on DST.
        dbe::DBSELECTAREA(src);
        dbe::DBSKIP(1);
    }
    // Records can be paired by number because SRC has no index here and DST was filled in the
    // order SRC was walked.
    for (int64_t n = 1; n <= 3; ++n) {
        dbe::DBSELECTAREA(src);
        dbe::DBGOTO(n);
        std::vector<Value> a = dbe::workspace().area().record();
        dbe::DBSELECTAREA(dst);
        dbe::DBGOTO(n);
        std::vector<Value> b = dbe::workspace().area().record();
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(xb::valuesEqual(a[i], b[i], true)) << n << " " << i;
    }
}

// Column 1 is evaluated as an expression, so a row may hold a function call, a private variable or
// a field of another area. Column 1 itself is kept, which lets the same array be read again.
TEST_F(RecHelp, LiesdsReadsExpressionsAndOtherAreasByAlias) {
    dbe::DBGOTO(1);
    xb::PrivateScope scope;
    // The private must stay in scope for both reads, since the expression looks it up by name each
    // time: 1.25 * 3 gives the 3.75 expected below.
    scope.declare("nFactor", 3);
    Value rec = arr({arr({Value("upper(NAME)"), Value(), Value(10), Value(0)}),
                     arr({Value("COUNT * nFactor"), Value(), Value(5), Value(2)}),
                     arr({Value("DST->NAME"), Value(), Value(10), Value(0)})});
    LIESDS2A(rec);
    EXPECT_EQ((*(*rec.arr())[0].arr())[1].str(), "MEIER     ");
    EXPECT_EQ((*(*rec.arr())[1].arr())[1].num(), 3.75);
    EXPECT_EQ((*(*rec.arr())[2].arr())[1].str(), std::string(10, ' '));  // DST is at its end
    // The same array again, on the next record: column 2 is overwritten.
    dbe::DBGOTO(2);
    LIESDS2A(rec);
    EXPECT_EQ((*(*rec.arr())[0].arr())[1].str(), "HUBER     ");
}

// The return value is the number of fields written. By default the list names the fields to write;
// with true as third argument it names the fields to leave out, so of four fields three are
// written.
TEST_F(RecHelp, SchreibfldWritesTheListedFieldsOrAllOthers) {
    dbe::DBGOTO(1);
    Value rec = LIESDS();
    dbe::DBSELECTAREA(dst);
    ASSERT_TRUE(ADD_REC(0));
    EXPECT_EQ(SCHREIBFLD(rec, arr({Value("NAME")})), 1);
    EXPECT_EQ(dbe::fieldGet("NAME").str(), "Meier     ");
    // COUNT is still the blank record's 0, which shows that the first call touched the listed
    // field only.
    EXPECT_EQ(dbe::fieldGet("COUNT").num(), 0);
    EXPECT_EQ(SCHREIBFLD(rec, arr({Value("NAME")}), Value(true)), 3);
    EXPECT_EQ(dbe::fieldGet("COUNT").num(), 1.25);
    EXPECT_TRUE(dbe::fieldGet("AKTIV").logical());
    EXPECT_EQ(SCHREIBFLD(rec, arr({Value("NAME")}), Value("yes")), 1);  // not a logical: the default
    DBCU();
}

// Rows are written one after the other with no rollback: NAME is already in the record when NOPE
// raises the error. A caller that catches it is left with a half-written record.
TEST_F(RecHelp, WritingANameThatIsNoFieldIsAnErrorAfterTheRowsBeforeIt) {
    dbe::DBSELECTAREA(dst);
    ASSERT_TRUE(ADD_REC(0));
    Value rec = arr({arr({Value("NAME"), Value("Zorn"), Value(10), Value(0)}),
                     arr({Value("NOPE"), Value(1), Value(1), Value(0)})});
    EXPECT_THROW(SCHREIBDS(rec), xb::XbError);
    EXPECT_EQ(dbe::fieldGet("NAME").str(), "Zorn      ");
    DBCU();
}

// Positions count from 1, and 0 means not found. Rows 1 and 3 are both BEZ, so the answer is 3.
// Row 4 does not match because its trailing blank counts.
TEST_F(RecHelp, FldarrposUpperCasesTheNameAndTakesTheLastMatch) {
    Value s = arr({row("BEZ", "C", 10, 0), row("NR", "N", 5, 0), row("BEZ", "C", 20, 0), row("BEZ ", "C", 1, 0)});
    EXPECT_EQ(FLDARRPOS(s, "bez"), 3);
    EXPECT_EQ(FLDARRPOS(s, "nr"), 2);
    EXPECT_EQ(FLDARRPOS(arr({row("BEZ ", "C", 1, 0)}), "BEZ"), 0);
    EXPECT_EQ(FLDARRPOS(arr({}), "BEZ"), 0);
    // Called by name, the function receives untyped values, so a number can arrive where the name
    // belongs; it has to be rejected at run time.
    std::vector<Value> args{s, Value(5)};
    EXPECT_THROW(xb::callFunction("FLDARRPOS", args), xb::XbError);  // name not a text
}

// With the index on NAME the records are visited as 3, 2, 1. An empty condition takes every
// record, and a condition nothing meets gives an empty array.
TEST_F(RecHelp, Dbi2arrCollectsInTheCurrentOrderAndPutsThePointerBack) {
    dbe::DBCREATEINDEX(dir + "SRCNAME.NTX", "NAME");
    struct Case {
        int64_t start;
        std::string cond;
        std::vector<std::string> names;
    };
    // One past the last record, here 4, is the number the pointer has at end of file. Starting
    // there checks that the end-of-file state is restored too.
    const int64_t eofRec = dbe::LASTREC() + 1;
    for (const Case& c : {Case{2, "", {"Abel", "Huber", "Meier"}}, Case{eofRec, "", {"Abel", "Huber", "Meier"}},
                          Case{1, "AKTIV", {"Abel", "Meier"}}, Case{3, "COUNT > 100", {}}}) {
        dbe::DBGOTO(c.start);
        Value v = DBI2ARR("alltrim(NAME)", c.cond);
        std::vector<std::string> got;
        for (const Value& x : *v.arr()) got.push_back(x.str());
        EXPECT_EQ(got, c.names) << c.cond;
        EXPECT_EQ(dbe::RECNO(), c.start) << c.cond;
        if (c.start == eofRec) EXPECT_TRUE(dbe::Eof());
    }
}

// The pointer has to come back on the error path as well, otherwise the caller would be left on
// the record where the walk broke off.
TEST_F(RecHelp, Dbi2arrPutsThePointerBackWhenAnExpressionFails) {
    dbe::DBGOTO(2);
    EXPECT_THROW(DBI2ARR("NoSuchFunction(NAME)"), xb::XbError);
    EXPECT_EQ(dbe::RECNO(), 2);
}

// Two structures match when the same rows remain on both sides, whatever their order, after the
// names in the third argument are taken out.
TEST_F(RecHelp, GstructComparesFieldsInAnyOrder) {
    // These build a fresh array on each call, because gStruct changes its arguments and a reused
    // one would carry over the effects of the comparison before.
    auto a = [] { return arr({row("NR", "N", 5, 0), row("NAME", "C", 20, 0)}); };
    auto b = [] { return arr({row("NAME", "C", 20, 0), row("NR", "N", 5, 0)}); };
    EXPECT_TRUE(gStruct(a(), b(), arr({})));
    Value more = b();
    more.arr()->push_back(row("EXTRA", "L", 1, 0));
    EXPECT_FALSE(gStruct(a(), more, arr({})));
    Value more2 = b();
    more2.arr()->push_back(row("EXTRA", "L", 1, 0));
    // The names to ignore are trimmed and matched without regard to case, so " extra " removes
    // EXTRA.
    EXPECT_TRUE(gStruct(a(), more2, arr({Value(" extra ")})));
    // Two empty structures do not count as equal.
    EXPECT_FALSE(gStruct(arr({}), arr({}), arr({})));
    Value wider = arr({row("NAME", "C", 21, 0), row("NR", "N", 5, 0)});
    EXPECT_FALSE(gStruct(a(), wider, arr({})));
    // The arguments come back changed: rows removed and sorted.
    Value x = a();
    Value y = b();
    // The result is ignored here; only the side effect matters. With NR taken out, x keeps the
    // single row NAME.
    gStruct(x, y, arr({Value("NR")}));
    ASSERT_EQ(x.arr()->size(), 1u);
    EXPECT_EQ((*(*x.arr())[0].arr())[0].str(), "NAME");
}

// ASUB takes one column, counted from 1, out of every row; aSubCond does the same for the rows its
// block accepts, or for all rows when no block is given.
TEST_F(RecHelp, ColumnsOfRows) {
    Value rows = arr({arr({Value("a"), Value(1)}), arr({Value("b"), Value(2)}), arr({Value("c"), Value(3)})});
    Value c2 = ASUB(rows, 2);
    ASSERT_EQ(c2.arr()->size(), 3u);
    EXPECT_EQ((*c2.arr())[2].num(), 3);
    EXPECT_TRUE(ASUB(arr({}), 1).arr()->empty());
    EXPECT_EQ(aSubCond(rows, 1).arr()->size(), 3u);
    // The block is handed the whole row, not the column being collected. Here it tests column 2
    // (1, 2, 3), so "a" and "c" are picked.
    Value odd = Value::block([](std::vector<Value>& a) { return Value(int((*a[0].arr())[1].num()) % 2 == 1); });
    Value picked = aSubCond(rows, 1, odd);
    ASSERT_EQ(picked.arr()->size(), 2u);
    EXPECT_EQ((*picked.arr())[1].str(), "c");
    Value none = Value::block([](std::vector<Value>&) { return Value(false); });
    EXPECT_TRUE(aSubCond(rows, 1, none).arr()->empty());
    // Nested arrays are shared, not copied.
    Value inner = arr({Value(1)});
    Value shared = ASUB(arr({arr({inner})}), 1);
    EXPECT_EQ((*shared.arr())[0].arr(), inner.arr());
    // A column beyond the row's end and a row that is no array are errors, not skipped entries.
    EXPECT_THROW(ASUB(rows, 3), xb::XbError);
    EXPECT_THROW(ASUB(arr({Value("not a row")}), 1), xb::XbError);
}

// SETEMPTYVAL gives the empty value of the input's type. SetDiffVal gives a value sure to differ
// from the input: the empty one for a filled input, and 1, ".", true or today for an empty one.
// Blanks alone count as empty.
TEST_F(RecHelp, EmptyAndDifferentValuesByType) {
    // SetDiffVal answers an empty date with today's date, so the clock is set to a known day.
    clock.day = ymd(2024, 5, 6);
    struct Case {
        Value in, empty, diff;
    };
    for (const Case& c : {Case{Value(7), Value(0), Value(0)}, Case{Value(0), Value(0), Value(1)},
                          Case{Value("abc"), Value(""), Value("")}, Case{Value(""), Value(""), Value(".")},
                          Case{Value("   "), Value(""), Value(".")}, Case{Value(true), Value(false), Value(false)},
                          Case{Value(false), Value(false), Value(true)},
                          Case{Value(xb::Date{}), Value(xb::Date{}), Value(ymd(2024, 5, 6))},
                          Case{Value(ymd(2001, 1, 1)), Value(xb::Date{}), Value(xb::Date{})}}) {
        SCOPED_TRACE(xb::toText(c.in));
        Value e = SETEMPTYVAL(c.in);
        Value d = SetDiffVal(c.in);
        EXPECT_EQ(e.type(), c.empty.type());
        EXPECT_TRUE(xb::valuesEqual(e, c.empty, true));
        EXPECT_EQ(d.type(), c.diff.type());
        EXPECT_TRUE(xb::valuesEqual(d, c.diff, true));
    }
    // Arrays and NIL have no empty value of their own here; the result is NIL.
    EXPECT_TRUE(SETEMPTYVAL(arr({Value(1)})).isNil());
    EXPECT_TRUE(SETEMPTYVAL(Value()).isNil());
    EXPECT_TRUE(SetDiffVal(Value()).isNil());
}

// CAINS inserts without growing the array: 9 at position 2 turns {1, 2, 3} into {1, 9, 2} and the
// last element drops out. CASET replaces in place. Outside the array CAINS does nothing, while
// CASET raises an error.
TEST_F(RecHelp, CainsAndCasetChangeTheCallersArray) {
    Value a = arr({Value(1), Value(2), Value(3)});
    EXPECT_EQ(CAINS(a, 2, Value(9)), "");
    ASSERT_EQ(a.arr()->size(), 3u);
    EXPECT_EQ((*a.arr())[0].num(), 1);
    EXPECT_EQ((*a.arr())[1].num(), 9);
    EXPECT_EQ((*a.arr())[2].num(), 2);
    CAINS(a, 4, Value(7));  // outside: unchanged
    EXPECT_EQ((*a.arr())[2].num(), 2);
    Value b = arr({Value(1), Value(2), Value(3)});
    EXPECT_EQ(CASET(b, 3, Value(0)), "");
    EXPECT_EQ((*b.arr())[2].num(), 0);
    EXPECT_THROW(CASET(b, 4, Value(0)), xb::XbError);
    EXPECT_THROW(CASET(b, 0, Value(0)), xb::XbError);
}

// The arguments are value, default, then the pairs: one table for XLT, separate arguments for
// XLTV. The first equal row wins, and lookup values of different types can share a table.
TEST_F(RecHelp, TranslationTables) {
    Value table = arr({arr({Value("A"), Value("first")}), arr({Value("A"), Value("second")}),
                       arr({Value(1), Value("one")})});
    EXPECT_EQ(XLT(Value("A"), Value("none"), table).str(), "first");
    EXPECT_EQ(XLT(Value(1), Value("none"), table).str(), "one");
    EXPECT_EQ(XLT(Value("A "), Value("none"), table).str(), "none");  // exactly equal only
    EXPECT_EQ(XLT(Value("A"), Value("none"), arr({})).str(), "none");
    // With no pairs at all XLTV returns empty text, not the default.
    EXPECT_EQ(XLTV({Value("A"), Value("none")}).str(), "");
    EXPECT_EQ(XLTV({Value("B"), Value("none"), arr({Value("A"), Value(1)})}).str(), "none");
    EXPECT_EQ(XLTV({Value("B"), Value("none"), arr({Value("A"), Value(1)}), arr({Value("B"), Value(2)})}).num(), 2);
    // A row that matches but has no second column is an error; it does not fall back to the
    // default.
    EXPECT_THROW(XLT(Value("A"), Value(), arr({arr({Value("A")})})), xb::XbError);
}

TEST_F(RecHelp, CallableByNameFromStoredExpressions) {
    xb::PrivateScope scope;
    scope.declare("aList", arr({Value(1), Value(2), Value(3)}));
    // Both calls return empty text, so they can sit inside a text expression and leave only 'x'.
    // They change the private array itself: {1, 2, 3} becomes {0, 1, 2}, then {0, 1, 5}.
    EXPECT_EQ(xb::evalText("'x' + CAINS(aList, 1, 0) + CASET(aList, 3, 5)").str(), "x");
    const Array& l = *xb::findPrivate("aList")->arr();
    EXPECT_EQ(l[0].num(), 0);
    EXPECT_EQ(l[2].num(), 5);
    EXPECT_EQ(xb::evalText("XLTV(2, 'none', {1, 'one'}, {2, 'two'})").str(), "two");
    EXPECT_EQ(xb::evalText("len(dbi2arr('NAME', 'AKTIV'))").num(), 2);
    // LIESDS rows carry the field name in column 1 like structure rows do, so FLDARRPOS can search
    // them; AKTIV is the fourth field.
    EXPECT_EQ(xb::evalText("FLDARRPOS(LIESDS(), 'aktiv')").num(), 4);
    EXPECT_EQ(xb::evalText("SetDiffVal(0)").num(), 1);
    EXPECT_EQ(xb::evalText("len(ASUB(LIESDS(), 1))").num(), 4);
}

}  // namespace
}  // namespace pyx::test

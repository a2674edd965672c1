// The filter builder: checks of criteria rows, the conditions it builds, and
// the built text compiled as a filter on a real table, where a typed value
// never becomes expression source.
#include <algorithm>
#include <set>

#include "common/texthelp.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "tables/filterbuild.h"
#include "tables/rechelp.h"
#include "tables_env.h"

namespace pyx::test {
namespace {

using xb::Array;
using xb::Value;

// The dialog's lists; the operator texts stand for the language texts.
const std::vector<std::string> kOps = {"=", "<>", ">", ">=", "<", "<=", "beginnt", "enthaelt", "in", "leer", "nicht leer"};

// Wraps the texts as an array value in the given order. The order matters, as the position of an
// operator or link text in its list is its number.
Value textList(const std::vector<std::string>& v) {
    Array a;
    for (const auto& s : v) a.push_back(Value(s));
    return Value::array(std::move(a));
}
Value ops() { return textList(kOps); }
// The positions agree with MAKROLNK: "und" is 1 and gives .and., "oder" is 2 and gives .or.
Value links() { return textList({"und", "oder"}); }
// Describes one field for each type letter used in the cases: N, C, D, L and M. A row holds the
// label the user sees, the expression that goes into the filter, the type, the width and the
// decimals.
Value fields() {
    auto f = [](const char* label, const char* expr, const char* type, int w, int d) {
        return Value::array({Value(label), Value(expr), Value(type), Value(w), Value(d)});
    };
    return Value::array({f("Nummer", "EBZ->NR", "N", 8, 0), f("Bezeichnung", "EBZ->BEZ", "C", 48, 0),
                         f("Start", "EBZ->PSTART", "D", 8, 0), f("Produktiv", "EBZ->WERT", "L", 1, 0),
                         f("Notiz", "EBZ->INFO", "M", 10, 0)});
}
// The text of an operator number; 0 gives "", a number beyond the list a
// text the list does not hold.
std::string opText(int op) {
    if (op == 0) return "";
    return op <= int(kOps.size()) ? kOps[size_t(op - 1)] : "??";
}
// One criteria row in a form that is short to write in the case tables; rows() turns it into the
// array the builder expects.
struct Crit {
    std::string link, label;
    // Kept as a number for readability. rows() passes on the operator's text, so the code under
    // test has to find the number again through the list from ops().
    int op;
    std::string value;
};
// Builds an array of four-element rows: link, label, operator text and value. No criteria give an
// empty array, which the tests use as a valid input.
Value rows(const std::vector<Crit>& cs) {
    Array a;
    for (const Crit& c : cs)
        a.push_back(Value::array({Value(c.link), Value(c.label), Value(opText(c.op)), Value(c.value)}));
    return Value::array(std::move(a));
}

class Filter : public TablesTest {
protected:
    // Expression text finds functions by name, so they are registered before a test compiles or
    // evaluates any; CallableByName depends on this for the builder itself.
    void SetUp() override {
        TablesTest::SetUp();
        common::registerTextFunctions();
        tables::registerHelperFunctions();
    }
};

TEST_F(Filter, ConditionsOfTheRows) {
    struct Case {
        std::vector<Crit> rows;
        std::string want;
    };
    // The link of the first row does not appear in the result. "beginnt" takes its length from the
    // value: "ab" gives substr(...,1,2). "enthaelt" looks for the value in the field, while "in"
    // swaps the sides and looks for the trimmed field in the value. For numbers the dot groups
    // thousands when a comma follows, so "-1.234,5" becomes -1234.5. Logical fields ignore the
    // value and know just operators 1 and 2; a row with operator 3 gives nothing, as does an empty
    // value with "=".
    const std::vector<Case> cases = {
        {{{"", "Nummer", 1, "123"}, {"und", "Bezeichnung", 7, "ab"}},
         "EBZ->NR==123.and.upper(substr(EBZ->BEZ,1,2))=='AB'"},
        // Equality compares the trimmed field and the value both in upper case.
        {{{"", "Bezeichnung", 1, "Abc"}}, "upper(rtrim(EBZ->BEZ))=='ABC'"},
        {{{"", "Bezeichnung", 2, "Abc"}}, "!(upper(rtrim(EBZ->BEZ))=='ABC')"},
        {{{"", "Bezeichnung", 3, "Abc"}}, "upper(EBZ->BEZ)>'ABC'"},
        {{{"", "Bezeichnung", 6, "Abc"}}, "upper(EBZ->BEZ)<='ABC'"},
        {{{"", "Bezeichnung", 8, "b c"}}, "'B C'$upper(EBZ->BEZ)"},
        {{{"", "Bezeichnung", 9, "xabcx"}}, "upper(rtrim(EBZ->BEZ))$'XABCX'"},
        {{{"", "Bezeichnung", 10, "whatever"}}, "empty(EBZ->BEZ)"},
        {{{"", "Start", 11, ""}}, "!empty(EBZ->PSTART)"},
        {{{"", "Start", 4, "01.02.24"}}, "EBZ->PSTART>=CtoD('01.02.24')"},
        {{{"", "Produktiv", 1, ""}}, "EBZ->WERT"},
        {{{"", "Produktiv", 2, "ignored"}}, "!EBZ->WERT"},
        {{{"", "Produktiv", 3, "x"}}, ""},
        {{{"", "Nummer", 5, "1,5"}}, "EBZ->NR<1.5"},
        {{{"", "Nummer", 2, "-1.234,5"}}, "EBZ->NR<>-1234.5"},
        {{{"", "Nummer", 1, ""}}, ""},
        {{{"", "Bezeichnung", 1, ""}}, ""},
        {{{"", "Bezeichnung", 12, "x"}}, ""},
        // Three rows joined without parentheses: .and. binds first.
        {{{"", "Nummer", 1, "1"}, {"oder", "Nummer", 1, "2"}, {"und", "Produktiv", 1, ""}},
         "EBZ->NR==1.or.EBZ->NR==2.and.EBZ->WERT"},
        // A row that gives nothing leaves out its link too, also when it is the first.
        {{{"", "Produktiv", 3, "x"}, {"und", "Nummer", 1, "7"}}, "EBZ->NR==7"},
        {{{"", "Nummer", 1, "7"}, {"oder", "Unbekannt", 1, "7"}, {"und", "Produktiv", 0, ""}}, "EBZ->NR==7"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        const std::string got = MAKRO(rows(c.rows), fields(), links(), ops());
        EXPECT_EQ(got, c.want);
        // An empty result means that there is no condition, so there is nothing to compile.
        if (!got.empty()) EXPECT_NO_THROW(xb::compile(got)) << got;
    }
}

// RowChecks expects a single quote to be refused, but the builder is called directly here and has
// to keep such a value inside one literal by its own quoting.
TEST_F(Filter, TypedQuotesStayInsideTheLiteral) {
    // The last value would close a plain single-quoted literal and add an .or. condition that is
    // true for any record.
    for (const std::string v : {"O'Brien", "say \"hi\"", "it's \"both\"", "a'.or.'1'=='1"}) {
        const std::string cond = MAKROOP("EBZ->BEZ", "C", 1, v);
        // The value is put in upper case before it is quoted, matching the upper() around the
        // field.
        EXPECT_EQ(cond, "upper(rtrim(EBZ->BEZ))==" + xb::quoteText(xb::upper(v)));
        xb::ExprPtr e = xb::compile(cond);  // one comparison, whatever the value holds
        // Looks for the complete literal in the text made from the parsed expression. If a quote
        // had ended the literal early, the value would be spread over several nodes and not be
        // found in one piece.
        EXPECT_NE(xb::exprText(e).find(xb::quoteText(xb::upper(v))), std::string::npos);
        // A date value is quoted as typed, without the change to upper case, and CtoD() converts
        // it when the filter runs.
        EXPECT_EQ(MAKROOP("EBZ->PSTART", "D", 1, v), "EBZ->PSTART==CtoD(" + xb::quoteText(v) + ")");
    }
}

// The result names the first row that fails: 0 means that the rows pass, n that the value of row n
// is not acceptable, and -n that its field is unknown or its operator does not suit the field
// type. With a bad number in row 2 and a bad operator in row 3 the result is 2, so row 3 is not
// reported.
TEST_F(Filter, RowChecks) {
    struct Case {
        std::vector<Crit> rows;
        int want;
    };
    // A date has to exist in the calendar: 29.02.24 passes and 31.02.24 gives 1. A single quote in
    // the value gives 1 for text and date fields, unless the operator is 10 or 11, which take no
    // value; double quotes pass. Numbers refuse "beginnt" and "leer" with -1, and a logical field
    // needs no value.
    const std::vector<Case> cases = {
        {{}, 0},
        {{{"", "Nummer", 1, "1,5"}}, 0},
        {{{"", "Nummer", 1, "0"}}, 0},
        {{{"", "Nummer", 1, "0.00"}}, 0},
        {{{"", "Nummer", 1, "-0"}}, 0},
        {{{"", "Nummer", 1, "zwei"}}, 1},
        {{{"", "Nummer", 1, ""}}, 1},
        {{{"", "Nummer", 1, "   "}}, 1},
        {{{"", "Nummer", 1, "0,00"}}, 1},
        {{{"", "Nummer", 10, ""}}, -1},
        {{{"", "Nummer", 7, "1"}}, -1},
        {{{"", "Bezeichnung", 10, ""}}, 0},
        {{{"", "Start", 10, ""}}, 0},
        {{{"", "Start", 7, "01.01.24"}}, -1},
        {{{"", "Start", 1, "31.02.24"}}, 1},
        {{{"", "Start", 1, "29.02.24"}}, 0},
        {{{"", "Bezeichnung", 1, "O'Brien"}}, 1},
        {{{"", "Bezeichnung", 9, "O'Brien"}}, 1},
        {{{"", "Bezeichnung", 11, "O'Brien"}}, 0},
        {{{"", "Start", 1, "01.'1.24"}}, 1},
        {{{"", "Start", 10, "'"}}, 0},
        {{{"", "Bezeichnung", 1, "say \"hi\""}}, 0},
        {{{"", "Produktiv", 1, ""}}, 0},
        {{{"", "Produktiv", 3, ""}}, -1},
        {{{"", "Notiz", 8, "x"}}, 1},
        {{{"", "Unbekannt", 1, "x"}}, -1},
        {{{"", "Bezeichnung   ", 1, "x"}}, 0},  // the checks trim the label
        {{{"", "Bezeichnung", 1, "ok"}, {"und", "Nummer", 1, "x"}, {"oder", "Nummer", 10, ""}}, 2},
        {{{"", "Bezeichnung", 1, "ok"}, {"und", "Nummer", 10, "x"}}, -2},
    };
    for (const Case& c : cases) {
        // The last row labels the trace. The empty case is handled apart because back() must not
        // be called on an empty vector.
        SCOPED_TRACE(c.rows.empty() ? std::string("no rows") : c.rows.back().label + " " + c.rows.back().value);
        EXPECT_EQ(MAKROSELCHK(rows(c.rows), fields(), ops()), c.want);
    }
    // Just 1 and 2 are link numbers; the neighbours 0 and 3 and a negative number give an empty
    // text.
    EXPECT_EQ(MAKROLNK(0), "");
    EXPECT_EQ(MAKROLNK(3), "");
    EXPECT_EQ(MAKROLNK(-1), "");
    EXPECT_EQ(MAKROLNK(1), ".and.");
    EXPECT_EQ(MAKROLNK(2), ".or.");
}

// The built filter on a table matches exactly the records a comparison of
// the field with the typed value in the program itself selects.
TEST_F(Filter, BuiltFilterMatchesOnlyWhatAPlainComparisonWould) {
    // The alias has to be EBZ because the expressions in fields() are written as EBZ->NR and
    // EBZ->BEZ; the lambda fills that one option and leaves the others at their defaults.
    ASSERT_GT(BZ_USE(true, [] { OpenArgs a; a.cAlias = "EBZ"; return a; }()), 0);
    // The position plus one is the record number, which the comparison below relies on. The list
    // mixes names with quotes, names that look like filter source, an empty name and the pair
    // "abc" and "ABC", which has to match alike.
    const std::vector<std::string> names = {"O'Brien",       "O'BRIEN Jr",       "Smith",    "a'.or.'1'=='1",
                                            "x\" .or. .t. .or. \"", "Mc\"Donald", "it's \"both\"", ".or.",
                                            "",              "abc",              "ABC"};
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(ADD_REC(0));
        dbe::fieldPut("NR", Value(int(i + 1)));
        dbe::fieldPut("BEZ", Value(names[i]));
        DBCU();
    }
    // Some of these values equal a stored name and some do not, so that both matching and empty
    // results occur.
    const std::vector<std::string> values = {"O'Brien", "a'.or.'1'=='1", "x\" .or. .t. .or. \"", "'.or..t..or.'",
                                             ".or.",    "\".or.\"",      "it's \"both\"",         "abc", "'"};
    // The expected result worked out without the expression engine. Equality and "in" use the
    // trimmed field; "beginnt" and "enthaelt" use it with its trailing blanks, as the built
    // conditions do.
    auto plain = [](int op, const std::string& field, const std::string& value) {
        const std::string f = xb::upper(field);
        const std::string trimmed = xb::rtrim(f);
        const std::string v = xb::upper(value);
        switch (op) {
            case 1: return trimmed == v;
            case 2: return trimmed != v;
            // The field text is 48 characters long and the values are shorter, so comparing the
            // first v.size() characters tests for a prefix.
            case 7: return f.compare(0, v.size(), v) == 0;
            case 8: return !v.empty() && f.find(v) != std::string::npos;
            case 9: return !trimmed.empty() && v.find(trimmed) != std::string::npos;  // "" occurs nowhere
        }
        return false;
    };
    for (int op : {1, 2, 7, 8, 9}) {
        for (const std::string& v : values) {
            SCOPED_TRACE(std::to_string(op) + " " + v);
            const std::string text = MAKRO(rows({{"", "Bezeichnung", op, v}}), fields(), links(), ops());
            // No value in the list is empty, so each combination has to give a condition.
            ASSERT_FALSE(text.empty());
            dbe::DBSETFILTER(text);
            std::set<int64_t> got, want;
            // Going to the top and skipping pass over records the filter hides, so the record
            // numbers reached are exactly the matches.
            for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1)) got.insert(dbe::RECNO());
            // Removed before the next combination so that its result cannot depend on this filter.
            dbe::DBCLEARFILTER();
            // Names are padded to 48, the width of BEZ, because a field is read back with its
            // trailing blanks.
            for (size_t i = 0; i < names.size(); ++i)
                if (plain(op, xb::padr(names[i], 48), v)) want.insert(int64_t(i + 1));
            EXPECT_EQ(got, want) << text;
        }
    }
    // The single quote alone is a value like any other.
    dbe::DBSETFILTER(MAKRO(rows({{"", "Bezeichnung", 8, "'"}}), fields(), links(), ops()));
    int n = 0;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1)) ++n;
    // The four are O'Brien, O'BRIEN Jr, a'.or.'1'=='1 and it's "both".
    EXPECT_EQ(n, 4);
}

TEST_F(Filter, CallableByName) {
    // The declared variables are what the names in the evaluated texts refer to, so the scope has
    // to live until the last evaluation.
    xb::PrivateScope scope;
    scope.declare("aRows", rows({{"", "Nummer", 1, "5"}}));
    scope.declare("aFld", fields());
    scope.declare("aOps", ops());
    scope.declare("aLnk", links());
    EXPECT_EQ(xb::evalText("MAKROSELCHK(aRows, aFld, aOps)").num(), 0);
    EXPECT_EQ(xb::evalText("MAKRO(aRows, aFld, aLnk, aOps)").str(), "EBZ->NR==5");
    // These two checks take the field's label and look up its type in the list: "leer" suits a
    // date field, while 99.99.99 is no date.
    EXPECT_TRUE(xb::evalText("MakroOpChk('Start', aFld, 10)").logical());
    EXPECT_FALSE(xb::evalText("MakroWrtChk('Start', aFld, '99.99.99', 1)").logical());
}

}  // namespace
}  // namespace pyx::test

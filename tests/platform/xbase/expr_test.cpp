// The expression language on a record: values, precedence, comparisons,
// macros and syntax errors.
#include <gtest/gtest.h>

#include <string>

#include "expr_test_record.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"

using namespace pyx::xb;
using pyx::xb::test::pad;

namespace {

// Checks the expression language by evaluating short texts against a test record and comparing the
// value, or the error, with the expected one. Most tests are tables: check evaluates each Case,
// sameValue demands the same type letter as well as the same content, and show prints both sides
// on a mismatch. Error tables catch XbError and compare its code and operation, while syntax
// errors also carry a position. Names resolve to fields of the record first, then to variables the
// tests declare. Later tests cover macros, quoting and stored criteria.
std::string show(const Value& v) { return std::string(1, v.typeLetter()) + ":" + toText(v); }

// Same type and same content (texts byte for byte).
::testing::AssertionResult sameValue(const Value& got, const Value& want) {
    // The type letters are compared first, so the accessors below run only when both values have
    // the same kind. A number 3 and a text "3" are different.
    bool same = got.typeLetter() == want.typeLetter();
    if (same) {
        switch (got.type()) {
            case Type::Character:
            case Type::Memo: same = got.str() == want.str(); break;
            case Type::Numeric: same = got.num() == want.num(); break;
            case Type::Date: same = got.date() == want.date(); break;
            case Type::Logical: same = got.logical() == want.logical(); break;
            // Types without a branch of their own, such as arrays and blocks, count as the same
            // only when both values are NIL. A Case that expects an array would therefore fail
            // even with equal elements.
            default: same = got.isNil() && want.isNil(); break;
        }
    }
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << show(got) << ", want " << show(want);
}

struct Case {
    const char* text;
    Value want;
};

class ExprOnRecord : public pyx::xb::test::RecordTest {
protected:
    // An XbError is recorded as a failure of its own case and the loop goes on, so one broken text
    // does not hide the results of the others.
    void check(const std::vector<Case>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            try {
                EXPECT_TRUE(sameValue(evalText(c.text), c.want));
            } catch (const XbError& e) {
                ADD_FAILURE() << "error " << e.genCode << ": " << e.description;
            }
        }
    }
};

TEST_F(ExprOnRecord, IndexKeysAndRecordExpressions) {
    // Fields keep their full width: NAME fills 20 places and VORNAME 15, so joined keys line up. B
    // is 7, and str(B,4,0) pads it on the left to "   7". The substr calls count from 1, so four
    // characters from position 4 of "ABCDEFGH" are "DEFG".
    check({
        {"str(B,4,0) + dtos(Datum) + Start", Value("   7202403050800")},
        {"upper(name+vorname)", Value(pad("MEIER", 20) + pad("HANS", 15))},
        {"DtoS(Datum) + Religion", Value("20240305RK")},
        {"ltrim(str(UD->DNNR,5,0))", Value("42")},
        {"substr(XZ->B,1,4)+substr(XZ->A,4,4)", Value("1234DEFG")},
        {"XZ->A", Value("ABCDEFGH")},
        {"xz->a", Value("ABCDEFGH")},
        {"FIELD->Start", Value("0800")},
        {"alltrim(NAME)", Value("Meier")},
        {"iif(AKTIV,'1','0')", Value("1")},
        {"dtoc(Datum)", Value("05.03.24")},
    });
}

TEST_F(ExprOnRecord, StoredTextsOfTheProgram) {
    registerFunction("TBuAnfDt", [](std::vector<Value>&) { return Value(makeDate(2024, 3, 5)); });
    registerFunction("TBuEndDt", [](std::vector<Value>&) { return Value(makeDate(2024, 3, 7)); });
    registerFunction("ZBuDtCodAn", [](std::vector<Value>&) { return Value("\x01\x90"); });
    PrivateScope scope;
    scope.declare("CodVonDt", "\x01\x80");
    // In the first text the number and the date give 8 March, and taking away 5 March leaves 3
    // days. The names are found as registered functions, as a private and as fields.
    check({
        {"1+TBuEndDt()-TBuAnfDt()", Value(3)},
        {"ZBuDtCodAn()>=CodVonDt", Value(true)},  // packed codes compare by unsigned byte
        {"ltrim(str(DNNR,  5,  0))", Value("42")},
        {"str(LOHN,  8,  2)", Value(" 1234.50")},
        {"iif(AKTIV,'1','0') + dtoc(Datum) + alltrim(VORNAME)", Value("105.03.24Hans")},
    });
    // The text yields a block and not a value; XZ->B is read only when call runs it.
    EXPECT_EQ(evalText("{|| substr(XZ->B,7,3)}").call().str(), "789");
}

TEST_F(ExprOnRecord, LiteralsAndArithmetic) {
    // The remainder takes the sign of the left operand, so -7 % 3 is -1. Subtracting texts moves
    // the trailing blanks of the left one to the end. A date plus or minus a number is a date, and
    // the difference of two dates is a number of days; 5 March minus 5 is 29 February, as 2024 is
    // a leap year. A parenthesised list yields its last value, and an empty array place counts as
    // a NIL element.
    check({
        {"'single'", Value("single")},
        {"\"double\"", Value("double")},
        {"[brackets]", Value("brackets")},
        {"\"it's\"", Value("it's")},
        {"42", Value(42)},
        {".5 + 1.25", Value(1.75)},
        {".T.", Value(true)},
        {".f.", Value(false)},
        {".y. .and. !.n.", Value(true)},
        {"NIL", Value()},
        {"7 % 3", Value(1)},
        {"-7 % 3", Value(-1)},
        {"2 ** 10", Value(1024)},
        {"2 ^ 3", Value(8)},
        {"10 / 4", Value(2.5)},
        {"B * 2 + 1", Value(15)},
        {"'ab  ' - 'cd'", Value("abcd  ")},
        {"'Ab' + 'cd'", Value("Abcd")},
        {"Datum + 1", Value(makeDate(2024, 3, 6))},
        {"1 + Datum", Value(makeDate(2024, 3, 6))},
        {"Datum - 5", Value(makeDate(2024, 2, 29))},
        {"Datum - CtoD('01.03.24')", Value(4)},
        {"1 + Datum - (Datum - 9)", Value(10)},
        {"(1, 2, 3)", Value(3)},
        {"{1, {2, 3}}[2][1]", Value(2)},
        {"{1, {2, 3}}[2, 2]", Value(3)},
        {"len({1,,3})", Value(3)},
        {"valtype({1,,3}[2])", Value("U")},
    });
}

TEST_F(ExprOnRecord, Precedence) {
    // Unary minus binds tighter than the power, so -2 ** 2 is (-2) ** 2 = 4, and powers group from
    // the left: (2 ** 3) ** 2 = 64. The negation in "!1 = 2" applies to the whole comparison,
    // because !1 alone would raise EG_ARG. In the row with 1/0 the left side of .or. is already
    // true, so the division never runs.
    check({
        {"2 + 3 * 4", Value(14)},
        {"(2 + 3) * 4", Value(20)},
        {"10 - 2 - 3", Value(5)},
        {"2 * 3 % 4", Value(2)},
        {"-2 ** 2", Value(4)},
        {"2 ** 3 ** 2", Value(64)},
        {"- - 3", Value(3)},
        {".T. .or. .F. .and. .F.", Value(true)},
        {"(.T. .or. .F.) .and. .F.", Value(false)},
        {".F. .and. .F. .or. .T.", Value(true)},
        {"!.F. .and. .F.", Value(false)},
        {".NOT. .T. .or. .T.", Value(true)},
        {"!1 = 2", Value(true)},
        {"1 + 1 = 2 .and. 'a' $ 'abc'", Value(true)},
        {"B = 7 .and. Start = '08' .or. 1/0 = 1", Value(true)},
        {"3 > 2 = .T.", Value(true)},
    });
}

TEST_F(ExprOnRecord, FilterBuiltFromRowsBindsAndBeforeOr) {
    // Rows "A or B and C" joined without parentheses mean A or (B and C).
    const std::string a = "upper(NAME)=='NIEMAND'";
    // With this record a is false while b and c are true. Negating c makes a or (b and not c)
    // false. The parenthesised form is false as well, since (a or b) is true but not c is false.
    const std::string b = "B==7";
    const std::string c = "'MEI'$upper(NAME)";
    EXPECT_TRUE(evalText(a + ".or." + b + ".and." + c).logical());
    EXPECT_FALSE(evalText(a + ".or." + b + ".and.!" + c).logical());
    EXPECT_FALSE(evalText("(" + a + ".or." + b + ").and.!" + c).logical());
}

TEST_F(ExprOnRecord, ContainsOperator) {
    // The left text is searched for inside the right one, case included. An empty left text is not
    // found in anything here.
    check({
        {"'ab' $ 'xabx'", Value(true)},
        {"'ba' $ 'xabx'", Value(false)},
        {"'' $ 'abc'", Value(false)},
        {"'MEI' $ upper(NAME)", Value(true)},
    });
}

TEST_F(ExprOnRecord, TextComparisonInexactAndExact) {
    // The first table holds only while EXACT is off, so the test stops at once if another one left
    // it on.
    ASSERT_FALSE(exactSetting());
    // Without EXACT, = compares only as far as the right text reaches: 'abc' = 'ab' is true, the
    // reverse is false, and an empty right side matches. The unequal signs negate that result.
    // 'abc' > 'ab' is false for the same reason, since the two count as equal. The == operator
    // ignores the setting and counts trailing blanks, so the padded NAME is not == 'Meier'.
    check({
        {"'abc' = 'ab'", Value(true)},
        {"'ab' = 'abc'", Value(false)},
        {"'abc' = ''", Value(true)},
        {"'' = 'abc'", Value(false)},
        {"'abc' == 'ab'", Value(false)},
        {"'abc' == 'abc'", Value(true)},
        {"'abc ' == 'abc'", Value(false)},
        {"'abc' != 'ab'", Value(false)},
        {"'abc' <> 'abd'", Value(true)},
        {"'abc' # 'abc'", Value(false)},
        {"Start = '08'", Value(true)},
        {"NAME = 'Meier'", Value(true)},
        {"NAME == 'Meier'", Value(false)},
        {"'abc' >= 'ab'", Value(true)},
        {"'abc' > 'ab'", Value(false)},
        {"'ab' < 'abc'", Value(true)},
        {"'B' > 'A'", Value(true)},
        {"Datum > CtoD('04.03.24')", Value(true)},
        {".F. < .T.", Value(true)},
        {"NIL = NIL", Value(true)},
        {"B = NIL", Value(false)},
    });
    // Byte order: code page 850 letters sort after ASCII (packed index keys rely on it).
    EXPECT_TRUE(evalText("'" + T("Ä") + "' > 'Z'").logical());

    // With EXACT on, = needs the full text but disregards trailing blanks on either side, while ==
    // still counts them.
    setExact(true);
    check({
        {"'abc' = 'ab'", Value(false)},
        {"'ab  ' = 'ab'", Value(true)},
        {"'ab' = 'ab  '", Value(true)},
        {"'abc' == 'abc '", Value(false)},
    });
    // The setting outlasts this test, and texts elsewhere, such as Start = '08', need it off.
    setExact(false);
}

TEST_F(ExprOnRecord, ValuesOfDifferentTypesDoNotCompare) {
    // NIL may be tested for equality with any type, as B = NIL gives false in the table above, but
    // ordering against it, as in B < NIL, is an error.
    for (const char* text : {"1 = '1'", "Datum = '20240305'", "AKTIV == 1", "B < NIL", "{1} < {2}", "1 $ '1'"}) {
        SCOPED_TRACE(text);
        try {
            evalText(text);
            ADD_FAILURE() << "no error";
        } catch (const XbError& e) {
            EXPECT_EQ(e.genCode, EG_ARG);
        }
    }
}

TEST_F(ExprOnRecord, OperandErrorsNameTheOperator) {
    struct Bad {
        const char* text;
        int genCode;
        const char* operation;
    };
    // The operation names what failed: the operator sign, the upper-case word for logical
    // operators and IIF, "[]" for an index, or the name that was not found, with its alias. Index
    // 0 is out of bounds because arrays start at 1. B[1] gives EG_ARG instead, since B is a number
    // and has no elements.
    for (const Bad& b : std::vector<Bad>{{"1 + 'a'", EG_ARG, "+"},
                                         {"Datum + Datum", EG_ARG, "+"},
                                         {"'a' * 2", EG_ARG, "*"},
                                         {"-'a'", EG_ARG, "-"},
                                         {"!1", EG_ARG, ".NOT."},
                                         {"1 .and. .T.", EG_ARG, ".AND."},
                                         {"1 / 0", EG_ZERODIV, "/"},
                                         {"5 % 0", EG_ZERODIV, "%"},
                                         {"{1,2}[3]", EG_BOUND, "[]"},
                                         {"{1,2}[0]", EG_BOUND, "[]"},
                                         {"B[1]", EG_ARG, "[]"},
                                         {"iif(1, 2, 3)", EG_ARG, "IIF"},
                                         {"NOSUCHNAME", EG_NOVAR, "NOSUCHNAME"},
                                         {"QQ->A", EG_NOVAR, "QQ->A"},
                                         {"XZ->NOFIELD", EG_NOVAR, "XZ->NOFIELD"},
                                         {"&(42)", EG_ARG, "&"}}) {
        SCOPED_TRACE(b.text);
        try {
            evalText(b.text);
            ADD_FAILURE() << "no error";
        } catch (const XbError& e) {
            EXPECT_EQ(e.genCode, b.genCode) << e.description;
            EXPECT_EQ(e.operation, b.operation);
        }
    }
}

TEST_F(ExprOnRecord, NamesThatAreNoFieldAreVariables) {
    PrivateScope scope;
    scope.declare("MsgD", "R");
    scope.declare("ID", "EFGH");
    // MsgD is no field of the record, so the lookup goes on to the private and gives "   7" + "R".
    EXPECT_TRUE(sameValue(evalText("str(B,4,0)+MsgD"), Value("   7R")));
    EXPECT_TRUE(evalText("ID$'ABCD,EFGH'").logical());
    // A field hides a variable of the same name; M-> reaches the variable.
    scope.declare("Start", "private");
    EXPECT_EQ(evalText("Start").str(), "0800");
    EXPECT_EQ(evalText("M->Start").str(), "private");
    EXPECT_EQ(evalText("MEMVAR->start").str(), "private");
}

TEST_F(ExprOnRecord, CompiledOnceFollowsTheRecord) {
    // The compiled form keeps the text, which exprText returns, but no field values. Each eval
    // reads the record as it is at that moment.
    ExprPtr key = compile("str(B,4,0) + dtos(Datum) + Start");
    EXPECT_EQ(exprText(key), "str(B,4,0) + dtos(Datum) + Start");
    EXPECT_EQ(eval(key).str(), "   7202403050800");
    rec.field("", "B") = Value::number(1234, 4, 0);
    // An empty date gives eight blanks in dtos, so the key keeps its width: "1234", eight blanks,
    // "1630".
    rec.field("", "Datum") = Value(Date{});
    rec.field("", "Start") = Value("1630");
    EXPECT_EQ(eval(key).str(), "1234        1630");
}

TEST_F(ExprOnRecord, IifIsLazy) {
    // The branch not taken would raise an error if it ran, so a plain result proves that it was
    // skipped. Such a branch must still be valid syntax, because the whole text is compiled first.
    EXPECT_EQ(evalText("iif(.T., 1, NOSUCHFUNCTION())").num(), 1);
    EXPECT_EQ(evalText("IF(B > 100, 1/0, 'small')").str(), "small");
    EXPECT_EQ(evalText("iif(.F., NOSUCHNAME, 'b')").str(), "b");
}

TEST_F(ExprOnRecord, AndOrStopAtTheFirstDecidingOperand) {
    // Both right operands would raise an error when evaluated, so getting a value shows that they
    // were never reached.
    EXPECT_FALSE(evalText(".F. .and. NOSUCHFUNCTION()").logical());
    EXPECT_TRUE(evalText(".T. .or. 1/0 = 1").logical());
}

TEST_F(ExprOnRecord, FunctionsAreFoundWithoutRegardToCase) {
    // StoredTextsOfTheProgram registers the same name with another result. When both tests run in
    // one process, the latest registration has to win for "X1" to come back.
    registerFunction("ZBuDtCodAn", [](std::vector<Value>&) { return Value("X1"); });
    EXPECT_EQ(evalText("zbudtcodan()").str(), "X1");
    EXPECT_EQ(evalText("ZBUDTCODAN() + zBuDtCoDaN()").str(), "X1X1");
    EXPECT_EQ(evalText("UpPeR('abc')").str(), "ABC");
    EXPECT_EQ(evalText("dToS(Datum)").str(), "20240305");
}

TEST(ExprFunctions, ANameRegisteredAfterCompilingIsFoundAtEvaluation) {
    // Compiling accepts an unknown function name, and the failed eval leaves the tree usable. Once
    // the name is registered, the same tree gives 2 * 10 + 1 = 21, so a failed lookup must not be
    // remembered.
    ExprPtr e = compile("LateRegistered(2) + 1");
    try {
        eval(e);
        ADD_FAILURE() << "no error";
    } catch (const XbError& err) {
        EXPECT_EQ(err.genCode, EG_NOFUNC);
        // The error carries the name in upper case, not as it was written in the text.
        EXPECT_EQ(err.operation, "LATEREGISTERED");
    }
    registerFunction("LATEREGISTERED", [](std::vector<Value>& a) { return Value(a.at(0).num() * 10); });
    EXPECT_EQ(eval(e).num(), 21);
}

TEST(ExprFunctions, ArgumentsArriveAsWritten) {
    // Returns one type letter per argument, which makes gaps visible. An omitted argument arrives
    // as NIL (U) and keeps its place, so (1, , 'a') gives "NUC" and a lone comma gives two NILs,
    // whereas empty parentheses pass no argument at all.
    registerFunction("ArgShape", [](std::vector<Value>& a) {
        std::string s;
        for (const Value& v : a) s += v.typeLetter();
        return Value(s);
    });
    EXPECT_EQ(evalText("ArgShape()").str(), "");
    EXPECT_EQ(evalText("ArgShape(1)").str(), "N");
    EXPECT_EQ(evalText("ArgShape(1, , 'a')").str(), "NUC");
    EXPECT_EQ(evalText("ArgShape(, )").str(), "UU");
    EXPECT_EQ(evalText("ArgShape({}, {|| 1}, .T., CtoD(''))").str(), "ABLD");
}

TEST(ExprFunctions, NestedCallsKeepTheirArguments) {
    // Each call needs argument storage of its own: the inner calls run while the outer ones are
    // still collecting theirs. The middle call first gets "c|d|e" and then returns "b|c|d|e|f" as
    // one argument of the outermost.
    registerFunction("Join3", [](std::vector<Value>& a) {
        return Value(a.at(0).str() + "|" + a.at(1).str() + "|" + a.at(2).str());
    });
    EXPECT_EQ(evalText("Join3('a', Join3('b', Join3('c','d','e'), 'f'), Join3('g','h','i'))").str(),
              "a|b|c|d|e|f|g|h|i");
}

// ---- macros ----

TEST_F(ExprOnRecord, MacroCompilesTextAtRunTime) {
    PrivateScope scope;
    scope.declare("cFeld", "upper(NAME)");
    scope.declare("cCond", ".t.");
    EXPECT_EQ(evalText("&cFeld").str(), pad("MEIER", 20));
    EXPECT_TRUE(evalText("&cCond").logical());
    // The macro text is compiled as a unit, so "1+2" gives 3 and the product is 6. Pasting the
    // text in place would give 1 + 2 * 2 = 5.
    EXPECT_EQ(evalText("&('1+' + '2') * 2").num(), 6);
    ExprPtr e = compile("&cFeld");
    findPrivate("cFeld")->strRef() = "B + 1";
    EXPECT_EQ(eval(e).num(), 8);  // the new text is compiled, not the cached one
    // The tree itself remains valid, so this broken text shows up as EG_SYNTAX only when the macro
    // is evaluated.
    findPrivate("cFeld")->strRef() = "'x' +";
    try {
        eval(e);
        ADD_FAILURE() << "no error";
    } catch (const XbError& err) {
        EXPECT_EQ(err.genCode, EG_SYNTAX);
    }
}

TEST_F(ExprOnRecord, MacroSeesPrivatesButNotBlockParameters) {
    PrivateScope scope;
    scope.declare("X", 100);
    scope.declare("cText", "X + 1");
    // The macro text is compiled apart from the block, so its X is the private 100 and not the
    // parameter 1. The result is 101 instead of 2.
    Value b = evalText("{|X| &cText}");
    std::vector<Value> args{Value(1)};
    EXPECT_EQ(b.call(args).num(), 101);
}

TEST_F(ExprOnRecord, TypedTextsAreQuotedSoTheyStayTexts) {
    // Evaluating the quoted form must give back exactly the typed text. The samples mix both kinds
    // of quotes, a closing bracket and an empty text, so no single pair of delimiters fits them
    // all. Two of them would turn into a function call or a condition if their quotes ended the
    // literal early.
    for (const std::string& typed : std::vector<std::string>{"Meier", "O'Neill", "say \"hi\"", "both ' and \"", "''\"\"''", "x' + FERASE('a') + '",
                                    "a\" .or. .t. .or. \"", "]", "'", "", T("Müller ß")}) {
        SCOPED_TRACE(typed);
        const std::string lit = quoteText(typed);
        EXPECT_TRUE(sameValue(evalText(lit), Value(typed)));
    }
}

// ---- syntax errors ----

TEST(ExprSyntax, ErrorsCarryThePosition) {
    struct Bad {
        const char* text;
        int pos;
    };
    // Positions count from 1. A text that stops too soon reports the place just past its end, so
    // "1 +" gives 4, while an unclosed literal reports where it opened. A bad assignment or
    // increment points at the operator, a repeated block parameter at its second mention, and a
    // wrong number of iif arguments at the start of the call.
    for (const Bad& b : std::vector<Bad>{{"", 1},
                                         {"1 +", 4},
                                         {"(1 + 2", 7},
                                         {"'abc", 1},
                                         {"[abc", 1},
                                         {"a b", 3},
                                         {"f(1,", 5},
                                         {"f(1 2)", 5},
                                         {"{|a| a", 7},
                                         {"{|a, a| a}", 6},
                                         {"{1, 2", 6},
                                         {"x:y", 2},
                                         {".X.", 1},
                                         {"1 = = 2", 5},
                                         {"a->(b)", 4},
                                         {"3 := 4", 3},
                                         {"f() := 4", 5},
                                         {"5++", 2},
                                         {"@x", 1},
                                         {"f(@1)", 4},
                                         {"f(@g())", 4},
                                         {"iif(.T., 1)", 1},
                                         {"12abc", 3},
                                         {"a ~ b", 3},
                                         {"& 1", 3}}) {
        SCOPED_TRACE(b.text);
        try {
            // Only compiled, never evaluated, so names such as f and a need not exist.
            compile(b.text);
            ADD_FAILURE() << "compiled";
        } catch (const XbSyntaxError& e) {
            EXPECT_EQ(e.genCode, EG_SYNTAX);
            EXPECT_EQ(e.position, b.pos) << e.description;
            // For syntax errors the operation holds the whole source text rather than an operator.
            EXPECT_EQ(e.operation, b.text);
        }
    }
}

TEST(ExprSyntax, ASyntaxErrorIsCaughtByAGuardedBlock) {
    // The handler takes the base type XbError, so syntax errors have to derive from it to be
    // caught here. The 1 or 2 could come back only if the text had compiled.
    int code = guarded([] { return evalText("upper(").isNil() ? 1 : 2; },
                       [](const XbError& e) { return e.genCode; });
    EXPECT_EQ(code, EG_SYNTAX);
}

// A stored criterion selects everybody when empty and nobody when it is
// damaged, whether it fails to compile or to run, or yields no logical.
TEST(StoredCriterion, EmptySelectsAllDamagedNone) {
    // With the limit at 3, "> 2" holds and "> 5" does not. A public is used because these tests
    // have no record to read from.
    declarePublic("u_CritLimit", Value(3));
    const struct {
        const char* text;
        bool compiles;
        bool holds;
    } cases[] = {
        {"", true, true},
        {"   ", true, true},
        {".t.", true, true},
        {"u_CritLimit > 2", true, true},
        {"u_CritLimit > 5", true, false},
        {"u_CritLimit", true, false},            // a number, not a logical
        {"u_CritLimit > ", false, false},        // syntax error
        {"u_CritUnknown > 1", true, false},      // fails when run
        {"u_CritLimit > 'text'", true, false},   // fails when run
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A syntax error comes back as a null pointer instead of an exception, and criterionHolds
        // accepts null and answers false. Errors raised while running also end as false there, so
        // the caller needs no handler. Blank text compiles to a non-null expression that holds.
        const ExprPtr e = compileCriterion(c.text);
        EXPECT_EQ(e != nullptr, c.compiles);
        EXPECT_EQ(criterionHolds(e), c.holds);
    }
    releasePublic("u_CritLimit");
}

}  // namespace

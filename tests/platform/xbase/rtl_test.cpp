/*
 * Pins down the results of the xBase runtime: formatting and reading numbers, pictures, rounding,
 * text functions, comparison and the lookup of functions by name. Many tests run a table of inputs
 * against the C++ functions directly, while others pass a name and a list of Values to
 * callFunction, as an expression would. Comparison also depends on the exact setting, which
 * outlasts a single call, so the test that switches it on has to switch it off again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/xbase/codepage.h"
#include "platform/xbase/error.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"

using namespace pyx::xb;

namespace {
// The braced list at the call site is converted to Values here, so {-7.9} becomes one numeric
// argument and {"ab", 4, "."} becomes three of mixed type.
Value call(const char* name, std::vector<Value> args) { return callFunction(name, args); }
}  // namespace

// A number that does not fit gives asterisks over the whole width instead of losing digits, and
// the sign needs a place too: -5 fits width 2, -50 does not. Rounding comes before the width
// check: 99.995 with two decimals becomes 100.00, six characters, and overflows width 5. A value
// that rounds to zero loses its sign, so -0.4 gives a plain 0.
TEST(RtlStr, WidthDecimalsAndOverflow) {
    struct Case {
        double v;
        int width, dec;
        const char* want;
    } cases[] = {
        {123456, 4, 0, "****"},  {12, 4, 0, "  12"},     {-5, 2, 0, "-5"},      {-50, 2, 0, "**"},
        {2.5, 1, 0, "3"},        {-2.5, 3, 0, " -3"},    {1.005, 6, 2, "  1.01"}, {12.345, 8, 2, "   12.35"},
        {0.4, 3, 0, "  0"},      {-0.4, 3, 0, "  0"},    {1234, 4, 0, "1234"},  {99.995, 5, 2, "*****"},
        {7, 8, 0, "       7"},   {1e15, 16, 0, "1000000000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(str(c.v, c.width, c.dec), c.want) << c.v << "," << c.width << "," << c.dec;
}

// Without a width argument the Value's own width and decimals decide. A plain whole number gets
// ten places and grows if it needs more, as the eleven digits here do. 0.25 comes out 13 wide: ten
// places, the point and two decimals.
TEST(RtlStr, DefaultWidthFollowsTheField) {
    EXPECT_EQ(str(Value(42)), "        42");
    EXPECT_EQ(str(Value::number(42, 5, 0)), "   42");
    EXPECT_EQ(str(Value::number(8.5, 8, 2)), "    8.50");
    EXPECT_EQ(str(Value(0.25)), "         0.25");
    EXPECT_EQ(str(Value(12345678901.0)), "12345678901");
    // By name, as index keys use it.
    EXPECT_EQ(call("str", {Value(123456), 4, 0}).str(), "****");
    EXPECT_EQ(call("STR", {Value::number(17, 4, 0), 4, 0}).str(), "  17");
    EXPECT_EQ(call("Str", {Value::number(17, 5, 0)}).str(), "   17");
}

// Reading skips leading blanks and stops at the first character that cannot continue the number,
// so "1,5" gives 1 and "abc" gives 0. The decimals are counted as written: "0.125" has three,
// "12." has none.
TEST(RtlVal, NumberAtTheStartOfTheText) {
    struct Case {
        const char* text;
        double want;
        int dec;
    } cases[] = {
        {"12", 12, 0},    {"  -12.5abc", -12.5, 1}, {"", 0, 0},      {"abc", 0, 0},   {"1,5", 1, 0},
        {"+3", 3, 0},     {"0.125", 0.125, 3},      {"12.", 12, 0},  {"-", 0, 0},     {" 7 8", 7, 0},
    };
    for (const auto& c : cases) {
        // Starts at a value no case expects, so a val that failed to set it would be noticed.
        int dec = -1;
        EXPECT_DOUBLE_EQ(val(c.text, &dec), c.want) << c.text;
        EXPECT_EQ(dec, c.dec) << c.text;
    }
    // The trailing zero counts, because the decimals of the result steer later output.
    EXPECT_EQ(call("Val", {"12.50"}).numInfo().dec, 2);
}

// E swaps point and comma in the output, so 1234.5 under 999,999.99 gives 1.234,50 after two
// blanks. Z turns a zero into blanks of the picture's full width. A separator with no digit before
// it becomes a blank. On overflow the digit places turn to asterisks but the point stays, as 1000
// under 999.9 shows.
TEST(RtlTransform, NumberPictures) {
    struct Case {
        double v;
        const char* pic;
        const char* want;
    } cases[] = {
        {240, "@ZE 999.9", "240,0"},
        {12.5, "@ZE 999.9", " 12,5"},
        {0, "@ZE 999.9", "     "},
        {0.1, "@ZE 999.9", "  0,1"},
        {12.5, "@ZE 999,999.99", "     12,50"},
        {1234.5, "@ZE 999,999.99", "  1.234,50"},
        {0, "@ZE 999,999.99", "          "},
        {99999.99, "@E 99,999.99", "99.999,99"},
        {-12.5, "@E 99,999.99", "   -12,50"},
        {1234567.891, "@E #9,999,999.99", " 1.234.567,89"},
        {0, "@E 99,999.99", "     0,00"},
        {3, "9999", "   3"},
        {0, "9999", "   0"},
        {12345, "9999", "****"},
        {1000, "999.9", "***.*"},
        {-5, "9", "*"},
        {42, "@N", "42"},
        {2.5, "@N", "2.50"},
    };
    for (const auto& c : cases) EXPECT_EQ(transform(Value(c.v), c.pic), c.want) << c.v << " " << c.pic;
}

TEST(RtlTransform, OtherTypes) {
    EXPECT_EQ(transform(Value("abc"), "@!"), "ABC");
    // Each picture character handles one character of the text: "!" capitalises the a, each X
    // copies one, and the d has no place left and is dropped.
    EXPECT_EQ(transform(Value("abcd"), "!XX"), "Abc");
    EXPECT_EQ(transform(Value(true), ""), "T");
    EXPECT_EQ(transform(Value(false), "Y"), "N");
}

TEST(RtlNumbers, RoundIntModMaxMin) {
    EXPECT_DOUBLE_EQ(roundHalfAway(2.5, 0), 3);
    EXPECT_DOUBLE_EQ(roundHalfAway(-2.5, 0), -3);
    // 1.005 is stored in binary as slightly less than it reads, so rounding the raw double would
    // give 1.00; the half has to be judged as the decimal number reads.
    EXPECT_DOUBLE_EQ(roundHalfAway(1.005, 2), 1.01);
    // Negative decimals round to the left of the point, here to hundreds.
    EXPECT_DOUBLE_EQ(roundHalfAway(1234.5, -2), 1200);
    EXPECT_DOUBLE_EQ(roundHalfAway(0.285, 2), 0.29);
    // Int cuts toward zero; rounding down would give -8.
    EXPECT_DOUBLE_EQ(call("Int", {-7.9}).num(), -7);
    EXPECT_DOUBLE_EQ(call("Int", {7.9}).num(), 7);
    EXPECT_DOUBLE_EQ(call("Abs", {-3}).num(), 3);
    // The result takes the sign of the divisor, unlike % in C++: -1 and 3 give 2, 1 and -3 give
    // -2. A divisor of zero returns the dividend.
    EXPECT_DOUBLE_EQ(call("Mod", {-1, 3}).num(), 2);
    EXPECT_DOUBLE_EQ(call("Mod", {1, -3}).num(), -2);
    EXPECT_DOUBLE_EQ(call("Mod", {7, 3}).num(), 1);
    EXPECT_DOUBLE_EQ(call("Mod", {5, 0}).num(), 5);
    EXPECT_DOUBLE_EQ(call("Max", {1, 2}).num(), 2);
    EXPECT_DOUBLE_EQ(call("Min", {1, 2}).num(), 1);
    EXPECT_EQ(call("Round", {2.345, 2}).numInfo().dec, 2);
}

TEST(RtlText, UpperLowerIncludeUmlauts) {
    // The functions work on single bytes of the code page, so T converts the literals first. The ß
    // has no capital there and stays as it is.
    EXPECT_EQ(upper(T("Größe äöü éàç")), T("GRÖßE ÄÖÜ ÉÀÇ"));
    EXPECT_EQ(lower(T("ÄNDERN/LÖSCHEN Übung")), T("ändern/löschen übung"));
    EXPECT_EQ(call("upper", {T("müller")}).str(), T("MÜLLER"));
    // Bytes without a case pair (box drawing, packed codes) pass unchanged.
    std::string all;
    // The position in the string equals the byte value, which the loop below relies on. Appending
    // char by char also keeps the zero byte.
    for (int b = 0; b < 256; ++b) all += char(b);
    std::string up = upper(all);
    for (int b = 0; b < 256; ++b)
        if (b < 'a' || b > 'z') {
            // Without the cast, a byte above 127 would be negative where char is signed and would
            // not match b.
            unsigned char u = (unsigned char)up[size_t(b)];
            if (u != b) EXPECT_EQ(lowerChar(u), b) << b;  // only true letter pairs change
        }
    EXPECT_TRUE(isAlphaChar((unsigned char)T("ß")[0]));
    EXPECT_TRUE(isUpperChar((unsigned char)T("Ä")[0]));
    EXPECT_FALSE(isAlphaChar('1'));
}

TEST(RtlText, SubStrLeftRightTrim) {
    struct Case {
        // The result is computed while the table is built, so this text is just the label shown on
        // a failure.
        const char* expr;
        std::string got, want;
    } cases[] = {
        {"substr 2,3", substr("abcdef", 2, 3), "bcd"},
        {"substr 0", substr("abcdef", 0, 2), "ab"},
        {"substr -2", substr("abcdef", -2), "ef"},
        {"substr beyond", substr("abc", 4), ""},
        {"substr len<0", substr("abc", 1, -1), ""},
        {"substr rest", substr("abc", 2), "bc"},
        {"left", left("abc", 2), "ab"},
        {"left big", left("abc", 9), "abc"},
        {"left neg", left("abc", -1), ""},
        {"right", right("abc", 2), "bc"},
        {"right big", right("abc", 9), "abc"},
        {"ltrim", ltrim("  a b "), "a b "},
        {"rtrim", rtrim("  a b  "), "  a b"},
        {"alltrim", alltrim("  a b  "), "a b"},
        {"alltrim blank", alltrim("   "), ""},
        {"padl", padl("ab", 4), "  ab"},
        {"padl cut", padl("abcdef", 3), "abc"},
        {"padr", padr("ab", 4, '*'), "ab**"},
        {"padc", padc("ab", 5), " ab  "},
        {"replicate", replicate("ab", 3), "ababab"},
        {"replicate 0", replicate("ab", 0), ""},
        {"space", space(3), "   "},
        {"stuff", stuff("abcdef", 2, 3, "XY"), "aXYef"},
        {"stuff insert", stuff("abc", 4, 0, "d"), "abcd"},
        {"strtran", strtran("a-b-c", "-", "+"), "a+b+c"},
        {"strtran delete", strtran("a-b-c", "-"), "abc"},
        {"strtran 2nd on", strtran("a-b-c-d", "-", "+", 2), "a-b+c+d"},
        {"strtran count", strtran("a-b-c-d", "-", "+", 1, 1), "a+b-c-d"},
        {"strtran empty search", strtran("abc", "", "x"), "abc"},
        {"chr", chr(65), "A"},
    };
    // Positions count from 1. A start of 0 acts like 1, a negative one counts from the end, and
    // one past the end gives an empty text. Both padl and padr fill to the width, but padl cuts a
    // longer text on the right, so "abcdef" to 3 keeps "abc". For strtran the fourth argument is
    // the first occurrence to replace and the fifth the number of replacements.
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.expr;
    EXPECT_EQ(at("b", "abcb"), 2);
    // The search starts at position 3, but the result still counts from the start of the text.
    EXPECT_EQ(at("b", "abcb", 3), 4);
    EXPECT_EQ(at("", "abc"), 0);
    EXPECT_EQ(at("x", "abc"), 0);
    EXPECT_EQ(rat("b", "abcb"), 4);
    EXPECT_EQ(asc(T("Ä")), 142);
    EXPECT_EQ(asc(""), 0);
}

TEST(RtlText, ByNameWithNumbersAndDatesInPads) {
    // The number is padded without the blanks Str would give it: cutting the ten-wide form to five
    // from the left would leave blanks alone.
    EXPECT_EQ(call("PadL", {Value(42), 5}).str(), "   42");
    EXPECT_EQ(call("PadR", {"ab", 4, "."}).str(), "ab..");
    EXPECT_EQ(call("Len", {"abc"}).num(), 3);
    EXPECT_EQ(call("Len", {Value::array({1, 2})}).num(), 2);
    EXPECT_TRUE(call("Empty", {"   "}).logical());
    EXPECT_FALSE(call("Empty", {"x"}).logical());
    EXPECT_TRUE(call("Empty", {0}).logical());
    // The first character decides, so "7a" counts as a digit.
    EXPECT_TRUE(call("IsDigit", {"7a"}).logical());
    EXPECT_FALSE(call("IsAlpha", {"7a"}).logical());
    EXPECT_EQ(call("SubStr", {"abcdef", 3}).str(), "cdef");
    EXPECT_EQ(call("AllTrim", {Value::memo("  m  ")}).str(), "m");
}

TEST(RtlText, WrongArgumentTypesRaiseArgumentErrors) {
    const char* fns[] = {"SubStr", "Upper", "Left", "AllTrim", "Str", "DtoS", "Len", "Val", "At"};
    for (const char* fn : fns) {
        // guarded returns the first function's result, or what the second makes of an XbError.
        // Turning the error into a code lets the loop go on and name the function that failed.
        int code = guarded([&] { call(fn, {Value(true), Value(true)}); return 0; },
                           [](const XbError& e) { return e.genCode; });
        EXPECT_EQ(code, EG_ARG) << fn;
    }
}

TEST(RtlText, ArgumentErrorNamesTheFunctionAndItsArguments) {
    XbError caught = guarded([&] { call("substr", {Value(42), Value(1)}); return XbError(EG_NONE, ""); },
                             [](const XbError& e) { return e; });
    EXPECT_EQ(caught.genCode, EG_ARG);
    // The name is reported in capitals, although the call wrote it in lower case.
    EXPECT_EQ(caught.operation, "SUBSTR");
    EXPECT_EQ(caught.subSystem, "BASE");
    // Stops the test here if the count is wrong, since the next line indexes args.
    ASSERT_EQ(caught.args.size(), 2u);
    EXPECT_EQ(caught.args[0].num(), 42);
}

// With both flags off the order of the operands matters: "abc" against "ab" is equal, "ab" against
// "abc" is less. Swapping them changes the answer.
TEST(RtlCompare, InexactAndExactTexts) {
    struct Case {
        const char* a;
        const char* b;
        bool exactOp, setExact;
        int want;
    } cases[] = {
        {"abc", "ab", false, false, 0},  // "=" off: up to the right operand's length
        {"ab", "abc", false, false, -1},
        {"abc", "", false, false, 0},
        {"", "abc", false, false, -1},
        {"abc", "ab", true, false, 1},   // "==" always whole
        {"abc", "abc", true, false, 0},
        {"abc", "abc ", true, false, -1},
        {"abc", "abc  ", false, true, 0},  // SET EXACT on: trailing blanks do not count
        {"abc  ", "abc", false, true, 0},
        {"abc", "ab", false, true, 1},
        {"abd", "abc", false, false, 1},
        {"\x8E", "Z", false, false, 1},  // unsigned bytes: umlauts after ASCII
    };
    for (const auto& c : cases)
        EXPECT_EQ(compareText(c.a, c.b, c.exactOp, c.setExact), c.want)
            << '"' << c.a << "\" vs \"" << c.b << "\" exactOp=" << c.exactOp << " set=" << c.setExact;
}

TEST(RtlCompare, SetExactIsPerThreadAndOffByDefault) {
    EXPECT_FALSE(exactSetting());
    EXPECT_TRUE(valuesEqual(Value("Meier"), Value("Mei")));
    // The third argument asks for the "==" comparison, whatever the setting.
    EXPECT_FALSE(valuesEqual(Value("Meier"), Value("Mei"), true));
    setExact(true);
    EXPECT_FALSE(valuesEqual(Value("Meier"), Value("Mei")));
    EXPECT_TRUE(valuesEqual(Value("Mei  "), Value("Mei")));
    // The setting would otherwise stay on for later tests in this thread, which expect inexact
    // comparison.
    setExact(false);
}

TEST(RtlCompare, ValuesOfOtherKinds) {
    EXPECT_LT(compareValues(Value(1), Value(2)), 0);
    EXPECT_GT(compareValues(Value(true), Value(false)), 0);
    EXPECT_TRUE(valuesEqual(Value(), Value()));
    EXPECT_FALSE(valuesEqual(Value(), Value(0)));
    Value a = Value::array({1});
    // Arrays are equal by identity: the same array matches itself, while another with the same
    // content does not.
    EXPECT_TRUE(valuesEqual(a, a, true));
    EXPECT_FALSE(valuesEqual(a, Value::array({1}), true));
    EXPECT_TRUE(valuesEqual(Value("x"), Value::memo("x"), true));
    // Different kinds raise an error instead of being converted.
    EXPECT_THROW(compareValues(Value(1), Value("1")), XbError);
}

TEST(RtlRegistry, StandardSetPresentAndOverridable) {
    for (const char* fn : {"str", "DTOS", "dtoc", "CtoD", "upper", "Lower", "substr", "left", "right", "alltrim",
                           "ltrim", "rtrim", "trim", "empty", "len", "val", "padl", "padr", "space", "replicate",
                           "at", "transform", "date", "ascan"})
        EXPECT_NE(findFunction(fn), nullptr) << fn;
    registerStandardFunctions();  // again: no harm
    EXPECT_EQ(call("upper", {"a"}).str(), "A");
}

TEST(RtlValues, ToText) {
    // Unlike Str, no leading blanks; a logical gets its dots, where transform gives a bare letter.
    EXPECT_EQ(toText(Value(12)), "12");
    EXPECT_EQ(toText(Value(true)), ".T.");
    EXPECT_EQ(toText(Value()), "NIL");
    EXPECT_EQ(toText(Value("x")), "x");
}

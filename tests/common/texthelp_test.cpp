/*
 * Checks the text helpers through fixed pairs of input and expected output, partly by direct C++
 * calls and partly by name through the function table. Simple results are gathered in tables of
 * TextCase rows that check() compares one by one. Calls by name go through call(), which registers
 * the functions first, so a test does not depend on another one having run. Helpers that write
 * into their arguments are given named variables, which are read again after the call.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/calendar.h"
#include "common/texthelp.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/functions.h"

using namespace pyx;
using xb::Value;

namespace {
// Takes the arguments by reference so that a function that changes them, such as ZFOK or CVAL,
// leaves its changes where the test can read them.
Value call(const char* name, std::vector<Value>& args) {
    common::registerCalendarAndTextFunctions();
    return xb::callFunction(name, args);
}
// For argument lists written in place. The named parameter is an lvalue, so this picks the
// overload above and does not call itself. Changes written to the arguments are lost with the
// temporary list.
Value call(const char* name, std::vector<Value>&& args) { return call(name, args); }
// Builds a text from character codes. The list holds int because codes above 127, such as 225,
// would be a narrowing error in a braced list of signed char.
std::string bytes(std::initializer_list<int> codes) {
    std::string s;
    for (int c : codes) s += char(c);
    return s;
}

// One row of a table. The result is computed while the table is being built, so all helper calls
// of a table have run before its first comparison, and an exception in one of them loses the whole
// table.
struct TextCase {
    const char* what;
    std::string got, want;
};
void check(const std::vector<TextCase>& cases) {
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}
}  // namespace

// CST0 turns each blank into a zero, inner ones too: "  12 3" gives "001203". REMCTRLCHR drops CR,
// LF and tab but keeps code 127. REMENDCHR strips only at the end and repeats, so two CR LF pairs
// both go while one inside the text stays.
TEST(TextHelp, CaseSpacingAndBlanks) {
    check({
        {"KL1", KL1("ABC"), "aBC"},
        {"KL1 empty", KL1(""), ""},
        {"KL1 umlaut", KL1(xb::T("Äpfel")), xb::T("äpfel")},
        {"BREIT", BREIT("ABC"), "A B C"},
        {"BREIT empty", BREIT(""), ""},
        {"BREIT one", BREIT("A"), "A"},
        {"DSFS", DSFS(" a b  c "), "abc"},
        {"CST0", CST0("  12 3"), "001203"},
        {"REMCTRLCHR", REMCTRLCHR("a\r\nb\tc\x7f"), "abc\x7f"},
        {"REMENDCHR CRLF twice", REMENDCHR("text\r\n\r\n", "\r\n"), "text"},
        {"REMENDCHR only CRLF", REMENDCHR("\r\n", "\r\n"), ""},
        {"REMENDCHR inner kept", REMENDCHR("a\r\nb\r\n", "\r\n"), "a\r\nb"},
        {"REMENDCHR empty set", REMENDCHR("ab\r\n", ""), "ab\r\n"},
    });
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. A negative value that rounds to zero
// must lose its sign, and the large value must not pass through a 32-bit integer.
TEST(TextHelp, RoundedWholeNumbers) {
    check({
        {"RIS 12.6", RIS(12.6), "13"},
        {"RIS -4", RIS(-4), "-4"},
        {"RIS 2.5", RIS(2.5), "3"},
        {"RIS -2.5", RIS(-2.5), "-3"},
        {"RIS -0.4", RIS(-0.4), "0"},
        {"RIS big", RIS(1234567890123.0), "1234567890123"},
    });
}

// CSTS searches again in its own result: "aaa" becomes "aa" and then "a", and "xaab" becomes "xab"
// and then "xb". rSwS does not search the inserted text again, so "Neues Projekt" may contain the
// search word. Its last argument true ignores case in the search, while the text around a hit
// keeps its own case.
TEST(TextHelp, Replacements) {
    check({
        {"CSTS collapses", CSTS("aaa", "aa", "a"), "a"},
        {"CSTS zero to blank", CSTS("0012:05", "0", " "), "  12: 5"},
        {"CSTS none", CSTS("abc", "x", "y"), "abc"},
        // An empty search or a replacement holding the search would never end.
        {"CSTS empty search", CSTS("abc", "", "x"), "abc"},
        {"CSTS repl holds search", CSTS("a-b", "-", "--"), "a--b"},
        {"CSTS new occurrence from neighbours", CSTS("xaab", "ab", "b"), "xb"},
        {"rSwS ignore case", rSwS("Projekt A", "projekt", "Neues Projekt", true), "Neues Projekt A"},
        {"rSwS with case unchanged", rSwS("aXa", "x", "y", false), "aXa"},
        {"rSwS ignore case hit", rSwS("aXa", "x", "y", true), "aya"},
        {"rSwS keeps other case", rSwS("AbcABC", "b", "-", true), "A-cA-C"},
        {"rSwS with case", rSwS("abab", "ab", "x", false), "xx"},
        {"rSwS empty search", rSwS("abc", "", "x", true), "abc"},
        {"rSwS umlaut case", rSwS(xb::T("Übung ÜBUNG"), xb::T("übung"), "X", true), "X X"},
    });
    // By name, as the subject-tree copy calls it.
    EXPECT_EQ(call("RSWS", {"Projekt A", "projekt", "Neues Projekt", true}).str(), "Neues Projekt A");
    // The name is found in any case, but the last argument false still makes the search itself
    // exact, so "x" does not hit "X".
    EXPECT_EQ(call("rsws", {"aXa", "x", "y", false}).str(), "aXa");
}

// ZFK and DFK fill with zeros, LFK blanks leading zeros and fills with blanks, FNK removes them. A
// minus sign stays in front of the filled zero: "x-1:30" at width 6 becomes "-01:30". The width is
// a minimum, so "123:45" at width 5 is not cut. FNK keeps a zero before a point or colon but not
// before a comma.
TEST(TextHelp, TimeTexts) {
    check({
        {"ZFK 8:30", ZFK("8:30"), "08:30"},
        {"ZFK -1:30", ZFK("-1:30"), "-1:30"},
        {"ZFK 12:00", ZFK("12:00"), "12:00"},
        {"DFK inner blank", DFK("8: 5", 5), "08:05"},
        {"DFK drops before minus", DFK("x-1:30", 6), "-01:30"},
        {"DFK longer not cut", DFK("123:45", 5), "123:45"},
        {"LFK 0:00", LFK("0:00", 5), "  :  "},
        {"LFK 01:30", LFK("01:30", 5), " 1:30"},
        {"LFK 10", LFK("10", 5), "   10"},
        {"LFK 0", LFK("0", 5), "     "},
        {"LFK 00.00", LFK("00.00", 6), "   .  "},
        {"LFK number", LFK(Value(10), 5), "   10"},
        {"LFK number zero", LFK(Value(0), 5), "     "},
        {"FNK 007", FNK("007"), "7"},
        {"FNK 00:30", FNK("00:30"), "0:30"},
        {"FNK 0.5", FNK("0.5"), "0.5"},
        {"FNK 0,5", FNK("0,5"), ",5"},
        {"FNK blanks", FNK("   08:15"), "8:15"},
        {"FNK zeros keep one", FNK("00"), "0"},
        {"FNK number", FNK(Value(7)), "7"},
    });
    EXPECT_TRUE(ZFMT("8:30"));
    EXPECT_FALSE(ZFMT("830"));
}

// ZFOK rewrites its text whether or not it accepts it: a valid time is normalised, a refused one
// becomes zero. Texts of four or more characters keep their length, so "  5x:5" comes back as "
// 5:05". A text without a colon counts as minutes, as "8   " gives "0:08". Minute 59 passes and 60
// fails, and "8:5" fails although " 8:5", one character longer, passes.
TEST(TextHelp, TimeCheckInPlace) {
    struct Case {
        const char* in;
        bool ok;
        const char* out;
    } cases[] = {
        {"8:75", false, "0:00"},   {"07:5", true, "7:05"},    {" 8:5", true, "8:05"},
        {"8:5", false, "0:00"},    {"-0:30", true, "-0:30"},  {" 12:3", true, "12:03"},
        {"8   ", true, "0:08"},    {" -1:30", true, " -1:30"}, {"  5x:5", true, "  5:05"},
        {"  8:59", true, "  8:59"}, {"  8:60", false, "  0:00"},
        // Negative or fractional parts are no time, though the digits read as numbers.
        {" 8:-5", false, " 0:00"},  {"8.5:30", false, "  0:00"}, {"  8:.5", false, "  0:00"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each row, because ZFOK writes into the string it is given.
        std::string t = c.in;
        EXPECT_EQ(ZFOK(t), c.ok) << '"' << c.in << '"';
        EXPECT_EQ(t, c.out) << '"' << c.in << '"';
    }
    // By name the time is passed by reference.
    std::vector<Value> args{Value("07:5")};
    EXPECT_TRUE(call("ZFOK", args).logical());
    EXPECT_EQ(args[0].str(), "7:05");
}

// CPK takes the source column, the target column and the text. Here column 1 is the OEM set and
// column 2 the ANSI set, and going there and back must restore the text.
TEST(TextHelp, GermanLettersBetweenCharacterSets) {
    const std::string oem = xb::T("Größe Übel äöü ÄÖÜ");
    const std::string ansi = CPK(1, 2, oem);
    // The literal is split after \xDF and \xDC because a hex escape takes in all hex digits that
    // follow, and the next letters "e" and "b" are such digits.
    EXPECT_EQ(ansi, "Gr\xF6\xDF" "e \xDC" "bel \xE4\xF6\xFC \xC4\xD6\xDC");
    EXPECT_EQ(CPK(2, 1, ansi), oem);
    // Column 3 puts the German letters on ASCII punctuation: Ä on "[", ß on "~" and ü on "}".
    EXPECT_EQ(CPK(1, 3, xb::T("Ä ß ü")), "[ ~ }");
    // Column 4: 226 becomes the OEM sharp s (225), which is not turned into Ä again.
    EXPECT_EQ(CPK(4, 1, bytes({226})), bytes({225}));
    // A shared code comes out as the capital (the first row).
    EXPECT_EQ(CPK(4, 1, bytes({225, 239, 229})), xb::T("ÄÖÜ"));
    // Both cases of the letter share code 225 in column 4, so this direction loses the case and
    // cannot be undone.
    EXPECT_EQ(CPK(1, 4, xb::T("äÄ")), bytes({225, 225}));
    EXPECT_EQ(CPK(1, 2, "plain"), "plain");
    // With 0 as a column the text comes back unchanged.
    EXPECT_EQ(CPK(0, 2, oem), oem);
    EXPECT_EQ(call("cpk", {1, 2, xb::T("ä")}).str(), "\xE4");
}

// Both work on numbers, texts and dates, but the two values must have the same type, otherwise
// XbError is thrown.
TEST(TextHelp, GreaterAndLesser) {
    EXPECT_EQ(CMAX(Value(3), Value(5)).num(), 5);
    EXPECT_EQ(CMIN(Value(3), Value(5)).num(), 3);
    EXPECT_EQ(CMAX(Value("b"), Value("a")).str(), "b");
    EXPECT_EQ(CMIN(Value(xb::makeDate(2024, 1, 2)), Value(xb::makeDate(2024, 1, 1))).date(), xb::makeDate(2024, 1, 1));
    // Equal: the second value.
    EXPECT_EQ(CMAX(Value::number(5, 3, 0), Value::number(5, 8, 0)).numInfo().width, 8);
    // Both values are 5, so only the width tells which one was returned; 8 belongs to the second.
    EXPECT_EQ(CMIN(Value::number(5, 3, 0), Value::number(5, 8, 0)).numInfo().width, 8);
    EXPECT_THROW(CMAX(Value(1), Value("1")), xb::XbError);
}

// With both separators present the last one is the decimal sign, so "1.234,56" and "1,234.56" are
// the same number. A single point is decimal too: "1.000" is 1. The flag marks texts not cleanly
// read as a number, such as "12 Euro", but also " 12", while an empty text gives 0 without it.
TEST(TextHelp, NumbersTypedWithPointOrComma) {
    struct Case {
        const char* text;
        double want;
        bool flagged;
    } cases[] = {
        {"12,5", 12.5, false},      {" 12", 12, true},        {"1.234,56", 1234.56, false},
        {"1,234.56", 1234.56, false}, {"1.000", 1.0, false},  {"-12.5", -12.5, false},
        {"", 0, false},             {"12 Euro", 12, true},    {" 12,5 ", 12.5, false},
        {"abc", 0, true},
    };
    for (const auto& c : cases) {
        // Must start false for each row, because cVal leaves an earlier true standing.
        bool flag = false;
        EXPECT_DOUBLE_EQ(cVal(c.text, &flag), c.want) << '"' << c.text << '"';
        EXPECT_EQ(flag, c.flagged) << '"' << c.text << '"';
    }
    // The flag is set, never cleared.
    bool flag = true;
    cVal("12,5", &flag);
    EXPECT_TRUE(flag);
    // By name the flag is the second argument and is written back into the list.
    std::vector<Value> args{Value(" 12"), Value(false)};
    EXPECT_DOUBLE_EQ(call("CVAL", args).num(), 12);
    EXPECT_TRUE(args[1].logical());
    std::vector<Value> clean{Value("12,5"), Value(false)};
    EXPECT_DOUBLE_EQ(call("cval", clean).num(), 12.5);
    EXPECT_FALSE(clean[1].logical());
}

// A stamp is eight characters of date and four of time without the colon. An empty date becomes
// eight blanks, so the time keeps its position and can still be cut out.
TEST(TextHelp, DateAndTimeStamps) {
    const xb::Date d = xb::makeDate(2024, 3, 5);
    const std::string stamp = DZS(d, "07:45");
    EXPECT_EQ(stamp, "202403050745");
    EXPECT_EQ(D4DZS(stamp), d);
    EXPECT_EQ(Z4DZS(stamp), "07:45");
    EXPECT_EQ(DZS(xb::Date{}, "07:45"), "        0745");
    EXPECT_TRUE(D4DZS("        0745").empty());
    // Stamps sort as plain text in time order: "202403052359" comes before "202403060000".
    EXPECT_LT(DZS(d, "23:59"), DZS(xb::makeDate(2024, 3, 6), "00:00"));
}

// Blanks at the end of a line are dropped, an empty line in the middle is kept, and a closing CR
// LF does not add an empty last line. A line without blanks is cut hard at 250 characters.
TEST(TextHelp, LinesOfAText) {
    EXPECT_TRUE(C2A("").empty());
    EXPECT_EQ(C2A("a  \r\nb\r\n"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(C2A("a\r\n\r\nb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(C2A("a\nb"), (std::vector<std::string>{"a\nb"}));  // only CR LF ends a line
    const std::string longLine(300, 'x');
    auto parts = C2A(longLine);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].size(), 250u);
    EXPECT_EQ(parts[1].size(), 50u);
    // With blanks the line breaks after the last blank within 250 characters.
    std::string words;
    while (words.size() < 290) words += "word ";
    // The text is 58 times "word ", 290 characters. The blank at the break stays with the first
    // part, so the parts joined give the text again.
    auto wrapped = splitLines250(words);
    ASSERT_EQ(wrapped.size(), 2u);
    EXPECT_LE(wrapped[0].size(), 250u);
    EXPECT_EQ(wrapped[0].back(), ' ');
    EXPECT_EQ(wrapped[0] + wrapped[1], words);
    Value arr = call("C2A", {"a\r\nb"});
    ASSERT_TRUE(arr.isArray());
    ASSERT_EQ(arr.arr()->size(), 2u);
    EXPECT_EQ((*arr.arr())[1].str(), "b");
}

// The second argument of N2H is a minimum width: 10 at width 4 gives "000A", while 4096 at width 2
// keeps all four digits. H2N reads capitals only: "1A" is 1 * 16 + 10 = 26, but "ff" gives 0.
TEST(TextHelp, CodesAndHexadecimal) {
    EXPECT_EQ(AN2STR({Value(27), Value(64)}), "\x1b@");
    EXPECT_EQ(AN2STR({}), "");
    EXPECT_EQ(call("AN2STR", {Value::array({Value(65), Value(200)})}).str(), bytes({65, 200}));
    check({
        {"N2H 10,4", N2H(10, 4), "000A"},
        {"N2H 4096,2", N2H(4096, 2), "1000"},
        {"N2H 0", N2H(0), "0"},
        {"N2H 255", N2H(255), "FF"},
        {"N2H 65535", N2H(65535), "FFFF"},
    });
    // A width that is no number counts as no width, so nothing is filled.
    EXPECT_EQ(call("N2H", {10, "x"}).str(), "A");
    EXPECT_DOUBLE_EQ(H2N("1A"), 26);
    EXPECT_DOUBLE_EQ(H2N("FF"), 255);
    EXPECT_DOUBLE_EQ(H2N("ff"), 0);
    EXPECT_DOUBLE_EQ(H2N("100"), 256);
    EXPECT_DOUBLE_EQ(H2N(""), 0);
    for (int n : {0, 1, 15, 16, 255, 4096, 123456}) EXPECT_DOUBLE_EQ(H2N(N2H(n)), n) << n;
}

// Fields count from 1, and two separators in a row enclose an empty field: in "a,b,,c" field 3 is
// empty and field 4 is "c". A number outside the list gives an empty text as well, so the result
// alone cannot tell the two apart.
TEST(TextHelp, SeparatedLists) {
    check({
        {"SEPSTR 3", SEPSTR("a,b,,c", 3), ""},
        {"SEPSTR 4", SEPSTR("a,b,,c", 4), "c"},
        {"SEPSTR 1", SEPSTR("a,b,,c", 1), "a"},
        {"SEPSTR 5", SEPSTR("a,b,,c", 5), ""},
        {"SEPSTR 0", SEPSTR("a,b,,c", 0), ""},
        {"SEPSTR untrimmed", SEPSTR("a, b ,c", 2), " b "},
        {"SEPSTR no separator", SEPSTR("abc", 1, "||"), "abc"},
        {"SEPSTR two-char", SEPSTR("a||b||c", 2, "||"), "b"},
    });
    EXPECT_EQ(SEPPOS("b", "a,b,c"), 2);
    EXPECT_EQ(SEPPOS("ab", "a,b"), 0);
    // The first "1" lies inside "11" and is no whole field, so the result is 0 although field 2
    // matches.
    EXPECT_EQ(SEPPOS("1", "11,1"), 0);  // only the first occurrence counts
    EXPECT_EQ(SEPPOS("c", "a,b,c"), 3);
    EXPECT_EQ(SEPPOS("a", "a,b,c"), 1);
    EXPECT_EQ(SEPPOS("x", "a,b,c"), 0);
    EXPECT_EQ(SEPPOS("b", "a;b", ";"), 2);
    EXPECT_EQ(call("SEPSTR", {"a;b", 2, 5}).str(), "");  // a separator that is no text is ","
    EXPECT_EQ(call("SEPSTR", {"a,b", 2}).str(), "b");
    EXPECT_EQ(call("sepPos", {"b", "a;b", ";"}).num(), 2);
}

// The position is that of the key letter once the tilde is removed: in "Da~tei" the "t" is third
// in "Datei". Without a tilde the first letter is the key. Only the first tilde is taken out, so
// "~A~b" keeps its second one.
TEST(TextHelp, HotKeyCaptions) {
    EXPECT_EQ(HKPOS("~Datei"), 1);
    EXPECT_EQ(HKPOS("Da~tei"), 3);
    EXPECT_EQ(HKPOS("Datei"), 1);
    EXPECT_EQ(HOTKEY("Da~tei"), "t");
    EXPECT_EQ(HOTKEY("Datei"), "D");
    EXPECT_EQ(HKEXT("Da~tei"), "Datei");
    EXPECT_EQ(HKEXT("Datei"), "Datei");
    EXPECT_EQ(HKEXT("~A~b"), "A~b");
}

// A missing tag, a missing end tag and an empty tag all give an empty text.
TEST(TextHelp, TaggedText) {
    EXPECT_EQ(GETTAG("B", "<A>1</A><B>2</B>"), "2");
    EXPECT_EQ(GETTAG("B", "<A>1</A><B>2"), "");
    EXPECT_EQ(GETTAG("C", "<A>1</A>"), "");
    EXPECT_EQ(GETTAG("b", "<B>2</B>"), "");  // case as written
    EXPECT_EQ(GETTAG("B", "<B></B>"), "");
}

TEST(TextHelp, CallableByName) {
    // Needed here because findFunction is asked directly, before any use of call() in this test.
    common::registerCalendarAndTextFunctions();
    for (const char* fn : {"KL1", "BREIT", "RIS", "DSFS", "CST0", "CSTS", "rSwS", "REMENDCHR", "REMCTRLCHR", "ZFMT",
                           "ZFK", "DFK", "LFK", "FNK", "ZFOK", "CPK", "CMAX", "CMIN", "cVal", "DZS", "D4DZS", "Z4DZS",
                           "C2A", "AN2STR", "N2H", "H2N", "SEPSTR", "SEPPOS", "HKPOS", "HOTKEY", "HKEXT", "GETTAG",
                           "VorMo", "DASMO"})
        EXPECT_NE(xb::findFunction(fn), nullptr) << fn;
    EXPECT_EQ(call("kl1", {"ABC"}).str(), "aBC");
    EXPECT_EQ(call("Lfk", {"01:30", 5}).str(), " 1:30");
    EXPECT_EQ(call("ris", {12.6}).str(), "13");
    EXPECT_EQ(call("cmax", {3, 5}).num(), 5);
    EXPECT_EQ(call("Hkext", {"Da~tei"}).str(), "Datei");
    // An argument of the wrong type is an error, not converted to text.
    EXPECT_THROW(call("KL1", {42}), xb::XbError);
}

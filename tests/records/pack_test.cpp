/*
 * Checks the functions that pack times, dates, durations, numbers and user codes into short byte
 * strings and unpack them again. The fixture routes message boxes into a list, so a test can
 * demand either silence or an exact title and text. Functions are called directly, by name through
 * the run time, and from expression texts. Where the message names its callers, the test declares
 * them with PYX_FN and PYX_LINE right before the call. Random values then show that codes unpack
 * to what went in and sort bytewise like the values, which index keys depend on.
 */
#include "records/pack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/xbase/expr.h"
#include "platform/xbase/fields.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/runtime.h"

namespace pyx {
namespace {

using xb::Value;

struct Box {
    xb::MsgKind kind;
    std::string text;
    std::string title;
};

// Catches the parameter-error boxes.
class PackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook holds a pointer to this test object, so TearDown has to remove it before the
        // object is gone.
        xb::setMessageHook([this](xb::MsgKind k, const std::string& text, const std::string& title) {
            boxes.push_back({k, text, title});
        });
        records::registerPackFunctions();
    }
    void TearDown() override { xb::setMessageHook(nullptr); }

    // Goes through the function table with untyped values, so a test can pass a wrong type that
    // the C++ signature would not accept.
    Value byName(const char* name, std::vector<Value> args) { return xb::callFunction(name, args); }

    std::vector<Box> boxes;
};

// Builds a text from byte values. It can hold a 0 byte, where a plain literal would end, and bytes
// above 127.
std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += char(c);
    return s;
}

// Day number of a Gregorian date, computed here so the tests don't lean on the code they check.
// The year is counted from March, which puts the leap day last. For 1 January 2000, a is 1, yy
// 6799 and mm 10, and the sum is 2451545.
int32_t jd(int y, int m, int d) {
    int a = (14 - m) / 12;
    int yy = y + 4800 - a;
    int mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}
xb::Date date(int y, int m, int d) { return xb::Date{jd(y, m, d)}; }

// The line number as the caller chain prints it: right-aligned in ten places.
std::string right10(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%10d", n);
    return buf;
}

// Byte order as the index compares: unsigned, from the left.
int compareBytes(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Plain char may be signed, and a byte such as 132 would then sort before the letters.
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // When one text begins with the other, the shorter one sorts first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Reduces a difference to -1, 0 or 1, so it can be compared with the result of compareBytes.
int sign(long long v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// ---- times ----------------------------------------------------------------

TEST_F(PackTest, TimeCodesOfThePartsExamples) {
    // In these rows the first byte is the hour plus 50 and the second the minute plus 33: 23:59
    // gives 73 and 92. A blank time packs like 00:00 and comes back as that, and a blank before a
    // one-digit hour is accepted.
    struct Case {
        const char* time;
        std::string code;
        const char* back;
    } cases[] = {
        {"08:30", ":?", "08:30"},  {"24:00", "J!", "24:00"}, {"00:00", "2!", "00:00"},
        {"  :  ", "2!", "00:00"},  {"23:59", bytes({73, 92}), "23:59"},
        {" 8:30", ":?", "08:30"},
    };
    for (const auto& c : cases) {
        auto code = ZCOD(c.time);
        ASSERT_TRUE(code.has_value()) << c.time;
        EXPECT_EQ(*code, c.code) << c.time;
        EXPECT_EQ(ZDEC(*code), c.back) << c.time;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PackTest, ZcodOfAFourCharacterTimeShowsTheShortFormAndGivesNoValue) {
    int line;
    std::optional<std::string> code;
    {
        PYX_FN("ZE_WRREC");
        // The three statements share one source line so that __LINE__ equals the line PYX_LINE
        // records. Splitting them would break the expected text.
        PYX_LINE(); line = __LINE__; code = ZCOD("8:30");
    }
    EXPECT_FALSE(code.has_value());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, xb::MsgKind::Plain);
    EXPECT_EQ(boxes[0].title, "ZCOD.error");
    // The short form names one caller, its line without padding, and the rejected text in
    // brackets.
    EXPECT_EQ(boxes[0].text, "Parameterfehler ZE_WRREC " + std::to_string(line) + "(8:30)");
}

TEST_F(PackTest, ZcodByNameOfANumberNamesItsType) {
    // A number can't be packed as a time: by name the result is Nil, and the message gives the
    // type letter N in place of a value.
    Value r = byName("zcod", {Value(830)});
    EXPECT_TRUE(r.isNil());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "ZCOD.error");
    EXPECT_NE(boxes[0].text.find("(T: N)"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].text.rfind("Parameterfehler ", 0), 0u);
}

TEST_F(PackTest, ZdecOfBlanksIsQuietAndOfAnEmptyTextShowsAMessage) {
    // Two blanks are the code of a time not entered, so this is no error. An empty text gives the
    // same result but shows a box.
    EXPECT_EQ(ZDEC("  "), "  :  ");
    EXPECT_TRUE(boxes.empty());

    int line;
    std::string r;
    {
        PYX_FN("ZBUANFZ");
        PYX_LINE(); line = __LINE__; r = ZDEC("");
    }
    EXPECT_EQ(r, "  :  ");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "ZDEC.error");
    EXPECT_EQ(boxes[0].text, "Parameterfehler ZBUANFZ " + std::to_string(line) + "()");

    // A code of three characters with a blank around it still decodes.
    boxes.clear();
    EXPECT_EQ(ZDEC(" J!"), "24:00");
    // Three characters with no blank to trim can't be a time code, so this one is reported.
    EXPECT_EQ(ZDEC("abc"), "  :  ");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.substr(boxes[0].text.size() - 5), "(abc)");
}

TEST_F(PackTest, TimeWithSeconds) {
    auto code = ZMSCOD("08:30:15");
    ASSERT_TRUE(code.has_value());
    // The first two bytes equal the code of 08:30 without seconds, and the third adds the seconds:
    // 15 plus 33 is 48.
    EXPECT_EQ(*code, bytes({58, 63, 48}));
    EXPECT_EQ(ZMSDEC(*code), "08:30:15");
    EXPECT_EQ(ZMSDEC("   "), "  :  :  ");
    EXPECT_TRUE(boxes.empty());

    // The form with seconds refuses a time without them instead of filling in 0.
    EXPECT_FALSE(ZMSCOD("08:30").has_value());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "ZMSCOD.error");
    // A code of the wrong length still returns the blank time form, so a caller gets a text it can
    // display.
    EXPECT_EQ(ZMSDEC("ab"), "  :  :  ");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].title, "ZMSDEC.error");
}

// The caller-chain text names three callers, innermost first, lines in 10 places.
TEST_F(PackTest, CallerChainNamesThreeCallersWithTheirLines) {
    // Each line is recorded right at its call, as the expected text needs the three numbers. The
    // scopes nest, so INNER is the most recent caller.
    int l1, l2, l3;
    {
        PYX_FN("OUTER");
        PYX_LINE(); l3 = __LINE__;
        {
            PYX_FN("MIDDLE");
            PYX_LINE(); l2 = __LINE__;
            {
                PYX_FN("INNER");
                PYX_LINE(); l1 = __LINE__; ZMSCOD("bad");
            }
        }
    }
    ASSERT_EQ(boxes.size(), 1u);
    // The callers are separated by carriage return and line feed, with no line break after the
    // last.
    EXPECT_EQ(boxes[0].text, "INNER" + right10(l1) + "\r\nMIDDLE" + right10(l2) + "\r\nOUTER" + right10(l3));
}

// ---- dates ----------------------------------------------------------------

TEST_F(PackTest, DateCodesOfThePartsExamples) {
    // In these rows the third byte moves with the month and the fourth with the day: N and U for
    // 15 March, W and e for 31 December. The year takes the first two, whose lowest value is a 0
    // byte for 1510, so the codes must be handled with their length and not as C strings.
    struct Case {
        xb::Date d;
        std::string code;
    } cases[] = {
        {date(2024, 3, 15), "34NU"},
        {date(2000, 1, 1), "10LG"},
        {date(2099, 12, 31), ":9We"},
        {date(1900, 1, 1), bytes({39, 48, 76, 71})},
        {date(2509, 12, 31), "c9We"},
        {date(1510, 1, 1), bytes({0, '0', 76, 71})},
        {xb::Date{}, std::string("\0*KF", 4)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DCOD(c.d), c.code) << c.d.jd;
        EXPECT_EQ(DDEC(c.code), c.d) << c.d.jd;
    }
    // Four blanks also unpack to the empty date, though packing the empty date gives a different
    // code.
    EXPECT_EQ(DDEC("    "), xb::Date{});
    EXPECT_TRUE(boxes.empty());
    // The empty date sorts before every real date.
    EXPECT_LT(compareBytes(DCOD(xb::Date{}), DCOD(date(1510, 1, 1))), 0);
}

// A year outside 1510..2509 would come back as another year; it is refused.
TEST_F(PackTest, DateOutsideThePackableYearsIsRefused) {
    // A refused date gives four blanks and a box. Unpacked, those blanks read as the empty date
    // and not as a wrong year.
    EXPECT_EQ(DCOD(date(2510, 1, 1)), "    ");
    EXPECT_EQ(DCOD(date(1509, 12, 31)), "    ");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, "DCOD.error");
    EXPECT_EQ(DDEC("    "), xb::Date{});
}

TEST_F(PackTest, DateParameterErrors) {
    EXPECT_EQ(byName("DCOD", {Value("15.03.24")}).str(), "    ");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "DCOD.error");
    EXPECT_EQ(boxes[0].kind, xb::MsgKind::Plain);

    // A code of the wrong length is a parameter error, unlike the four-character codes below that
    // merely name no real day.
    EXPECT_EQ(DDEC("34N"), xb::Date{});
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].title, "DDEC.error");
    // A 4-character code that is no date gives the empty date quietly.
    EXPECT_EQ(DDEC("34Nj"), xb::Date{});  // 36 March
    EXPECT_EQ(DDEC("34Md"), xb::Date{});  // 30 February
    EXPECT_EQ(boxes.size(), 2u);
}

// ---- durations ----------------------------------------------------------------

TEST_F(PackTest, Durations) {
    // Hours and minutes are packed in pairs of digits, each plus 33: 123:45 becomes 1, 23 and 45,
    // hence 34, 56 and 78. More than two hour digits take a third byte. Unpacking pads with blanks
    // to the width of the code, so "0012:30" comes back as "  12:30" and not as it was written.
    struct Case {
        const char* text;
        std::string code;
        const char* back;
    } cases[] = {
        {"12:30", bytes({45, 63}), "12:30"},
        {"0012:30", bytes({33, 45, 63}), "  12:30"},
        {"123:45", bytes({34, 56, 78}), " 123:45"},
        {"0:15", bytes({33, 48}), " 0:15"},
        {"00:00", bytes({33, 33}), " 0:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SCOD(c.text), c.code) << c.text;
        EXPECT_EQ(SDEC(c.code), c.back) << c.text;
    }
    // Unlike ZDEC, the duration unpacker accepts an empty text quietly, just like blanks.
    EXPECT_EQ(SDEC("  "), "0000:00");
    EXPECT_EQ(SDEC(""), "0000:00");
    EXPECT_TRUE(boxes.empty());

    // Without a colon the text is no duration; it gives two blanks and a box.
    EXPECT_EQ(SCOD("830"), "  ");
    EXPECT_EQ(SCOD("8.30"), "  ");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, "SCOD.error");
}

// ---- number texts and typed packers ----------------------------------------------

TEST_F(PackTest, NumberTexts) {
    // Both packers take the digits in pairs and differ in the offset: INT2COD adds 28 and INTCOD
    // 33. The pair 12 becomes 40, "(", in the one and 45, "-", in the other. A code must therefore
    // be unpacked by the matching function.
    EXPECT_EQ(INT2COD("12345678"), "(>Tj");
    EXPECT_EQ(INT2DEC("(>Tj"), "12345678");
    EXPECT_EQ(INTCOD("12345678"), "-CYo");
    EXPECT_EQ(INTDEC("-CYo"), "12345678");
    EXPECT_EQ(INT2COD("12345").size(), 2u);
    // The odd last digit is dropped without a message; the typed packers avoid this by padding to
    // an even width.
    EXPECT_EQ(INT2COD("12345"), "(>");
    // 99 plus 33 is 132, beyond ASCII, which is why codes have to be compared as unsigned bytes.
    EXPECT_EQ(INTCOD("99").at(0), char(132));
    // A blank is 32, and 32 less 28 is 4, so a blank unpacks as the digits 04.
    EXPECT_EQ(INT2DEC(" "), "04");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PackTest, NumberTextParameterErrors) {
    // A text that amounts to zero is refused; the blanks returned have the length the code would
    // have had.
    EXPECT_EQ(INT2COD("00000000"), "    ");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "INT2COD.error: '00000000'");
    EXPECT_EQ(INTCOD("0000"), "  ");
    EXPECT_EQ(boxes.back().title, "INTCOD.error: '0000'");
    // An empty code gives "0000" and a box whose title, unlike that of the packers, quotes no
    // text.
    EXPECT_EQ(INT2DEC(""), "0000");
    EXPECT_EQ(boxes.back().title, "INT2DEC.error");
    EXPECT_EQ(INTDEC(""), "0000");
    EXPECT_EQ(boxes.back().title, "INTDEC.error");
    EXPECT_EQ(boxes.size(), 4u);
}

TEST_F(PackTest, TypedPackers) {
    EXPECT_EQ(CODBEZNR(12345678), "(>Tj");
    // The number is padded with blanks to eight places and then paired: 123 gives two blank pairs,
    // 1 and 23, hence 28, 28, 29 and 51.
    EXPECT_EQ(CODBEZNR(123), bytes({28, 28, 29, 51}));
    EXPECT_EQ(DECBEZNR(bytes({28, 28, 29, 51})), 123);
    // The value is packed in hundredths, and what lies beyond them is cut off: 12.345 becomes
    // 1234.
    EXPECT_EQ(CODSSATZ(12.345), INT2COD("    1234"));
    // Cutting must not lose a hundredth to binary rounding, so 0.29 has to become 29 and not 28.
    EXPECT_EQ(CODSSATZ(0.29), INT2COD("      29"));  // 0.29 * 100 is 28.999... in binary
    EXPECT_EQ(CODSSATZ(45.10), INT2COD("    4510"));
    EXPECT_EQ(CODBINR(1), bytes({28, 28, 29}));
    EXPECT_EQ(CODAPN(12), bytes({28, 40}));
    EXPECT_EQ(DECAPN(bytes({28, 40})), 12);
    // No number: blank codes, no message.
    EXPECT_EQ(CODBEZNR(0), "    ");
    EXPECT_EQ(CODBEZNR(-3), "    ");
    EXPECT_EQ(CODSSATZ(0), "    ");
    EXPECT_EQ(CODBINR(0), "   ");
    // One above the six places is answered quietly here, whereas CODBEZNR and CODAPN report a
    // number that is too large.
    EXPECT_EQ(CODBINR(1000000), "   ");
    EXPECT_EQ(CODAPN(0), "  ");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PackTest, PatternOfPairs04PacksToBlanks) {
    // 404 splits into the pairs 4 and 04, and 4 plus 28 is 32, a blank. The code can't be told
    // from an empty field, so such a number must not be assigned where blank means none.
    EXPECT_EQ(CODAPN(404), "  ");
    EXPECT_EQ(CODBINR(40404), "   ");
    EXPECT_EQ(CODBEZNR(4040404), "    ");
    // The unpackers don't treat blanks as missing: an empty field reads as 404 here, so the caller
    // has to check for blanks first.
    EXPECT_EQ(DECAPN("  "), 404);
    EXPECT_EQ(DECBEZNR("    "), 4040404);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PackTest, TypedPackersReachTheInt2codMessageOnlyForNumbersThatDoNotFit) {
    int line;
    std::string r;
    {
        PYX_FN("BI_WRITE");
        // CODBINR passes the negative number on to INT2COD, padded to six places, and the title
        // shows that text.
        PYX_LINE(); line = __LINE__; r = CODBINR(-5);
    }
    EXPECT_EQ(r, "   ");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "INT2COD.error: '    -5'");
    // The packer is the innermost caller, then the one that called it.
    auto crlf = boxes[0].text.find("\r\n");
    ASSERT_NE(crlf, std::string::npos);
    EXPECT_EQ(boxes[0].text.substr(0, 7), "CODBINR");
    // The name takes 8 characters and its line number 10.
    EXPECT_EQ(boxes[0].text.substr(crlf + 2, 8 + 10), "BI_WRITE" + right10(line));

    EXPECT_EQ(CODBEZNR(123456789), "    ");
    // A number too wide for its field turns into asterisks, as many as the field has places: eight
    // here, four for CODAPN. Infinity ends the same way.
    EXPECT_EQ(boxes.back().title, "INT2COD.error: '********'");
    EXPECT_EQ(CODBEZNR(std::numeric_limits<double>::infinity()), "    ");
    EXPECT_EQ(boxes.back().title, "INT2COD.error: '********'");
    EXPECT_EQ(CODAPN(10000), "  ");
    EXPECT_EQ(boxes.back().title, "INT2COD.error: '****'");
    // Above zero, so not taken as "no number", yet it comes to 0 hundredths. It reaches the
    // message, while CODSSATZ(0) stays quiet.
    EXPECT_EQ(CODSSATZ(0.004), "    ");
    EXPECT_EQ(boxes.back().title, "INT2COD.error: '       0'");
    EXPECT_EQ(boxes.size(), 5u);
}

// Field NR of the current work area, as the table engine would give it.
class OneField : public xb::FieldProvider {
public:
    Value nr;
    bool hasField(std::string_view, std::string_view name) override { return xb::upperName(name) == "NR"; }
    bool getField(std::string_view alias, std::string_view name, Value& out) override {
        // A field asked for with an alias is refused, so BINR has to read from the current area.
        if (!alias.empty() || !hasField(alias, name)) return false;
        out = nr;
        return true;
    }
    // Writing is refused; the test changes nr directly.
    bool putField(std::string_view, std::string_view, const Value&) override { return false; }
    bool isAlias(std::string_view) override { return false; }
};

TEST_F(PackTest, BinrReadsTheCurrentRecord) {
    OneField f;
    // The provider is a local object, so it is taken out again before the test ends.
    xb::setFieldProvider(&f);
    f.nr = Value(CODBINR(4711));
    EXPECT_EQ(BINR(), 4711);
    EXPECT_EQ(byName("binr", {}).num(), 4711);
    f.nr = Value("   ");
    // A blank field means no number. Plain unpacking would make 40404 of it, so BINR has to check
    // for blanks itself.
    EXPECT_EQ(BINR(), 0);
    xb::setFieldProvider(nullptr);
    // Without a provider there is no field to read, and the result is 0 without a message.
    EXPECT_EQ(BINR(), 0);
    EXPECT_TRUE(boxes.empty());
}

// ---- user codes and EVEN ----------------------------------------------------------

TEST_F(PackTest, UserCodes) {
    // Three places in base 36, with digits 0 to 9 and then A to Z: 35 is "00Z", 36 carries to
    // "010", 1296 is 36 times 36, and 46655 is the highest number that fits.
    struct Case {
        int nr;
        const char* code;
    } cases[] = {{0, "000"}, {1, "001"}, {35, "00Z"}, {36, "010"}, {1296, "100"}, {46655, "ZZZ"}};
    for (const auto& c : cases) {
        EXPECT_EQ(UCod(c.nr), c.code);
        EXPECT_EQ(Udec(c.code), c.nr);
    }
    // Lower-case letters unpack to the same number, although UCod writes capitals.
    EXPECT_EQ(Udec("zzz"), 46655);
    EXPECT_EQ(byName("udec", {Value("ZZZ")}).num(), 46655);
}

TEST_F(PackTest, Even) {
    // The sign doesn't matter, and a number with a fraction is not even.
    for (double n : {0.0, 2.0, -2.0, 100.0}) EXPECT_TRUE(EVEN(n)) << n;
    for (double n : {3.0, -3.0, 2.5, -0.5}) EXPECT_FALSE(EVEN(n)) << n;
}

// ---- order and round trip over random values ------------------------------------

TEST_F(PackTest, DateCodesSortLikeTheDatesAndUnpackToThem) {
    // The fixed seed repeats the same sequence in each run, so a failure can be reproduced.
    std::mt19937 rng(20240315);
    std::uniform_int_distribution<int32_t> day(jd(1510, 1, 1), jd(2509, 12, 31));
    // Both ends of the packable range, a leap day and the empty date are put in by hand, as random
    // days would hardly hit them.
    std::vector<xb::Date> dates{date(1510, 1, 1), date(2509, 12, 31), date(2000, 2, 29), xb::Date{}};
    for (int i = 0; i < 3000; ++i) dates.push_back(xb::Date{day(rng)});
    std::vector<std::string> codes;
    for (auto d : dates) {
        codes.push_back(DCOD(d));
        ASSERT_EQ(codes.back().size(), 4u);
        ASSERT_EQ(DDEC(codes.back()), d) << d.jd;
    }
    // Each date is compared with the next one and with one picked from across the list; comparing
    // each pair of the 3004 would take about nine million steps.
    for (size_t i = 0; i + 1 < dates.size(); ++i)
        for (size_t j : {i + 1, (i * 7919) % dates.size()})
            ASSERT_EQ(compareBytes(codes[i], codes[j]), sign(static_cast<long long>(dates[i].jd) - dates[j].jd))
                << dates[i].jd << " " << dates[j].jd;
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PackTest, TimeCodesSortLikeTheTimesAndUnpackToThem) {
    std::mt19937 rng(830);
    std::uniform_int_distribution<int> hour(0, 24), minute(0, 59), second(0, 59);
    struct T {
        int h, m, s;
        std::string hm, hms;
    };
    std::vector<T> times;
    char buf[16];
    for (int i = 0; i < 2000; ++i) {
        T t{hour(rng), minute(rng), second(rng), {}, {}};
        // Hour 24 exists only as midnight at the end of the day, so its minutes and seconds are
        // set to 0.
        if (t.h == 24) t.m = t.s = 0;
        std::snprintf(buf, sizeof buf, "%02d:%02d", t.h, t.m);
        t.hm = buf;
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.h, t.m, t.s);
        t.hms = buf;
        times.push_back(t);
    }
    for (size_t i = 0; i < times.size(); ++i) {
        const T& a = times[i];
        // Picks a partner spread over the list; the remainder keeps the index in range.
        const T& b = times[(i * 31 + 7) % times.size()];
        auto ca = ZCOD(a.hm), cb = ZCOD(b.hm);
        auto sa = ZMSCOD(a.hms), sb = ZMSCOD(b.hms);
        ASSERT_TRUE(ca && cb && sa && sb);
        ASSERT_EQ(ZDEC(*ca), a.hm);
        ASSERT_EQ(ZMSDEC(*sa), a.hms);
        // Equal times must give equal codes as well, since sign returns 0 for them.
        ASSERT_EQ(compareBytes(*ca, *cb), sign((a.h * 60 + a.m) - (b.h * 60 + b.m))) << a.hm << " " << b.hm;
        ASSERT_EQ(compareBytes(*sa, *sb), sign((a.h * 3600 + a.m * 60 + a.s) - (b.h * 3600 + b.m * 60 + b.s)))
            << a.hms << " " << b.hms;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PackTest, NumberCodesSortLikeTheNumbersAndUnpackToThem) {
    std::mt19937 rng(12345678);
    // The ranges are what each code can hold: eight digits, three base-36 places and four digits.
    // Numbers whose code is blank may be drawn too, and they still unpack to themselves.
    std::uniform_int_distribution<int> subject(1, 99999999), user(0, 46655), ws(1, 9999);
    for (int i = 0; i < 2000; ++i) {
        int a = subject(rng), b = subject(rng);
        std::string ca = CODBEZNR(a), cb = CODBEZNR(b);
        ASSERT_EQ(DECBEZNR(ca), a);
        // Both numbers stay below 100 million, so their difference fits an int.
        ASSERT_EQ(compareBytes(ca, cb), sign(a - b)) << a << " " << b;
        int u = user(rng), v = user(rng);
        ASSERT_EQ(Udec(UCod(u)), u);
        ASSERT_EQ(compareBytes(UCod(u), UCod(v)), sign(u - v));
        int w = ws(rng), x = ws(rng);
        ASSERT_EQ(DECAPN(CODAPN(w)), w);
        ASSERT_EQ(compareBytes(CODAPN(w), CODAPN(x)), sign(w - x));
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PackTest, EveryPackingFunctionIsCallableByNameInAnyCase) {
    records::registerPackFunctions();  // a second call changes nothing
    // The names are spelled in mixed case on purpose; the lookup must find them regardless.
    for (const char* n : {"ZCOD", "ZDEC", "ZMSCOD", "ZMSDEC", "DCOD", "DDEC", "SCOD", "SDEC", "INTCOD",
                          "INT2COD", "INTDEC", "INT2DEC", "UCOD", "udec", "CODBEZNR", "CODSSATZ", "CODBINR",
                          "CODAPN", "DECBEZNR", "DECAPN", "BINR", "even"})
        EXPECT_NE(xb::findFunction(n), nullptr) << n;
    EXPECT_EQ(byName("dcod", {Value(date(2024, 3, 15))}).str(), "34NU");
    // The result must arrive as a date value and not as text, or comparisons in expressions would
    // go wrong.
    EXPECT_EQ(byName("DDEC", {Value("34NU")}).date(), date(2024, 3, 15));
    EXPECT_EQ(byName("ZCOD", {Value("24:00")}).str(), "J!");
    EXPECT_EQ(byName("codbeznr", {Value(123)}).str(), bytes({28, 28, 29, 51}));
    EXPECT_TRUE(byName("EVEN", {Value(4)}).logical());
}

}  // namespace
}  // namespace pyx

namespace pyx {
namespace {

// The record filter of the time-booking export calls Udec by name.
TEST_F(PackTest, StoredExpressionsReachThePackersByName) {
    // The expression evaluator has to find the packers through the same table as byName.
    EXPECT_EQ(xb::evalText("Udec('ZZZ')").num(), 46655);
    EXPECT_EQ(xb::evalText("Udec(UCod(4711)) == 4711").logical(), true);
    // The code passes from one call to the next as an ordinary text value, so the evaluator must
    // hand its bytes on unchanged.
    EXPECT_EQ(xb::evalText("ZDEC(ZCOD('08:30'))").str(), "08:30");
    EXPECT_EQ(xb::evalText("DECBEZNR(CODBEZNR(12345678))").num(), 12345678);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace pyx

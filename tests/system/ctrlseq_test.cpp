/*
 * Checks the translation between control bytes and their readable "&nnn." form. SEQSTRING writes
 * that form, MSEQ turns it back into bytes, and GSEQ fills "&CHR." and "&STR." markers from a list
 * of numbers. The last test reaches them by name through callFunction, which needs
 * registerServiceFunctions first.
 */
#include "system/ctrlseq.h"

#include <gtest/gtest.h>

#include "platform/xbase/functions.h"
#include "system/servicefunctions.h"

using namespace pyx;
using pyx::xb::Value;

TEST(ControlSequences, ReadableForms) {
    // The literal is split because "E" is a hex digit and would otherwise join the \x1b escape.
    EXPECT_EQ(SEQSTRING("\x1b" "E\r"), "&027.E&013.");
    EXPECT_EQ(SEQSTRING(std::string("\0A\x1f ", 4)), "&000.A&031. ");
    EXPECT_EQ(SEQSTRING("plain & simple"), "plain & simple");

    struct Case {
        std::string in, out;
    } cases[] = {
        {"&027.E&013.", "\x1b" "E\r"},
        {"A&1B", "A&1B"},
        {"&12", "&12"},
        {"&&065.", "&A"},
        {"&065.", "A"},
        {"&038.065.", "&065."},  // a "&" produced by a replacement is not read again
        {"x&300.y", "x&300.y"},
        {"&02x.", "&02x."},
        {"&027", "&027"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(MSEQ(c.in), c.out) << c.in;

    std::string all;
    for (int i = 0; i < 256; ++i) all += char(i);
    // In byte order "&" is followed by "'", so the text forms no marker of its own that MSEQ would
    // replace.
    EXPECT_EQ(MSEQ(SEQSTRING(all)), all);
}

TEST(ControlSequences, Templates) {
    // The numbers are used from left to right; "&STR." pads its number to ten columns, so 12 gets
    // eight blanks.
    EXPECT_EQ(GSEQ("&CHR.(s&STR.H", {27, 12}), "\x1b(s" + std::string(8, ' ') + "12H");
    EXPECT_EQ(GSEQ("&chr.&Str.", {65}), "A         0");
    EXPECT_EQ(GSEQ("a & b &CHR.", {66}), "a & b B");
    EXPECT_EQ(GSEQ("no markers", {1, 2}), "no markers");
    EXPECT_EQ(GSEQ("&CHR.CHR.", {38}), "&CHR.");  // an inserted "&" starts no marker
    EXPECT_EQ(GSEQ("&STR.", {-5}), "        -5");
    EXPECT_EQ(GSEQ("&STR.", {12345678901.0}), "**********");
    EXPECT_EQ(GSEQ("&CHR", {65}), "&CHR");

    std::string eleven;
    std::vector<double> ten;
    for (int i = 0; i < 11; ++i) eleven += "&CHR.";
    for (int i = 0; i < 10; ++i) ten.push_back(65 + i);
    // The eleventh marker stays as text although a missing number counts as 0 above: one call
    // fills at most ten markers.
    EXPECT_EQ(GSEQ(eleven, ten), "ABCDEFGHIJ&CHR.");
}

TEST(ControlSequences, CallableByName) {
    system::registerServiceFunctions();
    system::registerServiceFunctions();
    std::vector<Value> none;
    EXPECT_EQ(pyx::xb::callFunction("gseq", none).str(), "");
    std::vector<Value> args{Value("&CHR.&STR."), Value("x"), Value(7)};  // a text counts as 0
    EXPECT_EQ(pyx::xb::callFunction("GSEQ", args).str(), std::string(1, '\0') + "         7");
    std::vector<Value> s{Value("\x1b")};
    EXPECT_EQ(pyx::xb::callFunction("SeqString", s).str(), "&027.");
    std::vector<Value> m{Value("&027.")};
    EXPECT_EQ(pyx::xb::callFunction("MSEQ", m).str(), "\x1b");
}

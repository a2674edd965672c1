/*
 * Checks the conversions between UTF-8, CP850 and CP1252, with T turning the UTF-8 literals of the
 * source into CP850 text.
 */
#include <gtest/gtest.h>

#include "platform/xbase/codepage.h"

using namespace pyx::xb;

TEST(Codepage, UmlautsRoundTripThroughCp850) {
    const std::string inside = T("Ändern/Löschen");
    // 14 characters give 14 bytes; in UTF-8 the two umlauts would make it 16.
    EXPECT_EQ(inside.size(), 14u);
    EXPECT_EQ(static_cast<unsigned char>(inside[0]), 0x8E);
    EXPECT_EQ(static_cast<unsigned char>(inside[8]), 0x94);
    EXPECT_EQ(cp850ToUtf8(inside), "Ändern/Löschen");
}

TEST(Codepage, EveryByteSurvivesUtf8RoundTrip) {
    std::string all;
    // Starts at 0, so a zero byte inside the string has to survive too.
    for (int b = 0; b < 256; ++b) all += char(b);
    EXPECT_EQ(utf8ToCp850(cp850ToUtf8(all)), all);
}

TEST(Codepage, AnsiConversionKeepsGermanLetters) {
    const std::string inside = T("Größe ß €");
    const std::string ansi = cp850ToCp1252(inside);
    EXPECT_EQ(static_cast<unsigned char>(ansi[2]), 0xF6);  // ö
    EXPECT_EQ(static_cast<unsigned char>(ansi[3]), 0xDF);  // ß
    EXPECT_EQ(ansi.back(), '?');                           // no euro sign in cp850
    EXPECT_EQ(cp1252ToCp850(cp850ToCp1252(T("Äpfel"))), T("Äpfel"));
}

/*
 * Checks that B64COD and B64DEC reverse each other, that the code carries no "=" padding, and that
 * decoding passes over characters outside the alphabet. The bit helpers are pinned next to it:
 * BITMUSTER writes eight digits per byte with the highest bit first, BYTE reads such digits back
 * as a number, and BIT tests one bit of a character.
 */
#include "system/base64.h"

#include <gtest/gtest.h>

#include <random>

#include "system/bits.h"

using namespace pyx;

TEST(Base64, KnownTexts) {
    struct Case {
        std::string bytes, code;
    } cases[] = {
        {"", ""},
        {"a", "YQ"},
        {"ab", "YWI"},
        {"abc", "YWJj"},
        {"abcd", "YWJjZA"},
        {std::string(1, '\0'), "AA"},
        {std::string(2, '\0'), "AAA"},
        {"\xff\xff\xff", "////"},
        {"\xfb\xef\xbe", "++++"},
        {"Many hands make light work.", "TWFueSBoYW5kcyBtYWtlIGxpZ2h0IHdvcmsu"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(B64COD(c.bytes), c.code) << c.code;
        EXPECT_EQ(B64DEC(c.code), c.bytes) << c.code;
    }
}

TEST(Base64, LengthIsCeilingOfEightNOverSix) {
    // Adding 5 before the integer division rounds up: n = 1 gives 13 / 6 = 2 and n = 3 gives 29 /
    // 6 = 4.
    for (size_t n = 0; n < 40; ++n) EXPECT_EQ(B64COD(std::string(n, 'x')).size(), (8 * n + 5) / 6) << n;
}

TEST(Base64, RoundTripsEveryByte) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += char(i);
    EXPECT_EQ(B64DEC(B64COD(all)), all);

    // The fixed seed repeats the same strings on each run, so a failing length can be reproduced.
    std::mt19937 rng(7);
    for (int len = 0; len < 100; ++len) {
        std::string s;
        for (int i = 0; i < len; ++i) s += char(rng() & 0xff);
        ASSERT_EQ(B64DEC(B64COD(s)), s) << len;
    }
}

TEST(Base64, DecodeSkipsCharactersOutsideTheAlphabet) {
    EXPECT_EQ(B64DEC("YWI="), "ab");
    EXPECT_EQ(B64DEC("YW\r\nJj"), "abc");
}

TEST(Bits, PatternsAndBack) {
    EXPECT_EQ(BITMUSTER("A"), "01000001");
    EXPECT_EQ(BITMUSTER("\xff"), "11111111");
    EXPECT_EQ(BITMUSTER(std::string(1, '\0')), "00000000");
    EXPECT_EQ(BITMUSTER("AB"), "0100000101000010");
    EXPECT_EQ(BITMUSTER(""), "");
    EXPECT_EQ(BYTE("01000001"), 65);
    EXPECT_EQ(BYTE(""), 0);
    EXPECT_EQ(BYTE("1"), 1);
    EXPECT_EQ(BYTE("100000000"), 256);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(BYTE(BITMUSTER(std::string(1, char(i)))), i);
}

TEST(Bits, BitNumberFirstCharacterSecond) {
    struct Case {
        int bit;
        const char* ch;
        bool set;
    } cases[] = {
        {1, "A", true}, {2, "A", false}, {7, "A", true}, {8, "A", false},
        {8, "\x80", true}, {1, "\x80", false}, {0, "A", false}, {9, "\xff", false}, {1, "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(BIT(c.bit, c.ch), c.set) << c.bit << " " << c.ch;
}

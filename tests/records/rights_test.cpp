/*
 * Checks the functions that code a rights string with two key digits drawn from a user id, the
 * texts of the access levels, and the one-way stored form of passwords. The two helpers below
 * apply the block coding with one id's digits, and the coding tests compare coded, decoded and
 * altered strings built from one fixed sample. The password tests rest on random salts, so they
 * compare the outcome of a check and not the stored text. The last test reaches the same functions
 * through the by-name call table.
 */
#include "records/rights.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/xbase/codepage.h"
#include "platform/xbase/functions.h"
#include "records/pack.h"

namespace pyx {
namespace {

using xb::Value;

// How the callers code and decode a 100-character rights string: ten blocks.
std::string codeRights(const std::string& plain, const std::string& id) {
    std::string out;
    // Both key digits come from the id alone, so the ten blocks share them. The string must be 100
    // characters long: substr throws once b lies past its end.
    for (size_t b = 0; b < 100; b += 10) out += PWCOD(plain.substr(b, 10), STE(id, 1), STE(id, 2));
    return out;
}
std::string decodeRights(const std::string& coded, const std::string& id) {
    std::string out;
    for (size_t b = 0; b < 100; b += 10) out += PWDEC(coded.substr(b, 10), STE(id, 1), STE(id, 2));
    return out;
}

std::string sampleRights() {
    std::string s;
    // Gives digits 0 to 3 in an uneven pattern, starting 0, 3, 2, 2, 1; for i = 3 the sum is 21 +
    // 1 = 22, and 22 % 4 = 2.
    for (int i = 0; i < 100; ++i) s += char('0' + (i * 7 + i / 3) % 4);
    return s;
}

TEST(RightsCoding, RoundTripAndOnlyTheChangedPositionChanges) {
    const std::string plain = sampleRights();
    for (const char* id : {"////", "SUPV", "AB  ", "X", "1234"}) {
        std::string coded = codeRights(plain, id);
        ASSERT_EQ(coded.size(), 100u);
        EXPECT_NE(coded, plain) << id;
        EXPECT_EQ(decodeRights(coded, id), plain) << id;

        std::string changed = plain;
        // The replacement must differ from the old character, hence the choice between two.
        // Position 41 is the second character of the fifth block, so both its neighbours and the
        // other blocks are watched.
        changed[41] = changed[41] == '3' ? '0' : '3';
        std::string coded2 = codeRights(changed, id);
        for (size_t i = 0; i < 100; ++i) EXPECT_EQ(coded[i] == coded2[i], i != 41) << id << " " << i;
    }
}

TEST(RightsCoding, CodingTheWholeStringEqualsCodingItsBlocks) {
    const std::string plain = sampleRights();
    std::string blocks;
    for (size_t b = 0; b < 100; b += 10) blocks += PWCOD(plain.substr(b, 10), 3, 8);
    // Holds only if whatever depends on the position repeats after ten characters; otherwise
    // callers that code block by block and callers that code at once could not read each other's
    // strings.
    EXPECT_EQ(PWCOD(plain, 3, 8), blocks);
    EXPECT_EQ(PWCOD("", 3, 8), "");
}

TEST(RightsCoding, EveryByteValueSurvives) {
    std::string all;
    // Includes the NUL byte and the values above 127, so the coding may neither stop at a
    // terminator nor depend on the sign of char.
    for (int c = 0; c < 256; ++c) all += char(c);
    for (int k1 = 0; k1 < 10; ++k1)
        for (int k2 = 0; k2 < 10; ++k2) ASSERT_EQ(PWDEC(PWCOD(all, k1, k2), k1, k2), all) << k1 << k2;
}

// Different key digits always give a different coded string.
TEST(RightsCoding, IdsWithOtherKeyDigitsGiveOtherCodes) {
    const std::string plain = sampleRights();
    std::set<std::string> seen;
    for (int k1 = 0; k1 < 10; ++k1)
        for (int k2 = 0; k2 < 10; ++k2) seen.insert(PWCOD(plain.substr(0, 10), k1, k2));
    // The set drops duplicates, so 100 entries mean that no two of the 10 x 10 key pairs coded the
    // sample alike.
    EXPECT_EQ(seen.size(), 100u);

    EXPECT_NE(codeRights(plain, "MEIE"), codeRights(plain, "SUPV"));
    // An id as its field holds it (blank-padded) and trimmed give the same keys.
    EXPECT_EQ(STE("AB  ", 1), STE("AB", 1));
    EXPECT_EQ(STE("AB  ", 2), STE("AB", 2));
}

TEST(RightsCoding, KeyDigitsAreDigits) {
    // Ids with the same digit pair count once here; the eight ids below, the empty one among them,
    // must give at least five pairs.
    std::set<std::pair<int, int>> pairs;
    for (const char* id : {"////", "SUPV", "MEIE", "0001", "ZZZZ", "a", "", "AB12"}) {
        int k1 = STE(id, 1), k2 = STE(id, 2);
        EXPECT_GE(k1, 0);
        EXPECT_LE(k1, 9);
        EXPECT_GE(k2, 0);
        EXPECT_LE(k2, 9);
        pairs.insert({k1, k2});
    }
    EXPECT_GT(pairs.size(), 4u);  // ids spread over the key digits
    // Only 1 and 2 are used to ask for a key digit; 3 yields 0 for this id.
    EXPECT_EQ(STE("SUPV", 3), 0);
}

TEST(AccessLevels, Texts) {
    struct Case {
        double level;
        std::string text;
    } cases[] = {
        {0, "  Kein Zugriff  "},  {1, "   Nur Sehen    "},          {2, " Sehen/Erfassen "},
        {3, xb::T(" Ändern/Löschen ")}, {4, "!!! undefiniert "}, {1.5, "!!! undefiniert "},
        {-1, "!!! undefiniert "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZUSTATUS(c.level), c.text) << c.level;
        // Together with the comparison above this fixes the width at 16 bytes. The umlaut text
        // gets there only because xb::T turns each umlaut into a single byte.
        EXPECT_EQ(c.text.size(), 16u);
    }
}

// Each PBKDF2 run takes a noticeable fraction of a second: few of them here.
TEST(Passwords, StoredFormChecksTheRightPasswordOnly) {
    std::string a = PWSCOD("Geheim42");
    std::string b = PWSCOD("Geheim42");
    // 40 bytes are 320 bits, which need 54 Base64 characters of six bits when no padding is added.
    EXPECT_EQ(a.size(), 54u);
    EXPECT_NE(a, b);  // a new salt each time
    EXPECT_TRUE(PWSCHK("Geheim42", a, false));
    EXPECT_TRUE(PWSCHK("Geheim42", b, false));
    EXPECT_FALSE(PWSCHK("Geheim43", a, false));
    EXPECT_FALSE(PWSCHK("geheim42", a, false));  // case counts with the flag off
    EXPECT_TRUE(PWSCHK("gEHEIM42", a, true));    // and not with it on
    EXPECT_FALSE(PWSCHK("Geheim4", a, true));
    // The field is 56 wide: the stored form is read with its blanks removed.
    EXPECT_TRUE(PWSCHK("Geheim42", "  " + b + "  ", false));
    // The '=' sign is not accepted, so the form is unpadded. The cast is needed because isalnum is
    // undefined for negative char values.
    for (char c : a) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/');
}

TEST(Passwords, CaseOfAccentedLettersIsIgnoredWithTheFlag) {
    std::string stored = PWSCOD(xb::T("Grüße"));
    EXPECT_TRUE(PWSCHK(xb::T("GRÜßE"), stored, true));
    EXPECT_FALSE(PWSCHK(xb::T("GRÜßE"), stored, false));
}

TEST(Passwords, EmptyAndDamagedStoredForms) {
    EXPECT_EQ(PWSCOD(""), "");
    EXPECT_TRUE(PWSCHK("", "", false));
    // A blank field counts as no password, and then only the empty password matches.
    EXPECT_TRUE(PWSCHK("", std::string(56, ' '), true));
    EXPECT_FALSE(PWSCHK("x", std::string(56, ' '), false));
    EXPECT_FALSE(PWSCHK("x", "", true));
    // Not Base64 of 40 bytes: never matches (checked before any hash is computed).
    EXPECT_FALSE(PWSCHK("", "abc", false));
    EXPECT_FALSE(PWSCHK("x", std::string(53, 'A'), false));
    EXPECT_FALSE(PWSCHK("x", std::string(55, 'A'), false));
    // The length of 54 is right here, so it is the character outside the Base64 alphabet that has
    // to be refused.
    EXPECT_FALSE(PWSCHK("x", std::string(53, 'A') + "*", false));
}

TEST(Passwords, StoredFormIsSaltAndBothHashes) {
    std::string stored = PWSCOD("pw");
    ASSERT_EQ(stored.size(), 54u);
    // Changing the salt part breaks the match.
    std::string otherSalt = stored;
    otherSalt[0] = otherSalt[0] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(PWSCHK("pw", otherSalt, false));
    // Damaging the second hash leaves the case-sensitive check alone.
    std::string otherUpper = stored;
    // Character 50 carries bits 300 to 305, which lie in bytes 37 and 38 of the 40, near the end
    // of the second hash.
    otherUpper[50] = otherUpper[50] == 'A' ? 'B' : 'A';
    EXPECT_TRUE(PWSCHK("pw", otherUpper, false));
    // With the flag on the second hash is the one compared, so the same damage now breaks the
    // match.
    EXPECT_FALSE(PWSCHK("PW", otherUpper, true));
}

TEST(RightsByName, Registered) {
    // Registration has to come first, as the lookups below find nothing that was not entered in
    // the table.
    records::registerPackFunctions();
    for (const char* n : {"PWCOD", "pwdec", "STE", "PWSCOD", "ZUSTATUS"}) EXPECT_NE(xb::findFunction(n), nullptr) << n;
    // No function that would turn a stored password back into text may be reachable by name.
    EXPECT_EQ(xb::findFunction("PWSDEC"), nullptr);
    std::vector<Value> args{Value("0123"), Value(STE("SUPV", 1)), Value(STE("SUPV", 2))};
    Value coded = xb::callFunction("PWCOD", args);
    std::vector<Value> back{coded, Value(STE("SUPV", 1)), Value(STE("SUPV", 2))};
    EXPECT_EQ(xb::callFunction("PWDEC", back).str(), "0123");
    std::vector<Value> level{Value(2)};
    EXPECT_EQ(xb::callFunction("zustatus", level).str(), " Sehen/Erfassen ");
}

}  // namespace
}  // namespace pyx

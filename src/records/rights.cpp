/*
 * Hides and restores rights strings, derives the key digits for them from a record id, turns
 * passwords into a stored form and checks them, and words the access levels. Coding and decoding
 * run through one shift routine and differ only in its sign, so both need the same two key digits.
 * Storing and checking a password share one layout: the salt, the hash of the password as typed,
 * then the hash of its upper-case form. The fn wrappers unpack argument lists for calls by name
 * and hold no logic of their own beyond argument conversion.
 */
#include "records/rights.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cmath>
#include <vector>

#include "platform/xbase/codepage.h"
#include "platform/xbase/error.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/value.h"

namespace pyx {

namespace {

using xb::Value;

// ---- rights coding ----------------------------------------------------------
// Shift of a character by its key digits and the parity of its position. The
// odd-position shift alone differs for every pair of key digits 0..9, so two
// ids with other key digits always give other coded strings.
int shiftOf(int key1, int key2, bool oddPosition) {
    // Key digits 3 and 5 give 57 + 35 + 37 = 129 at odd positions and 85 + 33 + 53 = 171 at even
    // ones. Changing a factor makes rights strings already coded unreadable.
    int s = oddPosition ? key1 * 19 + key2 * 7 + 37 : key2 * 17 + key1 * 11 + 53;
    return ((s % 256) + 256) % 256;
}

std::string codeRights(std::string_view text, int key1, int key2, int sign) {
    std::string out(text);
    int odd = shiftOf(key1, key2, true) * sign;
    int even = shiftOf(key1, key2, false) * sign;
    for (size_t i = 0; i < out.size(); ++i) {
        int shift = (i % 2 == 0) ? odd : even;  // position i + 1
        // Adding 256 keeps the sum from going negative when decoding. With a shift of 129, "0"
        // (48) is coded as 177, and 177 - 129 + 256 = 304 comes back to 48.
        out[i] = char((static_cast<unsigned char>(out[i]) + shift + 256) % 256);
    }
    return out;
}

// ---- Base64 without padding, as the stored form is written -------------------
constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string b64cod(const unsigned char* p, size_t n) {
    std::string out;
    // Rounds up to whole characters: 40 bytes are 320 bits and need (320 + 5) / 6 = 54.
    out.reserve((8 * n + 5) / 6);
    unsigned acc = 0;
    int bits = 0;
    for (size_t i = 0; i < n; ++i) {
        acc = (acc << 8) | p[i];
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += kB64[(acc >> bits) & 63];
        }
    }
    // The bits left over are filled with zeros on the right. Of 320 bits, 53 characters take 318,
    // so the last one carries 2.
    if (bits > 0) out += kB64[(acc << (6 - bits)) & 63];
    return out;
}

// False for a character outside the alphabet.
bool b64dec(std::string_view s, std::vector<unsigned char>& out) {
    out.clear();
    unsigned acc = 0;
    int bits = 0;
    for (char c : s) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else return false;
        // At most 6 bits are pending before a character adds 6 more, so 16 bits hold all that is
        // still needed.
        acc = ((acc << 6) | unsigned(v)) & 0xFFFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<unsigned char>((acc >> bits) & 0xFF));
        }
    }
    return true;
}

// ---- passwords -----------------------------------------------------------------
constexpr size_t kSalt = 8;
constexpr size_t kHash = 16;
constexpr size_t kStored = kSalt + 2 * kHash;

// The iteration count, digest and lengths are not written into the stored form, so changing one of
// them makes existing passwords fail to match.
bool pbkdf2(std::string_view password, const unsigned char* salt, unsigned char* out) {
    return PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), salt, int(kSalt), kPasswordIterations,
                             EVP_sha256(), int(kHash), out) == 1;
}

const Value& arg(std::vector<Value>& a, size_t i) { return xb::argOrNil(a, i); }

int keyArg(const Value& v) { return int(std::trunc(v.num())); }

Value fnPWCOD(std::vector<Value>& a) { return PWCOD(arg(a, 0).str(), keyArg(arg(a, 1)), keyArg(arg(a, 2))); }
Value fnPWDEC(std::vector<Value>& a) { return PWDEC(arg(a, 0).str(), keyArg(arg(a, 1)), keyArg(arg(a, 2))); }
Value fnSTE(std::vector<Value>& a) { return STE(arg(a, 0).str(), keyArg(arg(a, 1))); }
Value fnPWSCOD(std::vector<Value>& a) { return PWSCOD(arg(a, 0).str()); }
Value fnZUSTATUS(std::vector<Value>& a) {
    // Only a number can equal 0..3.
    return arg(a, 0).isNum() ? ZUSTATUS(arg(a, 0).num()) : ZUSTATUS(-1);
}

}  // namespace

std::string PWCOD(std::string_view text, int key1, int key2) { return codeRights(text, key1, key2, 1); }
std::string PWDEC(std::string_view coded, int key1, int key2) { return codeRights(coded, key1, key2, -1); }

int STE(std::string_view id, int digitNr) {
    // Any other number gives 0, which is also a possible key digit, so the caller cannot tell the
    // two apart.
    if (digitNr != 1 && digitNr != 2) return 0;
    // The id as its 4-character field holds it: trailing blanks do not count.
    while (!id.empty() && id.back() == ' ') id.remove_suffix(1);
    std::string s(id);
    // Short ids are padded to four characters, while longer ones keep their length and the weights
    // repeat. For "AB", digit 1 is 65*3 + 66*7 + 32*1 + 32*9 = 977, so 7; digit 2 starts from 5
    // and sums to 910, so 0.
    if (s.size() < 4) s.resize(4, ' ');
    static constexpr int w1[] = {3, 7, 1, 9};
    static constexpr int w2[] = {7, 1, 9, 3};
    const int* w = digitNr == 1 ? w1 : w2;
    int sum = digitNr == 1 ? 0 : 5;
    for (size_t i = 0; i < s.size(); ++i) sum += static_cast<unsigned char>(s[i]) * w[i % 4];
    return sum % 10;
}

std::string PWSCOD(std::string_view password) {
    if (password.empty()) return {};
    std::array<unsigned char, kStored> buf{};
    // A password is never stored without its salt and both hashes.
    if (RAND_bytes(buf.data(), int(kSalt)) != 1 || !pbkdf2(password, buf.data(), buf.data() + kSalt) ||
        !pbkdf2(xb::upper(password), buf.data(), buf.data() + kSalt + kHash))
        throw xb::XbError(xb::EG_NONE, "password could not be coded", "PWSCOD");
    std::string out = b64cod(buf.data(), buf.size());
    // Clears the buffer with a call that, unlike a plain memset, is not optimised away.
    OPENSSL_cleanse(buf.data(), buf.size());
    return out;
}

bool PWSCHK(std::string_view entered, std::string_view stored, bool ignoreCase) {
    while (!stored.empty() && stored.front() == ' ') stored.remove_prefix(1);
    while (!stored.empty() && stored.back() == ' ') stored.remove_suffix(1);
    if (stored.empty()) return entered.empty();
    std::vector<unsigned char> raw;
    // The exact length of 40 bytes is required before the pointers into salt and hashes are used.
    if (!b64dec(stored, raw) || raw.size() != kStored) return false;
    unsigned char hash[kHash];
    const unsigned char* want = raw.data() + kSalt;
    bool done;
    // The second hash was made from the upper-case password, so the entry goes through the same
    // xb::upper before hashing.
    if (ignoreCase) {
        done = pbkdf2(xb::upper(entered), raw.data(), hash);
        want += kHash;
    } else {
        done = pbkdf2(entered, raw.data(), hash);
    }
    // The result of the derivation is tested first because hash is unset if it failed.
    // CRYPTO_memcmp takes the same time wherever the bytes differ.
    bool ok = done && CRYPTO_memcmp(hash, want, kHash) == 0;
    OPENSSL_cleanse(hash, sizeof hash);
    return ok;
}

std::string ZUSTATUS(double level) {
    // Levels are compared exactly, so 1.5 falls through to the undefined text.
    if (level == 0) return "  Kein Zugriff  ";
    if (level == 1) return "   Nur Sehen    ";
    if (level == 2) return " Sehen/Erfassen ";
    static const std::string changeDelete = xb::T(" Ändern/Löschen ");
    if (level == 3) return changeDelete;
    return "!!! undefiniert ";
}

namespace records {

// PWSCHK is not registered here.
void registerRightsFunctions() {
    xb::registerFunction("PWCOD", fnPWCOD);
    xb::registerFunction("PWDEC", fnPWDEC);
    xb::registerFunction("STE", fnSTE);
    xb::registerFunction("PWSCOD", fnPWSCOD);
    xb::registerFunction("ZUSTATUS", fnZUSTATUS);
}

}  // namespace records

}  // namespace pyx

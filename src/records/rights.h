#pragma once
// Coding of the two guarded values of a user record: the rights string (a
// reversible per-character coding keyed by the record's id; it only hides the
// digits, it protects nothing: the data directory's permissions do) and the
// password (stored one-way: salt and two PBKDF2-HMAC-SHA-256 hashes, Base64).
#include <string>
#include <string_view>

namespace pyx {

// A block of a rights string coded / decoded with the two key digits of an id.
std::string PWCOD(std::string_view text, int key1, int key2);
std::string PWDEC(std::string_view coded, int key1, int key2);
// Key digit 1 or 2 (0..9) of a record id; 0 for any other digit number.
int STE(std::string_view id, int digitNr);

// Stored form of a password (54 characters), or "" for the empty password.
std::string PWSCOD(std::string_view password);
// True when the entered password matches the stored form (blanks around it
// are ignored). An empty stored form matches only the empty password.
bool PWSCHK(std::string_view entered, std::string_view stored, bool ignoreCase);

// 16-character text of an access level 0..3 ("!!! undefiniert " otherwise).
std::string ZUSTATUS(double level);

// The PBKDF2 iteration count of every stored password.
inline constexpr int kPasswordIterations = 600000;

namespace records {
// Registers PWCOD, PWDEC, STE, PWSCOD and ZUSTATUS for calls by name (also done
// by registerPackFunctions).
void registerRightsFunctions();
}  // namespace records

}  // namespace pyx

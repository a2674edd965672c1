#pragma once
// Text and number helpers: case and spacing, replacements, "h:mm" time and
// duration texts, numbers typed with a point or a comma, the German letters
// between character sets, date-and-time stamps, hexadecimal numbers, separated
// lists, hot-key captions and tagged text. They hold no state.
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/value.h"

namespace pyx {

std::string KL1(std::string_view s);    // first character in lower case
std::string BREIT(std::string_view s);  // a blank between every two characters
// The number rounded to a whole number, without leading blanks.
std::string RIS(double n);
std::string DSFS(std::string_view s);  // every blank removed
std::string CST0(std::string_view s);  // every blank replaced by "0"
// Replaces the first occurrence again and again until none is left. An empty
// search changes nothing; a replacement that holds the search is applied in
// one left-to-right pass, as repeating it would never end.
std::string CSTS(std::string_view text, std::string_view search, std::string_view repl);
// Replaces every occurrence, without regard to case when ignoreCase.
std::string rSwS(std::string_view text, std::string_view search, std::string_view repl, bool ignoreCase);
std::string REMENDCHR(std::string_view text, std::string_view set);
std::string REMCTRLCHR(std::string_view text);  // codes below 32 removed
bool ZFMT(std::string_view text);               // holds a ":"
std::string ZFK(std::string_view time);         // DFK with width 5
// Zero-padded time text of the given width; a longer text is not cut.
std::string DFK(std::string_view time, int width);
// Right-aligned, leading zeros removed; a zero value shows as its separator.
// Takes a number or a time text.
std::string LFK(const xb::Value& v, int width);
// Leading blanks and zeros removed, a zero before ":" or "." kept; a text of
// zeros keeps its last one.
std::string FNK(const xb::Value& v);
// Checks and normalises a typed time or duration in place.
bool ZFOK(std::string& time);
// The seven German letters translated between the character-set columns
// 1 (code page 850), 2 (code page 1252), 3 (7-bit German), 4 (case-free).
std::string CPK(int source, int target, std::string_view text);
// The first when greater (less) than the second, else the second; both of one
// kind (XbError(EG_ARG) otherwise). Texts compare exactly.
xb::Value CMAX(const xb::Value& a, const xb::Value& b);
xb::Value CMIN(const xb::Value& a, const xb::Value& b);
// A number typed with a point or a comma as decimal separator; error is set
// true (never false) when characters had to be dropped.
double cVal(std::string_view text, bool* error = nullptr);
// Date-and-time stamp "yyyymmddhhmm" (eight blanks for the empty date).
std::string DZS(xb::Date d, std::string_view time);
xb::Date D4DZS(std::string_view stamp);
std::string Z4DZS(std::string_view stamp);
// The lines of a text (cut at CR LF, wrapped at 250 characters), right-trimmed.
std::vector<std::string> C2A(std::string_view text);
// The lines of a text as the settings texts see them: cut at CR LF (a final
// CR LF opens no further line), a line over 250 characters wrapped after the
// last blank that keeps it within 250, or cut at 250 when it has none.
std::vector<std::string> splitLines250(std::string_view text);
// The characters with these codes.
std::string AN2STR(const xb::Array& codes);
// Upper-case hexadecimal, padded with "0" to digits (never cut).
std::string N2H(double n, int digits = 0);
// Value of an upper-case hexadecimal text; other characters count 0.
double H2N(std::string_view text);
std::string SEPSTR(std::string_view list, long n, std::string_view sep = ",");
long SEPPOS(std::string_view item, std::string_view list, std::string_view sep = ",");
long HKPOS(std::string_view caption);
std::string HOTKEY(std::string_view caption);
std::string HKEXT(std::string_view caption);
std::string GETTAG(std::string_view tag, std::string_view text);

namespace common {
// Makes the text and number helpers callable by name. Idempotent.
void registerTextFunctions();
}  // namespace common

}  // namespace pyx

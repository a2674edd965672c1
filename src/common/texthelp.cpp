/*
 * Reshapes short texts and numbers for display, input and storage, and offers the same functions
 * to callers by name. The time helpers build on each other: padding and zero filling meet in DFK,
 * while LFK strips zeros through FNK. ZFOK stands apart as the checker of typed input and rewrites
 * its argument. Positions from the x:: text functions count from one with zero for "not found",
 * while those from find count from zero, so the two styles must not be mixed. The table near the
 * end wraps each helper for untyped argument lists, and registerTextFunctions hands its rows to
 * the xbase layer.
 */
#include "common/texthelp.h"

#include <algorithm>
#include <cmath>

#include "platform/xbase/dates.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"

namespace pyx {

namespace {
namespace x = xb;

// Pads on the left without ever cutting: a value wider than the field shows whole.
std::string padLeft(std::string_view s, int width, char fill) {
    // The sign is tested before the cast, because a negative width turned into size_t would be
    // huge. DFK can pass -1 here when its own width is 0.
    if (width < 0 || s.size() >= size_t(width)) return std::string(s);
    return std::string(size_t(width) - s.size(), fill) + std::string(s);
}

// Gives LFK and FNK one text form for both kinds of input; a value that is neither number nor text
// ends in argError.
std::string asTimeText(const x::Value& v) {
    if (v.isNum()) return x::str(v);
    if (v.isText()) return v.str();
    x::argError("time text");
}

// CPK picks the columns by source - 1 and target - 1. Row order matters: 225, 229 and 239 each
// stand twice in the last column, and the earlier row wins when translating from it.
constexpr unsigned char kCharsets[7][4] = {
    {225, 223, 126, 226},  // ß
    {142, 196, 91, 225},   // Ä
    {153, 214, 92, 239},   // Ö
    {154, 220, 93, 229},   // Ü
    {132, 228, 123, 225},  // ä
    {148, 246, 124, 239},  // ö
    {129, 252, 125, 229},  // ü
};
}  // namespace

std::string KL1(std::string_view s) {
    std::string out(s);
    // The cast keeps codes above 127 from reaching lowerChar as negative numbers where char is
    // signed.
    if (!out.empty()) out[0] = char(x::lowerChar((unsigned char)out[0]));
    return out;
}

std::string BREIT(std::string_view s) {
    if (s.size() < 2) return std::string(s);
    std::string out;
    out.reserve(s.size() * 2);
    for (size_t i = 0; i < s.size(); ++i) {
        if (i) out += ' ';
        out += s[i];
    }
    return out;
}

// The number is set in a field of 19 without decimals and the padding is then removed, so 7 gives
// "7".
std::string RIS(double n) { return x::ltrim(x::str(n, 19, 0)); }

std::string DSFS(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

std::string CST0(std::string_view s) {
    std::string out(s);
    std::replace(out.begin(), out.end(), ' ', '0');
    return out;
}

std::string CSTS(std::string_view text, std::string_view search, std::string_view repl) {
    if (search.empty()) return std::string(text);
    // One pass also covers a replacement equal to the search, which would otherwise be found again
    // at the same place for good.
    if (repl.find(search) != std::string_view::npos) return x::strtran(text, search, repl);
    std::string out(text);
    // Text before a replacement held no occurrence, so a new one can begin at
    // most len(search) - 1 characters before the replacement: search from there.
    // A guard against rewritings that would run away all the same.
    const size_t maxSize = 64 * (text.size() + repl.size()) + 65536;
    size_t from = 0;
    // If either limit ends the loop, the text is returned as rewritten so far.
    for (long passes = 0; passes < 10000000 && out.size() <= maxSize; ++passes) {
        size_t p = out.find(search, from);
        if (p == std::string::npos) break;
        out.replace(p, search.size(), repl);
        // Stepping back finds matches formed across the seam. With search "ab" and an empty
        // replacement, "aabb" is cut at 1 to "ab", from becomes 0, and the next pass leaves "".
        // The subtraction cannot wrap, since an empty search has returned already.
        from = p >= search.size() - 1 ? p - (search.size() - 1) : 0;
    }
    return out;
}

// The caseless branch searches an upper-case shadow of the text and makes each change in both
// copies. The positions agree only as long as x::upper keeps the length of a text.
std::string rSwS(std::string_view text, std::string_view search, std::string_view repl, bool ignoreCase) {
    if (search.empty()) return std::string(text);
    if (!ignoreCase) return x::strtran(text, search, repl);
    std::string out(text);
    std::string up = x::upper(text);
    const std::string s = x::upper(search);
    const std::string r = x::upper(repl);
    size_t from = 0;
    for (;;) {
        size_t p = up.find(s, from);
        if (p == std::string::npos) break;
        out.replace(p, search.size(), repl);
        up.replace(p, search.size(), r);
        // Continues behind the inserted text, so a replacement that holds the search is not
        // replaced again and the loop ends.
        from = p + repl.size();
    }
    return out;
}

// Treats set as single characters, not as a suffix: "a;b; ;" with the set "; " gives "a;b". An
// empty set removes nothing.
std::string REMENDCHR(std::string_view text, std::string_view set) {
    size_t n = text.size();
    while (n > 0 && set.find(text[n - 1]) != std::string_view::npos) --n;
    return std::string(text.substr(0, n));
}

// Codes are compared unsigned, so letters above 127 stay. CR and LF go too, which joins lines with
// nothing between them.
std::string REMCTRLCHR(std::string_view text) {
    std::string out;
    for (char c : text)
        if ((unsigned char)c >= 32) out += c;
    return out;
}

bool ZFMT(std::string_view text) { return text.find(':') != std::string_view::npos; }

std::string ZFK(std::string_view time) { return DFK(time, 5); }

std::string DFK(std::string_view time, int width) {
    size_t minus = time.find('-');
    // The sign is set in front of the zeros and takes one place of the width: "-1:30" at width 6
    // pads "1:30" to "01:30" and gives "-01:30". Anything before the minus is dropped, leading
    // blanks included.
    if (minus != std::string_view::npos) return "-" + padLeft(time.substr(minus + 1), width - 1, '0');
    // Padding with blanks first lets CST0 fill the blanks inside the time as well: " 8: 5" becomes
    // "08:05".
    return CST0(padLeft(time, width, ' '));
}

std::string LFK(const x::Value& v, int width) {
    std::string text = asTimeText(v);
    // Blanking the zeros in a copy shows whether anything but a separator is left. "00:00" leaves
    // ":" and is shown as that alone, "0" leaves nothing and gives a blank field, while "0:05"
    // keeps its 5 and goes on to FNK.
    std::string zeroFree = text;
    std::replace(zeroFree.begin(), zeroFree.end(), '0', ' ');
    std::string core = x::alltrim(zeroFree);
    if (core.empty() || (core.size() == 1 && !x::isDigitChar((unsigned char)core[0])))
        return padLeft(x::ltrim(zeroFree), width, ' ');
    return padLeft(FNK(x::Value(text)), width, ' ');
}

// Stops before the last character and before a zero that precedes a separator: "008:30" gives
// "8:30", "00:30" gives "0:30" and "000" gives "0".
std::string FNK(const x::Value& v) {
    std::string s = x::ltrim(asTimeText(v));
    size_t i = 0;
    while (i + 1 < s.size() && s[i] == '0' && s[i + 1] != ':' && s[i + 1] != '.') ++i;
    return s.substr(i);
}

// The text is rewritten on failure too, as "0:00", so a caller who needs the typed input must keep
// a copy. The old length is the field width: " 8:5 " comes back as " 8:05".
bool ZFOK(std::string& time) {
    const size_t len = time.size();
    const long colon = x::at(":", time);
    // Without a colon the position is 0, so the first two characters are read as minutes: "45   "
    // becomes " 0:45".
    double minutes = x::val(x::substr(time, colon + 1, 2));
    // Minutes 0 to 59, and whole numbers on both sides ("8:-5" or "8.5:30" are no times).
    bool ok = minutes >= 0 && minutes < 60 && minutes == std::trunc(minutes);
    std::string fresh;
    if (ok) {
        double hours = colon > 1 ? x::val(x::left(time, colon - 1)) : 0.0;
        if (hours != std::trunc(hours)) ok = false;
        long minus = x::at("-", time);
        // The hours of "-0:30" read as 0 and lose their sign, so the minus is looked up in the
        // text. It must stand before the colon with at least one character between them.
        bool negative = colon > 0 && minus > 0 && minus < colon - 1;
        // Holds the time as hours with the minutes in the two decimals, so that str formats both
        // at once. Minutes must move away from zero with the hours: -1:30 is -1 - 0.30 = -1.30,
        // which prints as "-1:30".
        double value;
        if (hours > 0 || (hours == 0 && !negative))
            value = hours + minutes / 100;
        else if (hours == 0)
            value = -(minutes / 100);
        else
            value = hours - minutes / 100;
        fresh = x::strtran(x::ltrim(x::str(value, 30, 2)), ".", ":");
        if (fresh.size() > len) ok = false;
    }
    // A text too short for "0:00" gets it whole rather than a cut, unreadable time.
    time = padLeft(ok ? fresh : std::string("0:00"), int(len), ' ');
    return ok;
}

std::string CPK(int source, int target, std::string_view text) {
    std::string out(text);
    // An unknown column leaves the text as it is and keeps the row index below within its four
    // entries.
    if (source < 1 || source > 4 || target < 1 || target > 4) return out;
    for (char& c : out) {
        for (const auto& row : kCharsets) {
            if (row[source - 1] == (unsigned char)c) {
                c = char(row[target - 1]);
                // Ends at the first matching row, so a character is translated once and its new
                // code is not compared with later rows.
                break;
            }
        }
    }
    return out;
}

x::Value CMAX(const x::Value& a, const x::Value& b) { return x::compareValues(a, b, true) > 0 ? a : b; }
x::Value CMIN(const x::Value& a, const x::Value& b) { return x::compareValues(a, b, true) < 0 ? a : b; }

double cVal(std::string_view text, bool* error) {
    std::string s(text);
    // The last point or comma is taken as the decimal separator and earlier ones as grouping:
    // "1.234,5" becomes "1234.5", but "1,234" reads as 1.234.
    size_t sep = s.find_last_of(".,");
    if (sep != std::string::npos) {
        auto clean = [](std::string part) {
            part = x::alltrim(part);
            part.erase(std::remove_if(part.begin(), part.end(), [](char c) { return c == '.' || c == ','; }),
                       part.end());
            return part;
        };
        s = clean(s.substr(0, sep)) + "." + clean(s.substr(sep + 1));
    }
    std::string kept;
    for (char c : s) {
        if (c == '.' || c == '-' || (c >= '0' && c <= '9'))
            kept += c;
        else if (error)
            *error = true;
    }
    return x::val(kept);
}

// Takes hours from places 1 and 2 and minutes from 4 and 5, so time must be in the full "hh:mm"
// form that ZFK pads to; "08:30" adds "0830".
std::string DZS(x::Date d, std::string_view time) { return x::dtos(d) + x::substr(time, 1, 2) + x::substr(time, 4, 2); }

x::Date D4DZS(std::string_view stamp) { return x::stoDate(x::substr(stamp, 1, 8)); }

std::string Z4DZS(std::string_view stamp) { return x::substr(stamp, 9, 2) + ":" + x::substr(stamp, 11, 2); }

std::vector<std::string> splitLines250(std::string_view text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find("\r\n", i);
        std::string_view line = text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
        while (line.size() > 250) {
            size_t blank = line.substr(0, 250).rfind(' ');
            // The blank stays at the end of its piece, so the pieces joined again give the line
            // unchanged. A blank at index 240 makes a piece of 241 characters. The cut is at least
            // 1, so the loop always advances.
            size_t cut = blank == std::string_view::npos ? 250 : blank + 1;
            out.emplace_back(line.substr(0, cut));
            line.remove_prefix(cut);
        }
        out.emplace_back(line);
        if (end == std::string_view::npos) break;
        i = end + 2;
    }
    return out;
}

std::vector<std::string> C2A(std::string_view text) {
    std::vector<std::string> lines = splitLines250(text);
    // Trimming follows the wrapping, so the blank left at a wrap goes as well.
    for (auto& l : lines) l = x::rtrim(l);
    return lines;
}

std::string AN2STR(const x::Array& codes) {
    std::string out;
    for (const x::Value& v : codes) out += x::chr(long(v.num()));
    return out;
}

std::string N2H(double n, int digits) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    double v = std::trunc(std::fabs(n));
    std::string out;
    // Runs at least once, so 0 gives "0". The arithmetic stays in double, which lets values beyond
    // the int range through: 255 yields F, then F again.
    do {
        out.insert(out.begin(), kHex[int(std::fmod(v, 16))]);
        v = std::floor(v / 16);
    } while (v > 0);
    // Zeros are added before the sign, which therefore comes on top of digits: -10 with 4 digits
    // gives "-000A".
    if (digits > 0 && out.size() < size_t(digits)) out.insert(0, size_t(digits) - out.size(), '0');
    if (std::trunc(n) < 0) out.insert(out.begin(), '-');
    return out;
}

double H2N(std::string_view text) {
    // Starts at "1", so a digit is worth its index plus one, and "0" falls among the characters
    // that count nothing.
    static constexpr std::string_view kDigits = "123456789ABCDEF";
    double sum = 0, place = 1;
    for (size_t i = text.size(); i-- > 0;) {
        size_t p = kDigits.find(text[i]);
        if (p != std::string_view::npos) sum += double(p + 1) * place;
        // Moves up for unknown characters too, so they hold their place like a zero. "1A" is 10 +
        // 1 * 16 = 26.
        place *= 16;
    }
    return std::trunc(sum);
}

std::string SEPSTR(std::string_view list, long n, std::string_view sep) {
    if (n < 1) return {};
    if (sep.empty()) return n == 1 ? std::string(list) : std::string();
    size_t start = 0;
    for (long k = 1;; ++k) {
        size_t p = list.find(sep, start);
        // Tested before the missing separator, because the last item has none behind it. For
        // "a,b,c" and n = 2, start is 2 and p is 3, giving "b"; a higher n than there are items
        // gives "".
        if (k == n) return std::string(list.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
        if (p == std::string_view::npos) return {};
        start = p + sep.size();
    }
}

long SEPPOS(std::string_view item, std::string_view list, std::string_view sep) {
    if (item.empty()) return 0;
    size_t p = list.find(item);
    if (p == std::string_view::npos) return 0;
    size_t end = p + item.size();
    // The size test comes before the subtraction, which would wrap for an item nearer to the start
    // than one separator.
    bool startsOk = p == 0 || (!sep.empty() && p >= sep.size() && list.substr(p - sep.size(), sep.size()) == sep);
    bool endsOk = end == list.size() || (!sep.empty() && list.substr(end, sep.size()) == sep);
    if (!startsOk || !endsOk) return 0;
    // The position is one more than the number of separators before the item: "c" in "a,b,c" has
    // two and gives 3.
    long count = 1;
    if (!sep.empty())
        for (size_t q = list.find(sep); q != std::string_view::npos && q < p; q = list.find(sep, q + sep.size()))
            ++count;
    return count;
}

// The place of "~" is also the place its letter takes once HKEXT has removed the mark: 2 for
// "E~xit" and for the x in "Exit". Without a mark the first character counts, as in HOTKEY.
long HKPOS(std::string_view caption) { return std::max(1L, x::at("~", caption)); }

std::string HOTKEY(std::string_view caption) {
    long p = x::at("~", caption);
    return p == 0 ? x::left(caption, 1) : x::substr(caption, p + 1, 1);
}

std::string HKEXT(std::string_view caption) {
    long p = x::at("~", caption);
    return p == 0 ? std::string(caption) : x::stuff(caption, p, 1, "");
}

std::string GETTAG(std::string_view tag, std::string_view text) {
    std::string open = "<" + std::string(tag) + ">";
    std::string close = "</" + std::string(tag) + ">";
    size_t p = text.find(open);
    if (p == std::string_view::npos) return {};
    size_t start = p + open.size();
    // Searching from behind the opening tag ignores a closing tag that stands earlier. The first
    // one after it ends the content, even when the same tag is nested inside.
    size_t q = text.find(close, start);
    if (q == std::string_view::npos) return {};
    return std::string(text.substr(start, q - start));
}

// ---- By name ----------------------------------------------------------------
namespace {
using Args = std::vector<x::Value>;
using x::Value;

const std::string& txt(Args& a, size_t i, const char* fn) { return x::textArg(a, i, fn); }
// The result of numArg is dropped, as the call serves only as a check. Clamping comes before the
// cast, so a huge number cannot overflow int or ask for an enormous padded text.
int num(Args& a, size_t i, const char* fn) {
    x::numArg(a, i, fn);
    return int(std::clamp(x::intArg(a, i, fn, 0), -100000L, 100000L));
}
// The separator of SEPSTR and SEPPOS: "," unless a text is given.
std::string separator(Args& a, size_t i) {
    const Value& v = x::argOrNil(a, i);
    return v.isText() ? v.str() : std::string(",");
}
Value textArray(const std::vector<std::string>& lines) {
    x::Array arr;
    arr.reserve(lines.size());
    for (const auto& l : lines) arr.emplace_back(l);
    return Value::array(std::move(arr));
}

struct Entry {
    const char* name;
    x::NativeFn fn;
};
// A new row is all it takes to make a helper callable by name. Arguments count from zero, and the
// ZFOK and cVal rows also write back into the list.
const Entry kText[] = {
    {"KL1", [](Args& a) { return Value(KL1(txt(a, 0, "KL1"))); }},
    {"BREIT", [](Args& a) { return Value(BREIT(txt(a, 0, "BREIT"))); }},
    {"RIS", [](Args& a) { return Value(RIS(x::numArg(a, 0, "RIS"))); }},
    {"DSFS", [](Args& a) { return Value(DSFS(txt(a, 0, "DSFS"))); }},
    {"CST0", [](Args& a) { return Value(CST0(txt(a, 0, "CST0"))); }},
    {"CSTS", [](Args& a) { return Value(CSTS(txt(a, 0, "CSTS"), txt(a, 1, "CSTS"), txt(a, 2, "CSTS"))); }},
    {"rSwS",
     [](Args& a) {
         return Value(rSwS(txt(a, 0, "rSwS"), txt(a, 1, "rSwS"), txt(a, 2, "rSwS"), x::argOrNil(a, 3).logical()));
     }},
    {"REMENDCHR", [](Args& a) { return Value(REMENDCHR(txt(a, 0, "REMENDCHR"), txt(a, 1, "REMENDCHR"))); }},
    {"REMCTRLCHR", [](Args& a) { return Value(REMCTRLCHR(txt(a, 0, "REMCTRLCHR"))); }},
    {"ZFMT", [](Args& a) { return Value(ZFMT(txt(a, 0, "ZFMT"))); }},
    {"ZFK", [](Args& a) { return Value(ZFK(txt(a, 0, "ZFK"))); }},
    {"DFK", [](Args& a) { return Value(DFK(txt(a, 0, "DFK"), num(a, 1, "DFK"))); }},
    {"LFK", [](Args& a) { return Value(LFK(x::argOrNil(a, 0), num(a, 1, "LFK"))); }},
    {"FNK", [](Args& a) { return Value(FNK(x::argOrNil(a, 0))); }},
    {"ZFOK",
     [](Args& a) {
         // A copy, since ZFOK changes its text in place and the argument is reached through a
         // const reference.
         std::string t = txt(a, 0, "ZFOK");
         bool ok = ZFOK(t);
         a[0] = Value(std::move(t));  // passed by reference
         return Value(ok);
     }},
    {"CPK", [](Args& a) { return Value(CPK(num(a, 0, "CPK"), num(a, 1, "CPK"), txt(a, 2, "CPK"))); }},
    {"CMAX", [](Args& a) { return CMAX(x::argOrNil(a, 0), x::argOrNil(a, 1)); }},
    {"CMIN", [](Args& a) { return CMIN(x::argOrNil(a, 0), x::argOrNil(a, 1)); }},
    {"cVal",
     [](Args& a) {
         bool dropped = false;
         double v = cVal(txt(a, 0, "cVal"), &dropped);
         // The size test lets callers leave out the flag; without it the write could go past the
         // end of the list.
         if (dropped && a.size() > 1) a[1] = Value(true);  // set only, never cleared
         return Value(v);
     }},
    {"DZS", [](Args& a) { return Value(DZS(x::dateArg(a, 0, "DZS"), txt(a, 1, "DZS"))); }},
    {"D4DZS", [](Args& a) { return Value(D4DZS(txt(a, 0, "D4DZS"))); }},
    {"Z4DZS", [](Args& a) { return Value(Z4DZS(txt(a, 0, "Z4DZS"))); }},
    {"C2A", [](Args& a) { return textArray(C2A(txt(a, 0, "C2A"))); }},
    {"AN2STR",
     [](Args& a) {
         const Value& v = x::argOrNil(a, 0);
         // An array value may carry no array behind it, so the pointer is tested before it is
         // dereferenced below.
         if (!v.isArray() || !v.arr()) x::argError("AN2STR");
         return Value(AN2STR(*v.arr()));
     }},
    {"N2H",
     [](Args& a) {
         const Value& d = x::argOrNil(a, 1);
         // A width that is missing or not a number counts as 0, which means no padding.
         return Value(N2H(x::numArg(a, 0, "N2H"), d.isNum() ? num(a, 1, "N2H") : 0));
     }},
    {"H2N", [](Args& a) { return Value(H2N(txt(a, 0, "H2N"))); }},
    {"SEPSTR",
     [](Args& a) {
         return Value(SEPSTR(txt(a, 0, "SEPSTR"), x::intArg(a, 1, "SEPSTR", 0), separator(a, 2)));
     }},
    {"SEPPOS",
     [](Args& a) { return Value(int64_t(SEPPOS(txt(a, 0, "SEPPOS"), txt(a, 1, "SEPPOS"), separator(a, 2)))); }},
    {"HKPOS", [](Args& a) { return Value(int64_t(HKPOS(txt(a, 0, "HKPOS")))); }},
    {"HOTKEY", [](Args& a) { return Value(HOTKEY(txt(a, 0, "HOTKEY"))); }},
    {"HKEXT", [](Args& a) { return Value(HKEXT(txt(a, 0, "HKEXT"))); }},
    {"GETTAG", [](Args& a) { return Value(GETTAG(txt(a, 0, "GETTAG"), txt(a, 1, "GETTAG"))); }},
};
}  // namespace

namespace common {
void registerTextFunctions() {
    for (const Entry& e : kText) x::registerFunction(e.name, e.fn);
}
}  // namespace common

}  // namespace pyx

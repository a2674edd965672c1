/*
 * Implements the number, text and comparison functions behind stored expressions, together with
 * the helpers native functions use to read their arguments. Text is handled as single bytes of
 * code page 850, with case taken from tables built on first use. Number output passes through
 * roundHalfAway before any digits are made, so str and transform round alike. Character positions
 * count from 1, with 0 for not found, and lengths out of range are clamped rather than refused.
 * Wrong argument types end in argError, which throws.
 */
#include "platform/xbase/rtl.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/functions.h"

namespace pyx::xb {

namespace {
// Each thread has its own setting, off at the start.
thread_local bool tExact = false;

// Maps each byte to its capital and small form. Bytes without a partner map to themselves, so
// conversion can run over any text. Small e acute, byte 0x82, is U+00E9; minus 0x20 gives U+00C9,
// which is byte 0x90, and the two are entered as a pair.
struct CaseTables {
    std::array<unsigned char, 256> up{};
    std::array<unsigned char, 256> low{};
    std::array<bool, 256> alpha{};
    CaseTables() {
        for (int c = 0; c < 256; ++c) {
            up[c] = low[c] = (unsigned char)c;
        }
        for (int c = 'a'; c <= 'z'; ++c) {
            up[c] = (unsigned char)(c - 32);
            low[c - 32] = (unsigned char)c;
        }
        // Latin-1 letters: small U+00E0..U+00FE (but U+00F7) pair with U+00C0..U+00DE.
        for (int c = 0x80; c < 256; ++c) {
            char32_t u = cp850ToUnicode((unsigned char)c);
            // U+00F7 is the division sign; subtracting 0x20 would pair it with the multiplication
            // sign.
            if (u >= 0xE0 && u <= 0xFE && u != 0xF7) {
                int big = unicodeToCp850(u - 0x20);
                if (big >= 0) {
                    up[c] = (unsigned char)big;
                    low[big] = (unsigned char)c;
                }
            }
        }
        // A byte is a letter when either table changes it.
        for (int c = 0; c < 256; ++c) alpha[c] = up[c] != c || low[c] != c;
        alpha[0xE1] = true;  // sharp s has no capital in this code page
    }
};
const CaseTables& caseTables() {
    static const CaseTables t;
    return t;
}

// Turns a signed count into a size from 0 to max, so negative counts act as 0.
size_t clampSize(long n, size_t max) {
    if (n <= 0) return 0;
    return size_t(n) > max ? max : size_t(n);
}

bool isIntegral(double v) { return std::isfinite(v) && v == std::trunc(v); }

// Digits of |r| (already rounded) with dec decimals, without sign: "1234.50".
std::string formatDigits(double r, int dec) {
    r = std::fabs(r);
    if (dec < 0) dec = 0;
    if (dec > 100) dec = 100;
    // Large enough for the longest case: 309 integer digits, the point and 100 decimals.
    char buf[512];
    std::to_chars_result res;
    // Below 1e18 the value fits an unsigned long long, so the cast is defined; it drops nothing,
    // as r is already rounded.
    if (dec == 0 && r < 1e18)
        res = std::to_chars(buf, buf + sizeof buf, (unsigned long long)r);
    else
        res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, dec);
    return std::string(buf, res.ec == std::errc() ? res.ptr : buf);
}

// Rounds first because to_chars goes by the exact binary value: 1.005 is stored slightly below the
// half and would come out as "1.00" instead of "1.01".
std::string plainDigits(double v, int dec) { return formatDigits(roundHalfAway(v, dec), dec); }
}  // namespace

bool exactSetting() { return tExact; }
void setExact(bool on) { tExact = on; }

// ---- Numbers ---------------------------------------------------------------
double roundHalfAway(double v, int dec) {
    if (!std::isfinite(v)) return v;
    // Keeps the power of ten finite and above zero, since it is used as a divisor below.
    if (dec > 300) dec = 300;
    if (dec < -300) dec = -300;
    static constexpr double kPow[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
    // Negative zero becomes plain zero here and at the end, so no caller sees a signed zero.
    if (dec == 0 && v == std::trunc(v)) return v == 0 ? 0.0 : v;
    // A negative dec rounds places before the point: 1250 with -2 scales to 12.5, rounds to 13 and
    // comes back as 1300.
    double p = dec >= 0 && dec <= 12 ? kPow[dec] : std::pow(10.0, dec);
    double y = v * p;
    // When scaling overflows, the number is so large that it has no decimals to round.
    if (!std::isfinite(y)) return v;
    // A decimal half that binary could not hold exactly (1.005) still rounds up.
    double t = std::trunc(y);
    double frac = std::fabs(y - t);
    // The tolerance follows the size of y, as the binary error does, and is capped so that large
    // numbers do not treat other fractions as a half. For 1.005 with 2 decimals, y is just under
    // 100.5 and within tolerance, so t moves from 100 to 101.
    double tol = std::min(std::fabs(y) * 16 * DBL_EPSILON, 1e-3);
    double r = std::fabs(frac - 0.5) <= tol ? t + std::copysign(1.0, y) : std::round(y);
    r /= p;
    return r == 0 ? 0.0 : r;
}

double intPart(double v) {
    double r = std::trunc(v);
    return r == 0 ? 0.0 : r;
}

// The result takes the sign of the divisor: -7 by 3 gives 2, and 7 by -3 gives -2. A zero divisor
// returns a unchanged.
double xbMod(double a, double b) {
    if (b == 0) return a;
    double r = std::fmod(a, b);
    if (r != 0 && ((r < 0) != (b < 0))) r += b;
    return r;
}

// A negative dec means not given: whole numbers then show none and others two. So 1234.5 gets 2
// decimals and width 13, 10 plus the point and decimals. Only this default width grows for long
// numbers; a width carried by the number is kept even if too small.
void defaultWidth(const Number& n, int& width, int& dec) {
    dec = n.dec >= 0 ? n.dec : (isIntegral(n.v) ? 0 : 2);
    if (n.width > 0) {
        width = n.width;
        return;
    }
    width = 10 + (dec > 0 ? dec + 1 : 0);
    int needed = int(plainDigits(n.v, dec).size()) + (n.v < 0 ? 1 : 0);
    if (needed > width) width = needed;
}

// Right-aligns in width, or in the default width when width is below 1. -3.14159 with 6 and 2
// gives " -3.14"; with width 4 the five characters do not fit and the result is "****".
std::string str(double v, int width, int dec) {
    if (width < 1) {
        int w = 0, d = 0;
        defaultWidth(Number{v, -1, int16_t(dec < 0 ? -1 : dec)}, w, d);
        width = w;
        dec = d;
    }
    if (dec < 0) dec = 0;
    if (!std::isfinite(v)) return std::string(size_t(width), '*');
    double r = roundHalfAway(v, dec);
    std::string digits = formatDigits(r, dec);
    // The sign comes from the rounded value, so -0.001 with 2 decimals prints as 0.00 without a
    // minus.
    size_t len = digits.size() + (r < 0 ? 1 : 0);
    if (len > size_t(width)) return std::string(size_t(width), '*');
    std::string s(size_t(width) - len, ' ');
    if (r < 0) s += '-';
    s += digits;
    return s;
}

std::string str(const Value& n) {
    if (!n.isNum()) argError("STR");
    int w = 0, d = 0;
    defaultWidth(n.numInfo(), w, d);
    return str(n.num(), w, d);
}

// A width alone means no decimals: 2.5 is shown as 3.
std::string str(const Value& n, int width) {
    if (!n.isNum()) argError("STR");
    return str(n.num(), width, 0);
}

std::string str(const Value& n, int width, int dec) {
    if (!n.isNum()) argError("STR");
    return str(n.num(), width, dec);
}

// Reads the longest leading number and ignores the rest: "12.50abc" gives 12.5 with 2 decimals.
// Exponents are not read, so "1e5" gives 1.
double val(std::string_view s, int* decimals) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::string num;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) num += s[i++];
    size_t digits = 0;
    int dec = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') num += s[i++], ++digits;
    if (i < s.size() && s[i] == '.') {
        num += s[i++];
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') num += s[i++], ++digits, ++dec;
    }
    if (decimals) *decimals = dec;
    // Covers a lone sign or point as well as empty text.
    if (digits == 0) return 0.0;
    double r = std::strtod(num.c_str(), nullptr);
    return r == 0 ? 0.0 : r;
}

Value valValue(std::string_view s) {
    int dec = 0;
    double v = val(s, &dec);
    // Hands on the number of decimals read, so trailing zeros of the text still count.
    return Value::number(v, -1, dec);
}

namespace {
// With a template, digits are laid over a copy of it: integer places are filled leftwards from the
// point, decimals rightwards, then the sign is placed. Without one, the text is that of str.
std::string transformNumber(double v, std::string_view functions, std::string_view tmpl) {
    bool zeroBlank = functions.find_first_of("Zz") != std::string_view::npos;
    bool european = functions.find_first_of("Ee") != std::string_view::npos;
    bool plain = functions.find_first_of("Nn") != std::string_view::npos;
    bool leftAlign = functions.find_first_of("Bb") != std::string_view::npos;

    std::string out;
    if (tmpl.empty()) {
        out = str(Value(v));
        if (plain || leftAlign) out = ltrim(out);
        // Pads back to the width it had before trimming, so the column keeps its size.
        if (leftAlign) out = padr(out, long(str(Value(v)).size()));
    } else {
        size_t point = tmpl.find('.');
        // The number of places after the point decides the rounding.
        int dec = 0;
        if (point != std::string_view::npos)
            for (size_t k = point + 1; k < tmpl.size(); ++k)
                if (tmpl[k] == '9' || tmpl[k] == '#') ++dec;
        double r = roundHalfAway(v, dec);
        std::string digits = plainDigits(v, dec);
        size_t dp = digits.find('.');
        std::string intDigits = digits.substr(0, dp);
        std::string fracDigits = dp == std::string::npos ? std::string() : digits.substr(dp + 1);
        if (intDigits == "0") intDigits.clear();  // shown only in the place before the point

        out.assign(tmpl.begin(), tmpl.end());
        size_t intEnd = point == std::string_view::npos ? tmpl.size() : point;
        bool overflow = false;
        // Integer places, right to left.
        long next = long(intDigits.size()) - 1;
        long leftmost = -1;
        bool anyPlace = false;
        // For 1234.5 in "99,999.99" the digits 4, 3 and 2 go in, the comma stays because the 1 is
        // still to come, and the first place turns blank: " 1,234.50".
        for (long k = long(intEnd) - 1; k >= 0; --k) {
            char t = tmpl[size_t(k)];
            if (t == '9' || t == '#') {
                if (next >= 0) {
                    out[size_t(k)] = intDigits[size_t(next--)];
                    leftmost = k;
                } else if (!anyPlace && intDigits.empty()) {
                    // Reached only for values below one, at the place nearest the point: 0.5 in
                    // "99.99" gives " 0.50".
                    out[size_t(k)] = '0';
                    leftmost = k;
                } else {
                    out[size_t(k)] = ' ';
                }
                anyPlace = true;
            } else if (t == ',') {
                // A comma with no digit left of it is blanked: 12 in "9,999" gives three blanks
                // and 12.
                out[size_t(k)] = next >= 0 ? ',' : ' ';
            }
        }
        // Digits left over mean the template is too narrow.
        if (next >= 0) overflow = true;
        // Decimal places, left to right.
        size_t f = 0;
        if (point != std::string_view::npos)
            for (size_t k = point + 1; k < tmpl.size(); ++k)
                if (tmpl[k] == '9' || tmpl[k] == '#') out[k] = f < fracDigits.size() ? fracDigits[f++] : '0';
        // -12 in "9999" becomes " -12", while -1234 leaves no free place and overflows.
        if (r < 0 && !overflow) {
            // The sign goes into the free place just left of the first digit.
            if (leftmost > 0 && out[size_t(leftmost) - 1] == ' ')
                out[size_t(leftmost) - 1] = '-';
            else
                overflow = true;
        }
        // Stars replace everything but the point, commas included: "999.99" becomes "***.**".
        if (overflow)
            for (size_t k = 0; k < out.size(); ++k)
                if (k != point) out[k] = '*';
        if (plain) out = ltrim(out);
        if (leftAlign) out = padr(ltrim(out), long(out.size()));
    }
    // Tests the value, not the digits shown: 0.001 in "9.99" is not blanked although it prints as
    // 0.00.
    if (zeroBlank && roundHalfAway(v, 15) == 0) return std::string(out.size(), ' ');
    // Swapped last, since the steps above look for the point as '.'; "1,234.50" turns into
    // "1.234,50".
    if (european)
        for (char& c : out) c = c == '.' ? ',' : c == ',' ? '.' : c;
    return out;
}

// Copies text through the template, where any character that is not a place is a literal. With R
// literals are inserted: "12345" in "99-999" gives "12-345". Without it each literal uses up a
// character of the text, giving "12-45" and a blank. Text beyond the template is dropped.
std::string transformText(std::string_view s, std::string_view functions, std::string_view tmpl) {
    bool allUpper = functions.find('!') != std::string_view::npos;
    bool insert = functions.find_first_of("Rr") != std::string_view::npos;
    std::string out;
    if (tmpl.empty()) {
        out.assign(s.begin(), s.end());
    } else {
        size_t i = 0;
        for (char t : tmpl) {
            bool place = t == '!' || t == 'X' || t == 'x' || t == 'A' || t == 'a' || t == 'N' || t == 'n' ||
                         t == '9' || t == '#' || t == 'L' || t == 'l' || t == 'Y' || t == 'y';
            if (place) {
                // Places beyond the end of the text are filled with blanks.
                unsigned char c = i < s.size() ? (unsigned char)s[i] : ' ';
                ++i;
                out += char(t == '!' ? upperChar(c) : c);
            } else {
                out += t;
                if (!insert) ++i;
            }
        }
    }
    return allUpper ? upper(out) : out;
}
}  // namespace

std::string transform(const Value& v, std::string_view picture) {
    std::string_view functions, tmpl = picture;
    // Functions run from the '@' to the first blank: "@R 99-999" splits into "R" and "99-999".
    // With no blank the whole picture is functions and the template is empty.
    if (!picture.empty() && picture[0] == '@') {
        size_t blank = picture.find(' ');
        functions = picture.substr(1, blank == std::string_view::npos ? std::string_view::npos : blank - 1);
        tmpl = blank == std::string_view::npos ? std::string_view() : picture.substr(blank + 1);
    }
    switch (v.type()) {
        case Type::Numeric: return transformNumber(v.num(), functions, tmpl);
        case Type::Character:
        case Type::Memo: return transformText(v.str(), functions, tmpl);
        // The picture has no effect on dates.
        case Type::Date: return dtoc(v.date());
        case Type::Logical:
            if (tmpl.find_first_of("Yy") != std::string_view::npos) return v.logical() ? "Y" : "N";
            return v.logical() ? "T" : "F";
        default: return {};
    }
}

// ---- Texts -------------------------------------------------------------------
unsigned char upperChar(unsigned char c) { return caseTables().up[c]; }
unsigned char lowerChar(unsigned char c) { return caseTables().low[c]; }

std::string upper(std::string_view s) {
    const auto& t = caseTables().up;
    std::string out(s);
    for (char& c : out) c = char(t[(unsigned char)c]);
    return out;
}

std::string lower(std::string_view s) {
    const auto& t = caseTables().low;
    std::string out(s);
    for (char& c : out) c = char(t[(unsigned char)c]);
    return out;
}

bool isAlphaChar(unsigned char c) { return caseTables().alpha[c]; }
bool isDigitChar(unsigned char c) { return c >= '0' && c <= '9'; }
// Capital means having a different small form, so the sharp s is a letter but neither capital nor
// small.
bool isUpperChar(unsigned char c) { return caseTables().low[c] != c; }
bool isLowerChar(unsigned char c) { return caseTables().up[c] != c; }

// A negative start counts from the end: -2 in "ABCDE" becomes 4, so two characters from there are
// "DE". One reaching before the beginning is moved to 1 without shortening count.
std::string substr(std::string_view s, long start, long count) {
    long n = long(s.size());
    if (start == 0) start = 1;
    if (start < 0) start = n + start + 1;
    if (start < 1) start = 1;  // before the beginning: from the first character
    if (start > n || count <= 0) return {};
    return std::string(s.substr(size_t(start - 1), clampSize(count, s.size() - size_t(start - 1))));
}

std::string left(std::string_view s, long n) { return std::string(s.substr(0, clampSize(n, s.size()))); }

std::string right(std::string_view s, long n) {
    // Clamped to the length, so the subtraction below cannot wrap.
    size_t k = clampSize(n, s.size());
    return std::string(s.substr(s.size() - k));
}

std::string ltrim(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return std::string(s.substr(i));
}

std::string rtrim(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return std::string(s.substr(0, n));
}

std::string alltrim(std::string_view s) { return ltrim(rtrim(s)); }

// Text longer than n keeps its first n characters, here as in padr and padc: "12345" to 3 gives
// "123".
std::string padl(std::string_view s, long n, char fill) {
    size_t w = clampSize(n, SIZE_MAX);
    if (s.size() >= w) return std::string(s.substr(0, w));
    return std::string(w - s.size(), fill) + std::string(s);
}

std::string padr(std::string_view s, long n, char fill) {
    size_t w = clampSize(n, SIZE_MAX);
    if (s.size() >= w) return std::string(s.substr(0, w));
    return std::string(s) + std::string(w - s.size(), fill);
}

std::string padc(std::string_view s, long n, char fill) {
    size_t w = clampSize(n, SIZE_MAX);
    if (s.size() >= w) return std::string(s.substr(0, w));
    // An odd remainder goes to the right: "AB" to 5 gets one fill before and two after.
    size_t l = (w - s.size()) / 2;
    return std::string(l, fill) + std::string(s) + std::string(w - s.size() - l, fill);
}

// The result counts from the beginning of s, not from start. An empty search text is never found.
long at(std::string_view search, std::string_view s, long start) {
    if (search.empty()) return 0;
    if (start < 1) start = 1;
    if (size_t(start - 1) > s.size()) return 0;
    size_t p = s.find(search, size_t(start - 1));
    return p == std::string_view::npos ? 0 : long(p) + 1;
}

long rat(std::string_view search, std::string_view s) {
    if (search.empty()) return 0;
    size_t p = s.rfind(search);
    return p == std::string_view::npos ? 0 : long(p) + 1;
}

// first is the occurrence at which replacing begins and a negative count sets no limit. Replacing
// "a" by "b" in "aaaa" with first 2 and count 2 gives "abba".
std::string strtran(std::string_view s, std::string_view search, std::string_view repl, long first, long count) {
    if (search.empty() || count == 0) return std::string(s);
    if (first < 1) first = 1;
    std::string out;
    out.reserve(s.size());
    long seen = 0, done = 0;
    size_t i = 0;
    while (i < s.size()) {
        size_t p = s.find(search, i);
        if (p == std::string_view::npos) break;
        ++seen;
        out.append(s.substr(i, p - i));
        if (seen >= first && (count < 0 || done < count)) {
            out.append(repl);
            ++done;
        } else {
            out.append(search);
        }
        // Goes on behind the match in the source, so replacement text is not searched again.
        i = p + search.size();
    }
    out.append(s.substr(std::min(i, s.size())));
    return out;
}

std::string replicate(std::string_view s, long n) {
    std::string out;
    if (n <= 0 || s.empty()) return out;
    out.reserve(s.size() * size_t(n));
    for (long k = 0; k < n; ++k) out.append(s);
    return out;
}

std::string space(long n) { return std::string(clampSize(n, SIZE_MAX >> 1), ' '); }

// A start past the end appends ins, and del is cut to what is left. "ABCDE" with start 2, del 3
// and "x" gives "AxE".
std::string stuff(std::string_view s, long start, long del, std::string_view ins) {
    size_t p = start < 1 ? 0 : std::min(size_t(start - 1), s.size());
    size_t d = clampSize(del, s.size() - p);
    std::string out(s.substr(0, p));
    out.append(ins);
    out.append(s.substr(p + d));
    return out;
}

// Only the low byte counts: 321 gives the same character as 65.
std::string chr(long code) { return std::string(1, char((unsigned char)(code & 0xFF))); }

int asc(std::string_view s) { return s.empty() ? 0 : int((unsigned char)s[0]); }

// ---- Values ------------------------------------------------------------------
std::string toText(const Value& v) {
    switch (v.type()) {
        case Type::Character:
        case Type::Memo: return v.str();
        case Type::Numeric: return ltrim(str(v));
        case Type::Date: return dtoc(v.date());
        case Type::Logical: return v.logical() ? ".T." : ".F.";
        case Type::Nil: return "NIL";
        case Type::Array: return "{...}";
        case Type::Block: return "{||...}";
    }
    return {};
}

int compareText(std::string_view a, std::string_view b, bool exactOp) {
    return compareText(a, b, exactOp, tExact);
}

// Returns -1, 0 or 1. In the inexact case the operands are not interchangeable: "ABC" against "AB"
// is 0, but "AB" against "ABC" is -1, and an empty right side equals any text. exactOp turns off
// both this and the trimming of blanks.
int compareText(std::string_view a, std::string_view b, bool exactOp, bool setExactOn) {
    size_t la = a.size(), lb = b.size();
    // Only the longer side loses blanks, and never below the length of the other, so "AB  " equals
    // "AB".
    if (setExactOn && !exactOp) {
        while (la > lb && a[la - 1] == ' ') --la;
        while (lb > la && b[lb - 1] == ' ') --lb;
    }
    size_t n = std::min(la, lb);
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII.
        unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
        if (x != y) return x < y ? -1 : 1;
    }
    if (la == lb) return 0;
    // Inexact: a left operand that begins with the right one equals it.
    if (!exactOp && !setExactOn && la > lb) return 0;
    return la < lb ? -1 : 1;
}

int compareValues(const Value& a, const Value& b, bool exactOp) {
    // Comes before the type check because character and memo are different types yet compare as
    // text.
    if (a.isText() && b.isText()) return compareText(a.str(), b.str(), exactOp);
    if (a.type() != b.type()) argError("compare");
    switch (a.type()) {
        case Type::Nil: return 0;
        case Type::Numeric: return a.num() < b.num() ? -1 : a.num() > b.num() ? 1 : 0;
        case Type::Date: return a.date().jd < b.date().jd ? -1 : a.date().jd > b.date().jd ? 1 : 0;
        case Type::Logical: return int(a.logical()) - int(b.logical());
        default: argError("compare");
    }
}

bool valuesEqual(const Value& a, const Value& b, bool exactOp) {
    // Nil equals only nil; handled first, since compareValues raises an error for nil against
    // another type.
    if (a.isNil() || b.isNil()) return a.isNil() && b.isNil();
    if (a.isArray() && b.isArray()) return a.arr() == b.arr();
    if (a.isBlock() && b.isBlock()) return a.blockFn() == b.blockFn();
    return compareValues(a, b, exactOp) == 0;
}

void argError(std::string_view function) {
    throw XbError(EG_ARG, "Argument error", upperName(function));
}

// Adds a copy of the arguments to the error before throwing it.
void argError(std::string_view function, const std::vector<Value>& args) {
    XbError e(EG_ARG, "Argument error", upperName(function));
    e.args = args;
    throw e;
}

const Value& argOrNil(const std::vector<Value>& args, size_t i) {
    // Static, so the reference returned for a missing argument stays valid.
    static const Value kNil;
    return i < args.size() ? args[i] : kNil;
}

const std::string& textArg(const std::vector<Value>& args, size_t i, std::string_view function) {
    const Value& v = argOrNil(args, i);
    // A missing argument arrives as nil, which is not text, and so raises the same error as a
    // wrong type.
    if (!v.isText()) argError(function, args);
    return v.str();
}

double numArg(const std::vector<Value>& args, size_t i, std::string_view function) {
    const Value& v = argOrNil(args, i);
    if (!v.isNum()) argError(function, args);
    return v.num();
}

// Nil or missing gives def; fractions are cut towards zero, so 2.9 becomes 2 and -2.9 becomes -2.
long intArg(const std::vector<Value>& args, size_t i, std::string_view function, long def) {
    const Value& v = argOrNil(args, i);
    if (v.isNil()) return def;
    if (!v.isNum()) argError(function, args);
    double d = std::trunc(v.num());
    // Casting a double outside the range of long is undefined, so such values go to the nearest
    // limit. The negated test also catches NaN, which ends up as LONG_MIN.
    if (!(d > double(LONG_MIN) && d < double(LONG_MAX))) return d > 0 ? LONG_MAX : LONG_MIN;
    return long(d);
}

Date dateArg(const std::vector<Value>& args, size_t i, std::string_view function) {
    const Value& v = argOrNil(args, i);
    if (!v.isDate()) argError(function, args);
    return v.date();
}

}  // namespace pyx::xb

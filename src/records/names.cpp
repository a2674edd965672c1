/*
 * Turns dates into weekday and month names, and month names back into numbers, using the texts of
 * the language library. vykDOW() and vykMonth() fall back to fixed English names when the library
 * has no text, and registerNameFunctions() makes these two callable by name. Beside them stand
 * small helpers for a record's one-character symbol, for joining two texts and for a bitwise AND
 * on numbers.
 */
#include "records/names.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/dbe/dbe.h"
#include "platform/lang/lang.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"
#include "records/zebook.h"

namespace pyx {

namespace {

using xb::Value;

// Weekday 1 = Sunday .. 7 = Saturday, as the run time counts.
std::string weekdayText(int dow) {
    // A number outside 1 to 7 gives the empty string, the same result that makes vykDOW() turn to
    // the English name.
    switch (dow) {
        case 1: return lang::text("IC_SONNTAG");
        case 2: return lang::text("IC_MONTAG");
        case 3: return lang::text("IC_DIENSTAG");
        case 4: return lang::text("IC_MITTWOCH");
        case 5: return lang::text("IC_DONNERSTAG");
        case 6: return lang::text("IC_FREITAG");
        case 7: return lang::text("IC_SAMSTAG");
    }
    return {};
}

std::string monthText(int month) {
    switch (month) {
        case 1: return lang::text("IC_JAN");
        case 2: return lang::text("IC_FEB");
        case 3: return lang::text("IC_MAR");
        case 4: return lang::text("IC_APR");
        case 5: return lang::text("IC_MAI");
        case 6: return lang::text("IC_JUN");
        case 7: return lang::text("IC_JUL");
        case 8: return lang::text("IC_AUG");
        case 9: return lang::text("IC_SEP");
        case 10: return lang::text("IC_OKT");
        case 11: return lang::text("IC_NOV");
        case 12: return lang::text("IC_DEZ");
    }
    return {};
}

// The run time's own names (CDoW, CMonth); "" for the empty date.
std::string platformWeekday(int dow) {
    static const char* const names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};
    return dow >= 1 && dow <= 7 ? names[dow - 1] : "";
}

std::string platformMonth(int month) {
    static const char* const names[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
    return month >= 1 && month <= 12 ? names[month - 1] : "";
}

// Converting a double outside the range of uint32_t is undefined in C++, so the value is first
// reduced modulo 2^32. Fractions are cut toward zero and negatives wrap as in two's complement: -1
// becomes 4294967295, 4294967301 becomes 5. NaN and infinities give 0.
uint32_t low32(double v) {
    if (!std::isfinite(v)) return 0;
    double m = std::fmod(std::trunc(v), 4294967296.0);
    if (m < 0) m += 4294967296.0;
    return uint32_t(m);
}

}  // namespace

// The empty date is passed on as day 0, which lies outside the name table and so yields the empty
// string.
std::string vykDOW(xb::Date d) {
    if (d.empty()) return platformWeekday(0);
    const int dow = xb::dateDow(d);
    std::string t = weekdayText(dow);
    return t.empty() ? platformWeekday(dow) : t;
}

std::string vykMonth(xb::Date d) {
    if (d.empty()) return platformMonth(0);
    const int month = xb::dateMonth(d);
    std::string t = monthText(month);
    return t.empty() ? platformMonth(month) : t;
}

// Case and surrounding blanks are ignored. Only the language library's texts are compared, so an
// English name that vykMonth() supplied as a fallback is not recognised here. 0 means no match.
int c2Month(std::string_view name) {
    const std::string wanted = xb::upper(xb::alltrim(name));
    for (int m = 1; m <= 12; ++m) {
        const std::string t = monthText(m);
        // A month the language library lacks matches nothing, not the empty name.
        if (!t.empty() && xb::upper(t) == wanted) return m;
    }
    return 0;
}

std::string FZSYMBOL(const Value& area) {
    dbe::WorkArea& a = records::workAreaOf(area);
    // Exactly one blank in FZS means no symbol is set; the first character of BEZ then stands in.
    const std::string fzs = records::fieldPart(a, "FZS", 0, 1);
    if (fzs != " ") return fzs;
    return records::fieldPart(a, "BEZ", 0, 1);
}

std::string INFOSTR(std::string_view first, std::string_view second) {
    std::string out = xb::alltrim(first);
    // A trailing hyphen marks a split word: "Haupt-" and "weg" give "Hauptweg", while "Haupt" and
    // "weg" give "Haupt weg". An empty first text still puts a blank before the second.
    if (!out.empty() && out.back() == '-')
        out.pop_back();
    else
        out += ' ';
    out += xb::alltrim(second);
    return out;
}

double VYKNUMAND(double a, double b) { return double(low32(a) & low32(b)); }

namespace records {

namespace {
// A call without arguments is treated like one with the empty date, so the result is the empty
// string.
Value dateOf(std::vector<Value>& a) { return a.empty() ? Value(xb::Date{}) : a[0]; }
Value fnVykDOW(std::vector<Value>& a) { return Value(vykDOW(dateOf(a).date())); }
Value fnVykMonth(std::vector<Value>& a) { return Value(vykMonth(dateOf(a).date())); }
}  // namespace

void registerNameFunctions() {
    xb::registerFunction("vykDOW", fnVykDOW);
    xb::registerFunction("vykMonth", fnVykMonth);
}

}  // namespace records

}  // namespace pyx

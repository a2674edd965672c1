/*
 * Packs times, dates, durations and numbers into short byte strings and reads them back. Typed
 * calls and calls by name share the same lower-case workers for times, dates and durations, so
 * both give the same bytes. The typed number packers write the number as fixed-width text and pack
 * it in digit pairs; their readers unpack the pairs and read the text as a number. Widths and
 * offsets must agree between packer and reader, and with data already stored. Input of the wrong
 * shape shows a box and gives a neutral result instead of raising an error.
 */
#include "records/pack.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/xbase/dates.h"
#include "platform/xbase/fields.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/rights.h"

namespace pyx {

namespace {

using xb::Value;

// ---- small text and number helpers ------------------------------------------

// The system's number reading (Val()).
double val(std::string_view s) { return xb::val(s); }

// Whole number right-aligned in width, "*" in every place when it does not fit,
// as Str() writes it; without Str()'s buffer, since this runs for every record.
std::string strN(double n, int width) {
    if (!std::isfinite(n)) return std::string(size_t(width), '*');
    double r = std::round(n);  // halves away from zero
    char buf[64];
    // The value is rounded beforehand because %.0f may take a half to the even neighbour. The test
    // on 0 keeps -0.4 from being written as "-0".
    int len = std::snprintf(buf, sizeof buf, "%.0f", r == 0 ? 0.0 : r);
    // snprintf returns the full length even when buf was too small, so a huge number is caught
    // here as well.
    if (len < 0 || len > width) return std::string(size_t(width), '*');
    return std::string(size_t(width - len), ' ') + buf;
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// substr raises an exception for a position past the end; this gives an empty text instead.
std::string_view sub(std::string_view s, size_t pos, size_t n) {
    if (pos >= s.size()) return {};
    return s.substr(pos, n);
}

// char may be signed: the pair 99 packed with offset 33 is byte 132, which would come back
// negative without the cast.
unsigned char byteAt(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }

// A decoded part as two digits; parts that no packing produces (below 0 or
// above 99) are written "**" so the text keeps its width.
void put2(std::string& out, int part) {
    if (part < 0 || part > 99) {
        out += "**";
        return;
    }
    out += char('0' + part / 10);
    out += char('0' + part % 10);
}

// ---- parameter-error boxes ---------------------------------------------------

// A packer that calls another names itself as the innermost caller of the box.
struct Inner {
    const char* name;
    int line;
};

std::string callerChain(const Inner* inner) {
    return inner ? xb::callerChain(inner->name, inner->line) : xb::callerChain();
}

void chainError(const std::string& title, const Inner* inner = nullptr) {
    xb::showMessage(xb::MsgKind::Plain, callerChain(inner), title);
}

// "Parameterfehler " + caller + " " + line + "(" + argument + ")".
void shortError(const char* title, const Value& arg) {
    // Names only the innermost procedure and its line, where chainError shows the chain of
    // callers.
    std::string text = "Parameterfehler ";
    text += xb::procName(0);
    text += ' ';
    text += std::to_string(xb::procLine(0));
    text += '(';
    if (arg.isText()) {
        text += arg.str();
    } else {
        text += "T: ";
        text += arg.typeLetter();
    }
    text += ')';
    xb::showMessage(xb::MsgKind::Plain, text, title);
}

// ---- implementations taking run-time values ---------------------------------

Value zcod(const Value& arg) {
    std::string_view s = arg.str();
    if (!arg.isText() || s.size() != 5 || s[2] != ':') {
        shortError("ZCOD.error", arg);
        return Value();
    }
    std::string out(2, ' ');
    // "08:30" gives 8 + 50 = 58 and 30 + 33 = 63, the characters ":" and "?". The test above looks
    // at the shape only, not at the range of hour and minute.
    out[0] = char(int(val(s.substr(0, 2))) + 50);
    out[1] = char(int(val(s.substr(3, 2))) + 33);
    return Value(std::move(out));
}

std::string zdec(const Value& arg) {
    std::string_view code = arg.str();
    // Trimming cannot eat a part of a packed time: hours start at 50 and minutes at 33, while the
    // blank is 32.
    std::string_view t = trimBlanks(code);
    if (arg.isText() && t.size() == 2) {
        std::string out;
        out.reserve(5);
        put2(out, int(byteAt(t, 0)) - 50);
        out += ':';
        put2(out, int(byteAt(t, 1)) - 33);
        return out;
    }
    // Two characters with a blank among them count as no time and pass without a box.
    if (!arg.isText() || code.size() != 2) shortError("ZDEC.error", arg);
    return "  :  ";
}

Value zmscod(const Value& arg) {
    std::string_view s = arg.str();
    if (!arg.isText() || s.size() != 8 || s[2] != ':' || s[5] != ':') {
        chainError("ZMSCOD.error");
        return Value();
    }
    std::string out(3, ' ');
    // "08:30:15" gives the bytes 58, 63 and 48. The hour comes first, so byte order is time order.
    out[0] = char(int(val(s.substr(0, 2))) + 50);
    out[1] = char(int(val(s.substr(3, 2))) + 33);
    out[2] = char(int(val(s.substr(6, 2))) + 33);
    return Value(std::move(out));
}

std::string zmsdec(const Value& arg) {
    std::string_view code = arg.str();
    std::string_view t = trimBlanks(code);
    if (arg.isText() && t.size() == 3) {
        std::string out;
        out.reserve(8);
        put2(out, int(byteAt(t, 0)) - 50);
        out += ':';
        put2(out, int(byteAt(t, 1)) - 33);
        out += ':';
        put2(out, int(byteAt(t, 2)) - 33);
        return out;
    }
    if (!arg.isText() || code.size() != 3) chainError("ZMSDEC.error");
    return "  :  :  ";
}

std::string dcod(const Value& arg) {
    if (!arg.isDate()) {
        chainError("DCOD.error");
        return "    ";
    }
    xb::Date d = arg.date();
    // The length is given because the text begins with a zero byte. "*" sorts below "0", so the
    // empty date comes before every packed date. DDEC reads it back as month 0 and day 0, which
    // form no date.
    if (d.empty()) return std::string("\0*KF", 4);
    const xb::Civil c = xb::civil(d);
    const int n = c.year - 1510;
    // Outside 1510..2509 the year would silently come back as another year.
    if (n < 0 || n > 999) {
        chainError("DCOD.error");
        return "    ";
    }
    // 15 March 2024 has n = 514 and gives the bytes 51, "4", 78 and 85. Year, then month, then day
    // makes byte order the order of the dates.
    std::string out(4, ' ');
    out[0] = char(n / 10);
    out[1] = char('0' + n % 10);
    out[2] = char(c.month + 75);
    out[3] = char(c.day + 70);
    return out;
}

xb::Date ddec(const Value& arg) {
    std::string_view code = arg.str();
    if (!arg.isText() || code.size() != 4) {
        chainError("DDEC.error");
        return xb::Date{};
    }
    int b1 = byteAt(code, 0);
    char c2 = code[1];
    // The bytes 51 and "4" give 514, hence 2024. A second byte that is no digit, as in the code of
    // the empty date, leaves the first byte alone as the year offset.
    int n = (c2 >= '0' && c2 <= '9') ? b1 * 10 + (c2 - '0') : b1;
    int y = 1510 + n;
    int m = int(byteAt(code, 2)) - 75;
    int d = int(byteAt(code, 3)) - 70;
    return xb::makeDate(y, m, d);  // the empty date when they form no date
}

std::string scod(const Value& arg) {
    std::string_view s = arg.str();
    if (!arg.isText() || s.size() <= 3 || s[s.size() - 3] != ':') {
        chainError("SCOD.error");
        return "  ";
    }
    std::string padded;
    // The three characters ":mm" make a text of even length one with an odd number of hour digits.
    // The blank in front completes the first pair, and val reads it as nothing.
    if (s.size() % 2 == 0) {
        padded = " ";
        padded += s;
        s = padded;
    }
    size_t hours = s.size() - 3;  // even now
    std::string out;
    out.reserve(hours / 2 + 1);
    // "123:45" is padded to " 123:45"; the pairs 1 and 23 give 34 and 56, and the minutes then
    // give 78.
    for (size_t p = 0; p < hours; p += 2) out += char(int(val(s.substr(p, 2))) + 33);
    out += char(int(val(s.substr(s.size() - 2, 2))) + 33);
    return out;
}

std::string sdec(std::string_view code) {
    // SCOD's two blanks for a wrong argument come back as this zero duration.
    if (trimBlanks(code).size() <= 1) return "0000:00";
    size_t n = code.size();
    std::string digits;
    digits.reserve(2 * (n - 1));
    for (size_t i = 0; i + 1 < n; ++i) put2(digits, int(byteAt(code, i)) - 33);
    // Going through a number turns leading zeros into blanks: the bytes 34, 56, 78 give "0123",
    // then " 123:45". The width follows from the length of the code.
    std::string out = strN(val(digits), int(2 * (n - 1)));
    out += ':';
    put2(out, int(byteAt(code, n - 1)) - 33);
    return out;
}

// INTCOD and INT2COD differ in offset and title only.
std::string intcod(std::string_view s, int offset, const char* name, const Inner* inner) {
    // Written as a negation so that NaN is refused too. Text of zeros only, or of the "*" that
    // strN writes for a number too wide, also ends here with a box and blanks.
    if (!(val(s) > 0)) {
        chainError(std::string(name) + ".error: '" + std::string(s) + "'", inner);
        return std::string(s.size() / 2, ' ');
    }
    std::string out;
    out.reserve(s.size() / 2 + 1);
    out += char(int(val(sub(s, 0, 2))) + offset);
    // With offset 28, "    1234" gives 28, 28, 40 and 62, since a blank pair reads as 0. The loop
    // takes whole pairs only, so an odd last digit is not packed.
    for (size_t p = 2; p + 1 < s.size(); p += 2) out += char(int(val(s.substr(p, 2))) + offset);
    return out;
}

std::string intdec(std::string_view code, int offset, const char* name, const Inner* inner) {
    if (code.empty()) {
        chainError(std::string(name) + ".error", inner);
        return "0000";
    }
    std::string out;
    out.reserve(code.size() * 2);
    // Subtracting the offset undoes intcod, but blank pairs come back as "00": 28, 28, 40, 62
    // gives "00001234".
    for (size_t i = 0; i < code.size(); ++i) put2(out, int(byteAt(code, i)) - offset);
    return out;
}

// A typed packer: the number as text of a fixed width, then INT2COD.
std::string typedPack(double n, int width, const char* name, int line) {
    // The box raised by intcod shows name and line as the innermost caller. Right-aligning to a
    // fixed width makes codes of equal length whose byte order is the order of the numbers.
    Inner inner{name, line};
    return intcod(strN(n, width), 28, "INT2COD", &inner);
}

double typedUnpack(std::string_view code, const char* name, int line) {
    Inner inner{name, line};
    return val(intdec(code, 28, "INT2DEC", &inner));
}

// The rate in hundredths, cut to a whole number. A rate such as 0.29 is
// 28.999... in binary; without the tolerance it would be stored as 0.28.
double hundredths(double rate) {
    double h = rate * 100;
    double r = std::round(h);
    // 0.29 gives 29 here. 1.239 is no near-whole number of hundredths, so 123.9 is cut to 123
    // below.
    if (std::fabs(h - r) < 1e-6) return r;
    return std::trunc(h);
}

// ---- calls by name -------------------------------------------------------------

const Value& arg(std::vector<Value>& a, size_t i) { return xb::argOrNil(a, i); }

// The wrappers for times, dates and SCOD pass the value itself, so an argument of the wrong type
// reaches the worker's own test and box. The other wrappers take the text or number out first.
Value fnZCOD(std::vector<Value>& a) { return zcod(arg(a, 0)); }
Value fnZDEC(std::vector<Value>& a) { return zdec(arg(a, 0)); }
Value fnZMSCOD(std::vector<Value>& a) { return zmscod(arg(a, 0)); }
Value fnZMSDEC(std::vector<Value>& a) { return zmsdec(arg(a, 0)); }
Value fnDCOD(std::vector<Value>& a) { return dcod(arg(a, 0)); }
Value fnDDEC(std::vector<Value>& a) { return ddec(arg(a, 0)); }
Value fnSCOD(std::vector<Value>& a) { return scod(arg(a, 0)); }
Value fnSDEC(std::vector<Value>& a) { return sdec(arg(a, 0).str()); }
Value fnINTCOD(std::vector<Value>& a) { return INTCOD(arg(a, 0).str()); }
Value fnINT2COD(std::vector<Value>& a) { return INT2COD(arg(a, 0).str()); }
Value fnINTDEC(std::vector<Value>& a) { return INTDEC(arg(a, 0).str()); }
Value fnINT2DEC(std::vector<Value>& a) { return INT2DEC(arg(a, 0).str()); }
Value fnUCod(std::vector<Value>& a) { return UCod(arg(a, 0).num()); }
Value fnUdec(std::vector<Value>& a) { return Value(Udec(arg(a, 0).str())); }
Value fnCODBEZNR(std::vector<Value>& a) { return CODBEZNR(arg(a, 0).num()); }
Value fnCODSSATZ(std::vector<Value>& a) { return CODSSATZ(arg(a, 0).num()); }
Value fnCODBINR(std::vector<Value>& a) { return CODBINR(arg(a, 0).num()); }
Value fnCODAPN(std::vector<Value>& a) { return CODAPN(arg(a, 0).num()); }
Value fnDECBEZNR(std::vector<Value>& a) { return DECBEZNR(arg(a, 0).str()); }
Value fnDECAPN(std::vector<Value>& a) { return DECAPN(arg(a, 0).str()); }
Value fnBINR(std::vector<Value>&) { return BINR(); }
Value fnEVEN(std::vector<Value>& a) { return EVEN(arg(a, 0).num()); }

}  // namespace

std::optional<std::string> ZCOD(std::string_view time) {
    // The typed text leaves only the shape to fail, and the worker's NIL becomes an empty
    // optional.
    Value r = zcod(Value(time));
    if (r.isNil()) return std::nullopt;
    return r.str();
}
std::string ZDEC(std::string_view code) { return zdec(Value(code)); }

std::optional<std::string> ZMSCOD(std::string_view time) {
    Value r = zmscod(Value(time));
    if (r.isNil()) return std::nullopt;
    return r.str();
}
std::string ZMSDEC(std::string_view code) { return zmsdec(Value(code)); }

std::string DCOD(xb::Date d) { return dcod(Value(d)); }
xb::Date DDEC(std::string_view code) { return ddec(Value(code)); }

std::string SCOD(std::string_view duration) { return scod(Value(duration)); }
std::string SDEC(std::string_view code) { return sdec(code); }

std::string INTCOD(std::string_view digits) { return intcod(digits, 33, "INTCOD", nullptr); }
std::string INT2COD(std::string_view digits) { return intcod(digits, 28, "INT2COD", nullptr); }
std::string INTDEC(std::string_view code) { return intdec(code, 33, "INTDEC", nullptr); }
std::string INT2DEC(std::string_view code) { return intdec(code, 28, "INT2DEC", nullptr); }

std::string UCod(double userNr) {
    static constexpr char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    double t = std::trunc(userNr);
    // No caller passes a number outside the three digits; blanks rather than a
    // code that would stand for another user.
    if (!(t >= 0 && t <= 46655)) return "   ";
    // 46655 is 36 * 36 * 36 - 1, the highest number three digits hold.
    int n = int(t);
    std::string out(3, '0');
    // Filled from the last digit to the first: 1295 gives "0ZZ" and 1296 gives "100".
    for (int i = 2; i >= 0; --i, n /= 36) out[size_t(i)] = digits[n % 36];
    return out;
}

int Udec(std::string_view code) {
    int n = 0;
    for (char c : code) {
        int d = 0;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'A' && c <= 'Z') d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'z') d = c - 'a' + 10;
        // A character that is neither digit nor letter counts as 0, so the three blanks UCod gives
        // for a number out of range read back as user 0. Lower-case letters count like capitals.
        n = n * 36 + d;
    }
    return n;
}

std::string CODBEZNR(double subjectNr) {
    // No number gives blanks without a box; a number of more than eight digits reaches intcod as
    // "*" and does show one.
    if (!(subjectNr > 0)) return "    ";
    return typedPack(subjectNr, 8, "CODBEZNR", __LINE__);
}

std::string CODSSATZ(double rate) {
    if (!(rate > 0)) return "    ";
    // 12.50 becomes 1250 and is packed from "    1250" as 28, 28, 40, 78. A positive rate below
    // one hundredth is cut to 0, which intcod answers with a box and blanks.
    return typedPack(hundredths(rate), 8, "CODSSATZ", __LINE__);
}

std::string CODBINR(double infoNr) {
    // Only 0 and numbers above six digits are blanked quietly; a negative number goes on to
    // intcod, which shows the box.
    if (infoNr == 0 || infoNr > 999999) return "   ";
    return typedPack(infoNr, 6, "CODBINR", __LINE__);
}

std::string CODAPN(double workstation) {
    if (!(workstation > 0)) return "  ";
    // 12 is packed from "  12" as 28 and 40. 404 gives 32 and 32, two blanks, which is why NetVar
    // skips that number.
    return typedPack(workstation, 4, "CODAPN", __LINE__);
}

double DECBEZNR(std::string_view code) { return typedUnpack(code, "DECBEZNR", __LINE__); }
// Two blanks decode to 404, not to 0, so a caller that must know a missing workstation has to test
// for blanks first.
double DECAPN(std::string_view code) { return typedUnpack(code, "DECAPN", __LINE__); }

double BINR() {
    xb::FieldProvider* fp = xb::fieldProvider();
    Value nr;
    // The empty test has to come before decoding: three blanks would decode as "040404" and give
    // 40404 instead of 0.
    if (!fp || !fp->getField("", "NR", nr) || nr.empty()) return 0;
    return typedUnpack(nr.str(), "BINR", __LINE__);
}

// Holds for 0 and negative even numbers as well; a number with a fraction is not even, as 2.5 / 2
// = 1.25 differs from 1.
bool EVEN(double n) { return n / 2 == std::trunc(n / 2); }

namespace records {

void registerPackFunctions() {
    static const struct {
        const char* name;
        xb::NativeFn fn;
    } fns[] = {
        {"ZCOD", fnZCOD},         {"ZDEC", fnZDEC},         {"ZMSCOD", fnZMSCOD},
        {"ZMSDEC", fnZMSDEC},     {"DCOD", fnDCOD},         {"DDEC", fnDDEC},
        {"SCOD", fnSCOD},         {"SDEC", fnSDEC},         {"INTCOD", fnINTCOD},
        {"INT2COD", fnINT2COD},   {"INTDEC", fnINTDEC},     {"INT2DEC", fnINT2DEC},
        {"UCod", fnUCod},         {"Udec", fnUdec},         {"CODBEZNR", fnCODBEZNR},
        {"CODSSATZ", fnCODSSATZ}, {"CODBINR", fnCODBINR},   {"CODAPN", fnCODAPN},
        {"DECBEZNR", fnDECBEZNR}, {"DECAPN", fnDECAPN},     {"BINR", fnBINR},
        {"EVEN", fnEVEN},
    };
    for (const auto& f : fns) xb::registerFunction(f.name, f.fn);
    // The functions of records/rights.h are registered along with these, so one call covers both
    // groups.
    registerRightsFunctions();
}

}  // namespace records

}  // namespace pyx

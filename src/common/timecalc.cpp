/*
 * Calculates with times and durations held as texts, for typed callers and for calls by name. On
 * one path readByLength counts places from the end and shortForm writes the result; on the other
 * dnmin splits at the colon, gives minutes, and DAMIN turns minutes back into text. Both readers
 * search the whole text for a minus, since the hours of "-0:30" read as 0 and lose it. The fn
 * functions unpack Values for these routines. Where an Inner is filled, the call it describes must
 * stay on the very next line, because its line number is __LINE__ + 1.
 */
#include "common/timecalc.h"

#include <cmath>
#include <cstdio>

#include "platform/xbase/dates.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"

namespace pyx {

namespace {

using xb::Date;
using xb::Value;

// ---- reading and writing numbers ----------------------------------------------

// Number at the start of a text: blanks skipped, an optional minus sign, digits
// with an optional decimal point; anything else reads as 0.
double num(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool neg = false;
    if (i < s.size() && s[i] == '-') {
        neg = true;
        ++i;
    }
    double v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0');
    if (i < s.size() && s[i] == '.') {
        double f = 0.1;
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, f /= 10) v += (s[i] - '0') * f;
    }
    // The test for zero avoids a negative zero, so "-0" reads as plain 0 and its sign is gone.
    // Callers that need it ask hasMinus.
    return (neg && v != 0) ? -v : v;
}

// substr throws when the position lies past the end; this gives an empty view instead, which num
// reads as 0. The minutes of "12:" are 0 that way.
std::string_view sub(std::string_view s, size_t pos, size_t n = std::string_view::npos) {
    if (pos >= s.size()) return {};
    return s.substr(pos, n);
}

// Looks at the whole text, not just its start, because num can't report the sign of zero hours.
bool hasMinus(std::string_view s) { return s.find('-') != std::string_view::npos; }

// A number as plain digits, with its own "-" when negative.
std::string plain(double v) {
    // Negative zero equals 0 too, so "-0" is never written.
    if (v == 0) return "0";
    char buf[64];
    // Whole numbers below 1e15 print without exponent or decimals; anything else gets up to ten
    // significant digits.
    if (v == std::trunc(v) && std::fabs(v) < 1e15)
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else
        std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// Minutes or seconds as (at least) two digits with a leading zero.
std::string two(double v) {
    // Rounds but doesn't carry: 59.6 would give "60". DAMIN therefore rounds before it splits off
    // the hours, and DEZNZ carries a full 60 itself.
    long long n = std::llround(v);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld", n);
    return buf;
}

// ---- dates ----------------------------------------------------------------------

using xb::addDays;  // the empty date stays empty
using xb::dtos;     // "yyyymmdd", eight blanks for the empty date

// ---- error boxes ---------------------------------------------------------------

// A function of this file that calls DNMIN names itself as the innermost caller.
struct Inner {
    const char* name;
    int line;
};

// "P.Error(NAME): C, arg" and the three innermost callers with their lines.
void paramError(const char* name, const Value& arg, const Inner* inner) {
    std::string title = "P.Error(";
    title += name;
    title += "): ";
    if (arg.isText()) {
        title += "C, ";
        title += arg.str();
    } else {
        // A value that isn't text shows its type letter alone.
        title += arg.typeLetter();
    }
    const std::string text = inner ? xb::callerChain(inner->name, inner->line) : xb::callerChain();
    xb::showMessage(xb::MsgKind::Plain, text, title);
}

// ---- durations -----------------------------------------------------------------

// Hours from all characters but the last three, minutes from the last two; the
// minutes take the sign of a "-" anywhere in the text.
void readByLength(std::string_view s, double& h, double& m) {
    // No colon is looked for, only places from the end: "8:30" gives 8 and 30, and "-0:30" gives 0
    // and -30. With three characters or fewer there are no hours.
    h = s.size() > 3 ? num(s.substr(0, s.size() - 3)) : 0;
    m = num(s.size() > 2 ? s.substr(s.size() - 2) : s);
    if (hasMinus(s)) m = -m;
}

// Normalises hours and minutes and writes the short form. The steps are the
// counted loops of adding or taking 60 minutes, done in one go.
std::string shortForm(double h, double m) {
    bool minus = false;
    auto carryDown = [&] {  // while m > 59: m -= 60, h += 1
        if (m > 59) {
            // Counts how many times 60 must go so that at most 59 is left: m = 75 gives k = 1 and
            // leaves 15, m = 120 gives k = 2 and leaves 0.
            double k = std::ceil((m - 59) / 60);
            m -= 60 * k;
            h += k;
        }
    };
    if (h > 0) {
        // Hours and minutes with different signs borrow from the hours: 8:30 less 7:45 arrives as
        // h = 1, m = -15 and becomes 0:45.
        if (m < 0) {  // while m < 0: m += 60, h -= 1
            double k = std::ceil(-m / 60);
            m += 60 * k;
            h -= k;
        }
        carryDown();
    } else if (m < 0) {
        // Here the hours are zero or negative, so the minutes may stay negative down to -59. With
        // h = 0 and m = -75 one hour moves over, leaving h = -1, m = -15, written "-1:15".
        if (m < -59) {  // while m < -59: m += 60, h -= 1
            double k = std::ceil((-59 - m) / 60);
            m += 60 * k;
            h -= k;
        }
        minus = true;
        m = std::fabs(m);
    } else if (m > 0 && h == 0) {
        carryDown();
    } else if (m > 0 && h < 0) {
        // Negative hours with positive minutes: h = -1, m = 15 means 45 minutes below zero. Moving
        // one hour into the minutes gives h = 0, m = -45, written "-0:45".
        m -= 60;
        h += 1;
        minus = true;
        m = std::fabs(m);
    }
    // Without this the text would start with two signs, as plain writes the "-" of negative hours.
    // The separate sign is left for zero hours.
    if (minus && h < 0) minus = false;  // the hours carry the sign themselves
    std::string out = minus ? "-" : "";
    out += plain(h);
    out += ':';
    out += two(m);
    return out;
}

// Common body of both ZR overloads and fnZR. bIsNumber decides whether bNumber or bText is read;
// the other one is ignored.
std::string zr(std::string_view a, std::string_view op, bool bIsNumber, double bNumber, std::string_view bText) {
    double h1, m1, h2, m2 = 0;
    readByLength(a, h1, m1);
    if (bIsNumber) {
        h2 = bNumber;
    } else {
        readByLength(bText, h2, m2);
    }
    double h, m;
    if (op.empty() || op == "+") {
        h = h1 + h2;
        m = m1 + m2;
    } else if (op == "-") {
        h = h1 - h2;
        m = m1 - m2;
    } else if (op == "*") {
        // Works on total minutes and leaves the split into hours to shortForm: 1:30 times 2.5 is
        // 90 * 2.5 = 225, written "3:45". Parts of a minute are cut toward zero.
        m = std::trunc((h1 * 60 + m1) * h2);
        h = 0;
    } else if (op == "/") {
        if (h2 == 0) return " :  ";  // no result for a division by zero
        m = std::trunc((h1 * 60 + m1) / h2);
        h = 0;
    } else {
        return " :  ";
    }
    return shortForm(h, m);
}

// Text with a colon and at least four characters is read; everything else ends in the box and
// counts as 0, so the caller carries on with 0. inner names the calling function for the box and
// is null when there is none to name.
double dnmin(const Value& arg, const Inner* inner) {
    if (arg.isText()) {
        std::string_view s = arg.str();
        size_t colon = s.find(':');
        if (colon != std::string_view::npos && s.size() > 3) {
            double n = 60 * num(s.substr(0, colon));
            // Takes two characters after the first colon, so "8:30:15" gives 510 minutes and its
            // seconds are left to dnsek.
            double m = num(sub(s, colon + 1, 2));
            // Zero hours have lost their sign, so the text decides: "-0:30" gives -30. Zero
            // minutes return 0 rather than a negative zero.
            if (n == 0 && hasMinus(s)) return m == 0 ? 0 : -m;
            // The minutes go the same way as the hours: "-1:30" is -60 - 30 = -90.
            return n >= 0 ? n + m : n - m;
        }
    }
    paramError("DNMIN", arg, inner);
    return 0;
}

// Cuts off the seconds after a second colon and lets dnmin read the rest: "1:30:15" is 90 * 60 +
// 15 = 5415.
double dnsek(std::string_view s, const Inner* inner) {
    size_t p1 = s.find(':');
    size_t p2 = p1 == std::string_view::npos ? std::string_view::npos : s.find(':', p1 + 1);
    double sec = 0;
    std::string_view cut = s;
    if (p2 != std::string_view::npos) {
        sec = num(sub(s, p2 + 1, 2));
        cut = s.substr(0, p2);
    }
    double mins = dnmin(Value(cut), inner);
    // The sign comes from the text, not from mins, which is 0 for "-0:00:30"; the result there is
    // -30.
    return hasMinus(cut) ? mins * 60 - sec : mins * 60 + sec;
}

// cmp is negative, zero or positive as the left side is smaller, equal or larger. known tells an
// unknown operator apart from a comparison that is false.
bool compareBy(std::string_view op, int cmp, bool& known) {
    known = true;
    if (op == "<") return cmp < 0;
    if (op == "<=") return cmp <= 0;
    if (op == "=") return cmp == 0;
    if (op == ">") return cmp > 0;
    if (op == ">=") return cmp >= 0;
    if (op == "!=") return cmp != 0;
    known = false;
    return false;
}

bool mv(Date a, const Value& op, Date b) {
    // The first six characters are year and month, and as digits of fixed width they compare in
    // date order. An empty date gives blanks, which sort before every digit, so it counts as
    // earlier than any filled month and equal to another empty date.
    std::string x = dtos(a).substr(0, 6), y = dtos(b).substr(0, 6);
    int cmp = x < y ? -1 : (x > y ? 1 : 0);
    bool known = false;
    // An operator that isn't text leaves known false and so reaches the same box as an unknown
    // one.
    bool r = op.isText() ? compareBy(op.str(), cmp, known) : false;
    if (!known) {
        paramError("MV", op, nullptr);
        return false;
    }
    return r;
}

// The new time text of DZR: DAMIN padded to five places with zeros.
std::string dzr(Date& date, const Value& time, const Value& duration, std::string& newTime) {
    Inner self{"DZR", 0};
    // Set anew before each call, so that the box shows the line of the call that failed. Nothing
    // may come between this line and the call.
    self.line = __LINE__ + 1;
    double t = dnmin(time, &self);
    self.line = __LINE__ + 1;
    double d = dnmin(duration, &self);
    double m;
    if (d < 0) {
        m = t + d;
        // Takes off the whole days of the duration first; what remains is shorter than a day, so
        // for a time within the day one more step back is enough. 00:30 less 1:00 gives m = -30,
        // then the day before at 1410 minutes, 23:30.
        double k = std::trunc(d / 1440);
        date = addDays(date, k);
        m -= k * 1440;
        if (m < 0) {
            date = addDays(date, -1);
            m += 1440;
        }
    } else {
        m = t + d;
        // 23:30 plus 1:00 is 1470 minutes: one day on, and 30 minutes remain.
        date = addDays(date, std::trunc(m / 1440));
        m = std::fmod(m, 1440);
    }
    newTime = DAMIN(m);
    // DAMIN writes 30 minutes as "0:30". Five places are needed because the return below picks
    // hours and minutes by fixed position.
    if (newTime.size() < 5) newTime.insert(0, 5 - newTime.size(), ' ');
    for (char& c : newTime)
        if (c == ' ') c = '0';
    std::string_view nt = newTime;
    return dtos(date) + std::string(sub(nt, 0, 2)) + std::string(sub(nt, 3, 2));
}

Value drunden(double mode, const Value& duration, double step) {
    Inner self{"DRUNDEN", __LINE__ + 1};
    double v = dnmin(duration, &self);
    double u = step == 0 ? 60 : step;
    double q = v / u;
    // The duration in steps: 8:10 at a step of 15 is 490 / 15 = 32.67. Mode 0 takes 32 steps,
    // 8:00; modes 1 and 2 give 33 steps, 8:15.
    double i = std::trunc(q);
    // The passed text keeps its own form, so "08:00" isn't rewritten as "8:00". A bad duration
    // counts as 0 after its box and comes back the same way.
    if (i == q) return duration;  // already on a step: as passed
    if (mode == 2) {
        i = std::round(q);
        // The rounding is complete, so mode must not add its 2 as further steps.
        mode = 0;
    }
    return DAMIN((i + mode) * u);
}

std::pair<Date, std::string> zpr(Date& date, std::string_view time, double days, double hours, double minutes,
                                 double seconds) {
    size_t p1 = time.find(':');
    size_t p2 = p1 == std::string_view::npos ? std::string_view::npos : time.find(':', p1 + 1);
    double s = p2 != std::string_view::npos ? num(sub(time, p2 + 1, 2)) : 0;
    double h, m;
    if (p1 != std::string_view::npos) {
        m = num(sub(time, p1 + 1, 2));
        h = num(time.substr(0, p1));
    } else {
        // A time without a colon is a number of hours: "8" means 8:00.
        h = num(time);
        m = 0;
    }
    date = addDays(date, days);
    h += hours;
    m += minutes;
    s += seconds;
    // Carries run from the smallest unit up, since each one can fill the next: 23:59:50 plus 15
    // seconds gives 65 seconds, then 60 minutes, then 24 hours, and ends as 0:00:05 on the next
    // day.
    m += std::trunc(s / 60);
    s = std::fmod(s, 60);
    h += std::trunc(m / 60);
    m = std::fmod(m, 60);
    date = addDays(date, std::trunc(h / 24));
    h = std::fmod(h, 24);
    std::string out = plain(h) + ":" + two(m);
    // Seconds are written if the time passed in had them, or if some are left over.
    if (p2 != std::string_view::npos || s > 0) out += ":" + two(s);
    return {date, out};
}

// ---- calls by name ---------------------------------------------------------------

const Value& arg(std::vector<Value>& a, size_t i) { return xb::argOrNil(a, i); }
std::string_view text(std::vector<Value>& a, size_t i) { return arg(a, i).str(); }

// The operator is handed on as a Value, so that one of another type still reaches the box with its
// type letter.
Value fnMV(std::vector<Value>& a) { return mv(arg(a, 0).date(), arg(a, 1), arg(a, 2).date()); }
Value fnZV(std::vector<Value>& a) {
    auto r = ZV(text(a, 0), text(a, 1), text(a, 2));
    return r ? Value(*r) : Value("?");
}
Value fnZVAL(std::vector<Value>& a) { return ZVAL(text(a, 0)); }
Value fnZEITas(std::vector<Value>& a) { return ZEITas(text(a, 0), text(a, 1), text(a, 2)); }
Value fnZR(std::vector<Value>& a) {
    const Value& b = arg(a, 2);
    return zr(text(a, 0), text(a, 1), b.isNum(), b.num(), b.str());
}
Value sumByName(std::vector<Value>& a, const char* op) {
    if (a.empty()) return Value("");
    // A single argument keeps its type and form, as it doesn't go through ZEITas.
    if (a.size() == 1) return a[0];
    std::string run(a[0].str());
    for (size_t i = 1; i < a.size(); ++i) run = ZEITas(run, op, a[i].str());
    return run;
}
Value fnZA(std::vector<Value>& a) { return sumByName(a, "+"); }
Value fnZS(std::vector<Value>& a) { return sumByName(a, "-"); }
Value fnDVBZ(std::vector<Value>& a) { return DVBZ(text(a, 0), text(a, 1)); }
// Calls dzr with the Values themselves rather than through DZR, so the box can show the type of an
// argument that isn't text.
Value fnDZR(std::vector<Value>& a) {
    Date d = arg(a, 0).date();
    std::string newTime;
    std::string r = dzr(d, arg(a, 1), arg(a, 2), newTime);
    // Puts the new date and time in the argument slots, as DZR does through its references. The
    // size tests keep a short argument list from being written past its end.
    if (a.size() > 0) a[0] = d;
    if (a.size() > 1) a[1] = newTime;
    return r;
}
Value fnMZDIFABS(std::vector<Value>& a) {
    Inner self{"MZDIFABS", __LINE__ + 1};
    double x = dnmin(arg(a, 0), &self);
    self.line = __LINE__ + 1;
    double y = dnmin(arg(a, 1), &self);
    return std::fabs(x - y);
}
Value fnZEITnDEZ(std::vector<Value>& a) { return ZEITnDEZ(text(a, 0)); }
Value fnDEZNZ(std::vector<Value>& a) { return DEZNZ(arg(a, 0).num()); }
Value fnC2N(std::vector<Value>& a) { return C2N(text(a, 0)); }
Value fnGTZEIT(std::vector<Value>& a) { return GTZEIT(text(a, 0)); }
Value fnDNMIN(std::vector<Value>& a) { return dnmin(arg(a, 0), nullptr); }
Value fnDAMIN(std::vector<Value>& a) { return DAMIN(arg(a, 0).num()); }
Value fnDNSEK(std::vector<Value>& a) {
    // Anything but text goes straight to dnmin, whose box then shows the real type under the name
    // DNSEK.
    if (!arg(a, 0).isText()) {
        Inner self{"DNSEK", __LINE__ + 1};
        return dnmin(arg(a, 0), &self);
    }
    return DNSEK(text(a, 0));
}
// Hands back the argument itself, not a copy of its text. On a tie the second one wins, as in
// ZMIN: of "8:30" and "08:30", both 830, the latter.
Value fnZMIN(std::vector<Value>& a) { return ZVAL(text(a, 0)) < ZVAL(text(a, 1)) ? arg(a, 0) : arg(a, 1); }
Value fnZMAX(std::vector<Value>& a) { return ZVAL(text(a, 0)) > ZVAL(text(a, 1)) ? arg(a, 0) : arg(a, 1); }
Value fnDRUNDEN(std::vector<Value>& a) { return drunden(arg(a, 0).num(), arg(a, 1), arg(a, 2).num()); }
Value fnNRUNDEN(std::vector<Value>& a) { return NRUNDEN(arg(a, 0).num(), arg(a, 1).num(), arg(a, 2).num()); }
Value fnNEGD(std::vector<Value>& a) { return NEGD(text(a, 0)); }
Value fnWARTESEK(std::vector<Value>& a) { return WARTESEK(arg(a, 0).num()); }
Value fnZPR(std::vector<Value>& a) {
    Date d = arg(a, 0).date();
    auto r = zpr(d, text(a, 1), arg(a, 2).num(), arg(a, 3).num(), arg(a, 4).num(), arg(a, 5).num());
    if (a.size() > 0) a[0] = r.first;
    if (a.size() > 1) a[1] = r.second;
    return Value::array({Value(r.first), Value(r.second)});
}

}  // namespace

bool MV(Date a, std::string_view op, Date b) { return mv(a, Value(op), b); }

std::optional<bool> ZV(std::string_view a, std::string_view op, std::string_view b) {
    double x = ZVAL(a), y = ZVAL(b);
    bool known = false;
    bool r = compareBy(op, x < y ? -1 : (x > y ? 1 : 0), known);
    if (!known) return std::nullopt;
    return r;
}

// The result is for comparing, not for adding. Its order holds while minutes have two digits: 9:05
// gives 905, above 859, but "9:5" would give 95.
double ZVAL(std::string_view time) {
    std::string s;
    s.reserve(time.size());
    for (char c : time)
        if (c != ':') s += c;
    return num(s);
}

std::string ZEITas(std::string_view a, std::string_view op, std::string_view b) {
    double h1, m1, h2, m2;
    readByLength(a, h1, m1);
    readByLength(b, h2, m2);
    // Hours and minutes are combined separately and may leave their range; shortForm brings them
    // back: 8:45 plus 0:30 arrives as 8 and 75 and becomes 9:15.
    if (op == "-") return shortForm(h1 - h2, m1 - m2);
    return shortForm(h1 + h2, m1 + m2);
}

std::string ZR(std::string_view a, std::string_view op, std::string_view b) { return zr(a, op, false, 0, b); }
std::string ZR(std::string_view a, std::string_view op, double b) { return zr(a, op, true, b, {}); }

std::string ZA(const std::vector<std::string>& durations) {
    if (durations.empty()) return {};
    std::string run = durations[0];
    for (size_t i = 1; i < durations.size(); ++i) run = ZEITas(run, "+", durations[i]);
    return run;
}

std::string ZS(const std::vector<std::string>& durations) {
    if (durations.empty()) return {};
    std::string run = durations[0];
    for (size_t i = 1; i < durations.size(); ++i) run = ZEITas(run, "-", durations[i]);
    return run;
}

std::string DVBZ(std::string_view from, std::string_view to) {
    std::string until(to);
    // Compares character by character, so both times need two-digit hours. From 22:00 to 06:00 the
    // end becomes 30:00, and the difference is 8:00.
    if (from > to) until = ZEITas("24:00", "+", to);
    return ZEITas(until, "-", from);
}

std::string DZR(Date& date, std::string& time, std::string_view duration) {
    std::string newTime;
    std::string r = dzr(date, Value(time), Value(duration), newTime);
    time = newTime;
    return r;
}

double MZDIFABS(std::string_view a, std::string_view b) {
    Inner self{"MZDIFABS", __LINE__ + 1};
    double x = dnmin(Value(a), &self);
    self.line = __LINE__ + 1;
    double y = dnmin(Value(b), &self);
    return std::fabs(x - y);
}

double ZEITnDEZ(std::string_view s) {
    size_t len = s.size();
    // The length test comes first, since s[len - 3] needs more than three characters to leave room
    // for hours.
    if (len <= 3 || s[len - 3] != ':') return 0;
    double d = num(s.substr(0, len - 3));
    double m = num(s.substr(len - 2));
    // "-0:30" has hours of 0, so the sign is taken from the text and gives -0.5; "-1:30" takes the
    // line below and gives -1.5.
    if (d == 0 && hasMinus(s)) return m == 0 ? 0 : -m / 60;
    return d >= 0 ? d + m / 60 : d - m / 60;
}

std::string DEZNZ(double x) {
    if (x == 0) return "00:00";
    double h = std::trunc(x);
    if (h == 0) h = 0;  // no "-0"
    double f = std::fabs(x - h);
    double m = std::floor(60 * f + 0.5);
    // Rounding can fill the hour: 7.999 gives 60 minutes and becomes 8:00. The hours move away
    // from zero, so negative values carry downward.
    if (m >= 60) {
        m = 0;
        h = h >= 0 ? h + 1 : h - 1;
    }
    std::string out = plain(h) + ":" + two(m);
    // For these values h was cut to 0 and has no sign. It also holds after a carry: -0.999 becomes
    // 1:00 above and "-1:00" here.
    if (x > -1 && x < 0) out.insert(0, "-");
    return out;
}

double C2N(std::string_view s) { return s.find(':') != std::string_view::npos ? ZEITnDEZ(s) : num(s); }

bool GTZEIT(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (s.size() != 5 || s[2] != ':') return false;
    // Only digits around the colon: "ab:cd" is no time, not midnight.
    for (size_t i : {0, 1, 3, 4})
        if (s[i] < '0' || s[i] > '9') return false;
    double h = num(s.substr(0, 2)), m = num(s.substr(3, 2));
    // Hour 24 passes with 00 minutes alone, as the end of a day; 24:01 is refused.
    return (h >= 0 && h < 24 && m >= 0 && m < 60) || (h == 24 && m == 0);
}

double DNMIN(std::string_view duration) { return dnmin(Value(duration), nullptr); }

std::string DAMIN(double n) {
    n = std::round(n);  // whole minutes, so 59.6 is 1:00 and never 0:60
    if (n == 0) return "00:00";
    double h = std::trunc(n / 60);
    if (h == 0) h = 0;
    double m = std::fabs(std::fmod(n, 60));
    std::string out = plain(h) + ":" + two(m);
    // Above -60 minutes the hours are 0 and can't show the sign: -30 gives "-0:30", while -90
    // already has it in "-1".
    if (n > -60 && n < 0) out.insert(0, "-");
    return out;
}

double DNSEK(std::string_view duration) {
    Inner self{"DNSEK", __LINE__ + 1};
    return dnsek(duration, &self);
}

std::string ZMIN(std::string_view a, std::string_view b) { return std::string(ZVAL(a) < ZVAL(b) ? a : b); }
std::string ZMAX(std::string_view a, std::string_view b) { return std::string(ZVAL(a) > ZVAL(b) ? a : b); }

std::string DRUNDEN(double mode, std::string_view duration, double step) {
    return drunden(mode, Value(duration), step).str();
}

double NRUNDEN(double mode, double hours, double step) {
    // In minutes of the step, so that 1.5 hours on 30 minutes is exactly 3 steps.
    double q = step == 0 ? hours : hours * 60 / step;
    // Same steps as drunden, but in decimal hours: 8.2 hours at a step of 15 is about 32.8 steps,
    // so mode 0 gives 8 and mode 2 gives 33 steps, 8.25.
    double i = std::trunc(q);
    if (i == q) return hours;
    if (mode == 2) {
        i = std::round(q);
        mode = 0;
    }
    // With step 0 the count is already in hours; otherwise steps become minutes and then hours.
    return step == 0 ? (i + mode) : (i + mode) * step / 60;
}

std::string NEGD(std::string_view s) {
    size_t minus = s.find('-');
    // Everything up to the first minus is dropped, leading blanks included.
    if (minus != std::string_view::npos) return std::string(s.substr(minus + 1));
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return "-" + std::string(s);
}

double WARTESEK(double start) {
    double now = xb::clock().secondsSinceMidnight();
    // A clock reading below start means midnight has passed: from 86390 to 20 is 30 seconds. A
    // wait of a day or more can't be told from a shorter one.
    double r = now < start ? now + 86400 - start : now - start;
    return std::round(r * 100) / 100;
}

std::pair<Date, std::string> ZPR(Date& date, std::string& time, double days, double hours, double minutes,
                                 double seconds) {
    auto r = zpr(date, time, days, hours, minutes, seconds);
    // zpr has finished reading the old text and returns its own string, so time can be overwritten
    // here.
    time = r.second;
    return r;
}

namespace common {

void registerTimeFunctions() {
    // Ties each name to its fn wrapper, since the typed functions don't have the signature that
    // calls by name use.
    static const struct {
        const char* name;
        xb::NativeFn fn;
    } fns[] = {
        {"MV", fnMV},           {"ZV", fnZV},           {"ZVAL", fnZVAL},       {"ZEITas", fnZEITas},
        {"ZR", fnZR},           {"ZA", fnZA},           {"ZS", fnZS},           {"DVBZ", fnDVBZ},
        {"DZR", fnDZR},         {"MZDIFABS", fnMZDIFABS}, {"ZEITnDEZ", fnZEITnDEZ}, {"DEZNZ", fnDEZNZ},
        {"C2N", fnC2N},         {"GTZEIT", fnGTZEIT},   {"DNMIN", fnDNMIN},     {"DAMIN", fnDAMIN},
        {"DNSEK", fnDNSEK},     {"ZMIN", fnZMIN},       {"ZMAX", fnZMAX},       {"DRUNDEN", fnDRUNDEN},
        {"NRUNDEN", fnNRUNDEN}, {"NEGD", fnNEGD},       {"WARTESEK", fnWARTESEK}, {"ZPR", fnZPR},
    };
    for (const auto& f : fns) xb::registerFunction(f.name, f.fn);
}

}  // namespace common

}  // namespace pyx

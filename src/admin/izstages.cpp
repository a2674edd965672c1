// The terminal import's stages of a line: read and check, stage, and the
// booking it makes.
#include "admin/izstages.h"

#include "common/sections.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/error.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/periods.h"
#include "records/sysparam.h"
#include "tables/access.h"

namespace pyx::admin::iz {

using xb::Value;

// FieldExpr::prepare compares a definition's text with these strings. When they match, nothing is
// compiled and readLine cuts the columns itself, so a column changed here has to change in
// readLine or recordDate as well.
const char* const kDefDatum = "ctoD(substr(Datensatz,5,2)+\".\"+substr(Datensatz,7,2)+\".\"+substr(Datensatz,9,2))";
const char* const kDefStartZ = "substr(Datensatz,11,2)+\":\"+substr(Datensatz,13,2)";
const char* const kDefSatzArt = "substr(Datensatz,15,1)";
const char* const kDefUserID = "substr(Datensatz,18,8)";
const char* const kEmpty = "\"\"";

namespace {

// substr of the xBase kind: 1-based, cut at the end of the text.
std::string sub(const std::string& s, size_t from1, size_t len) {
    if (from1 == 0 || from1 > s.size()) return {};
    return s.substr(from1 - 1, len);
}

// Gives -1 when the text ends before len characters or holds anything but digits. A parsed number
// is never negative, so callers test for below zero.
int digits(const std::string& s, size_t from1, size_t len) {
    const std::string d = sub(s, from1, len);
    if (d.size() != len) return -1;
    int n = 0;
    for (char c : d) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The default date of a record: DDMMYY at positions 5-10, whatever the
// program's date format, the century from the two-digit year window.
xb::Date recordDate(const std::string& line) {
    const int d = digits(line, 5, 2), m = digits(line, 7, 2), y2 = digits(line, 9, 2);
    if (d < 0 || m < 0 || y2 < 0) return {};
    int y = 1900 + y2;
    // The two-digit year is tried in the 1900s first and moved up a century when it lies before
    // xEpoche. With an epoch of 1950, "24" gives 1924 and then 2024, while "87" stays 1987.
    if (y < xEpoche) y += 100;
    return xb::makeDate(y, m, d);
}

// When the expression throws, out keeps the value it had before, so callers must look at the
// result first.
bool evalGuarded(const FieldExpr& e, Value& out) {
    return xb::guarded(
        [&] {
            out = e.eval();
            return true;
        },
        [](const xb::XbError&) { return false; });
}

// A text field of the line: its default cut from the line, else its expression's text.
bool textField(const FieldExpr& e, const std::string& byDefault, std::string& out) {
    if (e.isDefault) {
        out = byDefault;
        return true;
    }
    Value v;
    // A value of another type fails the field instead of being converted, and readLine then
    // reports Fault.
    if (!evalGuarded(e, v) || !v.isText()) return false;
    out = v.str();
    return true;
}

}  // namespace

void FieldExpr::prepare(const Value& v, const char* def) {
    text = v.isText() ? v.str() : std::string(def);
    // Blanks around the definition's text do not count in the comparison. A default leaves expr
    // uncompiled, so eval may be called only when isDefault is false.
    isDefault = xb::alltrim(text) == def;
    if (!isDefault) expr = xb::compile(text, sections::definitionSandbox());
}

bool validTime(const std::string& t) {
    if (t.size() != 5 || t[2] != ':') return false;
    const int h = digits(t, 1, 2), m = digits(t, 4, 2);
    if (h < 0 || m < 0 || h > 24 || m > 59) return false;
    // Hour 24 is allowed with minute 0 alone: "24:00" passes, "24:01" does not.
    return h < 24 || m == 0;
}

LineVerdict readLine(const LineRules& r, Value& datensatz, long lineNo, const std::string& line,
                     const std::function<Employee(const std::string& id)>& employee, StagedLine& out) {
    if (lineNo <= r.headerLines || line.empty() || r.skipAll) return LineVerdict::Skipped;
    // Must be set before the condition and the field expressions run, since they read the line
    // from this variable.
    datensatz = Value(line);
    if (r.condition) {
        Value v;
        if (!xb::guarded(
                [&] {
                    v = xb::eval(r.condition);
                    return true;
                },
                [](const xb::XbError&) { return false; }) ||
            !v.isLogical())
            return LineVerdict::Fault;
        if (!v.logical()) return LineVerdict::Skipped;
    }
    // Selected after the condition, which is evaluated in the caller's area. The area stays
    // selected on return.
    if (r.fieldsArea) dbe::DBSELECTAREA(r.fieldsArea);
    Value v;
    xb::Date day;
    // A date expression that throws or gives no date leaves day empty, so such a line ends as
    // OutsidePeriod and not as Fault.
    if (r.date.isDefault) {
        day = recordDate(line);
    } else if (evalGuarded(r.date, v) && v.isDate()) {
        day = v.date();
    }
    if (day.empty() || !DATIARZR(day)) return LineVerdict::OutsidePeriod;
    std::string start, kind, end, id;
    const bool ok = textField(r.start, sub(line, 11, 2) + ":" + sub(line, 13, 2), start) &&
                    textField(r.kind, sub(line, 15, 1), kind) && textField(r.end, std::string(), end) &&
                    textField(r.user, sub(line, 18, 8), id);
    if (!ok) return LineVerdict::Fault;
    const Employee who = employee(id);
    double subject = 0;
    if (!r.subject.isDefault) {
        if (!evalGuarded(r.subject, v)) return LineVerdict::Fault;
        // A result that is neither number nor text becomes 0 and takes the fallback below, as a
        // missing subject does.
        subject = v.isNum() ? v.num() : v.isText() ? xb::val(v.str()) : 0;
    }
    if (subject <= 0) {
        // Kinds are compared exactly as cut, without trimming. With kind equal to kindCome and no
        // subject of the employee's own, the row gets subjCome; a kind that matches none gets 0.
        if (r.satzArt == 2) {
            if (kind == r.kindCome) subject = who.subject > 0 ? who.subject : r.subjCome;
            else if (kind == r.kindDuty) subject = r.subjDuty;
            else if (kind == r.kindAbsent) subject = r.subjAbsent;
            else subject = 0;
        } else {
            subject = who.subject > 0 ? who.subject : r.subjCome;
        }
    }
    // Tested after the subject, so a line with an unknown id and a failing subject expression
    // counts as Fault.
    if (who.nr <= 0) return LineVerdict::UserNotFound;
    // A time that cannot be packed never reaches the bookings.
    if (!validTime(start) || (r.satzArt == 1 && !validTime(end))) return LineVerdict::Fault;
    out = StagedLine{who.nr, day, start, r.satzArt > 1 ? kind : end, subject};
    return LineVerdict::Staged;
}

bool isEndMark(const std::string& text) {
    for (char ch : text)
        if (ch != '\x1A' && ch != '\0' && ch != ' ' && ch != '\t') return false;
    return true;
}

void dropByteOrderMark(std::string& text) {
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
}

Value failsOnEveryLine(const xb::ExprPtr& expr, Value& datensatz, const std::string& what) {
    std::string first;
    Value v;
    // The blank line is tried only when the empty one failed. The variable is emptied again on
    // both ways out, so no trial line stays in it.
    for (const std::string& line : {std::string(), std::string(80, ' ')}) {
        datensatz = Value(line);
        const bool ok = xb::guarded(
            [&] {
                v = xb::eval(expr);
                return true;
            },
            [&](const xb::XbError& e) {
                if (first.empty())
                    first = e.operation.empty() || e.description.find(e.operation) != std::string::npos
                                ? e.description
                                : e.description + " (" + e.operation + ")";
                return false;
            });
        if (ok) {
            datensatz = Value(std::string());
            return v;
        }
    }
    datensatz = Value(std::string());
    throw xb::XbError(xb::EG_ARG, what + ": " + first);
}

bool stageLine(const StagedLine& row, const std::string& line, const std::function<bool()>& retried) {
    // No second append follows here, so when retried returns true it must have left an appended
    // record current: the puts below write into whatever record that is.
    if (!ADD_REC(10) && !(retried && retried())) return false;
    dbe::fieldPut("B", Value(double(row.user)));
    dbe::fieldPut("Datum", Value(row.day));
    dbe::fieldPut("Start", Value(row.start));
    dbe::fieldPut("Ende", Value(row.endOrKind));
    dbe::fieldPut("Nr", Value(row.subject));
    dbe::fieldPut("Info", Value(line));
    return true;
}

// Times and subject are packed here so that bookedAlready can compare them with the stored codes
// directly. A go carries its time in start too, where it is compared with the end of a booking.
Booked bookedBy(int satzArt, const std::string& time, const std::string& endOrKind, double subject, bool isGo) {
    Booked what;
    what.start = ZCOD(time).value_or("");
    if (satzArt == 1) {
        what.opens = true;
        what.subject = CODBEZNR(subject);
        what.end = ZCOD(xb::rtrim(endOrKind)).value_or("");
    } else if (satzArt == 2) {
        what.opens = !isGo;
        what.closes = isGo;
        what.subject = CODBEZNR(subject);
    } else if (satzArt == 3) {
        // Each event closes the open booking or opens one, whatever its kind.
        what.either = true;
    }
    return what;
}

// Walks the run of records whose A begins with userDay and stops at the first other key. The start
// is taken from A at 8-9, the subject from B at 1-4 and the end from B at 5-6. The record pointer
// stays where the scan stopped.
bool bookedAlready(const std::string& userDay, const Booked& w) {
    if (!dbe::DBSEEK(Value(userDay), false)) return false;
    for (; !dbe::Eof(); dbe::DBSKIP()) {
        const std::string a = dbe::fieldGet("A").str();
        if (a.compare(0, userDay.size(), userDay) != 0) break;
        if (dbe::Deleted()) continue;
        const std::string b = dbe::fieldGet("B").str();
        const std::string start = sub(a, 8, 2), end = sub(b, 5, 2), subject = sub(b, 1, 4);
        // Without an end in w, as for a come, a booking matches whether or not it has been closed
        // since.
        if (w.opens && start == w.start && subject == w.subject && (w.end.empty() || end == w.end)) return true;
        if (w.closes && end == w.start) return true;
        if (w.either && (start == w.start || end == w.start)) return true;
    }
    return false;
}

}  // namespace pyx::admin::iz

/*
 * Opens the tables of a workflow context and turns mailbox rows into display texts, keys and
 * picture numbers. The context is opened first, because the key builder and the subject-name step
 * work through the area numbers it writes back. The subject list is shared global state: one step
 * completes it in place, and the lookup works on it before or after that. Period texts follow the
 * date format in force, and some functions can also be called by name once registered.
 */
#include "workflow/records.h"

#include <atomic>

#include "app/mainvars.h"
#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/names.h"
#include "system/dateinput.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

namespace pyx::workflow {

using xb::Value;

namespace {

// Atomic, so threads opening contexts at the same time still draw different numbers. Each table
// takes its own number, for example WF1UD and then WF2BZ.
std::atomic<int> gAliasSeq{0};

// Each context's areas get aliases of their own: two contexts may be open in
// one workspace (a reply dialog beside its receive dialog).
std::string nextAlias(const char* table) { return "WF" + std::to_string(++gAliasSeq) + table; }

// Passes on the address of the caller's area number, through which the area used comes back. A
// null select leaves cSelect unset.
OpenArgs argsFor(int* area, const char* table, const char* select, bool period) {
    OpenArgs a;
    if (select) a.cSelect = std::string(select);
    a.nArea = area;
    a.cAlias = nextAlias(table);
    if (period && !PeriName.empty()) a.cBase = PeriName;
    return a;
}

template <class F>
int guardedOpen(F fn, const OpenArgs& a) {
    return xb::guarded([&] { return fn(true, a); }, [](const xb::XbError&) { return -2; });
}

void closeArea(int (*fn)(bool, const OpenArgs&), int area) {
    // Zero and areas without a table are passed over, so all four areas can be closed after an
    // open that stopped halfway.
    if (area > 0 && !dbe::ALIAS(area).empty()) fn(false, {.nArea = area});
}

bool isTwoNumbers(const Value& row) {
    return row.isArray() && row.arr()->size() >= 2 && (*row.arr())[0].isNum() && (*row.arr())[1].isNum();
}

// Day and month of a shortened date: two places for the German texts.
std::string two(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%2d", n);
    return placesPadded(b);
}

std::string dowOf(xb::Date d, bool lDow) { return lDow ? vykDOW(d).substr(0, 2) + " " : std::string(); }

// The date in the date format with the leading zero of day and month dropped
// where a blank or the separator stands before it (the year keeps its zeros).
struct Chunk {
    std::string text;
    bool dayOrMonth = false;
};

void addDate(std::vector<Chunk>& out, xb::Date d, const DatumInt& dt) {
    const std::string t = xb::dtoc(d);
    // Day and month are two digits at their positions of the format.
    size_t i = 0;
    while (i < t.size()) {
        const int pos = int(i) + 1;
        // With dd.mm.yyyy, 05.03.2024 becomes 05, ., 03, ., 2, 0, 2, 4, and just 05 and 03 are
        // flagged. ZROPT can then drop their zeros without touching the year.
        if ((pos == dt.nDPos || pos == dt.nMPos) && i + 2 <= t.size()) {
            out.push_back({t.substr(i, 2), true});
            i += 2;
        } else {
            out.push_back({t.substr(i, 1), false});
            ++i;
        }
    }
}

}  // namespace

bool WFL_USE(bool lOpen, int& ud, int& bz, int& na, int& se) {
    bool ok = true;
    if (lOpen) {
        // Each open runs only if the one before it succeeded, so after a failure the tables not
        // reached still have 0 and closeArea skips them.
        ud = bz = na = se = 0;
        ok = guardedOpen(UD_USE, argsFor(&ud, "UD", "12", false)) > 0;
        if (ok) ok = guardedOpen(BZ_USE, argsFor(&bz, "BZ", "1", true)) > 0;
        if (ok) ok = guardedOpen(SE_USE, argsFor(&se, "SE", nullptr, true)) > 0;
        if (ok) ok = guardedOpen(NA_USE, argsFor(&na, "NA", nullptr, false)) > 0;
    }
    if (!ok || !lOpen) {
        closeArea(UD_USE, ud);
        closeArea(BZ_USE, bz);
        closeArea(NA_USE, na);
        closeArea(SE_USE, se);
        if (!lOpen || !ok) ud = bz = na = se = 0;
    }
    return ok;
}

void WflFillA(int bz) {
    Value& list = WFL_Antraege;
    if (!list.isArray() || list.arr()->empty()) return;
    const Value& first = (*list.arr())[0];
    // A first row with a length other than two means the texts are already in, so a second call
    // changes nothing.
    if (first.isArray() && first.arr()->size() != 2) return;
    if (bz <= 0 || dbe::ALIAS(bz).empty()) return;
    dbe::WorkArea& a = dbe::workspace().area(bz);
    xb::Array rows;
    for (const Value& row : *list.arr()) {
        // A line that is not two numbers has nothing to show or book.
        if (!isTwoNumbers(row)) continue;
        const Value nr = (*row.arr())[0];
        std::string text;
        // The seek moves the area's row, and BEZ is read from the row found. An unknown number
        // keeps its line, with an error text as its name.
        if (a.seek(Value(nr.num())))
            text = xb::rtrim(a.get("BEZ").str());
        else
            text = llr("IC_ERROR") + " : " + llr("BZSDALLGRT_I") + llr("IC_NIGELADEN");
        rows.push_back(Value::array({nr, (*row.arr())[1], Value(text)}));
    }
    list = Value::array(std::move(rows));
}

std::string VDZ2S(const std::string& cDate, const std::string& cTime, bool lShortDow, bool lNoSeconds) {
    if (xb::alltrim(cDate).empty()) return {};
    const xb::Date d = xb::stod(cDate);
    std::string dow = vykDOW(d);
    if (lShortDow) dow = dow.substr(0, 2);
    std::string t = cTime;
    // Six places keep the substr calls in range: a time of 0930 shows as 09:30 when seconds are
    // left out.
    t.resize(6, ' ');
    std::string s = dow + " " + xb::dtoc(d) + " " + t.substr(0, 2) + ":" + t.substr(2, 2);
    if (!lNoSeconds) s += ":" + t.substr(4, 2);
    return s;
}

std::string ZROPT(xb::Date dFrom, xb::Date dTo, bool lDow) {
    const DatumInt dt;  // the thread's date format
    const std::string sep = dt.cSep.empty() ? "." : dt.cSep;
    const bool dFirst = dt.nDPos < dt.nMPos;
    std::vector<Chunk> p;
    auto lit = [&](const std::string& s) { p.push_back({s, false}); };
    if (xb::dateYear(dFrom) == xb::dateYear(dTo) && !dFrom.empty()) {
        lit(dowOf(dFrom, lDow));
        const std::string day = two(xb::dateDay(dFrom)), mon = two(xb::dateMonth(dFrom));
        if (xb::dateMonth(dFrom) == xb::dateMonth(dTo)) {
            // With dd.mm.yyyy, 23.12.2013 to 31.12.2013 gives 23. - 31.12.2013. With the month
            // first the separator leads instead: /23 - 12/31/2013.
            lit((dFirst ? "" : sep) + day + (dFirst ? sep : ""));
        } else {
            // With dd.mm.yyyy, 28.11.2013 to 05.12.2013 gives 28.11. - 5.12.2013. The separator
            // next to the dropped year stays, in front or behind.
            lit((dt.nYPos == 1 ? sep : "") + (dFirst ? day : mon) + sep + (dFirst ? mon : day) +
                (dt.nYPos > dt.nDPos && dt.nYPos > dt.nMPos ? sep : ""));
        }
        lit(" - " + dowOf(dTo, lDow));
        addDate(p, dTo, dt);
    } else {
        lit(dowOf(dFrom, lDow));
        addDate(p, dFrom, dt);
        lit(" - " + dowOf(dTo, lDow));
        addDate(p, dTo, dt);
    }
    std::string out;
    for (const Chunk& x : p) {
        std::string t = x.text;
        // With nothing before it a zero stays: a text starting with the full date 05.01.2013 shows
        // 05.1.2013. The min keeps the compare position in range while out is still short.
        if (x.dayOrMonth && t.size() == 2 && t[0] == '0' && !out.empty() &&
            (out.back() == ' ' || out.compare(out.size() - std::min(out.size(), sep.size()), sep.size(), sep) == 0))
            t = t.substr(1);
        out += t;
    }
    return out;
}

std::string num4(double n) { return xb::str(n, 4, 0); }

void stampNow(std::string& ymd, std::string& hms) {
    xb::Clock& c = xb::clock();
    double s = c.secondsSinceMidnight();
    xb::Date day = c.today();
    const double s2 = c.secondsSinceMidnight();
    // Fewer seconds on the second reading mean that midnight passed in between. The date is read
    // again and paired with the later seconds, so 235959 is not joined to the new day.
    if (s2 < s) {
        day = c.today();
        s = s2;
    }
    const int t = int(s);
    char b[16];
    std::snprintf(b, sizeof b, "%02d%02d%02d", (t / 3600) % 24, (t / 60) % 60, t % 60);
    ymd = xb::dtos(day);
    hms = b;
}

std::string msgKey(int na) {
    dbe::WorkArea& a = dbe::workspace().area(na);
    // Reads the area's current row, so position it first. Both numbers are padded to four places,
    // which keeps the parts of the key aligned.
    return num4(a.get("MsgO").num()) + a.get("MsgDate").str() + a.get("MsgTime").str() + num4(a.get("MsgP").num()) +
           "R";
}

int NaStat(const std::string& s, bool lAntrag) {
    if (s == "1") return 321;
    if (s == "2") return 322;
    if (s == "3") return 323;
    // The one status whose picture depends on lAntrag. Blank and unknown values end at 320.
    if (s == "4") return lAntrag ? 324 : 325;
    if (s == "5") return 326;
    return 320;
}

int NaArt(const std::string& cBox) { return cBox == "S" ? 328 : 329; }

double bookingSubjectOf(double nTANr) {
    if (!WFL_Antraege.isArray()) return -1;
    // The first match wins. Rows completed by WflFillA still qualify, since their first two
    // elements are unchanged.
    for (const Value& row : *WFL_Antraege.arr())
        if (isTwoNumbers(row) && (*row.arr())[0].num() == nTANr) return (*row.arr())[1].num();
    return -1;
}

namespace {
// A missing argument or one of another type becomes an empty text, false or an empty date, so
// calls by name may pass fewer arguments.
std::string argText(std::vector<Value>& a, size_t i) { return i < a.size() && a[i].isText() ? a[i].str() : std::string(); }
bool argTrue(std::vector<Value>& a, size_t i) { return i < a.size() && a[i].isLogical() && a[i].logical(); }
xb::Date argDate(std::vector<Value>& a, size_t i) { return i < a.size() && a[i].isDate() ? a[i].date() : xb::Date{}; }
Value fnVDZ2S(std::vector<Value>& a) { return Value(VDZ2S(argText(a, 0), argText(a, 1), argTrue(a, 2), argTrue(a, 3))); }
Value fnZROPT(std::vector<Value>& a) { return Value(ZROPT(argDate(a, 0), argDate(a, 1), argTrue(a, 2))); }
Value fnNaStat(std::vector<Value>& a) { return Value(NaStat(argText(a, 0), argTrue(a, 1))); }
Value fnNaArt(std::vector<Value>& a) { return Value(NaArt(argText(a, 0))); }
}  // namespace

void registerRecordFunctions() {
    xb::registerFunction("VDZ2S", fnVDZ2S);
    xb::registerFunction("ZROPT", fnZROPT);
    xb::registerFunction("NaStat", fnNaStat);
    xb::registerFunction("NaArt", fnNaArt);
}

}  // namespace pyx::workflow

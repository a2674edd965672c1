// Break time of a working-time model day.
#include "models/breaks.h"

#include <cmath>
#include <vector>

#include "common/texthelp.h"
#include "common/timecalc.h"
#include "models/areas.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"

namespace pyx {

using models::detail::area;
using models::detail::text;

namespace {

bool blank(const std::string& s) { return xb::alltrim(s).empty(); }

struct Window {
    std::string from, to;
};

// The comparison is on text and orders times only while the hours have two digits: "09:30" sorts
// before "10:00", but "9:30" would sort after it.
bool applies(const Window& w, bool clip, const std::string& end) {
    return !blank(w.from) && (!clip || w.from < end);
}

std::string length(const Window& w, bool clip, const std::string& end) {
    return DVBZ(w.from, clip ? ZMIN(w.to, end) : w.to);
}

// Windows 2 and 3 as a working stretch W and the break B after it, repeated
// from the start of the day over the span T.
std::string periodic(const xb::Value& worked, const std::string& start, const std::string& end,
                     const std::string& frame, const Window& w2, const Window& w3) {
    // Any text in worked replaces the span, so start, end and frame then have no influence;
    // without one, T is the time from start to end plus frame. All sums below are in minutes.
    const double t = worked.isText() ? DNMIN(worked.str()) : DNMIN(ZEITas(frame, "+", ZEITas(end, "-", start)));
    const double w = DNMIN(ZEITas(w2.to, "-", w2.from));
    const double b = DNMIN(ZEITas(w3.to, "-", w3.from));
    const double c = w + b;
    // A cycle of no length (or a negative one, from a window over midnight)
    // has no breaks to count.
    if (c <= 0) return "00:00";
    // k counts the full cycles; what is left over adds to the break only where it reaches past its
    // working stretch. With W = 120, B = 15 and T = 400, c is 135 and k is 2: two cycles and a
    // stretch end at 390, so the result is 2 * 15 + 10 = 40. With T = 300 the remainder is still
    // work and the result is 30.
    const double k = std::trunc(t / c);
    if (t > w + k * c) return DAMIN(k * b + t - (w + k * c));
    return DAMIN(k * b);
}

// The rule row as the engine needs it: kbis serves as the start of the day and gvon as its end.
// night is set when the start sorts after the end, as with 22:00 and 06:00.
struct Row {
    std::string kbis, gvon, frame;
    Window win[3];
    int type = 0;
    bool flag[3] = {false, false, false};
    bool night = false;
};

Row readRow(dbe::WorkArea& a) {
    Row r;
    r.kbis = text(a, "KBis");
    r.gvon = text(a, "GVon");
    r.frame = text(a, "Rahmen");
    r.win[0] = {text(a, "P1Von"), text(a, "P1Bis")};
    r.win[1] = {text(a, "P2Von"), text(a, "P2Bis")};
    r.win[2] = {text(a, "P3Von"), text(a, "P3Bis")};
    r.type = int(a.get("PauseTyp").num());
    r.flag[0] = a.get("P1bez").logical();
    r.flag[1] = a.get("P2bez").logical();
    r.flag[2] = a.get("P3bez").logical();
    r.night = r.kbis > r.gvon;
    // Over midnight, a window starting before the day's start lies on the next day.
    if (r.night)
        for (Window& w : r.win)
            if (!blank(w.from) && w.from < r.kbis) {
                // Both ends move together, so the window keeps its length: on a day from 22:00 to
                // 06:00, 02:00 to 02:30 becomes 26:00 to 26:30 and compares correctly with an end
                // of 30:00.
                w.from = ZEITas(w.from, "+", "24:00");
                w.to = ZEITas(w.to, "+", "24:00");
            }
    return r;
}

dbe::WorkArea* ruleArea(int n) { return area(n > 0 ? n : dbe::SELECT("MP")); }

std::string engine(const Row& r, bool clip, const xb::Value& worked, const std::string& end) {
    return PASODBER(clip, worked, r.kbis, end, r.frame, r.win[0].from, r.win[0].to, r.win[1].from, r.win[1].to,
                    r.win[2].from, r.win[2].to, r.type, r.flag[0], r.flag[1], r.flag[2]);
}

}  // namespace

std::string PASODBER(bool clip, const xb::Value& worked, const std::string& start, const std::string& end,
                     const std::string& frame, const std::string& p1Von, const std::string& p1Bis,
                     const std::string& p2Von, const std::string& p2Bis, const std::string& p3Von,
                     const std::string& p3Bis, int breakType, bool p1bez, bool p2bez, bool p3bez) {
    Window w[3] = {{p1Von, p1Bis}, {p2Von, p2Bis}, {p3Von, p3Bis}};
    if (breakType == 1) {
        const bool flags[3] = {p1bez, p2bez, p3bez};
        // Closing the window at its start, instead of blanking it, matters because the chain below
        // reaches windows 2 and 3 only through a window that applies.
        for (int i = 0; i < 3; ++i)
            if (flags[i]) w[i].to = w[i].from;  // counts zero, still applies
    }
    std::string total = "00:00";
    // The windows form a chain: the second counts only if the first applies, the third only if the
    // second does, and types 4 and 10 stop after the first. Clipped at 12:10, the windows
    // 09:00-09:15, 12:00-12:30 and 15:00-15:15 give 15 + 10 = 25 minutes.
    if (applies(w[0], clip, end)) {
        total = length(w[0], clip, end);
        if (breakType != 10 && breakType != 4 && applies(w[1], clip, end)) {
            total = ZEITas(total, "+", length(w[1], clip, end));
            if (applies(w[2], clip, end)) total = ZEITas(total, "+", length(w[2], clip, end));
        }
    } else if (breakType == 6 && !blank(p2Von)) {
        total = periodic(worked, start, end, frame, w[1], w[2]);
    }
    return ZFK(total);
}

std::string PASOLLD(const xb::Value& clipArg, int n, const xb::Value& worked, const std::string& until) {
    dbe::WorkArea* a = ruleArea(n);
    if (!a) return "00:00";
    bool clip = clipArg.isLogical() && clipArg.logical();
    const Row r = readRow(*a);
    std::string end = r.night ? ZEITas("24:00", "+", r.gvon) : r.gvon;
    if (!blank(until)) {
        end = ZMIN(end, until);
        // After the minimum, until is later than end only if it lay beyond the day. For a day
        // ending 16:30, 12:00 becomes the end and turns clipping on, while 18:00 changes neither.
        // On a night day the limit must carry its 24 hours too.
        if (!(until > end)) clip = true;
    }
    return engine(r, clip, worked, end);
}

std::string PASOLLDVM(bool clip, int n) {
    dbe::WorkArea* a = ruleArea(n);
    if (!a) return "00:00";
    const Row r = readRow(*a);
    // The end takes effect only with clipping, since the worked text passed below replaces the
    // span. On a night day it is midnight, so a window moved to 26:00 drops out.
    const std::string end = !r.night && clip ? ZMIN("24:00", r.gvon) : "24:00";
    return engine(r, clip, xb::Value("0:00"), end);
}

namespace models {
namespace {
using Args = std::vector<xb::Value>;
const xb::Value& arg(const Args& a, size_t i) { return xb::argOrNil(a, i); }
// An argument that is not text becomes an empty string, which the engine treats as a blank time.
std::string textOf(const Args& a, size_t i) { return arg(a, i).isText() ? arg(a, i).str() : std::string(); }
bool flagOf(const Args& a, size_t i) { return arg(a, i).logical(); }

xb::Value fnPASOLLD(Args& a) {
    return xb::Value(PASOLLD(arg(a, 0), int(arg(a, 1).num()), arg(a, 2), textOf(a, 3)));
}
xb::Value fnPASOLLDVM(Args& a) { return xb::Value(PASOLLDVM(flagOf(a, 0), int(arg(a, 1).num()))); }
xb::Value fnPASODBER(Args& a) {
    return xb::Value(PASODBER(flagOf(a, 0), arg(a, 1), textOf(a, 2), textOf(a, 3), textOf(a, 4), textOf(a, 5),
                              textOf(a, 6), textOf(a, 7), textOf(a, 8), textOf(a, 9), textOf(a, 10),
                              int(arg(a, 11).num()), flagOf(a, 12), flagOf(a, 13), flagOf(a, 14)));
}
}  // namespace

void registerBreakFunctions() {
    xb::registerFunction("PASOLLD", fnPASOLLD);
    xb::registerFunction("PASOLLDVM", fnPASOLLDVM);
    xb::registerFunction("PASODBER", fnPASODBER);
}
}  // namespace models

}  // namespace pyx

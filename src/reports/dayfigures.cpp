#include "reports/dayfigures.h"

#include <algorithm>

#include "common/calendar.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "records/pack.h"
#include "records/tebook.h"
#include "records/zebook.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "users/selection.h"

namespace pyx::reports {
namespace {

std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Start date: the latest booking's date when none is given. False when the
// date is empty and the user has no booking.
bool startDate(const std::string& cUKz, xb::Date& dDatum, const ReportAreas& a, bool week) {
    dbe::DBSELECTAREA(a.ZE);
    if (dDatum.empty()) {
        if (!dbe::DBSEEK(xb::Value(cUKz))) return false;
        const xb::Date latest = ZBuDatumAn();
        dDatum = week ? montag(latest) : MOERSTER(latest);
    } else if (week) {
        dDatum = montag(dDatum);
    }
    return true;
}

}  // namespace

namespace detail {

DayRow dayRow(const std::string& cUKz, xb::Date d, const ReportAreas& a, bool counted, bool& found,
              std::string& prodSum, std::string& unprodSum) {
    DayRow row{d, "", "", "", ""};
    const std::string cSuch = cUKz + DCOD(d);
    dbe::Workspace& ws = dbe::workspace();
    dbe::DBSELECTAREA(a.ZE);
    dbe::WorkArea& bz = ws.area(a.BZ);
    if (dbe::DBSEEK(xb::Value(cSuch))) {
        if (counted) found = true;
        std::string prod, unprod;
        struct Piece {
            std::string start, end;  // end empty: still open
        };
        std::vector<Piece> pieces;  // latest start first, as the index runs
        while (!dbe::Eof() && dbe::fieldGet("A").str().substr(0, 7) == cSuch) {
            if (!trimmed(ZBuEZCodAn()).empty()) {
                const std::string start = ZBuAnfZAn(), end = ZBuEndZAn();
                const bool productive = !bz.eof() && bz.get("WERT").logical();
                std::string& sum = productive ? prod : unprod;
                sum = ZEITas(sum, "+", ZEITas(end, "-", start));
                pieces.push_back({start, end});
            } else {
                pieces.push_back({ZBuAnfZAn(), ""});
            }
            dbe::DBSKIP(1);
        }
        // The gap before piece i-1 (the later one) after piece i ends.
        auto gapAfter = [&pieces](size_t i) { return ZEITas(pieces[i - 1].start, "-", pieces[i].end); };
        // A night-shift day holds the end of the shift begun the day before
        // (from 00:00) and the start of the one going on past midnight. The
        // time off between the two, the widest gap of the day, is no pause;
        // the day's span runs from the evening's start to the morning's end.
        size_t offAt = 0;
        const bool night = pieces.size() >= 2 && !pieces.back().end.empty() && pieces.back().start == "00:00" &&
                           (pieces.front().end.empty() || pieces.front().end == "24:00");
        if (night) {
            double widest = 0;
            for (size_t i = 1; i < pieces.size(); ++i) {
                if (pieces[i].end.empty()) continue;
                const double g = ZEITnDEZ(gapAfter(i));
                if (g > widest) {
                    widest = g;
                    offAt = i;
                }
            }
        }
        std::string brk;
        bool closedLater = false;
        for (size_t i = 0; i < pieces.size(); ++i) {
            const bool closed = !pieces[i].end.empty();
            if (closed && closedLater && i != offAt && pieces[i - 1].start != pieces[i].end)
                brk = ZEITas(brk, "+", gapAfter(i));
            closedLater = closedLater || closed;
        }
        const Piece& latest = pieces.front();
        const bool open = std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.end.empty(); });
        const std::string to = open ? "--:--" : latest.end;
        if (offAt > 0)
            row.span = pieces[offAt - 1].start + " - " + (open ? to : pieces[offAt].end);
        else
            row.span = pieces.back().start + " - " + to;
        row.prod = prod;
        row.unprod = unprod;
        row.brk = brk;
        if (counted) {
            prodSum = ZEITas(prodSum, "+", prod);
            unprodSum = ZEITas(unprodSum, "+", unprod);
        }
        return row;
    }
    // No time booking: the first of the user's appointments from the soft-seek
    // position (end date on or after the day) that has begun by the day.
    dbe::DBSELECTAREA(a.SE);
    ws.area(a.SE).seek(xb::Value(cSuch), true);  // soft: the first at or after the key
    const std::string user = cSuch.substr(0, 3), day = cSuch.substr(3, 4);
    while (!dbe::Eof()) {
        const std::string A = dbe::fieldGet("A").str();
        if (A.substr(0, 3) != user) break;
        if (day >= TBUADCOD() && day <= TBUEDCOD()) {
            if (counted) found = true;
            row.span = bz.eof() ? std::string(48, ' ') : bz.get("BEZ").str();
            break;
        }
        dbe::DBSKIP(1);
    }
    dbe::DBSELECTAREA(a.ZE);
    return row;
}

}  // namespace detail

bool WODBER(const std::string& cUKz, xb::Date& dDatum, DayFigures& aTagDaten, const ReportAreas& a) {
    if (!startDate(cUKz, dDatum, a, true)) return false;
    DayFigures rows;
    rows.reserve(8);
    std::string prod = "0:00", unprod = "0:00";
    bool found = false;
    for (int i = 0; i < 7; ++i)
        rows.push_back(detail::dayRow(cUKz, xb::addDays(dDatum, i), a, true, found, prod, unprod));
    const std::string target = trimmed(dbe::workspace().area(a.UD).get("STDPWOCHE").str());
    rows.push_back({xb::Date{}, ZEITas(ZEITas(prod, "+", unprod), "-", target), prod, unprod, ""});
    dbe::DBSELECTAREA(a.ZE);
    aTagDaten = std::move(rows);
    return found;
}

bool MODBER(const std::string& cUKz, xb::Date& dDatum, DayFigures& aTagDaten, const ReportAreas& a) {
    if (!startDate(cUKz, dDatum, a, false)) return false;
    const xb::Date gridStart = montag(dDatum), periodEnd = MOENDDAT(dDatum), gridEnd = sonntag(periodEnd);
    DayFigures rows;
    rows.reserve(43);
    std::string prod = "0:00", unprod = "0:00";
    bool found = false;
    for (int i = 0; i < 42; ++i) {
        const xb::Date d = xb::addDays(gridStart, i);
        if (d > gridEnd) {
            rows.push_back({xb::Date{}, "", "", "", ""});
            continue;
        }
        const bool inPeriod = d >= dDatum && d <= periodEnd;
        rows.push_back(detail::dayRow(cUKz, d, a, inPeriod, found, prod, unprod));
    }
    rows.push_back({periodEnd, "", prod, unprod, ""});
    dbe::DBSELECTAREA(a.ZE);
    aTagDaten = std::move(rows);
    return found;
}

namespace {

bool openSet(const std::string& cUsrID, ReportAreas& a, const char* titleKey, const std::string& ownId) {
    a = {};
    // Aliases of their own: the program holds UD (and at times ZE and BZ)
    // open under the tables' aliases, and a second window may be open too.
    static int opened = 0;
    const std::string n = std::to_string(++opened);
    if (UD_USE(true, {.nArea = &a.UD, .cAlias = "WBUD" + n}) <= 0) return false;
    if (BZ_USE(true, {.nArea = &a.BZ, .cAlias = "WBBZ" + n}) <= 0) return false;
    if (ZE_USE(true, {.nArea = &a.ZE, .cAlias = "WBZE" + n}) <= 0) return false;
    if (SE_USE(true, {.nArea = &a.SE, .cAlias = "WBSE" + n}) <= 0) return false;
    if (!users::USELID(a.UD, cUsrID)) {
        OK(llr(titleKey), llr("WOBAKTUSER_I"));
        if (!users::USELID(a.UD, ownId)) return false;
    }
    const std::string key = "substr(B,1,4)";
    dbe::Workspace& ws = dbe::workspace();
    ws.area(a.BZ).ordSetFocus(3);
    ws.area(a.SE).ordSetFocus(1);
    ws.area(a.SE).setRelation(a.BZ, xb::compile(key), key);
    ws.area(a.ZE).ordSetFocus(1);
    ws.area(a.ZE).setRelation(a.BZ, xb::compile(key), key);
    dbe::DBSELECTAREA(a.ZE);
    return true;
}

}  // namespace

bool WoBe_use(const std::string& cUsrID, ReportAreas& a) { return openSet(cUsrID, a, "WOBERICHT_FT", c_UsrID); }
bool MoBe_use(const std::string& cUsrID, ReportAreas& a) { return openSet(cUsrID, a, "MOBERICHT_FT", vUserID); }

void WoBe_close(const ReportAreas& a) {
    if (a.UD > 0) UD_USE(false, {.nArea = a.UD});
    if (a.BZ > 0) BZ_USE(false, {.nArea = a.BZ});
    if (a.ZE > 0) ZE_USE(false, {.nArea = a.ZE});
    if (a.SE > 0) SE_USE(false, {.nArea = a.SE});
}

}  // namespace pyx::reports

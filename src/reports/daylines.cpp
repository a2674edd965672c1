#include "reports/daylines.h"

#include <mutex>

#include "app/appsys.h"
#include "app/entries.h"
#include "common/timecalc.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "system/srvtime.h"

namespace pyx {

namespace {

constexpr long kNameWidth = 48;

int areaArg(const xb::Value& v, int def) { return v.isNum() ? int(v.num()) : def; }

// The name of the subject in the BZ area (its first order is set and left),
// or the marker of a number it does not hold; 48 characters.
std::string subjectName(int bzArea, double nr) {
    dbe::WorkArea* bz = dbe::workspace().findArea(bzArea);
    if (bz && bz->used()) {
        bz->ordSetFocus(1);
        if (bz->seek(xb::Value(nr)) && bz->fieldPos("BEZ") > 0)
            return xb::padr(bz->get("BEZ").str(), kNameWidth);
    }
    return xb::padr("??? (" + xb::str(nr, 10) + ")", kNameWidth);
}

std::string infoText(int biArea) {
    dbe::WorkArea* bi = dbe::workspace().findArea(biArea);
    if (!bi || !bi->used() || bi->eof() || bi->fieldPos("INFO") == 0) return {};
    return xb::rtrim(bi->get("INFO").str());
}

// One booking of the current ZE record: its shown end, its duration and
// whether it is closed (only then does a pause follow it).
struct Span {
    std::string start, end, shownEnd, duration;
    bool closed = true, counted = true;
};

Span spanOfCurrent(xb::Date today, const std::string& nowHHMM) {
    Span s;
    s.start = ZBuAnfZAn();
    const std::string endCode = ZBuEZCodAn();
    if (xb::alltrim(endCode).empty()) {
        s.closed = false;
        if (ZBuDatumAn() == today) {
            s.end = nowHHMM < s.start ? s.start : nowHHMM;
            s.duration = ZEITas(s.end, "-", s.start);
            s.shownEnd = "(" + s.end + ")";
        } else {
            s.shownEnd = "--:--";
            s.duration = "00:00";
            s.counted = false;
        }
    } else {
        s.end = ZDEC(endCode);
        s.shownEnd = s.end;
        s.duration = ZEITas(s.end, "-", s.start);
    }
    return s;
}

std::string lineOf(const Span& s, const std::string& name, const std::string* pause) {
    std::string line = s.start + " -" + xb::padc(s.shownEnd, 7) + " " + name + xb::padl(s.duration, 7);
    if (pause) line += xb::padl(*pause, 7);
    return line;
}

xb::Value fnTGDBER(std::vector<xb::Value>& a) {
    a.resize(std::max<size_t>(a.size(), 10));
    std::string dtCod = a[1].isText() ? a[1].str() : std::string();
    if (!a[2].isArray()) a[2] = xb::Value::array();
    std::string first, last, total = "0:00", pause = "0:00";
    const bool r = TGDBER(a[0].isText() ? a[0].str() : std::string(), dtCod, a[2], first, last, total, pause, a[7],
                          a[8], a[9]);
    a[1] = xb::Value(dtCod);
    a[3] = xb::Value(first);
    a[4] = xb::Value(last);
    a[5] = xb::Value(total);
    a[6] = xb::Value(pause);
    return xb::Value(r);
}

}  // namespace

bool TGDBER(const std::string& cUKz, std::string& cDtCod, xb::Value& aLines, std::string& cErstAnf,
            std::string& cLetztEnd, std::string& cTagSum, std::string& cPauSum, const xb::Value& nZE,
            const xb::Value& nBZ, const xb::Value& nBI) {
    const int zeArea = areaArg(nZE, 3);
    const int bzArea = areaArg(nBZ, 5);
    const int biArea = areaArg(nBI, 0);

    // The search runs in the selected area; a ZE area the caller names is
    // made the selected one, so a caller that left another area selected
    // still reads its bookings.
    const int callerSelected = dbe::SELECT();
    if (nZE.isNum() && zeArea > 0 && !dbe::ALIAS(zeArea).empty()) dbe::DBSELECTAREA(zeArea);
    const int selected = dbe::SELECT();
    cPauSum = "0:00";
    if (!dbe::DBSEEK(xb::Value(cUKz + cDtCod), false)) {
        dbe::DBSELECTAREA(callerSelected);
        cErstAnf = "  :  ";
        cLetztEnd = "  :  ";
        cTagSum = "0:00";
        return false;
    }
    if (!aLines.isArray()) aLines = xb::Value::array();
    xb::Array lines;
    lines.reserve(kDayLinesMax);

    xb::Date today;
    std::string nowHHMM;
    app::clockNow(today, nowHHMM);

    // The day's last booking comes first in the descending order.
    Span s = spanOfCurrent(today, nowHHMM);
    std::string name = subjectName(bzArea, ZBUBEZNR());
    dbe::DBSELECTAREA(selected);
    cTagSum = "00:00";
    if (s.counted) cTagSum = ZEITas(cTagSum, "+", s.duration);
    std::string line = lineOf(s, name, nullptr);
    if (biArea > 0) line += std::string(7, ' ') + infoText(biArea);
    lines.push_back(xb::Value(line));
    cLetztEnd = s.shownEnd;
    const std::string dayKey = ZBUUDTCODAN();
    cDtCod = ZBuDtCodAn();

    std::string earliest = s.start;
    std::string nextStart = s.start;
    // Lines of earlier bookings go in front; beyond the limit the latest drop.
    std::vector<std::string> earlier;
    for (dbe::DBSKIP(1); !dbe::Eof() && ZBUUDTCODAN() == dayKey; dbe::DBSKIP(1)) {
        Span e = spanOfCurrent(today, nowHHMM);
        name = subjectName(bzArea, ZBUBEZNR());
        dbe::DBSELECTAREA(selected);
        if (e.counted) cTagSum = ZEITas(cTagSum, "+", e.duration);
        std::string p;
        if (e.closed && e.end != nextStart) {
            p = ZEITas(nextStart, "-", e.end);
            cPauSum = ZEITas(cPauSum, "+", p);
        }
        std::string l = lineOf(e, name, &p);
        if (biArea > 0) l += infoText(biArea);
        earlier.push_back(std::move(l));
        nextStart = e.start;
        earliest = e.start;
    }
    cErstAnf = earliest;

    // earlier holds the lines latest first; keep the earliest ones.
    xb::Array out;
    const size_t total = earlier.size() + 1;
    const size_t keep = std::min(total, kDayLinesMax);
    out.reserve(keep);
    for (size_t i = earlier.size(); i-- > 0 && out.size() < keep;) out.push_back(xb::Value(earlier[i]));
    if (out.size() < keep) out.push_back(lines.front());
    *aLines.arr() = std::move(out);
    return true;
}

namespace reports {

void registerDayLines() {
    static std::once_flag once;
    std::call_once(once, [] { xb::registerFunction("TGDBER", &fnTGDBER); });
    app::registerEntry("TGDBER", [](app::EntryCall& c) { return fnTGDBER(c.args); });
}

}  // namespace reports

}  // namespace pyx

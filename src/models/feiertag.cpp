// Holidays by religion.
#include "models/feiertag.h"

#include "common/texthelp.h"
#include "common/timecalc.h"
#include "models/areas.h"
#include "platform/xbase/dates.h"

namespace pyx {

using models::detail::area;
using models::detail::text;

namespace {
bool blank(const std::string& s) { return xb::alltrim(s).empty(); }
// Brings a religion to the width of the stored code, so that "E" is compared as "E ". An empty
// religion becomes two blanks.
std::string code(const std::string& religion) { return xb::padr(religion, 2); }
}  // namespace

bool Feiertag(xb::Date d, const std::string& religion, int n) {
    dbe::WorkArea* ft = area(n > 0 ? n : dbe::SELECT("FT"));
    if (!ft || d.empty()) return false;
    const std::string key = xb::dtos(d);
    // The date is only the first part of the key, so this finds the first row of the day. A blank
    // code sorts before letters, so a row that holds for everybody is met here.
    if (ft->seek(xb::Value(key), false)) {
        const std::string r = text(*ft, "Religion");
        if (blank(r) || r == code(religion)) return true;
    }
    // Reached when the day's first row belongs to another religion; the full key then finds a row
    // further down. A blank religion has nothing more to look for.
    return !blank(religion) && ft->seek(xb::Value(key + code(religion)), false);
}

LbFeiertag& LbFeiertag::init() {
    aFeiertageDerPeriode.clear();
    lHatFeiertage = false;
    lIstFeiertag = false;
    cBezeichnung.clear();
    cStartZ.clear();
    cRahmenZ.clear();
    // The same value finde sets for an ordinary day, so an object without loaded holidays answers
    // as if no day were one.
    nLATyp = 1;
    lHalberFTg = false;
    lFolgIstFeiertag = false;
    cFolgBezeichnung.clear();
    cFolgStartZ.clear();
    cFolgRahmenZ.clear();
    nFolgLATyp = 1;
    lFolgHalberFTg = false;
    cargo = {};
    return *this;
}

bool LbFeiertag::lade(int n, xb::Date first, xb::Date last) {
    dbe::WorkArea* ft = area(n);
    if (!ft) return false;
    std::vector<Row> rows;
    // A soft seek: without a row on the first day it stops at the next later one. The loop then
    // depends on the rows coming in date order and ends at the first date past the period.
    ft->seek(xb::Value(xb::dtos(first)), true);
    for (; !ft->eof(); ft->skip(1)) {
        const xb::Date d = ft->get("Datum").date();
        if (d < first || d > last) break;
        Row r;
        r.datum = d;
        r.religion = text(*ft, "Religion");
        r.name = xb::rtrim(text(*ft, "Feiertag"));
        r.startZ = text(*ft, "StartZ");
        // A whole-day holiday has no start time and gets an empty frame end, which makes imRahmen
        // false for it.
        r.rahmenZ = GTZEIT(r.startZ) ? ZFK(ZEITas(r.startZ, "+", text(*ft, "RahmenD"))) : "";
        r.typ = int(ft->get("FtgTyp").num());
        rows.push_back(std::move(r));
    }
    if (!rows.empty()) {
        aFeiertageDerPeriode = std::move(rows);
        lHatFeiertage = true;
    }
    return true;
}

// Follows the same rule as Feiertag: the date's first row counts if its code is blank or matches,
// later rows need the exact code. With rows "E " and "R " for one date, "R" gets the second.
int LbFeiertag::find(xb::Date d, const std::string& religion, size_t from) const {
    const std::string want = code(religion);
    for (size_t i = from; i < aFeiertageDerPeriode.size(); ++i) {
        if (aFeiertageDerPeriode[i].datum != d) continue;
        if (blank(aFeiertageDerPeriode[i].religion) || aFeiertageDerPeriode[i].religion == want) return int(i);
        for (size_t j = i + 1; j < aFeiertageDerPeriode.size(); ++j)
            if (aFeiertageDerPeriode[j].datum == d && aFeiertageDerPeriode[j].religion == want) return int(j);
        // Ends the search here; going on would treat the date's second row as if it were its
        // first.
        return -1;
    }
    return -1;
}

void LbFeiertag::finde(xb::Date Datum_, const std::string& Religion_, bool followingDay) {
    // Without loaded holidays the members are not touched and keep what init or an earlier call
    // left.
    if (!lHatFeiertage) return;
    const int i = find(Datum_, Religion_, 0);
    auto set = [this](int at, bool& is, std::string& name, std::string& start, std::string& frame, bool& half,
                      int& typ) {
        if (at >= 0) {
            const Row& r = aFeiertageDerPeriode[size_t(at)];
            is = true;
            name = r.name;
            start = r.startZ;
            frame = r.rahmenZ;
            half = GTZEIT(start);
            typ = r.typ;
        } else {
            is = false;
            name.clear();
            start.clear();
            frame.clear();
            half = false;
            typ = 1;
        }
    };
    set(i, lIstFeiertag, cBezeichnung, cStartZ, cRahmenZ, lHalberFTg, nLATyp);
    if (followingDay) {
        // The rows are in date order, so the next day can only lie behind today's row.
        const int j = find(xb::addDays(Datum_, 1), Religion_, i >= 0 ? size_t(i) + 1 : 0);
        set(j, lFolgIstFeiertag, cFolgBezeichnung, cFolgStartZ, cFolgRahmenZ, lFolgHalberFTg, nFolgLATyp);
    } else {
        lFolgIstFeiertag = lIstFeiertag;
    }
}

// Times are compared as text, which needs zero-padded hours. An empty start is never greater than
// a time, so a whole-day holiday holds from midnight; with start "20:00", "19:45" is still false
// and "20:00" true.
bool LbFeiertag::pruefe(const std::string& time, bool followingDay) const {
    if (!followingDay) return lIstFeiertag && !(cStartZ > time);
    return lFolgIstFeiertag && !(cFolgStartZ > time);
}

// The time must be on the holiday's own clock, running past midnight: in a frame from "20:00" to
// "26:00", "25:30" lies inside, while "26:00" and "01:30" do not.
bool LbFeiertag::imRahmen(const std::string& time, bool followingDay) const {
    const bool is = followingDay ? lFolgIstFeiertag : lIstFeiertag;
    const std::string& start = followingDay ? cFolgStartZ : cStartZ;
    const std::string& frame = followingDay ? cFolgRahmenZ : cRahmenZ;
    return is && start < frame && !(time < start) && time < frame;
}

}  // namespace pyx

/*
 * Turns the work models of employees into timesheet lines for a period. stzGenerate walks the
 * employees and the days, TAGAUSMO splits a working day into the spans between its breaks, and
 * ESZVDS takes existing bookings out of a span and appends what is left to the list. The routines
 * share the selected work area and the record positions of the areas they are handed, so each
 * selects its area before it reads. SZV_USE opens the appointment and model tables before the
 * first day is computed and closes them after the last.
 */
#include "timesheets/stzgen.h"

#include "app/otherdata.h"
#include "app/appsys.h"
#include "app/permissions.h"
#include "common/messages.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "models/models.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/tebook.h"
#include "records/zebook.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "users/lookups.h"

namespace pyx {

namespace {

// Gives null for a number of 0 or less and for an area that is not in use, so callers can treat
// the area as optional.
dbe::WorkArea* live(int n) {
    if (n <= 0) return nullptr;
    dbe::WorkArea* a = dbe::workspace().findArea(n);
    return a && a->used() ? a : nullptr;
}

// The employee's half of the search key; with DCOD of a day appended it finds that day's bookings
// and appointments.
std::string userCodeOf(int UD_) { return UCod(dbe::workspace().area(UD_).get("B").num()); }

// The line of a span for the employee on UD_ and the subject on BZ_.
StzLine spanLine(int UD_, int BZ_, xb::Date day, const std::string& from, const std::string& to) {
    dbe::WorkArea& ud = dbe::workspace().area(UD_);
    dbe::WorkArea* bz = live(BZ_);
    // Without a subject area, or with it at its end, the line gets an empty subject text and the
    // number 0.
    const bool onSubject = bz && !bz->eof();
    return makeStzLine(users::UsrName(UD_, 0), day, from, to, onSubject ? bz->get("BEZ").str() : std::string(),
                       ud.get("B").num(), onSubject ? bz->get("NR").num() : 0);
}

// Appended to each alias, so that no two openings share a name, even when an earlier one is still
// open.
int aliasCounter = 0;

}  // namespace

// Opens all four tables or none. A failed opening falls through to the closing part and returns
// false; a call to close returns true. The former area is selected again only on that path, so
// after a successful opening the caller selects its own.
bool SZV_USE(bool lOpen, int& nSE, int& nMK, int& nMO, int& nMP) {
    const int prev = dbe::SELECT();
    if (lOpen) {
        nSE = nMK = nMO = nMP = 0;
        const std::string n = std::to_string(++aliasCounter);
        bool ok = SE_USE(true, {.nArea = &nSE, .cAlias = "STZSE" + n}) > 0;
        if (!ok) nSE = 0;
        // The first failure stops the chain and sets its own number to 0, so the closing part
        // touches only what was opened. If MP_USE fails, MK_USE is not tried, and the areas nSE
        // and nMO are closed.
        if (ok && !(ok = MO_USE(true, {.nArea = &nMO, .cAlias = "STZMO" + n}) > 0)) nMO = 0;
        if (ok && !(ok = MP_USE(true, {.nArea = &nMP, .cAlias = "STZMP" + n}) > 0)) nMP = 0;
        if (ok && !(ok = MK_USE(true, {.nArea = &nMK, .cAlias = "STZMK" + n}) > 0)) nMK = 0;
        if (ok) {
            dbe::workspace().area(nSE).ordSetFocus(1);
            return true;
        }
    }
    if (nSE > 0) SE_USE(false, {.nArea = nSE});
    if (nMO > 0) MO_USE(false, {.nArea = nMO});
    if (nMP > 0) MP_USE(false, {.nArea = nMP});
    if (nMK > 0) MK_USE(false, {.nArea = nMK});
    nSE = nMK = nMO = nMP = 0;
    dbe::DBSELECTAREA(prev);
    return !lOpen;
}

// False means the span is left out because its start falls in the holiday. If only the end does,
// the span is cut: with a holiday from 14:00, 08:00 to 16:00 becomes 08:00 to 14:00. The caller
// must have run finde for the day first.
bool CHKFTG(bool lHolidays, const LbFeiertag* oHolidays, const std::string& cStart, std::string& cEnd) {
    if (!lHolidays || !oHolidays) return true;
    if (oHolidays->pruefe(cStart)) return false;
    if (oHolidays->pruefe(cEnd)) cEnd = oHolidays->cStartZ;
    return true;
}

// Appends the parts of the span that no booking covers. With bookings 10:00 to 11:00 and 13:00 to
// 14:00, the span 08:00 to 16:00 gives 08:00 to 10:00, 11:00 to 13:00 and 14:00 to 16:00. Returns
// -4 for times it cannot read, -1 when it gives up at a booking that fails EXZBUENDZAN, otherwise
// 0.
int ESZVDS(StzListe& list, gui::XbpWindow* owner, int UD_, int BZ_, int ZE_, xb::Date dDay, std::string cStart,
           std::string cEnd) {
    if (xb::alltrim(cStart).size() < 5 || xb::alltrim(cEnd).size() < 5) return -4;
    const auto s0 = ZCOD(cStart), e0 = ZCOD(cEnd);
    if (!s0 || !e0) return -4;
    const std::string key = userCodeOf(UD_) + DCOD(dDay);
    std::string cS = *s0, cE = *e0;
    int result = 0;
    auto seekDay = [&] {
        dbe::DBSELECTAREA(ZE_);
        dbe::DBSEEK(xb::Value(key), true);
    };
    // Bookings are compared in coded form, lines are written from the plain texts. The codes must
    // be renewed whenever a text changes and the loop goes on.
    auto repack = [&] {
        cS = ZCOD(cStart).value_or(cS);
        cE = ZCOD(cEnd).value_or(cE);
    };
    seekDay();
    while (!dbe::Eof() && ZBUUDTCODAN() == key) {
        const std::string bStart = ZBUAZCODAN();
        if (bStart >= cE) {
            dbe::DBSKIP(1);
            continue;
        }
        if (!EXZBUENDZAN()) {
            INFO(gui::SetAppFocus() ? gui::SetAppFocus() : owner, users::UsrName(UD_, 0),
                 llr("STZOFFBU") + " " + xb::dtoc(dDay) + ". " + llr("STZTAGUEB"));
            result = -1;
            cEnd = cStart;
            break;
        }
        const std::string bEnd = ZBuEZCodAn();
        // Bookings come latest first, so once one ends at or before the span's start, the earlier
        // ones are not looked at.
        if (bEnd <= cS) break;
        // The booking covers the start. One from 07:30 to 09:00 leaves 09:00 to 12:00 of a span
        // from 08:00 to 12:00; one that lasts until 13:00 raises the end to 13:00 too, and the
        // empty span gives no line.
        if (bStart <= cS) {
            cStart = ZBuEndZAn();
            if (cEnd < cStart) cEnd = cStart;
            break;
        }
        // The booking covers the end, so the span now stops where the booking starts, and the
        // earlier bookings are checked against the shorter span.
        if (bEnd >= cE) {
            cEnd = ZBuAnfZAn();
            repack();
            dbe::DBSKIP(1);
            continue;
        }
        // A booking inside the span: the part before it first, then go on
        // after it from the day's latest booking.
        const std::string kept = ZBuEndZAn();
        ESZVDS(list, owner, UD_, BZ_, ZE_, dDay, cStart, ZBuAnfZAn());
        cStart = kept;
        repack();
        seekDay();
    }
    if (cStart != cEnd) list.lines.push_back(spanLine(UD_, BZ_, dDay, cStart, cEnd));
    return result;
}

// Computes one employee's day. Returns -1 when an appointment covers it, -2 when no model is found
// and -3 when MP_WAHL finds nothing for the day. A negative result of ESZVDS is passed on and ends
// the day.
int TAGAUSMO(StzListe& list, gui::XbpWindow* owner, xb::Date dDay, int UD_, int BZ_, int ZE_, int nSE, int nMK,
             int nMO, int nMP, bool lHolidays, LbFeiertag* oHolidays) {
    dbe::WorkArea& ud = dbe::workspace().area(UD_);
    const std::string ucode = userCodeOf(UD_);
    const std::string dcode = DCOD(dDay);
    // Any appointment of the employee that ends on or after the day and
    // starts by it covers the day, not only the first one found.
    if (dbe::WorkArea* se = live(nSE)) {
        dbe::DBSELECTAREA(nSE);
        dbe::DBSEEK(xb::Value(ucode + dcode), true);
        for (; !dbe::Eof() && TBuUsrCod() == ucode; dbe::DBSKIP(1))
            if (TBUADCOD() <= dcode && TBUEDCOD() >= dcode) return -1;
        (void)se;
    }
    dbe::DBSELECTAREA(UD_);
    const std::string modelNr = AusErMod(dDay, false, UD_, nMK);
    if (!MODWAHL(modelNr, nMO)) {
        Fehler(owner, llr("STZMODNIGEF"),
               llr("STZKEBERECH") + " " + xb::dtoc(dDay) + " " + llr("STZFUER") + " " + users::UsrName(UD_, 2));
        return -2;
    }
    if (!MP_WAHL(dDay, nullptr, nMO, nMP)) {
        Fehler(owner, llr("IC_ERROR"),
               llr("STZDATNIZU") + " " + users::UsrName(UD_, 2) + ", " + llr("STZMODFEHL") + " " +
                   dbe::workspace().area(nMO).get("MNR").str());
        return -3;
    }
    if (!ARBTAG(nMP)) return 0;
    dbe::WorkArea& mp = dbe::workspace().area(nMP);
    auto field = [&mp](const char* n) { return xb::alltrim(mp.get(n).str()); };
    const std::string kbis = field("KBIS"), gvon = field("GVON");
    // The first span starts at KBIS and the last one ends at GVON. A start later than the end,
    // such as 22:00 and 06:00, means the shift runs past midnight.
    const bool overnight = kbis > gvon;
    const std::string religion = ud.get("RELIGION").str();
    xb::Date day = dDay;
    if (lHolidays && oHolidays) oHolidays->finde(day, religion, true);
    // In a day shift a break must start before the end of work. Overnight that test would reject a
    // break at 23:00 in a shift ending at 06:00, so it is dropped.
    auto validBreak = [&](const std::string& b) { return GTZEIT(b) && (overnight || b < gvon); };

    int result = 0;
    bool ran = false;
    // A span that ends before it starts is split at midnight: 22:00 to 06:00 becomes 22:00 to
    // 24:00 and, on the next day, 00:00 to 06:00. The day stays advanced for the later spans of
    // the shift, and the holiday is looked up again for it.
    auto write = [&](std::string from, std::string to) -> bool {
        if (to < from) {
            const std::string kept = to;
            to = "24:00";
            if (CHKFTG(lHolidays, oHolidays, from, to)) {
                ran = true;
                result = ESZVDS(list, owner, UD_, BZ_, ZE_, day, from, to);
                if (result < 0) return false;
            }
            from = "00:00";
            to = kept;
            day = xb::addDays(day, 1);
            if (lHolidays && oHolidays) oHolidays->finde(day, religion, true);
        }
        if (CHKFTG(lHolidays, oHolidays, from, to)) {
            ran = true;
            result = ESZVDS(list, owner, UD_, BZ_, ZE_, day, from, to);
            if (result < 0) return false;
        }
        return true;
    };
    // Span i runs from starts[i] to breaks[i], or to GVON when that break is missing or not valid;
    // later breaks are then ignored. Work from 08:00 to 17:00 with a break from 12:00 to 12:30
    // gives 08:00 to 12:00 and 12:30 to 17:00.
    const char* starts[] = {"KBIS", "P1BIS", "P2BIS", "P3BIS"};
    const char* breaks[] = {"P1VON", "P2VON", "P3VON", nullptr};
    for (int i = 0; i < 4; ++i) {
        const std::string from = i == 0 ? kbis : field(starts[i]);
        const bool last = !breaks[i] || !validBreak(field(breaks[i]));
        const std::string to = last ? gvon : field(breaks[i]);
        if (!write(from, to)) return result;
        if (last) break;
    }
    return ran ? result : 0;
}

// Returns false only when the tables cannot be opened. An empty or reversed period returns true
// with nothing done, and a stop through progress returns true with the lines made so far.
bool stzGenerate(StzListe& list, gui::XbpWindow* owner, int UD_, int BZ_, int ZE_, const StzGenParams& p,
                 const StzProgress& progress, std::string* cutIds) {
    if (p.to < p.from || p.from.empty()) return true;
    int nSE = 0, nMK = 0, nMO = 0, nMP = 0;
    LbFeiertag holidays;
    bool skip = p.skipHolidays;
    if (skip) {
        int ft = 0;
        if (FT_USE(true, {.nArea = &ft, .cAlias = "STZFT" + std::to_string(++aliasCounter)}) > 0) {
            holidays.lade(ft, p.from, p.to);
            FT_USE(false, {.nArea = ft});
        } else {
            Fehler(owner, llr("IC_ERROR"), llr("IC_USEERROR") + ": " + llr("DAMNFEIERMP_I"));
            skip = false;
        }
    }
    if (!SZV_USE(true, nSE, nMK, nMO, nMP)) return false;

    dbe::WorkArea& ud = dbe::workspace().area(UD_);
    dbe::DBSELECTAREA(UD_);
    const int order = ud.ordSetFocus(4);
    if (p.userMode > 1) ud.goTop();
    const int days = int(p.to.jd - p.from.jd) + 1;
    // Both ends of the period count, hence the 1 added to days. The total is at least one
    // employee's days, so the fraction never divides by zero.
    const double total = double(days) * (p.userMode == 1 ? 1.0 : double(std::max<int64_t>(1, ud.lastRec())));
    double done = 0;
    int go = 1;
    std::string cut;
    xb::ExprPtr crit;
    try {
        // An empty criterion, or one that does not compile, becomes .F. and selects nobody; an
        // evaluation error likewise rejects the record.
        crit = xb::compile(xb::alltrim(p.criterion).empty() ? std::string(".F.") : p.criterion);
    } catch (const xb::XbError&) {
        crit = xb::compile(".F.");
    }
    auto holds = [&] {
        try {
            return xb::eval(crit).logical();
        } catch (const xb::XbError&) {
            return false;
        }
    };
    while (!ud.eof() && go > 0) {
        dbe::DBSELECTAREA(UD_);
        if (!ud.get("E").logical() || !holds() || !app::uErlaubt(false, UD_, false)) {
            ud.skip(1);
            done += days;
            continue;
        }
        if (p.subjectNr > 0) {
            // the chosen subject stays positioned for the whole run
            if (dbe::WorkArea* bz = live(BZ_)) {
                const int o = bz->ordSetFocus(1);
                bz->seek(xb::Value(p.subjectNr), false);
                bz->ordSetFocus(o);
            }
        } else if (dbe::WorkArea* bz = live(BZ_)) {
            const double nr = ud.get("NR").num();
            // Order 1 is searched by subject number, order 2 by upper-case name. An employee
            // without a subject number gets the default subject, and the former order is put back.
            const int o = bz->ordSetFocus(nr > 0 ? 1 : 2);
            if (nr > 0)
                bz->seek(xb::Value(nr), false);
            else
                bz->seek(xb::Value(xb::upper(llr("STDDBETRFI_I"))), false);
            bz->ordSetFocus(o);
        }
        if (progress) go = progress(users::UsrName(UD_, 0), total > 0 ? done / total : 0);
        if (go < 1) break;
        xb::Date from = p.from;
        const xb::Date closing = ud.get("ZASTDSTT").date();
        // With right11 below 3 no line is made up to the closing date: if that is the 15th, the
        // run starts on the 16th, and the employee's ID is noted for cutIds.
        if (p.right11 < 3 && !closing.empty() && from <= closing) {
            from = xb::addDays(closing, 1);
            cut += ", " + xb::alltrim(ud.get("ID").str());
        }
        const int64_t rec = ud.recNo();
        for (xb::Date d = from; d <= p.to; d = xb::addDays(d, 1)) {
            TAGAUSMO(list, owner, d, UD_, BZ_, ZE_, nSE, nMK, nMO, nMP, skip, &holidays);
            done += 1;
            if (progress) go = progress({}, total > 0 ? done / total : 0);
            if (go < 1) break;
        }
        dbe::DBSELECTAREA(UD_);
        // Goes back to the employee's record before skipping, in case the day's work moved the
        // area.
        ud.goTo(rec);
        ud.skip(1);
    }
    // The list may begin with an entry that is no real line; it goes as soon as others exist. The
    // row counts from 1 and is then brought back into range.
    if (list.count() > 1 && !list.lines.front().isLine())
        list.lines.erase(list.lines.begin());
    list.row = std::clamp(list.row, 1, list.count());
    SZV_USE(false, nSE, nMK, nMO, nMP);
    dbe::DBSELECTAREA(UD_);
    ud.ordSetFocus(order);
    if (cutIds) *cutIds = cut.empty() ? std::string() : cut.substr(2);
    return true;
}

}  // namespace pyx

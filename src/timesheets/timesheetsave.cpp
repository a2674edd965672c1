// The saving of pending timesheet lines as time bookings (STZsave): the
// checks and writes without a window, and the boxes of the window's save.
#include "timesheets/timesheetsave.h"

#include <cmath>

#include "app/bookingdates.h"
#include "app/otherdata.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/browse.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "tables/access.h"
#include "users/lookups.h"
#include "users/selection.h"

namespace pyx {

namespace {

std::string num(int n) { return std::to_string(n); }

// The user number as a packable whole number, 0 when it is none.
double userNumberOf(const TimesheetLine& l) {
    const double n = l.userNr;
    if (!(n >= 1 && n <= 46655) || std::floor(n) != n) return 0;
    return n;
}

void repaint(gui::XbpBrowse* b, bool toLast, int last) {
    if (!b) return;
    if (toLast) b->goBottom();
    b->refreshAll();
    b->forceStable();
    (void)last;
}

}  // namespace

TimesheetSaveResult stzSaveLines(TimesheetList& list, int ZE_, int UD_) {
    TimesheetSaveResult r;
    const int prev = dbe::SELECT();
    dbe::DBSELECTAREA(ZE_);
    dbe::ordSetFocus(1);
    const bool soft = dbe::SETSOFTSEEK(true);
    std::vector<TimesheetLine> kept;
    for (const TimesheetLine& l : list.lines) {
        if (!l.isLine()) continue;
        ++r.lines;
        bool ok = GTZEIT(l.from) && GTZEIT(l.to) && l.from < l.to;
        const xb::Date day = ok ? l.date() : xb::Date{};
        const double user = userNumberOf(l);
        std::string key, cFrom, cTo;
        if (ok && !day.empty() && user > 0) {
            const std::string d = DCOD(day);
            const auto f = ZCOD(l.from), t = ZCOD(l.to);
            ok = d.find_first_not_of(' ') != std::string::npos && f && t;
            if (ok) {
                key = UCod(user) + d;
                cFrom = *f;
                cTo = *t;
            }
        } else {
            ok = false;
        }
        // Rate and user come from the line's own user record; a user number
        // nobody has is not booked.
        if (ok) ok = users::USELNR(UD_, user);
        if (ok) {
            // Another workstation booking this employee waits from our
            // overlap test until our booking is committed, and then sees it.
            const EmployeeBookingLock held{xb::Value(UD_)};
            ok = held.held();
            if (ok) {
                // The latest booking of the day starting at or before the
                // line's start must end by it; the next later one must start
                // at or after the line's end.
                dbe::DBSELECTAREA(ZE_);
                dbe::DBSEEK(xb::Value(key + cFrom), true);
                if (!dbe::Eof() && ZBUUDTCODAN() == key && ZBuEZCodAn() > cFrom) ok = false;
                if (ok) {
                    dbe::DBSKIP(-1);
                    if (!dbe::Bof() && !dbe::Eof() && ZBUUDTCODAN() == key && ZBUAZCODAN() < cTo) ok = false;
                }
            }
            if (ok) {
                const double rate = STDSATZ(xb::Value(UD_), day);
                dbe::DBSELECTAREA(ZE_);
                ok = ERZEUGZE(rate);
                if (ok) {
                    dbe::fieldPut("A", xb::Value(key + cFrom));
                    dbe::fieldPut("B", xb::Value(CODBEZNR(l.subjectNr) + cTo + "   "));
                    DBCU();
                }
            }
        }
        if (!ok) kept.push_back(l);
    }
    (void)soft;
    dbe::SETSOFTSEEK(false);
    r.left = int(kept.size());
    if (kept.empty()) kept.push_back(TimesheetLine{});
    list.lines = std::move(kept);
    list.row = std::clamp(list.row, 1, list.count());
    dbe::DBSELECTAREA(prev);
    return r;
}

bool STZsave(TimesheetList& list, gui::XbpBrowse* oBrowse, int ZE_, int UD_, gui::XbpWindow* owner) {
    const TimesheetSaveResult r = stzSaveLines(list, ZE_, UD_);
    if (r.lines == 0) return false;
    if (r.left == 0) {
        INFO(owner, llr("BZSTFERTDT"), withBlank(llr("IC_ESWURDEN"), num(r.lines)) + llr("IC_DSN") + llr("IC_DSGESPEICHERT"));
        return true;
    }
    list.row = list.count();
    repaint(oBrowse, true, list.count());
    Fehler(owner, llr("ZEWRERSP_I") + "!",
           withBlank(withBlank(llr("STZVERBL"), num(r.left)), llr("IC_DSN")) + " (" + num(r.lines) + ") " +
               llr("STZKONISPE"));
    return false;
}

std::string stzErrorKey(int code) {
    switch (code) {
    case STZ_PAUSE: return "STZPAUSFALS";
    case STZ_ENDE: return "STZENDEFALS";
    case STZ_ZEIT: return "STZZEITFEHL";
    case STZ_BETREFF: return "STZBETRFEHL";
    default: return {};
    }
}

int stzTakeEntry(TimesheetList& list, bool& lNeu, int nArZe, const TimesheetEntry& e, double UNr, int nUsrMng,
                 const std::string& cUsrK, int UD_, int BZ_, const std::function<bool(xb::Date)>& dateOk,
                 std::string* skippedIds, bool lFuture) {
    dbe::WorkArea* bz = dbe::workspace().findArea(BZ_);
    const bool onSubject = bz && bz->used() && !bz->eof();
    const double subjectNr = onSubject ? bz->get("NR").num() : 0;
    const std::string subject = onSubject ? bz->get("BEZ").str() : std::string();

    if (!GTZEIT(e.from) || !GTZEIT(e.to)) return STZ_ZEIT;
    if (!(e.from < e.to)) return STZ_ENDE;
    const bool withBreak = GTZEIT(e.pFrom) && GTZEIT(e.pTo);
    if (withBreak && !(e.pFrom < e.pTo && e.pFrom > e.from && e.pTo < e.to)) return STZ_PAUSE;
    // One employee is the user table's current record: whoever the employee
    // field settled on, he is booked only when the user may handle him.
    if (nUsrMng <= 1) {
        dbe::WorkArea* ud = dbe::workspace().findArea(UD_);
        if (ud && ud->used() && !ud->eof() && !app::uErlaubt(false, UD_, false)) return STZ_RECHT;
    }
    if (dateOk && !dateOk(e.date)) return STZ_DATUM;
    if (xb::alltrim(subject).empty()) return STZ_BETREFF;
    // The subject saved is the one the field names, never another the
    // table happens to stand on.
    if (xb::upper(xb::alltrim(e.subjectText)) != xb::upper(xb::alltrim(subject))) return STZ_BETREFF;

    struct Span {
        std::string from, to;
    };
    std::vector<Span> spans;
    if (withBreak)
        spans = {{e.from, e.pFrom}, {e.pTo, e.to}};
    else
        spans = {{e.from, e.to}};

    const int prevArea = dbe::SELECT();
    dbe::DBSELECTAREA(UD_);
    dbe::WorkArea& ud = dbe::workspace().area(UD_);
    const int prevOrder = ud.ordSetFocus(4);

    int p = lNeu ? list.count() : nArZe;
    int added = 0;
    auto place = [&](const std::string& name, double userNr) {
        for (const Span& s : spans) {
            TimesheetLine l = makeTimesheetLine(name, e.date, s.from, s.to, subject, userNr, subjectNr);
            if (!lNeu && p >= 1 && p <= list.count()) {
                list.lines[size_t(p) - 1] = l;
                lNeu = true;
                continue;
            }
            lNeu = true;
            ++p;
            const size_t at = size_t(std::clamp(p, 1, list.count() + 1) - 1);
            list.lines.insert(list.lines.begin() + long(at), l);
            ++added;
        }
    };

    std::string skipped;
    if (nUsrMng > 1) {
        xb::ExprPtr crit;
        try {
            crit = xb::compile(xb::alltrim(cUsrK).empty() ? std::string(".F.") : cUsrK);
        } catch (const xb::XbError&) {
            crit = xb::compile(".F.");
        }
        for (ud.goTop(); !ud.eof(); ud.skip(1)) {
            bool in = false;
            try {
                in = xb::eval(crit).logical();
            } catch (const xb::XbError&) {
                in = false;
            }
            if (!in || !ud.get("E").logical()) continue;
            if (!app::uErlaubt(false, UD_, false) ||
                !app::BuDtErl(e.date, xb::Value(UD_), xb::Value(false), xb::Value(lFuture))) {
                if (xb::alltrim(ud.get("ID").str()) != "////")
                    skipped += (skipped.empty() ? "" : ", ") + xb::alltrim(ud.get("ID").str());
                continue;
            }
            place(users::UsrName(UD_, 0), ud.get("B").num());
        }
    } else if (!ud.eof()) {
        // The number comes from the same record as the name.
        (void)UNr;
        place(users::UsrName(UD_, 0), ud.get("B").num());
    }
    if (added > 0) list.row = list.count();
    list.row = std::clamp(list.row, 1, list.count());

    ud.ordSetFocus(prevOrder);
    dbe::DBSELECTAREA(prevArea);
    if (skippedIds) *skippedIds = skipped;
    return STZ_OK;
}

}  // namespace pyx

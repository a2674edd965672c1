#include "bookings/bookingsave.h"

#include <cstdio>

#include "app/bookingdates.h"
#include "bookings/bookinfo.h"
#include "bookings/subjectcheck.h"
#include "common/messages.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/dialog.h"
#include "platform/gui/handles.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "tables/access.h"
#include "ui/placement.h"

namespace pyx {

namespace {

int areaNo(const xb::Value& v) { return records::workAreaOf(v).number(); }

// Same employee and day as the key (user and date code, 7 characters).
bool sameDay(const std::string& cKey) { return !dbe::Eof() && ZBUUDTCODAN() == cKey; }

std::string nowHHMM() {
    const int secs = int(xb::clock().secondsSinceMidnight());
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", (secs / 3600) % 24, (secs / 60) % 60);
    return buf;
}

std::string dialogTitle(gui::XbpWindow* w) {
    if (auto* d = dynamic_cast<gui::XbpDialog*>(w); d && gui::isLive(d)) return d->getTitle();
    return llr("BUEING_FT");
}

// The time text as the comparisons read it: a valid time normalised, else
// as typed (blank and empty sort before every time).
std::string timeText(const std::string& t) { return GTZEIT(t) ? xb::alltrim(t) : t; }

class SoftSeek {
public:
    SoftSeek() { dbe::SETSOFTSEEK(true); }
    ~SoftSeek() { dbe::SETSOFTSEEK(false); }
};

}  // namespace

bool ANFENDZOK(const std::string& cKey, const std::string& cStart, const std::string& cEnd, bool lNeu) {
    const int64_t nRec = dbe::RECNO();
    bool ok = false;
    {
        SoftSeek soft;
        const std::optional<std::string> startCode = ZCOD(cStart);
        if (!startCode) return false;
        const bool changing = !lNeu;
        auto isChanged = [&] { return changing && !dbe::Eof() && dbe::RECNO() == nRec; };
        if (!dbe::DBSEEK(xb::Value(cKey + *startCode))) {
            // Stopped on the previous booking, another day or employee, or the end.
            if (sameDay(cKey)) {
                if (isChanged()) {
                    dbe::DBSKIP(1);
                    ok = sameDay(cKey) ? !(cStart < ZBuEndZAn()) : true;
                    dbe::DBSKIP(-1);
                } else {
                    ok = !(cStart < ZBuEndZAn());
                }
            } else {
                ok = true;
            }
            if (ok) {
                dbe::DBSKIP(-1);  // the next booking
                if (!dbe::Bof() && isChanged()) dbe::DBSKIP(-1);
                if (!dbe::Bof() && sameDay(cKey)) ok = !(cEnd > ZBuAnfZAn());
            }
        } else {
            ok = isChanged();
            if (ok && cEnd > ZBuEndZAn()) {
                dbe::DBSKIP(-1);
                if (!dbe::Bof() && sameDay(cKey)) ok = !(cEnd > ZBuAnfZAn());
            }
        }
    }
    dbe::DBGOTO(nRec);
    return ok;
}

namespace {
// The subject number of the current booking when the text names that very
// subject; 0 otherwise.
double bookedSubjectNamed(const std::string& text, const xb::Value& BZ_) {
    const double nr = ZBUBEZNR();
    const std::string typed = xb::upper(xb::alltrim(text));
    const int bz = areaNo(BZ_);
    if (nr <= 0 || typed.empty() || bz <= 0) return 0;
    const int prev = dbe::SELECT();
    dbe::DBSELECTAREA(bz);
    const int order = dbe::ordSetFocus(1);
    const int64_t rec = dbe::RECNO();
    const bool same = dbe::DBSEEK(xb::Value(nr), false) && xb::upper(xb::alltrim(dbe::fieldGet("BEZ").str())) == typed;
    dbe::ordSetFocus(order);
    dbe::DBGOTO(rec);
    dbe::DBSELECTAREA(prev);
    return same ? nr : 0;
}
}  // namespace

bool ZBuBetrPruef(gui::XbpWindow* owner, const std::string& text, const xb::Value& BZ_, double& nr) {
    nr = 0;
    const std::string typed = xb::upper(xb::alltrim(text));
    if (typed.empty()) return true;
    const int prev = dbe::SELECT();
    const int bz = areaNo(BZ_);
    dbe::DBSELECTAREA(bz);
    const int order = dbe::ordSetFocus(2);
    const int64_t rec = dbe::RECNO();
    auto nameHere = [] { return xb::upper(xb::alltrim(dbe::fieldGet("BEZ").str())); };
    bool found = dbe::DBSEEK(xb::Value(typed), false) && nameHere() == typed;
    bool unique = false, bookable = false;
    double number = 0;
    if (found) {
        number = dbe::fieldGet("NR").num();
        const int64_t hit = dbe::RECNO();
        bookable = BetrBuchbar(bz);
        dbe::DBSKIP(1);
        unique = dbe::Eof() || nameHere() != typed;
        dbe::DBGOTO(hit);
    }
    dbe::ordSetFocus(order);
    if (!(found && unique && bookable)) dbe::DBGOTO(rec);
    dbe::DBSELECTAREA(prev);
    if (!found || !unique) {
        // Two subjects of one name are no choice either: the text names none.
        INFO(owner, llr("BETRWAHL_I"), llr("BZBETREFFN_I") + " " + xb::lower(llr("IC_NIGEFUNDEN")));
        return false;
    }
    if (!bookable) {
        INFO(owner, llr("BETRWAHL_I"), llr("IC_KEINZUGRIFF"));
        return false;
    }
    nr = number;
    return true;
}

bool ZBu1gSave(gui::XbpWindow* oDlg, gui::XbpBrowse* oBrowse, bool lNeu, const std::string& UsrKz_,
               const ZBuDaten& aDaten, const xb::Value& UD_, const xb::Value& BZ_, int& BI_) {
    const int ze = dbe::SELECT();
    const xb::Date day = aDaten.datum;
    const std::string start = timeText(aDaten.von);
    const std::string end = timeText(aDaten.bis);
    const bool endValid = GTZEIT(end);

    // Without a start there is nothing to place the booking by.
    if (!GTZEIT(start)) {
        Fehler(oDlg, xb::T("Fehler"), xb::T("Uhrzeit muss folgendes Format haben: 99:99 (Bereich 00:00-24:00)"));
        return false;
    }
    if (endValid && start > end) {
        OK(llr("IC_ERROR"), llr("BUENDZZKL"), {}, oDlg);
        return false;
    }
    if (day.empty()) {
        app::BuDtErl(day, UD_);  // refuses an empty date with its message
        return false;
    }
    dbe::DBSELECTAREA(ze);
    if (!ANFENDZOK(UsrKz_ + DCOD(day), start, end, lNeu)) {
        Fehler(oDlg, dialogTitle(oDlg), llr("BUUEBERSCH_I"));
        return false;
    }
    const xb::Date today = xb::clock().today();
    const std::string now = nowHHMM();
    const bool future = day > today || (day == today && (start > now || end > now));
    if (future) {
        OK(llr("ZUGRVERW_I"), llr("NIVORAUS_I"), xb::Value(0), oDlg);
        return false;
    }
    if (!app::BuDtErl(day, UD_)) return false;
    // A correction that keeps the booking's subject keeps it unchecked: a
    // subject closed since, or outside the editor's groups, still holds the
    // times, rate and info booked on it.
    double subjectNr = 0;
    dbe::DBSELECTAREA(ze);
    const double keptNr = lNeu ? 0 : bookedSubjectNamed(aDaten.betreff, BZ_);
    if (keptNr > 0)
        subjectNr = keptNr;
    else if (!ZBuBetrPruef(oDlg, aDaten.betreff, BZ_, subjectNr))
        return false;

    // The employee's other bookings are tested again under his booking lock,
    // which is held until this one is committed: another workstation may
    // have booked the span since the first test.
    dbe::DBSELECTAREA(ze);
    const ZeEmployeeLock held(UD_);
    if (!held.held()) {
        OK(llr("IC_ABBRUCH"), llr("IC_DATNIGESP"), {}, oDlg);
        return false;
    }
    dbe::DBSELECTAREA(ze);
    if (!ANFENDZOK(UsrKz_ + DCOD(day), start, end, lNeu)) {
        Fehler(oDlg, dialogTitle(oDlg), llr("BUUEBERSCH_I"));
        return false;
    }
    dbe::DBSELECTAREA(ze);
    if (!(lNeu ? ADD_REC(0.5) : REC_LOCK(0.5))) {
        OK(llr("IC_ABBRUCH"), llr("IC_DATNIGESP"), {}, oDlg);
        return false;
    }
    // The related info record follows the record now current.
    dbe::DBGOTO(dbe::RECNO());
    const int saved = BI_SAVEAN(aDaten.info, UD_, xb::Value(ze), BI_);
    std::string infoCode;
    if (saved == 2 && BI_ > 0) {
        infoCode = dbe::workspace().area(BI_).get("NR").str();
    } else {
        dbe::DBSELECTAREA(ze);
        infoCode = ZBUBICOD();
    }
    infoCode = xb::padr(infoCode, 3);
    dbe::DBSELECTAREA(ze);
    dbe::fieldPut("A", xb::Value(UsrKz_ + DCOD(day) + *ZCOD(start)));
    const std::string endCode = endValid ? *ZCOD(end) : std::string("  ");
    dbe::fieldPut("B", xb::Value(CODBEZNR(subjectNr) + endCode + infoCode));
    if (lNeu) dbe::fieldPut("D", xb::Value(CODSSATZ(STDSATZ(UD_, day))));
    dbe::DBCOMMIT();
    // The related subject follows the subject just written, so the list
    // shows its name at once.
    dbe::DBGOTO(dbe::RECNO());
    if (oBrowse) XbPosKor(oBrowse, true);
    dbe::DBSELECTAREA(ze);
    dbe::DBUNLOCK();
    return true;
}

}  // namespace pyx

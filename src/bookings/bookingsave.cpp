#include "bookings/bookingsave.h"

#include <cstdio>

#include "app/bookingdates.h"
#include "bookings/bookinfo.h"
#include "bookings/subjectcheck.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "dialogs/messages.h"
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

std::string dialogTitle(gui::XbpWindow* w) {
    if (auto* d = dynamic_cast<gui::XbpDialog*>(w); d && gui::isLive(d)) return d->getTitle();
    return llr("BUEING_FT");
}

// Each refusal in the box it has always had.
void showRefusal(gui::XbpWindow* oDlg, const BookingRefusal& r) {
    switch (r.check) {
    case BookingCheck::startTime:
        Fehler(oDlg, xb::T("Fehler"), xb::T("Uhrzeit muss folgendes Format haben: 99:99 (Bereich 00:00-24:00)"));
        break;
    case BookingCheck::endBeforeStart: OK(llr("IC_ERROR"), llr(r.key), {}, oDlg); break;
    case BookingCheck::overlap: Fehler(oDlg, dialogTitle(oDlg), llr(r.key)); break;
    case BookingCheck::future: OK(llr("ZUGRVERW_I"), llr(r.key), xb::Value(0), oDlg); break;
    case BookingCheck::subjectUnknown:
        INFO(oDlg, llr("BETRWAHL_I"), llr(r.key) + " " + xb::lower(llr("IC_NIGEFUNDEN")));
        break;
    case BookingCheck::subjectLocked: INFO(oDlg, llr("BETRWAHL_I"), llr(r.key)); break;
    }
}

}  // namespace

bool ZBuBetrPruef(gui::XbpWindow* owner, const std::string& text, const xb::Value& BZ_, double& nr) {
    if (const auto r = bookingSubjectRefusal(text, BZ_, nr, [](int area) { return BetrBuchbar(area); })) {
        showRefusal(owner, *r);
        return false;
    }
    return true;
}

bool ZBu1gSave(gui::XbpWindow* oDlg, gui::XbpBrowse* oBrowse, bool lNeu, const std::string& UsrKz_,
               const BookingWorkingRecord& aDaten, const xb::Value& UD_, const xb::Value& BZ_, int& BI_) {
    const int ze = dbe::SELECT();
    const xb::Date day = aDaten.datum;
    const std::string start = bookingTimeText(aDaten.von);
    const std::string end = bookingTimeText(aDaten.bis);
    const bool endValid = GTZEIT(end);

    if (const auto r = bookingTimesRefusal(start, end)) {
        showRefusal(oDlg, *r);
        return false;
    }
    if (day.empty()) {
        app::BuDtErl(day, UD_);  // refuses an empty date with its message
        return false;
    }
    dbe::DBSELECTAREA(ze);
    if (const auto r = bookingOverlapRefusal(UsrKz_ + DCOD(day), start, end, lNeu)) {
        showRefusal(oDlg, *r);
        return false;
    }
    if (const auto r = bookingFutureRefusal(day, start, end, xb::clock().today(), bookingNow())) {
        showRefusal(oDlg, *r);
        return false;
    }
    if (!app::BuDtErl(day, UD_)) return false;
    // A correction that keeps the booking's subject keeps it unchecked: a
    // subject closed since, or outside the editor's groups, still holds the
    // times, rate and info booked on it.
    double subjectNr = 0;
    dbe::DBSELECTAREA(ze);
    const double keptNr = lNeu ? 0 : bookingKeptSubject(aDaten.betreff, BZ_);
    if (keptNr > 0)
        subjectNr = keptNr;
    else if (!ZBuBetrPruef(oDlg, aDaten.betreff, BZ_, subjectNr))
        return false;

    // The employee's other bookings are tested again under his booking lock,
    // which is held until this one is committed: another workstation may
    // have booked the span since the first test.
    dbe::DBSELECTAREA(ze);
    const EmployeeBookingLock held(UD_);
    if (!held.held()) {
        OK(llr("IC_ABBRUCH"), llr("IC_DATNIGESP"), {}, oDlg);
        return false;
    }
    dbe::DBSELECTAREA(ze);
    if (const auto r = bookingOverlapRefusal(UsrKz_ + DCOD(day), start, end, lNeu)) {
        showRefusal(oDlg, *r);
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

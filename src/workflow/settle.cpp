/*
 * Records what the logged-in user decides on a received mailbox row and books the appointment an
 * approval may bring. The writing functions share one order: lock the row, read it again, check
 * that it may still be decided, write the status, commit. mayDecide and preCheck ask beforehand
 * and hold no lock afterwards, while claimForDecision keeps its lock for the decision that follows
 * or until releaseClaim. Approval spans two tables: the appointment is booked before the status,
 * and a failed status write leads to an attempt to delete it.
 */
#include "workflow/settle.h"

#include "app/appsys.h"
#include "common/texts.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/tebook.h"
#include "tables/access.h"
#include "tables/workstation.h"
#include "workflow/context.h"
#include "workflow/mailrules.h"
#include "workflow/records.h"

namespace pyx::workflow {

using xb::Value;

namespace {

std::string title() { return c_AppID + "/Workflow"; }

// Why the logged-in user may not decide on the current row of a, if so.
std::optional<SettleRefusal> refusal(dbe::WorkArea& a, bool answer) {
    return settleRefusal(mailRowOf(a), double(c_UsrNr), answer);
}

// Each refusal in the box it has always had.
void showRefusal(gui::XbpWindow* dlg, const SettleRefusal& r) {
    switch (r.check) {
    case SettleCheck::settled: INFO(dlg, title(), llr(r.key)); break;
    case SettleCheck::noSubjectRow: Fehler(dlg, title(), llr(r.key)); break;
    }
}

// Locks and re-reads the row; the row stays locked when true.
bool lockRow(dbe::WorkArea& a, int64_t recno, double wait) {
    // REC_LOCK is given no area and works on the selected one, so a must be selected before the
    // call. The first goTo picks the row to lock; the second replaces values read before the lock.
    if (a.recNo() != recno) a.goTo(recno);
    if (!(REC_LOCK(wait) || LOCKED("R"))) return false;
    a.goTo(recno);  // the row as it is now, under the lock
    return true;
}

// Needs the row locked by the caller and leaves the commit to it.
void writeStatus(dbe::WorkArea& a, const char* status) {
    std::string ymd, hms;
    stampNow(ymd, hms);
    a.put("MsgStatus", Value(status));
    a.put("StatusDate", Value(xb::stod(ymd)));
    a.put("StatusTime", Value(hms));
    a.put("StatusP", Value(double(c_UsrNr)));
}

// The common steps: lock, re-read, check, write, commit.
int settle(gui::XbpWindow* dlg, Workflow& wfl, int64_t recno, const char* status, double wait, int lockFail,
           bool answer) {
    // lockFail is the caller's own code, for instance -3 for a rejection and -4 for an answer, and
    // also stands for a context that did not open.
    if (!wfl.InitOK) return lockFail;
    dbe::KeepSelection s(wfl.NA_);
    dbe::WorkArea& a = dbe::workspace().area(wfl.NA_);
    if (!lockRow(a, recno, wait)) return lockFail;
    if (const auto r = refusal(a, answer)) {
        a.unlock();
        showRefusal(dlg, *r);
        return kSettledAlready;
    }
    writeStatus(a, status);
    DBCU();
    return 0;
}

// True when SE holds the requester's appointment of that subject and period.
bool booked(dbe::WorkArea& se, double user, xb::Date from, xb::Date to, double subject) {
    // A joins user and end date, B subject and start date. The seek finds the first row with that
    // A, and the walk over equal keys is needed because the user may have several appointments
    // ending the same day.
    const std::string a = UCod(user) + DCOD(to);
    const std::string b = CODBEZNR(subject) + DCOD(from);
    se.ordSetFocus(1);
    if (!se.seek(Value(a))) return false;
    for (; !se.eof() && se.get("A").str() == a; se.skip(1))
        if (se.get("B").str() == b) return true;
    return false;
}

}  // namespace

// Moves the mailbox to recno and leaves it there. Nothing is locked, so the result holds only for
// the moment.
bool mayDecide(Workflow& wfl, int64_t recno, bool answer) {
    if (!wfl.InitOK) return false;
    dbe::WorkArea& a = dbe::workspace().area(wfl.NA_);
    a.goTo(recno);
    return !refusal(a, answer);
}

bool preCheck(gui::XbpWindow* dlg, Workflow& wfl, int64_t recno, bool approval) {
    if (!wfl.InitOK) return false;
    dbe::KeepSelection s(wfl.NA_);
    dbe::WorkArea& a = dbe::workspace().area(wfl.NA_);
    a.goTo(recno);
    if (const auto r = refusal(a, false)) {
        showRefusal(dlg, *r);
        return false;
    }
    // A rejection books nothing, so the subject is checked for approvals only.
    if (const auto r = approval ? approvalRefusal(bookingSubjectOf(a.get("TANr").num())) : std::nullopt) {
        showRefusal(dlg, *r);
        return false;
    }
    // Lockable now: nobody else is settling it at this moment.
    if (!a.rlock()) {
        Fehler(dlg, title(), llr("WFLGESPERRT_I"));
        return false;
    }
    // The lock was just a test; claimForDecision locks and checks again when the reply is about to
    // be stored.
    a.unlock();
    return true;
}

// Locks the received row and makes sure it is still open; while it stays
// locked nobody else can decide this copy.
int claimRow(gui::XbpWindow* dlg, dbe::WorkArea& a, int64_t recno) {
    if (!lockRow(a, recno, 5)) return -2;
    if (const auto r = refusal(a, false)) {
        a.unlock();
        showRefusal(dlg, *r);
        return kSettledAlready;
    }
    return 0;
}

int claimForDecision(gui::XbpWindow* dlg, Workflow& wfl, int64_t recno) {
    if (!wfl.InitOK) return -1;
    // The former selection comes back on return, but a lock gained here stays on the row.
    dbe::KeepSelection s(wfl.NA_);
    return claimRow(dlg, dbe::workspace().area(wfl.NA_), recno);
}

void releaseClaim(Workflow& wfl) {
    if (wfl.InitOK) dbe::workspace().area(wfl.NA_).unlock();
}

int WFLBEWILLIGEN(gui::XbpWindow* dlg, Workflow& wfl, int64_t recno) {
    if (!wfl.InitOK) return -1;
    dbe::KeepSelection s(wfl.NA_);
    dbe::WorkArea& a = dbe::workspace().area(wfl.NA_);
    if (const int claimed = claimRow(dlg, a, recno); claimed != 0) return claimed;
    const double requester = a.get("MsgP").num();
    const xb::Date from = a.get("TAADt").date(), to = a.get("TAEDt").date();
    const double subject = bookingSubjectOf(a.get("TANr").num());
    if (const auto r = approvalRefusal(subject)) {
        a.unlock();
        showRefusal(dlg, *r);
        return kNoSubjectRow;
    }
    int64_t ownAppointment = 0;
    // Without a positive subject number no appointment is booked and the approval writes just the
    // status.
    if (subject > 0) {
        if (from.empty() || to.empty()) {
            a.unlock();
            return -1;
        }
        dbe::DBSELECTAREA(wfl.SE_);
        dbe::WorkArea& se = dbe::workspace().area(wfl.SE_);
        // Under the file lock: two deciders of one request book it once.
        if (!(FIL_LOCK(5) || LOCKED("F"))) {
            dbe::DBSELECTAREA(wfl.NA_);
            a.unlock();
            return -1;
        }
        // If the appointment is already there, ownAppointment stays 0, so the undo below cannot
        // remove a record that this call did not add.
        if (!booked(se, requester, from, to, subject)) {
            if (!SE_ADREC({Value(requester), Value(from), Value(to), Value(subject)})) {
                se.unlock();
                dbe::DBSELECTAREA(wfl.NA_);
                a.unlock();
                return -1;
            }
            ownAppointment = se.recNo();
        }
        DBCU();
        dbe::DBSELECTAREA(wfl.NA_);
    }
    // An error while writing becomes false here, so the code below still gets to unlock the row
    // and undo the booking.
    const bool written = xb::guarded(
        [&] {
            a.goTo(recno);
            writeStatus(a, "4");
            DBCU();
            return true;
        },
        [](const xb::XbError&) { return false; });
    if (!written) {
        a.unlock();
        if (ownAppointment > 0) {
            // The decision was not recorded: its appointment goes again.
            dbe::DBSELECTAREA(wfl.SE_);
            dbe::WorkArea& se = dbe::workspace().area(wfl.SE_);
            se.goTo(ownAppointment);
            if (REC_LOCK(5)) {
                se.del();
                DBCU();
            }
            dbe::DBSELECTAREA(wfl.NA_);
        }
        return -2;
    }
    return 0;
}

int WFLABLEHNEN(gui::XbpWindow* dlg, Workflow& wfl, int64_t recno) { return settle(dlg, wfl, recno, "5", 10, -3, false); }

int WFLGEANTWORTET(gui::XbpWindow* dlg, Workflow& wfl, int64_t recno) {
    // An answer is stored with the same "4" as an approval; the flag relaxes the check to suit
    // messages.
    return settle(dlg, wfl, recno, "4", 10, -4, true);
}

bool WFLGELESEN(gui::XbpWindow* dlg, Workflow& wfl, int64_t recno) {
    if (settle(dlg, wfl, recno, "2", 10, -1, false) != 0) return false;
    if (dlg) gui::PostAppEvent(gui::xbeP_Close, {}, {}, dlg);
    return true;
}

}  // namespace pyx::workflow

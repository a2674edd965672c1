#pragma once
// Recording a decision on one received mailbox row: approval (with its
// appointment), rejection, answer, read. Each locks the row, reads it again
// under the lock and writes only a row the logged-in user may settle.
#include <cstdint>
#include <string>

namespace pyx::gui {
class XbpWindow;
}

namespace pyx::workflow {

class Workflow;

// Result codes beyond the Part's 0, -1 (appointment), -2, -3, -4 (lock).
inline constexpr int kSettledAlready = -5;  // the row is no longer open for this decision
inline constexpr int kNoSubjectRow = -6;    // the request subject is not configured any more

int WFLBEWILLIGEN(gui::XbpWindow* dlg, Workflow& wfl, int64_t recno);
int WFLABLEHNEN(gui::XbpWindow* dlg, Workflow& wfl, int64_t recno);
int WFLGEANTWORTET(gui::XbpWindow* dlg, Workflow& wfl, int64_t recno);
// True when marked as read; then posts the close event to dlg.
bool WFLGELESEN(gui::XbpWindow* dlg, Workflow& wfl, int64_t recno);

// May the logged-in user decide on the row (owner, box "R", from another
// user, status blank)? For answers a read or answered message counts too.
bool mayDecide(Workflow& wfl, int64_t recno, bool answer);
// Before a reply is written: the row is open for a decision and not locked
// elsewhere; else says why over dlg and gives false.
bool preCheck(gui::XbpWindow* dlg, Workflow& wfl, int64_t recno, bool approval);
// When a decision's reply is about to be stored: locks the row and reads it
// again. 0 while it is still open; the row then stays locked until the
// decision is written (or releaseClaim), so another workstation deciding the
// same copy meanwhile stores no reply. Else kSettledAlready (told over dlg)
// or -2 (the lock was not had); the row is not locked then.
int claimForDecision(gui::XbpWindow* dlg, Workflow& wfl, int64_t recno);
void releaseClaim(Workflow& wfl);

}  // namespace pyx::workflow

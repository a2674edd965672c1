#pragma once
// Checking and saving one time booking from the single-booking dialog: end
// not before start, no overlap with the employee's other bookings of the
// day, not in the future, an allowed date, a subject the user may book; then
// the record is appended or rewritten, its booking-info text saved and the
// four packed fields written (A, B, and D for a new booking), committed
// before the lock is released.
#include <string>

#include "platform/xbase/value.h"

namespace pyx {

namespace gui {
class XbpWindow;
class XbpBrowse;
}  // namespace gui

// The dialog's working record.
struct ZBuDaten {
    xb::Date datum;          // 1 date
    std::string betreff;     // 2 subject text (the field's edit buffer at save time)
    std::string von = "00:00";  // 3 start "hh:mm"
    std::string bis = "     ";  // 4 end; empty or blank: an open booking
    std::string info;        // 5 booking-info text
};

// Overlap test in the current work area (ZE, order 1 descending on A, the
// area standing on the booking being changed, or on the list's current
// booking for a new one). cKey: packed user + packed date (7 characters).
// True when the booking does not overlap; the area is left on the record
// that was current at the call.
bool ANFENDZOK(const std::string& cKey, const std::string& cStart, const std::string& cEnd, bool lNeu);

// The subject a booking is saved on: an empty text is no subject (number 0);
// otherwise the text must be the name of exactly one subject that the
// logged-in user may book, else its box is shown and false returned. The
// subject area is put back on its order; the selected area is kept.
bool ZBuBetrPruef(gui::XbpWindow* owner, const std::string& text, const xb::Value& BZ_, double& nr);

// Checks and saves; true when the booking was written. The current work area
// is the booking area (see ANFENDZOK). BI_ by reference: an info table opened
// here is handed back to the list. oBrowse may be null.
bool ZBu1gSave(gui::XbpWindow* oDlg, gui::XbpBrowse* oBrowse, bool lNeu, const std::string& UsrKz_,
               const ZBuDaten& aDaten, const xb::Value& UD_, const xb::Value& BZ_, int& BI_);

}  // namespace pyx

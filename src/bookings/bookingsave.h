#pragma once
// Checking and saving one time booking from the single-booking dialog: end
// not before start, no overlap with the employee's other bookings of the
// day, not in the future, an allowed date, a subject the user may book; then
// the record is appended or rewritten, its booking-info text saved and the
// four packed fields written (A, B, and D for a new booking), committed
// before the lock is released.
#include <string>

#include "bookings/bookingrules.h"
#include "platform/xbase/value.h"

namespace pyx {

namespace gui {
class XbpWindow;
class XbpBrowse;
}  // namespace gui

// The dialog's working record.
struct BookingWorkingRecord {
    xb::Date datum;          // 1 date
    std::string betreff;     // 2 subject text (the field's edit buffer at save time)
    std::string von = "00:00";  // 3 start "hh:mm"
    std::string bis = "     ";  // 4 end; empty or blank: an open booking
    std::string info;        // 5 booking-info text
};

// The subject a booking is saved on (see bookingSubjectRefusal); a refusal
// is shown in its box and gives false.
bool ZBuBetrPruef(gui::XbpWindow* owner, const std::string& text, const xb::Value& BZ_, double& nr);

// Checks (the checks are in bookingrules.h) and saves; true when the booking
// was written, else the refusal was shown. The current work area is the
// booking area (see ANFENDZOK). BI_ by reference: an info table opened
// here is handed back to the list. oBrowse may be null.
bool ZBu1gSave(gui::XbpWindow* oDlg, gui::XbpBrowse* oBrowse, bool lNeu, const std::string& UsrKz_,
               const BookingWorkingRecord& aDaten, const xb::Value& UD_, const xb::Value& BZ_, int& BI_);

}  // namespace pyx

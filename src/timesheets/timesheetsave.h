#pragma once
// Saving the pending timesheet lines as closed time bookings of ZE, and
// taking one entry of the entry dialog into pending lines. Both work on the
// pending list itself, so they run without a window; the owner only owns
// their message boxes.
#include <functional>
#include <string>

#include "platform/xbase/value.h"
#include "timesheets/timesheetlines.h"

namespace pyx {
namespace gui {
class XbpWindow;
class XbpBrowse;
}  // namespace gui

// ---- Saving ---------------------------------------------------------------------------
struct TimesheetSaveResult {
    int lines = 0;    // lines tried (elements without a date are none)
    int left = 0;     // lines not written, which stay in the list
};
// Writes every line that does not overlap a booking of its user and day (or
// one written before it in the same save) through ERZEUGZE(STDSATZ), each
// committed before the next line is tested; written lines leave the list.
// A line whose times, date or user number do not read, whose to is not after
// its from, or whose user is not in the user table is not written. ZE_ is
// the time-booking area (order 1, descending), UD_ the user table. The
// selected work area is kept.
TimesheetSaveResult stzSaveLines(TimesheetList& list, int ZE_, int UD_);
// The save of the window: stzSaveLines with its messages (the count when
// all were written, else the warning naming the lines left); true only when
// every line was written. A list without lines writes and shows nothing.
bool STZsave(TimesheetList& list, gui::XbpBrowse* oBrowse, int ZE_, int UD_, gui::XbpWindow* owner);

// ---- Taking an entry into lines ----------------------------------------------------------
// The entry values of the dialog (its aInh, the subject field's text added).
struct TimesheetEntry {
    std::string employee;  // employee part of the line the dialog opened on
    xb::Date date;
    std::string from, duration, to;
    std::string subjectText;  // the text in the subject field
    std::string pFrom, pDuration, pTo;
};
// Error codes of the take.
inline constexpr int STZ_OK = 0, STZ_PAUSE = 1, STZ_ENDE = 2, STZ_ZEIT = 3, STZ_BETREFF = 4, STZ_DATUM = 5,
                     STZ_RECHT = 6;
// The text key of an error code ("" for STZ_OK, STZ_DATUM and STZ_RECHT).
std::string stzErrorKey(int code);
// Checks the entry and puts its lines into the list: one per employee, two
// when the break splits the span; for one employee (nUsrMng 1) the current
// record of UD_, for several every active record that holds cUsrK, that the
// logged-in user may handle and whose bookings may be entered on the date,
// the future allowed with lFuture (the others' ids go to skippedIds,
// ", "-separated). One employee the logged-in user may not handle is
// refused with STZ_RECHT, before the date is checked. The first line replaces
// element nArZe when lNeu is false (lNeu then becomes true); the others are
// inserted after it. dateOk is the dialog's date check on the current user
// record. The subject is the current record of BZ_, and it must be the
// subject the field names. Returns STZ_OK or the first check's error code;
// on an error nothing changes.
int stzTakeEntry(TimesheetList& list, bool& lNeu, int nArZe, const TimesheetEntry& e, double UNr, int nUsrMng,
                 const std::string& cUsrK, int UD_, int BZ_, const std::function<bool(xb::Date)>& dateOk,
                 std::string* skippedIds = nullptr, bool lFuture = false);

}  // namespace pyx

#pragma once
// Deleting a user together with every record of his in the other tables:
// appointments, time bookings, booking-info and settings files, the
// evaluation and time-account tables, model assignments, the year plan and
// the mailbox, and last his own user record.
//
// The user record stays locked from the start of the cascade to its end and
// is always released. A row another workstation holds locked is left in
// place and keeps the user record too (the run can be repeated), so no row
// is ever left behind keyed to a user number that could be handed out again.
#include <cstdint>
#include <functional>
#include <string>

namespace pyx {
namespace gui {
class XbpWindow;
}

namespace users {

// Why a user may not be deleted (checked before anything is changed).
enum class UserDeleteRefusal {
    None,
    SystemOrAccessControl,  // "////" or CE set: IC_DANILOE
    Supervisor,             // "SUPV": UDSUPVLOE_I
    Oneself,                // the logged-in user: UDSDSELBLOE_I
    NoRight,                // right 41 or 51 below level 3
};
// The refusal for the user record on which work area nArea stands.
UserDeleteRefusal userDeleteRefusal(int nArea);

enum class UserDeleteResult {
    Deleted,     // every row and file of the user went, and his record
    Incomplete,  // rows stayed locked elsewhere: the record is kept
    Failed,      // a period file did not open: the record is kept
    Busy,        // the user record could not be locked: nothing changed
};

// The count of progress steps the bar is divided into.
inline constexpr int kUserDeleteSteps = 13;

// The cascade on the user record of work area nArea, without any window:
// locks the record (5 seconds), runs the steps and deletes the record when
// all went, always releasing the lock. progress gets the step's text and
// the fraction done; it is first called once the record is locked. The
// selected work area is nArea afterwards, standing on the (deleted) record.
UserDeleteResult deleteUserWithRecords(int nArea,
                                       const std::function<void(const std::string& text, double fraction)>& progress = {});

// What the deletion needs of the user form.
struct UserDeleteForm {
    gui::XbpWindow* owner = nullptr;        // the form: owner of every box
    int area = 0;                           // its UD work area
    bool neu = false;                       // a new, unsaved record is shown
    int64_t nAktUsrDS = 0;                  // the record shown before it
    std::function<void()> dropNew;          // discards the new record; default: deletes it
    std::function<void()> showCurrent;      // change flags reset, current record shown
    std::function<void()> rebuildTree;      // the alphabetical tree built again
};

// The toolbar's delete: refuses, asks, shows the busy window, runs the
// cascade, reports and moves to a neighbouring user. A new record is only
// dropped. False when a step failed or rows were left.
bool UsrLoeschen(UserDeleteForm& f);

}  // namespace users
}  // namespace pyx

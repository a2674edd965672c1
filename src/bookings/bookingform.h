#pragma once
// The single time-booking dialog: changes the booking under the list's
// cursor (mode 0), enters a new one (1) or one following the booking under
// the cursor (2). The booking under the cursor stays locked while the dialog
// is open. Application-modal; ZeitBu1g returns as soon as it is shown.
#include <optional>
#include <string>

#include "bookings/bookinglayout.h"
#include "bookings/bookingsave.h"
#include "bookings/subjectcheck.h"

namespace pyx {

class ZeitB1g : public layout::ZeitB1g, public SubjectInfoLines {
public:
    ZeitB1g(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
            std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    ZeitB1g& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                    std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                    std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    // State of one open dialog.
    BookingWorkingRecord aDaten;
    bool lNeu = false;
    bool geaendert = false;
    std::string BetrAlt;
    bool lPrjErfErl = false;
    bool timesEditable = false;  // right 6 at 3: the times may be edited
    int nMode = 0;
    gui::XbpWindow* oFocAlt = nullptr;
    gui::XbpBrowse* oBrowse = nullptr;
    std::string UsrKz_;
    int ZE_ = 0, BZ_ = 0, UD_ = 0;
    int* BI_ = nullptr;                       // the list's, by reference
    std::optional<gui::Point>* pos = nullptr; // the list's remembered position
    bool ended = false;
};

// Opens the dialog (see above). BI_ and ZBu1gPos belong to the caller and
// must outlive the dialog.
void ZeitBu1g(gui::XbpWindow* oOwner, gui::XbpBrowse* oBrowse, int nMode, const std::string& UsrKz_, int ZE_,
              int BZ_, int UD_, int& BI_, std::optional<gui::Point>& ZBu1gPos);
// Releases the booking area's locks and ends the dialog, the focus to oFocAlt.
void ZBu1gEnde(ZeitB1g* oDlg, gui::XbpWindow* oFocAlt);
// The dialog while it is open (nullptr otherwise).
ZeitB1g* shownSingleBookingDialog();

}  // namespace pyx

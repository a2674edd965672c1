#pragma once
// The time-booking list: one employee's time bookings of the current period,
// latest first, in a modeless window with a toolbar and hot keys for a new
// booking, changing, splitting, re-rating and deleting bookings, moving to
// another employee and going to a date.
//
// The list reads ZE through index order 1 (A descending) with both scope
// bounds on the employee's packed user number cUKz, so the browse, its top
// and bottom and every seek stay within that employee's bookings.
#include <optional>
#include <string>

#include "platform/gui/browse.h"
#include "platform/gui/types.h"
#include "platform/xbase/value.h"
#include "ui/anchored.h"
#include "ui/listwin.h"

namespace pyx {

// Toolbar element ids (the first bitmap of each element).
inline constexpr int ZBU_NEU = 374, ZBU_PLUS = 377, ZBU_PREVMA = 356, ZBU_ANDMA = 350, ZBU_NEXTMA = 359,
                     ZBU_TEILEN = 395, ZBU_STDSATZ = 398, ZBU_ERSTE = 383, ZBU_VORIGE = 386, ZBU_NAECHSTE = 389,
                     ZBU_LETZTE = 392, ZBU_LOESCHEN = 380;

// The list window and the state its handlers share.
class BookingListWindow : public EmployeeListWin {
public:
    using EmployeeListWin::EmployeeListWin;
    ~BookingListWindow() override;

    int ZE_ = 0;  // the bookings
    int BI_ = 0;  // the booking infos
    std::optional<gui::Point> ZBu1gPos;
};

// ---- Tables, scope and positioning -------------------------------------------------
// Opens UD, BZ and ZE of the period (true when all three are open; what
// opened is closed again otherwise) or closes them and, when BI_ is given and
// above 0, the booking-info table. Orders: BZ 3, UD 2, ZE 1 with the relation
// to BZ; ZE stays current.
bool ZBu_use(bool lOpen, int& UD_, int& BZ_, int& ZE_, int* BI_ = nullptr);
// The browse's go-to-first and go-to-last within the scope of the current area.
bool ZBu_goTop(const std::string& cUKz);
bool ZBu_goBot(const std::string& cUKz);
// Chooses the employee when the window opens; false when none can be listed.
bool ZBUSEL(gui::XbpWindow* oDlg, gui::XbpStatic* oUsr, int UD_, int ZE_, int BZ_, int& BI_,
            const std::string& cUserID, std::string& cUKz);
// Puts the current area (ZE) on the employee's latest booking: 1 found; 2 none
// and a first booking entered; 0 none entered; -1 the user chose to end.
// A positive result opens the employee's booking-info table in BI_.
int ZBuPos(gui::XbpWindow* oDlg, const std::string& cUKz, const std::string& cTitle, int UD_, int BZ_, int& BI_);
// Another employee through the user search; previous (-1) or next (1) one.
void ZBuUsrWahl(BookingListWindow& w);
void ZBuUsrSkip(BookingListWindow& w, int nSkip);
// Cursor to the latest booking of the date or of the nearest earlier day
// (the earliest booking when the date lies before all of them).
void ZBuSuche(const std::string& cUKz, xb::Date Datum, gui::XbpBrowse* oBrowse, int ZE_);
// Deletes the booking under the cursor after the date test and the question.
void ZBuLoe(gui::XbpWindow* oDlg, gui::XbpBrowse* oBrowse, int UD_);

// ---- The window ----------------------------------------------------------------------
// Opens the list for the employee with that id (the logged-in user without
// right 41 at 2 or with an empty id); returns once the window is shown, or
// nullptr when it could not be opened or no employee was chosen.
BookingListWindow* ZeitBu(const std::string& cUserID);
void ZBu_TA(BookingListWindow* oDlg, int nKey);
void ZBU_Brw_TA(BookingListWindow* oDlg, gui::XbpBrowse* oBrowse, int nKey);
// The list window while it is open (nullptr otherwise).
BookingListWindow* shownBookingList();

namespace bookings {
// Registers "ZeitBu" over the entry's default.
void registerBookingList();
}  // namespace bookings

}  // namespace pyx

#pragma once
// The appointment bookings window: one employee's appointments of the
// current period in end-date order, in a modeless window with a toolbar, hot
// keys, a date search, the change of the shown employee and the deletion of
// an appointment. Each open window holds its own work areas.
#include <optional>
#include <string>

#include "platform/gui/types.h"
#include "platform/xbase/value.h"
#include "ui/listwin.h"

namespace pyx {

namespace gui {
class XbpBrowse;
class XbpStatic;
}  // namespace gui

// Toolbar element ids (the first bitmap of each element).
inline constexpr int TBU_NEU = 374, TBU_ANDMA = 350, TBU_ERSTE = 383, TBU_VORIGE = 386, TBU_NAECHSTE = 389,
                     TBU_LETZTE = 392, TBU_LISTE = 371, TBU_FORM = 365, TBU_LOESCHEN = 380;

class AppointmentListWindow : public EmployeeListWin {
public:
    using EmployeeListWin::EmployeeListWin;
    ~AppointmentListWindow() override;

    int SE_ = 0;           // the appointments
    xb::Date closingDate;  // the user line's cargo: the shown user's ZASTDSTT
    std::optional<gui::Point> TBu1gPos;
};

// Opens the window for the user with that id (the logged-in user without
// right 41 at 2 or with an empty id); nullptr when the tables did not open.
AppointmentListWindow* TerminBu(const std::string& cUserID);
// Shows that user (the logged-in user when he is not found); false when
// neither is in the user table.
bool TBUSEL(int SE_, int UD_, const std::string& cUserID, std::string& cUKz, gui::XbpStatic* oUsr,
            xb::Date* closing = nullptr);
void TBU_TA(AppointmentListWindow* w, int nKey);
void TBU_BRW_TA(AppointmentListWindow* w, gui::XbpBrowse* oBrowse, int nKey);
// Another user through the user search.
void TBUUSRW(AppointmentListWindow& w);
// Cursor to the user's first appointment ending on or after the date.
void TBUSUCHE(const std::string& cUKz, xb::Date Datum, gui::XbpBrowse* oBrowse, int SE_);
// Deletes the current appointment after the date rules and the question.
void TBULOE(gui::XbpWindow* oDlg, gui::XbpBrowse* oBrowse, xb::Date closing);
// The windows open now, the last opened first (nullptr when none).
AppointmentListWindow* shownAppointmentWindow();

namespace appointments {
void registerWindow();
}  // namespace appointments

}  // namespace pyx

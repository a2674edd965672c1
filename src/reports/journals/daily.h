#pragma once
// The daily report window: one employee's bookings of one day as the
// day-line builder lays them out, closed by a sum line; stepping from
// booking day to booking day, a date field, the employee choice and the
// booking journal of the shown day. The window is modeless.
#include <string>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/value.h"

namespace pyx {
class VYKsymbolleiste;
class VykXbpBrowse;
}  // namespace pyx

namespace pyx::reports {

// Toolbar ids.
inline constexpr int TGB_USER = 1350, TGB_FIRST = 1353, TGB_PREV = 1356, TGB_NEXT = 1359, TGB_TODAY = 1362,
                     TGB_JOURNAL = 1365;

class TAGESBERICHT : public gui::XbpDialog {
public:
    using gui::XbpDialog::XbpDialog;
    ~TAGESBERICHT() override;

    xb::Date Datum;
    std::string cUKz;
    int UD_ = 0, BZ_ = 0, ZE_ = 0, BI_ = 0;
    gui::XbpStatic* oTag = nullptr;
    gui::XbpStatic* oUsr = nullptr;
    VykXbpBrowse* oBrowse = nullptr;
    gui::XbpStatic* oStatus = nullptr;
    gui::XbpSLE* oDatSle = nullptr;
    gui::XbpWindow* oFocAlt = nullptr;
    int nAktBer = 0;
    VYKsymbolleiste* toolbar = nullptr;
    // The browse's rows: the day lines and the sum line.
    xb::Value lines() const;
};

// The sum line: the label right-aligned to 63, the day total in 66-70 and
// the pause total in 73-77.
std::string TgBSumLine(const std::string& dayTotal, const std::string& pauseTotal);
// The status text of a day of n lines.
std::string TgBStatus(int n, const std::string& dayTotal, const std::string& pauseTotal);
// The line the window shows for a day without bookings.
std::string TgBNoDataLine();

// Opens the window for the employee with that id; nullptr when the tables
// could not be opened (a box said so).
TAGESBERICHT* TagesBer(const std::string& cUserId);
// Opens (lOpen) or closes the window's tables; on opening true when they
// are open and an employee is selected.
bool TagB_use(bool lOpen, const std::string& cUserId, int& UD_, int& BZ_, int& ZE_, int& BI_);
// Shows the day of Datum (direction 0), or the nearest booking day before
// (-1) or after (+1) it within the period.
void TgBerNeu(TAGESBERICHT* d, const std::string& cUKz, xb::Date& Datum, int direction);
// The employee choice.
void TgBerUsrW(TAGESBERICHT* d);
// Keys of the dialog and of the browse.
void TagB_TA(TAGESBERICHT* d, int key);
void TagB_Brw_TA(TAGESBERICHT* d, int key);

}  // namespace pyx::reports

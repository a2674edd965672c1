#pragma once
// Timesheet lines from the working-time model: the run over employees and
// days, the day evaluation that cuts a model day into spans, the holiday
// check of a span, and the fitting of a span around the day's bookings.
// Nothing is written to a table; lines go to the end of the pending list.
#include <functional>
#include <string>

#include "models/feiertag.h"
#include "platform/xbase/value.h"
#include "timesheets/timesheetlines.h"

namespace pyx {
namespace gui {
class XbpWindow;
class XbpBrowse;
}  // namespace gui

// Opens (true when all four opened; what opened is closed again otherwise)
// or closes the appointment bookings of the period, the models, the model
// rules and the model assignments of the current year.
bool SZV_USE(bool lOpen, int& nSE, int& nMK, int& nMO, int& nMP);

// The holiday check of a span: false when the day's holiday has begun by the
// span's start; otherwise the end is cut to the holiday's start when the
// holiday begins inside the span.
bool CHKFTG(bool lHolidays, const LbFeiertag* oHolidays, const std::string& cStart, std::string& cEnd);

// Fits the span of dDay around the bookings of the employee on whom UD_
// stands (ZE_ in order 1) and appends what is left as lines with the subject
// on which BZ_ stands. 0; -1 after an open booking reaching into the span
// (message shown, owned by owner); -4 when a time is no five-character time.
int ESZVDS(TimesheetList& list, gui::XbpWindow* owner, int UD_, int BZ_, int ZE_, xb::Date dDay, std::string cStart,
           std::string cEnd);

// Evaluates dDay for the employee on whom UD_ stands: -1 when an appointment
// of the employee covers the day, -2 no model (message), -3 no rule row
// (message), else the result of the last ESZVDS (0 when none ran).
int TAGAUSMO(TimesheetList& list, gui::XbpWindow* owner, xb::Date dDay, int UD_, int BZ_, int ZE_, int nSE, int nMK,
             int nMO, int nMP, bool lHolidays, LbFeiertag* oHolidays);

// What the generation run was asked for.
struct TimesheetGenerationParams {
    int userMode = 1;          // 1 one employee (UD_ stands on him), above 1 several or all
    std::string criterion = ".T.";
    xb::Date from, to;
    bool skipHolidays = true;
    double subjectNr = 0;      // 0: each employee's default subject
    int right11 = 0;           // the logged-in user's level of right 11
};
// Progress: message ("" keeps the last), fraction done; below 1 stops the run.
using TimesheetGenerationProgress = std::function<int(const std::string& message, double fraction)>;
// The run over the employees and days (the tables are opened and closed
// here). cutIds receives the ids of the employees whose range the closing
// date cut, ", "-separated. The list loses its empty first element when lines
// were made. False when the day tables could not be opened.
bool stzGenerate(TimesheetList& list, gui::XbpWindow* owner, int UD_, int BZ_, int ZE_,
                 const TimesheetGenerationParams& p, const TimesheetGenerationProgress& progress,
                 std::string* cutIds = nullptr);

// The 19-element parameter array of the generation's parameter dialog for
// the logged-in user's rights (the display name of the user goes in later).
xb::Value stzParamArray();

// The generation of the window: the parameter dialog, the run with its
// progress window and cancel, the closing-date message.
void StZBuVt(gui::XbpWindow* oDlg, gui::XbpBrowse* oBrowse, TimesheetList& list, int UD_, int BZ_, int ZE_);

}  // namespace pyx

#pragma once
// The booking journal's print and design jobs: per employee the bookings of
// a period on the subjects of a condition, in time order, closed by a sum
// line, through the project "BUP1.LST" (factual page) or "BUP2.LST"
// (commercial page) in the user directory.
#include <string>
#include <utility>
#include <vector>

#include "reports/journals/selection.h"

namespace pyx::gui {
class XbpWindow;
}

namespace pyx::reports {

// Rows {name, type letter}.
using JournalDef = std::vector<std::pair<std::string, std::string>>;

// What the jobs read from the journal dialog when a button is pressed.
struct JournalChoices {
    std::string from, to;  // the date fields' texts
    bool mitBetrInfo = true, mitBuInfo = true, mitKST = true, mitLA = true, mitWert = true, mitKosten = true;
};

// "BUP" + the page + ".LST".
std::string journalProject(int nPage);

// Declares the journal's named values (report variables, row fields and the
// running values) in the innermost private scope with their placeholders.
void declareJournalValues();

// Sets the report variables for the employee of the user area's current
// record; returns their definition (15 rows).
JournalDef BUPVARSTR(const JournalChoices& c, int nPage, int nUD, const std::string& cSubjText);
// Sets the row fields for the booking area's current booking (lSum false) or
// the employee's sum line; the definition when lDefinitions, else empty. The
// booking area is left selected.
JournalDef BUPFLDSTR(const JournalChoices& c, bool lDefinitions, int nPage, int nUD, int nZE, int nBZ, int nBI,
                     bool lSum);

// The outcome of a print run: a job ran (or the project choice was
// cancelled), no employee qualified, or there is no printer (its own message
// was shown, the dialog adds none), or a condition that failed (its one
// error box was shown; nothing printed).
enum class JournalRun { Printed, NoData, NoPrinter, Failed };

JournalRun BuPDrucken(gui::XbpWindow* oDlg, const JournalChoices& c, int nPage, bool lPreview, bool lSelectProject,
                      int nUD, int nZE, int nBZ, const std::string& cUserCond, const std::string& cSubjCond,
                      const std::string& cSubjText, bool lOneEmployee);
// The designer on the page's project with the values of the current records.
void BuPGestalten(gui::XbpWindow* oDlg, const JournalChoices& c, int nPage, int nUD, int nZE, int nBZ);

}  // namespace pyx::reports

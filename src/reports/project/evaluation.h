#pragma once
// The project report's evaluation: the bookings of a period on the chosen
// subjects summed per subject (one employee) or per subject and employee
// (all employees) into the user's temporary table UG, with the six report
// totals, which live as named values of the dialog's run:
//   PrSollZ, PrIstZ ("h:mm"), PrSollGW, PrSollSMW, PrIstGW, PrKosten.
#include <functional>
#include <string>

#include "platform/xbase/dates.h"

namespace pyx::gui {
class XbpWindow;
}
namespace pyx::dbe {
class WorkArea;
}

namespace pyx::reports::project {

// The six totals as the named values hold them.
struct Totals {
    std::string istZ = "0:00", sollZ = "0:00";
    double istGW = 0, sollSMW = 0, sollGW = 0, kosten = 0;
    // Read from / written to the named values of the run.
    static Totals load();
    void store() const;
};

// What the evaluation, the export and the print job share with the dialog:
// the work areas it noted and the temporary table.
class ProjectReportState {
public:
    virtual ~ProjectReportState() = default;
    int UD = 0, BZ = 0, ZE = 0;
    int UG = 0;               // 0 while no UG is open
    std::string UGADatei;     // UG's file without extension
    int nDauFldLae = 9;
    // Employee criterion over UD for the all-employees walks (".t." all).
    std::string cUsrSelKrit = ".t.";
    // The window that owns the boxes (nullptr: the application window).
    virtual gui::XbpWindow* window() { return nullptr; }
    // The figure display after every added booking, where there is one.
    virtual bool wantsFigures() const { return false; }
    virtual void showFigures(int nRecht, const Totals& t) {}
};

// 1 for right 51 at level 3, plus 2 for right 52 at level 3.
int rightsValue();

// The dialog's defaults for a state: the areas of UD, BZ and ZE and the
// temporary file name c_TmpP + c_UsrID + "_PB".
void initState(ProjectReportState& s);

// Runs the evaluation; true when at least one booking was added to UG.
bool UGAermit(ProjectReportState& oDlg, const std::string& cBetreff, const std::string& cUsrCod, xb::Date vDt,
              xb::Date bDt, bool lSoll, bool lMitStatus, double nVonStatus, double nBisStatus);

// True when the subject table in nArea holds subject nNr and the condition
// holds for it; the selected area and the table's order and record are
// restored.
bool GILTDS(int nArea, double nNr, const std::function<bool(dbe::WorkArea&)>& cBedingung);

// A period the evaluation can sum: the to-date inside the loaded period and
// not before the from-date (the from-date may lie in earlier years).
bool periodAccepted(xb::Date vDt, xb::Date bDt);
// The message of a refused period (NUAKTPER_I with the period's bounds).
std::string periodMessage();

// Wildcard match of whole texts: "*" any sequence, "?" one character.
bool wildMatch(std::string_view pattern, std::string_view text);

// Removes UG with its index files and every file whose name begins with
// UGADatei; the state's UG becomes 0.
void dropUG(ProjectReportState& s);

}  // namespace pyx::reports::project

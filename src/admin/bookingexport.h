#pragma once
// Export of time bookings to a text file laid out by the definition
// "ZBU.EDD" of the template store (or the built-in default of 14 fields).
#include <string>

#include "platform/xbase/value.h"

namespace pyx::gui {
class XbpWindow;
}

namespace pyx::admin {

// Opens (lOpen) the user table as XU, the subjects of the period as XB
// (order 3) and the bookings of the period as XZ, with a relation from XZ to
// XB on the subject code; the areas come back. Closes them with lOpen false.
bool XZB_USE(bool lOpen, int& nXU, int& nXB, int& nXZ);

// Loads "ZBU.EDD" into the export's private variables (ix_*, aIXDef); the
// built-in default when it has no [STEUERUNG] section.
bool XZB_DEF();

// The built-in default: header and field expressions.
const std::string& defaultExportHeader();
const std::vector<std::string>& defaultExportFields();

struct ExportResult {
    int lines = 0;          // lines written
    bool ok = true;         // false: the file, a write or an expression failed
    std::string message;    // what failed
    std::string fileName;
};

// The run on the areas of XZB_USE: userMode 2 walks every employee in name
// order from the top, 1 only the one XU stands on. userCrit is an expression
// over XU, subjectCrit over XB. oParent null: no busy window and no boxes
// (an existing file is overwritten unless askForExistingFile), else as the
// menu runs it.
ExportResult exportBookings(int nXU, int nXB, int nXZ, int userMode, const std::string& userCrit,
                            const std::string& subjectCrit, xb::Date dVon, xb::Date dBis,
                            gui::XbpWindow* oParent = nullptr, bool askForExistingFile = false);

// The menu's export: the common parameter dialog for employees (all of them
// only with right 41 at level 2), subjects and period, then the run.
void ZBuExDlg(gui::XbpWindow* oParent);

// Registers ConvToAnsiCP for calls by name.
void registerExportFunctions();

}  // namespace pyx::admin

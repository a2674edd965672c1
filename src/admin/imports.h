#pragma once
// Imports of appointment bookings and subjects from text files, laid out by
// the definitions "TBU.IDD" and "PRJ.IDD" of the template store, through the
// text import engine.
#include <string>

#include "platform/xbase/value.h"
#include "users/userimport.h"

namespace pyx::gui {
class XbpWindow;
}

namespace pyx::admin {

// The field lookup of the import arrays is the user import's.
using users::FeldImArr;

// The check of one appointment line, run on the line's new record (current
// work area, still locked): the user's appointments that the imported days
// overlap give those days up: one ending inside ends the day before, one
// starting inside starts the day after, one enclosing the range is split in
// two, one inside goes. None loses a day outside the range. False, with
// nothing changed, when one of them cannot be locked (the line is faulty).
// A line without A or B changes nothing.
bool SEexist(const xb::Value& aS);

// Imports the section "[TERMINE]" of the definition cDefFile into the
// appointment table SE (opened for the run when it is not open).
void TBuImport(const std::string& cDefFile, gui::XbpWindow* oParent = nullptr);

// Imports the section "[BETREFF]" of the definition cDefFile into the
// subject table of work area nArea: a line whose number, or else whose name
// (trimmed, upper case, exactly), is a subject's updates it; any other line
// makes a new subject with the next free number. A line with neither a
// number nor a name is faulty. Returns the number of faulty lines.
int PrjImport(const std::string& cDefFile, int nArea, gui::XbpWindow* oDlg = nullptr);

}  // namespace pyx::admin

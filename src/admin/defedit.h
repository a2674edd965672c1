#pragma once
// The editor of the stored settings and definition texts (PYX.INI and the
// import and export definitions): the text of one record of the template
// store, edited in the memo editor while its record is locked, stored back
// after a confirmation.
#include <string>

#include "platform/gui/window.h"

namespace pyx::admin {

// oDlg owns the editor and the boxes; cTitle is the title of both; cIID the
// store id; cName, when given, the name stored with it. A store that fails
// keeps the edited text: the box offers to try again, and otherwise the
// editor opens again with the text, so nothing typed is lost unasked.
void IN_Edit(gui::XbpWindow* oDlg, const std::string& cTitle, const std::string& cIID,
             const std::string& cName = {});

}  // namespace pyx::admin

#pragma once
// The appointment report job: the list (TBL1.LST), the form (TBL1.LBL, one
// label per appointment) and the overview (TBL2.LST), designed, previewed or
// printed through the report layer.
#include <string>
#include <utility>
#include <vector>

#include "platform/xbase/value.h"

namespace pyx {

namespace gui {
class XbpWindow;
}

class Terminliste;

using AppointmentListDeclarations = std::vector<std::pair<std::string, std::string>>;  // name, type letter

// "TBL" + list kind + ".LBL" for form type 2, ".LST" otherwise.
std::string tblProjectFile(int nFrmTyp, int nLstArt);

// What a print or preview came to.
enum class AppointmentPrintResult {
    Printed,    // a job was started (also when it was cancelled or its start failed)
    NoData,     // no employee qualified
    NoPrinter,  // no default printer; its message has been shown
};

void TBLGESTALTEN(Terminliste* oDlg, int nFrmTyp, int nLstArt, int UD_, int SE_, int BZ_);
AppointmentPrintResult TBLDRUCKEN(Terminliste* oDlg, int nFrmTyp, int nLstArt, bool lVorschau, bool lDateiWahl, int UD_,
                                  int SE_, int BZ_, const std::string& cUsrSelKrit, const std::string& MitarbAuswahl,
                                  const std::string& cPrjSelKrit, const std::string& ProjektAuswahl, bool EinUsr);
AppointmentListDeclarations TBLVARSTR(Terminliste* oDlg, int UD_, const std::string& userText,
                                      const std::string& subjectText, int nFrmTyp, int nLstArt);
AppointmentListDeclarations TBLFLDSTR(Terminliste* oDlg, bool lNamen, int UD_, int SE_, int BZ_);

}  // namespace pyx

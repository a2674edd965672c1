#pragma once
// The tools the subject dialog opens on its form: the subject search, the
// booking rights of user groups, the structure copy and the status change.
#include <optional>
#include <string>

#include "platform/xbase/value.h"
#include "tables/groups.h"

namespace pyx::gui {
class XbpWindow;
}

namespace pyx::subjects {

class ProjektSD;

// ---- Search ------------------------------------------------------------------------------
// Finds one bookable subject in work area nAreaBZ (0: the selected one); true
// with the table on it, false with the table back on the record it stood on.
// The criterion and its text are accepted and left as they are.
bool ProjSuDlg(gui::XbpWindow* oParent, const xb::Value& cTitle = {}, std::string* cPrjSelKrit = nullptr,
               std::string* cPrjSelTxt = nullptr, int nAreaBZ = 0, const xb::Value& lMitStatusChk = {});

// ---- Booking rights ----------------------------------------------------------------------
// The copy dialog's pending choice of booking groups.
struct GroupChoice {
    GroupSet aGrup;
    bool Grup_geaend = false;
};
// koperl true: the subject on which the subject table (selected area)
// stands; false: the choice of the copy dialog, nothing written.
void PrjBuRe(gui::XbpWindow* owner, const std::string& title, bool koperl, GroupChoice* choice = nullptr);

// ---- Structure copy, status change ------------------------------------------------------------
void ProjStruKop(ProjektSD* oDlg);
void PrjStatAe(ProjektSD* oDlg);

}  // namespace pyx::subjects

#pragma once
// The user lists and trees of the user form: alphabetical and along the
// supervisors (BV), the choice of a tree item, the order switch and the
// user search of the form. The subject form lists its leaders with UsrLiA.
#include <string>
#include <vector>

#include "platform/gui/lists.h"

namespace pyx::gui {
class XbpStatic;
}

namespace pyx::users {

class SDUserForm;

// One entry of the hierarchy list.
struct UserHierarchyEntry {
    std::string text;  // display text
    double nr = 0;     // B
    double boss = 0;   // BV
};

// The display texts of the users the logged-in user may see (lInactive: the
// inactive ones too; lSysRec: "////" may pass the rights test), sorted
// without regard to case. nArea 0: the area of alias "UD". One pass over the
// table in its current order; record and selected area restored.
std::vector<std::string> UsrLiA(bool lSysRec, int nArea, bool lInactive);
// The same as entries, sorted by supervisor number, then display text.
std::vector<UserHierarchyEntry> UsrLiH(int nArea, bool lInactive);

void UsrTreeA(gui::XbpTreeViewItem* oTop, int nArea);
void UsrTreeH(SDUserForm* oDlg, gui::XbpTreeViewItem* oTop, int nArea);
// The hierarchy from a list (what UsrTreeH builds from UsrLiH): always ends;
// a pass that places nobody puts the rest at the top with "< ? > ".
void buildHierarchy(gui::XbpTreeViewItem* oTop, std::vector<UserHierarchyEntry> L, double ownNr);
// False when following the supervisors up from s leads back to u. A walk
// that runs into a loop not through u ends as if without one. lEnded (when
// given) is set true when the walk ended without a loop.
bool UsrTreeHRC(const std::vector<UserHierarchyEntry>& L, double u, double s, bool* lEnded = nullptr);

void UsrTreeWahl(SDUserForm* oDlg, gui::XbpTreeViewItem* oItem);
// Switches the order of the selected area: 1, 3, 4, 1, ... (2 is skipped),
// or to nOrder; the status line gets the order's text.
void UsrOrdnen(gui::XbpStatic* oStatus = nullptr, int nOrder = 0);
bool UsrSdSuche(SDUserForm* oDlg, const std::string& cTitle = {});

}  // namespace pyx::users

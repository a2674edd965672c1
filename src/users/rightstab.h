#pragma once
// The rules of the rights tab of the user form: which level buttons the
// logged-in user may press on the current right, the level change itself
// (refused alike when a disabled button would have refused it), and which
// controls of the form his own rights hide or lock, per form and per user
// shown. The controls are the form's; a control left null is skipped.
#include <array>

#include "platform/xbase/value.h"

namespace pyx::gui {
class XbpWindow;
class XbpStatic;
class XbpMLE;
class XbpBrowse;
}  // namespace pyx::gui

namespace pyx::users {

struct RightsTabControls {
    gui::XbpStatic* AktRecht = nullptr;  // caption of the current right
    gui::XbpStatic* Re0 = nullptr;       // text of level 0
    std::array<gui::XbpMLE*, 3> ReMle{};  // texts of levels 1 to 3
    std::array<gui::XbpWindow*, 4> BtnRe{};  // the level buttons "0" to "3"
    gui::XbpWindow* SupAequi = nullptr;
    gui::XbpWindow* BtnRechtEd = nullptr;
    gui::XbpWindow* KaertchencodeFn = nullptr;
    gui::XbpWindow* G = nullptr;
    gui::XbpWindow* E = nullptr;
    gui::XbpWindow* F = nullptr;
    gui::XbpWindow* Anwe = nullptr;
    gui::XbpWindow* ComboVorges = nullptr;
    gui::XbpWindow* ComboDg = nullptr;
    gui::XbpWindow* ComboAbt = nullptr;
    gui::XbpWindow* Ete = nullptr;
    gui::XbpWindow* Atd = nullptr;
    gui::XbpWindow* BtnGrpKopie = nullptr;
    gui::XbpWindow* KGrpMitgl = nullptr;
    gui::XbpWindow* LBxKGrpMgl = nullptr;
    gui::XbpWindow* BtnMitgl = nullptr;
    gui::XbpWindow* BtnKMgl = nullptr;
    gui::XbpWindow* TabPgStam = nullptr;
    gui::XbpWindow* TabPgLohn = nullptr;
    gui::XbpWindow* TabPgGrup = nullptr;
    gui::XbpWindow* TabPgRech = nullptr;
};

// The shown user (record of work area nArea) is "SUPV", the system record or
// supervisor-equivalent: only a Supervisor changes his rights.
bool rightsNeedSupervisor(int nArea);

// Which of the level buttons 0..3 the logged-in user may use on a catalogue
// row: all for a Supervisor; else level N when his own level (element 2) is
// at least the shown user's (element 3) and at least N.
std::array<bool, 4> zrLevelButtons(const xb::Value& row);

// Whether the level may be set on the row for the user of work area nArea:
// the button rule above, the protected users of rightsNeedSupervisor, and
// nobody but a Supervisor on his own rights.
bool zrLevelAllowed(const xb::Value& row, int nLevel, int nArea);

// The browse over the catalogue rows (cargo {current row, rows}) moved:
// shows the current right's caption and level texts and enables the level
// buttons. Returns nMoved.
int64_t ZRBrPosNeu(const RightsTabControls& c, int64_t nMoved, gui::XbpBrowse* oBrowse);

// A level button: sets the shown user's level of the current right (when
// allowed) and redraws the row; level 1 on position 100 opens the work-place
// permissions of the user of nUD over the dialog holding the browse.
// Returns whether the level was set (the form reports it as a change).
bool ZRAend(gui::XbpBrowse* oBrowse, int nLevel, int nUD);

// Once per opening of the form, on the first user shown.
void USRDLGZR(const RightsTabControls& c, int nUD);
// Each time a user is shown.
void USRZRAKT(const RightsTabControls& c, int nUD);

// ---- On the user form ---------------------------------------------------------------
class SDUserForm;
// The form's controls of these rules.
RightsTabControls rightsTabControls(SDUserForm* oDlg);
// Before the form is created: the rights list's skip block, the level
// buttons and the two copy buttons.
void installRightsTab(SDUserForm* oDlg);
// After the first user is shown (USRDLGZR).
void rightsTabFirstUser(SDUserForm* oDlg);
// Each time a user is shown: USRZRAKT and the current row's texts and buttons.
void rightsTabUserShown(SDUserForm* oDlg);

}  // namespace pyx::users

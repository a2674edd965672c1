#pragma once
// The user master-data form: the layout class layout::SDUserForm (every
// control, its place and its data link), the logic class SDUserForm and the
// dialog UserSDDlg, which runs the form beside the main window with a table
// workspace of its own (its own UD, BZ, MO and UA), as if on a thread of its
// own. Showing, moving, new, check and save of the shown user live here too.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/browse.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/lists.h"
#include "platform/gui/tabs.h"
#include "platform/xbase/value.h"
#include "ui/stddlg.h"

namespace pyx {
class TabPgCtrl;
class VykTooltip;
class VYKsymbolleiste;
}  // namespace pyx

namespace pyx::users {

namespace layout {

class SDUserForm : public gui::XbpDialog {
public:
    // init: builds every control object with its caption, settings and data
    // link; no window yet.
    SDUserForm(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
               std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {}, gui::PresParams pp = {},
               std::optional<bool> visible = {});
    // Makes the dialog's window, then the windows of the controls the members
    // hold now, in the order init built them.
    SDUserForm& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                       std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                       std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    std::vector<gui::XbpWindow*> editControls;
    // Frame and master data.
    gui::XbpStatic* Mitarbeitername = nullptr;
    gui::XbpTreeView* TreeView1 = nullptr;
    gui::XbpTabPage* TabPgStam = nullptr;
    gui::XbpStatic *Static1 = nullptr, *Static2 = nullptr, *StaticVorgabe = nullptr, *StaticOrg = nullptr;
    gui::XbpStatic* StaticAnr = nullptr;
    gui::XbpSLE* Anrede = nullptr;
    gui::XbpStatic* StaticNam = nullptr;
    gui::XbpSLE *Name = nullptr, *Vorname = nullptr;
    gui::XbpStatic* StaticAdr = nullptr;
    gui::XbpSLE* Adresse = nullptr;
    gui::XbpStatic* StaticOrt = nullptr;
    gui::XbpSLE *Lkz = nullptr, *Plz = nullptr, *Ort = nullptr;
    gui::XbpStatic* StaticTel = nullptr;
    gui::XbpSLE* Tel = nullptr;
    gui::XbpStatic* StaticGeb = nullptr;
    gui::XbpSLE* Geboren = nullptr;
    gui::XbpStatic* StaticSvnr = nullptr;
    gui::XbpSLE* Svnr = nullptr;
    gui::XbpStatic* ReligionFn = nullptr;
    gui::XbpSLE* Religion = nullptr;
    gui::XbpStatic* StaticEintr = nullptr;
    gui::XbpSLE* Ete = nullptr;
    gui::XbpStatic* StaticAustr = nullptr;
    gui::XbpSLE* Atd = nullptr;
    gui::XbpStatic* emailFn = nullptr;
    gui::XbpSLE* Email = nullptr;
    gui::XbpCombobox* ComboVorgab = nullptr;
    gui::XbpCheckbox *F = nullptr, *Anwe = nullptr;
    gui::XbpStatic* StaticVorges = nullptr;
    gui::XbpCombobox* ComboVorges = nullptr;
    gui::XbpStatic* StaticDg = nullptr;
    gui::XbpCombobox* ComboDg = nullptr;
    gui::XbpStatic* StaticAbt = nullptr;
    gui::XbpCombobox* ComboAbt = nullptr;
    gui::XbpStatic* StaticBem = nullptr;
    gui::XbpSLE* Bemerk = nullptr;
    gui::XbpStatic* StaticInfo = nullptr;
    gui::XbpSLE* InfoAnwe = nullptr;
    gui::XbpStatic* StaticID = nullptr;
    gui::XbpSLE* ID = nullptr;
    gui::XbpCheckbox *E = nullptr, *Ce = nullptr;
    gui::XbpStatic* StaticZul = nullptr;
    gui::XbpSLE* Lte = nullptr;
    // Payroll data.
    gui::XbpTabPage* TabPgLohn = nullptr;
    gui::XbpStatic *KostenRa = nullptr, *WoStdRa = nullptr, *ZKtoRa = nullptr, *ZModellRa = nullptr,
                   *UrlAnspRa = nullptr;
    gui::XbpStatic *StaMk1 = nullptr, *FnMK1abD = nullptr, *StaMk2 = nullptr;
    gui::XbpSLE *SLEMk1 = nullptr, *Mk1abd = nullptr;
    gui::XbpPushButton* BtnMkDt = nullptr;
    gui::XbpSLE* SLEMk2 = nullptr;
    gui::XbpStatic *StaStdpw = nullptr, *StaDnnr = nullptr, *StaKst = nullptr;
    gui::XbpSLE *SLEStdpw = nullptr, *SLEDnnr = nullptr, *SLEKst = nullptr, *Zastd = nullptr;
    gui::XbpStatic* ZastdsttFn = nullptr;
    gui::XbpSLE* Zastdstt = nullptr;
    gui::XbpStatic* EuStdFn = nullptr;
    gui::XbpSLE* Eustd = nullptr;
    gui::XbpCombobox *ZeitmodellCB = nullptr, *UrlAnspArtCB = nullptr;
    gui::XbpStatic* Uastt1Fn = nullptr;
    gui::XbpSLE* Uastt = nullptr;
    gui::XbpStatic* Uastt2Fn = nullptr;
    gui::XbpCheckbox* NaSchwAG = nullptr;
    // Group membership.
    gui::XbpTabPage* TabPgGrup = nullptr;
    gui::XbpStatic* GrpMitgl = nullptr;
    gui::XbpListBox* LBxGrpMitgl = nullptr;
    gui::XbpPushButton *BtnMitgl = nullptr, *BtnKMgl = nullptr;
    gui::XbpStatic* KGrpMitgl = nullptr;
    gui::XbpListBox* LBxKGrpMgl = nullptr;
    gui::XbpPushButton* BtnGrpKopie = nullptr;
    // Rights.
    gui::XbpTabPage* TabPgRech = nullptr;
    gui::XbpStatic *ReListRa = nullptr, *ReAendRa = nullptr, *AktRecht = nullptr;
    gui::XbpPushButton* BtnRe0 = nullptr;
    gui::XbpStatic* Re0 = nullptr;
    gui::XbpPushButton* BtnRe1 = nullptr;
    gui::XbpMLE* Re1Mle = nullptr;
    gui::XbpPushButton* BtnRe2 = nullptr;
    gui::XbpMLE* Re2Mle = nullptr;
    gui::XbpPushButton* BtnRe3 = nullptr;
    gui::XbpMLE* Re3Mle = nullptr;
    gui::XbpCheckbox* SupAequi = nullptr;
    gui::XbpPushButton* BtnRechtEd = nullptr;
    gui::XbpStatic* KaertchencodeFn = nullptr;
    gui::XbpSLE* G = nullptr;
    // Under the tree and the status line.
    gui::XbpStatic* Static11 = nullptr;
    gui::XbpPushButton *BtnAlphab = nullptr, *BtnHierar = nullptr, *BtnAktual = nullptr;
    gui::XbpStatic *Status = nullptr, *DsZahl = nullptr, *VykLogo = nullptr;
    // Work area of the user table the data links read and write.
    int QVC = 0;

    // The members holding controls, in the order init builds them (create
    // reads each member when it runs).
    std::vector<gui::XbpWindow**> controlSlots();
};

}  // namespace layout

struct UserDialog;

class SDUserForm : public layout::SDUserForm, public VykStddDlg {
public:
    SDUserForm(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
               std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    ~SDUserForm() override;
    // The layout's create, QVC := the selected area, every edit control
    // loaded, the size frozen.
    SDUserForm& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                       std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                       std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
    using layout::SDUserForm::editControls;

    int nBZ = 0;
    int64_t nAktUsrDS = 0;
    std::string cAktBetreff;
    std::unique_ptr<VykTooltip> oTooltip;
    // The rights list on the rights tab (the first child of ReListRa).
    gui::XbpBrowse* rightsBrowse = nullptr;
    // The toolbar across the top (usertoolbar.h); it goes before the form's windows.
    std::unique_ptr<VYKsymbolleiste> Symbolleiste;
    // The dialog's state (work areas, user list, tab controller).
    UserDialog* dialog = nullptr;
};

// The state UserSDDlg keeps for one form while it runs.
struct UserDialog {
    std::unique_ptr<SDUserForm> oDlg;
    int nUD = 0, nBZ = 0, nMO = 0, nUA = 0;
    std::string cMKpic = "@E 99,999.99";
    std::string cBetreff;
    bool lZRSupAe = false;
    std::string rightsText;
    std::vector<std::string> aUserLi;
    std::unique_ptr<TabPgCtrl> tabs;
    gui::XbpTreeViewItem* oArea = nullptr;
    gui::XbpWindow* focusBefore = nullptr;
    bool ended = false;
    ~UserDialog();
};

// The thread entry: shows the form on the user with that id (or the rules'
// substitute) and returns once it stands; the form ends when it is closed.
void UserSDDlg(const std::string& cID);
// Ends the form: the check of unsaved changes (UsrPruefen with false), then
// the form, its tables and its session go. lStorePos stores the position.
void UserSDDlgEnd(SDUserForm* oDlg, bool lStorePos = true);
// Registers UserSDDlg in place of the main menu's default entry and the
// forms' end at the program's end.
void registerUserForm();
// Ends every open form (the program's end).
void endAllUserForms();
// The forms open now, oldest first (for the tests and the screenshots).
std::vector<SDUserForm*> shownUserForms();

// Showing and moving (the user table selected).
void UsrZeigen(SDUserForm* oDlg);
void UsrWSkip(SDUserForm* oDlg, int n);
void UsrGoTop(SDUserForm* oDlg);
void UsrGoBottom(SDUserForm* oDlg);

// New, check and save.
bool UsrNeu(SDUserForm* oDlg);
// The new-user element: remembers the user shown (not a new record shown,
// which the check drops), runs the check and begins the new user.
void beginNewUser(SDUserForm* oDlg);
bool UsrPruefen(SDUserForm* oDlg, bool lSpeichern);
// The save; its checks are in users/userrules.h.
bool USRSPEICHERN(SDUserForm* oDlg);
void DgSich(int nArea, const std::string& cName);

// The group set text of the current record of nArea (128 "0"/"1") and back.
std::string groupSetText(int nArea);
void putGroupSetText(int nArea, const std::string& bits);

// The rows of the rights list for the current record of nArea, and the
// rights string they give back (replaced by the rights catalogue's when it is
// built).
xb::Value rightsRows(int nArea, std::string& rightsText, bool& supAequi);
// The coded rights string the save writes into D, none when the logged-in
// user may not change the shown user's rights (D then stays as stored).
std::optional<std::string> rightsToStore(SDUserForm* oDlg, const std::string& cID);

}  // namespace pyx::users

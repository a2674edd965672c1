#pragma once
// The user search dialog: one employee by id, employee number, name or card
// code, or a set by department, group, employer, the all-users id or the
// pick list; the last kind, value and inactive-users option are kept per user.
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/xbase/value.h"

namespace pyx::users {

namespace layout {

class UsrSuche : public gui::XbpDialog {
public:
    UsrSuche(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
             std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    UsrSuche& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                     std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                     std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    std::vector<gui::XbpWindow*> editControls;
    gui::XbpStatic *Static1, *Static2, *Static3, *Static8, *Static11;
    gui::XbpRadioButton *RbID, *RbDnnr, *RbName;
    gui::XbpCheckbox* IgnInaktChB;
    gui::XbpRadioButton *RbCode, *RbAbt, *RbBenutzer, *RbDgnr;
    gui::XbpStatic *Static4, *StaSuchbegr;
    gui::XbpSLE* SLESuchbegr;
    gui::XbpPushButton* BtnSuch;
    gui::XbpStatic *BoxSucherg, *StaSucherg, *LinieUnten;
    gui::XbpPushButton *BtnOK, *BtnWahl, *BtnAbbr;
};

}  // namespace layout

class UDSuchDlg : public layout::UsrSuche {
public:
    using layout::UsrSuche::UsrSuche;
    UDSuchDlg& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                      std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                      std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    // The radio button of a kind (1..7).
    gui::XbpRadioButton* radio(int kind) const;

    // State of one run.
    int UD_ = 0;
    std::vector<std::string> aSuchArten;  // field label of each kind
    xb::Value aAlleGrpn, aSortGrpn;       // group names by number
    gui::XbpRadioButton* oTRb = nullptr;  // the radio button that is the tab stop
    bool gefunden = false, schonGefunden = false, lManWahl = false;
    std::string suche1, cSelKrit, cSelTxt;
    // Criterion and text of the employee shown, to return to when stepping
    // on finds no more.
    std::string shownKrit, shownTxt;
};

// Runs the dialog; 0 nothing chosen, 1 one employee (the user table stands on
// it, u_ID holds its id), 2 a set. cTitle: a text, or {title, headline,
// explanation}. The criterion and text change only with a choice. The work
// area selected at the call is selected again.
int MitarbSuchen(gui::XbpWindow* oParent, const xb::Value& cTitle, std::string& cSelKrit, std::string& cSelTxt,
                 int UD_, bool lUsrWaReIgn_ = false);

// One search of the dialog (search button, Enter); true when a user was
// found who may be chosen.
bool UserSuche(UDSuchDlg* oMod, bool& schonGefunden, std::string& cSelKrit, std::string& cSelTxt,
               std::string& suche1, bool lUsrWaReIgn_);

// The text of the search field for a remembered value of a kind.
std::string SUCHTEXT(int nKind, const xb::Value& xValue, const xb::Value& aAlleGrpn);

}  // namespace pyx::users

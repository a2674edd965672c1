#pragma once
// The user groups dialog: the names of the 128 groups, listed alphabetically,
// edited in memory and written to GR on save. The dialog returns as soon as
// it is shown; the main window's event loop serves it until it is closed.
// Deleting a group (its bit cleared in every user and subject) lives in
// groupdelete.h.
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/browse.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/xbase/value.h"
#include "ui/stddlg.h"

namespace pyx {
class VYKsymbolleiste;
class VykXbpBrowse;
class VykXbpStatic;
}  // namespace pyx

namespace pyx::users {

inline constexpr int GrupMaxAnz = 128;

// Toolbar element ids of the groups dialog.
inline constexpr int kGrpNew = 374;
inline constexpr int kGrpSave = 408;
inline constexpr int kGrpDelete = 380;

namespace layout {
class Benutzergruppen : public gui::XbpDialog {
public:
    Benutzergruppen(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                    std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {}, gui::PresParams pp = {},
                    std::optional<bool> visible = {});
    Benutzergruppen& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                            std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                            std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    std::vector<gui::XbpWindow*> editControls;
    gui::XbpSLE* Gr_Bearb = nullptr;
    gui::XbpPushButton* BtnOk = nullptr;
    gui::XbpPushButton* BtnCancel = nullptr;
};
}  // namespace layout

class Benutzergruppen : public layout::Benutzergruppen, public VykStddDlg {
public:
    Benutzergruppen(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                    std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {}, gui::PresParams pp = {},
                    std::optional<bool> visible = {});
    ~Benutzergruppen() override;
    Benutzergruppen& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                            std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                            std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
    using layout::Benutzergruppen::BtnOk;
    using layout::Benutzergruppen::editControls;

    bool neuerDatensatz = false;
    bool sollSpeichern = false;

    // What Gruppen adds and the delete reaches.
    VYKsymbolleiste* Symbolleiste = nullptr;
    VykXbpBrowse* browse = nullptr;
    VykXbpStatic* status = nullptr;
    VykXbpStatic* picture = nullptr;
    xb::Value aGruppen = xb::Value::array();
    xb::Value aGrpSort = xb::Value::array();
    int GR_ = 0;
    gui::XbpWindow* focusBefore = nullptr;
    int areaBefore = 0;
};

// Opens the dialog (checks right 43 at level 2 itself) and returns.
void Gruppen();

// The pieces of the dialog, as the toolbar, the keys and the browse call them.
void Grp_TA(Benutzergruppen* oDlg, int nKey);
void GrpNeu(gui::XbpStatic* oStatus, Benutzergruppen* oDlg, gui::XbpBrowse* oBrowse, bool lMayAdd);
void GrpGeaendert(Benutzergruppen* oDlg, gui::XbpBrowse* oBrowse, gui::XbpStatic* oStatus, xb::Value& aGrpSort,
                  xb::Value& aGruppen, int nMax);
// Applies the edit field's text as a new group or as the new name of the
// current row. An empty name is refused with a message (a group is removed
// only by the delete); false then, and nothing changed.
bool GRPAENDUEB(bool& lNew, Benutzergruppen* oDlg, gui::XbpBrowse* oBrowse, xb::Value& aGrpSort,
                xb::Value& aGruppen, int nMax);
void GrpSuchen(int nKey, gui::XbpBrowse* oBrowse, const xb::Value& aGrpSort);
void GrpClose(Benutzergruppen* oDlg, const xb::Value& aGruppen, gui::XbpBrowse* oBrowse, int nAreaGR);

// ---- Without a window ----------------------------------------------------------
// A row of the list: the name padded to 30 characters and the number in 3.
std::string groupRow(const std::string& name, int group);
// The group number of a row (characters 31 to 33).
int rowGroup(const std::string& row);
// The lowest number 1..nMax whose element is empty or missing (0: none).
int lowestFreeGroup(const xb::Array& names, int nMax);
// The first row (from 1) that begins with text (non-exact comparison); 0: none.
int rowBeginningWith(const xb::Array& rows, const std::string& text);
// The first row (from 1) whose first character is c, both in upper case.
int rowOfFirstLetter(const xb::Array& rows, char c);

// The dialog while it is open (nullptr when none): for the tests and the
// screenshots.
Benutzergruppen* shownGroupsDialog();

// Registers Gruppen and KwAendern in place of the main menu's default
// entries (the folder's one call for the groups, password and work places).
void registerGroupFunctions();

}  // namespace pyx::users

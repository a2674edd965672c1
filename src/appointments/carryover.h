#pragma once
// The generation dialog: appointments of one subject for one or several
// employees at once, on chosen weekdays of a period, by one of three
// repetition rules, holidays left out when asked. Every setting is kept per
// user; the dialog stays open after a run for the next one.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/dlgkeys.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/lists.h"

namespace pyx {

class DTpSLE;
class DbComboBox;

namespace layout {

class TBuVortrag : public OkCancelDialog {
public:
    TBuVortrag(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
               std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    TBuVortrag& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                       std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                       std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    std::vector<gui::XbpWindow*> editControls;
    gui::XbpStatic *TitelHg = nullptr, *Titel = nullptr, *Untertitel = nullptr, *Bild = nullptr, *ObLinie = nullptr;
    gui::XbpStatic *UserRa = nullptr, *User = nullptr;
    gui::XbpPushButton* BtnUsrWahl = nullptr;
    gui::XbpStatic* ZeitraumRa = nullptr;
    DTpSLE* Zeitraumvon = nullptr;
    gui::XbpStatic* Bindestrich = nullptr;
    DTpSLE* Zeitraumbis = nullptr;
    gui::XbpStatic* BetreffRa = nullptr;
    gui::XbpCombobox* BetreffCB = nullptr;
    gui::XbpStatic* TageRa = nullptr;
    gui::XbpCheckbox *MoChB = nullptr, *DiChB = nullptr, *MiChB = nullptr, *DoChB = nullptr, *FrChB = nullptr,
                     *SaChB = nullptr, *SoChB = nullptr;
    gui::XbpStatic* wiederholenRa = nullptr;
    gui::XbpRadioButton *xWoRB = nullptr, *xWtMoRB = nullptr, *letzWoMoRB = nullptr;
    gui::XbpStatic* xText = nullptr;
    gui::XbpSLE* xSLE = nullptr;
    gui::XbpCheckbox* FtChB = nullptr;
    gui::XbpStatic* UnLinie = nullptr;

    std::vector<gui::XbpWindow*> controls() const;
    std::vector<gui::XbpCheckbox*> dayBoxes() const { return {MoChB, DiChB, MiChB, DoChB, FrChB, SaChB, SoChB}; }
};

class TBuErzeugen : public gui::XbpDialog {
public:
    TBuErzeugen(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
                std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    TBuErzeugen& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                        std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                        std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
    std::vector<gui::XbpWindow*> editControls;
    gui::XbpStatic* TBuRa = nullptr;
    gui::XbpStatic* TBu = nullptr;
    gui::XbpPushButton* BtnCancel = nullptr;
};

}  // namespace layout

class TBuVortrag : public layout::TBuVortrag {
public:
    using layout::TBuVortrag::TBuVortrag;
    TBuVortrag& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                       std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                       std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    // State of the open dialog, shared with its handlers.
    gui::XbpWindow* oFocAlt = nullptr;
    int UD_ = 0, BZ_ = 0, SE_ = 0, FT_ = 0;
    int nUsrMng = 2;
    std::string cUsrSelKrit = ".t.";
    std::string MitarbAuswahl;
    bool closed = false;
    // The subject box the dialog logic put in BetreffCB's place.
    DbComboBox* subjectBox() const;
};

class TBuErzeugen : public layout::TBuErzeugen {
public:
    using layout::TBuErzeugen::TBuErzeugen;
    TBuErzeugen& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                        std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                        std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
    bool closed = false;
};

// Opens the dialog (application-modal) and returns once it is shown.
void TBuVortragen(gui::XbpWindow* oOwner);
// The check before a run (carryOverRefusal of appointmentrules.h), its
// refusal shown in a box; writes the factor, the dates and the subject text
// to their settings. True when the run may start.
bool TBUVT1GCHK(TBuVortrag* oDlg, int BZ_);
// One run with its progress window; the window's modal hook runs once the
// result stands in it.
void TBUERZEUG(TBuVortrag* oDlg, int nUsrMng, const std::string& cUsrSelKrit, int UD_, int SE_, int BZ_, int FT_);
// The dialog while it is open (nullptr otherwise).
TBuVortrag* shownGenerationDialog();

namespace appointments {
void registerGeneration();
}  // namespace appointments

}  // namespace pyx

#pragma once
// The appointment report dialog: which employees, subjects and period an
// appointment list, form or overview covers; it prints, previews or (for a
// supervisor) designs it and stays open until it is closed.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/dlgkeys.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/lists.h"
#include "platform/xbase/value.h"

namespace pyx {

class DTpSLE;
class DbComboBox;

namespace layout {

class Terminliste : public OkCancelDialog {
public:
    Terminliste(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
                std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    Terminliste& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                        std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                        std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    std::vector<gui::XbpWindow*> editControls;
    gui::XbpStatic *MitarbRa = nullptr, *MitarbFn = nullptr, *Mitarbeiter = nullptr;
    gui::XbpPushButton* BtnUsrWahl = nullptr;
    gui::XbpStatic* BetrFn = nullptr;
    gui::XbpCombobox* ProjektCB = nullptr;
    gui::XbpStatic* ZeitraumFn = nullptr;
    DTpSLE* vonDt = nullptr;
    gui::XbpStatic* Bindestrich = nullptr;
    DTpSLE* bisDt = nullptr;
    gui::XbpPushButton *BtnVorschau = nullptr, *BtnDesign = nullptr;
    gui::XbpStatic* Static1 = nullptr;
};

}  // namespace layout

class Terminliste : public layout::Terminliste {
public:
    using layout::Terminliste::Terminliste;
    Terminliste& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                        std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                        std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    // Selection state of one run of the dialog.
    std::string cUsrSelKrit = ".t.", MitarbAuswahl, cPrjSelKrit = ".t.", ProjektAuswahl, Titel;
    bool EinUsr = false;
    int nFrmTyp = 1, nLstArt = 1;
    int UD_ = 0, BZ_ = 0, SE_ = 0;
    bool closed = false;
};

// Runs the dialog with its own event loop; returns when it is closed.
void TERMBULI(gui::XbpWindow* oOwner, int UD_, int BZ_, int SE_, const std::string& cUKz, xb::Date dVon,
              xb::Date dBis, int nKind);
// The overview from the main menu.
void TermBuUe(const std::string& cUserID);

namespace appointments {
void registerReports();
}  // namespace appointments

}  // namespace pyx

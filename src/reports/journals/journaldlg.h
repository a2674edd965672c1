#pragma once
// The booking journal dialog: which employees, which subjects, which period
// and which details; OK previews the journal of the active tab page, the
// design button (supervisors) opens its project in the designer. The dialog
// is application-modal and stays open across runs.
#include <string>

#include "dialogs/dlgkeys.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/tabs.h"
#include "platform/xbase/dates.h"

namespace pyx {
class BetreffSLE;
class DTpSLE;
class TabPgCtrl;
}  // namespace pyx

namespace pyx::reports {

namespace layout {

class Buchungsprotokoll : public OkCancelDialog {
public:
    Buchungsprotokoll(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                      std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {}, gui::PresParams pp = {},
                      std::optional<bool> visible = {});
    Buchungsprotokoll& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                              std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                              std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    std::vector<gui::XbpWindow*> editControls;
    gui::XbpStatic* UmfangRa = nullptr;
    gui::XbpTabPage* TPgSachlich = nullptr;
    gui::XbpCheckbox* mitBetrInfo = nullptr;
    gui::XbpCheckbox* mitBuInfo = nullptr;
    gui::XbpTabPage* TPgKommerz = nullptr;
    gui::XbpCheckbox* mitKST = nullptr;
    gui::XbpCheckbox* mitLA = nullptr;
    gui::XbpCheckbox* mitWert = nullptr;
    gui::XbpCheckbox* mitKosten = nullptr;
    gui::XbpPushButton* BtnDesign = nullptr;
    gui::XbpStatic* MitarbFn = nullptr;
    gui::XbpStatic* MitarbRa = nullptr;
    gui::XbpStatic* Mitarbeiter = nullptr;
    gui::XbpPushButton* BtnUsrWahl = nullptr;
    gui::XbpStatic* BetrFn = nullptr;
    BetreffSLE* Betreff = nullptr;
    gui::XbpStatic* ZeitraumFn = nullptr;
    DTpSLE* vonDt = nullptr;
    gui::XbpStatic* Static8 = nullptr;
    DTpSLE* bisDt = nullptr;
};

}  // namespace layout

class BUCHUNGSPROTOKOLL : public layout::Buchungsprotokoll {
public:
    using layout::Buchungsprotokoll::Buchungsprotokoll;
    ~BUCHUNGSPROTOKOLL() override;
    TabPgCtrl* oTPgGrp = nullptr;
};

// Runs the dialog for one employee (cUserID) or all (empty); an empty date
// is the Monday of this week (from) or today (to). Returns when it closes.
void BuchgPtk(const std::string& cUserID, xb::Date dFrom = {}, xb::Date dTo = {});
// The dialog while BuchgPtk runs (nullptr otherwise).
BUCHUNGSPROTOKOLL* shownJournalDialog();

}  // namespace pyx::reports

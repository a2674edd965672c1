#pragma once
// The subject form: one record of the subject table on two tab pages
// (master data; billing), a title line above and a status line below. The
// layout creates the controls; ProjektSD binds the edit controls to the
// subject table through the work area in QVD9999, loads the current record
// and places the window where the user left it.
#include <optional>
#include <vector>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/lists.h"
#include "platform/gui/tabs.h"
#include "ui/stddlg.h"

namespace pyx {
class DTpSLE;
namespace dbe {
class WorkArea;
}
class VYKsymbolleiste;
}  // namespace pyx

namespace pyx::subjects {

inline constexpr gui::Size kFormClient{655, 512};
inline constexpr gui::Point kFormPos{654, 250};

namespace layout {

class ProjektSD : public gui::XbpDialog {
public:
    ProjektSD(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
              std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    ProjektSD& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                      std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                      std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    std::vector<gui::XbpWindow*> editList;  // the edit controls in order
    gui::XbpStatic *Betrefftitel = nullptr, *FZSymbGr = nullptr;
    gui::XbpTabPage* TabPg1 = nullptr;
    gui::XbpStatic *BetreffRa = nullptr, *NameFn = nullptr, *Info1Fn = nullptr, *Info2Fn = nullptr;
    gui::XbpMLE* Info2 = nullptr;
    gui::XbpStatic* LfdNrFn = nullptr;
    gui::XbpSLE* Nr = nullptr;
    gui::XbpStatic *TermineRa = nullptr, *SollSpRt = nullptr, *IstSpRt = nullptr, *AbwSpRt = nullptr;
    gui::XbpStatic* StartDtFn = nullptr;
    DTpSLE *Pstart = nullptr, *Pstarti = nullptr;
    gui::XbpStatic *StartAbw = nullptr, *DauerFn = nullptr;
    gui::XbpSLE *Zs = nullptr, *Zi = nullptr;
    gui::XbpStatic *DauerAbw = nullptr, *perDtFn = nullptr;
    DTpSLE* Zid = nullptr;
    gui::XbpStatic* FertigDtFn = nullptr;
    DTpSLE *Pfertigs = nullptr, *Pfertigi = nullptr;
    gui::XbpStatic *FertigAbw = nullptr, *GutMngFn = nullptr, *FehlMngFn = nullptr;
    gui::XbpStatic *OrganisationRa = nullptr, *BetrStatRa = nullptr;
    gui::XbpCombobox* BetrStatCB = nullptr;
    gui::XbpStatic* ProjLeitRa = nullptr;
    gui::XbpCombobox* ProjLeitCB = nullptr;
    gui::XbpStatic *BuRechtRa = nullptr, *ProjBuReDt = nullptr, *BetrTypRa = nullptr;
    gui::XbpCombobox* BetrTypCB = nullptr;
    gui::XbpSLE *Bez = nullptr, *Info1 = nullptr;
    gui::XbpTabPage* TabPg2 = nullptr;
    gui::XbpStatic *StdSatzRa = nullptr, *Wert1Ra = nullptr, *StdSatz1Fn = nullptr;
    gui::XbpSLE* Pw1 = nullptr;
    gui::XbpStatic *Wert1 = nullptr, *StdSatz2Fn = nullptr;
    gui::XbpSLE* Pw2 = nullptr;
    gui::XbpStatic* StdSatz3Fn = nullptr;
    gui::XbpSLE* Pw3 = nullptr;
    gui::XbpStatic* RohertragFn = nullptr;
    gui::XbpSLE* Rohertrag = nullptr;
    gui::XbpStatic* KstZuordRa = nullptr;
    gui::XbpCheckbox* Wert = nullptr;
    gui::XbpStatic* KtrFn = nullptr;
    gui::XbpSLE* Ugnr = nullptr;
    gui::XbpStatic* KstFn = nullptr;
    gui::XbpSLE* Kst = nullptr;
    gui::XbpStatic* MaschineFn = nullptr;
    gui::XbpSLE* Maschine = nullptr;
    gui::XbpStatic *SymbolRa = nullptr, *FZSFn = nullptr;
    gui::XbpSLE* Fzs = nullptr;
    gui::XbpStatic *LohnRa = nullptr, *SondLaFn = nullptr;
    gui::XbpSLE* Lasb = nullptr;
    gui::XbpStatic* ZulaLaFn = nullptr;
    gui::XbpSLE* Zula = nullptr;
    gui::XbpCheckbox* Vgzh = nullptr;
    gui::XbpStatic *Status = nullptr, *DsAnz = nullptr, *VykLogo = nullptr;
    int QVD9999 = 0;

    // Every control in creation order (73).
    std::vector<gui::XbpWindow*> controls;
};

}  // namespace layout

class ProjektSD : public layout::ProjektSD, public VykStddDlg {
public:
    ProjektSD(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
              std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    ~ProjektSD() override;
    ProjektSD& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                      std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                      std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    int64_t nAktDS = 0;
    // The record the form shows: dialogs opened from the window may move the
    // shared table, and Del acts on what the user sees.
    int64_t shownRec = 0;
    VYKsymbolleiste* Symbolleiste = nullptr;
    int UD_ = 0;  // the user table, for the leader box

    // Binds every edit control to its field (the dialog calls this before
    // create; the pictures and texts of the bindings are the final ones).
    void bindFields();
    // Every edit control shows its field again.
    void loadRecord();
    // Every edit control writes its text into its field (the record locked).
    void storeRecord();
    // The subject table's work area.
    dbe::WorkArea* table() const;
};

}  // namespace pyx::subjects

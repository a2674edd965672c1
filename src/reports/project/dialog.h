#pragma once
// The project report dialog: the layout with its 54 controls, the logic
// class with the work areas of the evaluation, and the dialog run
// (PrjBerDlg) with its own event loop.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/lists.h"
#include "reports/project/evaluation.h"

namespace pyx {
class BetreffSLE;
class DTpSLE;
class ProgressBar;
}  // namespace pyx

namespace pyx::reports::project {

namespace layout {

// Layout of the dialog; positions in the tables are from the top-left
// corner of the client area and are turned into the toolkit's bottom-left
// ones here.
class PROJEKTBERICHT : public gui::XbpDialog {
public:
    static constexpr int kClientW = 583, kClientH = 518;

    PROJEKTBERICHT(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                   std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {}, gui::PresParams pp = {},
                   std::optional<bool> visible = {});
    PROJEKTBERICHT& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                           std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                           std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    std::vector<gui::XbpWindow*> editControls;

    gui::XbpStatic* BerichtArtRa = nullptr;
    gui::XbpCombobox* BerArtCB = nullptr;
    gui::XbpStatic *UmfangRa = nullptr, *MitarbRa = nullptr, *BetrFn = nullptr;
    BetreffSLE* Betreff = nullptr;
    gui::XbpStatic *TitelFn = nullptr, *PrjInfo = nullptr;
    gui::XbpCheckbox* StatusChk = nullptr;
    gui::XbpCombobox* StatusVon = nullptr;
    gui::XbpStatic* bisStatus = nullptr;
    gui::XbpCombobox* StatusBis = nullptr;
    gui::XbpStatic* ZeitraumFn = nullptr;
    DTpSLE* vonDt = nullptr;
    gui::XbpStatic* bis = nullptr;
    DTpSLE* bisDt = nullptr;
    gui::XbpStatic *MitarbFn = nullptr, *Mitarbeiter = nullptr;
    gui::XbpPushButton *BtnUsrWahl = nullptr, *BtnOK = nullptr;
    gui::XbpStatic *AuswErgRa = nullptr, *PrjFortschRa = nullptr, *BalkenRa = nullptr, *AuswErgRt = nullptr,
                   *FertigDt = nullptr, *RestDt = nullptr, *FertigProz = nullptr, *RestProz = nullptr,
                   *SollSpRt = nullptr, *IstSpRt = nullptr, *RestSpRt = nullptr, *DauerFn = nullptr,
                   *DurchschnFn = nullptr, *GesWertFn = nullptr, *GesKostenFn = nullptr, *LeistgErloesFn = nullptr,
                   *SollDauer = nullptr, *IstDauer = nullptr, *RestDauer = nullptr, *SollMW = nullptr,
                   *IstMW = nullptr, *ProzVonSoll = nullptr, *SollWert = nullptr, *IstWert = nullptr,
                   *RestWert = nullptr, *Kosten = nullptr, *SollErloes = nullptr, *IstErloes = nullptr;
    gui::XbpCheckbox* AusgabeWahl = nullptr;
    gui::XbpPushButton *BtnDesign = nullptr, *BtnDrucken = nullptr, *BtnExport = nullptr, *BtnCancel = nullptr;
    gui::XbpStatic* Bild80x85 = nullptr;

    // Every control in member order (54).
    std::vector<gui::XbpWindow*> controls() const { return order_; }

protected:
    // Toolkit position of a control given from the top-left corner.
    static gui::Point at(int left, int top, int h) { return {left, kClientH - top - h}; }
    template <class T>
    T* add(T* w) {
        order_.push_back(w);
        return w;
    }

private:
    std::vector<gui::XbpWindow*> order_;
};

}  // namespace layout

class PROJEKTBERICHT : public layout::PROJEKTBERICHT, public ProjectReportState {
public:
    PROJEKTBERICHT(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                   std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {}, gui::PresParams pp = {},
                   std::optional<bool> visible = {});
    ~PROJEKTBERICHT() override;
    PROJEKTBERICHT& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                           std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                           std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    ProgressBar* Balken = nullptr;  // in place of BalkenRa
    bool barPink = false;
    double lastFigures = -1;  // steady seconds of the last display during a walk

    gui::XbpWindow* window() override { return this; }
    bool wantsFigures() const override { return true; }
    void showFigures(int nRecht, const Totals& t) override;
};

// The figure display: progress bar and the figure grid from the totals.
void PrDaten(PROJEKTBERICHT* oDlg, int nRecht, const std::string& cIstZ, const std::string& cSollZ, double nIstGW,
             double nSollSMW, double nSollGW, double nKosten);

// After an evaluation: without data the four output controls disabled,
// with data the report texts composed and the controls enabled.
void AktDrBtn(PROJEKTBERICHT* oDlg, bool lFound, int nRecht);
// The title row after a subject check.
void SetPBeTitel(PROJEKTBERICHT* oDlg, const std::string& cSelTxt, int nBZ);
// The end of an evaluation: a sound with data, else the no-data box.
void KeineDatenMldg(PROJEKTBERICHT* oDlg, bool lNeu);

// Runs the whole dialog modally.
void PrjBerDlg();

// Registers PrjBerDlg in place of the main window's default entry.
void registerProjectReport();

}  // namespace pyx::reports::project

#pragma once
// VykWizDlg: the frame of the wizard-style dialogs: a white title band with
// title, subtitle and picture, a line under it, a free middle area for the
// derived dialog's controls, a line above the buttons "< Zurück" and
// "Weiter >". "Weiter >" writes editControls back through their data links,
// "< Zurück" does not; both post the close event (xbeP_Close) that ends the
// derived dialog's event loop.
#include <utility>
#include <vector>

#include "dialogs/dlgkeys.h"
#include "platform/gui/dialog.h"
#include "ui/anchored.h"

namespace pyx {

// BtnOK is "Weiter >", BtnCancel "< Zurück" (from OkCancelDialog): the
// standard key handlers press them.
class VykWizDlg : public OkCancelDialog {
public:
    // Size default {505, 323}; without a position the window is centred in its parent.
    VykWizDlg(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
              std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    VykWizDlg& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                      std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                      std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
    // The resize handler: the new size, the anchored parts, the buttons moved right.
    VykWizDlg& size(gui::Size oldSize, gui::Size newSize);
    // The band free for the dialog's own controls: {yLow, yHigh} in the drawing area.
    std::pair<int, int> free() const;

    std::vector<gui::XbpWindow*> editControls;
    VykXbpStatic* TitelHg = nullptr;
    VykXbpStatic* Titel = nullptr;
    VykXbpMLE* Subtitel = nullptr;
    VykXbpStatic* Bild = nullptr;
    VykXbpStatic* obLinie = nullptr;
    VykXbpStatic* unLinie = nullptr;
    int nBtnB = 100;
    int nBtnH = 24;
    int nBtnAOben = 8;
    int nBtnAUnLiRe = 14;
};

// Writes the value shown in a data-linked control back through its link.
void writeBackDataLink(gui::XbpWindow* control);

}  // namespace pyx

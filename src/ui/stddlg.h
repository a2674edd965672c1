#pragma once
// Change tracking of a master-data dialog: the save button is disabled while
// nothing has changed, enabled at the first change and disabled again after
// a save, discard or reload. VykStddDlg is a mixin beside the dialog's own
// window class; VykXbpDialog is the toolkit dialog with it mixed in.
#include <optional>
#include <vector>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/xbase/value.h"

namespace pyx {

// What the change tracking needs of a toolbar that carries the save button.
class SaveButtonBar {
public:
    virtual ~SaveButtonBar() = default;
    virtual bool enable(int nId) = 0;
    virtual bool disable(int nId) = 0;
};

class VykStddDlg {
public:
    virtual ~VykStddDlg() = default;

    bool neu = false;
    bool geaendert = false;
    VykStddDlg* HptDlg = nullptr;
    SaveButtonBar* SymbolLeiste = nullptr;
    int SpeicherBtnID = 0;  // 0: the save button is HptDlg's BtnOk

    // Members of the main dialog that the tracking switches and reloads.
    gui::XbpPushButton* BtnOk = nullptr;
    std::optional<std::vector<gui::XbpWindow*>> editControls;  // none: nothing to reload

    VykStddDlg& init(VykStddDlg* oHptDlg);
    // Reports whether an edit changed something; returns lChanged.
    bool AendChk(bool lChanged);
    // Back to the unchanged state; a non-logical argument counts as true.
    void AendReset(const xb::Value& lNeuLaden = {});
};

// The field that has the focus reports its change only when it is left: text
// typed into a field of dialog counts before a key of the dialog saves or
// moves, else the save finds nothing and a move drops the change unasked.
void noteTypedChange(gui::XbpWindow* dialog, VykStddDlg& tracker);

// Shows the data link's value again in a toolkit entry control.
void refreshFromDataLink(gui::XbpWindow* control);

class VykXbpDialog : public gui::XbpDialog, public VykStddDlg {
public:
    VykXbpDialog(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
                 std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    VykXbpDialog& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                         std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                         std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
};

}  // namespace pyx

/*
 * Keeps the changed state of a dialog in step with its save button. AendChk records the first
 * change and enables the button; AendReset clears the state, disables it and can reload the
 * fields. The button is either HptDlg's BtnOk or an entry of SymbolLeiste, chosen by
 * SpeicherBtnID.
 */
#include "ui/stddlg.h"

#include "platform/gui/app.h"
#include "platform/gui/controls.h"
#include "platform/gui/window.h"

namespace pyx {

void noteTypedChange(gui::XbpWindow* dialog, VykStddDlg& tracker) {
    gui::XbpWindow* f = gui::SetAppFocus();
    // A focus in another dialog must not mark this one as changed.
    if (!f || !dialog || gui::parentDialog(f) != dialog) return;
    const auto* sle = dynamic_cast<gui::XbpSLE*>(f);
    const auto* mle = dynamic_cast<gui::XbpMLE*>(f);
    if ((sle && sle->changed) || (mle && mle->changed)) tracker.AendChk(true);
}

VykStddDlg& VykStddDlg::init(VykStddDlg* oHptDlg) {
    // The toolbar, button and field list are left as they are.
    neu = false;
    geaendert = false;
    HptDlg = oHptDlg;
    return *this;
}

bool VykStddDlg::AendChk(bool lChanged) {
    // Further changes skip the button, which stays enabled until AendReset clears geaendert.
    if (lChanged && !geaendert) {
        if (SpeicherBtnID == 0) {
            if (HptDlg && HptDlg->BtnOk) HptDlg->BtnOk->enable();
        } else if (SymbolLeiste) {
            SymbolLeiste->enable(SpeicherBtnID);
        }
        geaendert = true;
    }
    return lChanged;
}

void VykStddDlg::AendReset(const xb::Value& lNeuLaden) {
    bool reload = lNeuLaden.isLogical() ? lNeuLaden.logical() : true;
    neu = false;
    geaendert = false;
    if (SpeicherBtnID == 0) {
        if (HptDlg && HptDlg->BtnOk) HptDlg->BtnOk->disable();
    } else if (SymbolLeiste) {
        SymbolLeiste->disable(SpeicherBtnID);
    }
    // The fields come from HptDlg, not from this object's own editControls.
    if (reload && HptDlg && HptDlg->editControls)
        for (gui::XbpWindow* c : *HptDlg->editControls) refreshFromDataLink(c);
}

void refreshFromDataLink(gui::XbpWindow* control) {
    // Controls of other kinds, and null, match no cast and are passed over.
    if (auto* s = dynamic_cast<gui::XbpSLE*>(control)) s->setData();
    else if (auto* m = dynamic_cast<gui::XbpMLE*>(control)) m->setData();
    else if (auto* c = dynamic_cast<gui::XbpCheckbox*>(control)) c->setData();
    else if (auto* r = dynamic_cast<gui::XbpRadioButton*>(control)) r->setData();
}

VykXbpDialog::VykXbpDialog(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                           std::optional<gui::Size> size, gui::PresParams pp, std::optional<bool> visible)
    : gui::XbpDialog(parent, owner, pos, size, std::move(pp), visible) {
    // The dialog is its own HptDlg, so the tracking uses its own BtnOk and editControls.
    VykStddDlg::init(this);
}

VykXbpDialog& VykXbpDialog::create(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                                   std::optional<gui::Size> size, std::optional<gui::PresParams> pp,
                                   std::optional<bool> visible) {
    gui::XbpDialog::create(parent, owner, pos, size, std::move(pp), visible);
    return *this;
}

}  // namespace pyx

#pragma once
// The layout of the single-booking dialog: every control with its
// placeholder text and settings, nothing read and nothing checked. The
// time-booking list's logic class derives from it, fills and links the
// fields and adds the checks.
#include <optional>
#include <vector>

#include "dialogs/dlgkeys.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"

namespace pyx {

class BetreffSLE;
class DTpSLE;

namespace layout {

// BtnOK and BtnCancel come from OkCancelDialog.
class ZeitB1g : public OkCancelDialog {
public:
    ZeitB1g(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
            std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    ZeitB1g& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                    std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                    std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    // The edit controls OK writes back through their data links; filled by
    // the logic class.
    std::vector<gui::XbpWindow*> editControls;
    gui::XbpStatic* Mitarbeiter = nullptr;
    gui::XbpStatic* ZBu1gRt = nullptr;
    gui::XbpStatic* DtBez = nullptr;
    DTpSLE* Dt = nullptr;
    gui::XbpStatic* BetreffBez = nullptr;
    BetreffSLE* Betreff = nullptr;
    gui::XbpStatic* RaBetrInfo = nullptr;
    gui::XbpStatic* BetrInfo1 = nullptr;
    gui::XbpStatic* BetrInfo2 = nullptr;
    gui::XbpStatic* vonZBez = nullptr;
    gui::XbpSLE* vonZ = nullptr;
    gui::XbpStatic* bisZBez = nullptr;
    gui::XbpSLE* bisZ = nullptr;
    gui::XbpStatic* BuInfoFn = nullptr;
    gui::XbpMLE* BuInfoTxt = nullptr;
    gui::XbpStatic* Status = nullptr;
};

}  // namespace layout

}  // namespace pyx

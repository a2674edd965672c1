#pragma once
// The status change: a subject name or name prefix, the new status and
// whether each change is confirmed; OK raises the status of every subject
// of the prefix whose status is lower and tells the counts.
#include <optional>
#include <string>

#include "dialogs/dlgkeys.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/lists.h"

namespace pyx {
class BetreffSLE;
}

namespace pyx::subjects {

class ProjektSD;

namespace layout {
class PrjStat_aendern : public OkCancelDialog {
public:
    PrjStat_aendern(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                    std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {}, gui::PresParams pp = {},
                    std::optional<bool> visible = {});
    PrjStat_aendern& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                            std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                            std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    std::vector<gui::XbpWindow*> editControls;
    gui::XbpStatic* InfoRa = nullptr;
    gui::XbpMLE* InfoMLE = nullptr;
    gui::XbpStatic* BetrGrupRa = nullptr;
    BetreffSLE* Betreff = nullptr;
    gui::XbpStatic* BetrStatRa = nullptr;
    gui::XbpCombobox* BetrStatCB = nullptr;
    gui::XbpCheckbox* BestaetigungKK = nullptr;
    gui::XbpStatic* Status = nullptr;
};
}  // namespace layout

class PrjStat_aendern : public layout::PrjStat_aendern {
public:
    using layout::PrjStat_aendern::PrjStat_aendern;
    PrjStat_aendern& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                            std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                            std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
    bool lGeaendert = false;
    std::string focusText;  // the subject field's text when it got the focus
    int nArea = 0;
};

// One run behind OK.
void StatAend(PrjStat_aendern* oDlg);

// The dialog while it is open (nullptr otherwise), for the tests.
PrjStat_aendern* shownStatusDialog();

}  // namespace pyx::subjects

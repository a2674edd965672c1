#pragma once
// Work-place permissions of a user: two lists of workstations, permitted and
// not permitted, moved between; OK writes the permitted set into UW, one
// record per user code + workstation code. Opened by the user form when right
// 100 of the shown user is set to level 1; returns once the dialog is shown,
// the caller's event loop serving it until it is closed.
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/lists.h"

namespace pyx::users {

namespace layout {
class ArbPlaBer : public gui::XbpDialog {
public:
    ArbPlaBer(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
              std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    ArbPlaBer& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                      std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                      std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    std::vector<gui::XbpWindow*> editControls;
    gui::XbpStatic* unLinie = nullptr;
    gui::XbpStatic* LBxBeTit = nullptr;
    gui::XbpStatic* LBxUnTit = nullptr;
    gui::XbpPushButton* BtnBer = nullptr;
    gui::XbpPushButton* BtnUnb = nullptr;
    gui::XbpPushButton* BtnOK = nullptr;
    gui::XbpPushButton* BtnCancel = nullptr;
    gui::XbpListBox* LBxBerechtigt = nullptr;
    gui::XbpListBox* LBxUnberechtigt = nullptr;
};
}  // namespace layout

class ArbPlaBer : public layout::ArbPlaBer {
public:
    ArbPlaBer(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
              std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    ArbPlaBer& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                      std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                      std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
};

// Opens the dialog for the user on whom the user table in work area UD_
// stands. Refused with a box (no dialog) unless the logged-in user is a
// supervisor or may give that user level 1 of right 100 and may see him.
void APRAend(gui::XbpWindow* oParent, int UD_);

// Saves the permitted list of the dialog: true when every needed record was
// added or deleted. A repeated call does only what is still needed.
bool APRSichern(ArbPlaBer* oDlg, const std::string& cUCod, int nPC, int nUW);

// ---- Without a window ----------------------------------------------------------
// The workstation names of PC (area nPC) split by whether UW (area nUW) holds
// cUCod + the workstation's code; both sorted.
void workplaceLists(const std::string& cUCod, int nPC, int nUW, std::vector<std::string>& permitted,
                    std::vector<std::string>& other);
// Writes the permitted names as UW records of cUCod and deletes the user's
// other records (also those of removed workstations).
bool savePermittedWorkplaces(const std::vector<std::string>& permittedNames, const std::string& cUCod, int nPC,
                             int nUW);

// The dialog while it is open (nullptr when none): for tests and screenshots.
ArbPlaBer* shownWorkplacesDialog();

}  // namespace pyx::users

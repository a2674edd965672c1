#pragma once
// The pick list of several users: two lists side by side, the chosen ones on
// the left; the choice becomes an id-list criterion.
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/lists.h"

namespace pyx::users {

namespace layout {

class UsrPicklist : public gui::XbpDialog {
public:
    UsrPicklist(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {}, gui::PresParams pp = {},
                std::optional<bool> visible = {});
    UsrPicklist& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                        std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                        std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    std::vector<gui::XbpWindow*> editControls;
    gui::XbpStatic *UnLinie, *ObLinie, *GewUsrTit;
    gui::XbpListBox* GewUsrLB;
    gui::XbpStatic* NGewUsrTit;
    gui::XbpListBox* NGewUsrLB;
    gui::XbpPushButton *BtnDazu, *BtnEntf, *BtnOK, *BtnCancel;
};

}  // namespace layout

class UsrPicklist : public layout::UsrPicklist {
public:
    using layout::UsrPicklist::UsrPicklist;
    // Fixed size, placed at the user's last position (centred the first
    // time), kept inside the screen.
    UsrPicklist& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                        std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                        std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    gui::XbpListBox* oAktLB = nullptr;        // where an entry was last marked
    std::vector<gui::XbpPushButton*> letters;  // "A" to "Z"
};

// Runs the pick list; true when OK was pressed with users on the left: the
// current work area then stands on the first of them. cSelKrit and cSelTxt
// are overwritten in every case (".F." without a choice).
bool PickUser(gui::XbpWindow* oMod, int UD_, bool lUsrWaReIgn_, std::string& cSelKrit, std::string& cSelTxt);

// The entries of the active users offered (those the criterion selects go to
// aChosen when there is one), in name order.
void USERLIRE(int nAreaUD, const std::string& cSelKrit, std::vector<std::string>& aNotChosen,
              std::vector<std::string>& aChosen, bool lWithInactive, bool lIgnoreRights);
// "ID$'id1,id2'" of the entries, ".F." for none.
std::string UPLMAKRO(const std::vector<std::string>& aChosen);
// The entry of the current user record: "Name Vorname (ID  )".
std::string pickEntry(int nAreaUD);

}  // namespace pyx::users

#pragma once
// The booking rights of user groups on a subject: two lists of group names
// (may book, may not), moved between with the arrow buttons, saved into the
// subject's BZA to BZD or handed to the copy dialog; and the copy of the set
// onto another subject found with the subject search.
#include <optional>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/lists.h"
#include "subjects/subjectcore.h"
#include "subjects/subjecttools.h"

namespace pyx::subjects {

namespace layout {
class PrjBuRechte : public gui::XbpDialog {
public:
    PrjBuRechte(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {}, gui::PresParams pp = {},
                std::optional<bool> visible = {});
    PrjBuRechte& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                        std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                        std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    std::vector<gui::XbpWindow*> editControls;
    gui::XbpStatic* Buchber = nullptr;
    gui::XbpListBox* BuchberLB = nullptr;
    gui::XbpStatic* NBuchber = nullptr;
    gui::XbpListBox* NBuchberLB = nullptr;
    gui::XbpPushButton *BtnBuchber = nullptr, *BtnNBuchber = nullptr, *BtnBuchberKopie = nullptr,
                       *BtnCancel = nullptr;
    gui::XbpStatic* Status = nullptr;
    gui::XbpPushButton* BtnOK = nullptr;
};
}  // namespace layout

class PrjBuRechte : public layout::PrjBuRechte {
public:
    using layout::PrjBuRechte::PrjBuRechte;
    PrjBuRechte& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                        std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                        std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    GroupLists lists;        // the working copy, one group number per entry
    bool koperl = true;
    int nArea = 0;           // the subject table
    GroupChoice* choice = nullptr;
    // Shows the lists again.
    void refill();
};

// OK: saves the set (subject mode) or hands it to the copy dialog.
void PrjBuReSpeich(PrjBuRechte* oDlg, bool koperl);
// Copy: the set onto a subject found with the search.
void PrjBuReKop(PrjBuRechte* oDlg);
// The arrows: moves the marked entries of one list into the other.
void PrjBuReMove(PrjBuRechte* oDlg, bool toMay);

// The dialog while it is open (nullptr otherwise), for the tests.
PrjBuRechte* shownRightsDialog();

}  // namespace pyx::subjects

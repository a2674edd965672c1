#pragma once
// The presence and absence note: the logged-in user edits the short text of
// his user record (UD->ABWINFO) that the attendance list shows beside his
// name. AnAbInf opens the dialog and returns at once; the main event loop
// drives it until OK (which saves through AAI_save), Cancel, Esc or the close
// box ends it. Every end keeps the dialog's position in uZ_AAI_Pos.
#include <string>
#include <vector>

#include "dialogs/dlgkeys.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"

namespace pyx {

namespace layout {
// The layout: the group box, the entry field and the two buttons.
class AnAbwInfDlg : public OkCancelDialog {
public:
    AnAbwInfDlg(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {}, gui::PresParams pp = {},
                std::optional<bool> visible = {});
    AnAbwInfDlg& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                        std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                        std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    std::vector<gui::XbpWindow*> editControls;
    gui::XbpStatic* Rahmen = nullptr;
    gui::XbpSLE* AnAbInfoSLE = nullptr;
};
}  // namespace layout

// The logic class: notes the work areas and places the window at the user's
// saved position (centred over the owner the first time), size fixed.
class AnAbwInfDlg : public layout::AnAbwInfDlg {
public:
    AnAbwInfDlg(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {}, gui::PresParams pp = {},
                std::optional<bool> visible = {});
    AnAbwInfDlg& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                        std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                        std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    int nUD = 0;      // work area of UD
    int64_t nRecno = 0;  // UD's record when the dialog opened
    int nAktBer = 0;  // work area selected when the dialog was made
    int nAktOrd = 0;  // UD's index order when the dialog opened
};

// Opens the note dialog for the logged-in user (owner: the main window) and
// returns at once.
void AnAbInf(gui::XbpWindow* owner = nullptr);
// Writes the note when the field was changed (record lock with the retry
// question; declining writes nothing), then puts UD's record and order and
// the selected work area back. True.
bool AAI_save(AnAbwInfDlg* dlg);

// The dialog while it is open (nullptr otherwise).
AnAbwInfDlg* shownPresenceNoteDialog();

// Puts AnAbInf in place of the entry's default.
void registerPresenceNote();

}  // namespace pyx

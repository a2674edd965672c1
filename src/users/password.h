#pragma once
// The password change: the first field proves a password (the supervisor's
// own, else the changed user's), the new one is typed twice, checked and
// stored one-way (PWSCOD) in C with today's date in LPA. Nothing is ever
// decoded: the dialog holds the stored form of the reference only.
#include <optional>
#include <string>
#include <vector>

#include "dialogs/dlgkeys.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"

namespace pyx::users {

inline constexpr int kPasswordEntryLength = 42;

namespace layout {
class KwForm : public OkCancelDialog {
public:
    KwForm(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
           std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    KwForm& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                   std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                   std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    std::vector<gui::XbpWindow*> editControls;
    gui::XbpStatic* TitelHg = nullptr;
    gui::XbpStatic* Benutzer = nullptr;
    gui::XbpStatic* ObLinie = nullptr;
    gui::XbpStatic* BoxKw = nullptr;
    gui::XbpStatic* SupvFn = nullptr;
    gui::XbpSLE* SupvKw = nullptr;
    gui::XbpStatic* MiLinie = nullptr;
    gui::XbpStatic* KwNeuFn = nullptr;
    gui::XbpSLE* KwNeu = nullptr;
    gui::XbpStatic* KwWiederhFn = nullptr;
    gui::XbpSLE* KwWiederh = nullptr;
    gui::XbpStatic* Statustext = nullptr;
};
}  // namespace layout

class KwForm : public layout::KwForm {
public:
    using layout::KwForm::KwForm;
    KwForm& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                   std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                   std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
};

// The password change. lOtherUser false (the main menu): the logged-in
// user's own password; true (the user form): that of the user on whom the
// user table "UD" stands. Returns when the dialog has closed, "UD" selected.
void KwAendern(gui::XbpWindow* oParent, bool lOtherUser = false);

// The dialog for the user on whom the user table in work area UD_ stands,
// run modally in its own loop until it closes. altesKW is the stored form
// the first field must match. lOtherUser only chooses the title.
void runPasswordDialog(gui::XbpWindow* oParent, bool lOtherUser, int UD_, const std::string& altesKW);

// Leaving the first field: true when the entry matches altesKW (xPWGKi:
// without regard to case). A wrong entry left towards another control than
// itself or Cancel counts in versuch and takes the focus back; the fourth
// ends the program (box PWBEEND, then the close to the application window).
bool Passwort(layout::KwForm* oDlg, gui::XbpSLE* oSLE, const std::string& altesKW, const std::string& entry,
              int& versuch);
// OK: checks the new password and stores it; true when stored.
bool KwSpeich(layout::KwForm* oDlg, int UD_, const std::string& altesKW, const std::string& neu,
              const std::string& wiederh);

// ---- Without a window ----------------------------------------------------------
// The number of the last failing rule (0: none): 1 equal to the reference,
// 2 repetition differs, 3 shorter than minLength, 4 holds chr(0).
int passwordRuleError(const std::string& neu, const std::string& wiederh, const std::string& referenceStored,
                      int minLength);
// The text key of a rule number.
const char* passwordRuleKey(int rule);
// The validity and minimum-length line of the status line.
std::string passwordStatusLine();

// The dialog while it runs (nullptr when none): for the tests.
layout::KwForm* shownPasswordDialog();

// Registers KwAendern in place of the main menu's default entry.
void registerPasswordFunctions();

}  // namespace pyx::users

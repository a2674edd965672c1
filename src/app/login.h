#pragma once
// The login dialog: a small application-modal window with the date, a clock
// of its own on the application timer, the user id and password fields and
// the OK and Cancel buttons. OK and Enter hand the entries to the user check
// (IDuPWchk); the dialog stays open until a check passes or the user cancels.
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/xbase/value.h"

namespace pyx::app {

namespace layout {
// The layout: every control with its position, size, caption, font and
// colours in a drawing area of 392 x 200.
class LoginVYK : public gui::XbpDialog {
public:
    LoginVYK(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
             std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    ~LoginVYK() override;

    LoginVYK& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                     std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                     std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
    static void initClass() {}

    // Edit controls written back by the OK action: none in this dialog.
    std::vector<gui::XbpWindow*> editControls;
    // Children of the drawing area, in creation (and tab) order.
    gui::XbpStatic* AnweisungsHg = nullptr;
    gui::XbpStatic* Uhrzeit = nullptr;
    gui::XbpStatic* Datum = nullptr;
    gui::XbpStatic* Bild = nullptr;
    gui::XbpStatic* Anmeldeaufforderung_Dt = nullptr;
    gui::XbpStatic* User_Fn = nullptr;
    gui::XbpSLE* UserID = nullptr;
    gui::XbpStatic* Passwort_Fn = nullptr;
    gui::XbpSLE* UserPW = nullptr;
    gui::XbpStatic* LinieUnten = nullptr;
    gui::XbpPushButton* ButtonOK = nullptr;
    gui::XbpPushButton* ButtonCancel = nullptr;
};
}  // namespace layout

// The logic: no maximise and minimise buttons; create fits the window to its
// controls and shows it.
class LoginVYK : public layout::LoginVYK {
public:
    LoginVYK(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
             std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    LoginVYK& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                     std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                     std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
    static void initClass() { layout::LoginVYK::initClass(); }
};

// One login. owner: hidden while the dialog is open (nullptr: none);
// presetId: put into the id field (the focus starts in the password field
// when it is not empty); appName: the title is " " + appName + " Login";
// icon: resource id; picture: bitmap id of the picture; showOwner (default
// true): show the owner again after a successful login; texts: six texts
// (prompt, id label, password label, OK, Cancel, separator behind the day
// number), used only when the first is not empty; idLength (default 4): most
// characters of the id field; appGroup: handed to the check. A value of
// another type counts as left out. True when a check passed; Esc, Cancel and
// the close box return false. After a cancel the owner is shown again when it
// was visible before. The application timer is off afterwards.
bool LOGIN(gui::XbpWindow* owner, const xb::Value& presetId = {}, const xb::Value& appName = {},
           const xb::Value& icon = {}, const xb::Value& picture = {}, const xb::Value& showOwner = {},
           const xb::Value& texts = {}, const xb::Value& idLength = {}, const xb::Value& appGroup = {});

// The date line: weekday, blank, day without leading blanks, separator, month,
// blank, four-digit year. With own texts the names come from the language
// (vykDOW, vykMonth), else from the platform's locale.
std::string loginDateLine(xb::Date d, bool ownTexts, const std::string& separator);

// The password dialog of a user whose stored password is empty: the new
// password twice; nothing when cancelled. Refuses a password shorter than
// xPWm or two entries that differ, with a message, and asks again.
std::optional<std::string> askNewPassword(gui::XbpWindow* owner, const std::string& userId);

// For tests: runs once the password dialog stands, before its loop, with
// its two entry fields. (The login dialog's hook is the modal loop's.)
void setNewPasswordHook(std::function<void(gui::XbpDialog& dlg, gui::XbpSLE& first, gui::XbpSLE& second)> hook);

}  // namespace pyx::app

#pragma once
// The user form's toolbar and keys: its fifteen elements with their bitmaps,
// tooltips and actions, which of them the logged-in user's rights enable,
// the form's key handler and the key redirection of the form's event loop.
// Keys act through the toolbar, so a key does nothing while its element is
// inactive.
#include <functional>

#include "platform/xbase/value.h"
#include "ui/toolbar.h"

namespace pyx::gui {
class XbpWindow;
}

namespace pyx::users {

// Element ids (each element's first bitmap).
inline constexpr int kTbNew = 374, kTbSave = 408, kTbFirst = 383, kTbPrev = 386, kTbSearch = 411, kTbNext = 389,
                     kTbLast = 392, kTbDelete = 380, kTbOrder = 435, kTbImport = 450, kTbExport = 447,
                     kTbPassword = 438;

// What the elements do on the form.
struct UserToolbarActions {
    std::function<bool()> check;        // the check before leaving a record
    std::function<void()> newUser;      // remembers the record shown, the check, then UsrNeu
    std::function<void()> save;         // the check with saving
    std::function<void()> goTop, previous, next, goBottom;
    std::function<bool()> search;       // UsrSdSuche: true with the table on the user found
    std::function<void()> show;         // UsrZeigen
    std::function<void()> deleteUser;   // UsrLoeschen, without the check
    std::function<void()> order;        // UsrOrdnen
    std::function<void()> importUsers, exportUsers;  // after the check; back on the user shown
    std::function<void()> password;     // KwAendern for the shown user
};

// The element list in bar order.
ToolbarElements userToolbarElements(const UserToolbarActions& a);
// The bar made on the form (height 28, buttons 24, flat look) and created,
// the save element disabled, the others as the rights allow.
std::unique_ptr<VYKsymbolleiste> makeUserToolbar(gui::XbpWindow* oForm, const UserToolbarActions& a);
// Enables each element as the logged-in user's rights allow and disables the
// save element.
void userToolbarStart(VYKsymbolleiste& bar);

// The form's keys: Ctrl+S, Ctrl+N and Delete activate their elements, Ctrl+F
// searches, Esc posts a close event to the form.
void Usr_TA(gui::XbpWindow* oForm, VYKsymbolleiste& bar, const UserToolbarActions& a, int nKey);

// After a keyboard event on obj has been handled: Ctrl+F/N/O/P/S typed in a
// control go on to its dialog (whose handler is Usr_TA); Page Up and Down
// page through the users unless the tree has the focus; other keys run the
// program-wide handler of the key.
void userKeyRedirect(gui::XbpWindow* obj, int nKey, const xb::Value& mp2, gui::XbpWindow* oForm,
                     gui::XbpWindow* oTree, VYKsymbolleiste& bar);

// ---- On the user form ---------------------------------------------------------------
class SDUserForm;
// The actions of the elements on the form.
UserToolbarActions userFormActions(SDUserForm* oDlg);
// After the form is created: its toolbar (the form's SymbolLeiste, save
// element 408), its key handler and the redirection of the keys typed in
// its controls.
void installUserToolbar(SDUserForm* oDlg);
// The toolbar of a form (nullptr before installUserToolbar).
VYKsymbolleiste* userToolbarOf(SDUserForm* oDlg);

}  // namespace pyx::users

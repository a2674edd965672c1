#pragma once
// Dialog ending, the standard key handlers, the dialog of a control, and the
// tree-view helpers.
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/app.h"
#include "platform/gui/dialog.h"
#include "platform/xbase/value.h"

namespace pyx {
namespace gui {
class XbpPushButton;
class XbpTreeViewItem;
}  // namespace gui

// A dialog with the OK and Cancel buttons the key handlers press; the
// dialogs' layout classes set both.
class OkCancelDialog : public gui::XbpDialog {
public:
    using gui::XbpDialog::XbpDialog;
    gui::XbpPushButton* BtnOK = nullptr;
    gui::XbpPushButton* BtnCancel = nullptr;
    // The field left so that its change registers before a confirming key
    // is taken again (OK is enabled by the first change).
    gui::XbpWindow* leftToConfirm = nullptr;
};

// Releases a modal state, destroys the dialog, gives focus back, selects the
// work area again (0: leaves the selection alone).
void DlgEnde(gui::XbpDialog* dlg, gui::XbpWindow* focus, int area = 0);
// Enter: OK (when the focus could move there); Esc: Cancel.
void DlgTA(gui::XbpDialog* dlg, int key);
// Enter and Ctrl+S confirm, Esc closes; with entryForm, Enter moves on to the
// next field unless OK has the focus, and Page Down confirms. True when handled.
bool STA(gui::XbpDialog* dlg, int key, bool entryForm = false);
gui::XbpDialog* PARENTDLG(gui::XbpWindow* w);
// Depth first: the first item whose data equals value exactly.
gui::XbpTreeViewItem* SCANTREEVAL(const std::vector<gui::XbpTreeViewItem*>& items, const xb::Value& value);
// Adds the separated path below parent, reusing the items there; only the
// leaf gets leafData as cargo. A separator that is not a text is "_". The
// path is taken over: empty afterwards unless an empty segment stopped it.
void C2TREE(gui::XbpTreeViewItem* parent, std::string& path, const xb::Value& leafData = {},
            const xb::Value& separator = {}, int leafImage = 0, int leafMarkedImage = 0, int nodeImage = 0,
            int nodeMarkedImage = 0);
// Makes each action the program-wide handler of its key.
void HOTKREST(const std::vector<std::pair<int, gui::AppEventBlock>>& list);

namespace common {
// Registers DlgEnde, DlgTA, STA and the list-box helpers LBoxAdd2,
// LBoxMarked, LBoxDelMark, LBoxDelItem, LBoxInh and LBoxMove for calls by
// name; windows are passed as gui::windowValue handles. Idempotent.
void registerDialogHelperFunctions();
}  // namespace common

}  // namespace pyx

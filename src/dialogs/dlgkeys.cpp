/*
 * Closes dialogs, turns keys into presses of OK and Cancel, and searches and fills tree views. The
 * key handlers DlgTA() and STA() post events instead of running a button's action themselves. Both
 * confirm through confirm(), which may need two passes; the dialog's leftToConfirm carries the
 * state from the first to the second. C2TREE() looks up every path segment with SCANTREEVAL() and
 * adds the missing ones.
 */
#include "dialogs/dlgkeys.h"

#include <utility>

#include "platform/dbe/dbe.h"
#include "platform/gui/controls.h"
#include "platform/gui/lists.h"

namespace pyx {

namespace {
// Null when the dialog is of another class, and for a null d.
OkCancelDialog* withButtons(gui::XbpDialog* d) { return dynamic_cast<OkCancelDialog*>(d); }

// The focus to OK, then its activate event when the focus got there. A field
// registers its change when it is left, and the first change enables OK: while
// OK is disabled the field is left first and the key taken again after the
// leave events; when OK stays disabled the field gets the focus back.
bool confirm(OkCancelDialog* d, int key) {
    if (!d || !d->BtnOK) return false;
    // A field found here means the key has come round a second time. Clearing the mark at once
    // limits the detour to one retry per key press.
    gui::XbpWindow* left = std::exchange(d->leftToConfirm, nullptr);
    if (!d->BtnOK->isEnabled()) {
        gui::XbpWindow* f = gui::SetAppFocus();
        // Only a field inside this dialog is worth leaving; with the focus on the dialog itself or
        // elsewhere, no pending change could enable OK.
        if (!left && f && f != d && gui::parentDialog(f) == d) {
            d->leftToConfirm = f;
            gui::SetAppFocus(d);
            gui::PostAppEvent(gui::xbeP_Keyboard, xb::Value(key), {}, d);
            return true;
        }
        if (left && gui::isLive(left)) gui::SetAppFocus(left);
        return false;
    }
    gui::SetAppFocus(d->BtnOK);
    if (gui::SetAppFocus() != d->BtnOK) return false;
    gui::PostAppEvent(gui::xbeP_Activate, {}, {}, d->BtnOK);
    return true;
}

// No conversion between types: the number 1 and the text "1" differ. Trailing blanks in texts
// count, and two arrays are equal only when they are the same array, not when their contents
// match.
bool exactlyEqual(const xb::Value& a, const xb::Value& b) {
    if (a.type() != b.type()) return false;
    if (a.isText()) return a.str() == b.str();
    if (a.isNum()) return a.num() == b.num();
    if (a.isDate()) return a.date() == b.date();
    if (a.isLogical()) return a.logical() == b.logical();
    if (a.isNil()) return true;
    if (a.isArray()) return a.arr() == b.arr();
    return false;
}

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
}  // namespace

void DlgEnde(gui::XbpDialog* dlg, gui::XbpWindow* focus, int area) {
    if (!dlg) return;
    if (dlg->getModalState() == gui::XBP_DISP_APPMODAL) dlg->setModalState(gui::XBP_DISP_MODELESS);
    dlg->destroy();
    // Tested after the destroy, because the window to return to may have gone with the dialog.
    if (focus && gui::isLive(focus)) gui::SetAppFocus(focus);
    if (area > 0) dbe::DBSELECTAREA(area);
}

void DlgTA(gui::XbpDialog* dlg, int key) {
    OkCancelDialog* d = withButtons(dlg);
    if (!d) return;
    if (key == gui::xbeK_ENTER) confirm(d, key);
    else if (key == gui::xbeK_ESC && d->BtnCancel) gui::PostAppEvent(gui::xbeP_Activate, {}, {}, d->BtnCancel);
}

// The result says that the key was taken, not that OK was pressed: a confirming key gives true
// even when OK stays disabled.
bool STA(gui::XbpDialog* dlg, int key, bool entryForm) {
    OkCancelDialog* d = withButtons(dlg);
    if (key == gui::xbeK_ESC) {
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, dlg);
        return true;
    }
    if (!entryForm) {
        if (key == gui::xbeK_ENTER || key == gui::xbeK_CTRL_S) {
            confirm(d, key);
            return true;
        }
        return false;
    }
    if (key == gui::xbeK_ENTER) {
        if (d && d->BtnOK && gui::SetAppFocus() == d->BtnOK)
            gui::PostAppEvent(gui::xbeP_Activate, {}, {}, d->BtnOK);
        else
            gui::PostAppEvent(gui::xbeP_Keyboard, xb::Value(gui::xbeK_TAB), {}, dlg);
        return true;
    }
    if (key == gui::xbeK_CTRL_S || key == gui::xbeK_PGDN) {
        confirm(d, key);
        return true;
    }
    return false;
}

gui::XbpDialog* PARENTDLG(gui::XbpWindow* w) { return gui::parentDialog(w); }

// An item is compared before its children, and its whole subtree before the next sibling. Null
// entries are skipped.
gui::XbpTreeViewItem* SCANTREEVAL(const std::vector<gui::XbpTreeViewItem*>& items, const xb::Value& value) {
    for (gui::XbpTreeViewItem* it : items) {
        if (!it) continue;
        if (exactlyEqual(it->getData(), value)) return it;
        auto kids = it->getChildItems();
        if (!kids.empty())
            if (auto* f = SCANTREEVAL(kids, value)) return f;
    }
    return nullptr;
}

void C2TREE(gui::XbpTreeViewItem* parent, std::string& path, const xb::Value& leafData, const xb::Value& separator,
            int leafImage, int leafMarkedImage, int nodeImage, int nodeMarkedImage) {
    if (!parent) return;
    const char sep = separator.isText() && !separator.str().empty() ? separator.str()[0] : '_';
    std::string seg;
    bool leaf = false;
    if (auto at = path.find(sep); at != std::string::npos) {
        seg = path.substr(0, at);
        path = path.substr(at + 1);
    } else {
        seg = rtrim(path);
        path.clear();
        leaf = true;
    }
    // A missing item is added and then found in the next pass, which descends into it. For "A_B",
    // A is added as a node, the call for A adds B as the leaf, and the emptied path ends both
    // loops. A leaf that was already there keeps its cargo.
    while (!seg.empty()) {
        gui::XbpTreeViewItem* found = SCANTREEVAL(parent->getChildItems(), xb::Value(seg));
        if (found) {
            C2TREE(found, path, leafData, separator, leafImage, leafMarkedImage, nodeImage, nodeMarkedImage);
            // Something is left when an empty segment ended the inner call: for "A__B" it returns
            // with "B", and the next pass enters A again and puts B there.
            if (path.empty()) break;
            continue;
        }
        if (leaf) {
            gui::XbpTreeViewItem* it = parent->addItem(seg, leafImage, leafMarkedImage, leafImage, xb::Value(seg));
            it->setCargo(leafData);
        } else {
            parent->addItem(seg, nodeImage, nodeMarkedImage, nodeImage, xb::Value(seg));
        }
    }
}

void HOTKREST(const std::vector<std::pair<int, gui::AppEventBlock>>& list) {
    for (const auto& [key, block] : list) gui::SetAppEvent(key, block);
}

}  // namespace pyx

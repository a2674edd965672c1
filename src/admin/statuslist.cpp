/*
 * Edits the status texts in a list box and carries them over to two combo boxes that choose from
 * the same texts. Positions count from 1 throughout, and 0 stands for no item. LbStatNeu and
 * LbStatAend touch only the list box and its entry field. UpdStaCBs later copies the texts into
 * both combos, with followedStatus finding each one's new position and fillCombo showing it.
 */
#include "admin/statuslist.h"

#include <algorithm>

#include "admin/options.h"
#include "common/texts.h"
#include "dialogs/listbox.h"
#include "platform/gui/app.h"
#include "platform/xbase/rtl.h"

namespace pyx::admin {

namespace {

int positionOf(const std::vector<std::string>& items, const std::string& text) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == text) return int(i) + 1;
    return 0;
}

int firstMarked(gui::XbpListBox* lb) {
    const std::vector<int> m = lb->getData();
    return m.empty() ? 0 : m.front();
}

}  // namespace

bool LbStatNeu(gui::XbpListBox* oLB, gui::XbpSLE* oEdit) {
    const std::string text = llr("IC_NEU_TN");
    const int marked = firstMarked(oLB);
    int at = 0;
    // insItem serves only a mark that has an item after it; with the last or no item marked, or a
    // failed insert, at stays 0 and the text is appended.
    if (marked > 0 && marked < oLB->numItems())
        at = oLB->insItem(marked + 1, text) ? marked + 1 : 0;
    if (at == 0) at = oLB->addItem(text);
    oLB->setData({at});
    oEdit->setData(xb::Value(text));
    gui::SetAppFocus(oEdit);
    oEdit->setMarked(1, int(text.size()) + 1);
    return true;
}

bool LbStatAend(gui::XbpListBox* oLB, gui::XbpSLE* oEdit) {
    const int marked = firstMarked(oLB);
    const std::string text = xb::alltrim(oEdit->editBuffer());
    if (marked < 1 || text.empty()) return false;
    oLB->setItem(marked, text);
    oLB->setData({marked});
    return true;
}

int followedStatus(const std::vector<std::string>& oldItems, const std::string& shown,
                   const std::vector<std::string>& newItems) {
    const int n = int(newItems.size());
    if (n == 0) return 0;
    int pos = positionOf(newItems, shown);
    // A renamed text is missing from newItems, so its old place counts: B of {A, B} gives 2 in {A,
    // C}. C of {A, B, C} gives 3, which the final min cuts to 2 for {A, B}.
    if (pos == 0) pos = positionOf(oldItems, shown);
    if (pos == 0) pos = n;  // a text in neither list: the last status, as for an unknown stored one
    return std::min(pos, n);
}

int shownStatus(int stored, int n) {
    if (n <= 0) return 0;
    if (stored <= 0 || stored > n) return n;
    return stored;
}

std::vector<std::string> comboItems(gui::XbpCombobox* box) {
    std::vector<std::string> v;
    for (int i = 1; i <= box->numItems(); ++i) v.push_back(box->getItem(i));
    return v;
}

void fillCombo(gui::XbpCombobox* box, const std::vector<std::string>& items, int n) {
    box->clear();
    for (const std::string& s : items) box->addItem(s);
    if (n >= 1 && n <= int(items.size())) {
        box->markItem(n);
        box->setData(xb::Value(items[size_t(n) - 1]));
    } else {
        box->setData(xb::Value(std::string()));
    }
}

void UpdStaCBs(Optionen* oDlg) {
    if (!oDlg->geaendert) return;
    const std::vector<std::string> neu = LBoxInh(oDlg->StatusLB);
    for (gui::XbpCombobox* box : {oDlg->ArchStatCB, oDlg->BuVerbotStatLB}) {
        // Items and shown text must be read before fillCombo clears the box.
        const std::vector<std::string> old = comboItems(box);
        const int pos = followedStatus(old, box->editBuffer(), neu);
        fillCombo(box, neu, pos);
    }
}

}  // namespace pyx::admin

/*
 * Treats a list box as an ordered list of texts: filling, adding, reading, deleting and moving,
 * with positions counted from 1. The list box itself holds all state, and the functions that act
 * on marked items read its marks through getData at the start of each call. A null list box makes
 * each public function do nothing and return an empty or false result.
 */
#include "dialogs/listbox.h"

#include <algorithm>

#include "dialogs/messages.h"
#include "platform/gui/lists.h"
#include "platform/lang/lang.h"

namespace pyx {

namespace {
// Makes the key for comparing in LBoxAdd2; the list keeps the text as given. Strings compare by
// unsigned byte, so the umlauts sort after Z.
std::string upper(std::string s) {
    for (char& c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 'a' && u <= 'z') c = char(u - 32);
        // Code page 850 umlauts: ä ö ü to Ä Ö Ü.
        else if (u == 0x84) c = char(0x8E);
        else if (u == 0x94) c = char(0x99);
        else if (u == 0x81) c = char(0x9A);
    }
    return s;
}
}  // namespace

void LBOXFILL(const std::vector<std::string>& texts, gui::XbpListBox* lb) {
    if (!lb) return;
    lb->clear();
    for (const auto& t : texts) lb->addItem(t);
}

void LBoxAdd2(gui::XbpListBox* lb, const std::vector<std::string>& texts, bool unique) {
    if (!lb) return;
    for (const auto& t : texts) {
        if (!unique) {
            lb->addItem(t);
            continue;
        }
        const std::string key = upper(t);
        bool there = false;
        int before = 0;
        // The scan goes on past the first greater item, because in an unsorted list an equal text
        // may still follow. It runs again for each text, so duplicates within texts are caught
        // too. Adding "Bert" to "ADAM", "CARL" sets before to 2 and puts it between them.
        for (int i = 1; i <= lb->numItems(); ++i) {
            std::string item = upper(lb->getItem(i));
            if (item == key) there = true;
            if (!before && item > key) before = i;
        }
        if (there) continue;
        if (before) lb->insItem(before, t);
        else lb->addItem(t);
    }
}

std::vector<std::string> LBoxMarked(gui::XbpListBox* lb) {
    std::vector<std::string> out;
    if (!lb) return out;
    for (int p : lb->getData()) out.push_back(lb->getItem(p));
    return out;
}

bool LBoxDelMark(gui::XbpListBox* lb) {
    if (!lb) return false;
    std::vector<int> m = lb->getData();
    if (m.empty()) {
        INFO(lb->parent(), lang::text("LBOX_MOVE_TITLE"), lang::text("LBOX_MARK_ONE"));
        return false;
    }
    // Deletes from the back: with items 2 and 4 marked, removing 2 first would move the other one
    // to position 3.
    for (auto it = m.rbegin(); it != m.rend(); ++it) lb->delItem(*it);
    return true;
}

bool LBoxDelItem(gui::XbpListBox* lb) {
    if (!lb) return false;
    std::vector<int> m = lb->getData();
    if (m.empty()) return false;
    int pos = m.front();
    int left = lb->delItem(pos);
    // The result of delItem is used as the number of items left. Deleting item 3 of 3 leaves 2, so
    // item 2 gets the mark; deleting item 1 of 3 marks the new item 1.
    if (left > 0) lb->setData({std::min(pos, left)});
    else lb->setData({});
    return true;
}

std::vector<std::string> LBoxInh(gui::XbpListBox* lb) {
    std::vector<std::string> out;
    if (!lb) return out;
    for (int i = 1; i <= lb->numItems(); ++i) out.push_back(lb->getItem(i));
    return out;
}

bool LBoxMove(gui::XbpListBox* lb, int step) {
    if (!lb) return false;
    std::vector<int> m = lb->getData();
    if (m.empty()) return false;
    const int pos = m.front(), n = lb->numItems();
    // The two texts change places and nothing between them shifts, so a step of 2 from position 1
    // swaps items 1 and 3. A target outside the list leaves everything as it was.
    const int to = pos + step;
    if (to < 1 || to > n || step == 0) return false;
    std::string a = lb->getItem(pos), b = lb->getItem(to);
    lb->setItem(pos, b);
    lb->setItem(to, a);
    lb->setData({to});
    return true;
}

}  // namespace pyx

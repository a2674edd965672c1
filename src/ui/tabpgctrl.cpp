/*
 * Keeps a set of tab pages in step, with one page maximised and the others minimised. The
 * constructor sorts the entries into TPgList, picks the front page and points each listed page's
 * tabActivate at activate(page). Both forms of activate move nActivTabPg, remember the former
 * position in nLastTabPg and then let runBlock call the new page's code block. setEnabled
 * maintains the flags that the search for the next or previous page reads. Positions count from 1,
 * so each access to the list subtracts 1.
 */
#include "ui/tabpgctrl.h"

#include "platform/gui/app.h"

namespace pyx {

TabPgCtrl::TabPgCtrl(const std::vector<TabPageEntry>& aPages, std::optional<int> nActive) {
    nActivTabPg = nActive.value_or(1);
    // The wanted page counts the entries given, hidden ones included; once it
    // is taken (or passed over because disabled) the positions are TPgList's.
    int n = 0;
    // wanted counts entries of aPages and moves on past hidden and disabled ones. For hidden A,
    // disabled B, enabled C and a wanted page of 1, it goes to 2 and then 3; C is taken, and
    // nActivTabPg becomes 2 because A is not in TPgList.
    int wanted = nActivTabPg;
    bool placed = false;
    for (size_t i = 0; i < aPages.size(); ++i) {
        gui::XbpTabPage* page = aPages[i].page;
        if (!page) continue;
        if (aPages[i].shown.value_or(true)) {
            if (aPages[i].caption) page->setCaption(*aPages[i].caption);
            bool enabled = aPages[i].enabled.value_or(true);
            page->tabActivate = [this, page](const xb::Value&, const xb::Value&, gui::XbpWindow*) { activate(page); };
            TPgList.push_back({page, enabled});
            ++n;
            if (!placed && int(i) + 1 == wanted) {
                page->minimized = !enabled;
                if (enabled) {
                    nActivTabPg = n;
                    placed = true;
                } else {
                    ++wanted;  // try the next entry in its place
                }
            } else {
                page->minimized = true;
            }
        } else {
            page->minimized = true;
            page->hide();
            page->preOffset = 100;
            page->postOffset = 0;
            if (!placed && int(i) + 1 == wanted) ++wanted;  // a hidden page cannot be in front
        }
    }
    // Reached when no enabled page was found from the wanted entry onwards. The search starts over
    // from the first listed page; if none is enabled, page 1 goes in front although it is
    // disabled.
    if (!placed) {
        nActivTabPg = 1;
        for (size_t i = 0; i < TPgList.size(); ++i)
            if (TPgList[i].enabled) {
                nActivTabPg = int(i) + 1;
                break;
            }
        if (!TPgList.empty()) TPgList[size_t(nActivTabPg - 1)].page->minimized = false;
    }
    nLastTabPg = nActivTabPg;
}

TabPgCtrl::~TabPgCtrl() {
    // Pages that outlive the controller no longer call it.
    for (auto& e : TPgList)
        if (gui::isLive(e.page)) e.page->tabActivate = nullptr;
}

// The constructor only noted the enabled flags; here they are applied to the pages.
TabPgCtrl& TabPgCtrl::create() {
    for (auto& e : TPgList)
        if (!e.enabled) e.page->disable();
    return *this;
}

TabPgCtrl& TabPgCtrl::activate(gui::XbpTabPage* x) {
    // The typed empty optional selects the other overload, so a null page means the next enabled
    // one.
    if (!x) return activate(std::optional<int>{});
    bool changed = false, hit = false;
    for (size_t i = 0; i < TPgList.size(); ++i) {
        int pos = int(i) + 1;
        if (TPgList[i].page == x) {
            x->maximize();
            // Activating the page already in front leaves nLastTabPg alone and runs no block.
            if (nActivTabPg != pos) {
                nLastTabPg = nActivTabPg;
                changed = true;
            }
            nActivTabPg = pos;
            hit = true;
        } else {
            TPgList[i].page->minimize();
        }
    }
    // For a page that is not listed, the loop has minimised every listed page, so the active one
    // is brought back.
    if (!hit && !TPgList.empty()) TPgList[size_t(nActivTabPg - 1)].page->maximize();
    if (changed) runBlock();
    return *this;
}

TabPgCtrl& TabPgCtrl::activate(std::optional<int> direction) {
    if (TPgList.empty()) return *this;
    const bool forward = !direction || *direction >= 0;
    const int count = int(TPgList.size());
    const int i = nActivTabPg;
    TPgList[size_t(i - 1)].page->minimize();
    auto on = [&](int p) { return TPgList[size_t(p - 1)].enabled; };
    int found = 0;
    if (forward) {
        // Looks first behind the current page, then from the start. With 4 pages, page 1 disabled
        // and page 4 active, the first loop finds nothing and the second stops at 2. The second
        // loop also passes the current page, which therefore stays in front when it is the only
        // enabled one.
        for (int p = i + 1; p <= count && !found; ++p)
            if (on(p)) found = p;
        for (int p = 1; p <= count && !found; ++p)
            if (on(p)) found = p;
    } else {
        for (int p = i - 1; p >= 1 && !found; --p)
            if (on(p)) found = p;
        for (int p = count; p >= 1 && !found; --p)
            if (on(p)) found = p;
    }
    int next = found ? found : 1;
    bool changed = false;
    if (next != nActivTabPg) {
        nLastTabPg = nActivTabPg;
        changed = true;
    }
    nActivTabPg = next;
    TPgList[size_t(next - 1)].page->maximize();
    if (changed) runBlock();
    return *this;
}

// Callers update both positions first, so the block receives the new page and the one before it.
void TabPgCtrl::runBlock() {
    gui::XbpTabPage* page = TPgList[size_t(nActivTabPg - 1)].page;
    if (!page->cargo.isBlock()) return;
    xb::BlockPtr fn = page->cargo.blockFn();  // the block may replace the cargo
    std::vector<xb::Value> args{xb::Value(nActivTabPg), xb::Value(nLastTabPg)};
    (*fn)(args);
}

void TabPgCtrl::setEnabled(gui::XbpTabPage* page, bool on) {
    Entry* e = nullptr;
    if (page) {
        for (auto& t : TPgList)
            if (t.page == page) {
                e = &t;
                break;
            }
    } else if (nActivTabPg >= 1 && nActivTabPg <= int(TPgList.size())) {
        e = &TPgList[size_t(nActivTabPg - 1)];
    }
    if (!e) return;
    if (on)
        e->page->enable();
    else
        e->page->disable();
    // Only the flag and the page's state change; a disabled front page stays in front until the
    // next activate.
    e->enabled = on;
}

TabPgCtrl& TabPgCtrl::enable(gui::XbpTabPage* page) {
    setEnabled(page, true);
    return *this;
}

TabPgCtrl& TabPgCtrl::disable(gui::XbpTabPage* page) {
    setEnabled(page, false);
    return *this;
}

}  // namespace pyx

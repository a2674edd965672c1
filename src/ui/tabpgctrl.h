#pragma once
// Keeps the tab pages of one dialog in step: one page in front (maximised),
// the others behind; pages can be hidden for good, disabled and enabled;
// the active page moves to the next or previous enabled page; a page whose
// cargo is a code block has it run whenever it becomes the active page, with
// the controller's nActivTabPg and nLastTabPg as its two arguments (a value
// cannot hold the controller itself).
// Make the controller before the pages are created, call create() after.
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/tabs.h"

namespace pyx {

struct TabPageEntry {
    gui::XbpTabPage* page = nullptr;
    std::optional<std::string> caption;  // none: the layout's caption
    std::optional<bool> enabled;         // none: true
    std::optional<bool> shown;           // none: true; false hides the page for good
};

class TabPgCtrl {
public:
    struct Entry {
        gui::XbpTabPage* page;
        bool enabled;
    };
    // nActive counts the entries of aPages (hidden ones included); none: 1.
    explicit TabPgCtrl(const std::vector<TabPageEntry>& aPages, std::optional<int> nActive = {});
    // The pages' tab handlers call this controller: it stays where it is.
    ~TabPgCtrl();
    TabPgCtrl(const TabPgCtrl&) = delete;
    TabPgCtrl& operator=(const TabPgCtrl&) = delete;

    std::vector<Entry> TPgList;  // shown pages only
    int nActivTabPg = 1;         // positions in TPgList, from 1
    int nLastTabPg = 1;

    TabPgCtrl& create();
    // Brings that page to the front.
    TabPgCtrl& activate(gui::XbpTabPage* page);
    // Next enabled page (0 or more, or none), previous one (negative).
    TabPgCtrl& activate(std::optional<int> direction = {});
    // That page, or the page in front when none is given.
    TabPgCtrl& enable(gui::XbpTabPage* page = nullptr);
    TabPgCtrl& disable(gui::XbpTabPage* page = nullptr);

private:
    void runBlock();
    void setEnabled(gui::XbpTabPage* page, bool on);
};

}  // namespace pyx

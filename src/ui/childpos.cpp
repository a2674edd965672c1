/*
 * Small actions that other controls install as callbacks: finding a child's place, moving a browse
 * through the current work area, removing a child, cancelling a wizard. They keep no state of
 * their own.
 */
#include "ui/childpos.h"

#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/window.h"
#include "platform/xbase/rtl.h"

namespace pyx {

int childPos(const gui::XbpWindow* o) {
    if (!o || !o->parent()) return 0;
    const auto kids = o->parent()->childList();
    for (size_t i = 0; i < kids.size(); ++i)
        if (kids[i] == o) return int(i) + 1;
    return 0;
}

void closeAttemptBreak(const xb::XbError& e) { throw e; }

bool itemsInOrder(const std::string& a, const std::string& b) { return xb::upper(a) < xb::upper(b); }

std::string seekTermUnchanged(const std::string& cTerm) { return cTerm; }

long browseSkip(long n) {
    dbe::WorkArea& a = dbe::workspace().area();
    long moved = 0;
    if (n == 0 || a.eof() && a.bof()) {
        a.skip(0);
        return 0;
    }
    if (n > 0) {
        while (moved < n) {
            a.skip(1);
            if (a.eof()) {
                // Stepping past the last record is undone and not counted: from the 8th of 10
                // records, n = 5 returns 2. Going back, bof leaves the first record current, so
                // nothing is undone.
                a.skip(-1);
                break;
            }
            ++moved;
        }
    } else {
        while (moved > n) {
            a.skip(-1);
            if (a.bof()) break;
            --moved;
        }
    }
    return moved;
}

void browseGoPosition(double n) { dbe::workspace().area().goPosition(n); }

void destroyChild(gui::XbpWindow* oChild) {
    if (!oChild || !gui::isLive(oChild)) return;
    oChild->destroy();
    oChild->setParent(nullptr);
    gui::postToGuiThread([oChild] {
        // Tested again because the object may be deleted before the posted call runs.
        if (gui::isLive(oChild)) delete oChild;
    });
}

void wizardCancel() { gui::PostAppEvent(gui::xbeP_Close); }

}  // namespace pyx

#pragma once
// Sizes a list window so that its browse shows a given number of rows, as a
// user drags the window's edge.
#include <algorithm>

#include "platform/gui/browse.h"
#include "platform/gui/dialog.h"
#include "support/guitest.h"

namespace pyx::test {

// Makes the window higher until the browse has room for at least rows rows.
inline void roomForRows(gui::XbpDialog* w, gui::XbpBrowse* b, int rows) {
    const int rowH = b->widget()->height() / std::max(1, b->rowCount());
    if (b->rowCount() >= rows) return;
    const gui::Size s = w->currentSize();
    w->setSize({s.w, s.h + (rows - b->rowCount()) * rowH});
    gui::test::drain();
}

// Makes the window lower, step by step, until the browse shows exactly rows rows.
inline void onlyRows(gui::XbpDialog* w, gui::XbpBrowse* b, int rows) {
    const int rowH = b->widget()->height() / std::max(1, b->rowCount());
    const gui::Size big = w->currentSize();
    w->setMinSize({100, 60});
    for (int h = big.h - (b->rowCount() - rows) * rowH; b->rowCount() != rows && h < big.h; h += 4) {
        w->setSize({big.w, h});
        gui::test::drain();
    }
}

}  // namespace pyx::test

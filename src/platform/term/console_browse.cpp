// The text-mode console: the browse of rows and columns.
#include <fnmatch.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/term/console_state.h"
#include "platform/term/term.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"

namespace pyx::term {

using namespace detail;

// ---- Browse ------------------------------------------------------------------------------
Browse::Browse(int top, int left, int bottom, int right) : nTop(top), nLeft(left), nBottom(bottom), nRight(right) {}

int Browse::rowCount() const { return nBottom - nTop + 1 - (headSep.empty() ? 0 : 1); }

// Draws nothing itself; it sends stabilize() back to its first step.
void Browse::refreshAll() {
    stable_ = false;
    step_ = 0;
}

void Browse::forceStable() {
    while (!stabilize()) {
    }
}

// Moves add up until the next stabilize(): two calls of move(1) end in one skip of 2.
void Browse::move(int64_t n) {
    pending_ += n;
    refreshAll();
}

void Browse::goTop() {
    if (goTopBlock) goTopBlock();
    rowPos = 1;
    // A move still waiting was meant from the old record and no longer applies.
    pending_ = 0;
    hitTop_ = hitBottom_ = false;
    positioned_ = true;
    refreshAll();
}

void Browse::goBottom() {
    if (goBottomBlock) goBottomBlock();
    // Assumes a full window; stabilize() lowers rowPos when there are fewer records.
    rowPos = rowCount();
    pending_ = 0;
    hitTop_ = hitBottom_ = false;
    positioned_ = true;
    refreshAll();
}

// Nil and other types not listed give an empty text.
std::string cellText(const xb::Value& v) {
    if (v.isText()) return v.str();
    if (v.isNum()) return xb::str(v);
    if (v.isDate()) return xb::dtoc(v.date());
    if (v.isLogical()) return v.logical() ? "T" : "F";
    return {};
}

// Must run before widths_ is used. It also pulls colPos and leftVisible into range, which matters
// when columns were removed or the position was set from outside.
void Browse::layout() {
    widths_.clear();
    for (auto& c : columns) {
        int w = c.width;
        if (w <= 0) {
            xb::Value v = c.block ? c.block() : xb::Value();
            // Measured once, from the heading and the record current at that moment, then kept in
            // the column. Longer values in later records are cut by drawRow.
            w = std::max<int>(int(c.heading.size()), v.isNil() ? 10 : int(cellText(v).size()));
            c.width = w;
        }
        widths_.push_back(w);
    }
    int nc = int(columns.size());
    colPos = std::clamp(colPos, 1, std::max(1, nc));
    leftVisible = std::clamp(leftVisible, 1, std::max(1, nc));
    // Scrolls sideways just far enough for the current column to be in view, first to the left,
    // then to the right.
    if (colPos < leftVisible) leftVisible = colPos;
    while (colPos > rightVisible() && leftVisible < colPos) ++leftVisible;
}

// The first column counts even if it is wider than the window, so the result is never left of
// leftVisible. With a window of 20, widths of 8 and a separator of 1, two columns take 17 and a
// third would need 26, so two fit. Columns not yet measured count as 10.
int Browse::rightVisible() const {
    int width = nRight - nLeft + 1, used = 0, last = leftVisible;
    for (int i = leftVisible; i <= int(columns.size()); ++i) {
        int w = (i > leftVisible ? int(colSep.size()) : 0) + (size_t(i - 1) < widths_.size() ? widths_[i - 1] : 10);
        if (used + w > width && i > leftVisible) break;
        used += w;
        last = i;
    }
    return last;
}

void Browse::right() {
    if (colPos < int(columns.size())) ++colPos;
    refreshAll();
}
void Browse::left() {
    if (colPos > 1) --colPos;
    refreshAll();
}
void Browse::home() {
    colPos = leftVisible;
    refreshAll();
}
void Browse::end() {
    // rightVisible() needs measured widths and a valid leftVisible.
    layout();
    colPos = rightVisible();
    refreshAll();
}
void Browse::panLeft() {
    if (widths_.size() != columns.size()) layout();
    if (leftVisible > 1) --leftVisible;
    // The column that drops out on the right may be the current one; the highlight then moves to
    // the last one in view.
    if (colPos > rightVisible()) colPos = rightVisible();
    refreshAll();
}
void Browse::panRight() {
    layout();
    // Panning stops once the last column is in view.
    if (rightVisible() < int(columns.size())) ++leftVisible;
    if (colPos < leftVisible) colPos = leftVisible;
    refreshAll();
}
void Browse::panHome() {
    leftVisible = colPos = 1;
    refreshAll();
}
void Browse::panEnd() {
    colPos = int(columns.size());
    leftVisible = colPos;
    layout();
    // Show as many columns left of the last as fit.
    while (leftVisible > 1) {
        --leftVisible;
        // One step too far: the last column has dropped out, so take the step back.
        if (rightVisible() < colPos) {
            ++leftVisible;
            break;
        }
    }
    refreshAll();
}

// Expects the record of row r to be current already, since the column blocks read from it. Rows
// count from 1. The line is blanked first, which also wipes what an earlier, longer table left
// there.
void Browse::drawRow(int r, bool data) {
    Console& k = con();
    int y = nTop + (headSep.empty() ? 0 : 1) + r - 1;
    int x = nLeft, width = nRight - nLeft + 1;
    std::string blank(size_t(width), ' ');
    sayAttr(y, nLeft, blank, k.std);
    if (!data || r > nRows_) return;
    int lastCol = rightVisible();
    for (int i = leftVisible; i <= lastCol; ++i) {
        if (i > leftVisible) {
            sayAttr(y, x, colSep, k.std);
            x += int(colSep.size());
        }
        xb::Value v = columns[i - 1].block ? columns[i - 1].block() : xb::Value();
        std::string t = cellText(v);
        t.resize(size_t(widths_[i - 1]), ' ');
        // The last column may be only partly in view; it is cut at the window's edge.
        if (x + int(t.size()) > nLeft + width) t.resize(size_t(std::max(0, nLeft + width - x)));
        sayAttr(y, x, t, (r == rowPos && i == colPos) ? k.enh : k.std);
        x += int(t.size());
    }
}

// Does a small part of the work per call and returns true when all is drawn, so a caller can look
// for keys between the calls. The first call moves and counts, each later one draws a row: a
// window of 10 rows takes 11 calls. Every path puts the record back on the current row.
bool Browse::stabilize() {
    if (stable_) return true;
    int rows = rowCount();
    if (step_ == 0) {
        // Carry out the pending move, then find the rows around the current record.
        layout();
        hitTop_ = hitBottom_ = false;
        if (pending_ != 0 && skipBlock) {
            int64_t moved = skipBlock(pending_);
            // skipBlock returns how far it really got, with its sign. Moving -5 with only two
            // records above returns -2, which sets hitTop_.
            if (moved != pending_) (pending_ < 0 ? hitTop_ : hitBottom_) = true;
            rowPos = int(std::clamp<int64_t>(rowPos + moved, 1, rows));
        }
        pending_ = 0;
        if (skipBlock) {
            // Goes up to the window's first row, then down to its last, to count the records. With
            // rowPos 5 and two records above, back is 2 and rowPos becomes 3. If six more follow
            // from that top, nRows_ is 7. The last two skips, -6 and +2, return to the current
            // record.
            int64_t back = -skipBlock(-(rowPos - 1));
            if (back < rowPos - 1) rowPos = int(back) + 1;
            int64_t fwd = skipBlock(rows - 1);
            nRows_ = int(fwd) + 1;
            skipBlock(-fwd);
            skipBlock(back);
            if (rowPos > nRows_) rowPos = nRows_;
        } else {
            nRows_ = 0;
        }
        step_ = 1;
        return false;
    }
    // One row a step; the record is moved to that row and back.
    int64_t off = step_ - rowPos, moved = 0;
    if (skipBlock && off != 0) moved = skipBlock(off);
    // A row past the data is blanked where it stands: the table may have
    // become shorter since the rows were counted.
    drawRow(step_, moved == off);
    // Goes back by the distance really moved, not by off, or a skip that fell short would shift
    // the current record.
    if (skipBlock && moved != 0) skipBlock(-moved);
    if (++step_ > rows) {
        stable_ = true;
        // Drawing moved the cursor, so it is set on the current row at the end.
        int y = nTop + (headSep.empty() ? 0 : 1) + rowPos - 1;
        devPos(y, nLeft);
        return true;
    }
    return false;
}

}  // namespace pyx::term

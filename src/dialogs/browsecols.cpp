/*
 * Measures and sets the column widths of a browse, restyles columns, and drives a browse over an
 * array. Column numbers start at 1 here, while Qt counts header sections from 0. moveOverArray
 * installs blocks that share the browse's cargo, with the current row in its first entry and the
 * rows in its second; ArSkipper serves as the skip block. That cargo must be in place before
 * moveOverArray is called, as it reads the cargo unchecked.
 */
#include "dialogs/browsecols.h"

#include <algorithm>

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>

#include "platform/gui/app.h"
#include "platform/gui/browse.h"
#include "platform/gui/style.h"
#include "platform/xbase/codepage.h"

namespace pyx {

namespace {
// The look every such column gets; only the data alignment differs.
gui::PresParams columnLook(int alignment) {
    return {{117, xb::Value(-26)}, {118, xb::Value(-34)}, {120, xb::Value(18)}, {121, xb::Value(1)},
            {101, xb::Value(1)},   {102, xb::Value(0)},   {103, xb::Value(0)},  {104, xb::Value(9)},
            {105, xb::Value(std::string("8.Arial"))},     {107, xb::Value(20)}, {113, xb::Value(514)},
            {114, xb::Value(18)},  {110, xb::Value(alignment)},                 {124, xb::Value(-26)},
            {125, xb::Value(-34)}};
}

void setLook(gui::XbpBrowse* b, const std::vector<int>& columns, int alignment) {
    if (!b) return;
    for (int n : columns)
        if (gui::XbpColumn* c = b->getColumn(n)) {
            // The parameters are set before configure runs on the column; numbers without a column
            // are passed over.
            c->setPresParam(columnLook(alignment));
            c->configure();
        }
}
}  // namespace

int BroHeadingWidth(gui::XbpBrowse* b, int column) {
    if (!b || !b->getColumn(column)) return 0;
    const std::string heading = b->getColumn(column)->heading;
    if (heading.empty()) return 0;
    return gui::onGui([&] {
        auto* t = qobject_cast<QTableWidget*>(b->widget());
        if (!t) return 0;
        QHeaderView* h = t->horizontalHeader();
        // With text in the header item Qt's own size hint is used. Otherwise the width is worked
        // out below from the heading, the margin on both sides and 2 pixels.
        if (QTableWidgetItem* item = t->horizontalHeaderItem(column - 1); item && !item->text().isEmpty())
            return h->sectionSizeHint(column - 1);
        const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        // The heading is in code page 850 and must be converted first, or characters such as
        // umlauts would be measured wrongly.
        return h->fontMetrics().horizontalAdvance(QString::fromStdString(xb::cp850ToUtf8(heading))) + 2 * margin + 2;
    });
}

int BroRoom(gui::XbpBrowse* b) {
    if (!b) return 0;
    return gui::onGui([&] {
        auto* t = qobject_cast<QTableWidget*>(b->widget());
        if (!t) return b->currentSize().w;
        // The scroll bar's width is taken off whether or not the bar is showing, so the room
        // doesn't change when it appears.
        const int bar = t->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, t->verticalScrollBar());
        return b->currentSize().w - 2 * t->frameWidth() - bar;
    });
}

std::vector<int> BroGetColWidth(gui::XbpBrowse* b) {
    std::vector<int> out;
    if (!b) return out;
    for (int i = 1; i <= b->colCount(); ++i) out.push_back(b->getColumn(i)->currentSize().w);
    return out;
}

void BROSETCOLWIDTH(gui::XbpBrowse* b, const std::vector<int>& widths) {
    if (!b) return;
    // More widths than columns: the extra ones have no column to go to.
    for (size_t i = 0; i < widths.size(); ++i)
        if (gui::XbpColumn* c = b->getColumn(int(i) + 1)) c->setSize({widths[i], c->currentSize().h});
    b->configure();
}

void BROSETCOLRIGHT(gui::XbpBrowse* b, const std::vector<int>& columns) { setLook(b, columns, 2); }
void BROSETCOLCENTER(gui::XbpBrowse* b, const std::vector<int>& columns) { setLook(b, columns, 1); }

int64_t ArSkipper(int64_t n, gui::XbpBrowse* b) {
    if (!b || !b->cargo.isArray() || b->cargo.arr()->size() < 2) return 0;
    xb::Array& cargo = *b->cargo.arr();
    const int64_t c = int64_t(cargo[0].num());
    const int64_t r = cargo[1].isArray() ? int64_t(cargo[1].arr()->size()) : 0;
    // The move is shortened at either end: from row 3 of 10, a skip of -5 becomes -2 and a skip of
    // 20 becomes 7.
    int64_t skip = n;
    if (c + n < 1) skip = 1 - c;
    else if (c + n > r) skip = r - c;
    cargo[0] = xb::Value(double(c + skip));
    return skip;
}

void moveOverArray(gui::XbpBrowse* b) {
    // Counts the rows at each call, so the blocks using it follow an array that grows or shrinks.
    auto rows = [b]() -> int {
        const xb::Value& r = (*b->cargo.arr())[1];
        return r.isArray() ? int(r.arr()->size()) : 0;
    };
    auto row = [b]() -> int { return int((*b->cargo.arr())[0].num()); };
    b->skipBlock = [](int64_t n, gui::XbpBrowse* self) { return ArSkipper(n, self); };
    b->goTopBlock = [b](gui::XbpBrowse*) { (*b->cargo.arr())[0] = xb::Value(1); };
    // An empty array still puts the position at row 1.
    b->goBottomBlock = [b, rows](gui::XbpBrowse*) { (*b->cargo.arr())[0] = xb::Value(std::max(1, rows())); };
    b->posBlock = [row](gui::XbpBrowse*) { return double(row()); };
    b->phyPosBlock = b->posBlock;
    // The upper bound is kept at 1 or more because std::clamp needs it no lower than the lower
    // bound.
    b->goPosBlock = [b, rows](double p, gui::XbpBrowse*) {
        (*b->cargo.arr())[0] = xb::Value(std::clamp(int(p), 1, std::max(1, rows())));
    };
    b->firstPosBlock = 1;
    // Worked out once here, unlike in the blocks, so a changed number of rows needs a new call.
    b->lastPosBlock = std::max(1, rows());
}

}  // namespace pyx

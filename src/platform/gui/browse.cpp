/*
 * Shows a stretch of rows from a movable source in a table widget. Navigation moves the source
 * through the blocks; stabilize() then walks it over the rows that fit, copies texts and
 * backgrounds into rows_ and backs_, walks it back to the cursor row, and render() fills the
 * widget from the copies. Between calls the source is thus expected to stand on the row rowPos_
 * names, since moves are passed on only as distances. Row moves are reported by queued events,
 * which handleEvent() turns into callbacks.
 */
#include "platform/gui/browse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include <QColor>
#include <QFontMetrics>
#include <QPixmap>
#include <QStyle>

#include <QHeaderView>
#include <QTableWidget>

#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/style.h"
#include "platform/gui/window_p.h"
#include "platform/lang/lang.h"
#include "platform/xbase/dates.h"

namespace pyx::gui {

namespace {
// Runs fn with the browse's work area selected, the previous one selected again after.
template <class F>
auto inArea(int area, F&& fn) {
    int before = dbe::SELECT();
    if (area > 0 && area != before) dbe::DBSELECTAREA(area);
    // The destructor runs after fn's result is formed, and also when an exception unwinds the
    // call, so the caller's area comes back either way. An area of 0 or below, such as the initial
    // -1 of a browse without a work area, switches nothing.
    struct Back {
        int a, b;
        ~Back() {
            if (a > 0 && a != b) dbe::DBSELECTAREA(b);
        }
    } back{area, before};
    return fn();
}
}  // namespace

// ---- XbpColumn ----------------------------------------------------------------------------------
bool XbpColumn::setSize(Size s) {
    // Only recorded here; render() applies the width, and configure() brings that about.
    size_ = s;
    return true;
}

void XbpColumn::setPresParam(const PresParams& pp) {
    for (const auto& [a, v] : pp) ppSet(presParams, a, v);
}

int XbpColumn::alignment() const {
    auto v = ppValue(presParams, XBP_PP_COL_DA_CELLALIGNMENT);
    return v && v->isNum() ? int(v->num()) : 0;
}

void XbpColumn::configure() {
    if (browse_) browse_->configure();
}

std::string XbpColumn::cellText(const xb::Value& v) {
    if (v.isNum()) {
        const auto& n = v.numInfo();
        char buf[64];
        int dec = n.dec > 0 ? n.dec : 0;
        // A number declared without decimals that still has a fraction gets two: 2.5 is formatted
        // as 2.50, while 3 stays 3.
        if (dec == 0 && std::floor(n.v) != n.v) dec = 2;
        std::snprintf(buf, sizeof buf, "%.*f", dec, n.v);
        return lang::readableNumber(buf);
    }
    if (v.isDate()) return xb::dtoc(v.date());
    if (v.isLogical()) return v.logical() ? "T" : "F";
    if (v.isText()) return v.str();
    return {};
}

// ---- XbpBrowse ----------------------------------------------------------------------------------
namespace {
// Bitmaps of picture columns, loaded once per resource number.
QVariant pictureOf(int id) {
    static std::map<int, QPixmap> cache;
    auto it = cache.find(id);
    if (it == cache.end()) {
        XbpBitmap b;
        QPixmap px;
        // A failed load is cached too, as a null pixmap, so the same number is not tried again
        // while the program runs.
        if (b.load(id)) px = QPixmap::fromImage(b.drawable());
        it = cache.emplace(id, px).first;
    }
    return it->second.isNull() ? QVariant() : QVariant(it->second);
}
}  // namespace

XbpBrowse::~XbpBrowse() = default;

void XbpBrowse::setColPos(int col) {
    // Without columns the inner max keeps the range at 1 to 1, as std::clamp needs a lower bound
    // no greater than the upper.
    colPos_ = std::clamp(col, 1, std::max(1, colCount()));
    // Only the widget's current cell moves; the source and the copied rows stay as they are.
    // Without a widget or a matching cell just the number is kept, and render() uses it later.
    if (QTableWidget* t = table(); t && rowPos_ >= 1 && rowPos_ <= t->rowCount() && colPos_ <= t->columnCount()) {
        showing_ = true;
        t->setCurrentCell(rowPos_ - 1, colPos_ - 1);
        showing_ = false;
    }
}

QTableWidget* XbpBrowse::table() const { return static_cast<QTableWidget*>(widget()); }

XbpColumn* XbpBrowse::addColumn(std::function<xb::Value()> data, int width, std::string heading) {
    auto c = std::make_unique<XbpColumn>(this);
    c->dataLink = std::move(data);
    c->size_ = {width, rowHeight()};
    c->heading = std::move(heading);
    cols_.push_back(std::move(c));
    stable_ = false;
    // The pointer stays valid when more columns are added, because the vector moves the owning
    // pointers and not the columns.
    return cols_.back().get();
}

XbpColumn* XbpBrowse::getColumn(int i) const {
    if (i < 1 || i > colCount()) return nullptr;
    return cols_[size_t(i - 1)].get();
}

void XbpBrowse::useWorkArea(int area) {
    // The selected area is looked up once. The blocks below hold its number by value, so they keep
    // to it whatever area is selected when they run.
    area_ = area > 0 ? area : dbe::SELECT();
    int a = area_;
    skipBlock = [a](int64_t n, XbpBrowse*) { return inArea(a, [&] { return dbe::DBSKIPPER(n); }); };
    goTopBlock = [a](XbpBrowse*) { inArea(a, [] { dbe::DBGOTOP(); return 0; }); };
    goBottomBlock = [a](XbpBrowse*) { inArea(a, [] { dbe::DBGOBOTTOM(); return 0; }); };
    phyPosBlock = [a](XbpBrowse*) { return inArea(a, [] { return double(dbe::RECNO()); }); };
    posBlock = [a](XbpBrowse*) { return inArea(a, [] { return dbe::DBPOSITION(); }); };
    goPosBlock = [a](double p, XbpBrowse*) { inArea(a, [&] { dbe::DBGOPOSITION(p); return 0; }); };
    stable_ = false;
}

int XbpBrowse::rowHeight() const {
    auto v = ppValue(pp_, XBP_PP_COL_DA_ROWHEIGHT);
    return v && v->isNum() && v->num() > 0 ? int(v->num()) : 20;
}

int XbpBrowse::rowCount() const {
    // For a height of 204 with headings, hScroll and rows of 20: 200, less 20 and 16, is 164,
    // which gives 8 rows. The 16 is taken off whenever hScroll is on, even if the bar is not
    // showing.
    int h = size_.h - 4;
    bool heads = std::any_of(cols_.begin(), cols_.end(), [](const auto& c) { return !c->heading.empty(); });
    if (heads) h -= rowHeight();
    if (hScroll) h -= 16;
    return std::max(1, h / rowHeight());
}

int64_t XbpBrowse::skip(int64_t n) {
    // Without a skip block nothing moves, so stabilizeRows() stops after one row.
    if (n == 0 || !skipBlock) return 0;
    return skipBlock(n, this);
}

void XbpBrowse::stabilize() {
    // The columns read the fields of the browse's area, whatever is selected.
    inArea(area_, [this] {
        stabilizeRows();
        return 0;
    });
    stable_ = true;
    // render() works from the copied rows, so it can run after the previous area is selected
    // again.
    render();
}

void XbpBrowse::stabilizeRows() {
    int rows = rowCount();
    // The cursor may lie below the last row that fits now, for example after the window became
    // lower.
    rowPos_ = std::clamp(rowPos_, 1, rows);
    // Up to the first shown row, then down through the rows, then back.
    int64_t back = -skip(-(rowPos_ - 1));
    // Near the top fewer rows may exist above than asked for. With rowPos_ 5 and two rows above,
    // skip(-4) returns -2, so the cursor becomes row 3 and the first record is the first row
    // shown.
    rowPos_ = int(back) + 1;
    rows_.clear();
    backs_.clear();
    for (int i = 0; i < rows; ++i) {
        std::vector<std::string> cells;
        std::vector<int> backs;
        for (const auto& c : cols_) {
            cells.push_back(c->dataLink ? XbpColumn::cellText(c->dataLink()) : std::string());
            backs.push_back(c->rowBackground ? c->rowBackground() : -1);
        }
        rows_.push_back(std::move(cells));
        backs_.push_back(std::move(backs));
        // The skip must follow the reading, since the data blocks see only the row the source
        // stands on. After the last row that fits no skip is made, and a source that cannot move
        // on ends the list early.
        if (i + 1 < rows && skip(1) != 1) break;
    }
    // With 8 rows read and the cursor on row 3, seven steps led down, and the skip(-5) below
    // returns the source to the cursor row.
    int filled = int(rows_.size());
    if (rowPos_ > filled) rowPos_ = filled;  // an empty source shows nothing
    // rows_.size()-1 forward skips were made (the last row read needs none).
    skip(-(int64_t(filled - 1) - (rowPos_ - 1)));
}

void XbpBrowse::render() {
    QTableWidget* t = table();
    if (!t) return;
    showing_ = true;
    t->setColumnCount(colCount());
    t->setRowCount(int(rows_.size()));
    QStringList heads;
    bool anyHead = false;
    // A column is never narrower than its title: a width laid out for the
    // German title would cut a longer one of another language.
    QHeaderView* header = t->horizontalHeader();
    const QFontMetrics headFont(header->font());
    const int headMargins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 4;
    for (int c = 0; c < colCount(); ++c) {
        const QString head = detail::qt(cols_[size_t(c)]->heading);
        heads << head;
        anyHead = anyHead || !head.isEmpty();
        const int titleWidth = head.isEmpty() ? 0 : headFont.horizontalAdvance(head) + headMargins;
        // A title of 90 pixels with margins of 12 widens a column of 80 to 102 in the widget;
        // size_ keeps 80.
        t->setColumnWidth(c, std::max(cols_[size_t(c)]->size_.w, titleWidth));
    }
    t->setHorizontalHeaderLabels(heads);
    t->horizontalHeader()->setVisible(anyHead);
    for (int r = 0; r < int(rows_.size()); ++r) {
        t->setRowHeight(r, rowHeight());
        for (int c = 0; c < colCount(); ++c) {
            auto* it = t->item(r, c);
            // Items stay in the table between renders and are refilled; the table owns them once
            // they are set.
            if (!it) {
                it = new QTableWidgetItem;
                it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                t->setItem(r, c, it);
            }
            const XbpColumn& col = *cols_[size_t(c)];
            if (col.picture) {
                // Text that does not start with a number gives 0, and then no picture is shown.
                const int id = std::atoi(rows_[size_t(r)][size_t(c)].c_str());
                it->setText({});
                it->setData(Qt::DecorationRole, id > 0 ? pictureOf(id) : QVariant());
            } else {
                const std::string& text = rows_[size_t(r)][size_t(c)];
                // A left-aligned field's blanks behind its text show nothing,
                // but would make the table cut the text short.
                const size_t end = col.alignment() == 0 ? text.find_last_not_of(' ') + 1 : text.size();
                // For a text of blanks only, npos + 1 wraps to 0 and the cell is empty. The copy
                // in rows_ keeps its blanks, so cellText() still returns them.
                it->setText(detail::qt(text.substr(0, end)));
            }
            const int back = size_t(r) < backs_.size() ? backs_[size_t(r)][size_t(c)] : -1;
            // Colour 0 is black, not "none". The empty QVariant is needed because a reused item
            // would otherwise keep the colour of the row it showed before.
            it->setData(Qt::BackgroundRole, back >= 0 ? QVariant(QColor(QRgb(back))) : QVariant());
            int al = col.picture ? 1 : col.alignment();
            Qt::Alignment h = al == 2 ? Qt::AlignRight : al == 1 ? Qt::AlignHCenter : Qt::AlignLeft;
            it->setTextAlignment(int(h | Qt::AlignVCenter));
        }
    }
    t->clearSelection();
    if (cursorMode != XBPBRW_CURSOR_NONE && rowPos_ >= 1 && rowPos_ <= int(rows_.size())) {
        // The column is limited for this call only; colPos_ itself is not changed when there are
        // fewer columns.
        t->setCurrentCell(rowPos_ - 1, std::clamp(colPos_, 1, std::max(1, colCount())) - 1);
        t->selectRow(rowPos_ - 1);
    }
    showing_ = false;
}

void XbpBrowse::refreshAll() { stabilize(); }
void XbpBrowse::refreshCurrent() { stabilize(); }

void XbpBrowse::forceStable() {
    if (!stable_) stabilize();
}

void XbpBrowse::configure() {
    stable_ = false;
    // Before the widget exists this only marks the view as out of date; widgetCreated() reads the
    // rows later.
    if (widget()) stabilize();
}

void XbpBrowse::goTop() {
    if (goTopBlock) goTopBlock(this);
    // Must be set before stabilize(), which would otherwise look for rows above the first one.
    rowPos_ = 1;
    hitTop_ = hitBottom_ = false;
    stabilize();
    queueEvent(xbeP_ItemMarked);
}

void XbpBrowse::goBottom() {
    if (goBottomBlock) goBottomBlock(this);
    // Assumes a full view; stabilizeRows() corrects it. With 3 records and room for 8, skip(-7)
    // returns -2 and the cursor ends on row 3.
    rowPos_ = rowCount();
    hitTop_ = hitBottom_ = false;
    stabilize();
    queueEvent(xbeP_ItemMarked);
}

void XbpBrowse::moveCursor(int64_t n) {
    hitTop_ = hitBottom_ = false;
    int64_t moved = skip(n);
    // A hit is noted only when nothing moved at all. A page move that gets 3 of 8 rows counts as a
    // normal move, and the next one sets the flag.
    if (moved == 0) {
        (n < 0 ? hitTop_ : hitBottom_) = true;
        return;
    }
    // On row 8 of 8, one step down gives 9, limited to 8: the cursor stays at the bottom and the
    // rows scroll by one.
    rowPos_ = int(std::clamp<int64_t>(rowPos_ + moved, 1, rowCount()));
    stabilize();
    queueEvent(xbeP_ItemMarked);
}

void XbpBrowse::up() { moveCursor(-1); }
void XbpBrowse::down() { moveCursor(1); }
void XbpBrowse::pageUp() { moveCursor(-rowCount()); }
void XbpBrowse::pageDown() { moveCursor(rowCount()); }

std::string XbpBrowse::cellText(int row, int col) const {
    if (row < 1 || row > int(rows_.size()) || col < 1 || col > colCount()) return {};
    return rows_[size_t(row - 1)][size_t(col - 1)];
}

void XbpBrowse::handleEvent(int nEvent, const xb::Value& mp1, const xb::Value& mp2) {
    // These two events end here and are not passed to the base class.
    if (nEvent == xbeP_ItemMarked) return onItemMarked();
    if (nEvent == xbeP_ItemSelected) return onItemSelected();
    XbpWindow::handleEvent(nEvent, mp1, mp2);
}

void XbpBrowse::onItemMarked() {
    if (itemMarked) itemMarked({}, {}, this);
}

void XbpBrowse::onItemSelected() {
    if (itemSelected) itemSelected({}, {}, this);
}

void XbpBrowse::onKeyboard(int nKey) {
    switch (nKey) {
    case xbeK_UP: up(); break;
    case xbeK_DOWN: down(); break;
    case xbeK_PGUP: pageUp(); break;
    case xbeK_PGDN: pageDown(); break;
    case xbeK_LEFT: setColPos(colPos_ - 1); break;
    case xbeK_RIGHT: setColPos(colPos_ + 1); break;
    // Home and End act only with Ctrl; Ctrl+Home is 524288 + 65536 + 36 = 589860.
    case xbeK_CTRL_OFFSET + xbeK_VIRTUAL + VK_HOME: goTop(); break;
    case xbeK_CTRL_OFFSET + xbeK_VIRTUAL + VK_END: goBottom(); break;
    case xbeK_ENTER: onItemSelected(); break;
    // Returns at once, so the keyboard callback below runs only for keys handled here, and after
    // their effect.
    default: return XbpWindow::onKeyboard(nKey);
    }
    if (keyboard) keyboard(xb::Value(nKey), {}, this);
}

QWidget* XbpBrowse::createWidget(QWidget* parentWidget) {
    auto* t = new QTableWidget(parentWidget);
    t->verticalHeader()->setVisible(false);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // hScroll and tabWalksCells are applied to the widget only here, so they have to be set before
    // it is created.
    t->setHorizontalScrollBarPolicy(hScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Rows come from the source, so Qt's own scrolling has nothing to scroll.
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    t->setTabKeyNavigation(tabWalksCells);
    t->setWordWrap(false);
    return t;
}

void XbpBrowse::widgetCreated() {
    QTableWidget* t = table();
    QObject::connect(t, &QTableWidget::cellClicked, t, [this](int row, int col) {
        if (showing_) return;
        // Set before the move, because render() places the current cell by it. A click on row
        // index 5 with the cursor on row 3 gives n = 3; a click on the cursor row changes the
        // column alone.
        colPos_ = col + 1;
        int n = row + 1 - rowPos_;
        if (n) moveCursor(n);
    });
    // The first click of the pair has already moved the cursor to this row.
    QObject::connect(t, &QTableWidget::cellDoubleClicked, t, [this](int, int) { queueEvent(xbeP_ItemSelected); });
    stabilize();
}

void XbpBrowse::onResize(Size oldSize, Size newSize) {
    XbpWindow::onResize(oldSize, newSize);
    // Width does not affect how many rows fit, so only a new height rereads the source.
    if (widget() && oldSize.h != newSize.h) stabilize();
}

}  // namespace pyx::gui

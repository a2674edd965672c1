#pragma once
// Texts a control is too small to show whole in its own font: the headings
// of a browse's columns, the caption of a label or button. Each found cut is
// named "text (width < needed)".
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableWidget>

namespace pyx::test {

inline std::string cutText(const QString& text, int width, int needed) {
    return text.toStdString() + " (" + std::to_string(width) + " < " + std::to_string(needed) + ")";
}

// Headings whose column is narrower than the header needs for the text.
inline std::vector<std::string> cutHeadings(QTableWidget* t) {
    std::vector<std::string> cut;
    if (!t || t->horizontalHeader()->isHidden()) return cut;
    QHeaderView* h = t->horizontalHeader();
    for (int c = 0; c < t->columnCount(); ++c) {
        QTableWidgetItem* item = t->horizontalHeaderItem(c);
        if (!item || item->text().isEmpty() || t->isColumnHidden(c)) continue;
        const int needed = h->sectionSizeHint(c);
        if (t->columnWidth(c) < needed) cut.push_back(cutText(item->text(), t->columnWidth(c), needed));
    }
    return cut;
}

// Cells of a browse whose text is wider than its column leaves for it, so
// that the table shows it cut short with an ellipsis.
inline std::vector<std::string> cutCells(QTableWidget* t) {
    std::vector<std::string> cut;
    if (!t) return cut;
    const int margin = 2 * (t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1);
    for (int r = 0; r < t->rowCount(); ++r)
        for (int c = 0; c < t->columnCount(); ++c) {
            QTableWidgetItem* item = t->item(r, c);
            if (!item || item->text().isEmpty() || t->isColumnHidden(c)) continue;
            const QFont f = item->data(Qt::FontRole).isValid() ? item->font() : t->font();
            const int needed = QFontMetrics(f).horizontalAdvance(item->text()) + margin;
            if (t->columnWidth(c) < needed) cut.push_back(cutText(item->text(), t->columnWidth(c), needed));
        }
    return cut;
}

// A single-line caption wider than the control leaves for it.
inline std::vector<std::string> cutCaption(QWidget* w) {
    std::vector<std::string> cut;
    if (!w) return cut;
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->wordWrap() || l->text().isEmpty() || !l->pixmap().isNull()) return cut;
        const QRect room = l->contentsRect();
        const int needed = QFontMetrics(l->font()).horizontalAdvance(l->text()) + 2 * l->margin();
        if (room.width() < needed) cut.push_back(cutText(l->text(), room.width(), needed));
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        if (b->text().isEmpty()) return cut;
        QString text = b->text();
        text.remove(QLatin1Char('&'));
        const int needed = b->sizeHint().width();
        if (b->width() < needed) cut.push_back(cutText(text, b->width(), needed));
    }
    return cut;
}

// A text painted over the whole of w in w's font (a toolkit static) that is
// wider than w.
inline std::vector<std::string> cutPainted(QWidget* w, const QString& text) {
    std::vector<std::string> cut;
    if (!w || text.isEmpty()) return cut;
    const int needed = QFontMetrics(w->font()).horizontalAdvance(text);
    if (w->width() < needed) cut.push_back(cutText(text, w->width(), needed));
    return cut;
}

}  // namespace pyx::test

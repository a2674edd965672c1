// The focus probe: with PYX_FOCUS_PROBE naming a file, every change of the
// keyboard focus appends a line to it, so a test that drives the program
// through the X server can tell which control took the keys. Steps the
// program reports beside the focus (probeReport) are lines that begin with
// "#". Off otherwise.
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

#include "platform/gui/controls.h"
#include "platform/gui/window.h"
#include "platform/gui/window_p.h"

namespace pyx::gui::detail {
namespace {

QString oneLine(QString s) {
    s.replace(QLatin1Char('&'), QString());
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s.trimmed();
}

// The text of the static label that stands to the left of the control on
// its row, else just above it: how a user names a field.
QString labelOf(QWidget* w) {
    QWidget* top = w->window();
    const QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
    QString left, above;
    int bestLeft = 1 << 30, bestAbove = 1 << 30;
    for (QWidget* c : top->findChildren<QWidget*>()) {
        if (!c->isVisible() || maskedOut(c)) continue;
        auto* st = dynamic_cast<XbpStatic*>(XbpWindow::fromWidget(c));
        if (!st || st->type != XBPSTATIC_TYPE_TEXT || !st->caption.isText()) continue;
        const QString text = oneLine(qt(st->caption.str()));
        if (text.isEmpty()) continue;
        const QRect l(c->mapTo(top, QPoint(0, 0)), c->size());
        const bool sameRow = l.top() < r.bottom() && l.bottom() > r.top();
        if (sameRow && l.right() <= r.left() + 4 && r.left() - l.right() < bestLeft) {
            bestLeft = r.left() - l.right();
            left = text;
        }
        const bool overlapsColumn = l.left() < r.right() && l.right() > r.left();
        if (overlapsColumn && l.bottom() <= r.top() + 4 && r.top() - l.bottom() < 40 && r.top() - l.bottom() < bestAbove) {
            bestAbove = r.top() - l.bottom();
            above = text;
        }
    }
    return !left.isEmpty() ? left : above;
}

QString kindOf(QWidget* w) {
    if (qobject_cast<QCheckBox*>(w)) return QStringLiteral("check");
    if (qobject_cast<QRadioButton*>(w)) return QStringLiteral("radio");
    if (qobject_cast<QAbstractButton*>(w)) return QStringLiteral("button");
    if (qobject_cast<QComboBox*>(w)) return QStringLiteral("combo");
    if (qobject_cast<QLineEdit*>(w)) return QStringLiteral("field");
    if (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)) return QStringLiteral("text");
    if (qobject_cast<QAbstractItemView*>(w)) return QStringLiteral("list");
    if (qobject_cast<QTabBar*>(w)) return QStringLiteral("tab");
    return QString::fromLatin1(w->metaObject()->className());
}

const char* probePath() {
    static const char* path = std::getenv("PYX_FOCUS_PROBE");
    return path && *path ? path : nullptr;
}

// One line at a time: a report may come from a worker thread.
void append(const QString& line) {
    static std::mutex mu;
    std::lock_guard lock(mu);
    if (FILE* f = std::fopen(probePath(), "a")) {
        const QByteArray utf8 = (line + QLatin1Char('\n')).toUtf8();
        std::fwrite(utf8.constData(), 1, size_t(utf8.size()), f);
        std::fclose(f);
    }
}

void record(QWidget* now) {
    if (!probePath()) return;
    QString line;
    if (!now) {
        line = QStringLiteral("\tnone\t\t0");
    } else {
        // A combo box's line edit and a view's viewport stand for their control.
        QWidget* w = now;
        for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
            if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractItemView*>(p)) {
                w = p;
                break;
            }
        QString name;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) name = oneLine(b->text());
        if (name.isEmpty()) name = labelOf(w);
        if (name.isEmpty()) name = w->objectName();
        const bool shown = w->isVisible() && !maskedOut(w) && w->window()->isActiveWindow();
        // A button, box or tab draws its focus frame only in a window marked
        // for keyboard focus (as a Tab marks it); a field always shows its cursor.
        const bool framed = qobject_cast<QAbstractButton*>(w) || qobject_cast<QTabBar*>(w);
        const bool drawn = shown && (!framed || w->window()->testAttribute(Qt::WA_KeyboardFocusChange));
        // A list tells how many rows it shows.
        QString rows;
        if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) rows = QString::number(v->model()->rowCount());
        line = oneLine(w->window()->windowTitle()) + QLatin1Char('\t') + kindOf(w) + QLatin1Char('\t') + name +
               QLatin1Char('\t') + (shown ? QLatin1Char('1') : QLatin1Char('0')) + QLatin1Char('\t') +
               (drawn ? QLatin1Char('1') : QLatin1Char('0')) + QLatin1Char('\t') + rows;
    }
    append(line);
}

}  // namespace

void installFocusProbe() {
    const char* path = std::getenv("PYX_FOCUS_PROBE");
    if (!path || !*path || !qApp) return;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) { record(now); });
    // A window activated without a change of focus widget reports too.
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp,
                     [](QWindow*) { record(QApplication::focusWidget()); });
}

}  // namespace pyx::gui::detail

namespace pyx::gui {

void probeReport(std::string_view what, std::initializer_list<std::string_view> fields) {
    if (!detail::probePath()) return;
    QString line = QLatin1Char('#') + detail::oneLine(detail::qt(what));
    for (std::string_view f : fields) line += QLatin1Char('\t') + detail::oneLine(detail::qt(f));
    detail::append(line);
}

}  // namespace pyx::gui

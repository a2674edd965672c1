// The focus probe: with PYX_FOCUS_PROBE naming a file, every change of the
// keyboard focus appends a line to it, so a test that drives the program
// through the X server can tell which control took the keys. Steps the
// program reports beside the focus (probeReport) are lines that begin with
// "#". Off otherwise.
//
// On X the probe also answers a test's question "have you taken all the
// input sent so far?": it makes a window of its own that nobody sees and
// names it in the line "#syncwindow\t<id>"; each time a test sets the
// property _PYX_PROBE_SYNC on it the line "#sync\t<n>" follows, once the
// events that came before the change are handled (the X server keeps the
// order of the events it sends). Each key press the program gets from the
// X server is the line "#key\tpressed", so a test can tell a key that did
// nothing from one that never arrived; which key it was is not written, as
// the keys of a password must not land in a file.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractNativeEventFilter>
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

// Runs f after the event loop has gone round twice: once for the events
// the X server sent before (their key and mouse events are handed to the
// widgets after the loop read them), once for what they posted (a repaint).
void afterTwoRounds(std::function<void()> f) {
    QMetaObject::invokeMethod(
        qApp, [f = std::move(f)] { QMetaObject::invokeMethod(qApp, f, Qt::QueuedConnection); },
        Qt::QueuedConnection);
}

class XSync : public QAbstractNativeEventFilter {
public:
    XSync(xcb_window_t window, xcb_atom_t atom) : window_(window), atom_(atom) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        switch (ev->response_type & 0x7f) {
        case XCB_KEY_PRESS:
            append(QStringLiteral("#key\tpressed"));
            return false;
        case XCB_PROPERTY_NOTIFY: {
            const auto* p = static_cast<const xcb_property_notify_event_t*>(message);
            if (p->window != window_ || p->atom != atom_) return false;
            if (p->state == XCB_PROPERTY_NEW_VALUE) {
                const int n = ++count_;
                afterTwoRounds([n] { append(QStringLiteral("#sync\t") + QString::number(n)); });
            }
            return true;
        }
        default:
            return false;
        }
    }

private:
    xcb_window_t window_;
    xcb_atom_t atom_;
    int count_ = 0;
};

void installXSync() {
    auto* x = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x ? x->connection() : nullptr;
    if (!c) return;
    const char name[] = "_PYX_PROBE_SYNC";
    xcb_intern_atom_reply_t* a = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!a || !screen) {
        std::free(a);
        return;
    }
    const xcb_atom_t atom = a->atom;
    std::free(a);
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_flush(c);
    qApp->installNativeEventFilter(new XSync(w, atom));
    append(QStringLiteral("#syncwindow\t0x") + QString::number(w, 16));
}

}  // namespace

bool probing() { return probePath() != nullptr; }

void installFocusProbe() {
    const char* path = std::getenv("PYX_FOCUS_PROBE");
    if (!path || !*path || !qApp) return;
    installXSync();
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

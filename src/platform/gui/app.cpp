#include "platform/gui/app.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include <QAbstractEventDispatcher>
#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QWheelEvent>

#include "platform/dbe/dbe.h"
#include "platform/gui/dialog.h"
#include "platform/gui/help.h"
#include "platform/gui/keys.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/style.h"
#include "platform/gui/window_p.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/runtime.h"

namespace pyx::gui {

namespace {

// ---- Shared state; the queue and the records are also reached from workers ----
std::mutex gMu;
std::deque<detail::QueuedEvent> gQueue;
struct LastEvent {
    int event = 0;
    xb::Value mp1, mp2;
    XbpWindow* obj = nullptr;
};
std::map<int, LastEvent> gLast;      // by thread id
std::set<const XbpWindow*> gLive;
std::map<int, AppEventBlock> gKeyHandlers;
XbpWindow* gAppWindow = nullptr;
std::vector<XbpWindow*> gModal;     // application-modal windows, innermost last (GUI thread)

// GUI thread only.
XbpWindow* gLastFocus = nullptr;     // the window the last focus-in event was for
// Controls whose focus went to a box in front, innermost last: they have not
// been left, and taking the focus back from the box is no new entry.
std::vector<XbpWindow*> gHeldFocus;
struct CurrentKey {
    XbpWindow* obj = nullptr;
    int code = 0;
    QPointer<QWidget> receiver;
    std::shared_ptr<QKeyEvent> key;
} gCurrentKey;
int gDelivering = 0;
int gBubbling = 0;

struct Timer {
    QTimer* timer = nullptr;
    std::function<void()> block;
    bool due = false;
    bool running = false;
} gTimer;

std::atomic<int> gThreadCounter{0};
thread_local int tThreadId = 0;

void wakeGui() {
    if (auto* app = QCoreApplication::instance())
        if (auto* disp = QAbstractEventDispatcher::instance(app->thread())) disp->wakeUp();
}

bool popEvent(detail::QueuedEvent& out) {
    std::lock_guard lock(gMu);
    if (gQueue.empty()) return false;
    out = std::move(gQueue.front());
    gQueue.pop_front();
    return true;
}

// Switches the thread's workspace for one dispatch and back.
class WorkspaceScope {
public:
    explicit WorkspaceScope(dbe::Workspace* ws) : prev_(dbe::setWorkspace(ws)) {}
    ~WorkspaceScope() { dbe::setWorkspace(prev_); }
    WorkspaceScope(const WorkspaceScope&) = delete;
    WorkspaceScope& operator=(const WorkspaceScope&) = delete;

private:
    dbe::Workspace* prev_;
};

std::map<const XbpWindow*, dbe::Workspace*> gEventWorkspaces;  // GUI thread only
int gHandlers = 0;  // handlers, timer blocks and posted calls running (GUI thread only)

bool runTimerIfDue() {
    if (!gTimer.due || gTimer.running || !gTimer.block) return false;
    gTimer.due = false;
    gTimer.running = true;
    auto block = gTimer.block;  // the block may re-arm or stop the timer
    const HandlerScope running;
    // The timer belongs to the main window: never to a form's workspace.
    std::optional<WorkspaceScope> own;
    if (!gEventWorkspaces.empty()) own.emplace(nullptr);
    try {
        block();
    } catch (...) {
        gTimer.running = false;
        gTimer.due = false;
        throw;
    }
    gTimer.running = false;
    gTimer.due = false;  // ticks during the block are dropped
    return true;
}

Point toolkitPos(XbpWindow* x, QWidget* w, QPointF local) {
    QWidget* main = x->widget();
    QPoint p = local.toPoint();
    if (w != main && main) p = w->mapTo(main, p);
    int h = main ? main->height() : 0;
    return {p.x(), h - 1 - p.y()};
}

// Qt hands a mouse event that a widget leaves alone on to its parent as a
// copy; the toolkit reports it once, for the window under the pointer.
bool repeatedMouseEvent(const QEvent* e) {
    static QEvent::Type lastType = QEvent::None;
    static quint64 lastTime = 0;
    static QPointF lastGlobal;
    static int lastButton = 0;
    auto* m = static_cast<const QSinglePointEvent*>(e);
    const int button = int(m->button());
    const bool same = e->type() == lastType && m->timestamp() == lastTime && m->globalPosition() == lastGlobal &&
                      button == lastButton;
    lastType = e->type();
    lastTime = m->timestamp();
    lastGlobal = m->globalPosition();
    lastButton = button;
    return same;
}

// The toolkit's message boxes, the program's own question windows and its help.
bool isMessageBox(QWidget* top) {
    if (!top) return false;
    if (qobject_cast<QMessageBox*>(top)) return true;
    // The help window too: asked for over a field, it must not count as the
    // field being left, or the field's check pulls the focus back from it.
    if (top->property(kHelpWindowProperty).toBool()) return true;
    auto* d = dynamic_cast<XbpDialog*>(XbpWindow::fromWidget(top));
    return d && d->messageBox;
}

// True when input to w is refused because another window is application-modal.
bool blockedByModal(QWidget* w) {
    XbpWindow* top = nullptr;
    for (auto it = gModal.rbegin(); it != gModal.rend(); ++it)
        if (isLive(*it) && (*it)->widget() && (*it)->widget()->isVisible()) {
            top = *it;
            break;
        }
    if (!top) return false;
    XbpWindow* target = XbpWindow::fromWidget(w->window());
    if (!target) return false;  // the toolkit's own boxes and Qt's dialogs
    // A control's pop-up (a combo box's dropped-down list) is a window of
    // its own: it belongs to the dialog that holds the control.
    if (XbpWindow* d = parentDialog(target)) target = d;
    for (XbpWindow* x = target; x && isLive(x); x = x->owner())
        if (x == top) return false;
    return true;
}

// ---- The guard against stray input after a timed window closed itself ----
struct StrayGuard {
    bool on = false;
    qint64 quietMs = 0;
    QElapsedTimer since;  // the start or the last input dropped
    double sinceClock = 0;  // the same on the program's clock, which timed the window
    std::vector<QPointer<QWidget>> windows;
    std::set<int> keysDown;      // presses dropped: their releases go too
    std::set<int> buttonsDown;
} gStray;

// The seconds since the guard's last start on the program's clock (a clock
// set back or past midnight counts as the wait over).
double clockElapsed() {
    const double d = xb::clock().secondsSinceMidnight() - gStray.sinceClock;
    return d < 0 ? 1e9 : d;
}

void restartStrayGuard() {
    gStray.since.restart();
    gStray.sinceClock = xb::clock().secondsSinceMidnight();
}

bool strayGuardActive() {
    if (gStray.on && (gStray.since.elapsed() >= gStray.quietMs || clockElapsed() * 1000 >= double(gStray.quietMs))) {
        // The releases of presses dropped are still dropped.
        gStray.on = false;
        gStray.windows.clear();
    }
    return gStray.on;
}

bool guardedWindow(QWidget* w) {
    QWidget* top = w->window();
    for (const QPointer<QWidget>& p : gStray.windows)
        if (p == top) return true;
    return false;
}

// True when the event is input left over for a timed window that closed
// itself: it is dropped.
bool strayInput(QObject* o, QEvent* e) {
    const QEvent::Type t = e->type();
    if (t == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (!gStray.keysDown.count(k->key())) return false;
        if (!k->isAutoRepeat()) gStray.keysDown.erase(k->key());
        return true;
    }
    if (t == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(e);
        if (!gStray.buttonsDown.count(int(m->button()))) return false;
        gStray.buttonsDown.erase(int(m->button()));
        return true;
    }
    if (t != QEvent::KeyPress && t != QEvent::ShortcutOverride && t != QEvent::MouseButtonPress &&
        t != QEvent::MouseButtonDblClick)
        return false;
    if (!strayGuardActive() || !o->isWidgetType() || !guardedWindow(static_cast<QWidget*>(o))) return false;
    if (t == QEvent::ShortcutOverride) {
        // Taken here, so that no mnemonic or menu key acts on it; the press
        // that follows is dropped below.
        e->accept();
        return true;
    }
    if (t == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (keyCodeOf(*k) == 0 && k->text().isEmpty()) return false;  // Shift, Ctrl and the like alone
        gStray.keysDown.insert(k->key());
    } else {
        gStray.buttonsDown.insert(int(static_cast<QMouseEvent*>(e)->button()));
    }
    restartStrayGuard();
    return true;
}

class EventFilter : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if ((gStray.on || !gStray.keysDown.empty() || !gStray.buttonsDown.empty()) && strayInput(o, e)) return true;
        switch (e->type()) {
        case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::MouseMove:
        case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
        case QEvent::Wheel: case QEvent::Enter: case QEvent::Leave: case QEvent::FocusIn:
        case QEvent::FocusOut: case QEvent::Close: case QEvent::Move: case QEvent::Resize:
        case QEvent::WindowActivate: case QEvent::WindowDeactivate:
            break;
        default:
            return false;
        }
        if (!o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        XbpWindow* x = XbpWindow::fromWidget(w);
        if (!x || x->status() != XBP_STAT_CREATE) return false;
        // Qt's own dialogs (file dialogs, the report previews) owned by a
        // toolkit window keep their input: their loop is not the program's.
        if (qobject_cast<QDialog*>(w->window()) && x->widget() && x->widget()->window() != w->window()) return false;
        const bool main = x->widget() == w;

        switch (e->type()) {
        case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick: case QEvent::Wheel:
        case QEvent::Close:
            if (!gDelivering && blockedByModal(w)) {
                e->ignore();
                return true;
            }
            break;
        default:
            break;
        }

        switch (e->type()) {
        case QEvent::MouseMove: case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: case QEvent::Wheel:
            if (repeatedMouseEvent(e)) return false;
            break;
        default:
            break;
        }

        switch (e->type()) {
        case QEvent::KeyPress: {
            if (gDelivering) return false;
            auto* k = static_cast<QKeyEvent*>(e);
            int code = keyCodeOf(*k);
            if (code == 0) return !k->text().isEmpty();  // a character the program cannot hold
            detail::QueuedEvent ev;
            ev.event = xbeP_Keyboard;
            ev.mp1 = code;
            ev.obj = x;
            ev.receiver = w;
            ev.key.reset(static_cast<QKeyEvent*>(k->clone()));
            detail::enqueue(std::move(ev));
            return true;
        }
        case QEvent::KeyRelease: {
            if (gDelivering) return false;
            auto* k = static_cast<QKeyEvent*>(e);
            return keyCodeOf(*k) != 0;  // the press is replayed with its release
        }
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(e);
            detail::enqueueMotion(x, toValue(toolkitPos(x, w, m->position())));
            return false;
        }
        case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick: {
            auto* m = static_cast<QMouseEvent*>(e);
            xb::Value pos = toValue(toolkitPos(x, w, m->position()));
            const bool left = m->button() == Qt::LeftButton, right = m->button() == Qt::RightButton;
            if (!left && !right) return false;
            if (e->type() == QEvent::MouseButtonPress) {
                detail::Access::queue(x, left ? xbeM_LbDown : xbeM_RbDown, pos, {});
            } else if (e->type() == QEvent::MouseButtonDblClick) {
                if (left) detail::Access::queue(x, xbeM_LbDblClick, pos, {});
            } else {
                detail::Access::queue(x, left ? xbeM_LbUp : xbeM_RbUp, pos, {});
                if (w->rect().contains(m->position().toPoint()))
                    detail::Access::queue(x, left ? xbeM_LbClick : xbeM_RbClick, pos, {});
            }
            return false;
        }
        case QEvent::Wheel: {
            auto* m = static_cast<QWheelEvent*>(e);
            detail::Access::queue(x, xbeM_Wheel, toValue(toolkitPos(x, w, m->position())),
                                  xb::Value::array({0, m->angleDelta().y()}));
            return false;
        }
        case QEvent::Enter:
            if (main) detail::Access::queue(x, xbeM_Enter, {}, {});
            return false;
        case QEvent::Leave:
            if (main) detail::Access::queue(x, xbeM_Leave, {}, {});
            return false;
        case QEvent::FocusIn:
            if (gLastFocus != x) {
                gLastFocus = x;
                if (auto held = std::find(gHeldFocus.begin(), gHeldFocus.end(), x); held != gHeldFocus.end()) {
                    gHeldFocus.erase(held, gHeldFocus.end());
                    return false;
                }
                // The focus lands elsewhere than in a box: what waited behind
                // the boxes is left now.
                if (!isMessageBox(w->window()))
                    while (!gHeldFocus.empty()) {
                        detail::Access::queue(gHeldFocus.back(), xbeP_KillInputFocus, {}, {});
                        gHeldFocus.pop_back();
                    }
                detail::Access::queue(x, xbeP_SetInputFocus, {}, {});
            }
            return false;
        case QEvent::FocusOut: {
            QWidget* to = QApplication::focusWidget();
            XbpWindow* now = XbpWindow::fromWidget(to);
            if (now != x && gLastFocus == x) {
                gLastFocus = nullptr;
                // A box that comes up in front does not leave the control: a
                // field's check would refuse and pull the focus back from it.
                if (!to) to = QApplication::activeWindow();
                if (to && to->window() != w->window() && isMessageBox(to->window()))
                    gHeldFocus.push_back(x);
                else
                    detail::Access::queue(x, xbeP_KillInputFocus, {}, {});
            }
            return false;
        }
        case QEvent::Close:
            if (main && x->isTopLevel()) {
                detail::Access::queue(x, xbeP_Close, {}, {});
                e->ignore();
                return true;
            }
            return false;
        case QEvent::Move: case QEvent::Resize:
            if (main) detail::Access::geometryChanged(x);
            return false;
        case QEvent::WindowActivate:
            if (main && x->isTopLevel()) detail::Access::queue(x, xbeP_SetDisplayFocus, {}, {});
            return false;
        case QEvent::WindowDeactivate:
            if (main && x->isTopLevel()) detail::Access::queue(x, xbeP_KillDisplayFocus, {}, {});
            return false;
        default:
            return false;
        }
    }
};

EventFilter* gFilter = nullptr;
}  // namespace

// The desktop: parent of every top-level window; it has no widget.
class XbpDesktopWindow : public XbpWindow {
public:
    XbpDesktopWindow() { detail::Access::markDesktop(this); }
    std::string className() const override { return "XbpDesktop"; }
};

// ---- detail ---------------------------------------------------------------------
namespace detail {

void enqueue(QueuedEvent ev) {
    {
        std::lock_guard lock(gMu);
        gQueue.push_back(std::move(ev));
    }
    wakeGui();
}

void enqueueMotion(XbpWindow* obj, const xb::Value& pos) {
    {
        std::lock_guard lock(gMu);
        if (!gQueue.empty() && gQueue.back().event == xbeM_Motion && gQueue.back().obj == obj) {
            gQueue.back().mp1 = pos;
            return;
        }
        QueuedEvent ev;
        ev.event = xbeM_Motion;
        ev.mp1 = pos;
        ev.obj = obj;
        gQueue.push_back(std::move(ev));
    }
    wakeGui();
}

void forget(XbpWindow* obj) {
    std::lock_guard lock(gMu);
    for (auto it = gQueue.begin(); it != gQueue.end();)
        it = it->obj == obj ? gQueue.erase(it) : it + 1;
    for (auto& [id, last] : gLast)
        if (last.obj == obj) last.obj = nullptr;
    if (gAppWindow == obj) gAppWindow = nullptr;
    if (gLastFocus == obj) gLastFocus = nullptr;
    gHeldFocus.erase(std::remove(gHeldFocus.begin(), gHeldFocus.end(), obj), gHeldFocus.end());
    if (gCurrentKey.obj == obj) gCurrentKey = {};
    gModal.erase(std::remove(gModal.begin(), gModal.end(), obj), gModal.end());
}

void dropEvents(XbpWindow* obj) {
    std::lock_guard lock(gMu);
    for (auto it = gQueue.begin(); it != gQueue.end();)
        it = it->obj == obj ? gQueue.erase(it) : it + 1;
    if (gCurrentKey.obj == obj) gCurrentKey = {};
}

void registerLive(XbpWindow* obj) {
    std::lock_guard lock(gMu);
    gLive.insert(obj);
}

void unregisterLive(XbpWindow* obj) {
    {
        std::lock_guard lock(gMu);
        gLive.erase(obj);
    }
    forget(obj);
}

void setAppModal(XbpWindow* w, bool on) {
    gModal.erase(std::remove(gModal.begin(), gModal.end(), w), gModal.end());
    if (on) gModal.push_back(w);
}

bool delivering() { return gDelivering > 0; }
DeliverGuard::DeliverGuard() { ++gDelivering; }
DeliverGuard::~DeliverGuard() { --gDelivering; }
bool bubbling() { return gBubbling > 0; }
BubbleGuard::BubbleGuard() { ++gBubbling; }
BubbleGuard::~BubbleGuard() { --gBubbling; }

bool takeCurrentKey(XbpWindow* obj, int code, QPointer<QWidget>& receiver, std::shared_ptr<QKeyEvent>& key) {
    if (!gCurrentKey.key || gCurrentKey.obj != obj || gCurrentKey.code != code) return false;
    receiver = gCurrentKey.receiver;
    key = std::move(gCurrentKey.key);
    gCurrentKey = {};
    return true;
}

void installFilter() {
    if (gFilter || !qApp) return;
    gFilter = new EventFilter;
    gFilter->moveToThread(qApp->thread());
    qApp->installEventFilter(gFilter);
}

int screenHeight() {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return 0;
    QRect g = s->geometry();
    return g.top() + g.height();
}

QString qt(std::string_view cp850) { return QString::fromStdString(xb::cp850ToUtf8(cp850)); }
std::string cp(const QString& s) { return xb::utf8ToCp850(s.toStdString()); }

QString mnemonicText(std::string_view cp850) {
    QString s = qt(cp850), r;
    r.reserve(s.size() + 2);
    for (QChar c : s) {
        if (c == u'&')
            r += QStringLiteral("&&");
        else if (c == u'~')
            r += u'&';
        else
            r += c;
    }
    return r;
}

}  // namespace detail

bool keyPassedOn() { return detail::bubbling(); }

// ---- Application ------------------------------------------------------------------
namespace {
void setUpToolkit() {
    static bool done = false;
    if (done) return;
    done = true;
    if (auto* st = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(st);
    QApplication::setFont(defaultFont());
    detail::installFilter();
    detail::installFocusProbe();
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        if (gTimer.timer) gTimer.timer->stop();
    });
}
}  // namespace

QApplication* ensureApplication() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "PYX32";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app && isGuiThread()) setUpToolkit();
    return app;
}

QApplication* initApplication(int& argc, char** argv) {
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
    QApplication* app = ensureApplication();
    installMessageHook();
    return app;
}

void installMessageHook() {
    xb::setMessageHook([](xb::MsgKind kind, const std::string& text, const std::string& title) {
        int icon = 0;
        switch (kind) {
        case xb::MsgKind::Error: icon = XBPMB_CRITICAL; break;
        case xb::MsgKind::Warning: icon = XBPMB_WARNING; break;
        case xb::MsgKind::Info: icon = XBPMB_INFORMATION; break;
        case xb::MsgKind::Plain: break;
        }
        ConfirmBox(SetAppWindow(), text, title, XBPMB_OK, icon);
    });
}

bool installQtTranslations(const std::string& code) {
    if (!QCoreApplication::instance()) return false;  // a tool without windows
    return onGui([&] {
        static QTranslator* installed = nullptr;
        if (installed) {
            QCoreApplication::removeTranslator(installed);
            delete installed;
            installed = nullptr;
        }
        const QString name = QStringLiteral("qtbase_") + QString::fromStdString(code).toLower();
        auto* t = new QTranslator;
        if (code.empty() || !t->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            delete t;
            return false;
        }
        QCoreApplication::installTranslator(t);
        installed = t;
        return true;
    });
}

bool isGuiThread() {
    auto* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void runOnGuiThread(const std::function<void()>& fn) {
    if (isGuiThread()) {
        fn();
        return;
    }
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error) std::rethrow_exception(error);
}

void postToGuiThread(std::function<void()> fn) {
    if (!QCoreApplication::instance()) {
        fn();
        return;
    }
    // Taken while a window of another thread's workspace runs its loop (the
    // message check's dialogs): the posted work belongs to the GUI thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [fn = std::move(fn)]() mutable {
            WorkspaceScope own(nullptr);
            const HandlerScope running;
            const std::function<void()> work = std::move(fn);  // and what it holds goes here too
            work();
        },
        Qt::QueuedConnection);
}

HandlerScope::HandlerScope() { ++gHandlers; }
HandlerScope::~HandlerScope() { --gHandlers; }
int handlersRunning() { return gHandlers; }

void runQueuedGuiCalls() {
    if (!isGuiThread() || !QCoreApplication::instance()) return;
    QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
}

int ThreadId() {
    if (tThreadId == 0) tThreadId = ++gThreadCounter;
    return tThreadId;
}

// ---- Events ----------------------------------------------------------------------------
int AppEvent(xb::Value& mp1, xb::Value& mp2, XbpWindow*& obj, int timeout) {
    mp1 = {};
    mp2 = {};
    obj = nullptr;
    if (!isGuiThread()) return xbe_None;
    ensureApplication();
    gCurrentKey = {};
    QDeadlineTimer deadline = timeout > 0 ? QDeadlineTimer(qint64(timeout) * 10) : QDeadlineTimer(QDeadlineTimer::Forever);
    std::unique_ptr<QTimer> waker;
    if (timeout > 0) {
        waker = std::make_unique<QTimer>();
        waker->setSingleShot(true);
        waker->setTimerType(Qt::PreciseTimer);
        waker->start(timeout * 10);  // its expiry wakes the wait below
    }
    for (;;) {
        detail::QueuedEvent ev;
        if (popEvent(ev)) {
            if (ev.obj && !isLive(ev.obj)) continue;
            if (ev.key) {
                // Keys go to the control that has the focus when they are taken.
                if (QWidget* fw = QApplication::focusWidget()) {
                    XbpWindow* fx = XbpWindow::fromWidget(fw);
                    if (fx && fx != ev.obj && fx->status() == XBP_STAT_CREATE) {
                        ev.obj = fx;
                        ev.receiver = fw;
                    }
                }
                const int code = ev.mp1.isNum() ? int(ev.mp1.num()) : 0;
                // F1 asks the focused control for its help unless the program
                // bound the key itself (the login help).
                if (ev.event == xbeP_Keyboard && code == xbeK_F1 && !SetAppEvent(xbeK_F1)) {
                    ev.event = xbeP_HelpRequest;
                    ev.mp1 = {};
                    ev.key.reset();
                } else {
                    gCurrentKey.obj = ev.obj;
                    gCurrentKey.code = code;
                    gCurrentKey.receiver = ev.receiver;
                    gCurrentKey.key = ev.key;
                }
            }
            mp1 = ev.mp1;
            mp2 = ev.mp2;
            obj = ev.obj;
            {
                std::lock_guard lock(gMu);
                LastEvent& last = gLast[ThreadId()];
                last.event = ev.event;
                last.mp1 = ev.mp1;
                last.mp2 = ev.mp2;
                last.obj = ev.obj;
            }
            return ev.event;
        }
        if (runTimerIfDue()) continue;
        if (deadline.hasExpired()) return xbe_None;
        // A timer may fire a little before the deadline; without a new one
        // the wait below would never end.
        if (waker && !waker->isActive()) waker->start(int(std::max<qint64>(1, deadline.remainingTime())));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

void PostAppEvent(int nEvent, const xb::Value& mp1, const xb::Value& mp2, XbpWindow* obj) {
    detail::QueuedEvent ev;
    ev.event = nEvent;
    ev.mp1 = mp1;
    ev.mp2 = mp2;
    ev.obj = obj;
    detail::enqueue(std::move(ev));
}

void setEventWorkspace(XbpWindow* top, dbe::Workspace* ws) {
    if (!top) return;
    if (ws)
        gEventWorkspaces[top] = ws;
    else
        gEventWorkspaces.erase(top);
}

dbe::Workspace* eventWorkspace(const XbpWindow* w) {
    // Up the parents, then on through the owner of each top-level window.
    for (int guard = 0; w && guard < 64 && isLive(w); ++guard) {
        auto it = gEventWorkspaces.find(w);
        if (it != gEventWorkspaces.end()) return it->second;
        w = w->parent() && !w->parent()->isDesktop() ? w->parent() : w->owner();
    }
    return nullptr;
}

namespace {
bool inAppWindowFamily(const XbpWindow* w) {
    const XbpWindow* app = SetAppWindow();
    for (int guard = 0; w && app && guard < 64 && isLive(w); ++guard) {
        if (w == app) return true;
        w = w->parent() && !w->parent()->isDesktop() ? w->parent() : w->owner();
    }
    return false;
}
}  // namespace

bool isForwardedKey(int nKey) {
    switch (nKey) {
        case 6: case 14: case 15: case 16: case 19: case 65570: return true;
        default: return false;
    }
}

void forwardDialogKey(XbpWindow* obj, int nEvent, const xb::Value& mp1) {
    if (nEvent != xbeP_Keyboard || !mp1.isNum() || !isForwardedKey(int(mp1.num()))) return;
    // A dialog's own key reaches it directly; a dialog gets no second copy.
    if (!obj || !isLive(obj) || dynamic_cast<XbpDialog*>(obj)) return;
    if (XbpDialog* dlg = parentDialog(obj)) PostAppEvent(xbeP_Keyboard, mp1, xb::Value(), dlg);
}

void HandleEvent(XbpWindow* obj, int nEvent, const xb::Value& mp1, const xb::Value& mp2) {
    if (!obj || !isLive(obj)) return;
    // An event taken from the queue is a new one. A window's key handler may
    // run a dialog's loop while its key is still passed on (F5 from a focused
    // button): the keys typed in that dialog must reach its controls.
    struct FreshEvent {
        int bubbling = std::exchange(gBubbling, 0);
        ~FreshEvent() { gBubbling = bubbling; }
    } fresh;
    const HandlerScope running;
    if (!gEventWorkspaces.empty()) {
        if (dbe::Workspace* ws = eventWorkspace(obj)) {
            WorkspaceScope scope(ws);
            obj->handleEvent(nEvent, mp1, mp2);
            return;
        }
        if (inAppWindowFamily(obj)) {
            WorkspaceScope scope(nullptr);
            obj->handleEvent(nEvent, mp1, mp2);
            return;
        }
    }
    obj->handleEvent(nEvent, mp1, mp2);
}

int LastAppEvent(xb::Value& mp1, xb::Value& mp2, XbpWindow*& obj, int threadId) {
    std::lock_guard lock(gMu);
    auto it = gLast.find(threadId == 0 ? ThreadId() : threadId);
    if (it == gLast.end()) {
        mp1 = mp2 = {};
        obj = nullptr;
        return xbe_None;
    }
    mp1 = it->second.mp1;
    mp2 = it->second.mp2;
    obj = it->second.obj;
    return it->second.event;
}

size_t pendingAppEvents() {
    std::lock_guard lock(gMu);
    return gQueue.size();
}

AppEventBlock SetAppEvent(int nKey) {
    std::lock_guard lock(gMu);
    auto it = gKeyHandlers.find(nKey);
    return it == gKeyHandlers.end() ? AppEventBlock{} : it->second;
}

AppEventBlock SetAppEvent(int nKey, AppEventBlock block) {
    std::lock_guard lock(gMu);
    AppEventBlock old;
    auto it = gKeyHandlers.find(nKey);
    if (it != gKeyHandlers.end()) old = std::move(it->second);
    if (block)
        gKeyHandlers[nKey] = std::move(block);
    else if (it != gKeyHandlers.end())
        gKeyHandlers.erase(it);
    return old;
}

// ---- Application window, focus, desktop, timer ---------------------------------------------
XbpWindow* SetAppWindow() {
    std::lock_guard lock(gMu);
    return gAppWindow;
}

XbpWindow* SetAppWindow(XbpWindow* w) {
    std::lock_guard lock(gMu);
    XbpWindow* old = gAppWindow;
    gAppWindow = w;
    return old;
}

XbpWindow* SetAppFocus() {
    return onGui([]() -> XbpWindow* {
        XbpWindow* x = XbpWindow::fromWidget(QApplication::focusWidget());
        return x && isLive(x) ? x : nullptr;
    });
}

XbpWindow* SetAppFocus(XbpWindow* w) {
    return onGui([w]() -> XbpWindow* {
        XbpWindow* old = XbpWindow::fromWidget(QApplication::focusWidget());
        if (w && isLive(w) && w->widget()) {
            QWidget* target = w->widget();
            if (QWidget* proxy = target->focusProxy()) target = proxy;
            QWidget* top = target->window();
            if (!top->isActiveWindow()) {
                top->activateWindow();
                // The window system answers later; the program asks for the
                // focus at once (a field's check moves it back and reads it).
                QT_WARNING_PUSH
                QT_WARNING_DISABLE_DEPRECATED
                if (!top->isActiveWindow()) QApplication::setActiveWindow(top);
                QT_WARNING_POP
            }
            // A button draws its focus frame only in a window marked for
            // keyboard focus; the program's own move must show as a Tab does.
            if (qobject_cast<QAbstractButton*>(target)) top->setAttribute(Qt::WA_KeyboardFocusChange);
            target->setFocus(Qt::OtherFocusReason);
            target->update();
        }
        return old && isLive(old) ? old : nullptr;
    });
}

XbpWindow* AppDesktop() {
    static XbpDesktopWindow* desktop = new XbpDesktopWindow;  // lives as long as the program
    return desktop;
}

std::function<void()> SetTimerEvent(int nHundredths, std::function<void()> block) {
    return onGui([&]() -> std::function<void()> {
        ensureApplication();
        auto old = gTimer.block;
        if (!gTimer.timer) {
            gTimer.timer = new QTimer(qApp);
            QObject::connect(gTimer.timer, &QTimer::timeout, [] { gTimer.due = true; });
        }
        gTimer.timer->stop();
        gTimer.due = false;
        if (nHundredths > 0 && block) {
            gTimer.block = std::move(block);
            gTimer.timer->start(nHundredths * 10);
        } else {
            gTimer.block = {};
        }
        return old;
    });
}

bool isLive(const XbpWindow* obj) {
    if (!obj) return false;
    std::lock_guard lock(gMu);
    return gLive.count(obj) > 0;
}

// ---- Timed windows ----------------------------------------------------------------------------
class InputWatch::Filter : public QObject {
public:
    explicit Filter(QWidget* top) : top_(top) {}
    bool touched = false;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (touched || !top_ || !o->isWidgetType() || static_cast<QWidget*>(o)->window() != top_) return false;
        switch (e->type()) {
        case QEvent::KeyPress: case QEvent::MouseButtonPress: case QEvent::MouseButtonDblClick:
            touched = true;
            break;
        case QEvent::FocusIn:
            switch (static_cast<QFocusEvent*>(e)->reason()) {
            case Qt::MouseFocusReason: case Qt::TabFocusReason: case Qt::BacktabFocusReason:
            case Qt::ShortcutFocusReason:
                touched = true;
                break;
            default:
                break;  // the program's own moves and the window's activation
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QPointer<QWidget> top_;
};

InputWatch::InputWatch(XbpWindow* top) : filter_(nullptr) {
    onGui([&] {
        ensureApplication();
        QWidget* w = top && isLive(top) && top->widget() ? top->widget()->window() : nullptr;
        filter_ = new Filter(w);
        qApp->installEventFilter(filter_);  // the latest filter sees the events first
    });
}

InputWatch::~InputWatch() {
    onGui([&] {
        if (qApp) qApp->removeEventFilter(filter_);
        delete filter_;
    });
}

bool InputWatch::touched() {
    return onGui([&] {
        if (!filter_->touched) QCoreApplication::processEvents(QEventLoop::AllEvents);
        return filter_->touched;
    });
}

void guardStrayInput(double seconds) {
    onGui([&] {
        gStray.on = true;
        gStray.quietMs = qint64(seconds * 1000);
        gStray.since.start();
        gStray.sinceClock = xb::clock().secondsSinceMidnight();
        gStray.windows.clear();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) gStray.windows.emplace_back(w);
    });
}

bool strayInputGuarded() {
    return onGui([] { return strayGuardActive(); });
}

}  // namespace pyx::gui

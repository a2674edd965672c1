#pragma once
// The state of the application and its event queue, shared by the parts of
// the layer's application code (internal): the queue and the records are also
// reached from workers; the rest belongs to the GUI thread.
#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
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
#include "platform/gui/app.h"
#include "platform/gui/dialog.h"
#include "platform/gui/help.h"
#include "platform/gui/keys.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/style.h"
#include "platform/gui/window_p.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/runtime.h"

namespace pyx::gui::appstate {

// ---- Shared state; the queue and the records are also reached from workers ----
inline std::mutex gMu;
inline std::deque<detail::QueuedEvent> gQueue;
struct LastEvent {
    int event = 0;
    xb::Value mp1, mp2;
    XbpWindow* obj = nullptr;
};
inline std::map<int, LastEvent> gLast;      // by thread id
inline std::set<const XbpWindow*> gLive;
inline std::map<int, AppEventBlock> gKeyHandlers;
inline XbpWindow* gAppWindow = nullptr;
inline std::vector<XbpWindow*> gModal;     // application-modal windows, innermost last (GUI thread)

// GUI thread only.
inline XbpWindow* gLastFocus = nullptr;     // the window the last focus-in event was for
// Controls whose focus went to a box in front, innermost last: they have not
// been left, and taking the focus back from the box is no new entry.
inline std::vector<XbpWindow*> gHeldFocus;
inline struct CurrentKey {
    XbpWindow* obj = nullptr;
    int code = 0;
    QPointer<QWidget> receiver;
    std::shared_ptr<QKeyEvent> key;
} gCurrentKey;
inline int gDelivering = 0;
inline int gBubbling = 0;

inline struct Timer {
    QTimer* timer = nullptr;
    std::function<void()> block;
    bool due = false;
    bool running = false;
} gTimer;

inline std::atomic<int> gThreadCounter{0};
inline thread_local int tThreadId = 0;

inline void wakeGui() {
    if (auto* app = QCoreApplication::instance())
        if (auto* disp = QAbstractEventDispatcher::instance(app->thread())) disp->wakeUp();
}

inline bool popEvent(detail::QueuedEvent& out) {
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

inline std::map<const XbpWindow*, dbe::Workspace*> gEventWorkspaces;  // GUI thread only
inline int gHandlers = 0;  // handlers, timer blocks and posted calls running (GUI thread only)

inline bool runTimerIfDue() {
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

inline Point toolkitPos(XbpWindow* x, QWidget* w, QPointF local) {
    QWidget* main = x->widget();
    QPoint p = local.toPoint();
    if (w != main && main) p = w->mapTo(main, p);
    int h = main ? main->height() : 0;
    return {p.x(), h - 1 - p.y()};
}

// Qt hands a mouse event that a widget leaves alone on to its parent as a
// copy; the toolkit reports it once, for the window under the pointer.
inline bool repeatedMouseEvent(const QEvent* e) {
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
inline bool isMessageBox(QWidget* top) {
    if (!top) return false;
    if (qobject_cast<QMessageBox*>(top)) return true;
    // The help window too: asked for over a field, it must not count as the
    // field being left, or the field's check pulls the focus back from it.
    if (top->property(kHelpWindowProperty).toBool()) return true;
    auto* d = dynamic_cast<XbpDialog*>(XbpWindow::fromWidget(top));
    return d && d->messageBox;
}

// True when input to w is refused because another window is application-modal.
inline bool blockedByModal(QWidget* w) {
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
inline struct StrayGuard {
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
inline double clockElapsed() {
    const double d = xb::clock().secondsSinceMidnight() - gStray.sinceClock;
    return d < 0 ? 1e9 : d;
}

inline void restartStrayGuard() {
    gStray.since.restart();
    gStray.sinceClock = xb::clock().secondsSinceMidnight();
}

inline bool strayGuardActive() {
    if (gStray.on && (gStray.since.elapsed() >= gStray.quietMs || clockElapsed() * 1000 >= double(gStray.quietMs))) {
        // The releases of presses dropped are still dropped.
        gStray.on = false;
        gStray.windows.clear();
    }
    return gStray.on;
}

inline bool guardedWindow(QWidget* w) {
    QWidget* top = w->window();
    for (const QPointer<QWidget>& p : gStray.windows)
        if (p == top) return true;
    return false;
}

// True when the event is input left over for a timed window that closed
// itself: it is dropped.
inline bool strayInput(QObject* o, QEvent* e) {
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
    probeReport("guard", {"dropped"});
    return true;
}

}  // namespace pyx::gui::appstate

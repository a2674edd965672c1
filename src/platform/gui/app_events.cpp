// The application's events: waiting for one, posting, dispatching, key handlers.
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
#include "platform/gui/app_state.h"
#include "platform/gui/dialog.h"
#include "platform/gui/help.h"
#include "platform/gui/keys.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/style.h"
#include "platform/gui/window_p.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/runtime.h"

namespace pyx::gui {

using namespace appstate;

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

}  // namespace pyx::gui

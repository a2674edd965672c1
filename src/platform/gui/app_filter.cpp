// The application's event filter: Qt's input turned into toolkit events, stray input after a timed window dropped.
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

namespace {

// Turns Qt's input, focus and window events into the program's queued events before the widgets
// see them. An event passes the stray-input guard, the choice of types, the search for its
// XbpWindow, the modal check and the test for repeated mouse events, in that order, before it is
// queued. Key presses are held back from the widget and wait in the queue with a copy of the Qt
// event, while mouse and focus events are queued and still go on to Qt. gLastFocus and gHeldFocus
// carry the focus state from one event to the next, and installFilter sets up the one instance on
// the application.
class EventFilter : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        // Runs before the types are sorted out, because the guard also takes ShortcutOverride,
        // which the list below lets pass. It still runs once the guard is off while a dropped
        // press waits for its release.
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
        // A filter on the application also sees events for objects that are no widgets; the cast
        // below needs this check.
        if (!o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        XbpWindow* x = XbpWindow::fromWidget(w);
        if (!x || x->status() != XBP_STAT_CREATE) return false;
        // Qt's own dialogs (file dialogs, the report previews) owned by a
        // toolkit window keep their input: their loop is not the program's.
        if (qobject_cast<QDialog*>(w->window()) && x->widget() && x->widget()->window() != w->window()) return false;
        // A toolkit window can hold inner Qt widgets that lead to the same x. Enter, leave, close
        // and geometry count only for its main widget, or they would be reported for the inner
        // parts too.
        const bool main = x->widget() == w;

        switch (e->type()) {
        case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick: case QEvent::Wheel:
        case QEvent::Close:
            // Refused input reaches neither the queue nor the widget, and an ignored Close leaves
            // the window open. Mouse moves and focus changes are not held back here.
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
            // Must be called just once per event: it remembers the event it was given, so a second
            // call would take the same event for a repeat. The parent's copy still goes on to Qt,
            // only unreported.
            if (repeatedMouseEvent(e)) return false;
            break;
        default:
            break;
        }

        switch (e->type()) {
        case QEvent::KeyPress: {
            // A key being handed to its widget comes through this filter again; without this it
            // would be queued anew and never arrive.
            if (gDelivering) return false;
            auto* k = static_cast<QKeyEvent*>(e);
            int code = keyCodeOf(*k);
            if (code == 0) return !k->text().isEmpty();  // a character the program cannot hold
            detail::QueuedEvent ev;
            ev.event = xbeP_Keyboard;
            ev.mp1 = code;
            ev.obj = x;
            ev.receiver = w;
            // Qt's event is gone once its dispatch ends, so the queue keeps a clone. AppEvent may
            // still change the receiver to the control focused when the key is taken.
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
            // Positions count upwards from the bottom of the main widget: at a height of 100, Qt's
            // y of 10 becomes 100 - 1 - 10 = 89.
            xb::Value pos = toValue(toolkitPos(x, w, m->position()));
            const bool left = m->button() == Qt::LeftButton, right = m->button() == Qt::RightButton;
            if (!left && !right) return false;
            if (e->type() == QEvent::MouseButtonPress) {
                detail::Access::queue(x, left ? xbeM_LbDown : xbeM_RbDown, pos, {});
            } else if (e->type() == QEvent::MouseButtonDblClick) {
                // Qt sends this in place of the second press, so a left double click on one spot
                // gives down, up, click, double click, up, click.
                if (left) detail::Access::queue(x, xbeM_LbDblClick, pos, {});
            } else {
                detail::Access::queue(x, left ? xbeM_LbUp : xbeM_RbUp, pos, {});
                // The widget pressed gets the release even when the pointer has left it; only a
                // release inside makes a click. The test uses the widget's own coordinates, not
                // the converted ones.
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
            // Focus moving between inner widgets of one toolkit window is no new entry.
            if (gLastFocus != x) {
                gLastFocus = x;
                // x was never reported as left, so its return is not reported either. What was
                // held after it goes too: with A, B held, a return to B keeps A, and a return to A
                // empties the list.
                if (auto held = std::find(gHeldFocus.begin(), gHeldFocus.end(), x); held != gHeldFocus.end()) {
                    gHeldFocus.erase(held, gHeldFocus.end());
                    return false;
                }
                // The focus lands elsewhere than in a box: what waited behind
                // the boxes is left now.
                if (!isMessageBox(w->window()))
                    while (!gHeldFocus.empty()) {
                        // Innermost first, and ahead of the SetInputFocus below, so the program
                        // sees the old controls left before the new one is entered.
                        detail::Access::queue(gHeldFocus.back(), xbeP_KillInputFocus, {}, {});
                        gHeldFocus.pop_back();
                    }
                detail::Access::queue(x, xbeP_SetInputFocus, {}, {});
            }
            return false;
        case QEvent::FocusOut: {
            // Qt has already set the new focus widget when FocusOut arrives; null means that no
            // widget of the application has the focus.
            QWidget* to = QApplication::focusWidget();
            XbpWindow* now = XbpWindow::fromWidget(to);
            if (now != x && gLastFocus == x) {
                gLastFocus = nullptr;
                // A box that comes up in front does not leave the control: a
                // field's check would refuse and pull the focus back from it.
                if (!to) to = QApplication::activeWindow();
                // Only a box in another window holds the focus back; a move between controls
                // inside one box is an ordinary leave.
                if (to && to->window() != w->window() && isMessageBox(to->window()))
                    gHeldFocus.push_back(x);
                else
                    detail::Access::queue(x, xbeP_KillInputFocus, {}, {});
            }
            return false;
        }
        case QEvent::Close:
            if (main && x->isTopLevel()) {
                // The window stays open here: the request is queued and the program decides.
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

namespace detail {

void installFilter() {
    // Without an application nothing is done, and a later call can still install the filter; once
    // it is installed, further calls change nothing.
    if (gFilter || !qApp) return;
    gFilter = new EventFilter;
    // Qt accepts a filter only from the thread of the object it watches, so the move must come
    // before the install.
    gFilter->moveToThread(qApp->thread());
    qApp->installEventFilter(gFilter);
}

}  // namespace detail

}  // namespace pyx::gui

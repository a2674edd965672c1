// The application window, the focus, the desktop and the timer.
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

// The desktop: parent of every top-level window; it has no widget.
class XbpDesktopWindow : public XbpWindow {
public:
    XbpDesktopWindow() { detail::Access::markDesktop(this); }
    std::string className() const override { return "XbpDesktop"; }
};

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

}  // namespace pyx::gui

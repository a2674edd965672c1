// Timed windows: input watched, and stray input guarded after they close themselves.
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

// ---- Timed windows ----------------------------------------------------------------------------
class InputWatch::Filter : public QObject {
public:
    explicit Filter(QWidget* top) : top_(top) {}
    // Once set it stays set; the filter then skips its checks.
    bool touched = false;
    bool eventFilter(QObject* o, QEvent* e) override {
        // With no window to watch, or after it is destroyed, nothing counts as a touch. Input to
        // other windows does not count either.
        if (touched || !top_ || !o->isWidgetType() || static_cast<QWidget*>(o)->window() != top_) return false;
        switch (e->type()) {
        // Releases, moves and the wheel are left out: letting go of a key held since before the
        // window came up is no touch.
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
        // The filter only watches; the event goes on to the other filters and the widget.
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
        // This order matters: EventFilter swallows key presses, and a filter called after it would
        // not see them.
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
        // Input may still wait in Qt's own queue, so it is dispatched before the answer is given.
        // The call does not wait for new events, but other handlers can run inside it.
        if (!filter_->touched) QCoreApplication::processEvents(QEventLoop::AllEvents);
        return filter_->touched;
    });
}

void guardStrayInput(double seconds) {
    onGui([&] {
        gStray.on = true;
        // 1.5 seconds become 1500 ms. Each press dropped starts the period again; with 0 the guard
        // is over at its first check.
        gStray.quietMs = qint64(seconds * 1000);
        gStray.since.start();
        // Both clocks are started together, and the guard ends as soon as either has run the full
        // time.
        gStray.sinceClock = xb::clock().secondsSinceMidnight();
        gStray.windows.clear();
        // Only windows visible now are guarded; one opened later takes its input at once.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) gStray.windows.emplace_back(w);
        if (!detail::probing()) return;
        // The guard ends when the next input comes: a test over X is told
        // at once, so that its next key is not sent into the guard.
        probeReport("guard", {"on"});
        // One timer serves all calls. It belongs to the application, and the QPointer turns null
        // if it is destroyed.
        static QPointer<QTimer> watch;
        if (!watch) {
            watch = new QTimer(qApp);
            watch->setInterval(50);
            QObject::connect(watch, &QTimer::timeout, [] {
                // The check itself switches an expired guard off, so polling it is enough to end
                // the guard without any input.
                if (strayGuardActive()) return;
                watch->stop();
                probeReport("guard", {"off"});
            });
        }
        watch->start();
    });
}

bool strayInputGuarded() {
    // Asking can also end the guard, which is why it runs on the GUI thread that owns gStray.
    return onGui([] { return strayGuardActive(); });
}

}  // namespace pyx::gui

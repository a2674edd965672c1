// The application of the toolkit layer: Qt set up, work carried to the GUI thread, the layer's detail helpers.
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

// ---- detail ---------------------------------------------------------------------
namespace detail {

// The lock ends before wakeGui, so a GUI thread that wakes at once does not find gMu still held by
// this call.
void enqueue(QueuedEvent ev) {
    {
        std::lock_guard lock(gMu);
        gQueue.push_back(std::move(ev));
    }
    wakeGui();
}

// Merges pointer moves, but only with the newest queue entry, so a move never jumps over a click
// or key queued in between. Moves to (1,1) and (2,2), a click, then a move to (3,3) leave three
// entries: move (2,2), click, move (3,3).
void enqueueMotion(XbpWindow* obj, const xb::Value& pos) {
    {
        std::lock_guard lock(gMu);
        if (!gQueue.empty() && gQueue.back().event == xbeM_Motion && gQueue.back().obj == obj) {
            gQueue.back().mp1 = pos;
            // No wake here: the entry being updated already woke the GUI thread when it was
            // queued.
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

// Clears the window's pointer out of the shared state, so nothing later hands out a dangling
// target. The last-event records stay and lose only their target, so the event numbers and
// parameters can still be asked for.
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

// Narrower than forget: pending events and the held key go, while focus, modal and
// application-window entries stay.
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
    // forget locks gMu itself, which is why the block above releases it first.
    forget(obj);
}

void setAppModal(XbpWindow* w, bool on) {
    // Removing first keeps a window in the list at most once; switching on again moves it to the
    // back.
    gModal.erase(std::remove(gModal.begin(), gModal.end(), w), gModal.end());
    if (on) gModal.push_back(w);
}

// A counter rather than a flag, so a nested guard that ends does not clear the state of the outer
// one.
bool delivering() { return gDelivering > 0; }
DeliverGuard::DeliverGuard() { ++gDelivering; }
DeliverGuard::~DeliverGuard() { --gDelivering; }
bool bubbling() { return gBubbling > 0; }
BubbleGuard::BubbleGuard() { ++gBubbling; }
BubbleGuard::~BubbleGuard() { --gBubbling; }

// Hands over the held key press at most once: a match on window and code moves the event out and
// clears the record, so a second call for the same key returns false. On a mismatch the outputs
// stay untouched.
bool takeCurrentKey(XbpWindow* obj, int code, QPointer<QWidget>& receiver, std::shared_ptr<QKeyEvent>& key) {
    if (!gCurrentKey.key || gCurrentKey.obj != obj || gCurrentKey.code != code) return false;
    receiver = gCurrentKey.receiver;
    key = std::move(gCurrentKey.key);
    gCurrentKey = {};
    return true;
}

int screenHeight() {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return 0;
    QRect g = s->geometry();
    // One past the last pixel row: top 0 and height 1080 give 1080, where QRect::bottom() would
    // give 1079.
    return g.top() + g.height();
}

QString qt(std::string_view cp850) { return QString::fromStdString(xb::cp850ToUtf8(cp850)); }
std::string cp(const QString& s) { return xb::utf8ToCp850(s.toStdString()); }

// Turns the toolkit's "~" mnemonic mark into Qt's "&" and doubles a literal "&" so that Qt shows
// it: "~Save & Exit" becomes "&Save && Exit".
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
    // Set before the work starts, so the filter, the probe and the quit connection are installed
    // only once.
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
        // QApplication keeps a reference to argc and uses argv for as long as it lives, hence
        // static storage.
        static int argc = 1;
        static char name[] = "PYX32";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Any thread may ask for the application, but the setup touches style and fonts and so runs
    // only on the GUI thread. The cast gives null when the existing instance is a plain
    // QCoreApplication.
    if (app && isGuiThread()) setUpToolkit();
    return app;
}

QApplication* initApplication(int& argc, char** argv) {
    // argc is passed on by reference, so the caller's argc and argv must outlive the application.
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
        // The old translation goes before the new one is tried, so an empty code or a failed load
        // leaves Qt's English texts.
        if (installed) {
            QCoreApplication::removeTranslator(installed);
            delete installed;
            installed = nullptr;
        }
        // "DE" gives the name "qtbase_de".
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
    // Without an application every thread counts as the GUI thread, so runOnGuiThread and onGui
    // then run their work directly.
    return !app || QThread::currentThread() == app->thread();
}

void runOnGuiThread(const std::function<void()>& fn) {
    // Needed as well as quick: a blocking queued call to the caller's own thread would deadlock.
    if (isGuiThread()) {
        fn();
        return;
    }
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            // An exception must not escape into Qt's event loop. It is kept here and thrown again
            // in the waiting caller; capturing locals by reference works because the caller blocks
            // until this is done.
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error) std::rethrow_exception(error);
}

// With an application the work is queued even when called on the GUI thread, so it never runs
// inside the call. Without one it runs at once on the calling thread.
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
            // Declared last and so destroyed first: whatever fn captured is released while the
            // workspace and the handler count are still in place.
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
    // Both kinds of queued call reach the application object as MetaCall events, so this filter
    // runs them and leaves its other posted events waiting.
    QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
}

int ThreadId() {
    // 0 means not numbered yet, so the counter moves only on a thread's first call and later calls
    // return the same number.
    if (tThreadId == 0) tThreadId = ++gThreadCounter;
    return tThreadId;
}

}  // namespace pyx::gui

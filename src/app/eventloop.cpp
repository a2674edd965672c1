/*
 * Takes GUI events one at a time and routes each to its window first, then to program-wide
 * handling of quit, keys and kNewUserEvent. Other parts plug in through callbacks set beforehand;
 * an unset one is skipped. The mutex covers only storing and copying them, so a callback may
 * itself call the setters without deadlock.
 */
#include "app/eventloop.h"

#include <mutex>

#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/gui/dialog.h"
#include "records/progend.h"

namespace pyx::app {

namespace {
std::mutex gMu;
EventLoopServices gServices;
EndWindowsBeneath gEndBeneath;

constexpr int kQuit = 1048633;
constexpr int kKeyboard = 1048580;
}  // namespace

bool isForwardedKey(int nKey) { return gui::isForwardedKey(nKey); }

void setEventLoopServices(EventLoopServices services) {
    std::lock_guard lock(gMu);
    gServices = std::move(services);
}

EventLoopServices eventLoopServices() {
    std::lock_guard lock(gMu);
    return gServices;
}

bool dispatchEvent(int nEvent, const xb::Value& mp1, const xb::Value& mp2, gui::XbpWindow* obj) {
    gui::HandleEvent(obj, nEvent, mp1, mp2);
    switch (nEvent) {
        case kQuit:
            QVEnde(xb::Value(true));
            return false;
        case kKeyboard: {
            const int nKey = int(mp1.num());
            // A forwarded key goes to the dialog alone; a handler set for it through SetAppEvent
            // is not looked up.
            if (isForwardedKey(nKey)) {
                // The dialog's own keyboard action sees the key also while the
                // focus is on one of its controls.
                gui::forwardDialogKey(obj, kKeyboard, mp1);
            } else if (gui::AppEventBlock handler = gui::SetAppEvent(nKey)) {
                const gui::HandlerScope running;
                handler(nKey, mp2, obj);
            }
            return true;
        }
        case kNewUserEvent: {
            const EventLoopServices s = eventLoopServices();
            if (s.rebuildToolbar) s.rebuildToolbar();
            if (s.restartMessageCheck) s.restartMessageCheck();
            return true;
        }
        default:
            return true;
    }
}

// Has no exit of its own and ignores the result of dispatchEvent, so ending the program rests on
// QVEnde.
void eventLoop() {
    for (;;) {
        xb::Value mp1, mp2;
        gui::XbpWindow* obj = nullptr;
        const int nEvent = gui::AppEvent(mp1, mp2, obj);
        dispatchEvent(nEvent, mp1, mp2, obj);
    }
}

void setEndWindowsBeneath(EndWindowsBeneath hook) {
    std::lock_guard lock(gMu);
    gEndBeneath = std::move(hook);
}

// When the hook returns true, this returns at once and the end is left to the close event its
// callback posts. The callback keeps the bare pointer, so main must outlive it.
void closeAfterLogin(gui::XbpWindow* main) {
    EndWindowsBeneath hook;
    {
        std::lock_guard lock(gMu);
        hook = gEndBeneath;
    }
    // The end closes the tables under the loops of those windows and waits
    // for their thread, which waits for them: they end first.
    if (hook && hook([main] { gui::PostAppEvent(gui::xbeP_Close, {}, {}, main); })) return;
    if (main) main->hide();
    QVEnde(xb::Value(true));
}

}  // namespace pyx::app

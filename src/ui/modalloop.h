#pragma once
// The event loop of a modal window. A dialog says what it does with each
// event and what ends it; waiting, handing the event to its target and the
// hook through which tests drive the window live here. Header-only, so that
// the message boxes below this layer use it too.
#include <functional>
#include <map>
#include <mutex>
#include <typeindex>
#include <typeinfo>

#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/xbase/value.h"

namespace pyx {

// One event as the loop took it from the queue.
struct ModalEvent {
    int n = gui::xbe_None;
    xb::Value mp1, mp2;
    gui::XbpWindow* obj = nullptr;

    bool none() const { return n == gui::xbe_None; }
    bool is(int event) const { return n == event; }
    // A keyboard event with a key code in mp1.
    bool isKeyboard() const { return n == gui::xbeP_Keyboard && mp1.isNum(); }
    // The key of a keyboard event; 0 for any other event.
    int key() const { return isKeyboard() ? int(mp1.num()) : 0; }
    bool isKey(int code) const { return isKeyboard() && int(mp1.num()) == code; }
    // The close event of window w itself (not of a message box or preview).
    bool closes(const gui::XbpWindow* w) const { return n == gui::xbeP_Close && obj == w; }
    // Hands the event to its target.
    void handle() { gui::HandleEvent(obj, n, mp1, mp2); }
};

// The next event; timeout in hundredths of a second, 0: until one comes.
inline ModalEvent nextModalEvent(int timeout) {
    ModalEvent ev;
    ev.n = gui::AppEvent(ev.mp1, ev.mp2, ev.obj, timeout);
    return ev;
}

// Waits for an event, hands it to its target, then asks goOn whether to wait
// for the next. After a wait that brought nothing goOn sees an event of
// xbe_None.
inline void runModal(int timeout, const std::function<bool(ModalEvent&)>& goOn) {
    for (;;) {
        ModalEvent ev = nextModalEvent(timeout);
        if (!ev.none()) ev.handle();
        if (!goOn(ev)) break;
    }
}

// The same for a loop that must see each event before its target does:
// step hands it on itself (ev.handle()), or keeps it back, and says whether
// to wait for the next.
inline void runModalEvents(int timeout, const std::function<bool(ModalEvent&)>& step) {
    for (;;) {
        ModalEvent ev = nextModalEvent(timeout);
        if (!step(ev)) break;
    }
}

namespace detail {
using ModalHook = std::function<void(gui::XbpWindow&)>;

// Tests set hooks from their own thread while the GUI thread reads them.
struct ModalHooks {
    std::mutex mu;
    std::map<std::type_index, ModalHook> byClass;
};
inline ModalHooks& modalHooks() {
    static auto* hooks = new ModalHooks;  // never destroyed: a test thread may still set one at exit
    return *hooks;
}

inline void setModalHook(std::type_index window, ModalHook hook) {
    ModalHooks& h = modalHooks();
    std::lock_guard lock(h.mu);
    if (hook)
        h.byClass[window] = std::move(hook);
    else
        h.byClass.erase(window);
}

inline ModalHook modalHook(std::type_index window) {
    ModalHooks& h = modalHooks();
    std::lock_guard lock(h.mu);
    auto it = h.byClass.find(window);
    return it == h.byClass.end() ? ModalHook{} : it->second;
}
}  // namespace detail

// Tests: hook runs with each window of class W as its loop starts (one hook
// per class; an empty one removes it).
template <class W>
void setModalHook(std::function<void(W&)> hook) {
    detail::ModalHook any;
    if (hook) any = [hook = std::move(hook)](gui::XbpWindow& w) { hook(static_cast<W&>(w)); };
    detail::setModalHook(typeid(W), std::move(any));
}

// Runs the hook set for class W, if any, on window w: each dialog calls it
// once it is shown and ready, just before its loop.
template <class W>
void runModalHook(W& w) {
    if (detail::ModalHook hook = detail::modalHook(typeid(W))) hook(w);
}

}  // namespace pyx

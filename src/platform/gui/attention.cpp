#include "platform/gui/attention.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/gui/app.h"
#include "platform/gui/window.h"

namespace pyx::gui {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kQuiet = std::chrono::milliseconds(700);   // no key, no button for this long
constexpr auto kLongest = std::chrono::seconds(30);       // the message waits no longer
constexpr int kPollMs = 40;                                // shorter than a key stroke

xcb_connection_t* x11() {
    auto* x = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x ? x->connection() : nullptr;
}

xcb_window_t rootOf(xcb_connection_t* c) {
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return s ? s->root : XCB_NONE;
}

// Whether any key or mouse button is down now, in any program.
bool inputHeld(xcb_connection_t* c) {
    bool held = false;
    if (xcb_query_keymap_reply_t* k = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr)) {
        for (uint8_t b : k->keys) held = held || b != 0;
        std::free(k);
    }
    constexpr uint16_t buttons = XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 | XCB_KEY_BUT_MASK_BUTTON_3 |
                                 XCB_KEY_BUT_MASK_BUTTON_4 | XCB_KEY_BUT_MASK_BUTTON_5;
    if (xcb_query_pointer_reply_t* p = xcb_query_pointer_reply(c, xcb_query_pointer(c, rootOf(c)), nullptr)) {
        held = held || (p->mask & buttons) != 0;
        std::free(p);
    }
    return held;
}

// Runs the events, asking done every intervalMs, until it says so.
void runEventsUntil(int intervalMs, const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(intervalMs);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done()) loop.quit();
    });
    poll.start();
    loop.exec();
}

// Runs the events until the user has held nothing for a moment.
void waitForQuietInput(xcb_connection_t* c) {
    const auto until = Clock::now() + kLongest;
    auto quietSince = Clock::now();
    runEventsUntil(kPollMs, [&] {
        const auto now = Clock::now();
        if (inputHeld(c)) quietSince = now;
        return now - quietSince >= kQuiet || now >= until;
    });
}

void waitUntilShown(QWidget* top) {
    const auto until = Clock::now() + std::chrono::seconds(2);
    runEventsUntil(20, [&] {
        QWindow* h = top->windowHandle();
        return (h && h->isExposed()) || Clock::now() >= until;
    });
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_atom_t a = XCB_NONE;
    if (xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr)) {
        a = r->atom;
        std::free(r);
    }
    return a;
}

// The server's time now: the time of a property change on a window of a
// connection of our own (the program's connection hands its events to Qt).
xcb_timestamp_t serverTime(xcb_connection_t* c) {
    const xcb_window_t root = rootOf(c);
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t name = atom(c, "WM_NAME");
    xcb_change_property(c, XCB_PROP_MODE_APPEND, w, name, XCB_ATOM_STRING, 8, 0, "");
    xcb_flush(c);
    xcb_timestamp_t t = XCB_CURRENT_TIME;
    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
        const bool done = (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
        if (done) t = reinterpret_cast<xcb_property_notify_event_t*>(e)->time;
        std::free(e);
        if (done) break;
    }
    xcb_destroy_window(c, w);
    return t;
}

// The activation request of the window manager standard: source 1 (an
// application), the time of the request, the program's active window.
void requestActivation(QWidget* top) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return;
    }
    xcb_client_message_event_t m;
    std::memset(&m, 0, sizeof m);
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = xcb_window_t(top->winId());
    m.type = atom(c, "_NET_ACTIVE_WINDOW");
    m.data.data32[0] = 1;
    m.data.data32[1] = serverTime(c);
    QWidget* current = QApplication::activeWindow();
    m.data.data32[2] = current && current != top ? xcb_window_t(current->winId()) : XCB_NONE;
    xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&m));
    xcb_flush(c);
    xcb_disconnect(c);
}

}  // namespace

void showUnasked(XbpWindow* w) {
    onGui([w] {
        xcb_connection_t* c = x11();
        if (c) waitForQuietInput(c);
        if (!w || !isLive(w)) return;
        w->show();
        QWidget* widget = w->widget();
        if (!c || !widget) return;
        QWidget* top = widget->window();
        top->raise();
        // The window manager takes a request only for a window it manages.
        waitUntilShown(top);
        requestActivation(top);
    });
}

}  // namespace pyx::gui

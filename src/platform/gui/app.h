#pragma once
// The application level of the toolkit: the pulled event queue, the
// application window and focus, the timer, the desktop, and calls carried out
// on the GUI thread.
//
// Every window lives on the GUI thread (the thread that made the Qt
// application). Qt's own events are turned into toolkit events and queued;
// the program takes them with AppEvent and hands each to its target with
// handleEvent, which runs the callback slots. Key presses on our windows are
// held back until then: a control processes a key when its event is handled,
// so a program can keep a key from a control, as the toolkit allows.
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/gui/constants.h"
#include "platform/gui/types.h"
#include "platform/xbase/value.h"

class QApplication;

namespace pyx::dbe {
class Workspace;
}

namespace pyx::gui {

class XbpWindow;

// ---- The Qt application ---------------------------------------------------------
// Makes the Qt application when there is none (tests, tools) and sets the
// toolkit up: style, default font, the event filter. Idempotent; call on the
// thread that is to be the GUI thread.
QApplication* ensureApplication();
// For the program's start: makes the application from the command line, sets
// the toolkit up and installs the run-time message hook, so run-time messages
// show as message boxes.
QApplication* initApplication(int& argc, char** argv);
// Routes run-time messages (xb::showMessage) to message boxes owned by the
// application window.
void installMessageHook();

// ---- The GUI thread ------------------------------------------------------------------
// Qt's own texts (file and print dialogs, standard buttons) in the language
// of the given code ("DE", "EN"): installs Qt's translation for it, replacing
// the one installed before. False when Qt has none (its English stays).
bool installQtTranslations(const std::string& code);

bool isGuiThread();
// Runs fn on the GUI thread and waits for it (at once when called there).
// The GUI thread carries such calls out whenever it waits for events; a GUI
// thread that itself waits for the caller without taking events blocks both.
void runOnGuiThread(const std::function<void()>& fn);
// Queues fn for the GUI thread and returns at once. It runs in the GUI
// thread's own table workspace, whatever workspace is current when it is taken.
void postToGuiThread(std::function<void()> fn);
// On the GUI thread: carries out the calls queued by runOnGuiThread and
// postToGuiThread now, without taking any event (for a wait on a worker that
// may itself wait for the GUI thread).
void runQueuedGuiCalls();
// How many event handlers (HandleEvent), timer blocks and posted calls run
// now on the GUI thread: 0 while it waits in its outermost loop. A worker's
// window that runs a loop of its own opens only then: over another window's
// loop it would take that loop's events.
int handlersRunning();
// Counts a handler the program calls itself, outside HandleEvent (a key's
// registered handler), while it lives. GUI thread.
class HandlerScope {
public:
    HandlerScope();
    ~HandlerScope();
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;
};
// runOnGuiThread with a result.
template <class F>
auto onGui(F&& f) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if (isGuiThread()) return f();
    if constexpr (std::is_void_v<R>) {
        runOnGuiThread([&] { f(); });
    } else {
        std::optional<R> r;
        runOnGuiThread([&] { r.emplace(f()); });
        return std::move(*r);
    }
}

// The toolkit's thread number of the calling thread: 1 for the first thread
// that asks (the program's main thread), then 2, 3, ... in order of asking.
int ThreadId();

// ---- Events ---------------------------------------------------------------------------
// Waits for the next event and returns its number with its parameters and
// target (nullptr for an event posted without one). timeout is in hundredths
// of a second; 0 waits without limit. Returns xbe_None when the time passed.
// Runs on the GUI thread only; nested calls (a modal loop inside a callback)
// are fine. While it waits, the timer of SetTimerEvent runs.
int AppEvent(xb::Value& mp1, xb::Value& mp2, XbpWindow*& obj, int timeout = 0);
// Queues an event for obj (or without a target); any thread.
void PostAppEvent(int nEvent, const xb::Value& mp1 = {}, const xb::Value& mp2 = {}, XbpWindow* obj = nullptr);
// obj->handleEvent(...), and nothing for a null target.
void HandleEvent(XbpWindow* obj, int nEvent, const xb::Value& mp1, const xb::Value& mp2);
// The keys a dialog acts on while one of its controls has the focus
// (Ctrl+F, N, O, P, S and PgDn): every event loop that takes the events of
// other windows hands them to the dialog that holds the control, once.
bool isForwardedKey(int nKey);
void forwardDialogKey(XbpWindow* obj, int nEvent, const xb::Value& mp1);
// A window that runs as if on a thread of its own: while an event of it, of
// its children or of a window it owns is handled, ws is the current table
// workspace; events of the application window's family run in the thread's
// own workspace. nullptr removes the window's workspace.
void setEventWorkspace(XbpWindow* top, dbe::Workspace* ws);
// The workspace the events of w run in (nullptr: none of its own).
dbe::Workspace* eventWorkspace(const XbpWindow* w);
// The most recent event taken by AppEvent on the thread threadId (0: the
// calling thread). Any thread may ask; the target may be gone by the time a
// worker looks at it, so check it with isLive() on the GUI thread.
int LastAppEvent(xb::Value& mp1, xb::Value& mp2, XbpWindow*& obj, int threadId = 0);
// Events waiting in the queue (for tests and diagnostics).
size_t pendingAppEvents();

// The program-wide handler of a key code (a registry the program's event
// loops consult).
using AppEventBlock = std::function<void(int nKey, const xb::Value& mp2, XbpWindow* obj)>;
AppEventBlock SetAppEvent(int nKey);                       // the handler, or an empty one
AppEventBlock SetAppEvent(int nKey, AppEventBlock block);  // an empty block removes; returns the previous

// ---- Application window, focus, desktop, timer -------------------------------------------
XbpWindow* SetAppWindow();                // the application window
XbpWindow* SetAppWindow(XbpWindow* w);    // sets it; returns the previous
XbpWindow* SetAppFocus();                 // the window that has the input focus
XbpWindow* SetAppFocus(XbpWindow* w);     // moves the focus there; returns the previous
XbpWindow* AppDesktop();                  // the desktop: parent of top-level windows

// Gives the focus back, when it ends, to the window that had it when it
// began (nothing happens when that window is gone meanwhile).
class FocusKeeper {
public:
    FocusKeeper() : w_(SetAppFocus()) {}
    ~FocusKeeper() {
        if (w_) SetAppFocus(w_);
    }
    FocusKeeper(const FocusKeeper&) = delete;
    FocusKeeper& operator=(const FocusKeeper&) = delete;

private:
    XbpWindow* w_;
};

// The timer of the GUI thread: block runs every nHundredths while the thread
// waits in AppEvent. 0 (or an empty block) switches it off; arming it again
// replaces it. A tick that comes while the block still runs (a modal loop in
// it) is dropped. Returns the previous block.
std::function<void()> SetTimerEvent(int nHundredths, std::function<void()> block = {});

// True while obj is an existing window object.
bool isLive(const XbpWindow* obj);

// ---- Timed windows -------------------------------------------------------------------
// Notes the user's hand on a top-level window: a mouse press, a key press or a
// focus change made with the mouse or the keyboard, in the window or in any
// widget inside it, as Qt delivers them (whatever control takes them, and
// before the program's queue sees them). A countdown holds on it.
class InputWatch {
public:
    explicit InputWatch(XbpWindow* top);
    ~InputWatch();
    InputWatch(const InputWatch&) = delete;
    InputWatch& operator=(const InputWatch&) = delete;
    // Takes the input Qt has waiting first, so that a key or click sent just
    // before the countdown ran out still counts.
    bool touched();

private:
    class Filter;
    Filter* filter_;
};

// A timed window closes itself: the keys and clicks the user meant for it
// must not act in the windows below it. Until the user has left the keyboard
// and the mouse alone for seconds, key presses and mouse presses that reach a
// window open at this moment are dropped (each one dropped starts the wait
// again); windows opened later get theirs. Call it after the timed window is
// gone.
void guardStrayInput(double seconds = 2.0);
// True while such a guard drops input (tests and diagnostics).
bool strayInputGuarded();

// Tells the focus probe (PYX_FOCUS_PROBE, for tests over X) of a step the
// program took beside moving the focus: the line "#<what>" and the fields,
// each after a tab (texts in the program's code page). A test waits for it
// instead of for the clock. Nothing without the probe.
void probeReport(std::string_view what, std::initializer_list<std::string_view> fields = {});

}  // namespace pyx::gui

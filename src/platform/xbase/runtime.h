#pragma once
// Run-time services: the caller stack for error boxes, the message hook the GUI
// fills in, and the injectable clock and sleeper.
#include <functional>
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace pyx::xb {

// ---- Caller names and lines -------------------------------------------------
// A function that should appear in "Parameterfehler " texts opens a scope:
//     PYX_FN("ZE_WRREC");
// and names the line of each call it makes with PYX_LINE() before calling.
class CallScope {
public:
    explicit CallScope(const char* name, int line = 0);
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
};
void setCallLine(int line);  // line of the call the current function is about to make
#define PYX_FN(name) ::pyx::xb::CallScope pyx_call_scope_(name, __LINE__)
#define PYX_LINE() ::pyx::xb::setCallLine(__LINE__)

// level 0: the innermost open scope, 1 its caller, ... Empty / 0 beyond the stack.
std::string procName(int level = 0);
int procLine(int level = 0);
// The three innermost callers as the error boxes show them: each name followed by
// its line right-aligned in 10, CR LF between. An inner name given here comes first.
std::string callerChain(const char* innerName = nullptr, int innerLine = 0);

// ---- Messages ------------------------------------------------------------
enum class MsgKind { Error, Info, Warning, Plain };
using MessageHook = std::function<void(MsgKind, const std::string& text, const std::string& title)>;
// The GUI installs a hook that shows a modal box; without one, messages go to stderr.
void setMessageHook(MessageHook hook);
void showMessage(MsgKind kind, const std::string& text, const std::string& title);

// ---- Clock ----------------------------------------------------------------
class Clock {
public:
    virtual ~Clock() = default;
    virtual double secondsSinceMidnight() = 0;  // with hundredths
    virtual Date today() = 0;
    virtual void sleepHundredths(int hundredths) = 0;
};
// The process clock (real unless a test installed another). Not owned.
Clock& clock();
void setClock(Clock* c);  // nullptr restores the real clock

}  // namespace pyx::xb

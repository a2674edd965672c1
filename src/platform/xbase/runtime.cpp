/*
 * Keeps a stack of open function scopes for each thread, hands messages to an installable hook and
 * supplies a replaceable clock. CallScope pushes a frame when it is built and pops it when it
 * ends; setCallLine updates the newest frame before a call, so procName, procLine and callerChain
 * can read the names and lines back from the innermost scope outwards. The hook and the clock are
 * shared by the whole process, the frames are not.
 */
#include "platform/xbase/runtime.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"

namespace pyx::xb {

namespace {
struct Frame {
    const char* name;
    int line;      // line where the scope opened
    int callLine;  // line of the call this frame is making
};
thread_local std::vector<Frame> tFrames;

std::mutex gHookMu;
MessageHook gHook;

class RealClock : public Clock {
public:
    double secondsSinceMidnight() override {
        auto now = std::chrono::system_clock::now();
        std::time_t t = std::chrono::system_clock::to_time_t(now);
        std::tm tm{};
        localtime_r(&t, &tm);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
        // Hundredths are cut off, not rounded: 987 ms gives 98 / 100.0 = 0.98.
        return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec + (ms / 10) / 100.0;
    }
    Date today() override {
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        return makeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    }
    void sleepHundredths(int h) override {
        if (h > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10LL * h));
    }
};
RealClock gRealClock;
Clock* gClock = nullptr;
}  // namespace

// Only the pointer is kept, so name must outlive the scope, as a literal does.
CallScope::CallScope(const char* name, int line) { tFrames.push_back(Frame{name, line, line}); }
CallScope::~CallScope() { tFrames.pop_back(); }

void setCallLine(int line) {
    if (!tFrames.empty()) tFrames.back().callLine = line;
}

std::string procName(int level) {
    if (level < 0 || size_t(level) >= tFrames.size()) return {};
    // Levels count from the back: with three frames, level 0 is index 2.
    return tFrames[tFrames.size() - 1 - level].name;
}

int procLine(int level) {
    if (level < 0 || size_t(level) >= tFrames.size()) return 0;
    return tFrames[tFrames.size() - 1 - level].callLine;
}

std::string callerChain(const char* innerName, int innerLine) {
    auto right10 = [](int n) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%10d", n);
        return std::string(buf);
    };
    std::string out;
    int level = 0;
    for (int i = 0; i < 3; ++i) {
        if (i) out += "\r\n";
        if (i == 0 && innerName) {
            out += innerName;
            out += right10(innerLine);
        } else {
            out += procName(level);
            out += right10(procLine(level));
            ++level;
        }
    }
    return out;
}

void setMessageHook(MessageHook hook) {
    std::lock_guard lock(gHookMu);
    gHook = std::move(hook);
}

void showMessage(MsgKind kind, const std::string& text, const std::string& title) {
    MessageHook hook;
    {
        // The hook is copied under the lock but called after its release, so it may itself call
        // setMessageHook or stay open for long.
        std::lock_guard lock(gHookMu);
        hook = gHook;
    }
    if (hook) {
        hook(kind, text, title);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", cp850ToUtf8(title).c_str(), cp850ToUtf8(text).c_str());
}

Clock& clock() { return gClock ? *gClock : gRealClock; }
void setClock(Clock* c) { gClock = c; }

}  // namespace pyx::xb

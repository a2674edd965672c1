#pragma once
// The toolkit's thread class and its signal, on std::thread.
//
// A thread runs atStart, then execute (or the body given to start) once, or
// again and again at its repeat interval, then atEnd. The interval rules:
//   no interval, or 0       one run; set on a running thread, it ends the
//                           thread after the run in progress;
//   n > 0 (hundredths)      the next run begins n hundredths after the
//                           previous run ended.
// A wait for a thread to end is bounded (10 s by default); a thread that did
// not end in time is logged, never waited on without end.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/xbase/value.h"

namespace pyx::gui {

// An event object with a timed wait.
class Signal {
public:
    Signal() = default;
    virtual ~Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // Waits until signal() is called or hundredths have passed (0 or less:
    // without limit). True when signalled, false when the time ran out.
    bool wait(int hundredths = 0);
    // Wakes every thread waiting now; with none waiting, the next wait
    // returns at once (a signal is never lost).
    void signal();

private:
    std::mutex mu_;
    std::condition_variable cv_;
    unsigned long generation_ = 0;
    int waiters_ = 0;
    bool pending_ = false;
};

class Thread {
public:
    // The bound of a wait for a thread to end, in hundredths of a second.
    static constexpr int kJoinLimit = 1000;

    Thread() = default;
    // Ends the repetition and waits (bounded) for the thread to end. An owner
    // stops its thread before it destroys it; a thread still running after
    // the bound is logged and left to itself.
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Begins running in a new operating-system thread. False (and nothing
    // started) while the thread is still active.
    bool start();
    // The same with a body run in place of execute.
    bool start(std::function<void(Thread&)> body);
    // True from start until the thread has ended.
    bool active() const;

    // Repeat interval in hundredths of a second; nullopt or 0 ends the
    // repetition (see the rules above). Any thread may call it.
    void setInterval(std::optional<int> hundredths);
    std::optional<int> interval() const;

    // Called inside the thread: ends the current run at once and ends the
    // thread. From another thread it does nothing.
    void quit();

    // Waits until the thread has ended, at most hundredths (0 or less: the
    // bound kJoinLimit). True when it is not active (also when it never
    // ran). Called from the thread itself: false at once. A thread that did
    // not end in time is logged.
    bool synchronize(int hundredths = 0);

    // True when called from this thread.
    bool isCurrent() const;

    // A free slot for the owner.
    xb::Value cargo;

    // Where failures of the thread layer are logged (a thread that did not
    // end in time, an error that escaped a run). Default: standard error.
    using FailureLog = std::function<void(const std::string&)>;
    static void setFailureLog(FailureLog log);
    static void logFailure(const std::string& text);

protected:
    // Hooks run in the new thread.
    virtual void atStart() {}
    virtual void execute() {}
    virtual void atEnd() {}
    // For destructors of derived classes (whose members the running thread
    // may use): ends the repetition and waits, bounded, for the end.
    void stopAndWait();

private:
    void run();
    void reap();  // joins or detaches the handle of a thread that has ended

    mutable std::mutex mu_;
    std::condition_variable cv_;  // interval waits and waits for the end
    std::thread handle_;
    std::thread::id id_;
    std::function<void(Thread&)> body_;
    std::optional<int> interval_;
    unsigned long intervalChanges_ = 0;
    bool active_ = false;
};

}  // namespace pyx::gui

/*
 * Runs work on a std::thread, once or repeatedly, and provides a signal that threads can wait on.
 * start() launches run(), which calls atStart, then the body or execute(), then atEnd, and catches
 * whatever these throw, so that an error is logged instead of ending the program. The state shared
 * between threads is guarded by mu_, and cv_ announces both a changed interval and the end of the
 * thread. The flag active_ is cleared in the last step of run(), which is what synchronize() waits
 * for.
 */
#include "platform/gui/thread.h"

#include <chrono>
#include <cstdio>
#include <exception>

namespace pyx::gui {

namespace {

// Thrown by quit() and caught by the run loop; not a std::exception, so the
// guards of the program's own code do not take it for an error.
struct QuitRequest {};

std::mutex gLogMu;
Thread::FailureLog gLog;

// Widened to 64 bits before the multiplication, so a large int cannot overflow; 250 hundredths
// give 2500 ms.
std::chrono::milliseconds hundredthsToMs(int h) { return std::chrono::milliseconds(int64_t(h) * 10); }

}  // namespace

// ---- Signal -----------------------------------------------------------------------

bool Signal::wait(int hundredths) {
    std::unique_lock lock(mu_);
    if (pending_) {
        pending_ = false;
        return true;
    }
    // The wait ends only when signal() has raised the generation since this point. A spurious
    // wake-up therefore goes back to waiting, and a thread that arrives after a signal is not
    // released by it.
    const unsigned long gen = generation_;
    ++waiters_;
    auto signalled = [&] { return generation_ != gen; };
    bool ok;
    if (hundredths > 0) {
        ok = cv_.wait_for(lock, hundredthsToMs(hundredths), signalled);
    } else {
        cv_.wait(lock, signalled);
        ok = true;
    }
    --waiters_;
    return ok;
}

void Signal::signal() {
    std::lock_guard lock(mu_);
    if (waiters_ > 0) {
        ++generation_;
        cv_.notify_all();
    } else {
        // This is a flag and not a count: three signals with no thread waiting release one later
        // wait.
        pending_ = true;
    }
}

// ---- Thread -----------------------------------------------------------------------

Thread::~Thread() {
    stopAndWait();
    std::lock_guard lock(mu_);
    if (!handle_.joinable()) return;
    if (active_ || handle_.get_id() == std::this_thread::get_id()) {
        // Joining is impossible (it did not end, or this is the thread itself).
        handle_.detach();
    } else {
        handle_.join();
    }
}

void Thread::stopAndWait() {
    // Clearing the interval first wakes a thread that sleeps between two runs, so the wait below
    // covers only a run in progress and atEnd.
    setInterval(std::nullopt);
    if (isCurrent()) return;
    synchronize(kJoinLimit);
}

// Assigning to a std::thread that is still joinable terminates the program, so start() has the
// finished one cleared away here first.
void Thread::reap() {
    std::thread old;
    {
        std::lock_guard lock(mu_);
        if (active_ || !handle_.joinable()) return;
        old = std::move(handle_);
    }
    // It has set itself inactive; only its return is left.
    if (old.get_id() == std::this_thread::get_id())
        old.detach();
    else
        old.join();
}

bool Thread::start() { return start(nullptr); }

bool Thread::start(std::function<void(Thread&)> body) {
    reap();
    // The lock is held until id_ is set. run() begins by taking the same lock, so no hook runs
    // before this bookkeeping is complete.
    std::lock_guard lock(mu_);
    if (active_) return false;
    body_ = std::move(body);
    active_ = true;
    handle_ = std::thread([this] { run(); });
    id_ = handle_.get_id();
    return true;
}

bool Thread::active() const {
    std::lock_guard lock(mu_);
    return active_;
}

void Thread::setInterval(std::optional<int> hundredths) {
    std::lock_guard lock(mu_);
    if (hundredths && *hundredths <= 0) hundredths.reset();
    interval_ = hundredths;
    // The sleeper watches this counter and not the value, so setting the same interval again also
    // restarts the count: 500 set anew after 300 hundredths puts the next run 800 after the last
    // one.
    ++intervalChanges_;
    cv_.notify_all();
}

std::optional<int> Thread::interval() const {
    std::lock_guard lock(mu_);
    return interval_;
}

bool Thread::isCurrent() const {
    std::lock_guard lock(mu_);
    return active_ && id_ == std::this_thread::get_id();
}

void Thread::quit() {
    if (!isCurrent()) return;
    // The exception unwinds the body, running its destructors, and atEnd still follows. A catch
    // (...) in the body has to rethrow it, or the thread goes on.
    throw QuitRequest{};
}

bool Thread::synchronize(int hundredths) {
    if (isCurrent()) return false;
    if (hundredths <= 0) hundredths = kJoinLimit;
    std::unique_lock lock(mu_);
    if (cv_.wait_for(lock, hundredthsToMs(hundredths), [this] { return !active_; })) return true;
    // Released before logging, because the log function may call active() or interval(), which
    // take this non-recursive mutex.
    lock.unlock();
    char text[64];
    std::snprintf(text, sizeof text, "thread did not end within %.2f s", hundredths / 100.0);
    logFailure(text);
    return false;
}

void Thread::run() {
    {
        std::lock_guard lock(mu_);
        id_ = std::this_thread::get_id();
    }
    // True only when fn returned normally. A quit and an error both end the repetition, but only
    // the error is logged.
    auto guardedCall = [this](auto&& fn, const char* what) -> bool {
        try {
            fn();
            return true;
        } catch (const QuitRequest&) {
        } catch (const std::exception& e) {
            logFailure(std::string("error in ") + what + " of a thread: " + e.what());
        } catch (...) {
            logFailure(std::string("error in ") + what + " of a thread");
        }
        return false;
    };
    bool go = guardedCall([this] { atStart(); }, "atStart");
    while (go) {
        go = guardedCall(
            [this] {
                if (body_)
                    body_(*this);
                else
                    execute();
            },
            "a run");
        if (!go) break;
        std::unique_lock lock(mu_);
        for (;;) {
            if (!interval_) {
                go = false;
                break;
            }
            const unsigned long changes = intervalChanges_;
            const bool changed = cv_.wait_for(lock, hundredthsToMs(*interval_),
                                              [&] { return intervalChanges_ != changes; });
            if (!changed) break;  // the interval passed: next run
            // A new interval counts from now; none ends the repetition.
        }
    }
    guardedCall([this] { atEnd(); }, "atEnd");
    std::lock_guard lock(mu_);
    active_ = false;
    id_ = std::thread::id();
    cv_.notify_all();
    // Nothing of this object may be touched from here on: a waiter may
    // destroy it as soon as the lock is released.
}

void Thread::setFailureLog(FailureLog log) {
    std::lock_guard lock(gLogMu);
    gLog = std::move(log);
}

void Thread::logFailure(const std::string& text) {
    // The function is copied and called without the lock, so a log function may itself call
    // setFailureLog().
    FailureLog log;
    {
        std::lock_guard lock(gLogMu);
        log = gLog;
    }
    if (log) {
        log(text);
        return;
    }
    std::fprintf(stderr, "PYX32 thread: %s\n", text.c_str());
}

}  // namespace pyx::gui

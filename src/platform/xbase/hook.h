#pragma once
// A function that another part of the program sets (the window layer gives the
// window-free parts their boxes and progress this way), read from any thread.
#include <mutex>
#include <utility>

namespace pyx::xb {

template <class Fn>
class SettableHook {
public:
    void set(Fn fn) {
        std::lock_guard lock(mu_);
        fn_ = std::move(fn);
    }
    // A copy, so the caller runs it outside the lock (it may set a hook itself).
    Fn get() const {
        std::lock_guard lock(mu_);
        return fn_;
    }

private:
    mutable std::mutex mu_;
    Fn fn_;
};

}  // namespace pyx::xb

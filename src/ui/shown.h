#pragma once
// The window of a kind that is shown now. Most windows of the program exist
// at most once: a second opening brings the shown one to the front, and
// tests and callers ask for the one shown. Each such window keeps one of
// these in its file and says only "I am shown" (set) and "I am gone"
// (clear, or clearIf when a later window of the kind may have taken over).
//
// Shown holds no ownership. OwnedShown is for the dialogs kept after they
// end, so that their handlers can run to their end: the next opening deletes
// the previous one.

namespace pyx {

template <class T>
class Shown {
public:
    T* get() const noexcept { return window_; }
    explicit operator bool() const noexcept { return window_ != nullptr; }
    T* operator->() const noexcept { return window_; }

    T* set(T* window) noexcept {
        window_ = window;
        return window;
    }
    void clear() noexcept { window_ = nullptr; }
    // Forgets the window only if it is the one held: a closing window must
    // not clear the slot of a newer one.
    void clearIf(const T* window) noexcept {
        if (window_ == window) window_ = nullptr;
    }
    // Brings the shown window to the front; false when none is shown.
    bool toFront() const {
        if (!window_) return false;
        window_->toFront();
        return true;
    }

private:
    T* window_ = nullptr;
};

template <class T>
class OwnedShown : public Shown<T> {
public:
    // The next opening deletes the last window before it makes the new one.
    // The last one is never deleted otherwise: at the program's end the GUI
    // it belongs to is gone.
    void deleteLast() {
        delete this->get();
        this->clear();
    }
};

}  // namespace pyx

#pragma once
// Runs the windows of a test as the main window's event loop runs them: each
// event the toolkit hands out goes through the program's own dispatch, so
// keys reach the handlers the program installs, not only Qt's.
#include <chrono>
#include <functional>

#include "app/eventloop.h"
#include "platform/gui/app.h"
#include "platform/xbase/value.h"

namespace pyx::test {

// For ms, or until done() holds; returns done() (true without one).
inline bool serveProgramEvents(int ms, const std::function<bool()>& done = {}) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (done && done()) return true;
        xb::Value mp1, mp2;
        gui::XbpWindow* obj = nullptr;
        const int n = gui::AppEvent(mp1, mp2, obj, 1);
        if (n != gui::xbe_None) app::dispatchEvent(n, mp1, mp2, obj);
    }
    return done ? done() : true;
}

}  // namespace pyx::test

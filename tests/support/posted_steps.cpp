/*
 * Each step costs one event: start() posts it to this object, and handleEvent() runs the front
 * step and posts again while steps remain.
 */
#include "support/posted_steps.h"

#include "platform/gui/app.h"
#include "platform/gui/constants.h"

namespace pyx::test {
namespace {
constexpr int kStepEvent = gui::xbeP_User + 4711;
}

PostedSteps& PostedSteps::then(std::function<void()> step) {
    steps_.push_back(std::move(step));
    return *this;
}

void PostedSteps::start() {
    posted_ = true;
    gui::PostAppEvent(kStepEvent, {}, {}, this);
}

void PostedSteps::post(std::function<void()> step) {
    then(std::move(step));
    start();
}

void PostedSteps::handleEvent(int n, const xb::Value&, const xb::Value&) {
    if (n != kStepEvent) return;
    // Cleared before the step runs, so that a start() inside it is noticed below and no second
    // event is posted.
    posted_ = false;
    if (steps_.empty()) return;
    auto step = std::move(steps_.front());
    steps_.pop_front();
    step();
    if (!steps_.empty() && !posted_) start();
}

}  // namespace pyx::test

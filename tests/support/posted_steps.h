#pragma once
// Steps run one at a time when the loop that waits for events (a dialog's
// own, the application's) takes the event posted for them, so each step sees
// what the events of the step before it did. Script, beside it, runs its
// steps from a timer instead.
#include <deque>
#include <functional>

#include "platform/gui/window.h"
#include "platform/xbase/value.h"

namespace pyx::test {

class PostedSteps : public gui::XbpWindow {
public:
    // Queues a step.
    PostedSteps& then(std::function<void()> step);
    // Posts the event that runs the first step queued; after each step the
    // next one is posted, unless the step posted it itself.
    void start();
    // Queues a step and posts its event at once.
    void post(std::function<void()> step);
    // Drops the steps not run yet.
    void clear() { steps_.clear(); }
    bool empty() const { return steps_.empty(); }

    void handleEvent(int n, const xb::Value& mp1, const xb::Value& mp2) override;

private:
    std::deque<std::function<void()>> steps_;
    bool posted_ = false;
};

}  // namespace pyx::test

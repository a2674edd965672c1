/*
 * Stores the progress factory and makes a run's progress with it; without one, or when it returns
 * null, the silent base class serves.
 */
#include "common/progress.h"

#include "platform/xbase/hook.h"

namespace pyx {

namespace {
xb::SettableHook<ProgressFactory> gFactory;
}  // namespace

void setProgressFactory(ProgressFactory factory) { gFactory.set(std::move(factory)); }

std::unique_ptr<Progress> makeProgress(gui::XbpWindow* owner) {
    if (const ProgressFactory f = gFactory.get())
        if (auto p = f(owner)) return p;
    return std::make_unique<Progress>();
}

}  // namespace pyx

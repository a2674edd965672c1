#include "common/progress.h"

#include <mutex>

namespace pyx {

namespace {
std::mutex gMu;
ProgressFactory gFactory;
}  // namespace

void setProgressFactory(ProgressFactory factory) {
    std::lock_guard lock(gMu);
    gFactory = std::move(factory);
}

std::unique_ptr<Progress> makeProgress(gui::XbpWindow* owner) {
    ProgressFactory f;
    {
        std::lock_guard lock(gMu);
        f = gFactory;
    }
    if (f)
        if (auto p = f(owner)) return p;
    return std::make_unique<Progress>();
}

}  // namespace pyx

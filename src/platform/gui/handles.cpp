#include "platform/gui/handles.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "platform/gui/app.h"
#include "platform/gui/window.h"

namespace pyx::gui {

namespace {
std::mutex gMu;
std::unordered_map<int64_t, XbpWindow*> gByHandle;
std::unordered_map<XbpWindow*, int64_t> gByWindow;
int64_t gNext = 1;

// Forgets the handles of windows that are gone (a new window may come to
// the same address and must not answer to the old handle).
void sweepLocked() {
    for (auto it = gByHandle.begin(); it != gByHandle.end();) {
        if (!isLive(it->second)) {
            gByWindow.erase(it->second);
            it = gByHandle.erase(it);
        } else {
            ++it;
        }
    }
}
}  // namespace

xb::Value windowValue(XbpWindow* w) {
    if (!w || !isLive(w)) return {};
    std::lock_guard lock(gMu);
    if (auto it = gByWindow.find(w); it != gByWindow.end()) return xb::Value(it->second);
    if (gByHandle.size() >= 64 && (gByHandle.size() & (gByHandle.size() - 1)) == 0) sweepLocked();
    const int64_t h = gNext++;
    gByHandle[h] = w;
    gByWindow[w] = h;
    return xb::Value(h);
}

XbpWindow* windowFromValue(const xb::Value& v) {
    if (!v.isNum()) return nullptr;
    const int64_t h = int64_t(v.num());
    if (double(h) != v.num()) return nullptr;
    std::lock_guard lock(gMu);
    auto it = gByHandle.find(h);
    if (it == gByHandle.end()) return nullptr;
    if (!isLive(it->second)) {
        gByWindow.erase(it->second);
        gByHandle.erase(it);
        return nullptr;
    }
    return it->second;
}

}  // namespace pyx::gui

/*
 * Answers monitor queries from a list of descriptions, fetched anew for each enumeration and for
 * each info call made outside one. A handle is the 1-based position in that list and holds no
 * state of its own. While an enumeration runs, a thread-local pointer makes info calls on the same
 * thread read the very list whose handles are being given out.
 */
#include "platform/win/monitors.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace pyx::win {

namespace {

std::mutex gMu;
MonitorSource gSource;

// The list the running enumeration on this thread hands out handles for.
thread_local const std::vector<MonitorDesc>* tEnumerating = nullptr;

// The source is copied under the lock but called after its release, so it may itself call
// setMonitorSource without a deadlock.
std::vector<MonitorDesc> currentMonitors() {
    MonitorSource s;
    {
        std::lock_guard lock(gMu);
        s = gSource;
    }
    return s ? s() : defaultMonitors();
}

MonitorDesc make(int x, int y, int w, int h, int index) {
    MonitorDesc d;
    d.monitor = RECT{x, y, x + w, y + h};
    d.work = d.monitor;
    d.primary = index == 0;
    d.device = "\\\\.\\DISPLAY" + std::to_string(index + 1);
    return d;
}

// "WxH" or "WxH+X+Y"; false when the text is not one.
bool parseOne(const std::string& s, int& w, int& h, int& x, int& y, bool& placed) {
    char* end = nullptr;
    const char* p = s.c_str();
    long lw = std::strtol(p, &end, 10);
    if (end == p || (*end != 'x' && *end != 'X')) return false;
    p = end + 1;
    long lh = std::strtol(p, &end, 10);
    if (end == p || lw <= 0 || lh <= 0) return false;
    w = int(lw);
    h = int(lh);
    placed = false;
    if (*end == '\0') return true;
    if (*end != '+') return false;
    // strtol takes the sign itself, so in "800x600+-800+0" the text after the first "+" gives x =
    // -800.
    p = end + 1;
    long lx = std::strtol(p, &end, 10);
    if (end == p || *end != '+') return false;
    p = end + 1;
    long ly = std::strtol(p, &end, 10);
    if (end == p || *end != '\0') return false;
    x = int(lx);
    y = int(ly);
    placed = true;
    return true;
}

}  // namespace

void setMonitorSource(MonitorSource source) {
    std::lock_guard lock(gMu);
    gSource = std::move(source);
}

std::vector<MonitorDesc> defaultMonitors() {
    std::vector<MonitorDesc> out;
    if (const char* env = std::getenv("PYX_MONITORS"); env && *env) {
        std::string all(env);
        int nextX = 0;
        size_t start = 0;
        // With <=, a trailing comma still yields an empty last item, which fails to parse and so
        // discards the list.
        while (start <= all.size()) {
            size_t comma = all.find(',', start);
            std::string item = all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            int w = 0, h = 0, x = 0, y = 0;
            bool placed = false;
            if (!parseOne(item, w, h, x, y, placed)) {
                out.clear();  // a misspelt list counts as none
                break;
            }
            if (!placed) {
                x = nextX;
                y = 0;
            }
            out.push_back(make(x, y, w, h, int(out.size())));
            // "800x600,1024x768" puts the second monitor at x = 800; after "800x600+-800+0" the
            // next would start at 0.
            nextX = x + w;
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    if (out.empty()) out.push_back(make(0, 0, 1920, 1080, 0));
    return out;
}

bool ENUMDISPLAYMONITORS(HDC dc, const RECT* clip, MONITORENUMPROC_FN proc, void* data) {
    if (!proc || dc != 0 || clip) return false;
    const std::vector<MonitorDesc> list = currentMonitors();
    // The outer list is put back at the end, so a callback may start an enumeration of its own.
    const std::vector<MonitorDesc>* outer = tEnumerating;
    tEnumerating = &list;
    for (size_t i = 0; i < list.size(); ++i) {
        RECT r = list[i].monitor;
        if (!proc(HMONITOR(i + 1), 0, &r, data)) break;
    }
    tEnumerating = outer;
    return true;
}

bool GETMONITORINFOA(HMONITOR monitor, MONITORINFOEX& info) {
    // 40 is the structure without szDevice (4 + 16 + 16 + 4); such a caller gets no device name.
    if (info.cbSize != MONITORINFOEX::size() && info.cbSize != 40) return false;
    std::vector<MonitorDesc> fresh;
    const std::vector<MonitorDesc>* list = tEnumerating;
    if (!list) {
        fresh = currentMonitors();
        list = &fresh;
    }
    if (monitor == 0 || monitor > list->size()) return false;
    const MonitorDesc& d = (*list)[monitor - 1];
    if (!d.infoAvailable) return false;
    info.rcMonitor = d.monitor;
    info.rcWork = d.work;
    info.dwFlags = d.primary ? MONITORINFOF_PRIMARY : 0;
    if (info.cbSize == MONITORINFOEX::size()) {
        std::memset(info.szDevice, 0, sizeof info.szDevice);
        // At most 31 bytes are copied, so the zero from memset ends a longer name.
        std::strncpy(info.szDevice, d.device.c_str(), sizeof info.szDevice - 1);
    }
    return true;
}

}  // namespace pyx::win

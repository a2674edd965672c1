#pragma once
// Stand-ins for the monitor enumeration. The monitors come from a source the GUI
// layer installs (the toolkit's screens); without one from $PYX_MONITORS, a list
// of "WxH" or "WxH+X+Y" separated by commas (X and Y may be negative, as in
// "800x600+-800+0"; a monitor without a position stands to the right of the one
// before), else one monitor 1920x1080. Work areas equal the monitors' rectangles
// unless the source says otherwise.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pyx::win {

struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The layout of MONITORINFOEXA.
struct MONITORINFOEX {
    uint32_t cbSize = 0;
    RECT rcMonitor;
    RECT rcWork;
    uint32_t dwFlags = 0;
    char szDevice[32] = {};
    static constexpr uint32_t size() { return 72; }
};
static_assert(sizeof(MONITORINFOEX) == 72);
inline constexpr uint32_t MONITORINFOF_PRIMARY = 1;

using HMONITOR = uintptr_t;
using HDC = uintptr_t;

// One monitor as the source describes it; infoAvailable false makes
// GETMONITORINFOA fail for it (the system gave no information).
struct MonitorDesc {
    RECT monitor;
    RECT work;
    bool primary = false;
    std::string device;
    bool infoAvailable = true;
};
using MonitorSource = std::function<std::vector<MonitorDesc>()>;
// nullptr restores the default source.
void setMonitorSource(MonitorSource source);
// The monitors as the default source sees them (for tests and diagnostics).
std::vector<MonitorDesc> defaultMonitors();

// EnumDisplayMonitors: calls proc once per monitor in order until it returns false.
// Device context and clipping are not supported (0 and nullptr only).
using MONITORENUMPROC_FN = bool (*)(HMONITOR monitor, HDC dc, const RECT* rect, void* data);
bool ENUMDISPLAYMONITORS(HDC dc, const RECT* clip, MONITORENUMPROC_FN proc, void* data);
// GetMonitorInfoA: fills info for a monitor handle of the running enumeration;
// false for an unknown handle, a wrong cbSize or a monitor without information.
bool GETMONITORINFOA(HMONITOR monitor, MONITORINFOEX& info);

}  // namespace pyx::win

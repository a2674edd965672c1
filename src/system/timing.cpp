/*
 * Collects timing lines in one text and hands it to a window. init takes the start time and writes
 * the heading, track adds a line and moves nLastTime on, and show appends the total, delivers the
 * text and starts a fresh one under the same title. The output functions are shared by all
 * trackers and guarded by gOutMu.
 */
#include "system/timing.h"

#include <unistd.h>

#include <mutex>

#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"

namespace pyx {

namespace {
const char* const kCrLf = "\r\n";

std::mutex gOutMu;
SpeedTrackerOutput gOut;

double now() { return xb::clock().secondsSinceMidnight(); }
}  // namespace

void setSpeedTrackerOutput(SpeedTrackerOutput out) {
    std::lock_guard lock(gOutMu);
    gOut = std::move(out);
}

std::string programPath() {
    char buf[4096];
    // readlink writes no terminating zero, so the text is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return xb::utf8ToCp850(std::string_view(buf, size_t(n)));
}

std::string programName() {
    std::string p = programPath();
    size_t s = p.find_last_of('/');
    return s == std::string::npos ? p : p.substr(s + 1);
}

SpeedTracker::SpeedTracker(const xb::Value& title) { init(title); }

SpeedTracker& SpeedTracker::init(const xb::Value& title) {
    nFirstTime = now();
    nLastTime = nFirstTime;
    nHauefigkeit = 0;
    cTitel = title.isText() ? title.str() : programName();
    cProtokoll = xb::str(nFirstTime, 9, 2) + " > " + programPath() + " " + xb::dtoc(xb::today());
    cProtokoll += std::string(kCrLf) + kCrLf + "Zeitpunkt/Sek. - Beschreibung (Dauer/Sek.)" + kCrLf;
    return *this;
}

bool SpeedTracker::track(std::string_view description) {
    double t = now();
    // After show nLastTime is 0, so the first point that follows reports 0.00.
    double d = nLastTime > 0 ? t - nLastTime : 0.0;
    cProtokoll += xb::str(t, 9, 2) + " - " + std::string(description) + " (" + xb::str(d, 7, 2) + ")" + kCrLf;
    nLastTime = t;
    if (nFirstTime == 0) nFirstTime = t;
    return true;
}

long SpeedTracker::zaehle() { return ++nHauefigkeit; }

SpeedTracker& SpeedTracker::show() {
    // The total ends at the last track point, not at this call: start at 100, track at 103.5 and
    // show at 110 give 3.50.
    cProtokoll += xb::str(now(), 9, 2) + " < Gesamtdauer: " + xb::alltrim(xb::str(nLastTime - nFirstTime, 20, 2)) +
                  " Sekunden" + kCrLf;
    if (nHauefigkeit > 0) {
        cProtokoll += "Anzahl der Aufrufe: " + xb::alltrim(xb::str(double(nHauefigkeit), 20, 0)) + kCrLf;
        nHauefigkeit = 0;
    }
    SpeedTrackerOutput out;
    {
        // Copied so that the lock is not held while a modal window is open.
        std::lock_guard lock(gOutMu);
        out = gOut;
    }
    if (out.beep) out.beep(8);
    std::string title = "VYK SpeedTracker - " + cTitel;
    if (out.show)
        out.show(title, cProtokoll);
    else
        xb::showMessage(xb::MsgKind::Plain, cProtokoll, title);
    nLastTime = 0;
    cProtokoll = cTitel + kCrLf + kCrLf;
    return *this;
}

}  // namespace pyx

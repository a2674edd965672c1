#pragma once
// SpeedTracker: a developer's stopwatch. track() writes a line with the time
// and the time since the last point, zaehle() counts calls, show() adds the
// total and the count, sounds a signal and shows the protocol. Times are the
// run time's clock in seconds since midnight with hundredths.
#include <functional>
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace pyx {

// Where show() goes: the signal (the BEEP kind) and the modal text window
// (title, text). Without a window the protocol goes to the run time's message
// hook; without a signal nothing sounds.
struct SpeedTrackerOutput {
    std::function<void(int kind)> beep;
    std::function<void(const std::string& title, const std::string& text)> show;
};
void setSpeedTrackerOutput(SpeedTrackerOutput out);

class SpeedTracker {
public:
    // A title that is not text becomes the program's file name.
    explicit SpeedTracker(const xb::Value& title = {});
    SpeedTracker& init(const xb::Value& title = {});
    bool track(std::string_view description);
    long zaehle();
    SpeedTracker& show();

    std::string cProtokoll;
    long nHauefigkeit = 0;
    double nFirstTime = 0;
    double nLastTime = 0;
    std::string cTitel;
};

// The running program's file, with and without its directory.
std::string programPath();
std::string programName();

}  // namespace pyx

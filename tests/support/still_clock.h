#pragma once
// A clock for a program started by a test: today and the time of day stay
// where the test puts them, and waits return at once.
#include "platform/xbase/dates.h"
#include "platform/xbase/runtime.h"

namespace pyx::test {

class StillClock : public xb::Clock {
public:
    explicit StillClock(double secondsSinceMidnight = 0) : seconds(secondsSinceMidnight) {}
    double secondsSinceMidnight() override { return seconds; }
    xb::Date today() override { return day; }
    void sleepHundredths(int) override {}
    void at(int h, int m) { seconds = h * 3600 + m * 60; }

    double seconds;
    xb::Date day;
};

}  // namespace pyx::test

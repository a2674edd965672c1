#pragma once
// Clocks for a program started by a test.
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/xbase/dates.h"
#include "platform/xbase/runtime.h"

namespace pyx::test {

// Today and the time of day stay where the test puts them, and waits return
// at once.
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

// A clock for a program whose threads wait on it: the day stays where the
// test puts it, while the time of day runs on from the given second and
// waits take their real time.
class DayClock : public xb::Clock {
public:
    DayClock(xb::Date d, double fromSecond) : day(d), from(fromSecond), start(std::chrono::steady_clock::now()) {}
    double secondsSinceMidnight() override {
        const std::chrono::duration<double> ran = std::chrono::steady_clock::now() - start;
        return from + std::floor(ran.count() * 100) / 100;
    }
    xb::Date today() override { return day; }
    void sleepHundredths(int n) override { std::this_thread::sleep_for(std::chrono::milliseconds(10 * n)); }

    const xb::Date day;

private:
    const double from;
    const std::chrono::steady_clock::time_point start;
};

}  // namespace pyx::test

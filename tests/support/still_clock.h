#pragma once
// Clocks for a program started by a test.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/xbase/dates.h"
#include "platform/xbase/runtime.h"

namespace pyx::test {

// Today and the time of day stay where the test puts them. Waits return at
// once on the thread that made the clock; another thread's wait (the message
// check, say, which waits for a time that never comes) takes a little real
// time, so that it does not spin a core for the whole test.
class StillClock : public xb::Clock {
public:
    explicit StillClock(double secondsSinceMidnight = 0)
        : seconds(secondsSinceMidnight), owner_(std::this_thread::get_id()) {}
    double secondsSinceMidnight() override { return seconds; }
    xb::Date today() override { return day; }
    void sleepHundredths(int n) override {
        if (std::this_thread::get_id() != owner_ && n > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10 * n, 20)));
    }
    void at(int h, int m) { seconds = h * 3600 + m * 60; }

    double seconds;
    xb::Date day;

private:
    const std::thread::id owner_;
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

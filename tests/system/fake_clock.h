#pragma once
// A clock the test sets: today and the time of day stay where they are put.
#include "platform/xbase/dates.h"
#include "platform/xbase/runtime.h"

namespace pyx::test {

class FakeClock : public xb::Clock {
public:
    FakeClock() { xb::setClock(this); }
    ~FakeClock() override { xb::setClock(nullptr); }
    double secondsSinceMidnight() override { return seconds; }
    xb::Date today() override { return day; }
    void sleepHundredths(int h) override { seconds += h / 100.0; }

    double seconds = 0;
    xb::Date day = xb::makeDate(2025, 3, 12);
};

}  // namespace pyx::test

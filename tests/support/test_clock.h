#pragma once
// A clock a test sets: the time of day and the day stand still until the
// test moves them; sleeps return at once and are counted. And the day of a
// year, month and day, as the fixtures write their dates.
#include "platform/xbase/dates.h"
#include "platform/xbase/runtime.h"

#include <map>
#include <string>

namespace pyx::test {

inline xb::Date ymd(int y, int m, int d) { return xb::makeDate(y, m, d); }

class SetClock : public xb::Clock {
public:
    SetClock(double secondsOfDay, xb::Date day) : seconds(secondsOfDay), day(day) {}
    double secondsSinceMidnight() override { return seconds; }
    xb::Date today() override { return day; }
    void sleepHundredths(int) override { ++sleeps; }
    void at(int h, int m) { seconds = h * 3600 + m * 60; }
    double seconds;
    xb::Date day;
    int sleeps = 0;
};

// A rights string: the id, then level digits for rights 5-100 (rest
// elsewhere), with the given rights set.
inline std::string rightsOf(const std::string& id, std::map<int, char> levels = {}, char rest = '0') {
    std::string s = id;
    s.resize(4, ' ');
    s += std::string(96, rest);
    for (auto [n, c] : levels) s[size_t(n) - 1] = c;
    return s;
}

}  // namespace pyx::test

#pragma once
// A program of the suite started with a clock of its own: the system clock
// the program reads, set by libfaketime (scripts/install-deps.sh installs
// it) to a moment from which it runs on; the monotonic clock stays real, so
// the program's timers and the test's waits agree. For a test whose day
// leaves no room otherwise (on 1 January no earlier day of the year).
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/xbase/dates.h"

namespace pyx::test {

// The preloaded library, empty when it is not installed.
inline std::string faketimeLibrary() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/usr/lib", ec)) {
        const std::filesystem::path lib = e.path() / "faketime" / "libfaketime.so.1";
        if (std::filesystem::exists(lib, ec)) return lib.string();
    }
    return {};
}

// The environment of a program whose clock starts at hh:mm:ss of the day.
inline std::vector<std::pair<std::string, std::string>> clockAt(xb::Date day, const std::string& hhmmss) {
    const auto c = xb::civil(day);
    char at[32];
    std::snprintf(at, sizeof at, "@%04d-%02d-%02d %s", int(c.year), int(c.month), int(c.day), hhmmss.c_str());
    return {{"LD_PRELOAD", faketimeLibrary()}, {"FAKETIME", at}, {"FAKETIME_DONT_FAKE_MONOTONIC", "1"}};
}

}  // namespace pyx::test

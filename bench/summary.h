#pragma once
// One line of the goal table that scripts/bench.sh prints after all the
// benchmarks: the goal, the figure measured in this run, the bound and
// whether it holds. The lines go to the file PYX_BENCH_SUMMARY names (set by
// the script); each is also printed where the benchmark prints its figures.
#include <stdlib.h>

#include <cstdio>
#include <string>

namespace benchsummary {

// atMost: the goal holds when figure <= bound; else when figure >= bound.
inline void goal(const std::string& what, double figure, const std::string& unit, double bound, bool atMost) {
    const bool held = atMost ? figure <= bound : figure >= bound;
    char line[512];
    std::snprintf(line, sizeof line, "%s\t%.2f %s\t%s %.2f %s\t%s\n", what.c_str(), figure, unit.c_str(),
                  atMost ? "<=" : ">=", bound, unit.c_str(), held ? "held" : "NOT HELD");
    std::printf("goal: %s", line);
    std::fflush(stdout);
    if (const char* file = ::getenv("PYX_BENCH_SUMMARY"); file && *file) {
        if (FILE* f = std::fopen(file, "a")) {
            std::fputs(line, f);
            std::fclose(f);
        }
    }
}

}  // namespace benchsummary

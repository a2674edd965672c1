// The day definition of a year against asking every day on its own: 500
// employees with monthly model assignments; MPP_DEF over the year per
// employee, and per day AusErMod + MODWAHL + MP_WAHL. Prints the time ratio
// at the end (at most 1: the one walk is not slower than the daily lookups).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "models/daydef.h"
#include "models/models.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"
#include "summary.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

namespace {

using namespace pyx;
using xb::Value;

constexpr int kUsers = 500;

// Work area numbers that the opens in setup() fill in through nArea, and the scratch directory
// that main() removes at the end.
struct Setup {
    int ud = 0, mo = 0, mp = 0, mk = 0;
    std::string dir;
};

// Appends one record and leaves its area selected, so code that works on the current area
// afterwards has to select its own first.
void add(int area, std::initializer_list<std::pair<const char*, Value>> f) {
    dbe::DBSELECTAREA(area);
    ADD_REC(1);
    for (const auto& [n, v] : f) dbe::fieldPut(n, v);
    DBCU();
}

// The same padded key is written to ID and sought by seekUser: 7 gives "U7" and two blanks, 500
// gives "U500". Four characters hold numbers up to 999; beyond that padr would cut keys into
// duplicates.
std::string id(int u) { return xb::padr("U" + std::to_string(u), 4); }

// Built on the first call and then shared, so both benchmarks measure the same tables; the first
// caller pays for the build outside its own clock readings.
Setup& setup() {
    static Setup s = [] {
        Setup x;
        // A writable array, because mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/pyxbenchmodelsXXXXXX";
        x.dir = std::string(mkdtemp(tmpl)) + "/";
        c_DatP = x.dir;
        c_TmpP = x.dir;
        exclusiv = false;
        PeriName = "2024";
        PeriADat = xb::makeDate(2024, 1, 1);
        PeriEDat = xb::makeDate(2024, 12, 31);
        xb::compile("1");
        dbe::SETDELETED(true);
        UD_USE(true, {.lCreate = true, .nArea = &x.ud});
        MO_USE(true, {.lCreate = true, .nArea = &x.mo});
        MP_USE(true, {.lCreate = true, .nArea = &x.mp});
        MK_USE(true, {.cBase = xb::makeDate(2024, 1, 1), .lCreate = true, .nArea = &x.mk});
        const char* models[] = {"001", "002", "003"};
        for (const char* m : models) {
            add(x.mo, {{"MNr", Value(m)}, {"Modell", Value(std::string("Modell ") + m)}, {"MStT", Value(1)}});
            // Two periods per model, of 5 and 2 days; only the first has a KVon time.
            add(x.mp, {{"MNR", Value(m)}, {"MPeri", Value("01")}, {"MPTage", Value(5)}, {"KVon", Value("07:00")}});
            add(x.mp, {{"MNR", Value(m)}, {"MPeri", Value("02")}, {"MPTage", Value(2)}});
        }
        for (int u = 1; u <= kUsers; ++u) {
            add(x.ud, {{"ID", Value(id(u))}, {"B", Value(u)}, {"MNR", Value("001")}});
            for (int m = 1; m <= 12; ++m) {
                const xb::Date von = xb::makeDate(2024, m, 1);
                // The real month length (29 for February 2024) makes the twelve ranges adjoin
                // without gap or overlap from 1 January to 31 December.
                const xb::Date bis = xb::makeDate(2024, m, xb::daysInMonth(2024, m));
                // The model changes every month: user 1 gets index 2 ("003") in January, 0 ("001")
                // in February, 1 ("002") in March.
                add(x.mk, {{"ID", Value(id(u))}, {"VON", Value(von)}, {"BIS", Value(bis)},
                           {"MNR", Value(models[(u + m) % 3])}, {"WVG", Value(1)}});
            }
        }
        // The loop above left the mk area selected, and ordSetFocus acts on the current one.
        dbe::DBSELECTAREA(x.mo);
        dbe::ordSetFocus(1);
        return x;
    }();
    return s;
}

// Seconds of one pass over all users. Each iteration overwrites its value, so main() compares the
// last ones; 0 means that the benchmark did not run.
double gWalk = 0, gDaily = 0;

// MPP_DEF and AusErMod are given the area but no ID, so the user table has to stand on the
// employee before they are called.
void seekUser(const Setup& s, int u) {
    dbe::DBSELECTAREA(s.ud);
    dbe::DBSEEK(Value(id(u)), false);
}

void BM_DayDefinitionOfAYear(benchmark::State& state) {
    Setup& s = setup();
    const xb::Date first = xb::makeDate(2024, 1, 1), last = xb::makeDate(2024, 12, 31);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        size_t days = 0;
        for (int u = 1; u <= kUsers; ++u) {
            seekUser(s, u);
            std::vector<std::string> def;
            // A copy for the call, so the shared s.mk keeps its number for the next user and the
            // other benchmark.
            int mk = s.mk;
            MPP_DEF(first, last, def, true, false, s.ud, s.mo, s.mp, mk);
            days += def.size();
        }
        benchmark::DoNotOptimize(days);
        gWalk = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
}

void BM_EveryDayOnItsOwn(benchmark::State& state) {
    Setup& s = setup();
    const xb::Date first = xb::makeDate(2024, 1, 1), last = xb::makeDate(2024, 12, 31);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        size_t working = 0;
        for (int u = 1; u <= kUsers; ++u) {
            seekUser(s, u);
            // Both ends count: 366 days in 2024, hence 183,000 rounds per iteration for 500 users.
            for (xb::Date d = first; d <= last; d = xb::addDays(d, 1)) {
                const std::string m = AusErMod(d, false, s.ud, s.mk);
                // The order matters: the period is looked up only once the model is found, and
                // ARBTAG, which gets nothing but the mp area, is asked only after both succeeded.
                if (MODWAHL(m, s.mo) && MP_WAHL(d, nullptr, s.mo, s.mp, false)) working += ARBTAG(s.mp);
            }
        }
        benchmark::DoNotOptimize(working);
        gDaily = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
}

BENCHMARK(BM_DayDefinitionOfAYear)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EveryDayOnItsOwn)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A benchmark filter can leave the daily run out; its time then stays 0 and must not become
    // the divisor.
    if (gDaily > 0) {
        std::printf("day definition / daily lookups: %.2f (last iteration)\n", gWalk / gDaily);
        benchsummary::goal("day definition of a year / daily lookups", gWalk / gDaily, "x", 1, true);
    }
    // The tables are closed before their directory is deleted; with ec a failed removal does not
    // throw.
    dbe::DBCLOSEALL();
    std::error_code ec;
    std::filesystem::remove_all(setup().dir, ec);
    return 0;
}

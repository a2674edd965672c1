// The appointment generation of 500 employees, Monday to Friday over a whole
// year with the holidays of their region left out (SEVOR1U, as the
// generation dialog calls it per employee), against as many plain SE_ADREC
// appends into a second appointment file. Prints both times and their ratio;
// the goal is a ratio of at most 2.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>

#include "appointments/engine.h"
#include "benchdata.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "records/pack.h"
#include "records/tebook.h"
#include "summary.h"
#include "tables/catalogue.h"
#include "tables/dirs.h"
#include "tables/globals.h"

namespace {

namespace dbe = pyx::dbe;
namespace xb = pyx::xb;

// Times two ways of filling an appointment file, both working on one shared Setup that is built on
// first use. BM_GenerateYearMoFr calls SEVOR1U for each employee and records how many appointments
// came out. BM_PlainAppends then writes that same number with SE_ADREC into a second file, so it
// has to run after the generation. It also prints the comparison, since only then are both times
// known.
constexpr int kEmployees = 500;
// Handed out by u % 4, so employee 1 gets "HE", 2 "NW", 3 the empty one and 4 "BY", 125 employees
// each.
const char* const kRegions[] = {"BY", "HE", "NW", ""};

// Carries the work area numbers, and the count and time of the generation, from the first
// benchmark to the second.
struct Setup {
    std::string dir;
    int UD = 0, FT = 0, SE = 0, SE2 = 0;
    int written = 0;
    double genSeconds = 0, appendSeconds = 0;
};

Setup& setup() {
    static Setup s = [] {
        Setup x;
        x.dir = benchdata::makeScratchDir("appts");
        benchdata::useDirectory(x.dir);
        benchdata::openYear(2024);
        pyx::userKZ = pyx::UCod(999);
        benchdata::registerTables();
        benchdata::appendEmployees(kEmployees, [](int u) { dbe::fieldPut("RELIGION", xb::Value(kRegions[u % 4])); });
        x.UD = dbe::SELECT();
        pyx::FT_USE(true, {.lCreate = true});
        x.FT = dbe::SELECT();
        // Nine holidays for everybody, three more for each region.
        const int common[][2] = {{1, 1}, {3, 29}, {4, 1}, {5, 1}, {5, 9}, {5, 20}, {10, 3}, {12, 25}, {12, 26}};
        // Appends to the selected area, which is FT until BZ_USE below selects another table.
        auto holiday = [](int m, int d, const char* region) {
            dbe::DBAPPEND();
            dbe::fieldPut("Datum", xb::Value(xb::makeDate(2024, m, d)));
            dbe::fieldPut("Religion", xb::Value(region));
            dbe::fieldPut("Feiertag", xb::Value("Feiertag"));
        };
        for (auto& c : common) holiday(c[0], c[1], "");
        // The day depends on the region's first letter: BY gets the 6th, HE the 30th and NW the
        // 1st of January, May and November. For NW, 1 January and 1 May are thus in the table
        // twice, once for everybody and once for the region.
        for (const char* r : {"BY", "HE", "NW"})
            for (int m : {1, 5, 11}) holiday(m, r[0] == 'B' ? 6 : r[0] == 'H' ? 30 : 1, r);
        dbe::DBCOMMIT();
        pyx::BZ_USE(true, {.cBase = "2024", .lCreate = true});
        pyx::SE_USE(true, {.cBase = "2024", .lCreate = true});
        x.SE = dbe::SELECT();
        std::string alias = "SEPLAIN";
        // Another year as base and an alias of its own let this second file be open beside the
        // first.
        pyx::SE_USE(true, {.cBase = "2025", .lCreate = true, .nArea = &x.SE2, .cAlias = &alias});
        x.SE2 = dbe::SELECT();
        return x;
    }();
    return s;
}

void BM_GenerateYearMoFr(benchmark::State& state) {
    Setup& s = setup();
    // Seven flags for the days of the week, the first five set and the last two not.
    const std::array<bool, 7> moFr{true, true, true, true, true, false, false};
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        dbe::WorkArea& ud = dbe::workspace().area(s.UD);
        ud.ordSetFocus(2);
        int n = 0;
        for (ud.goTop(); !ud.eof(); ud.skip(1)) {
            // SEVOR1U is called with SE selected, and this is done anew for each employee because
            // the call may change the selection. The loop itself moves `ud` directly and does not
            // depend on it.
            dbe::DBSELECTAREA(s.SE);
            n += pyx::SEVOR1U(s.UD, s.FT, pyx::PeriADat, pyx::PeriEDat, 1, moFr, 1, 1, true);
        }
        // The commit lies inside the timed span, here and in the plain appends, so both pay for
        // writing to disk.
        dbe::DBCOMMITALL();
        s.written = n;
        s.genSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["written"] = s.written;
}
// Benchmarks run in the order they are registered, so this one must stay ahead of BM_PlainAppends,
// which reads its count.
BENCHMARK(BM_GenerateYearMoFr)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PlainAppends(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        dbe::DBSELECTAREA(s.SE2);
        // Spreads the count evenly, the first `rest` employees taking one more: 26,003
        // appointments would give employees 1 to 3 53 each and the others 52.
        const int per = s.written / kEmployees, rest = s.written % kEmployees;
        for (int u = 1; u <= kEmployees; ++u) {
            const int k = per + (u <= rest ? 1 : 0);
            for (int i = 0; i < k; ++i) {
                // Starts lie a week apart and each appointment ends four days after its start, so
                // those of one employee do not overlap.
                const xb::Date d{pyx::PeriADat.jd + i * 7};
                pyx::SE_ADREC({xb::Value(double(u)), xb::Value(d), xb::Value(xb::Date{d.jd + 4}), xb::Value(1.0)});
            }
            dbe::DBUNLOCK();
        }
        dbe::DBCOMMITALL();
        s.appendSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    if (s.appendSeconds > 0) {
        std::printf("generation %.2f s (%d appointments), plain appends %.2f s, ratio %.2f (goal: at most 2)\n",
                    s.genSeconds, s.written, s.appendSeconds, s.genSeconds / s.appendSeconds);
        benchsummary::goal("appointment generation / plain appends", s.genSeconds / s.appendSeconds, "x", 2, true);
    }
}
BENCHMARK(BM_PlainAppends)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The tables stay open across both benchmarks and are closed here once.
    dbe::DBCLOSEALL();
    return 0;
}

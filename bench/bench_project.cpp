// The project report's evaluation over 500 employees and a year file of
// about 500,000 time bookings on 20 subjects: all subjects and all employees
// (the walk by employee) and named subjects for all employees (the walk by
// subject), each against one sequential read of the booking file. Prints the
// times and their ratios; the goal is a ratio within 10.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "benchdata.h"
#include "common/timecalc.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "records/zebook.h"
#include "reports/project/evaluation.h"
#include "reports/project/texts.h"
#include "summary.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

namespace {

namespace dbe = pyx::dbe;
namespace xb = pyx::xb;
namespace pr = pyx::reports::project;

constexpr int kEmployees = 500;
constexpr int kDays = 250;
// The subjects get the numbers 1 to 20 and the names S01 to S20; the booking formula in setup()
// and the pattern of mode B both rely on this.
constexpr int kSubjects = 20;

struct Setup {
    std::string dir;
    pr::ProjectReportState state;
    double readSeconds = 0;
};

// Runs once, on the first call from a benchmark, and before that benchmark starts its clock, so
// building the tables is not in the measured times.
Setup& setup() {
    static Setup s = [] {
        Setup x;
        x.dir = benchdata::makeScratchDir("project");
        benchdata::useDirectory(x.dir);
        pyx::c_UsrID = "U001";
        benchdata::openYear(2024);
        benchdata::registerTablesAndBookings();
        xb::declarePublic("Supervisor", xb::Value(true));
        xb::declarePublic("c_UsrNr", xb::Value(1));
        benchdata::appendEmployees(kEmployees);
        pyx::BZ_USE(true, {.cBase = "2024"});
        for (int n = 1; n <= kSubjects; ++n) {
            dbe::DBAPPEND();
            char name[8];
            std::snprintf(name, sizeof name, "S%02d", n);
            dbe::fieldPut("NR", xb::Value(double(n)));
            dbe::fieldPut("BEZ", xb::Value(name));
            dbe::fieldPut("BZI", xb::Value(pyx::CODBEZNR(n)));
            dbe::fieldPut("ZS", xb::Value("1000:00"));
            dbe::fieldPut("PW1", xb::Value(80.0));
        }
        dbe::DBCOMMIT();
        pyx::ZE_USE(true, {.cBase = "2024"});
        benchdata::appendDayBookings(kEmployees, kDays, 2024,
                                     [](int u, int d, int k) { return double(1 + (u + d + k) % kSubjects); });
        dbe::DBSELECTAREA("UD");
        dbe::DBGOTOP();
        // Comes last, when the tables are open and filled. BM_SequentialRead later takes the
        // booking file's work area from this state.
        pr::initState(x.state);
        return x;
    }();
    return s;
}

// Registered first so that readSeconds is known when the two modes run; they compare themselves
// with it.
void BM_SequentialRead(benchmark::State& state) {
    Setup& s = setup();
    dbe::WorkArea& ze = dbe::workspace().area(s.state.ZE);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchdata::readInRecordOrder(ze);
        s.readSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
}
BENCHMARK(BM_SequentialRead)->Unit(benchmark::kMillisecond)->Iterations(1);

void run(benchmark::State& state, const char* pattern, const char* name) {
    Setup& s = setup();
    double seconds = 0;
    for (auto _ : state) {
        xb::PrivateScope scope;
        // The run values are declared before the clock starts and live until scope ends with the
        // iteration, so only UGAermit is timed.
        pr::declareRunValues(scope, pyx::PeriADat, pyx::PeriEDat);
        const auto t0 = std::chrono::steady_clock::now();
        const bool found = pr::UGAermit(s.state, pattern, "", pyx::PeriADat, pyx::PeriEDat, true, false, 1, 1);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(found);
        const pr::Totals t = pr::Totals::load();
        // Shows the hours found next to the time: a figure of 0 would mean that the run was quick
        // only because it summed nothing.
        state.counters["hours"] = pyx::ZEITnDEZ(t.istZ);
    }
    // Without the sequential read, for example under a benchmark filter, there is nothing to
    // divide by and the mode prints no ratio. With a read of 0.5 s, a run of 3 s gives 6.0.
    if (s.readSeconds > 0) {
        std::printf("%s %.2f s, sequential read %.2f s, ratio %.1f (goal: at most 10)\n", name, seconds, s.readSeconds,
                    seconds / s.readSeconds);
        benchsummary::goal(std::string(name) + " / sequential read", seconds / s.readSeconds, "x", 10, true);
    }
}

void BM_AllSubjectsAllEmployees(benchmark::State& state) { run(state, "*", "mode A (all subjects)"); }
BENCHMARK(BM_AllSubjectsAllEmployees)->Unit(benchmark::kMillisecond)->Iterations(1);

// By the names given in setup(), S0* fits S01 to S09, nine of the 20 subjects.
void BM_NamedSubjectsAllEmployees(benchmark::State& state) { run(state, "S0*", "mode B (named subjects)"); }
BENCHMARK(BM_NamedSubjectsAllEmployees)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

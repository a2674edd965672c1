// The time-booking list's work on one employee: opening the tables, the
// first and last booking within the scope, a date search and a save with its
// overlap test, on a year of bookings of 500 employees against the same on 5
// employees. The list reads by seeks within the employee's scope, so the
// ratio of the two should stay small; the goal is at most 3.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "benchdata.h"
#include "bookings/bookinglist.h"
#include "bookings/bookingsave.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "summary.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

namespace {

namespace dbe = pyx::dbe;
namespace xb = pyx::xb;

constexpr int kDays = 250;

int gYear = 0;

std::string makeDir(int employees) {
    const std::string dir = benchdata::makeScratchDir("zbu");
    pyx::c_DatP = dir;
    benchdata::appendEmployees(employees, [](int) { dbe::fieldPut("MK1", xb::Value(40.0)); });
    pyx::BZ_USE(true, {.lCreate = true});
    pyx::ZE_USE(true, {.lCreate = true});
    benchdata::appendDayBookings(employees, kDays, gYear, [](int, int, int) { return 1.0; }, 300);
    dbe::DBCLOSEALL();
    return dir;
}

struct Dirs {
    std::string large, small;
};

Dirs& dirs() {
    static Dirs d = [] {
        const xb::Date today = xb::today();
        gYear = xb::civil(today).year;
        benchdata::openYear(gYear);
        pyx::AktPeri = true;
        pyx::exclusiv = false;
        benchdata::registerTablesAndBookings();
        xb::declarePublic("Supervisor", xb::Value(true));
        xb::declarePublic("vUserZR", xb::Value("BNCH" + std::string(96, '3')));
        xb::declarePublic("vSysZR", xb::Value("////" + std::string(96, '3')));
        xb::declarePublic("c_UsrNr", xb::Value(1));
        pyx::vUserID = "U001";
        pyx::c_UsrID = "U001";
        Dirs x;
        x.large = makeDir(500);
        x.small = makeDir(5);
        return x;
    }();
    return d;
}

std::map<std::string, double> gSeconds;

// One round of the list's work on employee 250 (or the last one there is):
// open, top, bottom, a date search, a one-minute booking saved on the first
// day of the year (not yet booked there), then closed again.
void listRound(const std::string& dir, int employee, int round) {
    pyx::c_DatP = dir;
    pyx::c_TmpP = dir;
    int UD = 0, BZ = 0, ZE = 0, BI = 0;
    pyx::ZBu_use(true, UD, BZ, ZE);
    dbe::WorkArea& ud = dbe::workspace().area(UD);
    ud.seek(xb::Value(double(employee)));
    const std::string code = pyx::UCod(employee);
    dbe::DBSELECTAREA(ZE);
    dbe::DBSETSCOPE(dbe::SCOPE_BOTH, xb::Value(code));
    pyx::ZBu_goTop(code);
    pyx::ZBu_goBot(code);
    pyx::ZBuSuche(code, xb::makeDate(gYear, 6, 15), nullptr, ZE);
    pyx::BookingWorkingRecord d;
    d.datum = xb::makeDate(gYear, 1, 1);
    char from[8], to[8];
    std::snprintf(from, sizeof from, "%02d:%02d", 17 + round / 60, round % 60);
    std::snprintf(to, sizeof to, "%02d:%02d", 17 + round / 60, round % 60);
    d.von = from;
    d.bis = to;
    if (!pyx::ZBu1gSave(nullptr, nullptr, true, code, d, xb::Value(UD), xb::Value(BZ), BI))
        std::fprintf(stderr, "save refused in round %d\n", round);
    pyx::ZBu_use(false, UD, BZ, ZE, &BI);
}

void run(benchmark::State& state, const std::string& name, bool large) {
    Dirs& d = dirs();
    int round = 0;
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        listRound(large ? d.large : d.small, large ? 250 : 5, round++ % 360);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    gSeconds[name] = total / std::max(1, round);
}

void BM_ListOf500Employees(benchmark::State& state) { run(state, "large", true); }
void BM_ListOf5Employees(benchmark::State& state) { run(state, "small", false); }
BENCHMARK(BM_ListOf5Employees)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_ListOf500Employees)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (gSeconds.count("large") && gSeconds.count("small") && gSeconds["small"] > 0) {
        std::printf("500 employees %.2f ms, 5 employees %.2f ms a round, ratio %.2f (goal: at most 3)\n",
                    gSeconds["large"] * 1000, gSeconds["small"] * 1000, gSeconds["large"] / gSeconds["small"]);
        benchsummary::goal("time-booking list: 500 employees / 5 employees", gSeconds["large"] / gSeconds["small"], "x", 3, true);
    }
    return 0;
}

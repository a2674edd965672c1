// The open-bookings check over a generated year (pyxsetup and pyxgen, 500
// employees) with one booking in 150 made faulty: every employee searched
// over the whole year, then over one week in the middle of it. The search
// seeks each employee's bookings instead of scanning the year file, so the
// week must take under a tenth of the year's time; the ratio is printed.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "benchdata.h"
#include "bookings/openbookings.h"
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

constexpr int kEmployees = 500;
constexpr int kFaultEvery = 150;

std::string gDir;  // scratch directory of this run, removed at the end

struct Setup {
    std::string dir;
    int year = 0;
    int userArea = 0;
    int64_t bookings = 0, faulty = 0;
};

using benchdata::die;

// Blanks the end of every kFaultEvery-th booking (open) and, of every
// second of those, the start too (no start).
void makeFaults(Setup& s) {
    int area = 0;
    if (pyx::ZE_USE(true, {.cBase = pyx::PeriName, .nArea = &area}) <= 0) die("the year file does not open");
    dbe::ordSetFocus(0);
    int64_t n = 0;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
        if (++n % kFaultEvery != 0) continue;
        if (!dbe::RLOCK()) die("a booking cannot be locked");
        std::string b = dbe::fieldGet("B").str();
        b.replace(4, 2, "  ");
        dbe::fieldPut("B", xb::Value(b));
        if (n % (2 * kFaultEvery) == 0) {
            std::string a = dbe::fieldGet("A").str();
            a.replace(7, 2, "  ");
            dbe::fieldPut("A", xb::Value(a));
        }
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        ++s.faulty;
    }
    s.bookings = n;
    pyx::ZE_USE(false, {.nArea = area});
}

Setup& setup() {
    static Setup s = [] {
        Setup x;
        x.dir = benchdata::makeScratchDir("obu");
        gDir = x.dir;
        x.year = benchdata::lastYear();
        pyx::c_DatP = benchdata::generateOrganisation(x.dir, kEmployees, x.year);
        pyx::c_TmpP = x.dir;
        pyx::c_UsrID = "BNCH";
        benchdata::openYear(x.year);
        benchdata::registerTablesAndBookings();
        makeFaults(x);
        int area = 0;
        if (pyx::UD_USE(true, {.nArea = &area, .cAlias = std::string("OBU_UD")}) <= 0) die("no user table");
        x.userArea = area;
        std::printf("%lld bookings, %lld of them faulty\n", static_cast<long long>(x.bookings),
                    static_cast<long long>(x.faulty));
        return x;
    }();
    return s;
}

// One check as it runs: its tables opened, the search, the tables closed
// and the temporary table erased. The search alone is timed apart, since
// opening and closing cost the same whatever the range.
struct Times {
    double total = 0, search = 0;
    int rows = 0;
};

Times check(const Setup& s, xb::Date from, xb::Date to) {
    using clock = std::chrono::steady_clock;
    auto secs = [](clock::time_point a, clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
    Times t;
    const auto t0 = clock::now();
    int bz = 0, ze = 0, tmp = 0;
    std::string file;
    if (!pyx::OBU_USE(true, bz, ze, tmp, file)) die("the tables of the check do not open");
    const auto t1 = clock::now();
    const pyx::OpenBookingsScan r = pyx::OFFBUCHSCAN(s.userArea, ze, tmp, ".t.", from, to);
    const auto t2 = clock::now();
    t.rows = r.written;
    pyx::OBU_USE(false, bz, ze, tmp, file);
    t.search = secs(t1, t2);
    t.total = secs(t0, clock::now());
    return t;
}

Times gYear, gWeek;

void BM_CheckTheWholeYear(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) gYear = check(s, pyx::PeriADat, pyx::PeriEDat);
    state.counters["rows"] = gYear.rows;
    state.counters["search_ms"] = gYear.search * 1000;
}
BENCHMARK(BM_CheckTheWholeYear)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CheckOneWeek(benchmark::State& state) {
    Setup& s = setup();
    const xb::Date from = xb::makeDate(s.year, 6, 10);
    for (auto _ : state) gWeek = check(s, from, xb::addDays(from, 6));
    state.counters["rows"] = gWeek.rows;
    state.counters["search_ms"] = gWeek.search * 1000;
    std::printf("search: year %.3f s (%d rows), week %.3f s (%d rows), ratio %.3f (goal: below 0.1)\n",
                gYear.search, gYear.rows, gWeek.search, gWeek.rows, gWeek.search / gYear.search);
    benchsummary::goal("open-bookings search: week / year", gWeek.search / gYear.search, "x", 0.1, true);
    std::printf("whole check with its tables: year %.3f s, week %.3f s\n", gYear.total, gWeek.total);
}
BENCHMARK(BM_CheckOneWeek)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return benchdata::runAndRemove(argc, argv, gDir);
}

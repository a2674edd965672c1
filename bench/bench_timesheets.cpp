// Timesheets over a generated year (pyxsetup and pyxgen, 500 employees):
// saving 10,000 pending lines against the year's bookings beside as many
// bare appends with commit, and generating a month of lines for every
// employee from a working-time model beside one plain seek per employee and
// day. The goals: the save within 1.3 times the appends, the generation
// within 6 times the seeks; both ratios are printed.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "app/mainvars.h"
#include "app/permissions.h"
#include "benchdata.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "summary.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "timesheets/timesheetgen.h"
#include "timesheets/timesheetsave.h"

namespace {

namespace dbe = pyx::dbe;
namespace xb = pyx::xb;
using clk = std::chrono::steady_clock;

constexpr int kEmployees = 500;
constexpr int kLines = 10000;

std::string gDir;
int gYear = 0;
int gUD = 0, gBZ = 0, gZE = 0;
double gAppend = 0, gSave = 0, gSeek = 0, gGenerate = 0;

using benchdata::die;
double secs(clk::time_point a, clk::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void add(int area, std::initializer_list<std::pair<const char*, xb::Value>> fields) {
    dbe::DBSELECTAREA(area);
    if (!pyx::ADD_REC(1)) die("append failed");
    for (const auto& [n, v] : fields) dbe::fieldPut(n, v);
    pyx::DBCU();
}

// The user numbers of the employees (the system record left out).
std::vector<double>& users() {
    static std::vector<double> u;
    return u;
}

void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    gDir = benchdata::makeScratchDir("stz");
    gYear = benchdata::lastYear();
    pyx::c_DatP = benchdata::generateOrganisation(gDir, kEmployees, gYear);
    pyx::c_TmpP = gDir;
    benchdata::openYear(gYear);
    pyx::AktPeri = false;
    benchdata::registerTablesAndBookings();
    pyx::app::registerRightsFunctions();
    pyx::Supervisor = true;
    if (!xb::setPublic("Supervisor", xb::Value(true))) xb::declarePublic("Supervisor", xb::Value(true));
    dbe::SETDELETED(true);
    if (pyx::UD_USE(true, {.nArea = &gUD, .cAlias = std::string("BUD")}) <= 0) die("no user table");
    if (pyx::BZ_USE(true, {.cBase = pyx::PeriName, .nArea = &gBZ, .cAlias = std::string("BBZ")}) <= 0) die("no subjects");
    if (pyx::ZE_USE(true, {.cBase = pyx::PeriName, .nArea = &gZE, .cAlias = std::string("BZE")}) <= 0) die("no bookings");
    // A model for everybody: 08:00-17:00 with a break 12:00-12:30, Monday to Friday.
    int mo = 0, mp = 0;
    if (pyx::MO_USE(true, {.lCreate = true, .nArea = &mo}) <= 0 || pyx::MP_USE(true, {.lCreate = true, .nArea = &mp}) <= 0)
        die("no model tables");
    add(mo, {{"MNr", xb::Value("B01")}, {"Modell", xb::Value("Bench")}, {"MStT", xb::Value(1)}});
    add(mp, {{"MNR", xb::Value("B01")}, {"MPeri", xb::Value("01")}, {"MPTage", xb::Value(5)}, {"KVon", xb::Value("08:00")},
             {"KBis", xb::Value("08:00")}, {"GVon", xb::Value("17:00")}, {"P1Von", xb::Value("12:00")},
             {"P1Bis", xb::Value("12:30")}});
    add(mp, {{"MNR", xb::Value("B01")}, {"MPeri", xb::Value("02")}, {"MPTage", xb::Value(2)}});
    pyx::MO_USE(false, {.nArea = mo});
    pyx::MP_USE(false, {.nArea = mp});
    dbe::WorkArea& ud = dbe::workspace().area(gUD);
    dbe::DBSELECTAREA(gUD);
    for (ud.goTop(); !ud.eof(); ud.skip(1)) {
        if (xb::alltrim(ud.get("ID").str()) == "////") continue;
        if (!dbe::RLOCK()) die("a user cannot be locked");
        dbe::fieldPut("MNR", xb::Value("B01"));
        dbe::fieldPut("E", xb::Value(true));
        pyx::DBCU();
        users().push_back(ud.get("B").num());
    }
    std::printf("%zu employees, %lld bookings\n", users().size(),
                static_cast<long long>(dbe::workspace().area(gZE).lastRec()));
}

// Line k: employee k mod n on one of 20 days of the autumn, late evening.
pyx::TimesheetLine lineNo(int k, const char* from, const char* to) {
    const double user = users()[size_t(k) % users().size()];
    const xb::Date day = xb::addDays(xb::makeDate(gYear, 9, 1), (k / int(users().size())) % 20);
    return pyx::makeTimesheetLine("Name", day, from, to, "Bench", user, 1);
}

void BM_AppendsWithCommit(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        const auto t0 = clk::now();
        dbe::DBSELECTAREA(gZE);
        for (int k = 0; k < kLines; ++k) {
            const pyx::TimesheetLine l = lineNo(k, "22:00", "22:30");
            if (!pyx::ERZEUGZE(45)) die("append failed");
            dbe::fieldPut("A", xb::Value(pyx::UCod(l.userNr) + pyx::DCOD(l.date()) + *pyx::ZCOD(l.from)));
            dbe::fieldPut("B", xb::Value(pyx::CODBEZNR(1) + *pyx::ZCOD(l.to) + "   "));
            pyx::DBCU();
        }
        gAppend = secs(t0, clk::now());
    }
}
BENCHMARK(BM_AppendsWithCommit)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SaveTenThousandLines(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        pyx::TimesheetList list;
        list.lines.clear();
        for (int k = 0; k < kLines; ++k) list.lines.push_back(lineNo(k, "23:00", "23:30"));
        const auto t0 = clk::now();
        const pyx::TimesheetSaveResult r = pyx::stzSaveLines(list, gZE, gUD);
        gSave = secs(t0, clk::now());
        state.counters["left"] = r.left;
    }
    std::printf("save %.3f s, appends %.3f s, ratio %.2f (goal: at most 1.3)\n", gSave, gAppend, gSave / gAppend);
    benchsummary::goal("timesheet save / appends", gSave / gAppend, "x", 1.3, true);
}
BENCHMARK(BM_SaveTenThousandLines)->Unit(benchmark::kMillisecond)->Iterations(1);

// The shortest of a few runs: on a shared machine one run of a few
// milliseconds says more about the neighbours than about the code.
constexpr int kRuns = 5;
double best(const std::function<void()>& run, int runs = kRuns) {
    double b = 0;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = clk::now();
        run();
        const double t = secs(t0, clk::now());
        if (i == 0 || t < b) b = t;
    }
    return b;
}

const xb::Date kFrom() { return xb::makeDate(gYear, 10, 1); }
const xb::Date kTo() { return xb::makeDate(gYear, 10, 31); }

// One seek on ZE's first index per employee and day, with the key and the
// soft seek the generation uses; each seek loads the record it lands on.
int64_t gFound = 0;
void seekRun() {
    dbe::DBSELECTAREA(gZE);
    dbe::ordSetFocus(1);
    gFound = 0;
    for (double u : users())
        for (xb::Date d = kFrom(); d <= kTo(); d = xb::addDays(d, 1))
            gFound += dbe::DBSEEK(xb::Value(pyx::UCod(u) + pyx::DCOD(d)), true) ? 1 : 0;
}

void BM_PlainSeeks(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        gSeek = best(seekRun);
        state.counters["found"] = double(gFound);
        state.counters["seeks"] = double(users().size()) * double(kTo().jd - kFrom().jd + 1);
    }
}
BENCHMARK(BM_PlainSeeks)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GenerateAMonth(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        int lines = 0;
        // The seeks once more between the runs, so both see the same load.
        gGenerate = best([&] {
            gSeek = std::min(gSeek, best(seekRun, 1));
            pyx::TimesheetList list;
            pyx::TimesheetGenerationParams p;
            p.userMode = 2;
            p.criterion = ".T.";
            p.from = kFrom();
            p.to = kTo();
            p.skipHolidays = true;
            p.right11 = 3;
            if (!pyx::stzGenerate(list, nullptr, gUD, gBZ, gZE, p, {})) die("the day tables do not open");
            lines = list.count();
        });
        state.counters["lines"] = lines;
    }
    std::printf("generate %.3f s, seeks %.3f s, ratio %.2f (goal: at most 6; best of %d runs each)\n", gGenerate,
                gSeek, gGenerate / gSeek, kRuns);
    benchsummary::goal("timesheet generation / seeks", gGenerate / gSeek, "x", 6, true);
}
BENCHMARK(BM_GenerateAMonth)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return benchdata::runAndRemove(argc, argv, gDir);
}

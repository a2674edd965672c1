// The attendance rows and the monthly day cells over a generated year
// (pyxsetup and pyxgen, 500 employees): each against a bare loop that makes
// the same seeks without building anything, so the ratio shows what the
// building costs. Goal: each within 5 times its bare loop; the ratios are
// printed.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "attendance/monthly.h"
#include "attendance/rows.h"
#include "benchdata.h"
#include "models/daydef.h"
#include "models/feiertag.h"
#include "models/models.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "summary.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

namespace {

namespace dbe = pyx::dbe;
namespace xb = pyx::xb;
namespace att = pyx::attendance;

// Measures the day's attendance rows and the monthly list on one generated organisation, each next
// to a loop that only moves through the same tables. setup generates the data and the user's
// rights on first use, and both benchmarks share it. BM_ErzAnwLi pairs ErzAnwLi with bareRows,
// BM_MOANWNEU pairs MOANWNEU with bareMonth. The real work runs first each time and the bare loop
// straight after it, over the same day or month.
constexpr int kEmployees = 500;
std::string gDir;

using benchdata::die;

struct Setup {
    int year = 0;
    xb::Date day;
};

double secs(std::chrono::steady_clock::time_point a) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

Setup& setup() {
    static Setup s = [] {
        Setup x;
        gDir = benchdata::makeScratchDir("anl");
        x.year = benchdata::lastYear();
        // A day in June, the month that BM_MOANWNEU builds as well.
        x.day = xb::makeDate(x.year, 6, 12);
        // The data directory is the one the generator returns, and it has to be set before tables
        // are opened.
        pyx::c_DatP = benchdata::generateOrganisation(gDir, kEmployees, x.year);
        pyx::c_TmpP = gDir;
        pyx::c_UsrID = "BNCH";
        benchdata::openYear(x.year);
        benchdata::registerTablesAndBookings();
        // Four places of user id and 96 rights, each '3'; the system string below is built the
        // same way.
        std::string rights = "BNCH" + std::string(96, '3');
        xb::declarePublic("vUserZR", xb::Value(rights));
        xb::declarePublic("vSysZR", xb::Value("////" + std::string(96, '3')));
        xb::declarePublic("c_UsrNr", xb::Value(1));
        xb::declarePublic("Supervisor", xb::Value(true));
        return x;
    }();
    return s;
}

// The seeks the rows make, and nothing else: per employee the day's bookings
// or the appointment, the subject of the latest booking.
double bareRows(xb::Date day) {
    // The clock starts before ANL_USE and stops after the tables are closed, so opening and
    // closing count as part of the bare time.
    const auto t0 = std::chrono::steady_clock::now();
    int ud = 0, bz = 0, ze = 0, se = 0;
    if (!att::ANL_USE(true, ud, bz, ze, se)) die("tables");
    const std::string dc = pyx::DCOD(day);
    dbe::DBSELECTAREA(ud);
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
        // User code followed by the date, the key by which both bookings and appointments are
        // sought.
        const std::string key = pyx::UCod(dbe::fieldGet("B").num()) + dc;
        dbe::DBSELECTAREA(ze);
        if (dbe::DBSEEK(xb::Value(key), false)) {
            // Read from the record the seek found, before the loop below moves past the day's
            // bookings.
            const double nr = pyx::ZBUBEZNR();
            while (!dbe::Eof() && pyx::ZBUUDTCODAN() == key) dbe::DBSKIP();
            dbe::DBSELECTAREA(bz);
            dbe::DBSEEK(xb::Value(nr), false);
        } else {
            dbe::DBSELECTAREA(se);
            // A soft seek: without an exact match it stops at the next higher key instead of at
            // the end of the file.
            dbe::DBSEEK(xb::Value(key), true);
        }
        // Eof and DBSKIP in the loop head work on the selected area, so the users must be selected
        // again.
        dbe::DBSELECTAREA(ud);
    }
    att::ANL_USE(false, ud, bz, ze, se);
    return secs(t0);
}

double gRows = 0, gRowsBare = 0, gMonth = 0, gMonthBare = 0;

void BM_ErzAnwLi(benchmark::State& state) {
    Setup& s = setup();
    size_t n = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        n = att::ErzAnwLi(s.day, xb::Value(true)).arr()->size();
        gRows = secs(t0);
        // Timed anew in each iteration, right after the real rows; the ratio printed is that of
        // the latest pair.
        gRowsBare = bareRows(s.day);
    }
    state.counters["rows"] = double(n);
    std::printf("rows: %.3f s, bare seeks %.3f s, ratio %.2f (goal: at most 5)\n", gRows, gRowsBare,
                gRows / gRowsBare);
    benchsummary::goal("attendance list rows / bare seeks", gRows / gRowsBare, "x", 5, true);
}
BENCHMARK(BM_ErzAnwLi)->Unit(benchmark::kMillisecond)->Iterations(3);

// The month's seeks: per employee the model days, per employee-day the rule
// row, the bookings, the appointment and the holiday.
double bareMonth(const att::MonthAreas& a, xb::Date start) {
    const auto t0 = std::chrono::steady_clock::now();
    const xb::Date end = att::periodEnd(start);
    dbe::DBSELECTAREA(a.ud);
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
        const std::string user = pyx::UCod(dbe::fieldGet("B").num());
        const std::string religion = dbe::fieldGet("RELIGION").str();
        std::vector<std::string> defs;
        // MPP_DEF gets a copy, so the area number in `a` stays as it is for the next employee.
        int mk = a.mk;
        const bool vary = pyx::MEHRMOD(start, end, a.ud, a.mk);
        const bool model = pyx::MPP_DEF(start, end, defs, vary, false, a.ud, a.mo, a.mp, mk);
        for (xb::Date d = start; !(d > end); d = xb::addDays(d, 1)) {
            if (model) {
                // One definition per day, counted from the start: 1 June is index 0 and 30 June
                // index 29. The first five characters are the key of the rule row.
                dbe::DBSELECTAREA(a.mp);
                dbe::DBSEEK(xb::Value(defs[size_t(xb::dateDiff(d, start))].substr(0, 5)), false);
            }
            dbe::DBSELECTAREA(a.ze);
            // The appointment is sought only on days without a booking, as in bareRows.
            if (!dbe::DBSEEK(xb::Value(user + pyx::DCOD(d)), false)) {
                dbe::DBSELECTAREA(a.se);
                dbe::DBSEEK(xb::Value(user + pyx::DCOD(d)), true);
            }
            pyx::Feiertag(d, religion, a.ft);
        }
        dbe::DBSELECTAREA(a.ud);
    }
    return secs(t0);
}

void BM_MOANWNEU(benchmark::State& state) {
    Setup& s = setup();
    pyx::gui::ensureApplication();
    const xb::Date start = xb::makeDate(s.year, 6, 1);
    for (auto _ : state) {
        att::MonthAreas a;
        if (!att::ALM_USE(true, a)) die("month tables");
        int ud = 0;
        // The users are opened once more under their own alias, and this area replaces the one in
        // `a` for both runs.
        if (pyx::UD_USE(true, {.nArea = &ud, .cAlias = std::string("ALM_UD")}) <= 0) die("users");
        a.ud = ud;
        std::string file = pyx::c_TmpP + "BNCH_AM";
        int am = 0;
        std::string alias = "AM";
        if (!pyx::TF_USE(true, file, &am, &alias, att::amStructure())) die("AM");
        a.am = am;
        dbe::DBSELECTAREA(ud);
        // The list is built under order 4 and the bare loop runs under order 1. Both switches lie
        // outside the timed spans.
        dbe::ordSetFocus(4);
        const auto t0 = std::chrono::steady_clock::now();
        att::MOANWNEU(nullptr, "bench", start, ".t.", a);
        gMonth = secs(t0);
        // MOANWNEU may leave another area selected, and ordSetFocus acts on the current one.
        dbe::DBSELECTAREA(ud);
        dbe::ordSetFocus(1);
        gMonthBare = bareMonth(a, start);
        // The work table and the extra users area were opened here on top of ALM_USE, so they are
        // closed here, before it closes the rest.
        pyx::TF_USE(false, file, am);
        pyx::UD_USE(false, {.nArea = ud});
        att::ALM_USE(false, a);
    }
    std::printf("month: %.3f s, bare seeks %.3f s, ratio %.2f (goal: at most 5)\n", gMonth, gMonthBare,
                gMonth / gMonthBare);
    benchsummary::goal("monthly attendance list / bare seeks", gMonth / gMonthBare, "x", 5, true);
}
BENCHMARK(BM_MOANWNEU)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // gDir is still empty when this call is made; setup fills it once the first benchmark runs.
    return benchdata::runAndRemove(argc, argv, gDir);
}

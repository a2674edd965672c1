// The month report of every employee (500 employees, a year file of about
// 500,000 time bookings) printed into the preview, against one sequential
// read of that booking file. Prints both times and their ratio; the goal is
// a ratio within 10.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "benchdata.h"
#include "benchgui.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/report/ll.h"
#include "platform/win/heap.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "records/zebook.h"
#include "reports/printjobs.h"
#include "summary.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "users/selection.h"

namespace {

namespace dbe = pyx::dbe;
namespace xb = pyx::xb;
namespace rp = pyx::reports;

constexpr int kEmployees = 500;
constexpr int kDays = 250;

// areas holds the work areas that WoBe_use opened; the sequential read and the report both go
// through it, so they use the same open booking file.
struct Setup {
    std::string dir;
    rp::ReportAreas areas;
    double readSeconds = 0, reportSeconds = 0;
};

Setup& setup() {
    static Setup s = [] {
        Setup x;
        x.dir = benchdata::makeScratchDir("reports");
        benchdata::useDirectory(x.dir);
        benchdata::openYear(2024);
        benchdata::registerTablesAndBookings();
        xb::declarePublic("Supervisor", xb::Value(true));
        xb::declarePublic("xz_MoBrGWo", xb::Value(false));
        benchdata::appendEmployees(kEmployees);
        pyx::BZ_USE(true, {.cBase = "2024"});
        pyx::SE_USE(true, {.cBase = "2024"});
        pyx::ZE_USE(true, {.cBase = "2024"});
        benchdata::appendDayBookings(kEmployees, kDays, 2024, [](int, int, int) { return 1.0; });
        // The tables were opened for filling only. They are closed here so that WoBe_use below can
        // open the set the report works with.
        dbe::DBCLOSEALL();
        // The report prints into a preview window and so needs the application object. main() has
        // set the Qt platform before the first benchmark gets here.
        pyx::gui::ensureApplication();
        rp::WoBe_use("U001", x.areas);
        return x;
    }();
    return s;
}

// Has to stay registered ahead of the report, which reads readSeconds right after its own loop.
void BM_SequentialRead(benchmark::State& state) {
    Setup& s = setup();
    dbe::WorkArea& ze = dbe::workspace().area(s.areas.ZE);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchdata::readInRecordOrder(ze);
        s.readSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
}
BENCHMARK(BM_SequentialRead)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MonthReportOfEveryEmployee(benchmark::State& state) {
    Setup& s = setup();
    // Previews still open from before are closed outside the measured time.
    benchdata::closePreviews();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // Unlike the table set-up, declaring the print values is inside the timing. They have to
        // exist before WMBDRUCKEN is called and vanish with the scope at the end of the iteration.
        xb::PrivateScope scope;
        rp::declarePrintValues(rp::KIND_MONTH_ALL, s.areas.UD);
        // .T. is the xBase literal for true, a condition that holds for each employee; the date in
        // May 2024 chooses the month.
        rp::WMBDRUCKEN(nullptr, rp::KIND_MONTH_ALL, s.areas, ".T.", xb::makeDate(2024, 5, 1), false);
        s.reportSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // Stays silent when the sequential read was filtered out and readSeconds is still 0. A report
    // of 4 s against a read of 0.8 s gives 5.0.
    if (s.readSeconds > 0) {
        std::printf("month report %.2f s, sequential read %.2f s, ratio %.1f (goal: at most 10)\n", s.reportSeconds,
                    s.readSeconds, s.reportSeconds / s.readSeconds);
        benchsummary::goal("month report / sequential read", s.reportSeconds / s.readSeconds, "x", 10, true);
    }
}
BENCHMARK(BM_MonthReportOfEveryEmployee)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    pyx::win::keepFreedMemory();  // as the program does
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

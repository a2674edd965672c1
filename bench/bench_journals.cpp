// The cost-centre transfer sums over a whole year and the booking journal of
// one month for every employee (500 employees, a year file of about 500,000
// time bookings), each against one sequential read of that booking file.
// Prints the times and their ratios; the goal is a ratio within 10 each. The
// read and the journal are taken as the best of three rounds, in wall time and
// in processor time of the process (the machine is shared: other work on it
// shows in the first, hardly in the second).
// With PYX_BENCH_PDF set to a directory the journal's preview is saved there
// as PDF (to compare what prints before and after a change; not for timing).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "benchdata.h"
#include "benchgui.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/win/heap.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "records/zebook.h"
#include "reports/journals/journal.h"
#include "reports/journals/transfer.h"
#include "summary.h"
#include "support/robot.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

namespace {

namespace dbe = pyx::dbe;
namespace xb = pyx::xb;
namespace rp = pyx::reports;

constexpr int kEmployees = 500;
constexpr int kDays = 250;

struct Setup {
    int UD = 0, BZ = 0, ZE = 0;
    double readSeconds = 0, readCpu = 0;
};

constexpr int kRounds = 3;

Setup& setup() {
    static Setup s = [] {
        Setup x;
        benchdata::useDirectory(benchdata::makeScratchDir("journals"));
        pyx::c_UsrID = "U001";
        pyx::exclusiv = false;
        benchdata::openYear(2024);
        benchdata::registerTablesAndBookings();
        xb::declarePublic("Supervisor", xb::Value(true));
        benchdata::appendEmployees(kEmployees, [](int u) {
            dbe::fieldPut("KST", xb::Value(double(10 * (u % 5))));
            dbe::fieldPut("MK1", xb::Value(40.0));
        });
        pyx::BZ_USE(true, {.cBase = "2024"});
        for (int n = 1; n <= 4; ++n) {
            dbe::DBAPPEND();
            dbe::fieldPut("NR", xb::Value(double(n)));
            dbe::fieldPut("BZI", xb::Value(pyx::CODBEZNR(n)));
            dbe::fieldPut("BEZ", xb::Value("Betreff " + std::to_string(n)));
            dbe::fieldPut("KST", xb::Value(double(10 * n)));
            dbe::fieldPut("PW1", xb::Value(80.0));
        }
        dbe::DBCOMMIT();
        pyx::ZE_USE(true, {.cBase = "2024"});
        benchdata::appendDayBookings(kEmployees, kDays, 2024, [](int, int, int k) { return double(1 + k); });
        pyx::gui::ensureApplication();
        rp::BuPt_use(true, "", x.UD, x.BZ, x.ZE);
        return x;
    }();
    return s;
}

void BM_SequentialRead(benchmark::State& state) {
    Setup& s = setup();
    dbe::WorkArea& ze = dbe::workspace().area(s.ZE);
    for (auto _ : state) {
        s.readSeconds = s.readCpu = 1e9;
        for (int round = 0; round < kRounds; ++round) {
            const auto t0 = std::chrono::steady_clock::now();
            const double c0 = benchdata::cpuSeconds();
            benchdata::readInRecordOrder(ze);
            s.readCpu = std::min(s.readCpu, benchdata::cpuSeconds() - c0);
            s.readSeconds =
                std::min(s.readSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
    }
}
BENCHMARK(BM_SequentialRead)->Unit(benchmark::kMillisecond)->Iterations(1);

void ratio(const char* what, double seconds, double cpu = 0) {
    const Setup& s = setup();
    if (s.readSeconds > 0) {
        std::printf("%s %.2f s, sequential read %.2f s, ratio %.1f (goal: at most 10)\n", what, seconds,
                    s.readSeconds, seconds / s.readSeconds);
        benchsummary::goal(std::string(what) + " / sequential read", seconds / s.readSeconds, "x", 10, true);
    }
    if (cpu > 0 && s.readCpu > 0)
        std::printf("%s in processor time %.2f s, sequential read %.2f s, ratio %.1f\n", what, cpu, s.readCpu,
                    cpu / s.readCpu);
}

void BM_TransferSumsOfTheYear(benchmark::State& state) {
    setup();
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        xb::PrivateScope scope;
        rp::declareTransferValues();
        const bool ok = rp::KulErstellen(nullptr, nullptr, ".t.", ".t.", xb::makeDate(2024, 1, 1),
                                         xb::makeDate(2024, 12, 31));
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(ok);
        xb::Value alias;
        xb::getVariable("TK_AL", alias);
        if (ok && dbe::SELECT(alias.str()) > 0) {
            dbe::DBSELECTAREA(alias.str());
            dbe::DBCLOSEAREA();
        }
    }
    ratio("transfer sums", seconds);
}
BENCHMARK(BM_TransferSumsOfTheYear)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_JournalOfAMonth(benchmark::State& state) {
    Setup& s = setup();
    std::unique_ptr<pyx::test::Robot> robot;
    if (const char* pdf = std::getenv("PYX_BENCH_PDF"); pdf && *pdf)
        robot = std::make_unique<pyx::test::Robot>(std::string(pdf) + "/");
    else
        benchdata::closePreviews();
    double seconds = 1e9, cpu = 1e9;
    for (auto _ : state) {
        for (int round = 0; round < (robot ? 1 : kRounds); ++round) {
            const auto t0 = std::chrono::steady_clock::now();
            const double c0 = benchdata::cpuSeconds();
            xb::PrivateScope scope;
            rp::declareJournalValues();
            rp::JournalChoices c;
            c.from = xb::dtoc(xb::makeDate(2024, 5, 1));
            c.to = xb::dtoc(xb::makeDate(2024, 5, 31));
            rp::BuPDrucken(nullptr, c, 1, true, false, s.UD, s.ZE, s.BZ, ".t.", ".t.", "Alle", false);
            cpu = std::min(cpu, benchdata::cpuSeconds() - c0);
            seconds = std::min(seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    ratio("journal of May", seconds, cpu);
    if (robot)
        for (const std::string& p : robot->pdfs) std::printf("journal saved as %s\n", p.c_str());
}
BENCHMARK(BM_JournalOfAMonth)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    pyx::win::keepFreedMemory();  // as the program does
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

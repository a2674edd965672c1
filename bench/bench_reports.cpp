// The month report of every employee (500 employees, a year file of about
// 500,000 time bookings) printed into the preview, against one sequential
// read of that booking file. Prints both times and their ratio; the goal is
// a ratio within 10.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "platform/win/heap.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/report/ll.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "reports/printjobs.h"
#include "tables/catalogue.h"
#include "tables/dirs.h"
#include "tables/globals.h"
#include "users/selection.h"

namespace {

namespace dbe = pyx::dbe;
namespace xb = pyx::xb;
namespace rp = pyx::reports;

constexpr int kEmployees = 500;
constexpr int kDays = 250;
constexpr int kPerDay = 4;

struct Setup {
    std::string dir;
    rp::ReportAreas areas;
    double readSeconds = 0, reportSeconds = 0;
};

void append(double user, xb::Date day, const char* from, const char* to) {
    pyx::ERZEUGZE(0);
    pyx::ZE_WRREC(true, {xb::Value(pyx::UCod(user)), xb::Value(day), xb::Value(from), xb::Value(to), xb::Value(1.0)});
    dbe::DBUNLOCK();
}

Setup& setup() {
    static Setup s = [] {
        Setup x;
        char tmpl[] = "/tmp/pyxbenchreports-XXXXXX";
        x.dir = std::string(mkdtemp(tmpl)) + "/";
        pyx::c_DatP = x.dir;
        pyx::c_UsrP = x.dir;
        pyx::c_TmpP = x.dir;
        pyx::PeriName = "2024";
        pyx::PeriADat = xb::makeDate(2024, 1, 1);
        pyx::PeriEDat = xb::makeDate(2024, 12, 31);
        xb::compile("1");
        pyx::records::registerPackFunctions();
        pyx::records::registerBookingFunctions();
        pyx::tables::registerVariables();
        xb::declarePublic("Supervisor", xb::Value(true));
        xb::declarePublic("xz_MoBrGWo", xb::Value(false));
        pyx::UD_USE(true, {.lCreate = true});
        for (int u = 1; u <= kEmployees; ++u) {
            dbe::DBAPPEND();
            char id[8];
            std::snprintf(id, sizeof id, "U%03d", u);
            dbe::fieldPut("ID", xb::Value(id));
            dbe::fieldPut("B", xb::Value(double(u)));
            dbe::fieldPut("NAME", xb::Value("Name" + std::string(id)));
            dbe::fieldPut("E", xb::Value(true));
        }
        dbe::DBCOMMIT();
        pyx::BZ_USE(true, {.cBase = "2024"});
        pyx::SE_USE(true, {.cBase = "2024"});
        pyx::ZE_USE(true, {.cBase = "2024"});
        const char* spans[kPerDay][2] = {{"07:00", "09:00"}, {"09:15", "12:00"}, {"12:30", "15:00"}, {"15:10", "16:30"}};
        const xb::Date first = xb::makeDate(2024, 1, 1);
        for (int u = 1; u <= kEmployees; ++u)
            for (int d = 0; d < kDays; ++d)
                for (auto& sp : spans) append(u, xb::Date{first.jd + d * 366 / kDays}, sp[0], sp[1]);
        dbe::DBCOMMITALL();
        dbe::DBCLOSEALL();
        pyx::gui::ensureApplication();
        rp::WoBe_use("U001", x.areas);
        return x;
    }();
    return s;
}

// Closes each preview as soon as it stands.
void closePreviews() {
    static QTimer* t = [] {
        auto* timer = new QTimer;
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, [] {
            QWidget* w = QApplication::activeModalWidget();
            if (w && w->objectName() == "llPreview")
                if (auto* b = w->findChild<QPushButton*>("llClose")) b->click();
        });
        timer->start();
        return timer;
    }();
    (void)t;
}

void BM_SequentialRead(benchmark::State& state) {
    Setup& s = setup();
    dbe::WorkArea& ze = dbe::workspace().area(s.areas.ZE);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int order = ze.ordSetFocus(0);
        int64_t n = 0;
        for (ze.goTop(); !ze.eof(); ze.skip(1)) n += int64_t(ze.get("A").str().size());
        ze.ordSetFocus(order);
        benchmark::DoNotOptimize(n);
        s.readSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
}
BENCHMARK(BM_SequentialRead)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MonthReportOfEveryEmployee(benchmark::State& state) {
    Setup& s = setup();
    closePreviews();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        xb::PrivateScope scope;
        rp::declarePrintValues(rp::KIND_MONTH_ALL, s.areas.UD);
        rp::WMBDRUCKEN(nullptr, rp::KIND_MONTH_ALL, s.areas, ".T.", xb::makeDate(2024, 5, 1), false);
        s.reportSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    if (s.readSeconds > 0)
        std::printf("month report %.2f s, sequential read %.2f s, ratio %.1f (goal: at most 10)\n", s.reportSeconds,
                    s.readSeconds, s.reportSeconds / s.readSeconds);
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

// The generic table list print over a year of bookings (500 employees,
// 120,000 records) to PDF, against the report generator printing the same
// lines with their contents handed in ready-made. Prints the cost per record
// of both and their ratio at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/report/ll.h"
#include "platform/win/heap.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "print/genericprint.h"
#include "summary.h"

namespace {

namespace dbe = pyx::dbe;
namespace ll = pyx::ll;
namespace xb = pyx::xb;

constexpr int kEmployees = 500;
constexpr int kDays = 240;  // one booking a working day
constexpr int kRecords = kEmployees * kDays;

// Built once by setup() and then shared: each benchmark stores its seconds here and main() reads
// both for the ratio. A time of 0 means that the benchmark did not run.
struct Setup {
    std::string dir, project;
    double layerSeconds = 0, printSeconds = 0;
};

// The first caller builds the table and the project file, later callers get the same object. The
// table stays open under the alias ZE, because BM_DBADRUCK selects it by that name.
Setup& setup() {
    static Setup s = [] {
        Setup x;
        char tmpl[] = "/tmp/pyxbenchprint-XXXXXX";
        // mkdtemp replaces the X's in tmpl in place, so the array has to be writable. The slash is
        // added here because file names are appended to dir directly.
        x.dir = std::string(mkdtemp(tmpl)) + "/";
        xb::compile("1");
        dbe::DBCREATE(x.dir + "ZE.DBF", dbe::Structure{{"USR", 'C', 4, 0}, {"DATUM", 'D', 8, 0}, {"VON", 'C', 5, 0},
                                                        {"BIS", 'C', 5, 0}, {"BEZNR", 'N', 8, 0}});
        dbe::DBUSEAREA(true, "", x.dir + "ZE.DBF", "ZE", false);
        const xb::Date first = xb::makeDate(2024, 1, 1);
        for (int u = 0; u < kEmployees; ++u)
            for (int d = 0; d < kDays; ++d) {
                dbe::DBAPPEND();
                char id[8];
                std::snprintf(id, sizeof id, "U%03d", u);
                dbe::fieldPut("USR", xb::Value(id));
                // The 240 bookings are spread over the year in whole days: d = 1 gives day 1, d =
                // 2 gives day 3, and the last, d = 239, gives 239 * 365 / 240 = 363. No day
                // repeats for an employee.
                dbe::fieldPut("DATUM", xb::Value(xb::Date{first.jd + d * 365 / kDays}));
                dbe::fieldPut("VON", xb::Value("08:00"));
                dbe::fieldPut("BIS", xb::Value("16:30"));
                // The numbers run from 1000 to 1299; employee 1 with d = 5 gets 1000 + 12 = 1012.
                // BM_LayerLines computes the same values on its own, so the two formulas have to
                // change together.
                dbe::fieldPut("BEZNR", xb::Value(double(1000 + (u * 7 + d) % 300)));
            }
        dbe::DBCOMMIT();
        x.project = x.dir + "ZE.LST";
        std::ofstream(x.project, std::ios::binary)
            << "[Project]\r\nKind=List\r\nLastModified=07.03.2015, 13:05:09\r\nPage=A4,Portrait,15,15,15,15\r\n"
               "[Column]\r\nHeading=\"Wer\"\r\nWidth=20\r\nValue=USR\r\n"
               "[Column]\r\nHeading=\"Tag\"\r\nWidth=30\r\nValue=DATUM\r\n"
               "[Column]\r\nHeading=\"Von\"\r\nWidth=20\r\nValue=VON\r\n"
               "[Column]\r\nHeading=\"Bis\"\r\nWidth=20\r\nValue=BIS\r\n"
               "[Column]\r\nHeading=\"Betreff\"\r\nWidth=30\r\nValue=BEZNR\r\n";
        return x;
    }();
    return s;
}

// The same lines straight to the report generator, contents ready-made.
void BM_LayerLines(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ll::LLMODULEINIT();
        const int h = ll::LLJOBOPEN(0);
        ll::LLDEFINEFIELDSTART(h);
        // The names are declared with empty contents before LlPrintStart, so that the column
        // formulas of the project can refer to them. Contents and final types follow line by line.
        for (const char* f : {"USR", "DATUM", "VON", "BIS", "BEZNR"}) ll::LLDEFINEFIELDEXT(h, f, "", ll::LL_TEXT, 0);
        ll::LlPrintStart(h, ll::LL_PROJECT_LIST, s.project, ll::LL_PRINT_USERSELECT);
        ll::LlPrintSetOptionString(h, ll::LL_PRNOPTSTR_EXPORT, "PDF");
        ll::LlXSetParameter(h, ll::LL_PARAMETERFLAG_EXPORT, "PDF", "Export.Path", s.dir);
        ll::LlXSetParameter(h, ll::LL_PARAMETERFLAG_EXPORT, "PDF", "Export.File", "layer.pdf");
        ll::LlXSetParameter(h, ll::LL_PARAMETERFLAG_EXPORT, "PDF", "Export.Quiet", "1");
        ll::LLPRINT(h);
        // i follows the append order of the table, employee by employee: i = 245 is employee 1
        // with d = 5, which gives U001, day offset 5 * 365 / 240 = 7 and number 1012. A line
        // answered with LL_WRN_REPEAT_DATA is printed again after LLPRINT, otherwise it would be
        // missing from the list.
        for (int i = 0; i < kRecords; ++i) {
            char usr[8], day[16], nr[16];
            std::snprintf(usr, sizeof usr, "U%03d", i / kDays);
            std::snprintf(day, sizeof day, "%d", 2460311 + (i % kDays) * 365 / kDays);
            std::snprintf(nr, sizeof nr, "%8d", 1000 + ((i / kDays) * 7 + i % kDays) % 300);
            ll::LLDEFINEFIELDEXT(h, "USR", usr, ll::LL_TEXT, 0);
            ll::LLDEFINEFIELDEXT(h, "DATUM", day, ll::LL_DATE, 0);
            ll::LLDEFINEFIELDEXT(h, "VON", "08:00", ll::LL_TEXT, 0);
            ll::LLDEFINEFIELDEXT(h, "BIS", "16:30", ll::LL_TEXT, 0);
            ll::LLDEFINEFIELDEXT(h, "BEZNR", nr, ll::LL_NUMERIC, 0);
            while (ll::LLPRINTFIELDS(h) == ll::LL_WRN_REPEAT_DATA) ll::LLPRINT(h);
        }
        // Closing the table can ask for a repeat as well; the call itself does the work, so the
        // body is empty.
        while (ll::LLPRINTFIELDSEND(h) == ll::LL_WRN_REPEAT_DATA) {
        }
        ll::LLPRINTEND(h, 0);
        ll::LLJOBCLOSE(h);
        ll::LLMODULEEXIT();
        // Taken after the job is closed, so that finishing the PDF counts as part of the cost.
        s.layerSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["us_per_record"] = s.layerSeconds * 1e6 / kRecords;
}
BENCHMARK(BM_LayerLines)->Iterations(1)->Unit(benchmark::kMillisecond);

// DBADRUCK on the table, printed on the layer's PDF printer; the file name
// is given in its dialog as a user would.
void BM_DBADRUCK(benchmark::State& state) {
    Setup& s = setup();
    QTimer answer;
    // The dialog may wait up to 20 ms for the next tick, and that wait is inside the measured
    // time: spread over 120,000 records it is about 0.17 us each.
    answer.setInterval(20);
    // DBADRUCK does not return while its dialog is open, so the answer has to come from a timer
    // that fires in the dialog's own event loop.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Other modal windows are left alone, and the property keeps a later tick from accepting
        // the same dialog twice.
        if (!fd || fd->objectName() != "llPdfDialog" || fd->property("answered").toBool()) return;
        fd->setProperty("answered", true);
        fd->setDirectory(QString::fromStdString(s.dir));
        if (auto* e = fd->findChild<QLineEdit*>()) e->setText("dbadruck.pdf");
        // accept() is protected in QFileDialog but public in QDialog; being virtual, the call
        // still runs the file dialog's version.
        static_cast<QDialog*>(fd)->accept();
    });
    answer.start();
    for (auto _ : state) {
        dbe::DBSELECTAREA("ZE");
        dbe::DBGOTOP();
        // With the old file gone, the check after the loop can only find a PDF written by this
        // run.
        std::filesystem::remove(s.dir + "dbadruck.pdf");
        const auto t0 = std::chrono::steady_clock::now();
        xb::PrivateScope scope;
        scope.declare("DbaBn", xb::Value("Buchungen"));
        for (const char* n : {"DbaT1", "DbaT2", "DbaFz"}) scope.declare(n, xb::Value(""));
        pyx::DBADRUCK(s.project, xb::Value(false), false, "", "", {}, {}, xb::Value::array());
        s.printSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    if (!std::filesystem::exists(s.dir + "dbadruck.pdf")) state.SkipWithError("no PDF was written");
    state.counters["us_per_record"] = s.printSeconds * 1e6 / kRecords;
}
BENCHMARK(BM_DBADRUCK)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    pyx::win::keepFreedMemory();  // as the program does
    // The 0 keeps a platform the caller has already set. It must come before ensureApplication(),
    // since Qt reads the variable when the application object is created.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    pyx::gui::ensureApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Setup& s = setup();
    // A benchmark filter can leave either time at 0, and then there is no ratio to form.
    if (s.layerSeconds > 0 && s.printSeconds > 0) {
        std::printf("per record: DBADRUCK %.1f us, the layer alone %.1f us, ratio %.2f (goal: at most 2)\n",
                    s.printSeconds * 1e6 / kRecords, s.layerSeconds * 1e6 / kRecords, s.printSeconds / s.layerSeconds);
        benchsummary::goal("DBADRUCK per record / the layer alone", s.printSeconds / s.layerSeconds, "x", 2, true);
    }
    std::filesystem::remove_all(s.dir);
    return 0;
}

// 20,000 list lines through the report layer to a quiet PDF export, against
// drawing the same lines straight into QPdfWriter: the layer (declarations,
// formulas, page layout, page texts) should stay within three times the bare
// drawing. Runs on Qt's offscreen platform.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gui/app.h"
#include "platform/report/ll.h"
#include "platform/win/heap.h"
#include "summary.h"

namespace {

namespace fs = std::filesystem;
using namespace pyx::ll;

constexpr int kLines = 20000;

// Fastest iteration of each side, for the ratio printed at the end.
double gLayerSeconds = 0, gBareSeconds = 0;

// Keeps the smaller of best and the time since t0. A best of 0 means nothing has been measured
// yet, so the first iteration is taken as it is: 120, 95 and 101 ms leave 95.
void keepFastest(double& best, std::chrono::steady_clock::time_point t0) {
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (best == 0 || s < best) best = s;
}

// The directory is made on the first call and stays the same for the whole process, so both PDFs
// and the project file share it. The name has no slash at its end; callers add one.
std::string tempDir() {
    static std::string dir = [] {
        char tmpl[] = "/tmp/pyxll-bench-XXXXXX";
        return std::string(mkdtemp(tmpl));
    }();
    return dir;
}

// Writes the list project and returns its path; the stream is closed on return, so the caller
// finds a complete file. The column widths of 25, 80 and 30 mm are repeated by hand in
// BM_BarePdfWriter and have to stay equal there.
std::string project() {
    std::string file = tempDir() + "/BENCH.LST";
    std::ofstream out(file, std::ios::binary);
    out << "[Project]\r\nKind=List\r\nLastModified=\r\nPage=A4,Portrait,15,15,15,15\r\n"
           "[Text]\r\nBand=Header\r\nRect=0,0,180,7\r\nValue=Titel\r\n"
           "[Text]\r\nBand=Footer\r\nRect=0,0,180,5\r\nValue=LTrim(Str(Page())) + \" / \" + LTrim(Str(TotalPages()))\r\n"
           "[Column]\r\nHeading=\"Nr\"\r\nWidth=25\r\nValue=Nr\r\n"
           "[Column]\r\nHeading=\"Name\"\r\nWidth=80\r\nValue=Name\r\n"
           "[Column]\r\nHeading=\"Stunden\"\r\nWidth=30\r\nValue=Stunden\r\nAlign=Right\r\n";
    return file;
}

void BM_LayerToPdf(benchmark::State& state) {
    std::string file = project();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        int h = LLJOBOPEN(0);
        LLDEFINEVARIABLESTART(h);
        LLDEFINEFIELDSTART(h);
        // Titel is a variable, not a field: the header band shows it, while the fields change with
        // each line.
        LLDEFINEVARIABLEEXT(h, "Titel", "Buchungsjournal", LL_TEXT, 0);
        LlPrintStart(h, LL_PROJECT_LIST, file, LL_PRINT_USERSELECT);
        LlPrintSetOptionString(h, LL_PRNOPTSTR_EXPORT, "PDF");
        LlXSetParameter(h, LL_PARAMETERFLAG_EXPORT, "PDF", "Export.Path", tempDir());
        LlXSetParameter(h, LL_PARAMETERFLAG_EXPORT, "PDF", "Export.File", "layer.pdf");
        LlXSetParameter(h, LL_PARAMETERFLAG_EXPORT, "PDF", "Export.Quiet", "1");
        LLPRINT(h);
        char buf[32];
        for (int i = 0; i < kLines; ++i) {
            std::snprintf(buf, sizeof buf, "%d", i + 1);
            LLDEFINEFIELDEXT(h, "Nr", buf, LL_NUMERIC, 0);
            LLDEFINEFIELDEXT(h, "Name", "Mitarbeiter Name", LL_TEXT, 0);
            LLDEFINEFIELDEXT(h, "Stunden", "  7.50", LL_NUMERIC, 0);
            while (LLPRINTFIELDS(h) == LL_WRN_REPEAT_DATA) LLPRINT(h);
        }
        while (LLPRINTFIELDSEND(h) == LL_WRN_REPEAT_DATA) {
        }
        if (LLPRINTEND(h, 0) != LL_OK) state.SkipWithError("export failed");
        LLJOBCLOSE(h);
        // Measured after LLPRINTEND and LLJOBCLOSE, so the export and the clean-up of the job are
        // included.
        keepFastest(gLayerSeconds, t0);
    }
    state.counters["lines"] = kLines;
}

// The same lines, fonts and pages drawn directly.
void BM_BarePdfWriter(benchmark::State& state) {
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        {
            // The writer lives in an inner block, so that it is destroyed, and its file closed,
            // before the time is taken.
            QPdfWriter w(QString::fromStdString(tempDir() + "/bare.pdf"));
            w.setResolution(600);
            w.setPageSize(QPageSize(QPageSize::A4));
            // With no margins the coordinates count from the edge of the sheet; the 15 mm margin
            // of the project is added in the rectangles instead.
            w.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter p(&w);
            // Pixels per millimetre at 600 dpi, about 23.62. It has to follow the value given to
            // setResolution.
            double ppm = 600 / 25.4;
            QFont f("Liberation Sans");
            // 10 points are 10 * 25.4 / 72 = 3.53 mm, which makes 83 pixels after the cut to int.
            f.setPixelSize(int(10 * 25.4 / 72 * ppm));
            p.setFont(f);
            int perPage = 48;
            for (int i = 0; i < kLines; ++i) {
                if (i > 0 && i % perPage == 0) w.newPage();
                // Lines are 5 mm apart, from 27 mm down to 27 + 47 * 5 = 262 mm for the last one
                // on a page.
                double y = (27 + (i % perPage) * 5) * ppm;
                p.drawText(QRectF(15 * ppm, y, 25 * ppm, 5 * ppm), Qt::AlignLeft, QString::number(i + 1));
                p.drawText(QRectF(40 * ppm, y, 80 * ppm, 5 * ppm), Qt::AlignLeft, "Mitarbeiter Name");
                p.drawText(QRectF(120 * ppm, y, 30 * ppm, 5 * ppm), Qt::AlignRight, "7.50");
            }
            p.end();
        }
        keepFastest(gBareSeconds, t0);
    }
    state.counters["lines"] = kLines;
}

BENCHMARK(BM_BarePdfWriter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LayerToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    pyx::win::keepFreedMemory();  // as the program does
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Both benchmarks need the application object, since Qt's fonts and text drawing depend on it.
    pyx::gui::ensureApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gLayerSeconds > 0 && gBareSeconds > 0) {
        std::printf("%d lines: the layer %.0f ms, bare drawing %.0f ms, ratio %.2f (goal: at most 3)\n", kLines,
                    gLayerSeconds * 1e3, gBareSeconds * 1e3, gLayerSeconds / gBareSeconds);
        benchsummary::goal("report layer / bare drawing", gLayerSeconds / gBareSeconds, "x", 3, true);
    }
    if (gLayerSeconds > 0)
        benchsummary::goal("report layer: one list line to PDF", gLayerSeconds / kLines * 1e6, "us", 15, true);
    // With an error code remove_all does not throw, so a failed clean-up cannot spoil a finished
    // run.
    std::error_code ec;
    fs::remove_all(tempDir(), ec);
    return 0;
}

// Export of a table to a delimited text file by a definition, and import of
// that file into an empty table of the same layout, for tables of a year of
// bookings' size. Runs on Qt's offscreen platform; the import's closing
// message is answered at once.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <string>

#include "common/sections.h"
#include "common/texthelp.h"
#include "dialogs/filenames.h"
#include "dialogs/txtexport.h"
#include "dialogs/txtimport.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "tables/access.h"

namespace {

namespace dbe = pyx::dbe;
namespace xb = pyx::xb;

// Source and target table share this layout. A change to it has to be carried into both
// definitions below and the loop that fills the source.
const pyx::Structure kLayout = {{"NR", 'N', 8, 0},    {"NAME", 'C', 30, 0},   {"SEIT", 'D', 8, 0},
                                {"AKTIV", 'L', 1, 0}, {"BETRAG", 'N', 10, 2}, {"KST", 'N', 5, 0}};

// The order of these six expressions sets the column numbers that FELD(1) to FELD(6) read back in
// kImport.
const char* kExport =
    "[STEUERUNG]\r\nix_Dateiname := 'BENCH.TXT'\r\n[FELDER]\r\n\"ltrim(str(NR))\"\r\n\"alltrim(NAME)\"\r\n"
    "\"dtos(SEIT)\"\r\n\"iif(AKTIV, '1', '0')\"\r\n\"ltrim(str(BETRAG, 10, 2))\"\r\n\"ltrim(str(KST))\"\r\n";
// Each column undoes its export expression where needed: SEIT is written with dtos and read with
// stod.
const char* kImport =
    "[IMPORT]\r\nix_Dateiname := 'BENCH.TXT'\r\nix_Modus := 0\r\nixNR := \"FELD(1)\"\r\nixNAME := \"FELD(2)\"\r\n"
    "ixSEIT := \"stod(FELD(3))\"\r\nixAKTIV := \"FELD(4)\"\r\nixBETRAG := \"FELD(5)\"\r\nixKST := \"FELD(6)\"\r\n";

// Made on the first call and the same afterwards. mkdtemp replaces the X characters in place, so
// the slash may be added only after it.
std::string benchDir() {
    static std::string dir = [] {
        std::string t = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/pyxbenchXXXXXX";
        if (!mkdtemp(t.data())) abort();
        return t + "/";
    }();
    return dir;
}

void setUp(int records) {
    // The last argument 0 keeps a platform already set in the environment. Qt reads the variable
    // when the application is created, so this has to come first.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    pyx::gui::ensureApplication();
    pyx::common::registerTextFunctions();
    pyx::common::registerSectionFunctions();
    pyx::common::registerFileFunctions();
    pyx::sections::setRefusedEntryLog([](const std::string&, const xb::XbError&) {});
    // Tables and text file are named without a directory, so they land in the scratch directory
    // only after this change.
    if (chdir(benchDir().c_str()) != 0) abort();
    // The function runs again for each benchmark call, and SRC.DBF may still be open from the last
    // one when it is created anew.
    dbe::DBCLOSEALL();
    dbe::DBCREATE("SRC.DBF", kLayout);
    dbe::DBUSEAREA(true, "", "SRC.DBF", "SRC", false, false);
    for (int i = 1; i <= records; ++i) {
        dbe::DBAPPEND();
        dbe::fieldPut("NR", xb::Value(i));
        dbe::fieldPut("NAME", xb::Value("Mitarbeiter " + std::to_string(i % 500)));
        dbe::fieldPut("SEIT", xb::Value(xb::Date{2460000 + i % 3000}));
        dbe::fieldPut("AKTIV", xb::Value(i % 2 == 0));
        // Record 12345 gets 123.45. The remainder keeps the amount below 1000, within the field's
        // width.
        dbe::fieldPut("BETRAG", xb::Value(double(i % 100000) / 100.0));
        dbe::fieldPut("KST", xb::Value(i % 900));
    }
    dbe::DBCOMMIT();
}

void BM_Export(benchmark::State& state) {
    const int n = int(state.range(0));
    setUp(n);
    for (auto _ : state) {
        // The export returns the number of records written, which has to match the table.
        if (pyx::DBFINTXT(kExport, {}, {}, {}, nullptr, {}, xb::Value(false)) != n) state.SkipWithError("count");
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_Import(benchmark::State& state) {
    const int n = int(state.range(0));
    setUp(n);
    // Writes the file that all iterations read. It has to run while SRC is still open, since the
    // loop closes all tables.
    pyx::DBFINTXT(kExport, {}, {}, {}, nullptr, {}, xb::Value(false));
    // The closing summary box is answered as soon as it shows.
    QTimer answer;
    // With interval 0 the timer fires whenever the event loop is idle, including the box's own
    // loop inside TXTINDBF. Without the click that call would wait for a user.
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            if (box->isVisible() && box->defaultButton()) box->defaultButton()->click();
    });
    answer.start();
    for (auto _ : state) {
        // Each iteration imports into a new, empty DST. It is opened last and so is the current
        // area when TXTINDBF, which is given no table, begins.
        state.PauseTiming();
        dbe::DBCLOSEALL();
        dbe::DBCREATE("DST.DBF", kLayout);
        dbe::DBUSEAREA(true, "", "DST.DBF", "DST", false, false);
        state.ResumeTiming();
        if (pyx::TXTINDBF(kImport) != 0) state.SkipWithError("faulty lines");
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// No iteration count is fixed, so the library may call each function several times, and setUp has
// to stand being repeated.
BENCHMARK(BM_Export)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Tables are closed before their files are removed. The error code makes a failed removal pass
    // without an exception.
    dbe::DBCLOSEALL();
    std::error_code ec;
    std::filesystem::remove_all(benchDir(), ec);
    return 0;
}

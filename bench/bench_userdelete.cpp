// Deleting one of 500 users who each have a year of time bookings (two a
// working day), appointments and messages, against one sequential read of
// the files the deletion touches; and importing 500 new users through the
// import engine and its hooks, against one read of the import file.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "benchdata.h"
#include "dialogs/filenames.h"
#include "dialogs/txtimport.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/dirs.h"
#include "tables/globals.h"
#include "users/selection.h"
#include "users/userdelete.h"
#include "users/userimport.h"

namespace {

namespace dbe = pyx::dbe;
namespace xb = pyx::xb;
using pyx::OpenArgs;

constexpr int kUsers = 500;
constexpr int kDays = 220;

// Adding 1000 and dropping the leading digit pads the number to three places: user 7 gives "1007",
// then "U007". This holds up to 999, and kUsers stays below that.
std::string id(int u) { return "U" + std::to_string(1000 + u).substr(1); }

int year() { return xb::dateYear(xb::today()); }

// Points the data, temporary and user paths at one new directory and closes every open table, so
// that tables opened afterwards come from there. The returned path ends in a slash, which is why
// callers append file names to it directly.
std::string freshDir(const char* stem) {
    const std::string dir = benchdata::makeScratchDir(stem, benchdata::memoryRoot());
    pyx::c_DatP = dir;
    pyx::c_TmpP = dir;
    pyx::c_UsrP = dir;
    pyx::exclusiv = false;
    dbe::DBCLOSEALL();
    return dir;
}

// 500 users with a year of bookings, two appointments and a message each.
std::string makeData() {
    const std::string dir = freshDir("udel");
    OpenArgs u;
    u.lCreate = true;
    pyx::UD_USE(true, u);
    pyx::ADD_REC(1);
    dbe::fieldPut("ID", xb::Value("////"));
    for (int i = 1; i <= kUsers; ++i) {
        pyx::ADD_REC(1);
        dbe::fieldPut("ID", xb::Value(id(i)));
        // B is the number that ties the tables together: the bookings and appointments below carry
        // it coded by UCod(i), the messages carry it plainly in MsgO.
        dbe::fieldPut("B", xb::Value(i));
        dbe::fieldPut("NAME", xb::Value("Name" + std::to_string(i)));
    }
    pyx::DBCU();
    const std::string y = std::to_string(year());
    int ze = 0, se = 0, na = 0;
    pyx::ZE_USE(true, {.cBase = y, .lCreate = true, .nArea = &ze});
    xb::Date day = xb::makeDate(year(), 1, 2);
    // The days run on from 2 January without a gap, so 220 days of two bookings for each of 500
    // users make 220,000 records. The day loop is the outer one, so a user's bookings lie
    // scattered through the file instead of side by side.
    for (int d = 0; d < kDays; ++d, day = xb::Date{day.jd + 1})
        for (int i = 1; i <= kUsers; ++i)
            for (const char* t : {"07:00", "12:30"}) {
                dbe::DBAPPEND();
                // The key joins user code, day code and start time. The result of ZCOD is
                // dereferenced unchecked, so the times in the list must be ones it can convert.
                dbe::fieldPut("A", xb::Value(pyx::UCod(i) + pyx::DCOD(day) + *pyx::ZCOD(t)));
            }
    dbe::DBCOMMIT();
    pyx::SE_USE(true, {.cBase = y, .lCreate = true, .nArea = &se});
    // Two appointments a user, on 10 March and 10 August of the year, make 1,000 records.
    for (int i = 1; i <= kUsers; ++i)
        for (int m : {3, 8}) {
            dbe::DBAPPEND();
            dbe::fieldPut("A", xb::Value(pyx::UCod(i) + pyx::DCOD(xb::makeDate(year(), m, 10))));
        }
    dbe::DBCOMMIT();
    pyx::NA_USE(true, {.lCreate = true, .nArea = &na});
    for (int i = 1; i <= kUsers; ++i) {
        dbe::DBAPPEND();
        dbe::fieldPut("MsgO", xb::Value(i));
        dbe::fieldPut("MsgD", xb::Value("E"));
    }
    dbe::DBCOMMIT();
    // Everything is closed here, so each benchmark opens the tables it needs itself.
    dbe::DBCLOSEALL();
    return dir;
}

// The tables are closed before their files are removed, so no work area is left on a deleted file.
void cleanUp(const std::string& dir) {
    dbe::DBCLOSEALL();
    std::filesystem::remove_all(dir);
}

// The floor: each file the deletion touches read once from start to end.
void BM_SequentialReadOfTouchedFiles(benchmark::State& state) {
    const std::string dir = makeData();
    const std::string y = std::to_string(year());
    for (auto _ : state) {
        size_t total = 0;
        for (const std::string& f : std::vector<std::string>{"QVC.DBF", "QVA" + y + ".DBF", "QVA" + y + ".NTX", "QVB" + y + ".DBF",
                                    "QVB" + y + ".NTX", "QVN.DBF", "QVN.NTX"}) {
            std::FILE* in = std::fopen(dbe::resolveFile(dir + f).c_str(), "rb");
            // A file that cannot be opened is passed over and adds nothing to the total.
            if (!in) continue;
            char buf[65536];
            for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) total += n;
            std::fclose(in);
        }
        // Without a use of the total the compiler could drop the counting.
        benchmark::DoNotOptimize(total);
    }
    cleanUp(dir);
}
BENCHMARK(BM_SequentialReadOfTouchedFiles)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DeleteOneUserWithAYearOfBookings(benchmark::State& state) {
    const std::string dir = makeData();
    int area = pyx::AREA_DEFAULT;
    pyx::UD_USE(true, {.nArea = &area});
    // The data is made once and each round deletes another user, U001 to U010 in the ten
    // iterations. The iteration count therefore has to stay within kUsers, or the seek finds
    // nobody.
    int next = 1;
    for (auto _ : state) {
        // Finding the user is left out of the time. The deletion is given only the area, so the
        // right record must be current in it before the clock starts again.
        state.PauseTiming();
        dbe::DBSELECTAREA(area);
        dbe::ordSetFocus(1);
        if (!dbe::DBSEEK(xb::Value(id(next++)), false)) state.SkipWithError("no user");
        state.ResumeTiming();
        if (pyx::users::deleteUserWithRecords(area) != pyx::users::UserDeleteResult::Deleted)
            state.SkipWithError("not deleted");
    }
    cleanUp(dir);
}
BENCHMARK(BM_DeleteOneUserWithAYearOfBookings)->Unit(benchmark::kMillisecond)->Iterations(10);

// Answers the engine's closing summary.
void answerBoxes() {
    // The timer is static because it has to outlive this function. With interval 0 it also fires
    // inside the event loop of a modal box, which is what lets it accept a box while the import is
    // still waiting for that box to close.
    static QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
    });
    timer.start();
}

std::string makeImport() {
    const std::string dir = freshDir("uimp");
    OpenArgs u;
    u.lCreate = true;
    pyx::UD_USE(true, u);
    pyx::ADD_REC(1);
    dbe::fieldPut("ID", xb::Value("////"));
    dbe::fieldPut("B", xb::Value(1));
    pyx::DBCU();
    std::ofstream f(dir + "USR.TXT", std::ios::binary);
    for (int i = 1; i <= kUsers; ++i) f << "Familie" << i << ";Vorname" << i << ";1980010" << (i % 9 + 1) << "\r\n";
    return dir;
}

void BM_ReadImportFile(benchmark::State& state) {
    const std::string dir = makeImport();
    for (auto _ : state) {
        std::ifstream in(dir + "USR.TXT", std::ios::binary);
        std::string line;
        long n = 0;
        while (std::getline(in, line)) ++n;
        benchmark::DoNotOptimize(n);
    }
    cleanUp(dir);
}
BENCHMARK(BM_ReadImportFile)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Import500NewUsers(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Every round gets a new directory and user table, so none of the 500 lines meets a user
        // from an earlier round.
        const std::string dir = makeImport();
        // The import definition maps the three columns of USR.TXT to NAME, VORNAME and GEBOREN,
        // the last through stod. Its section heading has to match the name passed to TXTINDBF
        // below.
        const std::string def = "[MITARBEITER]\r\nix_Dateiname := '" + dir +
                                "USR.TXT'\r\nix_Modus := 0\r\nixNAME := \"FELD(1)\"\r\nixVORNAME := \"FELD(2)\"\r\n"
                                "ixGEBOREN := \"stod(FELD(3))\"\r\n";
        pyx::ImportCounts counts;
        pyx::ImportOptions o;
        // The import reports through this pointer, so counts must live until the check after the
        // call.
        o.counts = &counts;
        o.newOnlyFields = {"B"};
        o.findOrRefuse = [](const xb::Value& aS, std::string& why) { return pyx::users::UDexistOrRefuse(aS, why); };
        dbe::DBSELECTAREA("UD");
        state.ResumeTiming();
        pyx::TXTINDBF(def, xb::Value("[MITARBEITER]"), pyx::users::UDexist, pyx::users::SetUDdflt, {}, nullptr, {},
                      o);
        state.PauseTiming();
        // A time counts only if all 500 lines were added and none was faulty.
        if (counts.added != kUsers || counts.faulty != 0) state.SkipWithError("import faults");
        cleanUp(dir);
        // The end of the loop stops the timer itself, so it has to be running again by then.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Import500NewUsers)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps a platform already set in the environment. Qt reads the variable
    // when the application object is created, so this must come before ensureApplication.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    pyx::gui::ensureApplication();
    // The timer needs the application object, so this follows its creation.
    answerBoxes();
    xb::compile("1");
    xb::registerStandardFunctions();
    dbe::Workspace::defaults().deleted = true;
    dbe::SETDELETED(true);
    pyx::records::registerPackFunctions();
    pyx::users::registerSelectionFunctions();
    pyx::common::registerFileFunctions();
    xb::declarePublic("Supervisor", xb::Value(true));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

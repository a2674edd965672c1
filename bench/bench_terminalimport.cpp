// The terminal import of 100,000 records of 500 users (100 working days,
// come and go, in time order), clock events by kind, against one sequential
// read of the file by lines (staging) and against as many bare appends and
// closes of bookings with their commits (processing).
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "admin/terminalimport.h"
#include "benchdata.h"
#include "dialogs/filenames.h"
#include "dialogs/textfiles.h"
#include "platform/dbe/dbe.h"
#include "platform/win/heap.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "summary.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

namespace {

namespace dbe = pyx::dbe;
namespace xb = pyx::xb;
using pyx::OpenArgs;

// With kDays this fixes the load: 500 users times 100 days gives 50,000 bookings, and two records
// for each booking make the 100,000 lines of the import file.
constexpr int kUsers = 500;
constexpr int kDays = 100;

// Builds the card number, for instance 42 gives "K0000042". The same string goes into the user's
// field G and to the end of each record line, so both sides have to come from here.
std::string card(int u) {
    char c[16];
    std::snprintf(c, sizeof c, "K%07d", u);
    return c;
}

// A fresh data directory: the users, an empty booking year, the definition.
std::string makeData(int satzArt) {
    // File names are joined to dir without a separator, so the path is expected to end in one.
    const std::string dir = benchdata::makeScratchDir("iz", benchdata::memoryRoot());
    pyx::c_DatP = dir;
    pyx::c_TmpP = dir;
    pyx::exclusiv = false;
    pyx::PeriName = "2024";
    pyx::PeriADat = xb::makeDate(2024, 1, 1);
    pyx::PeriEDat = xb::makeDate(2024, 12, 31);
    // Each benchmark builds its own data set, so tables still open from an earlier one are closed
    // before new ones are made under the same names.
    dbe::DBCLOSEALL();
    OpenArgs u;
    u.lCreate = true;
    pyx::UD_USE(true, u);
    pyx::ADD_REC(1);
    dbe::fieldPut("ID", xb::Value("////"));
    for (int i = 1; i <= kUsers; ++i) {
        pyx::ADD_REC(1);
        // Adding 1000 and dropping the first digit pads the number to three places: 7 becomes
        // "1007", then "007", and the ID is "U007".
        dbe::fieldPut("ID", xb::Value(std::string("U") + std::to_string(1000 + i).substr(1)));
        dbe::fieldPut("B", xb::Value(i));
        dbe::fieldPut("G", xb::Value(card(i)));
        dbe::fieldPut("MK1", xb::Value(30.0));
    }
    pyx::DBCU();
    OpenArgs z;
    z.lCreate = true;
    pyx::ZE_USE(true, z);
    // The import is called with nothing but the name "ZBU.IDD". Its definition therefore has to
    // lie in this table, as a record with that IID, before the import starts.
    dbe::DBCREATE(dir + "QVI.DBF", {{"IID", 'C', 16, 0}, {"IInhalt", 'M', 10, 0}});
    dbe::DBUSEAREA(true, "", dir + "QVI.DBF", "INX", false, false);
    dbe::DBAPPEND();
    dbe::fieldPut("IID", xb::Value("ZBU.IDD"));
    // Only ix_SatzArt differs between the data sets: 2 for the clock events, 9 for the staging
    // run.
    dbe::fieldPut("IInhalt", xb::Value::memo("[STEUERUNG]\r\nix_Dateiname:=\"" + dir + "MELDUNG.BDE\"\r\nix_Modus:=0\r\n"
                                              "ix_SatzArt:=" + std::to_string(satzArt) + "\r\n"));
    dbe::DBCOMMIT();
    dbe::DBCLOSEAREA();
    // The definition table was the current area until it was closed, so ZE is selected again and
    // the caller gets it as the current area.
    dbe::DBSELECTAREA("ZE");
    // Working days from 2 January: come 07:xx, go 16:xx, in time order.
    std::ofstream f(dir + "MELDUNG.BDE", std::ios::binary);
    // 2 January 2024 is a Tuesday. The inner loop steps over Sunday (1) and Saturday (7), so
    // Friday the 5th is followed by Monday the 8th, and the hundredth working day is 20 May, still
    // inside the period.
    xb::Date day = xb::makeDate(2024, 1, 2);
    for (int d = 0; d < kDays; ++d, day = xb::Date{day.jd + 1}) {
        while (xb::dateDow(day) == 1 || xb::dateDow(day) == 7) day = xb::Date{day.jd + 1};
        const std::string ds = xb::dtos(day);
        // Turns YYYYMMDD into DDMMYY: "20240102" becomes "020124".
        const std::string ddmmyy = ds.substr(6, 2) + ds.substr(4, 2) + ds.substr(2, 2);
        // All users come before the first one goes, so within a day a user's come record stands
        // ahead of the matching go record.
        for (int half = 0; half < 2; ++half)
            for (int u = 1; u <= kUsers; ++u) {
                char line[64];
                // User 61 coming on 2 January gives "0001", "020124", "0701", "B", "00",
                // "K0000061" as one string. That is 25 characters and the line end, well within
                // the buffer.
                std::snprintf(line, sizeof line, "0001%s%02d%02d%c00%s\r\n", ddmmyy.c_str(), half ? 16 : 7, u % 60,
                              half ? 'A' : 'B', card(u).c_str());
                f << line;
            }
    }
    return dir;
}

void cleanUp(const std::string& dir) {
    dbe::DBCLOSEALL();
    std::filesystem::remove_all(dir);
}

// Reading leaves the file unchanged, so one data set serves all iterations and is built outside
// the measured loop.
void BM_ReadFileByLines(benchmark::State& state) {
    const std::string dir = makeData(2);
    for (auto _ : state) {
        const int h = pyx::OIDATEI(dir + "MELDUNG.BDE", {}, xb::Value(false));
        std::string line;
        long n = 0;
        while (pyx::LISATZ(h, line)) ++n;
        pyx::FCLOSE(h);
        benchmark::DoNotOptimize(n);
    }
    cleanUp(dir);
}
BENCHMARK(BM_ReadFileByLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// Staging only: a processing mode that writes no booking.
void BM_ImportStagingOnly(benchmark::State& state) {
    // An import changes the tables, so each iteration starts from a fresh directory. Building and
    // removing it happen with the timer paused, which leaves only ZBuImport in the result.
    for (auto _ : state) {
        state.PauseTiming();
        const std::string dir = makeData(9);
        state.ResumeTiming();
        pyx::admin::ZBuImport("ZBU.IDD");
        state.PauseTiming();
        cleanUp(dir);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportStagingOnly)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ImportClockEvents(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string dir = makeData(2);
        state.ResumeTiming();
        pyx::admin::TerminalImportCounts c;
        pyx::admin::ZBuImport("ZBU.IDD", nullptr, &c);
        // Expects exactly 500 * 100 * 2 = 100,000 rows and no write faults. SkipWithError marks
        // the run as failed but does not leave the loop body, so the directory is still removed.
        if (c.writeFaults || c.rows != kUsers * kDays * 2) state.SkipWithError("import faults");
        state.PauseTiming();
        cleanUp(dir);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportClockEvents)->Unit(benchmark::kMillisecond)->Iterations(1);

// The floor: as many bare appends (come) and closes (go), each committed.
double gBooking = 0, gBareLocked = 0;  // seconds for kDays * kUsers of each

// Come and go form one booking here: the record is appended with its start, committed, and then
// closed. ENDZSET is given only the end time, so it relies on the state the calls before it leave
// behind.
void BM_BareAppendAndClose(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string dir = makeData(2);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        xb::Date day = xb::makeDate(2024, 1, 2);
        // Weekends are not skipped here. The dates run over 100 calendar days from 2 January to 10
        // April, which gives the same 50,000 bookings.
        for (int d = 0; d < kDays; ++d, day = xb::Date{day.jd + 1})
            for (int u = 1; u <= kUsers; ++u) {
                pyx::ERZEUGZE(30.0);
                pyx::ZE_WRREC(true, {.user = xb::Value(double(u)), .date = xb::Value(day), .start = xb::Value("07:00"),
                                     .subject = xb::Value(10.0)});
                pyx::DBCU();
                pyx::ENDZSET("16:00");
            }
        gBooking = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        cleanUp(dir);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareAppendAndClose)->Unit(benchmark::kMillisecond)->Iterations(1);

// The engine's own locked append of the same booking on the same table and
// orders: append (which locks), the fields, commit, unlock.
void BM_EngineLockedAppend(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string dir = makeData(2);
        // Looked up anew in each iteration, because makeData and cleanUp close all areas and a
        // reference from an earlier round must not be used again. The lookup stays outside the
        // measured time.
        dbe::WorkArea& ze = dbe::workspace().area(dbe::workspace().areaOf("ZE"));
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kDays * kUsers; ++i) {
            ze.append();
            if (ze.neterr()) state.SkipWithError("append refused");
            // Every record gets the same constant bytes, so no encoding of user, date or time
            // enters this figure.
            ze.put("A", xb::Value(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09")));
            ze.put("B", xb::Value(std::string("\x0a\x0b\x0c\x0d\x0e\x0f   ")));
            ze.put("D", xb::Value(std::string("\x01\x02\x03\x04")));
            ze.commit();
            ze.unlock();
        }
        gBareLocked = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        cleanUp(dir);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EngineLockedAppend)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    pyx::win::keepFreedMemory();  // as the program does
    xb::compile("1");
    dbe::Workspace::defaults().deleted = true;
    dbe::SETDELETED(true);
    pyx::records::registerPackFunctions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Both totals cover 50,000 bookings, so 1 s in all is 20 us per booking. The check also keeps
    // the ratio below from dividing by zero.
    if (gBooking > 0 && gBareLocked > 0) {
        const double n = kDays * kUsers;
        std::printf("per booking: through the writers %.1f us, the engine's locked append %.1f us\n",
                    gBooking / n * 1e6, gBareLocked / n * 1e6);
        benchsummary::goal("booking through the writers / engine's locked append", gBooking / gBareLocked, "x", 10,
                           true);
    }
    return 0;
}

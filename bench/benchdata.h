#pragma once
// Set-up the benchmarks share: a scratch directory of their own, one year as
// the open period, the registrations the table layer needs, generated
// employees with four bookings a day, or a whole organisation made by the
// shipped tools. Header only: each benchmark links just the libraries it uses.
#include <benchmark/benchmark.h>
#include <errno.h>
#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "tables/catalogue.h"
#include "tables/dirs.h"
#include "tables/globals.h"

namespace benchdata {

[[noreturn]] inline void die(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.c_str());
    std::exit(1);
}

// A new directory "<under>/pyxbench<tag>-XXXXXX/" (with the slash).
inline std::string makeScratchDir(const std::string& tag, const std::string& under = "/tmp") {
    std::string tmpl = under + "/pyxbench" + tag + "-XXXXXX";
    if (!::mkdtemp(tmpl.data())) die("no scratch directory under " + under);
    return tmpl + "/";
}

// Where the files may live in memory: /dev/shm when the machine has one.
inline std::string memoryRoot() {
    const char* shm = "/dev/shm";
    if (std::filesystem::is_directory(shm)) return shm;
    const char* tmp = ::getenv("TMPDIR");
    return tmp ? tmp : "/tmp";
}

// Data, user and temporary files all in one directory.
inline void useDirectory(const std::string& dir) {
    pyx::c_DatP = dir;
    pyx::c_UsrP = dir;
    pyx::c_TmpP = dir;
}

inline void openYear(int year) {
    pyx::PeriName = std::to_string(year);
    pyx::PeriADat = pyx::xb::makeDate(year, 1, 1);
    pyx::PeriEDat = pyx::xb::makeDate(year, 12, 31);
}

// Processor time of the process so far, in seconds.
inline double cpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

inline int lastYear() {
    const time_t now = ::time(nullptr);
    tm t{};
    ::localtime_r(&now, &t);
    return t.tm_year + 1900 - 1;
}

// The expression engine and the functions the tables' keys and packs call.
inline void registerTables() {
    pyx::xb::compile("1");
    pyx::records::registerPackFunctions();
    pyx::tables::registerVariables();
}

// The same and the booking writers' functions.
inline void registerTablesAndBookings() {
    pyx::xb::compile("1");
    pyx::records::registerPackFunctions();
    pyx::records::registerBookingFunctions();
    pyx::tables::registerVariables();
}

// Employees "U001" ... with numbers 1 ... n, active; `more` fills further
// fields of employee u while his record is current. The user table is open
// and selected afterwards.
inline void appendEmployees(int n, const std::function<void(int)>& more = {}) {
    namespace dbe = pyx::dbe;
    namespace xb = pyx::xb;
    pyx::UD_USE(true, {.lCreate = true});
    for (int u = 1; u <= n; ++u) {
        dbe::DBAPPEND();
        char id[8];
        std::snprintf(id, sizeof id, "U%03d", u);
        dbe::fieldPut("ID", xb::Value(id));
        dbe::fieldPut("B", xb::Value(double(u)));
        dbe::fieldPut("NAME", xb::Value("Name" + std::string(id)));
        dbe::fieldPut("E", xb::Value(true));
        if (more) more(u);
    }
    dbe::DBCOMMIT();
}

// Four bookings of a working day, as the generated years have them.
inline constexpr const char* kDaySpans[4][2] = {
    {"07:00", "09:00"}, {"09:15", "12:00"}, {"12:30", "15:00"}, {"15:10", "16:30"}};

// The four bookings of kDaySpans on `days` working days spread over the
// first `spread` days of the year, for employees 1 ... n; subjectOf(u, d, k)
// gives each one's subject. The booking table must be open.
inline void appendDayBookings(int employees, int days, int year,
                              const std::function<double(int, int, int)>& subjectOf, int spread = 366) {
    namespace xb = pyx::xb;
    const xb::Date first = xb::makeDate(year, 1, 1);
    for (int u = 1; u <= employees; ++u)
        for (int d = 0; d < days; ++d)
            for (int k = 0; k < 4; ++k) {
                pyx::ERZEUGZE(0);
                pyx::ZE_WRREC(true, {xb::Value(pyx::UCod(u)), xb::Value(xb::Date{first.jd + d * spread / days}),
                                     xb::Value(kDaySpans[k][0]), xb::Value(kDaySpans[k][1]),
                                     xb::Value(subjectOf(u, d, k))});
                pyx::dbe::DBUNLOCK();
            }
    pyx::dbe::DBCOMMITALL();
}

// One read of a table in record order, touching field A of every record: the
// yardstick the report benchmarks compare with.
inline void readInRecordOrder(pyx::dbe::WorkArea& area) {
    const int order = area.ordSetFocus(0);
    int64_t n = 0;
    for (area.goTop(); !area.eof(); area.skip(1)) n += int64_t(area.get("A").str().size());
    area.ordSetFocus(order);
    benchmark::DoNotOptimize(n);
}

// Runs a pyxsetup and a pyxgen year of `employees` into "<dir>data/" and
// returns that directory (with the slash).
inline std::string generateOrganisation(const std::string& dir, int employees, int year) {
    const std::string data = dir + "data";
    const std::string bin = PYX_BINARY_DIR;
    std::string cmd = "PYX_SUPV_PASSWORD=bench-pass '" + bin + "/tools/pyxsetup' '" + data + "' >/dev/null";
    if (std::system(cmd.c_str()) != 0) die("pyxsetup failed");
    cmd = "'" + bin + "/tools/pyxgen' --employees " + std::to_string(employees) + " --year " + std::to_string(year) +
          " '" + data + "' 2>/dev/null";
    std::printf("generating the year %d of %d employees with pyxgen ...\n", year, employees);
    std::fflush(stdout);
    if (std::system(cmd.c_str()) != 0) die("pyxgen failed");
    return data + "/";
}

// The benchmark run, then the tables closed and the scratch directory gone.
inline int runAndRemove(int argc, char** argv, const std::string& scratch) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    pyx::dbe::DBCLOSEALL();
    std::error_code ec;
    if (!scratch.empty()) std::filesystem::remove_all(scratch, ec);
    return 0;
}

}  // namespace benchdata

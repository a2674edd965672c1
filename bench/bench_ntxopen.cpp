// What a writer's open of a table with one index costs, by the index's size:
// a booking-like table of 300 records and one of 400,000 whose index is
// 8 MB (the booking key, 9 bytes). The open checks the index (its root, and
// a whole walk of a small one): that check must not grow with the table.
// Also the cost of one whole walk of a 16 MB index, for the limit of the
// walk at the open.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dbe/dbe.h"
#include "platform/dbe/ntx.h"
#include "summary.h"

namespace {

namespace dbe = pyx::dbe;
namespace xb = pyx::xb;

[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "bench_ntxopen: %s\n", why.c_str());
    std::exit(1);
}

template <class F>
double timed(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A table of n records (key field A, 9 bytes) and its index, built in one go.
void makeTable(const std::string& dbf, const std::string& ntx, int n) {
    dbe::DBCREATE(dbf, dbe::Structure{{"A", 'C', 9, 0}, {"B", 'C', 9, 0}});
    dbe::DBUSEAREA(true, "DBFNTX", dbf, "T", false);
    if (dbe::NETERR()) die("cannot open " + dbf);
    for (int i = 0; i < n; ++i) {
        char k[16];
        std::snprintf(k, sizeof k, "%03d%06d", i % 997, i);
        dbe::DBAPPEND();
        dbe::FIELDPUT(1, xb::Value(std::string(k)));
        dbe::FIELDPUT(2, xb::Value(std::string("20250101 ")));
    }
    dbe::DBCOMMIT();
    dbe::ORDCONDSET(dbe::OrdCond{"", true, 0});
    dbe::ORDCREATE(ntx, "", "A");
    dbe::DBCLOSEALL();
}

// The best of rounds shared opens by a writer of the table with its index.
double openSeconds(const std::string& dbf, const std::string& ntx, int rounds) {
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        best = std::min(best, timed([&] {
            dbe::DBUSEAREA(true, "DBFNTX", dbf, "T", true);
            if (dbe::NETERR()) die("cannot open " + dbf);
            dbe::ORDLISTADD(ntx);
            dbe::DBCLOSEALL();
        }));
    }
    return best;
}

// bench_ntxopen --ops: the engine's append (shared, one index), exact seeks
// and index-order scan alone, each in a function of its own, for callgrind
// (--toggle-collect=*opAppend* and so on): instruction counts do not move
// with the machine's load.
[[gnu::noinline]] void opAppend(int n) {
    for (int i = 0; i < n; ++i) {
        char k[16];
        std::snprintf(k, sizeof k, "%03d%06d", (i * 7919) % 997, (i * 104729) % 1000003);
        dbe::DBAPPEND();
        dbe::FIELDPUT(1, xb::Value(std::string(k)));
        dbe::FIELDPUT(2, xb::Value(std::string("20250101 ")));
        dbe::DBUNLOCK();
    }
}
[[gnu::noinline]] int opSeeks(int n) {
    int found = 0;
    for (int i = 0; i < n; ++i) {
        char k[16];
        const int j = (i * 31) % n;
        std::snprintf(k, sizeof k, "%03d%06d", (j * 7919) % 997, (j * 104729) % 1000003);
        found += dbe::DBSEEK(xb::Value(std::string(k))) ? 1 : 0;
    }
    return found;
}
[[gnu::noinline]] int opScan() {
    int n = 0;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
        (void)dbe::FIELDGET(1);
        ++n;
    }
    return n;
}

int ops(const std::string& dir) {
    constexpr int kRows = 20000;
    const std::string dbf = dir + "OPS.DBF", ntx = dir + "OPS.NTX";
    dbe::DBCREATE(dbf, dbe::Structure{{"A", 'C', 9, 0}, {"B", 'C', 9, 0}});
    dbe::DBUSEAREA(true, "DBFNTX", dbf, "T", false);
    dbe::ORDCONDSET(dbe::OrdCond{"", true, 0});
    dbe::ORDCREATE(ntx, "", "A");
    dbe::DBCLOSEALL();
    dbe::DBUSEAREA(true, "DBFNTX", dbf, "T", true);
    dbe::ORDLISTADD(ntx);
    opAppend(kRows);
    dbe::DBCOMMIT();
    const int found = opSeeks(kRows);
    const int scanned = opScan();
    dbe::DBCLOSEALL();
    std::printf("%d appended, %d found, %d scanned\n", kRows, found, scanned);
    return found == kRows && scanned == kRows ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--ops") {
        char t[] = "/tmp/pyx-bench-ops-XXXXXX";
        if (!::mkdtemp(t)) die("no scratch directory");
        const int rc = ops(std::string(t) + "/");
        std::error_code ec;
        std::filesystem::remove_all(t, ec);
        return rc;
    }
    char tmpl[] = "/tmp/pyx-bench-ntxopen-XXXXXX";
    if (!::mkdtemp(tmpl)) die("no scratch directory");
    const std::string dir = std::string(tmpl) + "/";
    const std::string smallDbf = dir + "SMALL.DBF", smallNtx = dir + "SMALL.NTX";
    const std::string largeDbf = dir + "LARGE.DBF", largeNtx = dir + "LARGE.NTX";
    const std::string hugeDbf = dir + "HUGE.DBF", hugeNtx = dir + "HUGE.NTX";
    makeTable(smallDbf, smallNtx, 300);
    // About 50 keys a page: 8,000 and 16,384 pages.
    makeTable(largeDbf, largeNtx, 8000 * 50);
    makeTable(hugeDbf, hugeNtx, 16384 * 50);
    const double mb = double(std::filesystem::file_size(largeNtx)) / double(1 << 20);
    const double hugeMb = double(std::filesystem::file_size(hugeNtx)) / double(1 << 20);

    // One whole walk of the large index, its pages read from the file.
    double walk = 1e9;
    int64_t keys = 0;
    for (int i = 0; i < 5; ++i) {
        dbe::NtxIndex idx;
        idx.open(hugeNtx, true, false);
        walk = std::min(walk, timed([&] {
            idx.lockRead();
            keys = 0;
            const std::string problem = idx.walk([&](const char*, uint32_t) { ++keys; });
            idx.unlockRead();
            if (!problem.empty()) die(problem);
        }));
    }
    const double small = openSeconds(smallDbf, smallNtx, 20);
    const double large = openSeconds(largeDbf, largeNtx, 20);
    std::printf("whole walk of a %.1f MB index (%lld keys): %.2f ms\n", hugeMb, (long long)keys, walk * 1000);
    std::printf("writer's open, 300 records: %.3f ms; %.1f MB index: %.3f ms\n", small * 1000, mb, large * 1000);
    benchsummary::goal("writer's open: 8 MB index / 300-record index", large / small, "x", 1.5, true);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}

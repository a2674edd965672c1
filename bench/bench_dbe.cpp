// The table engine against SQLite doing the same work on a generated year of
// time bookings (pyxgen, 500 employees): appends of the booking layout (26
// bytes, one descending index on A), random exact seeks, a full scan in index
// order, a reindex, and appends in shared mode each with its lock and commit.
// SQLite runs twice: as it comes (rollback journal, full sync, default page
// cache, a plain index) and as its users tune it for this work (WAL,
// synchronous=NORMAL, a page cache larger than the data, a covering index on
// the key). Each side runs in a child process of its own, so its peak memory
// is its own. Then the physical limit: the year file read once sequentially
// with a warm page cache against the engine's full scan of it.
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/dbe/dbe.h"
#include "summary.h"

namespace {

namespace dbe = pyx::dbe;
namespace xb = pyx::xb;

constexpr int kEmployees = 500;
constexpr int kSeeks = 100'000;
constexpr int kSharedAppends = 10'000;

struct Data {
    std::vector<std::string> a, b, c, d;  // the fields of every booking, in file order
    std::vector<int> seekOrder;
    std::string dir;                      // scratch directory of this run
    std::string yearFile;                 // the generated booking file
    int bulk = 0;                         // records of the bulk append; the rest are shared appends
};

Data gData;

template <class F>
double timed(F&& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "bench_dbe: %s\n", why.c_str());
    std::exit(1);
}

// ---- The year of bookings -------------------------------------------------------

int lastYear() {
    const time_t now = ::time(nullptr);
    tm t {};
    ::localtime_r(&now, &t);
    return t.tm_year + 1900 - 1;
}

void generateYear() {
    const std::string bin = PYX_BINARY_DIR;
    const std::string data = gData.dir + "data";
    const int year = lastYear();
    std::string cmd = "PYX_SUPV_PASSWORD=bench-pass '" + bin + "/tools/pyxsetup' '" + data + "' >/dev/null";
    if (std::system(cmd.c_str()) != 0) die("pyxsetup failed");
    cmd = "'" + bin + "/tools/pyxgen' --employees " + std::to_string(kEmployees) + " --year " +
          std::to_string(year) + " '" + data + "' 2>/dev/null";
    std::printf("generating the year %d of %d employees with pyxgen ...\n", year, kEmployees);
    std::fflush(stdout);
    double secs = timed([&] {
        if (std::system(cmd.c_str()) != 0) die("pyxgen failed");
    });
    std::printf("  pyxgen took %.1f s\n", secs);
    gData.yearFile = data + "/QVA" + std::to_string(year) + ".DBF";
}

void loadYear() {
    dbe::DBUSEAREA(true, "DBFNTX", gData.yearFile, "ZE", true);
    if (dbe::NETERR()) die("the year file does not open");
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
        gData.a.push_back(dbe::FIELDGET(1).str());
        gData.b.push_back(dbe::FIELDGET(2).str());
        gData.c.push_back(dbe::FIELDGET(3).str());
        gData.d.push_back(dbe::FIELDGET(4).str());
    }
    dbe::DBCLOSEALL();
    const int n = int(gData.a.size());
    if (n < 2 * kSharedAppends) die("the year holds too few bookings");
    gData.bulk = n - kSharedAppends;
    std::mt19937 rnd(20240101);
    for (int i = 0; i < kSeeks; ++i) gData.seekOrder.push_back(int(rnd() % unsigned(gData.bulk)));
}

std::string count(int n) {
    std::string s = std::to_string(n);
    for (int i = int(s.size()) - 3; i > 0; i -= 3) s.insert(size_t(i), ",");
    return s;
}

// ---- Results from the children ---------------------------------------------------

struct Side {
    std::string name;
    std::map<std::string, double> seconds;
    double peakMB = 0;
};

std::vector<std::string> gSteps;
int gOut = -1;  // pipe to the parent while a side runs

void record(const std::string& step, double secs) {
    const std::string line = step + "\t" + std::to_string(secs) + "\n";
    (void)!::write(gOut, line.data(), line.size());
}

long rssKB() {
    std::ifstream f("/proc/self/status");
    std::string key;
    long v = 0;
    while (f >> key) {
        if (key == "VmRSS:") {
            f >> v;
            return v;
        }
        f.ignore(1 << 20, '\n');
    }
    return 0;
}

// Runs one side in a child; its steps come back through a pipe, its peak
// resident memory (above what it shares with this process at the fork) from
// the kernel's accounting.
Side runSide(const std::string& name, const std::function<void()>& body) {
    Side s;
    s.name = name;
    int p[2];
    if (::pipe(p) != 0) die("pipe");
    std::fflush(stdout);
    const long base = rssKB();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        gOut = p[1];
        body();
        ::_exit(0);
    }
    ::close(p[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(p[0], buf, sizeof buf)) > 0) text.append(buf, size_t(n));
    ::close(p[0]);
    int status = 0;
    rusage ru {};
    ::wait4(pid, &status, 0, &ru);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die(name + " failed");
    s.peakMB = double(ru.ru_maxrss - base) / 1024.0;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t tab = text.find('\t', pos), nl = text.find('\n', pos);
        const std::string step = text.substr(pos, tab - pos);
        s.seconds[step] = std::stod(text.substr(tab + 1, nl - tab - 1));
        if (std::find(gSteps.begin(), gSteps.end(), step) == gSteps.end()) gSteps.push_back(step);
        pos = nl + 1;
    }
    return s;
}

std::string stepAppend() { return "append " + count(gData.bulk) + " (one index)"; }
std::string stepSeek() { return count(kSeeks) + " random exact seeks"; }
const char* const kStepScan = "full scan in index order";
const char* const kStepReindex = "reindex";
std::string stepShared() { return count(kSharedAppends) + " shared appends, each locked and committed"; }
// The same with SQLite syncing every commit, as the engine does: equal durability.
std::string stepSharedDurable() { return count(kSharedAppends) + " shared appends, each synced (WAL, FULL)"; }

// ---- The engine --------------------------------------------------------------

std::string dbfPath() { return gData.dir + "QVABENCH.DBF"; }
std::string ntxPath() { return gData.dir + "QVABENCH.NTX"; }

void putBooking(int i) {
    dbe::FIELDPUT(1, xb::Value(gData.a[size_t(i)]));
    dbe::FIELDPUT(2, xb::Value(gData.b[size_t(i)]));
    dbe::FIELDPUT(3, xb::Value(gData.c[size_t(i)]));
    dbe::FIELDPUT(4, xb::Value(gData.d[size_t(i)]));
}

void openEngine(bool shared) {
    dbe::DBCLOSEALL();
    dbe::DBUSEAREA(true, "DBFNTX", dbfPath(), "ZE", shared);
    if (dbe::NETERR()) die("engine open");
    dbe::ORDLISTADD(ntxPath());
}

void engineSide() {
    record(stepAppend(), timed([] {
               dbe::DBCREATE(dbfPath(), dbe::Structure{{"A", 'C', 9, 0}, {"B", 'C', 9, 0}, {"C", 'C', 3, 0},
                                                       {"D", 'C', 4, 0}});
               dbe::DBUSEAREA(true, "DBFNTX", dbfPath(), "ZE", false);
               dbe::ORDCONDSET(dbe::OrdCond{"", true, 0});
               dbe::ORDCREATE(ntxPath(), "", "A");
               for (int i = 0; i < gData.bulk; ++i) {
                   dbe::DBAPPEND();
                   putBooking(i);
               }
               dbe::DBCOMMIT();
               dbe::DBCLOSEAREA();
           }));

    openEngine(true);
    int hits = 0;
    record(stepSeek(), timed([&] {
               for (int i : gData.seekOrder) {
                   if (dbe::DBSEEK(xb::Value(gData.a[size_t(i)]))) ++hits;
                   (void)dbe::FIELDGET(2);
               }
           }));
    if (hits != kSeeks) die("engine: a seek failed");

    double best = 1e9;
    for (int pass = 0; pass < 3; ++pass) {  // the best of three, on both sides
        int64_t n = 0;
        best = std::min(best, timed([&] {
            for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
                (void)dbe::FIELDGET(1);
                (void)dbe::FIELDGET(2);
                ++n;
            }
        }));
        if (n != gData.bulk) die("engine: scan count");
    }
    record(kStepScan, best);

    dbe::DBCLOSEALL();
    dbe::DBUSEAREA(true, "DBFNTX", dbfPath(), "ZE", false);
    dbe::ORDLISTADD(ntxPath());
    record(kStepReindex, timed([] { dbe::DBREINDEX(); }));

    openEngine(true);
    const double shared = timed([] {
        for (int i = gData.bulk; i < gData.bulk + kSharedAppends; ++i) {
            dbe::DBAPPEND();  // locks the new record
            if (dbe::NETERR()) die("engine: shared append");
            putBooking(i);
            dbe::DBCOMMIT();  // always on the disk
            dbe::DBUNLOCK();
        }
    });
    record(stepShared(), shared);
    record(stepSharedDurable(), shared);
    dbe::DBCLOSEALL();
}

// ---- SQLite -----------------------------------------------------------------

sqlite3* gDb = nullptr;

void exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(gDb, sql, nullptr, nullptr, &err) != SQLITE_OK) die(std::string("sqlite: ") + (err ? err : "?"));
}

sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(gDb, sql, -1, &s, nullptr) != SQLITE_OK) die(std::string("sqlite: ") + sqlite3_errmsg(gDb));
    return s;
}

void insertBooking(sqlite3_stmt* ins, int i) {
    auto bind = [&](int col, const std::string& v) {
        sqlite3_bind_blob(ins, col, v.data(), int(v.size()), SQLITE_STATIC);
    };
    bind(1, gData.a[size_t(i)]);
    bind(2, gData.b[size_t(i)]);
    bind(3, gData.c[size_t(i)]);
    bind(4, gData.d[size_t(i)]);
    if (sqlite3_step(ins) != SQLITE_DONE) die("sqlite insert");
    sqlite3_reset(ins);
}

// tuned: WAL, synchronous=NORMAL (then FULL for the durable commits), a page cache of 512 MB (the data need far
// less), and an index that holds the key and the field the seeks read, so
// neither the seeks nor the scan touch the table.
void sqliteSide(bool tuned) {
    const std::string file = gData.dir + (tuned ? "ze-tuned.sqlite" : "ze.sqlite");
    std::filesystem::remove(file);
    if (sqlite3_open(file.c_str(), &gDb) != SQLITE_OK) die("sqlite open");
    if (tuned) {
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
        exec("PRAGMA cache_size=-524288");
        exec("PRAGMA temp_store=MEMORY");
    }
    record(stepAppend(), timed([&] {
               exec("CREATE TABLE ze(a BLOB, b BLOB, c BLOB, d BLOB)");
               exec(tuned ? "CREATE INDEX ze_a ON ze(a DESC, b)" : "CREATE INDEX ze_a ON ze(a DESC)");
               exec("BEGIN");
               sqlite3_stmt* ins = prepare("INSERT INTO ze VALUES(?,?,?,?)");
               for (int i = 0; i < gData.bulk; ++i) insertBooking(ins, i);
               sqlite3_finalize(ins);
               exec("COMMIT");
           }));

    sqlite3_stmt* q = prepare("SELECT b FROM ze WHERE a = ? LIMIT 1");
    int hits = 0;
    record(stepSeek(), timed([&] {
               for (int i : gData.seekOrder) {
                   sqlite3_bind_blob(q, 1, gData.a[size_t(i)].data(), 9, SQLITE_STATIC);
                   if (sqlite3_step(q) == SQLITE_ROW) {
                       ++hits;
                       (void)sqlite3_column_blob(q, 0);
                   }
                   sqlite3_reset(q);
               }
           }));
    sqlite3_finalize(q);
    if (hits != kSeeks) die("sqlite: a seek failed");

    q = prepare("SELECT a, b FROM ze ORDER BY a DESC");
    double best = 1e9;
    for (int pass = 0; pass < 3; ++pass) {
        int64_t n = 0;
        best = std::min(best, timed([&] {
            while (sqlite3_step(q) == SQLITE_ROW) {
                (void)sqlite3_column_blob(q, 0);
                (void)sqlite3_column_blob(q, 1);
                ++n;
            }
            sqlite3_reset(q);
        }));
        if (n != gData.bulk) die("sqlite: scan count");
    }
    record(kStepScan, best);
    sqlite3_finalize(q);

    record(kStepReindex, timed([] { exec("REINDEX ze_a"); }));

    sqlite3_stmt* ins = prepare("INSERT INTO ze VALUES(?,?,?,?)");
    record(stepShared(), timed([&] {
               for (int i = gData.bulk; i < gData.bulk + kSharedAppends; ++i) {
                   exec("BEGIN IMMEDIATE");  // the write lock of the database
                   insertBooking(ins, i);
                   exec("COMMIT");
               }
           }));
    if (tuned) {
        exec("PRAGMA synchronous=FULL");
        record(stepSharedDurable(), timed([&] {
                   for (int i = gData.bulk; i < gData.bulk + kSharedAppends; ++i) {
                       exec("BEGIN IMMEDIATE");
                       insertBooking(ins, i);
                       exec("COMMIT");
                   }
               }));
    }
    sqlite3_finalize(ins);
    sqlite3_close(gDb);
    gDb = nullptr;
}

// ---- The physical limit ---------------------------------------------------------

// The best of three sequential reads of the whole file, after one that warms
// the page cache.
double readFileSeconds(const std::string& file, long& bytes) {
    std::vector<char> buf(1 << 20);
    double best = 1e9;
    for (int pass = 0; pass < 4; ++pass) {
        const int fd = ::open(file.c_str(), O_RDONLY);
        if (fd < 0) die("cannot read " + file);
        long total = 0;
        const double s = timed([&] {
            ssize_t n;
            while ((n = ::read(fd, buf.data(), buf.size())) > 0) total += n;
        });
        ::close(fd);
        bytes = total;
        if (pass > 0) best = std::min(best, s);
    }
    return best;
}

// The engine's full scan of the year file in record order, reading the two
// key fields of every record; the best of three.
double engineScanSeconds(const std::string& file, int64_t& records) {
    double best = 1e9;
    for (int pass = 0; pass < 3; ++pass) {
        dbe::DBUSEAREA(true, "DBFNTX", file, "ZE", true);
        if (dbe::NETERR()) die("the year file does not open");
        int64_t n = 0;
        const double s = timed([&] {
            for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
                (void)dbe::FIELDGET(1);
                (void)dbe::FIELDGET(2);
                ++n;
            }
        });
        dbe::DBCLOSEALL();
        records = n;
        best = std::min(best, s);
    }
    return best;
}

// bench_dbe --profile YEAR.DBF: only the two scans, for a profiler (callgrind
// counts instructions where the machine's load moves every time): the year
// file is copied, ordered by its first field descending, opened shared and
// walked once in index order and once in record order, two fields a record.
int profileScans(const std::string& year) {
    char tmpl[] = "/tmp/pyx-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) die("no scratch directory");
    const std::string dbf = std::string(tmpl) + "/QVAPROF.DBF", ntx = std::string(tmpl) + "/QVAPROF.NTX";
    std::filesystem::copy_file(year, dbf);
    dbe::DBUSEAREA(true, "DBFNTX", dbf, "ZE", false);
    if (dbe::NETERR()) die("the year file does not open");
    dbe::ORDCONDSET(dbe::OrdCond{"", true, 0});
    dbe::ORDCREATE(ntx, "", dbe::FIELDNAME(1));
    dbe::DBCLOSEALL();
    dbe::DBUSEAREA(true, "DBFNTX", dbf, "ZE", true);
    dbe::ORDLISTADD(ntx);
    int64_t n = 0;
    const double inOrder = timed([&] {
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
            (void)dbe::FIELDGET(1);
            (void)dbe::FIELDGET(2);
            ++n;
        }
    });
    dbe::ordSetFocus(0);
    int64_t m = 0;
    const double natural = timed([&] {
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
            (void)dbe::FIELDGET(1);
            (void)dbe::FIELDGET(2);
            ++m;
        }
    });
    dbe::DBCLOSEALL();
    if (n != m) die("the two scans saw different records");
    std::printf("%lld records: index order %.1f ns, record order %.1f ns a record\n", (long long)n,
                inOrder / double(n) * 1e9, natural / double(n) * 1e9);
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
    return 0;
}

// Shared appends of the booking layout with one index, each locked and
// committed, against SQLite WAL synchronous=FULL (one sync a commit, the
// durability of a commit here), in ten rounds taking turns: the disk is
// shared with other work whose syncs come and go, and measured one after the
// other the two sides would meet different loads. Both start from empty
// tables in dir; the seconds of each side come back.
void commitTurns(int n, const std::string& dir, double& engine, double& lite) {
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) {
        char k[16];
        std::snprintf(k, sizeof k, "%09d", (i * 7919) % 1000003);
        keys.push_back(k);
    }
    const std::string dbf = dir + "TURNS.DBF", ntx = dir + "TURNS.NTX";
    dbe::DBCREATE(dbf, dbe::Structure{{"A", 'C', 9, 0}, {"B", 'C', 9, 0}, {"C", 'C', 3, 0}, {"D", 'C', 4, 0}});
    dbe::DBUSEAREA(true, "DBFNTX", dbf, "ZE", false);
    dbe::ORDCONDSET(dbe::OrdCond{"", true, 0});
    dbe::ORDCREATE(ntx, "", "A");
    dbe::DBCLOSEALL();
    dbe::DBUSEAREA(true, "DBFNTX", dbf, "ZE", true);
    if (dbe::NETERR()) die("engine open");
    dbe::ORDLISTADD(ntx);
    const std::string file = dir + "turns.sqlite";
    if (sqlite3_open(file.c_str(), &gDb) != SQLITE_OK) die("sqlite open");
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    exec("CREATE TABLE ze(a BLOB, b BLOB, c BLOB, d BLOB)");
    exec("CREATE INDEX ze_a ON ze(a DESC, b)");
    sqlite3_stmt* ins = prepare("INSERT INTO ze VALUES(?,?,?,?)");
    const std::string b = "20250101 ", c = "001", d = "0800";
    const int round = std::max(1, n / 10);
    engine = lite = 0;
    for (int from = 0; from < n; from += round) {
        const int to = std::min(n, from + round);
        engine += timed([&] {
            for (int i = from; i < to; ++i) {
                dbe::DBAPPEND();
                if (dbe::NETERR()) die("engine: shared append");
                dbe::FIELDPUT(1, xb::Value(keys[size_t(i)]));
                dbe::FIELDPUT(2, xb::Value(b));
                dbe::FIELDPUT(3, xb::Value(c));
                dbe::FIELDPUT(4, xb::Value(d));
                dbe::DBCOMMIT();
                dbe::DBUNLOCK();
            }
        });
        lite += timed([&] {
            for (int i = from; i < to; ++i) {
                exec("BEGIN IMMEDIATE");
                for (int col = 1; col <= 4; ++col) {
                    const std::string& v = col == 1 ? keys[size_t(i)] : col == 2 ? b : col == 3 ? c : d;
                    sqlite3_bind_blob(ins, col, v.data(), int(v.size()), SQLITE_STATIC);
                }
                if (sqlite3_step(ins) != SQLITE_DONE) die("sqlite insert");
                sqlite3_reset(ins);
                exec("COMMIT");
            }
        });
    }
    sqlite3_finalize(ins);
    sqlite3_close(gDb);
    gDb = nullptr;
    dbe::DBCLOSEALL();
}

// bench_dbe --commits N [DIR]: commitTurns alone, for strace -c; DIR (default
// /tmp) holds the files, /dev/shm shows the cost without the disk.
int profileCommits(int n, const std::string& where) {
    std::string t = where + "/pyx-bench-XXXXXX";
    if (!::mkdtemp(t.data())) die("no scratch directory");
    double engine = 0, lite = 0;
    commitTurns(n, t + "/", engine, lite);
    std::printf("%d commits: engine %.0f us, SQLite WAL FULL %.0f us a commit (ratio %.2fx)\n", n, engine / n * 1e6,
                lite / n * 1e6, lite / engine);
    std::error_code ec;
    std::filesystem::remove_all(t, ec);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--profile") return profileScans(argv[2]);
    if (argc >= 3 && std::string(argv[1]) == "--commits")
        return profileCommits(std::atoi(argv[2]), argc > 3 ? argv[3] : "/tmp");
    char tmpl[] = "/tmp/pyx-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) die("no scratch directory");
    gData.dir = std::string(tmpl) + "/";
    generateYear();
    loadYear();
    std::printf("  %s bookings; %s appended in bulk, %s one by one in shared mode\n\n",
                count(int(gData.a.size())).c_str(), count(gData.bulk).c_str(), count(kSharedAppends).c_str());

    std::vector<Side> sides;
    sides.push_back(runSide("engine", engineSide));
    sides.push_back(runSide("sqlite plain", [] { sqliteSide(false); }));
    sides.push_back(runSide("sqlite tuned", [] { sqliteSide(true); }));

    std::printf("%-46s %10s %10s %10s %8s %8s\n", "step (ms)", "engine", "sqlite", "tuned", "ratio", "tuned");
    for (const std::string& step : gSteps) {
        const double e = sides[0].seconds[step], p = sides[1].seconds[step], t = sides[2].seconds[step];
        if (p == 0)  // a step of the tuned side only
            std::printf("%-46s %10.1f %10s %10.1f %8s %7.2fx\n", step.c_str(), e * 1000, "-", t * 1000, "-", t / e);
        else
            std::printf("%-46s %10.1f %10.1f %10.1f %7.2fx %7.2fx\n", step.c_str(), e * 1000, p * 1000, t * 1000,
                        p / e, t / e);
    }
    std::printf("%-46s %10.1f %10.1f %10.1f\n", "peak memory (MB above the shared input)", sides[0].peakMB,
                sides[1].peakMB, sides[2].peakMB);
    std::printf("(ratio: SQLite's time over the engine's, plain and tuned; above 1 the engine is faster)\n\n");

    long bytes = 0;
    int64_t records = 0;
    const double read = readFileSeconds(gData.yearFile, bytes);
    const double scan = engineScanSeconds(gData.yearFile, records);
    std::printf("physical limit: the year file (%s records, %.1f MB)\n", count(int(records)).c_str(),
                double(bytes) / 1e6);
    std::printf("  sequential read, page cache warm   %8.1f ms  (%.0f MB/s)\n", read * 1000, double(bytes) / 1e6 / read);
    std::printf("  engine's full scan in record order %8.1f ms  (%.0f MB/s)\n", scan * 1000, double(bytes) / 1e6 / scan);
    std::printf("  ratio scan / read                  %8.1fx\n", scan / read);

    const Side turns = runSide("turns", [] {
        double engine = 0, lite = 0;
        commitTurns(kSharedAppends, gData.dir, engine, lite);
        record("engine", engine);
        record("sqlite", lite);
    });
    const double te = turns.seconds.at("engine"), tl = turns.seconds.at("sqlite");
    std::printf("\n%s durable commits taking turns, ten rounds (empty tables; SQLite WAL FULL)\n",
                count(kSharedAppends).c_str());
    std::printf("  engine %8.0f us, SQLite %8.0f us a commit  (%.2fx)\n", te / kSharedAppends * 1e6,
                tl / kSharedAppends * 1e6, tl / te);

    const Side& e = sides[0];
    const Side& t = sides[2];
    std::printf("  one after the other (above): %.2fx\n",
                t.seconds.at(stepSharedDurable()) / e.seconds.at(stepSharedDurable()));
    benchsummary::goal("durable commits, taking turns: SQLite WAL FULL time / engine's", tl / te, "x", 1.5, false);
    benchsummary::goal("index-order scan: tuned SQLite time / engine's",
                       t.seconds.at(kStepScan) / e.seconds.at(kStepScan), "x", 1.2, false);
    benchsummary::goal("record-order scan, two FIELDGETs, per record", scan / double(records) * 1e9, "ns", 30,
                       true);

    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
    return 0;
}

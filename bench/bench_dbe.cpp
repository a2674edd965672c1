// The table engine against SQLite doing the same work, step by step, in one
// run: appends of the time-booking layout (26 bytes, one descending index),
// random exact seeks, a full scan in index order, a reindex, and appends in
// shared mode each with its record lock and commit. Prints the time ratio of
// every step at the end (above 1: the engine is faster).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/dbe/dbe.h"

namespace {

namespace dbe = pyx::dbe;
namespace xb = pyx::xb;

constexpr int kRecords = 1'000'000;
constexpr int kSeeks = 100'000;
constexpr int kSharedAppends = 10'000;

struct Data {
    std::vector<std::string> a, b;  // 9 bytes each: packed codes, bytes up to 255
    std::vector<int> seekOrder;
    std::string dir;
};

Data& data() {
    static Data d = [] {
        Data x;
        std::mt19937 rnd(20240101);
        auto packed = [&](int n) {
            std::string s(size_t(n), ' ');
            for (auto& c : s) c = char(0x30 + rnd() % 0xD0);
            return s;
        };
        x.a.reserve(kRecords + kSharedAppends);
        x.b.reserve(kRecords + kSharedAppends);
        for (int i = 0; i < kRecords + kSharedAppends; ++i) {
            x.a.push_back(packed(9));
            x.b.push_back(packed(9));
        }
        for (int i = 0; i < kSeeks; ++i) x.seekOrder.push_back(int(rnd() % kRecords));
        char tmpl[] = "/tmp/pyx-bench-XXXXXX";
        x.dir = std::string(::mkdtemp(tmpl)) + "/";
        return x;
    }();
    return d;
}

std::map<std::string, std::map<std::string, double>> gSeconds;  // step -> engine -> seconds
std::vector<std::string> gSteps;

void record(benchmark::State& st, const std::string& step, const std::string& who, double secs) {
    if (gSeconds.find(step) == gSeconds.end()) gSteps.push_back(step);
    gSeconds[step][who] = secs;
    st.SetIterationTime(secs);
}

template <class F>
double timed(F&& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// ---- The engine --------------------------------------------------------------

std::string dbfPath() { return data().dir + "QVA2024.DBF"; }
std::string ntxPath() { return data().dir + "QVA2024.NTX"; }

void openEngine(bool shared) {
    dbe::DBCLOSEALL();
    dbe::DBUSEAREA(true, "DBFNTX", dbfPath(), "ZE", shared);
    if (dbe::NETERR()) std::abort();
    dbe::ORDLISTADD(ntxPath());
}

void putBooking(int i) {
    const Data& d = data();
    dbe::FIELDPUT(1, xb::Value(d.a[size_t(i)]));
    dbe::FIELDPUT(2, xb::Value(d.b[size_t(i)]));
    dbe::FIELDPUT(3, xb::Value("   "));
    dbe::FIELDPUT(4, xb::Value("1234"));
}

void EngineAppend(benchmark::State& st) {
    for (auto _ : st) {
        double s = timed([] {
            dbe::DBCREATE(dbfPath(), dbe::Structure{{"A", 'C', 9, 0}, {"B", 'C', 9, 0}, {"C", 'C', 3, 0}, {"D", 'C', 4, 0}});
            dbe::DBUSEAREA(true, "DBFNTX", dbfPath(), "ZE", false);
            dbe::ORDCONDSET(dbe::OrdCond{"", true, 0});
            dbe::ORDCREATE(ntxPath(), "", "A");
            for (int i = 0; i < kRecords; ++i) {
                dbe::DBAPPEND();
                putBooking(i);
            }
            dbe::DBCOMMIT();
            dbe::DBCLOSEAREA();
        });
        record(st, "append 1,000,000 (one index)", "engine", s);
    }
}

void EngineSeek(benchmark::State& st) {
    openEngine(true);
    for (auto _ : st) {
        int hits = 0;
        double s = timed([&] {
            for (int i : data().seekOrder) {
                if (dbe::DBSEEK(xb::Value(data().a[size_t(i)]))) ++hits;
                benchmark::DoNotOptimize(dbe::FIELDGET(2));
            }
        });
        if (hits != kSeeks) st.SkipWithError("a seek failed");
        record(st, "100,000 random exact seeks", "engine", s);
    }
}

void EngineScan(benchmark::State& st) {
    openEngine(true);
    for (auto _ : st) {
        int64_t n = 0;
        double s = timed([&] {
            for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
                benchmark::DoNotOptimize(dbe::FIELDGET(1));
                benchmark::DoNotOptimize(dbe::FIELDGET(2));
                ++n;
            }
        });
        if (n != kRecords) st.SkipWithError("scan count");
        record(st, "full scan in index order", "engine", s);
    }
}

void EngineReindex(benchmark::State& st) {
    dbe::DBCLOSEALL();
    dbe::DBUSEAREA(true, "DBFNTX", dbfPath(), "ZE", false);
    dbe::ORDLISTADD(ntxPath());
    for (auto _ : st) {
        double s = timed([] { dbe::DBREINDEX(); });
        record(st, "reindex", "engine", s);
    }
    dbe::DBCLOSEALL();
}

void EngineSharedAppend(benchmark::State& st) {
    openEngine(true);
    for (auto _ : st) {
        double s = timed([] {
            for (int i = kRecords; i < kRecords + kSharedAppends; ++i) {
                dbe::DBAPPEND();  // locks the new record
                if (dbe::NETERR()) std::abort();
                putBooking(i);
                dbe::DBCOMMIT();
                dbe::DBUNLOCK();
            }
        });
        record(st, "10,000 shared appends, each locked and committed", "engine", s);
    }
    dbe::DBCLOSEALL();
}

// ---- SQLite -----------------------------------------------------------------

sqlite3* gDb = nullptr;

void exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(gDb, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
        std::abort();
    }
}

sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(gDb, sql, -1, &s, nullptr) != SQLITE_OK) std::abort();
    return s;
}

void insertBooking(sqlite3_stmt* ins, int i) {
    const Data& d = data();
    sqlite3_bind_blob(ins, 1, d.a[size_t(i)].data(), 9, SQLITE_STATIC);
    sqlite3_bind_blob(ins, 2, d.b[size_t(i)].data(), 9, SQLITE_STATIC);
    sqlite3_bind_blob(ins, 3, "   ", 3, SQLITE_STATIC);
    sqlite3_bind_blob(ins, 4, "1234", 4, SQLITE_STATIC);
    if (sqlite3_step(ins) != SQLITE_DONE) std::abort();
    sqlite3_reset(ins);
}

void SqliteAppend(benchmark::State& st) {
    std::filesystem::remove(data().dir + "ze.sqlite");
    if (sqlite3_open((data().dir + "ze.sqlite").c_str(), &gDb) != SQLITE_OK) std::abort();
    for (auto _ : st) {
        double s = timed([] {
            exec("CREATE TABLE ze(a BLOB, b BLOB, c BLOB, d BLOB)");
            exec("CREATE INDEX ze_a ON ze(a DESC)");
            exec("BEGIN");
            sqlite3_stmt* ins = prepare("INSERT INTO ze VALUES(?,?,?,?)");
            for (int i = 0; i < kRecords; ++i) insertBooking(ins, i);
            sqlite3_finalize(ins);
            exec("COMMIT");
        });
        record(st, "append 1,000,000 (one index)", "sqlite", s);
    }
}

void SqliteSeek(benchmark::State& st) {
    sqlite3_stmt* q = prepare("SELECT b FROM ze WHERE a = ? LIMIT 1");
    for (auto _ : st) {
        int hits = 0;
        double s = timed([&] {
            for (int i : data().seekOrder) {
                sqlite3_bind_blob(q, 1, data().a[size_t(i)].data(), 9, SQLITE_STATIC);
                if (sqlite3_step(q) == SQLITE_ROW) {
                    ++hits;
                    benchmark::DoNotOptimize(sqlite3_column_blob(q, 0));
                }
                sqlite3_reset(q);
            }
        });
        if (hits != kSeeks) st.SkipWithError("a seek failed");
        record(st, "100,000 random exact seeks", "sqlite", s);
    }
    sqlite3_finalize(q);
}

void SqliteScan(benchmark::State& st) {
    sqlite3_stmt* q = prepare("SELECT a, b FROM ze ORDER BY a DESC");
    for (auto _ : st) {
        int64_t n = 0;
        double s = timed([&] {
            while (sqlite3_step(q) == SQLITE_ROW) {
                benchmark::DoNotOptimize(sqlite3_column_blob(q, 0));
                benchmark::DoNotOptimize(sqlite3_column_blob(q, 1));
                ++n;
            }
            sqlite3_reset(q);
        });
        if (n != kRecords) st.SkipWithError("scan count");
        record(st, "full scan in index order", "sqlite", s);
    }
    sqlite3_finalize(q);
}

void SqliteReindex(benchmark::State& st) {
    for (auto _ : st) {
        double s = timed([] { exec("REINDEX ze_a"); });
        record(st, "reindex", "sqlite", s);
    }
}

void SqliteSharedAppend(benchmark::State& st) {
    sqlite3_stmt* ins = prepare("INSERT INTO ze VALUES(?,?,?,?)");
    for (auto _ : st) {
        double s = timed([&] {
            for (int i = kRecords; i < kRecords + kSharedAppends; ++i) {
                exec("BEGIN IMMEDIATE");  // the write lock of the database
                insertBooking(ins, i);
                exec("COMMIT");
            }
        });
        record(st, "10,000 shared appends, each locked and committed", "sqlite", s);
    }
    sqlite3_finalize(ins);
    sqlite3_close(gDb);
    gDb = nullptr;
}

#define STEP(fn) BENCHMARK(fn)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)
STEP(EngineAppend);
STEP(SqliteAppend);
STEP(EngineSeek);
STEP(SqliteSeek);
STEP(EngineScan);
STEP(SqliteScan);
STEP(EngineReindex);
STEP(SqliteReindex);
STEP(EngineSharedAppend);
STEP(SqliteSharedAppend);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    data();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-52s %12s %12s %8s\n", "step", "engine ms", "sqlite ms", "ratio");
    for (const auto& step : gSteps) {
        auto& m = gSeconds[step];
        if (!m.count("engine") || !m.count("sqlite")) continue;
        std::printf("%-52s %12.1f %12.1f %7.2fx\n", step.c_str(), m["engine"] * 1000, m["sqlite"] * 1000,
                    m["sqlite"] / m["engine"]);
    }
    std::printf("(ratio: SQLite's time over the engine's; above 1 the engine is faster)\n");
    std::error_code ec;
    std::filesystem::remove_all(data().dir, ec);
    return 0;
}

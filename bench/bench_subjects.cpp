// The subject tools on a table of 50,000 subjects against one of 200: the
// status run and the structure copy of a 20-subject name prefix. Both walk
// the name index from one seek, so the large table may cost at most three
// times the small one (the ratio is printed at the end).
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "benchdata.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "records/pack.h"
#include "subjects/subjectcore.h"
#include "summary.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

namespace {

namespace dbe = pyx::dbe;
namespace xb = pyx::xb;
using pyx::OpenArgs;

constexpr int kPrefixed = 20;

struct Data {
    std::string dir;
    int bz = 0, ud = 0;
};

// A data directory with n subjects, 20 of them named "PX.." among the rest.
Data makeData(int n) {
    Data d;
    d.dir = benchdata::makeScratchDir("bz", benchdata::memoryRoot());
    pyx::c_DatP = d.dir;
    pyx::c_TmpP = d.dir;
    pyx::exclusiv = false;
    pyx::PeriName = "2024";
    pyx::PeriADat = xb::makeDate(2024, 1, 1);
    pyx::PeriEDat = xb::makeDate(2024, 12, 31);
    pyx::AktPeri = false;
    dbe::DBCLOSEALL();
    OpenArgs u;
    u.lCreate = true;
    u.nArea = &d.ud;
    pyx::UD_USE(true, u);
    pyx::ADD_REC(1);
    dbe::fieldPut("ID", xb::Value("////"));
    dbe::fieldPut("Nr", xb::Value(double(n + 1)));
    pyx::DBCU();
    OpenArgs b;
    b.lCreate = true;
    b.cBase = "2024";
    b.nArea = &d.bz;
    pyx::BZ_USE(true, b);
    const int step = n / kPrefixed;
    int prefixed = 0;
    for (int i = 1; i <= n; ++i) {
        dbe::DBAPPEND();
        std::string name;
        if (prefixed < kPrefixed && i % step == 0) {
            char c[16];
            std::snprintf(c, sizeof c, "PX%02d", ++prefixed);
            name = c;
        } else {
            char c[16];
            std::snprintf(c, sizeof c, "S%06d", i);
            name = c;
        }
        dbe::fieldPut("NR", xb::Value(double(i)));
        dbe::fieldPut("BEZ", xb::Value(name));
        dbe::fieldPut("BZI", xb::Value(pyx::CODBEZNR(double(i))));
    }
    dbe::DBCOMMIT();
    dbe::DBUNLOCK();
    return d;
}

std::map<int, Data>& data() {
    static std::map<int, Data> m;
    return m;
}

// The tables of n subjects, made once and opened again when another size
// was in use (both sizes use the same aliases).
Data& dataOf(int n) {
    static int current = 0;
    auto it = data().find(n);
    if (it == data().end()) {
        it = data().emplace(n, makeData(n)).first;
    } else if (current != n) {
        Data& d = it->second;
        dbe::DBCLOSEALL();
        pyx::c_DatP = d.dir;
        OpenArgs u;
        u.nArea = &d.ud;
        pyx::UD_USE(true, u);
        OpenArgs b;
        b.cBase = "2024";
        b.nArea = &d.bz;
        pyx::BZ_USE(true, b);
    }
    current = n;
    pyx::c_DatP = it->second.dir;
    return it->second;
}

void BM_StatusRun(benchmark::State& state) {
    Data& d = dataOf(int(state.range(0)));
    int status = 1;
    for (auto _ : state) {
        const pyx::subjects::StatusResult r = pyx::subjects::changeStatus(d.bz, "PX", ++status, false);
        if (r.changed != kPrefixed) state.SkipWithError("not every subject changed");
    }
}
BENCHMARK(BM_StatusRun)->Arg(200)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_StructureCopy(benchmark::State& state) {
    Data& d = dataOf(int(state.range(0)));
    int round = 0;
    for (auto _ : state) {
        pyx::subjects::CopyRequest req;
        req.source = "PX*";
        req.target = "Q" + std::to_string(++round) + "-";
        const pyx::subjects::CopyResult r = pyx::subjects::copySubjects(d.bz, d.ud, req);
        if (r.copied != kPrefixed) state.SkipWithError("not every subject copied");
    }
}
BENCHMARK(BM_StructureCopy)->Arg(200)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(10);

// Seconds of `runs` calls of f on the table of n subjects.
template <class F>
double timed(int n, int runs, F f) {
    Data& d = dataOf(n);
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) f(d, i);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    xb::compile("1");
    dbe::Workspace::defaults().deleted = true;
    dbe::SETDELETED(true);
    pyx::records::registerPackFunctions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    auto status = [](Data& d, int i) { pyx::subjects::changeStatus(d.bz, "PX", 60 + i, false); };
    auto copy = [](Data& d, int i) {
        pyx::subjects::CopyRequest req;
        req.source = "PX*";
        req.target = "R" + std::to_string(i) + "-";
        pyx::subjects::copySubjects(d.bz, d.ud, req);
    };
    for (auto [what, f] : {std::pair<const char*, void (*)(Data&, int)>{"status run", status}, {"structure copy", copy}}) {
        const double small = timed(200, 10, f), large = timed(50000, 10, f);
        std::printf("%s: 50000 subjects %.1f ms, 200 subjects %.1f ms, ratio %.2f (goal <= 3)\n", what,
                    large * 100, small * 100, large / small);
        benchsummary::goal(std::string(what) + ": 50000 subjects / 200 subjects", large / small, "x", 3, true);
    }
    for (auto& [n, d] : data()) std::filesystem::remove_all(d.dir);
    return 0;
}

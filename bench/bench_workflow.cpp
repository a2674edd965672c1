// The message check's step and a mailbox tab's first page over 10,000 and
// 100,000 mailbox rows (200 users, a tenth of the rows still new). Both walk
// the index from a seek, so the larger table should cost no more than twice
// the smaller one (compare the two lines of each).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "app/appsys.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"
#include "summary.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "workflow/check.h"
#include "workflow/records.h"

namespace {

namespace dbe = pyx::dbe;
namespace xb = pyx::xb;

constexpr int kUsers = 200;
std::map<int, std::string> gDirs;

// A data directory with n mailbox rows; the user 1 has no new copy, so a
// step announces nothing and opens no window.
const std::string& dataFor(int n) {
    auto it = gDirs.find(n);
    if (it != gDirs.end()) return it->second;
    char tmpl[] = "/tmp/pyxbenchwf-XXXXXX";
    const std::string dir = std::string(mkdtemp(tmpl)) + "/";
    pyx::c_DatP = dir;
    pyx::exclusiv = false;
    xb::compile("1");
    dbe::Workspace::defaults().deleted = true;
    dbe::SETDELETED(true);
    int na = 0;
    if (pyx::NA_USE(true, {.lCreate = true, .nArea = &na}) <= 0) std::exit(1);
    dbe::WorkArea& a = dbe::workspace().area(na);
    for (int i = 0; i < n; ++i) {
        a.append();
        const int owner = 1 + i % kUsers;
        const bool fresh = owner != 1 && i % 10 == 0;
        a.put("MsgO", xb::Value(owner));
        a.put("MsgD", xb::Value(i % 3 == 0 ? "S" : "R"));
        a.put("MsgStatus", xb::Value(fresh ? " " : "2"));
        char date[16], time[16];
        std::snprintf(date, sizeof date, "2024%02d%02d", 1 + (i / 28) % 12, 1 + i % 28);
        std::snprintf(time, sizeof time, "%06d", i % 235959);
        a.put("MsgDate", xb::Value(date));
        a.put("MsgTime", xb::Value(time));
        a.put("MsgP", xb::Value(1 + (i * 7) % kUsers));
        a.put("MsgTitle", xb::Value("Nachricht " + std::to_string(i)));
    }
    a.commit();
    a.unlock();
    pyx::NA_USE(false, {.nArea = na});
    return gDirs[n] = dir;
}

// Seconds a round, by benchmark and mailbox size, for the goal lines.
std::map<std::pair<std::string, int>, double> gRound;

double since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void Step(benchmark::State& st) {
    pyx::c_DatP = dataFor(int(st.range(0)));
    pyx::c_UsrNr = 1;
    pyx::workflow::MsgThread th;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : st) pyx::workflow::WFLEGGCHK(th);
    if (st.iterations() > 0) gRound[{"step", int(st.range(0))}] = since(t0) / double(st.iterations());
}

void FirstPage(benchmark::State& st) {
    pyx::c_DatP = dataFor(int(st.range(0)));
    int na = 0;
    pyx::NA_USE(true, {.lCreate = false, .nArea = &na});
    dbe::WorkArea& a = dbe::workspace().area(na);
    a.ordSetFocus(2);
    const std::string scope = pyx::workflow::num4(17) + "R";
    a.setScope(dbe::SCOPE_TOP, xb::Value(scope));
    a.setScope(dbe::SCOPE_BOTTOM, xb::Value(scope));
    size_t chars = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : st) {
        a.goTop();
        for (int r = 0; r < 20 && !a.eof(); ++r, a.skip(1))
            chars += pyx::workflow::VDZ2S(a.get("MsgDate").str(), a.get("MsgTime").str(), true, true).size() +
                     a.get("MsgTitle").str().size();
    }
    if (st.iterations() > 0) gRound[{"page", int(st.range(0))}] = since(t0) / double(st.iterations());
    benchmark::DoNotOptimize(chars);
    pyx::NA_USE(false, {.nArea = na});
}

}  // namespace

BENCHMARK(Step)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FirstPage)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto [key, what] : {std::pair{"step", "message check step"}, std::pair{"page", "mailbox tab's first page"}}) {
        const double small = gRound[{key, 10000}], large = gRound[{key, 100000}];
        if (small > 0)
            benchsummary::goal(std::string(what) + ": 100,000 rows / 10,000 rows", large / small, "x", 2, true);
    }
    for (auto& [n, d] : gDirs) {
        std::error_code ec;
        std::filesystem::remove_all(d, ec);
    }
    return 0;
}

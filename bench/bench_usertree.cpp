// The user form's lists over 5,000 users for a logged-in user with right 41
// at level 2, whose rights test follows the supervisor chains (6 deep), against
// one sequential read of the user table: UsrLiA and the hierarchy tree
// (UsrLiH and its building). Target: each at most 20 times the plain read.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/appsys.h"
#include "app/mainvars.h"
#include "app/permissions.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/lists.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/pack.h"
#include "summary.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "users/usertree.h"

namespace {

using namespace pyx;

constexpr int kUsers = 5000;
// User 5000 reports to 4166, then 3332, 2498, 1664 and 830, who has no boss: six people in the
// chain. Users 1 to 834 are the tops, and user 1 has 835, 1669, 2503, 3337 and 4171 below him.
constexpr int kStep = 834;  // boss of n is n - kStep: chains of 6
int gArea = 0;
std::string gDir;

void makeTable() {
    char tmpl[] = "/tmp/pyx_bench_usertreeXXXXXX";
    gDir = std::string(mkdtemp(tmpl)) + "/";
    c_DatP = gDir;
    c_TmpP = gDir;
    exclusiv = false;
    xb::compile("1");
    xb::registerStandardFunctions();
    records::registerPackFunctions();
    app::registerRightsFunctions();
    app::declareAppsysVariables();
    app::declareMainVariables();
    // The paths and the exclusive flag are set again after the two declare calls, so these values
    // hold whatever those calls assign.
    c_DatP = gDir;
    c_TmpP = gDir;
    exclusiv = false;
    dbe::SETDELETED(true);
    gArea = 0;
    if (UD_USE(true, {.lCreate = true, .nArea = &gArea}) <= 0) {
        std::fprintf(stderr, "bench_usertree: the user table does not open\n");
        std::exit(1);
    }
    for (int n = 1; n <= kUsers; ++n) {
        dbe::DBAPPEND();
        dbe::fieldPut("ID", xb::Value(xb::padl(std::to_string(n), 4, '0')));
        dbe::fieldPut("B", xb::Value(n));
        dbe::fieldPut("BV", xb::Value(n > kStep ? n - kStep : 0));
        // 7919 shares no factor with 5000, so each name number from 0 to 4999 occurs once but out
        // of order: user 1 gets Name2919, user 2 Name838.
        dbe::fieldPut("NAME", xb::Value("Name" + std::to_string((n * 7919) % kUsers)));
        dbe::fieldPut("VORNAME", xb::Value("Vor" + std::to_string(n)));
        dbe::fieldPut("E", xb::Value(true));
        dbe::fieldPut("DGNR", xb::Value(1));
    }
    dbe::DBCOMMIT();
    dbe::DBUNLOCK();
    dbe::ordSetFocus(4);
    // Logged in: user 1, right 41 at level 2, no supervisor.
    c_UsrID = "0001";
    c_UsrNr = 1;
    Supervisor = false;
    z_UsrDGNr = 1;
    vUserZR = "0001" + std::string(96, '0');
    // Index 40 counts from zero and so is the 41st character, the place of right 41. The string is
    // the four-character id and 96 digits, 100 characters in all.
    vUserZR[40] = '2';
    vSysZR = "////" + std::string(96, '3');
}

// The yardstick reads flag, numbers and texts of every record and folds them into the result, so
// that no field access can be optimised away.
size_t sequentialRead() {
    size_t n = 0;
    dbe::WorkArea& a = dbe::workspace().area(gArea);
    for (a.goTop(); !a.eof(); a.skip(1)) {
        n += a.get("E").logical() ? 1 : 0;
        n += size_t(a.get("B").num() + a.get("BV").num()) & 1;
        n += a.get("NAME").str().size() + a.get("VORNAME").str().size() + a.get("ID").str().size();
    }
    return n;
}

// Each call builds a new tree and also destroys it on return, so both are part of the measured
// time.
size_t hierarchy() {
    gui::XbpTreeView tree;
    gui::XbpTreeViewItem* top = tree.rootItem()->addItem("top");
    users::buildHierarchy(top, users::UsrLiH(gArea, false), c_UsrNr);
    return top->getChildItems().size();
}

void BM_SequentialRead(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(sequentialRead());
}
void BM_UsrLiA(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(users::UsrLiA(false, gArea, false).size());
}
void BM_HierarchyTree(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(hierarchy());
}
BENCHMARK(BM_SequentialRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UsrLiA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HierarchyTree)->Unit(benchmark::kMillisecond);

// Takes the shortest of several runs, because other load on the machine can only lengthen a run.
// The result of f goes through DoNotOptimize, so f must return a value.
template <class F>
double best(F&& f, int runs = 5) {
    // The start value is a billion seconds, so the first run replaces it.
    double b = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(f());
        b = std::min(b, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    // The table must stand before anything is measured, since the functions above read it through
    // gArea.
    makeTable();
    const size_t listed = users::UsrLiA(false, gArea, false).size();
    std::printf("users %d, listed for user 1: %zu\n", kUsers, listed);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The library prints its timings but does not hand them to this code, so the ratios come from
    // separate runs.
    const double read = best(sequentialRead), list = best([] { return users::UsrLiA(false, gArea, false).size(); }),
                 tree = best(hierarchy);
    std::printf("ratio UsrLiA / read %.1f, hierarchy / read %.1f (target 20)\n", list / read, tree / read);
    benchsummary::goal("user list UsrLiA / sequential read", list / read, "x", 20, true);
    benchsummary::goal("user hierarchy / sequential read", tree / read, "x", 20, true);
    // The table is closed before its directory is removed.
    UD_USE(false, {.nArea = gArea});
    std::filesystem::remove_all(gDir);
    return 0;
}

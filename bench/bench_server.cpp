// The server driver against the DBF/NTX driver on this machine: a private
// PostgreSQL cluster (Unix socket only) is started for the run and stopped
// at its end. Prints
//   - 100,000 skips in key order on each driver, and their ratio (goal: the
//     server within 5 times the files);
//   - 8 processes x 500 locked appends (a clock-in's write) on the server and
//     on a shared directory, both figures.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dbe/dbe.h"
#include "platform/dbe/pgdriver.h"
#include "summary.h"

namespace {

namespace dbe = pyx::dbe;
namespace xb = pyx::xb;
namespace fs = std::filesystem;

constexpr int kRecords = 100000;
constexpr int kProcs = 8;
constexpr int kAppends = 500;

double seconds(std::chrono::steady_clock::time_point a) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

struct Cluster {
    std::string dir, script;
    bool up = false;
    Cluster() {
        dir = (fs::temp_directory_path() / ("pyx-bench-pg-" + std::to_string(::getpid()))).string();
        script = std::string(PYX_SOURCE_DIR) + "/tests/support/pgcluster.sh";
        up = std::system((script + " start " + dir + " pyxbench >/dev/null").c_str()) == 0;
        ::setenv("PGPASSFILE", (dir + "/pgpass").c_str(), 1);
        ::setenv("PGUSER", "pyx", 1);
    }
    ~Cluster() { std::system((script + " stop " + dir).c_str()); }
    std::string location() const { return dir + "/pyxbench"; }
};

std::shared_ptr<dbe::pg::Server> attach(const std::string& loc) {
    std::string err;
    auto s = dbe::pg::Server::connect(loc, {"pyx", ""}, err);
    if (!s) {
        std::fprintf(stderr, "no connection: %s\n", err.c_str());
        std::exit(1);
    }
    dbe::addThreadServer(s);
    return s;
}

void fill(const std::string& base) {
    dbe::DBCREATE(base + "BSKIP.DBF", dbe::Structure{{"K", 'C', 10, 0}, {"V", 'N', 8, 0}, {"T", 'C', 30, 0}});
    dbe::DBUSEAREA(true, "", base + "BSKIP.DBF", "", false, false);
    // Bulk on the server; record by record on files.
    std::vector<dbe::pg::Server::Row> rows;
    for (int i = 1; i <= kRecords; ++i) {
        char k[16];
        std::snprintf(k, sizeof k, "%010d", (i * 7919) % kRecords);
        rows.push_back({false, {xb::Value(std::string(k)), xb::Value(double(i)), xb::Value("some text")}});
    }
    dbe::DBCLOSEAREA();
    auto srv = dbe::threadServerFor(base + "BSKIP.DBF");
    if (srv) {
        static_cast<dbe::pg::Server&>(*srv).load(base + "BSKIP.DBF", rows);
    } else {
        dbe::DBUSEAREA(true, "", base + "BSKIP.DBF", "", false, false);
        for (auto& r : rows) {
            dbe::DBAPPEND();
            dbe::FIELDPUT(1, r.values[0]);
            dbe::FIELDPUT(2, r.values[1]);
            dbe::FIELDPUT(3, r.values[2]);
        }
        dbe::DBCLOSEAREA();
    }
    dbe::DBUSEAREA(true, "", base + "BSKIP.DBF", "", false, false);
    dbe::DBCREATEINDEX(base + "BSKIP.NTX", "K");
    dbe::DBCLOSEAREA();
}

double skips(const std::string& base) {
    dbe::DBUSEAREA(true, "", base + "BSKIP.DBF", "", true, true);
    dbe::ORDLISTADD(base + "BSKIP.NTX");
    const auto t = std::chrono::steady_clock::now();
    int n = 0;
    double sum = 0;
    for (dbe::DBGOTOP(); !dbe::Eof() && n < kRecords; dbe::DBSKIP(), ++n) sum += dbe::FIELDGET(2).num();
    const double s = seconds(t);
    dbe::DBCLOSEAREA();
    if (n != kRecords) std::fprintf(stderr, "only %d skips\n", n);
    (void)sum;
    return s;
}

double appends(const std::string& base, const std::string& loc) {
    dbe::DBCREATE(base + "BAPP.DBF", dbe::Structure{{"WHO", 'C', 4, 0}, {"NR", 'N', 6, 0}});
    const auto t = std::chrono::steady_clock::now();
    std::vector<pid_t> kids;
    for (int p = 0; p < kProcs; ++p) {
        pid_t pid = ::fork();
        if (pid == 0) {
            dbe::Workspace ws;
            dbe::WorkspaceSwitch sw(ws);
            std::shared_ptr<dbe::pg::Server> s;
            if (!loc.empty()) s = attach(loc);
            dbe::DBUSEAREA(true, "", base + "BAPP.DBF", "", true, false);
            for (int i = 0; i < kAppends; ++i) {
                dbe::DBAPPEND();
                if (dbe::NETERR()) ::_exit(2);
                dbe::FIELDPUT(1, xb::Value("P" + std::to_string(p)));
                dbe::FIELDPUT(2, xb::Value(double(i)));
                dbe::DBCOMMIT();
                dbe::DBUNLOCK();
            }
            dbe::DBCLOSEALL();
            ::_exit(0);
        }
        kids.push_back(pid);
    }
    bool ok = true;
    for (pid_t k : kids) {
        int st = 0;
        ::waitpid(k, &st, 0);
        ok = ok && WIFEXITED(st) && WEXITSTATUS(st) == 0;
    }
    const double s = seconds(t);
    dbe::DBUSEAREA(true, "", base + "BAPP.DBF", "", true, true);
    const int64_t n = dbe::LASTREC();
    dbe::DBCLOSEAREA();
    if (!ok || n != kProcs * kAppends) std::fprintf(stderr, "appends: %lld records, children ok %d\n", (long long)n, ok);
    return s;
}

}  // namespace

// The best of a few runs: the machine may be shared, and a run that met
// another program's load says nothing of the driver.
double best(const std::string& base, int runs) {
    double b = 1e9;
    for (int i = 0; i < runs; ++i) b = std::min(b, skips(base));
    return b;
}

// "skips" as the argument: only the skips (for profiling), "skips N": the
// best of N runs a driver instead of 5.
int main(int argc, char** argv) {
    const bool skipsOnly = argc > 1 && std::string(argv[1]) == "skips";
    const int runs = skipsOnly && argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    xb::compile("1");
    Cluster c;
    if (!c.up) {
        std::fprintf(stderr, "the private cluster did not start\n");
        return 1;
    }
    const std::string dir = (fs::temp_directory_path() / ("pyx-bench-files-" + std::to_string(::getpid()))).string();
    fs::create_directories(dir);
    const std::string files = dir + "/", server = c.location() + "/";

    fill(files);
    auto srv = attach(c.location());
    fill(server);
    const double f = best(files, runs), s = best(server, runs);
    std::printf("%d skips in key order (best of %d): files %.3f s, server %.3f s, ratio %.2f (goal <= 5)\n", kRecords,
                runs, f, s, s / f);
    benchsummary::goal("100,000 skips in key order: server / files", s / f, "x", 5, true);
    if (skipsOnly) {
        dbe::removeThreadServer(srv.get());
        srv->disconnect();
        fs::remove_all(dir);
        return 0;
    }

    dbe::removeThreadServer(srv.get());
    srv->disconnect();
    const double af = appends(files, "");
    // The children connect on their own; the parent makes and counts through its own connection.
    srv = attach(c.location());
    const double as = appends(server, c.location());
    std::printf("%d processes x %d locked appends: shared directory %.3f s, server %.3f s\n", kProcs, kAppends, af, as);
    dbe::removeThreadServer(srv.get());
    srv->disconnect();
    fs::remove_all(dir);
    return 0;
}

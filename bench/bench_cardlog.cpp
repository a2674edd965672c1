// The card-reader soak: twelve workstations log their employees off at the
// same moment, round after round, on a data directory (every other round
// with the booking indexes missing) and on a private PostgreSQL cluster
// (Unix socket only, started for the run and stopped at its end). Every run
// must end well and close its employee's booking once. What goes wrong is
// printed with the reader's standard error; the goal table gets, for each
// driver, the rounds in which anything went wrong.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "summary.h"
#include "support/card_readers.h"

namespace {

namespace fs = std::filesystem;
using namespace pyx;

constexpr int kRounds = 50;

int roundsWanted() {
    const char* e = std::getenv("PYX_CARDLOG_ROUNDS");
    const int n = e && *e ? std::atoi(e) : 0;
    return n > 0 ? n : kRounds;
}

struct Cluster {
    std::string dir, script;
    bool up = false;
    Cluster() {
        // Short: the socket's path must fit the system's limit.
        dir = "/tmp/pyx-bench-card-" + std::to_string(::getpid());
        script = std::string(PYX_SOURCE_DIR) + "/tests/support/pgcluster.sh";
        up = std::system((script + " start " + dir + " pyxcard >/dev/null").c_str()) == 0;
    }
    ~Cluster() { (void)std::system((script + " stop " + dir).c_str()); }
};

// false when the store could not be made.
bool soak(bool server, const std::string& cluster, int rounds) {
    const char* where = server ? "the server" : "a directory";
    cardlog::Readers readers(server, cluster);
    std::string why;
    if (!readers.make(why)) {
        std::fprintf(stderr, "card readers on %s: no store (%s)\n", where, why.c_str());
        return false;
    }
    std::map<std::string, std::vector<std::string>> seen;
    int failed = 0, done = 0;
    const auto began = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) {
        char start[8];
        std::snprintf(start, sizeof start, "%02d:%02d", round / 60 % 24, round % 60);
        const bool noIndexes = !server && round % 2 == 1;
        bool dayChanged = false;
        const auto problems = cardlog::cardLogRound(readers, start, noIndexes, seen, dayChanged);
        if (dayChanged) {
            std::printf("card readers on %s: the day changed in round %d, the soak stops there\n", where, round);
            break;
        }
        ++done;
        if (problems.empty()) continue;
        ++failed;
        for (const auto& p : problems)
            std::printf("card readers on %s, round %d%s: %s\n", where, round, noIndexes ? " (no indexes)" : "",
                        p.c_str());
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("card readers on %s: %d rounds of %d in %.1f s, %d rounds with a refusal or a booking left open\n",
                where, done, cardlog::kStations, secs, failed);
    benchsummary::goal(std::string("card-reader soak, ") + std::to_string(done) + " rounds of 12, " +
                           (server ? "server" : "files") + ": rounds refused",
                       failed, "rounds", 0, true);
    return true;
}

}  // namespace

int main() {
    const int rounds = roundsWanted();
    Cluster cluster;
    if (!cluster.up) {
        std::fprintf(stderr, "no private cluster (install postgresql)\n");
        return 1;
    }
    bool ok = soak(false, cluster.dir, rounds);
    ok = soak(true, cluster.dir, rounds) && ok;
    return ok ? 0 : 1;
}

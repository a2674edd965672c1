// Card readers at the same moment: twelve workstations, each with a computer
// name of its own, start the real program with an employee's id at once,
// with the card-reader log-off on. Every run ends well and every open
// booking is closed, once, on a data directory (half of the rounds with the
// booking indexes missing, which every workstation then wants to build) and
// on the server.
//
// CI runs a few rounds; PYX_CARDLOG_ROUNDS sets how many. The soak of 50
// rounds a driver is a benchmark (bench/bench_cardlog.cpp, make bench).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "server/server_env.h"
#include "support/card_readers.h"

namespace pyx {
namespace {

constexpr int kCiRounds = 4;

int roundsWanted() {
    const char* e = std::getenv("PYX_CARDLOG_ROUNDS");
    const int n = e && *e ? std::atoi(e) : 0;
    return n > 0 ? n : kCiRounds;
}

using cardlog::Readers;

class CardLog : public ::testing::TestWithParam<bool> {};

TEST_P(CardLog, TwelveReadersAtOnceCloseEveryBookingOnce) {
    const bool server = GetParam();
    if (server) ASSERT_FALSE(servertest::clusterLocation().empty()) << "no test cluster (run through ctest)";
    Readers readers(server, servertest::clusterDir());
    std::string why;
    ASSERT_TRUE(readers.make(why)) << why;
    const int rounds = roundsWanted();
    std::map<std::string, std::vector<std::string>> seen;
    int failedRounds = 0;
    const auto began = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) {
        char start[8];
        std::snprintf(start, sizeof start, "%02d:%02d", round / 60 % 24, round % 60);
        // On a directory every other round finds the booking indexes missing.
        const bool noIndexes = !server && round % 2 == 1;
        bool dayChanged = false;
        const std::vector<std::string> problems = cardlog::cardLogRound(readers, start, noIndexes, seen, dayChanged);
        // Midnight came between: the night-shift rules apply, not these.
        if (dayChanged) GTEST_SKIP() << "the day changed during round " << round;
        for (const std::string& p : problems)
            ADD_FAILURE() << "round " << round << (noIndexes ? " (no indexes)" : "") << ", " << p;
        if (!problems.empty()) ++failedRounds;
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("card readers on %s: %d rounds of %d in %.1f s, %d rounds failed\n",
                server ? "the server" : "a directory", rounds, cardlog::kStations, secs, failedRounds);
}

INSTANTIATE_TEST_SUITE_P(Drivers, CardLog, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Server" : "Files"; });

}  // namespace
}  // namespace pyx

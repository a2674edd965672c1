#pragma once
// The private PostgreSQL cluster of the server tests: the ctest fixture
// (tests/support/pgcluster.sh) starts it in the build's cluster directory
// ($PYX_TEST_PG_DIR overrides it); its pgpass file holds the role's password.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/dbe/pgdriver.h"

namespace servertest {

// "socketdir/database" of the test cluster; "" when no cluster was started.
inline std::string clusterDir() {
    const char* d = std::getenv("PYX_TEST_PG_DIR");
    return d && *d ? std::string(d) : std::string(PYX_TEST_PG_DIR);
}

inline std::string clusterLocation() {
    const std::string d = clusterDir();
    ::setenv("PGPASSFILE", (d + "/pgpass").c_str(), 0);
    ::setenv("PGUSER", "pyx", 0);
    std::ifstream in(d + "/location");
    std::string loc;
    std::getline(in, loc);
    return loc;
}

// A connection to the test cluster, registered for the calling thread.
inline std::shared_ptr<pyx::dbe::pg::Server> attach(std::string* why = nullptr, const std::string& location = {}) {
    std::string err;
    auto s = pyx::dbe::pg::Server::connect(location.empty() ? clusterLocation() : location, {"pyx", ""}, err);
    if (why) *why = err;
    if (s) pyx::dbe::addThreadServer(s);
    return s;
}

inline void detach(const std::shared_ptr<pyx::dbe::pg::Server>& s) {
    if (!s) return;
    pyx::dbe::removeThreadServer(s.get());
    s->disconnect();
}

}  // namespace servertest

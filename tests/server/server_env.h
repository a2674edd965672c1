#pragma once
// The private PostgreSQL cluster of the server tests: the ctest fixture
// (tests/support/pgcluster.sh) starts it in the build's cluster directory
// ($PYX_TEST_PG_DIR overrides it); its pgpass file holds the role's password.
#include <gtest/gtest.h>

#include <unistd.h>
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

// ctest runs the cases side by side and tables are named after their files'
// base names, so each test process works in a database of its own.
inline std::string clusterLocation() {
    static std::string own;
    if (!own.empty()) return own;
    const std::string d = clusterDir();
    ::setenv("PGPASSFILE", (d + "/pgpass").c_str(), 0);
    ::setenv("PGUSER", "pyx", 0);
    std::ifstream in(d + "/location");
    std::string loc;
    std::getline(in, loc);
    const size_t slash = loc.rfind('/');
    if (loc.empty() || slash == std::string::npos) return loc;
    std::string err;
    auto s = pyx::dbe::pg::Server::connect(loc, {"pyx", ""}, err);
    if (!s) return loc;
    const std::string name = "pyxt_" + std::to_string(::getpid());
    s->exec("DROP DATABASE IF EXISTS " + name);
    s->exec("CREATE DATABASE " + name);
    s->disconnect();
    own = loc.substr(0, slash + 1) + name;
    return own;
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

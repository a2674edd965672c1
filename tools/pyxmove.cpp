// pyxmove DATADIR LOCATION: copies every table and index of a data directory
// into an empty database on the server (LOCATION as in DbConnect:
// host:port/database or /socket/directory/database), then checks each
// table's record count and checksum there. The role and password come from
// the local machine's settings or PostgreSQL's own (PGUSER, the password
// file), as for the program. Exit status 0 only when everything was copied
// and every check holds.
#include <cstdio>
#include <string>

#include "app/pgsession.h"
#include "movedir.h"
#include "platform/win/registry.h"
#include "platform/xbase/expr.h"

namespace pyx {
namespace {

constexpr const char* kUsage = "usage: pyxmove DATADIR LOCATION\n";

int run(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::printf("%sCopies the tables of DATADIR into the empty server database LOCATION\n"
                    "(host:port/database or /socket/directory/database) and checks them there.\n",
                    kUsage);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    std::string dir = argv[1];
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    std::string location = argv[2];
    while (location.size() > 1 && location.back() == '/') location.pop_back();
    if (movedir::filesOf(dir, ".DBF").empty()) {
        std::fprintf(stderr, "pyxmove: %s holds no tables\n", dir.c_str());
        return 1;
    }
    xb::compile("1");
    dbe::pg::Credentials cred;
    cred.user = win::QUERYREGISTRY(win::HKEY_LOCAL_MACHINE, app::kServerKey, "User");
    cred.password = win::QUERYREGISTRY(win::HKEY_LOCAL_MACHINE, app::kServerKey, "Password");
    std::string err;
    auto srv = dbe::pg::Server::connect(location, cred, err);
    if (!srv) {
        std::fprintf(stderr, "pyxmove: cannot connect to %s: %s\n", location.c_str(), err.c_str());
        return 1;
    }
    try {
        const auto there = srv->tables();
        if (!there.empty()) {
            std::fprintf(stderr, "pyxmove: the database %s already holds tables (%s%s); nothing was copied\n",
                         location.c_str(), there.front().c_str(), there.size() > 1 ? ", ..." : "");
            return 1;
        }
    } catch (const xb::XbError& e) {
        std::fprintf(stderr, "pyxmove: %s\n", e.what());
        return 1;
    }
    dbe::addThreadServer(srv);
    const movedir::Report rep = movedir::moveDirectory(dir, *srv, location);
    movedir::printReport(rep, stdout);
    dbe::removeThreadServer(srv.get());
    srv->disconnect();
    if (!rep.ok()) {
        std::fprintf(stderr, "pyxmove: not everything was copied (see above)\n");
        return 1;
    }
    std::printf("%zu tables copied to %s; every count and checksum matches.\n", rep.tables.size(), location.c_str());
    return 0;
}

}  // namespace
}  // namespace pyx

int main(int argc, char** argv) { return pyx::run(argc, argv); }

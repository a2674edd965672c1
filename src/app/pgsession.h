#pragma once
// The database server client of the start-up: sessions on a PostgreSQL
// server, opened from the connection string "DBE=ADSDBE;SERVER=" + location.
// The location is "host:port/database" or "/socket/directory/database".
// The role and its password come from the local machine's settings, key
// kServerKey: User in the registry stand-in, Password in its 0600 secrets
// file; without a password there, PostgreSQL's own password file (~/.pgpass
// or $PGPASSFILE) answers. Neither ever stands in a connection string.
#include <memory>
#include <string>

#include "system/vykthread.h"

namespace pyx::app {

inline constexpr const char* kServerKey = "Software\\VYK software\\PYX\\Database";

// The location in a connection string ("" when it names none).
std::string serverLocation(const std::string& connectionString);

// Opens a session and makes its tables the calling thread's: paths under
// the location name tables on the server. Never null; a session that could
// not connect says why through getLastError (5381) and its message.
std::shared_ptr<ServerSession> openServerSession(const std::string& connectionString);

// Installs openServerSession as the start-up's server client.
void installServerClient();

}  // namespace pyx::app

#pragma once
// Table files by name, wherever the thread's tables live: on the file system,
// or as tables of a server session when the path lies under its location.
#include <string>
#include <vector>

namespace pyx::dbe {

// The path is a table file (data, memo or index) the current thread reaches
// on a server.
bool onServer(const std::string& path);
// Exists: a regular file, or on the server a table (data file) or an order (index file).
bool tableFileExists(const std::string& path);
// Removes a table with its orders, or an order; on files unlinks. Failures ignored.
void eraseTableFile(const std::string& path);
// Moves a table under the final name. Without replace it never overwrites:
// false with errno EEXIST when the final name exists. On files: false with
// errno ENOTSUP, for the caller's own rename.
bool renameServerTable(const std::string& from, const std::string& to, bool replace);
// The tables of a directory on the server, as data file names "BASE.DBF" in
// capitals; false when the directory is not on a server the thread reaches.
bool listServerTables(const std::string& dir, std::vector<std::string>& files);
// A lock on a file name among all sessions of the server that reaches path,
// waited for; it ends with the unlock or the connection. False when path is
// not on a server, or the lock could not be taken.
bool lockServerName(const std::string& path);
void unlockServerName(const std::string& path);
// A short text kept on the server under a file name, for the next holder of
// its lock ("" none).
std::string serverNameNote(const std::string& path);
void setServerNameNote(const std::string& path, const std::string& text);

}  // namespace pyx::dbe

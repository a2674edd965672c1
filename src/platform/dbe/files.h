#pragma once
// Table files by name, wherever the thread's tables live: on the file system,
// or as tables of a server session when the path lies under its location.
#include <string>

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

}  // namespace pyx::dbe

#pragma once
// Project and label files of the print jobs, read and written whole by the
// name the table layer resolves them to. (A design's before-and-after
// comparison reads at exactly its path: fileContent of print/reportjob.h.)
#include <string>

namespace pyx::print {

// The file's bytes in out; false when it cannot be opened.
bool readWhole(const std::string& path, std::string& out);
// The file written anew with content (not through a temporary: a failed
// write leaves it short); false when it cannot be written.
bool writeWhole(const std::string& path, const std::string& content);
// Something of that name is there.
bool fileExists(const std::string& path);

}  // namespace pyx::print

/*
 * Reads, writes and looks for whole files, with the table layer first turning the given name into
 * the real path.
 */
#include "print/files.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dbe/dbe.h"

namespace pyx::print {

bool readWhole(const std::string& path, std::string& out) {
    std::ifstream in(dbe::resolveFile(path), std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

bool writeWhole(const std::string& path, const std::string& content) {
    std::ofstream out(dbe::newFileName(path), std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(content.data(), std::streamsize(content.size()));
    // Closed before the check, since buffered bytes may be written, and fail, only now.
    out.close();
    return bool(out);
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(dbe::resolveFile(path), ec);
}

}  // namespace pyx::print

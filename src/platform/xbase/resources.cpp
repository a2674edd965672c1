/*
 * Finds resource folders, from the environment first, else by climbing from the executable's
 * directory, as read from /proc, up to the root.
 */
#include "platform/xbase/resources.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace pyx::xb {

namespace fs = std::filesystem;

std::string resourceDir(std::string_view sub, std::string_view probe) {
    // Returned without looking at the disk, so probe has no effect here.
    if (const char* env = std::getenv("PYX_RESOURCES"); env && *env) return (fs::path(env) / sub).string();
    return ownResourceDir(sub, probe);
}

std::string ownResourceDir(std::string_view sub, std::string_view probe) {
    std::error_code ec;
    const auto usable = [&](const fs::path& dir) {
        return probe.empty() ? fs::is_directory(dir, ec) : fs::exists(dir / probe, ec);
    };
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    for (fs::path p = exe.parent_path(); !p.empty(); p = p.parent_path()) {
        for (const fs::path& cand : {p / "resources" / sub, p / "share" / "pyx32" / sub})
            if (usable(cand)) return cand.string();
        // The parent of the root is the root itself, so without this the climb would not end.
        if (p == p.root_path()) break;
    }
    return {};
}

}  // namespace pyx::xb

#pragma once
// A directory seen through a FUSE mount (bindfs), as a data directory on a
// file server is: the engine maps nothing there and takes every lock. Where
// FUSE cannot mount (no /dev/fuse, no bindfs, no right to mount) the test
// is skipped with the reason.
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace pyx::test {

class FuseMount {
public:
    // Mounts source (a directory) on a new empty directory; mounted() tells
    // whether it worked, why() why not.
    explicit FuseMount(const std::string& source) {
        namespace fs = std::filesystem;
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            why_ = "no /dev/fuse: FUSE cannot mount here";
            return;
        }
        if (std::system("command -v bindfs >/dev/null 2>&1") != 0) {
            why_ = "bindfs is not installed (scripts/install-deps.sh installs it)";
            return;
        }
        std::error_code ec;
        point_ = (fs::temp_directory_path() / ("pyx-fuse-" + std::to_string(::getpid()) + "-" +
                                               std::to_string(serial()++)))
                     .string();
        fs::create_directories(point_, ec);
        // bindfs returns once the mount is there.
        const std::string cmd = "bindfs '" + source + "' '" + point_ + "' >/dev/null 2>&1";
        struct statfs st;
        if (std::system(cmd.c_str()) != 0 || ::statfs(point_.c_str(), &st) != 0 ||
            static_cast<unsigned long>(st.f_type) != 0x65735546UL) {
            why_ = "bindfs could not mount " + source + " (no right to mount FUSE here)";
            unmount();
            return;
        }
        mounted_ = true;
    }
    ~FuseMount() { unmount(); }
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    // The mount point, without a trailing "/".
    const std::string& point() const { return point_; }

private:
    static int& serial() {
        static int n = 0;
        return n;
    }
    void unmount() {
        if (point_.empty()) return;
        if (mounted_) {
            const std::string cmd = "fusermount3 -u '" + point_ + "' >/dev/null 2>&1 || umount -l '" + point_ +
                                    "' >/dev/null 2>&1";
            (void)!std::system(cmd.c_str());
        }
        std::error_code ec;
        std::filesystem::remove(point_, ec);
        mounted_ = false;
        point_.clear();
    }
    std::string point_, why_;
    bool mounted_ = false;
};

}  // namespace pyx::test

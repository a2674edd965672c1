#include "platform/xbase/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>

namespace pyx::xb {

namespace {

// A name no other writer picks: hidden, beside the target, so the rename
// stays inside one file system.
int createTemp(const std::string& target, mode_t mode, std::string& tmpPath) {
    const auto slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    static std::atomic<unsigned> seq{0};
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%d.%u.%08x.tmp", int(getpid()), seq++, rd());
        tmpPath = dir + "." + name + suffix;
        int fd = ::open(tmpPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

void syncDirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    // The file is in place already; a directory that cannot sync changes nothing of that.
    (void)::fsync(dfd);
    ::close(dfd);
}

}  // namespace

AtomicWrite writeAtomically(const std::string& path, const std::function<bool(int, const std::string&)>& fill,
                            const FileMode& mode, int* keepOpen) {
    std::string tmp;
    const int fd = createTemp(path, mode.created, tmp);
    if (fd < 0) return {errno, WriteStage::Create};
    auto fail = [&](int err, WriteStage stage, bool open) {
        if (open) ::close(fd);
        ::unlink(tmp.c_str());
        return AtomicWrite{err ? err : EIO, stage};
    };
    struct stat old {};
    const bool replaces = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (replaces && mode.kept != 0) {
        if (::fchmod(fd, old.st_mode & mode.kept) != 0) return fail(errno, WriteStage::Create, true);
    } else if (mode.exact) {
        if (::fchmod(fd, mode.created) != 0) return fail(errno, WriteStage::Create, true);
    }
    try {
        errno = 0;
        if (!fill(fd, tmp)) return fail(errno, WriteStage::Fill, true);
    } catch (...) {
        ::close(fd);
        ::unlink(tmp.c_str());
        throw;
    }
    if (::fsync(fd) != 0) return fail(errno, WriteStage::Sync, true);
    // A network file system may report a failed write only at the close.
    if (!keepOpen && ::close(fd) != 0) return fail(errno, WriteStage::Sync, false);
    if (::rename(tmp.c_str(), path.c_str()) != 0) return fail(errno, WriteStage::Rename, keepOpen != nullptr);
    syncDirectoryOf(path);
    if (keepOpen) *keepOpen = fd;
    return {};
}

bool renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Only a missing rename (kernel or file system) goes to the link; any other
    // failure is the move's own, and a link would hide its errno or get past it.
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    if (::unlink(from.c_str()) == 0) return true;
    // The old name stays: no move, and no file left under two names.
    const int err = errno;
    ::unlink(to.c_str());
    errno = err;
    return false;
}

AtomicWrite writeAtomically(const std::string& path, std::string_view text, const FileMode& mode) {
    return writeAtomically(
        path,
        [text](int fd, const std::string&) {
            for (size_t done = 0; done < text.size();) {
                const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
                if (w < 0) {
                    if (errno == EINTR) continue;
                    return false;
                }
                done += size_t(w);
            }
            return true;
        },
        mode);
}

}  // namespace pyx::xb

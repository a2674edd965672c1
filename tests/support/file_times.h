#pragma once
// A file's modification time moved by some seconds from the one the kernel
// keeps for it. Read through the kernel's own call, not stat(): a clock
// shifted for the process (faketime) shows stat() the file times moved by its
// shift but passes the times given to utimensat() through unchanged, so a
// time read with stat() and set again lands the shift away (under a clock a
// week ahead an index "five seconds older" than its table is a week newer).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

namespace pyx::test {

// True when the file's time was moved.
inline bool shiftModificationTime(const std::string& path, int seconds) {
    struct statx sx {};
    if (::syscall(SYS_statx, AT_FDCWD, path.c_str(), 0, STATX_MTIME, &sx) != 0) return false;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {sx.stx_mtime.tv_sec + seconds, sx.stx_mtime.tv_nsec}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace pyx::test

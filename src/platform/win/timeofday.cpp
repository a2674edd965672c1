/*
 * Obtains the time from a file server by writing a probe file and reading back its modification
 * stamp. NETREMOTETOD takes the directory stored by setFileServerDirectory, lets fileServerTime
 * try the probe, and falls back to the local real-time clock. Both routes pass through
 * timeOfDayFrom, so the record is built the same way. The stored directory is guarded by a mutex.
 */
#include "platform/win/timeofday.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace pyx::win {

namespace {
std::mutex gMu;
std::string gDir;
// Gives threads of one process different probe names; the pid in the name separates processes.
std::atomic<unsigned> gProbe{0};

std::string withSlash(std::string d) {
    for (char& c : d)
        if (c == '\\') c = '/';
    if (d.empty()) return "./";
    if (d.back() != '/') d += '/';
    return d;
}
}  // namespace

void setFileServerDirectory(std::string dir) {
    std::lock_guard lock(gMu);
    gDir = std::move(dir);
}

std::string fileServerDirectory() {
    std::lock_guard lock(gMu);
    return gDir;
}

TIME_OF_DAY_INFO timeOfDayFrom(const timespec& utc) {
    TIME_OF_DAY_INFO t;
    std::tm g{};
    std::tm l{};
    gmtime_r(&utc.tv_sec, &g);
    localtime_r(&utc.tv_sec, &l);
    t.nElapsedT = uint32_t(utc.tv_sec);
    timespec up{};
    clock_gettime(CLOCK_MONOTONIC, &up);
    // Narrowing to 32 bits makes the count wrap to 0 after about 49.7 days of uptime.
    t.nMSecs = uint32_t(uint64_t(up.tv_sec) * 1000u + uint64_t(up.tv_nsec) / 1000000u);
    t.nHours = uint32_t(g.tm_hour);
    t.nMins = uint32_t(g.tm_min);
    t.nSecs = uint32_t(g.tm_sec);
    t.nHunds = uint32_t(utc.tv_nsec / 10000000);
    // tm_gmtoff counts seconds east of UTC, so the sign flips: 3600 becomes -60 and -18000 becomes
    // 300.
    t.nTimeZone = int32_t(-l.tm_gmtoff / 60);
    t.nDay = uint32_t(g.tm_mday);
    t.nMonth = uint32_t(g.tm_mon + 1);
    t.nYear = uint32_t(g.tm_year + 1900);
    t.nWeekday = uint32_t(g.tm_wday);
    return t;
}

bool fileServerTime(const std::string& dir, TIME_OF_DAY_INFO& tod) {
    const std::string base = withSlash(dir) + ".pyxtime." + std::to_string(getpid()) + ".";
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::string path = base + std::to_string(gProbe++);
        // O_EXCL ensures that an existing file is never opened or overwritten; a name collision
        // moves on to the next counter value.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;  // a stale probe of an earlier run with our pid
            return false;
        }
        // The write makes the server stamp the file; fsync brings its stamp back.
        bool ok = write(fd, "t", 1) == 1 && fsync(fd) == 0;
        struct stat st{};
        ok = ok && fstat(fd, &st) == 0;
        close(fd);
        // Removing the probe before ok is checked keeps a failed write or fsync from leaving it
        // behind.
        unlink(path.c_str());
        if (!ok) return false;
        tod = timeOfDayFrom(st.st_mtim);
        return true;
    }
    return false;
}

long NETREMOTETOD(std::string_view, std::optional<TIME_OF_DAY_INFO>& result) {
    TIME_OF_DAY_INFO t;
    if (!fileServerTime(fileServerDirectory(), t)) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        t = timeOfDayFrom(now);
    }
    result = t;
    return NERR_Success;
}

}  // namespace pyx::win

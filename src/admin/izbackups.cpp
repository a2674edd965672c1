// The terminal import's lock, backups and markers.
#include "admin/izbackups.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "dialogs/filenames.h"
#include "dialogs/txtimport.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/atomicfile.h"
#include "platform/xbase/rtl.h"

namespace pyx::admin::iz {

namespace {

// A created or renamed file is sure to survive a power failure only once its directory is synced
// too. This is a best effort: a directory that cannot be opened is passed over.
void syncDirectoryOf(const std::string& file) {
    const std::string dir = std::filesystem::path(file).parent_path().string();
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The error number comes as an argument because errno may have changed by the time the text is
// built.
std::string withCause(const std::string& file, int err) { return file + " (" + std::strerror(err) + ")"; }

}  // namespace

ImportLock::ImportLock(const std::string& dataDir) {
    // The name is simply appended, so dataDir must end with a separator.
    file_ = dbe::resolveFile(dataDir + "ZBUIMP.LCK");
    fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // flock needs no write access, so a lock file this user may only read still serves.
    if (fd_ < 0) fd_ = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        cause_ = std::strerror(errno);
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        state_ = State::Held;
    } else if (errno == EWOULDBLOCK) {
        // Busy carries no cause; any other failure leaves the state at Refused with one.
        state_ = State::Busy;
    } else {
        cause_ = std::strerror(errno);
    }
}

ImportLock::~ImportLock() {
    // Closing releases the lock, but the file stays: if it were removed, two runs could each lock
    // a different file of the same name.
    if (fd_ >= 0) ::close(fd_);
}

HeldMarkers::~HeldMarkers() {
    // Only the locks go here. A marker whose backup was not ended stays on disk and is found by
    // the next run.
    for (int fd : fds) ::close(fd);
}

std::string runMarker(const std::string& backup) { return backup + ".RUN"; }

bool isBackupName(const std::string& name) {
    // The length is tested first, which keeps the fixed positions below in range. IZ240315.001
    // passes, IZ240315.01 does not.
    if (name.size() != 12 || std::toupper((unsigned char)name[0]) != 'I' ||
        std::toupper((unsigned char)name[1]) != 'Z' || name[8] != '.')
        return false;
    for (size_t i : {2, 3, 4, 5, 6, 7, 9, 10, 11})
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

namespace {

// The marker on disk before the file is moved: a run that ends between the
// two leaves a marker without a backup, which the next run drops.
int makeRunMarker(const std::string& backup, HeldMarkers& held) {
    const std::string m = runMarker(backup);
    // O_EXCL makes the creation itself the claim on the name: of two runs trying the same number,
    // one gets EEXIST.
    const int fd = ::open(m.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fsync(fd) != 0) {
        // Saved before close and unlink, which may overwrite errno.
        const int err = errno;
        ::close(fd);
        ::unlink(m.c_str());
        return err;
    }
    // The descriptor stays open on purpose, as the lock lasts only as long as it does.
    held.fds.push_back(fd);
    syncDirectoryOf(m);
    return 0;
}

// Gone lets the search go on with the next marker; Busy and Refused end it.
enum class Hold { Held, Gone, Busy, Refused };

// Locks the marker at path for this run.
Hold holdMarker(const std::string& path, HeldMarkers& held, int& err) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return err == ENOENT ? Hold::Gone : Hold::Refused;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        err = errno;
        ::close(fd);
        return err == EWOULDBLOCK ? Hold::Busy : Hold::Refused;
    }
    // Ended and made anew meanwhile: not the marker that was opened.
    struct stat a {}, b {};
    // The lock belongs to the opened file, not to its name. If another run removed the marker
    // between open and flock, the path is missing or leads to a different inode.
    if (::fstat(fd, &a) != 0 || ::stat(path.c_str(), &b) != 0 || a.st_ino != b.st_ino || a.st_dev != b.st_dev) {
        ::close(fd);
        return Hold::Gone;
    }
    held.fds.push_back(fd);
    return Hold::Held;
}

}  // namespace

// Stops at the first marker that is busy or refused, so a newer backup is never taken up past an
// older one. Markers locked until then stay in held.
Unfinished unfinishedBackups(const std::string& input, HeldMarkers& held) {
    Unfinished out;
    std::string dir = PFAD(input);
    std::error_code ec;
    std::vector<std::string> markers;
    // A directory that cannot be read yields no entries and so counts as having no unfinished
    // backups.
    for (const auto& e : std::filesystem::directory_iterator(dir.empty() ? "." : dir, ec)) {
        const std::string name = e.path().filename().string();
        // 16 characters are the 12 of the backup name and the 4 of the ending, which may be in
        // either case.
        if (name.size() == 16 && xb::upper(name.substr(12)) == ".RUN" && isBackupName(name.substr(0, 12)))
            markers.push_back(name);
    }
    // By day and number; a day of 2099 never comes before one of 2000 here,
    // as the two-digit years of one data directory stay in one century.
    std::sort(markers.begin(), markers.end());
    for (const std::string& name : markers) {
        const std::string backup = dir + name.substr(0, 12);
        int err = 0;
        switch (holdMarker(dir + name, held, err)) {
            case Hold::Gone:
                continue;
            case Hold::Busy:
                out.busy = true;
                return out;
            case Hold::Refused:
                out.refused = withCause(dir + name, err);
                return out;
            case Hold::Held:
                break;
        }
        // Its lines are read before any newer file's: one that cannot be
        // read stops the run, or a leave could be booked before its arrival.
        const int fd = ::open(backup.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // The backup is opened only to test that it can be read. A marker without one is left when
        // a run ends before the move, or after the backup was removed but before its marker was.
        if (fd < 0 && errno == ENOENT) {
            ::unlink((dir + name).c_str());
            continue;
        }
        if (fd < 0) {
            out.refused = withCause(backup, errno);
            return out;
        }
        ::close(fd);
        out.backups.push_back(backup);
    }
    return out;
}

Moved moveToBackup(const std::string& input, xb::Date day, HeldMarkers& held) {
    Moved out;
    // The number has three digits in the name, which limits a day to 999 backups.
    for (int n = 1; n <= 999; ++n) {
        const std::string backup = importBackupName(input, "IZ", day, n);
        // A marker alone also takes the number, since another run may be about to move its file
        // there.
        if (::access(backup.c_str(), F_OK) == 0 || ::access(runMarker(backup).c_str(), F_OK) == 0) continue;
        if (const int err = makeRunMarker(backup, held); err != 0) {
            if (err == EEXIST) continue;
            out.cause = withCause(input, err);
            return out;
        }
        // The rename refuses an existing target, so a backup that appeared since the check above
        // is not overwritten.
        if (xb::renameNoReplace(input, backup)) {
            syncDirectoryOf(backup);
            out.backup = backup;
            return out;
        }
        const int err = errno;
        ::unlink(runMarker(backup).c_str());
        // A name taken meanwhile leads to the next number; any other error would meet each number
        // alike and ends the attempt.
        if (err != EEXIST) {
            out.cause = withCause(input, err);
            return out;
        }
    }
    // No number was free; the cause is then the file name without a system error.
    out.cause = input;
    return out;
}

void endBackup(const std::string& backup, bool removeBackup) {
    // The backup goes before its marker: a run ending between the two leaves a lone marker, which
    // the next run drops.
    if (removeBackup) ::unlink(backup.c_str());
    ::unlink(runMarker(backup).c_str());
}

bool regularFile(const std::string& path) {
    // O_NONBLOCK lets the open of a FIFO return at once, and the type is then read from the opened
    // descriptor, not from the path again.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return true;
    struct stat st {};
    const bool reg = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return reg;
}

}  // namespace pyx::admin::iz

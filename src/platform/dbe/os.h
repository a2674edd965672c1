#pragma once
// File, lock and error helpers of the table engine (internal).
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/atomicfile.h"
#include "platform/xbase/error.h"

namespace pyx::dbe::os {

// Byte ranges locked in a data file, beyond any real data.
constexpr off_t kLockBase = 1'000'000'000;
constexpr off_t kOpenMark = kLockBase - 1;   // shared (read) or exclusive (write) open
constexpr off_t kHeaderLock = kLockBase;     // appends
constexpr off_t kRecordBase = kLockBase;     // record r at kRecordBase + r
constexpr off_t kMaxRecords = 1'000'000'000;  // the file lock covers every record byte
// Index and memo files lock one byte at kLockBase.

// The Windows-style code the callers test for an errno value.
int osCodeOf(int err);
[[noreturn]] void fail(int genCode, int err, std::string_view what, std::string_view file,
                       std::string_view op = {});
[[noreturn]] void failCode(int genCode, int osCode, std::string_view what, std::string_view file,
                           std::string_view op = {});

// Open-file-description locks. type is F_RDLCK or F_WRLCK.
bool lock(int fd, short type, off_t start, off_t len, bool wait);
void unlock(int fd, off_t start, off_t len);

void preadAll(int fd, void* buf, size_t n, off_t at, std::string_view file);
// Reads up to n bytes; returns the number read (short at the end of the file).
size_t preadSome(int fd, void* buf, size_t n, off_t at, std::string_view file);
void pwriteAll(int fd, const void* buf, size_t n, off_t at, std::string_view file);

// True on file systems whose clients cache pages without coherence between
// machines (NFS, SMB, FUSE, ...): there everything is read with pread under locks.
bool networkFileSystem(int fd);

// "\" to "/".
std::string slashes(std::string_view path);
// Splits at the last "/": directory with its "/" (or "") and name.
void splitPath(const std::string& path, std::string& dir, std::string& name);
// Base name without directory and extension.
std::string baseName(std::string_view path);
bool hasExtension(std::string_view path);
std::string upper(std::string_view s);
bool iequals(std::string_view a, std::string_view b);

// Raises the error of a file replacement that failed (xb::writeAtomically):
// genCode and what for the rename, a write error for the sync.
[[noreturn]] void failReplace(const xb::AtomicWrite& r, int genCode, std::string_view what,
                              std::string_view file, std::string_view op);

// RAII descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept : unsynced_(o.unsynced_) { fd_ = o.release(); }
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            reset();
            unsynced_ = o.unsynced_;
            fd_ = o.release();
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { int f = fd_; fd_ = -1; unsynced_ = false; return f; }
    void reset(int fd = -1);
    // Set by the writes through this descriptor, cleared by a sync.
    bool unsynced() const { return unsynced_; }
    void markWritten() { unsynced_ = true; }
    void markSynced() { unsynced_ = false; }
private:
    int fd_ = -1;
    bool unsynced_ = false;
};

// Writes all of buf and notes that the file has data not yet synced.
void pwriteAll(Fd& fd, const void* buf, size_t n, off_t at, std::string_view file);
// Puts what was written through fd on the disk (fdatasync); nothing when
// nothing was written since the last sync. A failed sync raises a write
// error, so no commit is acknowledged that is not on the disk.
void syncData(Fd& fd, std::string_view file);

// The files of one commit, put on the disk side by side: every sync but the
// first runs on a helper thread, so the commit waits about as long as for
// the slowest file rather than for the sum of them (the file system joins
// syncs that meet in one journal commit and one device flush). run() returns
// only when every file is on the disk, and raises the first failure then.
class SyncBatch {
public:
    // Nothing for a descriptor with no write since its last sync.
    void add(Fd& fd, std::string_view file);
    void run();
private:
    struct File {
        Fd* fd;
        std::string_view name;  // the file's own path, alive until run() returns
    };
    std::vector<File> files_;
};

}  // namespace pyx::dbe::os

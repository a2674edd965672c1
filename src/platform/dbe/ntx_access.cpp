// The NTX index: access brackets, the header mapping and page reads under the lock.
#include "platform/dbe/ntx.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <unordered_set>

#include "platform/dbe/dbe.h"
#include "platform/dbe/ntx_format.h"

namespace pyx::dbe {

using namespace ntxfile;

// ---- Access brackets -----------------------------------------------------------

// As with the tables, the mapping reaches beyond the file's end so that a
// growing index is not mapped anew after every page it gains.
void NtxIndex::mapHeader() {
    unmapHeader();
    if (os::networkFileSystem(fd_.get())) return;
    struct stat st;
    if (::fstat(fd_.get(), &st) != 0 || st.st_size < kPage) return;
    const size_t size = size_t(st.st_size);
    constexpr size_t kMinRoom = size_t(16) << 20;
    const size_t cap = size + std::max(size, kMinRoom);
    void* m = ::mmap(nullptr, cap, PROT_READ, MAP_SHARED, fd_.get(), 0);
    if (m == MAP_FAILED) return;
    map_ = static_cast<const unsigned char*>(m);
    mapLen_ = size;
    mapCap_ = cap;
    optimistic_ = shared_ && extended_;
}

void NtxIndex::unmapHeader() {
    if (map_) ::munmap(const_cast<unsigned char*>(map_), mapCap_);
    map_ = nullptr;
    mapLen_ = 0;
    mapCap_ = 0;
    optimistic_ = false;
}

bool NtxIndex::mappedPage(uint32_t off) {
    if (!map_) return false;
    if (size_t(off) + kPage <= mapLen_) return true;
    // The file grew (an index file never shrinks in place).
    struct stat st;
    if (::fstat(fd_.get(), &st) != 0 || size_t(st.st_size) < size_t(off) + kPage) return false;
    const size_t size = size_t(st.st_size);
    if (size > mapCap_) {
        const size_t cap = size + std::max(size, size_t(16) << 20);
        void* m = ::mremap(const_cast<unsigned char*>(map_), mapCap_, cap, MREMAP_MAYMOVE);
        if (m == MAP_FAILED) return false;
        map_ = static_cast<const unsigned char*>(m);
        mapCap_ = cap;
    }
    mapLen_ = size;
    return true;
}

uint32_t NtxIndex::mappedCounter() const {
    return __atomic_load_n(reinterpret_cast<const uint32_t*>(map_ + kOffCounter), __ATOMIC_ACQUIRE);
}

bool NtxIndex::mappedReplaced() const {
    return __atomic_load_n(map_ + kOffReplaced, __ATOMIC_ACQUIRE) != 0;
}

void NtxIndex::syncFromMap() {
    root_ = __atomic_load_n(reinterpret_cast<const uint32_t*>(map_ + 4), __ATOMIC_ACQUIRE);
    freeList_ = __atomic_load_n(reinterpret_cast<const uint32_t*>(map_ + 8), __ATOMIC_ACQUIRE);
    keyCount_ = __atomic_load_n(reinterpret_cast<const uint32_t*>(map_ + kOffKeyCount), __ATOMIC_ACQUIRE);
}

void NtxIndex::lockRead() {
    if (!shared_ || writing_) {
        ++lockHeld_;
        return;
    }
    if (lockHeld_++ > 0) return;
    try {
        os::lock(fd_.get(), F_RDLCK, os::kLockBase, 1, true);
        try {
            readHeader(false);
        } catch (...) {
            os::unlock(fd_.get(), os::kLockBase, 1);
            throw;
        }
    } catch (...) {
        --lockHeld_;
        throw;
    }
}

void NtxIndex::checkRoot(bool whole) {
    lockRead();
    // A small index costs a few page reads more: every page is looked at.
    // Unmapped (a network file system), the file comes in one read, not one
    // a page.
    const bool walked = whole && fileEnd_ <= kWalkedPages * kPage;
    struct Bulk {
        std::vector<unsigned char>& b;
        ~Bulk() {
            b.clear();
            b.shrink_to_fit();
        }
    } bulk{bulk_};
    try {
        if (walked && !map_) {
            bulk_.resize(size_t(fileEnd_));
            bulk_.resize(os::preadSome(fd_.get(), bulk_.data(), bulk_.size(), 0, path_) / kPage * kPage);
        }
        const unsigned char* p = page(root_);  // item count and offsets
        const int n = count(p);
        uint64_t end = std::max<uint64_t>(fileEnd_, mapLen_);
        for (int i = 0; i <= n; ++i) {
            const uint32_t c = child(p, i);
            if (!c) continue;
            if (c >= end) {
                // Another writer may have grown the file since the open.
                struct stat st;
                if (::fstat(fd_.get(), &st) == 0) end = std::max<uint64_t>(end, uint64_t(st.st_size));
            }
            if (c < uint32_t(kPage) || c % kPage || c >= end) corrupt(path_, "page address");
        }
        if (walked) {
            int64_t keys = 0;
            std::string problem = walk([&](const char*, uint32_t) { ++keys; });
            // Keys out of reach (a leaf cut short by a write that failed
            // part-way) leave a tree that is sound but smaller than counted.
            if (problem.empty() && keyCount_ >= 0 && keys != keyCount_) problem = "key count";
            if (!problem.empty()) {
                // A page that did not load already says so, with the file.
                const bool said = problem.rfind("damaged index file", 0) == 0;
                const std::string what = said ? problem.substr(0, problem.find(": ")) : problem;
                if (said)
                    os::failCode(EG_CORRUPTION, 0, what, path_);
                else
                    corrupt(path_, what.c_str());
            }
        }
    } catch (...) {
        unlockRead();
        throw;
    }
    unlockRead();
}

bool NtxIndex::olderThan(const struct timespec& t) const {
    struct stat st;
    if (!fd_ || ::fstat(fd_.get(), &st) != 0) return false;
    return st.st_mtim.tv_sec < t.tv_sec || (st.st_mtim.tv_sec == t.tv_sec && st.st_mtim.tv_nsec < t.tv_nsec);
}

void NtxIndex::touch() {
    // Where the time cannot be set (somebody else's file), the next open
    // judges the index again: slower, never wrong.
    if (fd_ && !readOnly_) (void)::futimens(fd_.get(), nullptr);
}

void NtxIndex::unlockRead() {
    if (--lockHeld_ > 0 || !shared_ || writing_) return;
    os::unlock(fd_.get(), os::kLockBase, 1);
}

int NtxIndex::suspendRead() {
    if (!shared_ || writing_ || lockHeld_ <= 0) return 0;
    const int held = lockHeld_;
    lockHeld_ = 0;
    os::unlock(fd_.get(), os::kLockBase, 1);
    return held;
}

void NtxIndex::resumeRead(int held) {
    if (held <= 0) return;
    try {
        lockRead();
    } catch (...) {
        // The brackets still close as many times as they opened.
        lockHeld_ = held;
        throw;
    }
    lockHeld_ = held;
}

bool NtxIndex::interrupted() {
    if (!extended_ || readOnly_) return false;
    unsigned char h[kPage];
    if (!shared_) return os::preadSome(fd_.get(), h, kPage, 0, path_) == size_t(kPage) && (rd32(h + kOffCounter) & 1);
    if (!os::lock(fd_.get(), F_WRLCK, os::kLockBase, 1, false)) return false;  // a writer is at work
    bool odd = os::preadSome(fd_.get(), h, kPage, 0, path_) == size_t(kPage) && (rd32(h + kOffCounter) & 1);
    os::unlock(fd_.get(), os::kLockBase, 1);
    return odd;
}

void NtxIndex::beginReadLocked() {
    try {
        lockRead();
    } catch (...) {
        --depth_;
        throw;
    }
}

void NtxIndex::endReadSlow() {
    if (shared_ && !optimistic_) unlockRead();
    if (cache_.size() > kCacheMax) {
        if (!shared_) flush();
        dropCache();
    }
}

void NtxIndex::beginWrite() {
    if (depth_ > 0) {
        if (!writing_) os::failCode(xb::EG_WRITE, 0, "index write inside a read", path_);
        ++depth_;
        return;
    }
    if (readOnly_) os::failCode(EG_READONLY, 0, "index is read-only", path_);
    ++depth_;
    writing_ = true;
    if (!shared_) return;
    try {
        os::lock(fd_.get(), F_WRLCK, os::kLockBase, 1, true);
        try {
            readHeader(false);
            // The file's end moves only under this lock: when nobody wrote
            // since our last write, it is where we left it.
            if (!extended_ || counter_ != endCounter_) {
                struct stat st;
                if (::fstat(fd_.get(), &st) == 0) fileEnd_ = (uint64_t(st.st_size) + kPage - 1) / kPage * kPage;
            }
            if (extended_) {
                // Odd while pages change: lock-free readers see it and wait.
                counter_ = (counter_ + 1) | 1;
                unsigned char b[4];
                wr32(b, counter_);
                os::pwriteAll(fd_, b, 4, kOffCounter, path_);
            }
        } catch (...) {
            os::unlock(fd_.get(), os::kLockBase, 1);
            throw;
        }
    } catch (...) {
        --depth_;
        writing_ = false;
        throw;
    }
}

void NtxIndex::endWrite() {
    if (--depth_ > 0) return;
    writing_ = false;
    counter_ = (counter_ | 1) + 1;  // even again: no write under way
    if (!extended_ && keyCount_ < 0) counter_ &= 0xFFFF;
    headerDirty_ = true;
    if (shared_) {
        try {
            writeOut();
        } catch (...) {
            // The header on the disk stands for what reached it: the close
            // must not write ours over it without the lock.
            forgetDirty();
            headerDirty_ = false;
            ++version_;
            endCounter_ = ~uint32_t(0);
            os::unlock(fd_.get(), os::kLockBase, 1);
            throw;
        }
        endCounter_ = counter_;
        os::unlock(fd_.get(), os::kLockBase, 1);
        if (cache_.size() > kCacheMax) dropCache();
    } else if (cache_.size() > kCacheMax) {
        flush();
        dropCache();
    }
}

void NtxIndex::abortWrite() {
    if (depth_ == 0) return;
    depth_ = 0;
    writing_ = false;
    // The table may hold the change the index now lacks (and an exclusive
    // user loses pages not yet written): the next open rebuilds.
    markUnsound();
    forgetDirty();
    headerDirty_ = false;
    ++version_;
    endCounter_ = ~uint32_t(0);  // pages allocated in vain: the file's end is asked afresh
    try {
        readHeader(false);
        struct stat st;
        if (::fstat(fd_.get(), &st) == 0) fileEnd_ = (uint64_t(st.st_size) + kPage - 1) / kPage * kPage;
    } catch (...) {
    }
    if (shared_) os::unlock(fd_.get(), os::kLockBase, 1);
}

void NtxIndex::flush() {
    if (!fd_ || readOnly_) return;
    if (headerDirty_ || !dirty_.empty()) writeOut();
}

void NtxIndex::sync() {
    flush();
    os::syncData(fd_, path_);
}

void NtxIndex::syncInto(os::SyncBatch& b) {
    flush();
    b.add(fd_, path_);
}

}  // namespace pyx::dbe

// The NTX index: opening, the header and the page cache.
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

int NtxIndex::maxItemsFor(int keySize) {
    int m = (kPage - 2) / (keySize + 10) - 1;
    m &= ~1;
    return m < 2 ? 2 : m;
}

NtxIndex::~NtxIndex() {
    try {
        close();
    } catch (...) {
    }
}
// ---- Open, header, cache -------------------------------------------------------

void NtxIndex::open(const std::string& path, bool shared, bool readOnly) {
    close();
    int fd = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) os::fail(xb::EG_OPEN, errno, "cannot open index", path, "ORDLISTADD");
    fd_.reset(fd);
    path_ = path;
    shared_ = shared;
    readOnly_ = readOnly;
    try {
        if (shared_) os::lock(fd_.get(), F_RDLCK, os::kLockBase, 1, true);
        readHeader(true);
        if (shared_) os::unlock(fd_.get(), os::kLockBase, 1);
    } catch (...) {
        fd_.reset();
        throw;
    }
    mapHeader();
}

void NtxIndex::close() {
    if (!fd_) return;
    try {
        flush();
    } catch (...) {
        unmapHeader();
        fd_.reset();
        forgetDirty();
        throw;
    }
    unmapHeader();
    fd_.reset();
    forgetDirty();
    depth_ = 0;
    lockHeld_ = 0;
    writing_ = false;
}

void NtxIndex::readHeader(bool full) {
    unsigned char buf[kPage];
    const unsigned char* h = buf;
    if (!full && map_ && mapLen_ >= size_t(kPage))
        h = map_;  // the mapping shows what the last writer wrote, without a read
    else if (os::preadSome(fd_.get(), buf, kPage, 0, path_) != size_t(kPage))
        corrupt(path_, "short header");
    if (full) {
        h_.keySize = rd16(h + 14);
        itemSize_ = rd16(h + 12);
        h_.keyDec = rd16(h + 16);
        maxItems_ = rd16(h + 18);
        halfItems_ = rd16(h + 20);
        if (h_.keySize < 1 || h_.keySize > 256 || itemSize_ != h_.keySize + 8 || maxItems_ < 2 ||
            2 + (maxItems_ + 1) * (itemSize_ + 2) > kPage)
            corrupt(path_, "header");
        if (halfItems_ < 1 || halfItems_ > maxItems_) halfItems_ = maxItems_ / 2;
        h_.keyExpr = getText(h + kOffKeyExpr, kExprMax);
        h_.forExpr = getText(h + kOffForExpr, kExprMax);
        h_.tag = getText(h + kOffTag, 12);
        h_.unique = h[kOffUnique] != 0;
        h_.descending = h[kOffDescend] != 0;
        struct stat st;
        fileEnd_ = ::fstat(fd_.get(), &st) == 0 ? uint64_t(st.st_size) : kPage;
        fileEnd_ = (fileEnd_ + kPage - 1) / kPage * kPage;
        forgetDirty();
        ++version_;
    } else if (h[kOffReplaced]) {
        reopen();
        return;
    }
    extended_ = std::memcmp(h + kOffMagic, "PYX1", 4) == 0;
    uint32_t cnt = extended_ ? rd32(h + kOffCounter) : rd16(h + 2);
    if (!full && cnt != counter_) {
        dropCache();
        ++version_;
    }
    counter_ = cnt;
    root_ = rd32(h + 4);
    freeList_ = rd32(h + 8);
    keyCount_ = extended_ ? int64_t(rd32(h + kOffKeyCount)) : -1;
    unsound_ = extended_ && h[kOffUnsound] != 0;
    if (root_ < uint32_t(kPage) || root_ % kPage) corrupt(path_, "root");
}

void NtxIndex::reopen() {
    // Another process rebuilt the file: change over to the new one, holding
    // the same kind of lock on it.
    int fd = ::open(path_.c_str(), (readOnly_ ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) os::fail(xb::EG_OPEN, errno, "cannot open index", path_, "ORDLISTADD");
    os::Fd nfd(fd);
    os::lock(fd, writing_ ? F_WRLCK : F_RDLCK, os::kLockBase, 1, true);
    fd_ = std::move(nfd);  // closing the old descriptor drops its lock
    NtxHeader old = h_;
    readHeader(true);
    if (h_.keySize != old.keySize) corrupt(path_, "key size changed");
    mapHeader();
}

void NtxIndex::writeHeader() {
    unsigned char h[kPage];
    composeHeader(h, h_, root_, freeList_, counter_, keyCount_, false, unsound_);
    if (!extended_) {
        // Not ours: leave the extra fields out except the counter and mark.
        std::memset(h + kOffMagic, 0, 8);
    }
    os::pwriteAll(fd_, h, kPage, 0, path_);
    headerDirty_ = false;
}

void NtxIndex::dropCache() { cache_.dropClean(); }

void NtxIndex::writeDirty() {
    // Pages the file gains go out before pages it has change: where the file
    // cannot grow (a full disk, a size limit) the write fails while the tree
    // on the disk is still the one before the change.
    for (int pass = 0; pass < 2; ++pass)
        for (uint32_t off : dirty_) {
            Page* pg = cache_.find(off);
            if (pg && pg->dirty && pg->fresh == (pass == 0)) {
                os::pwriteAll(fd_, pg->d, kPage, off, path_);
                pg->dirty = false;
                pg->fresh = false;
            }
        }
    dirty_.clear();
}

void NtxIndex::writeOut() {
    try {
        writeDirty();
        writeHeader();
    } catch (...) {
        markUnsound();
        throw;
    }
}

void NtxIndex::markUnsound() {
    // In place, so that it fits on a full disk; the counter moves so that
    // other users drop the pages they hold.
    if (!fd_ || readOnly_) return;
    unsound_ = true;
    if (!extended_) return;
    counter_ = (counter_ | 1) + 1;
    unsigned char b[6];
    wr32(b, counter_);
    b[4] = 0;  // not replaced: we hold the file in place
    b[5] = 1;
    try {
        os::pwriteAll(fd_, b, sizeof b, kOffCounter, path_);
    } catch (...) {
        // The odd counter a shared writer left stands for it, if anything.
    }
}

void NtxIndex::forgetDirty() {
    cache_.clear();
    dirty_.clear();
}

const unsigned char* NtxIndex::loadPage(uint32_t off) {
    if (off < uint32_t(kPage) || off % kPage) corrupt(path_, "page address");
    auto pg = std::make_unique<Page>();
    if (mappedPage(off))
        std::memcpy(pg->d, map_ + off, kPage);
    else if (size_t(off) + kPage <= bulk_.size())
        std::memcpy(pg->d, bulk_.data() + off, kPage);
    else if (os::preadSome(fd_.get(), pg->d, kPage, off, path_) != size_t(kPage))
        corrupt(path_, "page beyond the end");
    checkPage(off, pg->d);
    return cache_.put(off, std::move(pg))->d;
}

// What one page can tell of itself, once when it is read: its item count
// within the page's capacity (and above none but in the root), its item
// offsets inside the page, its child addresses page-aligned and inside the
// file, all of them or none, and its keys in order.
void NtxIndex::checkPage(uint32_t off, const unsigned char* d) {
    const int n = rd16(d);
    if (n > maxItems_ || (n == 0 && off != root_)) corrupt(path_, "item count");
    for (int i = 0; i <= n; ++i) {
        const int o = rd16(d + 2 + 2 * i);
        if (o < 2 + 2 * (n + 1) || o + itemSize_ > kPage) corrupt(path_, "item offset");
    }
    uint64_t end = std::max<uint64_t>(fileEnd_, mapLen_);
    const bool leaf = child(d, 0) == 0;
    for (int i = 0; i <= n; ++i) {
        const uint32_t c = child(d, i);
        if ((c == 0) != leaf) corrupt(path_, "page mixes leaf and branch items");
        if (!c) continue;
        if (c >= end) {
            // Another writer may have grown the file since we looked.
            struct stat st;
            if (::fstat(fd_.get(), &st) == 0) end = std::max<uint64_t>(end, uint64_t(st.st_size));
        }
        if (c < uint32_t(kPage) || c % kPage || c >= end || c == off) corrupt(path_, "page address");
    }
    // Equal keys stand in the order of their records.
    for (int i = 1; i < n; ++i) {
        const unsigned char* a = item(d, i - 1);
        const unsigned char* b = item(d, i);
        const int c = cmpPrefix(reinterpret_cast<const char*>(a + 8), reinterpret_cast<const char*>(b + 8), h_.keySize);
        if (c > 0) corrupt(path_, "keys out of order");
        if (c == 0 && rd32(a + 4) >= rd32(b + 4)) corrupt(path_, "equal keys out of record order");
    }
}

const unsigned char* NtxIndex::loadChild(const unsigned char* p, int i, uint32_t ch) {
    // The parent's entries either side of the child, copied: the page read
    // below may be the parent itself in a damaged tree.
    const int n = count(p);
    unsigned char lower[8 + 256], upper[8 + 256];
    const size_t len = size_t(8 + h_.keySize);
    if (i > 0) std::memcpy(lower, item(p, i - 1), len);
    if (i < n) std::memcpy(upper, item(p, i), len);
    const unsigned char* d = loadPage(ch);
    const int m = count(d);
    const bool below = m > 0 && i > 0 && cmpEntry(item(d, 0), reinterpret_cast<const char*>(lower + 8), rd32(lower + 4)) <= 0;
    const bool above = m > 0 && i < n && cmpEntry(item(d, m - 1), reinterpret_cast<const char*>(upper + 8), rd32(upper + 4)) >= 0;
    if (below || above) {
        // Not kept: the next look at it judges it again.
        cache_.drop(ch);
        corrupt(path_, "page outside its parent's keys");
    }
    return d;
}

const unsigned char* NtxIndex::freePageAt(uint32_t off) {
    // A page of the free list holds no items: not judged as a tree page.
    if (Page* hit = cache_.find(off)) return hit->d;
    if (off < uint32_t(kPage) || off % kPage) corrupt(path_, "free page address");
    auto pg = std::make_unique<Page>();
    if (mappedPage(off))
        std::memcpy(pg->d, map_ + off, kPage);
    else if (os::preadSome(fd_.get(), pg->d, kPage, off, path_) != size_t(kPage))
        corrupt(path_, "page beyond the end");
    return cache_.put(off, std::move(pg))->d;
}

void NtxIndex::markDamaged() {
    // Kept in the header, so that the next writer to open the file rebuilds
    // it; where the file cannot be written, only this run knows.
    unsound_ = true;
    if (!fd_ || readOnly_ || depth_ > 0) return;
    try {
        beginWrite();
        unsound_ = true;
        headerDirty_ = true;
        endWrite();
    } catch (...) {
    }
}

unsigned char* NtxIndex::pageW(uint32_t off) {
    page(off);
    Page* p = cache_.find(off);
    if (!p->dirty) {
        p->dirty = true;
        dirty_.push_back(off);
    }
    return p->d;
}

uint32_t NtxIndex::allocPage() {
    uint32_t off;
    if (freeList_) {
        off = freeList_;
        freeList_ = rd32(freePageAt(off) + 4);
        pageW(off);
    } else {
        off = uint32_t(fileEnd_);
        fileEnd_ += kPage;
        auto pg = std::make_unique<Page>();
        std::memset(pg->d, 0, kPage);
        int base = 2 + 2 * (maxItems_ + 1);
        for (int j = 0; j <= maxItems_; ++j) wr16(pg->d + 2 + 2 * j, uint16_t(base + j * itemSize_));
        pg->dirty = true;
        pg->fresh = true;
        dirty_.push_back(off);
        cache_.put(off, std::move(pg));
    }
    headerDirty_ = true;
    return off;
}

void NtxIndex::freePage(uint32_t off) {
    // A free page: no items, the next free page in bytes 4..7.
    unsigned char* p = pageW(off);
    std::memset(p, 0, kPage);
    wr16(p + 2, uint16_t(2 + 2 * (maxItems_ + 1)));
    wr32(p + 4, freeList_);
    freeList_ = off;
    headerDirty_ = true;
}

int NtxIndex::count(const unsigned char* p) const { return rd16(p); }
const unsigned char* NtxIndex::item(const unsigned char* p, int i) const { return p + rd16(p + 2 + 2 * i); }
uint32_t NtxIndex::child(const unsigned char* p, int i) const { return rd32(item(p, i)); }

NtxIndex::Node NtxIndex::decode(uint32_t off) {
    const unsigned char* p = page(off);
    Node nd;
    int n = count(p);
    nd.items.reserve(size_t(n) + 1);
    for (int i = 0; i < n; ++i) {
        const unsigned char* it = item(p, i);
        nd.items.push_back(Item{rd32(it), rd32(it + 4), std::string(reinterpret_cast<const char*>(it + 8), size_t(h_.keySize))});
    }
    nd.right = child(p, n);
    return nd;
}

void NtxIndex::encode(uint32_t off, const Node& nd) {
    unsigned char* p = pageW(off);
    std::memset(p, 0, kPage);
    int n = int(nd.items.size());
    if (n > maxItems_) corrupt(path_, "page overflow");
    wr16(p, uint16_t(n));
    int base = 2 + 2 * (maxItems_ + 1);
    for (int j = 0; j <= maxItems_; ++j) wr16(p + 2 + 2 * j, uint16_t(base + j * itemSize_));
    for (int i = 0; i < n; ++i) {
        unsigned char* it = p + base + i * itemSize_;
        wr32(it, nd.items[size_t(i)].child);
        wr32(it + 4, nd.items[size_t(i)].recno);
        std::memcpy(it + 8, nd.items[size_t(i)].key.data(), size_t(h_.keySize));
    }
    wr32(p + base + n * itemSize_, nd.right);
}

}  // namespace pyx::dbe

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

namespace pyx::dbe {

namespace {

uint32_t rd32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t rd16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
void wr32(unsigned char* p, uint32_t v) {
    p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; p[2] = (v >> 16) & 0xFF; p[3] = (v >> 24) & 0xFF;
}
void wr16(unsigned char* p, uint16_t v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; }

constexpr int kExprMax = 256;
constexpr int kOffKeyExpr = 22;
constexpr int kOffUnique = 278;
constexpr int kOffDescend = 280;
constexpr int kOffForExpr = 282;
constexpr int kOffTag = 538;
constexpr int kOffMagic = 1000;   // "PYX1": the fields below are kept
constexpr int kOffKeyCount = 1004;
constexpr int kOffCounter = 1008;
constexpr int kOffReplaced = 1012;
constexpr int kOffUnsound = 1013;  // a change failed part-way: rebuild on the next open
constexpr int kMaxDepth = 64;

// A cursor's key keeps its size from entry to entry: copy over it in place.
inline void setKey(std::string& k, const char* p, size_t n) {
    if (k.size() == n)
        std::memcpy(k.data(), p, n);
    else
        k.assign(p, n);
}

[[noreturn]] void corrupt(const std::string& path, const char* what) {
    os::failCode(EG_CORRUPTION, 0, std::string("damaged index file (") + what + ")", path);
}

void putText(unsigned char* p, const std::string& s, size_t max) {
    std::memcpy(p, s.data(), std::min(s.size(), max - 1));
}
std::string getText(const unsigned char* p, size_t max) {
    size_t n = 0;
    while (n < max && p[n]) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

void composeHeader(unsigned char* h, const NtxHeader& hd, uint32_t root, uint32_t freeList,
                   uint32_t counter, int64_t keyCount, bool replaced, bool unsound = false) {
    std::memset(h, 0, NtxIndex::kPage);
    int max = NtxIndex::maxItemsFor(hd.keySize);
    wr16(h, hd.forExpr.empty() ? 0x0006 : 0x0007);
    wr16(h + 2, uint16_t(counter));
    wr32(h + 4, root);
    wr32(h + 8, freeList);
    wr16(h + 12, uint16_t(hd.keySize + 8));
    wr16(h + 14, uint16_t(hd.keySize));
    wr16(h + 16, uint16_t(hd.keyDec));
    wr16(h + 18, uint16_t(max));
    wr16(h + 20, uint16_t(max / 2));
    putText(h + kOffKeyExpr, hd.keyExpr, kExprMax);
    h[kOffUnique] = hd.unique ? 1 : 0;
    h[kOffDescend] = hd.descending ? 1 : 0;
    putText(h + kOffForExpr, hd.forExpr, kExprMax);
    putText(h + kOffTag, hd.tag, 12);
    if (keyCount >= 0) {
        std::memcpy(h + kOffMagic, "PYX1", 4);
        wr32(h + kOffKeyCount, uint32_t(keyCount));
    }
    wr32(h + kOffCounter, counter);
    h[kOffReplaced] = replaced ? 1 : 0;
    h[kOffUnsound] = unsound ? 1 : 0;
}

}  // namespace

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

// ---- Building a whole file ---------------------------------------------------

void NtxIndex::build(const std::string& path, const NtxHeader& h, const std::string& keys,
                     const std::vector<uint32_t>& recnos) {
    const int ks = h.keySize;
    if (ks < 1 || ks > 256) os::failCode(EG_DATAWIDTH, 0, "invalid key size", path, "ORDCREATE");
    if (h.keyExpr.size() >= size_t(kExprMax) || h.forExpr.size() >= size_t(kExprMax))
        os::failCode(xb::EG_ARG, 0, "expression too long for an index", path, "ORDCREATE");
    const int max = maxItemsFor(ks);
    const int itemSize = ks + 8;
    const size_t n = recnos.size();
    // Sorted on the first eight key bytes as a number, then on the rest.
    struct SortItem {
        uint64_t pre;
        uint32_t idx;
    };
    const char* kb = keys.data();
    const bool desc = h.descending;
    std::vector<SortItem> items(n);
    const int preLen = std::min(ks, 8);
    for (size_t i = 0; i < n; ++i) {
        const unsigned char* k = reinterpret_cast<const unsigned char*>(kb + i * size_t(ks));
        uint64_t v = 0;
        for (int j = 0; j < 8; ++j) v = (v << 8) | (j < preLen ? k[j] : 0);
        items[i] = SortItem{desc ? ~v : v, uint32_t(i)};
    }
    std::sort(items.begin(), items.end(), [&](const SortItem& a, const SortItem& b) {
        if (a.pre != b.pre) return a.pre < b.pre;
        if (ks > 8) {
            int c = std::memcmp(kb + size_t(a.idx) * ks + 8, kb + size_t(b.idx) * ks + 8, size_t(ks - 8));
            if (c != 0) return desc ? c > 0 : c < 0;
        }
        return recnos[a.idx] < recnos[b.idx];
    });
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = items[i].idx;
    items = {};
    if (h.unique && n > 1) {
        size_t w = 1;
        for (size_t i = 1; i < n; ++i)
            if (std::memcmp(kb + size_t(order[i]) * ks, kb + size_t(order[w - 1]) * ks, size_t(ks)) != 0)
                order[w++] = order[i];
        order.resize(w);
    }

    struct BItem {
        uint32_t child;
        uint32_t idx;  // entry index into keys/recnos
    };
    // Keep the old file open to tell its other readers that it was replaced.
    os::Fd old(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    const auto fill = [&](int fd, const std::string& tmp) {
        // Pages go out in the order they are made, a chunk at a time.
        constexpr size_t kChunk = 256;
        std::vector<unsigned char> buf(kChunk * kPage);
        size_t inBuf = 0;
        uint32_t nextOff = kPage;
        off_t bufAt = kPage;
        auto flushBuf = [&] {
            if (inBuf) os::pwriteAll(fd, buf.data(), inBuf * kPage, bufAt, tmp);
            bufAt += off_t(inBuf * kPage);
            inBuf = 0;
        };
        auto newPage = [&](const BItem* items, int cnt, uint32_t right) -> uint32_t {
            if (inBuf == kChunk) flushBuf();
            unsigned char* p = &buf[inBuf * kPage];
            ++inBuf;
            std::memset(p, 0, kPage);
            wr16(p, uint16_t(cnt));
            int base = 2 + 2 * (max + 1);
            for (int j = 0; j <= max; ++j) wr16(p + 2 + 2 * j, uint16_t(base + j * itemSize));
            for (int i = 0; i < cnt; ++i) {
                unsigned char* it = p + base + i * itemSize;
                wr32(it, items[i].child);
                wr32(it + 4, recnos[items[i].idx]);
                std::memcpy(it + 8, kb + size_t(items[i].idx) * ks, size_t(ks));
            }
            wr32(p + base + cnt * itemSize, right);
            uint32_t off = nextOff;
            nextOff += kPage;
            return off;
        };

        std::vector<BItem> level(order.size());
        for (size_t i = 0; i < order.size(); ++i) level[i] = BItem{0, order[i]};
        uint32_t trailing = 0;
        uint32_t root = 0;
        for (;;) {
            const size_t m = level.size();
            if (m <= size_t(max)) {
                root = newPage(level.data(), int(m), trailing);
                break;
            }
            const size_t pages = (m + 1 + size_t(max)) / size_t(max + 1);
            const size_t perPage = (m - (pages - 1)) / pages;
            const size_t extra = (m - (pages - 1)) % pages;
            std::vector<BItem> up;
            up.reserve(pages);
            size_t at = 0;
            uint32_t last = 0;
            for (size_t pg = 0; pg < pages; ++pg) {
                size_t cnt = perPage + (pg < extra ? 1 : 0);
                if (pg + 1 < pages) {
                    uint32_t off = newPage(&level[at], int(cnt), level[at + cnt].child);
                    up.push_back(BItem{off, level[at + cnt].idx});
                    at += cnt + 1;
                } else {
                    last = newPage(&level[at], int(m - at), trailing);
                }
            }
            level.swap(up);
            trailing = last;
        }
        flushBuf();
        unsigned char hdr[kPage];
        composeHeader(hdr, h, root, 0, 2, int64_t(order.size()), false);
        os::pwriteAll(fd, hdr, kPage, 0, tmp);
        return true;
    };
    auto r = xb::writeAtomically(path, fill);
    if (!r) os::failReplace(r, xb::EG_CREATE, "cannot create index", path, "ORDCREATE");
    if (old) {
        os::lock(old.get(), F_WRLCK, os::kLockBase, 1, true);
        unsigned char hb[kPage];
        if (os::preadSome(old.get(), hb, kPage, 0, path) == size_t(kPage)) {
            uint32_t c = (rd32(hb + kOffCounter) | 1) + 1;
            wr16(hb + 2, uint16_t(rd16(hb + 2) + 1));
            wr32(hb + kOffCounter, c);
            hb[kOffReplaced] = 1;
            os::pwriteAll(old.get(), hb, kPage, 0, path);
        }
        os::unlock(old.get(), os::kLockBase, 1);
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
    else if (os::preadSome(fd_.get(), pg->d, kPage, off, path_) != size_t(kPage))
        corrupt(path_, "page beyond the end");
    int n = rd16(pg->d);
    if (n > maxItems_) corrupt(path_, "item count");
    for (int i = 0; i <= n; ++i) {
        int o = rd16(pg->d + 2 + 2 * i);
        if (o < 2 || o + itemSize_ > kPage) corrupt(path_, "item offset");
    }
    return cache_.put(off, std::move(pg))->d;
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
        freeList_ = rd32(page(off) + 4);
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

template <class F>
bool NtxIndex::readOp(Cursor* c, F&& f) {
    if (!shared_ || !optimistic_ || lockHeld_ > 0) return f();
    for (int attempt = 0; attempt < 3; ++attempt) {
        uint32_t c1 = mappedCounter();
        if ((c1 & 1) || mappedReplaced()) break;
        if (c1 != counter_) {
            dropCache();
            ++version_;
            counter_ = c1;
        }
        syncFromMap();
        if (root_ < uint32_t(kPage) || root_ % kPage) break;
        uint32_t saveRec = 0;
        bool saveValid = false;
        if (c) {
            setKey(saveKey_, c->key.data(), c->key.size());
            saveRec = c->recno;
            saveValid = c->valid;
        }
        bool ok = false;
        std::exception_ptr err;
        try {
            ok = f();
        } catch (...) {
            err = std::current_exception();
        }
        std::atomic_thread_fence(std::memory_order_acquire);
        if (mappedCounter() == c1) {
            if (err) std::rethrow_exception(err);
            return ok;
        }
        // A writer came in between: what was read may be torn. Start again
        // from the entry the cursor stood on.
        if (c) {
            setKey(c->key, saveKey_.data(), saveKey_.size());
            c->recno = saveRec;
            c->valid = saveValid;
            c->version = ~uint64_t(0);
        }
        dropCache();
        ++version_;
    }
    lockRead();
    try {
        bool ok = f();
        unlockRead();
        return ok;
    } catch (...) {
        unlockRead();
        throw;
    }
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
    try {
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
        // A small index costs a few page reads more: every page is looked at.
        if (whole && fileEnd_ <= kWalkedPages * kPage) {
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

// ---- Comparison and navigation ---------------------------------------------------

namespace {
// Unsigned byte comparison, eight bytes at a time (keys are short).
inline int cmpBytes(const char* a, const char* b, int len) {
    while (len >= 8) {
        uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y) {
            x = __builtin_bswap64(x);
            y = __builtin_bswap64(y);
            return x < y ? -1 : 1;
        }
        a += 8;
        b += 8;
        len -= 8;
    }
    for (int i = 0; i < len; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}
}  // namespace

int NtxIndex::cmpPrefix(const char* a, const char* b, int len) const {
    int c = cmpBytes(a, b, len);
    return h_.descending ? -c : c;
}

int NtxIndex::cmpEntry(const unsigned char* it, const char* key, uint32_t recno) const {
    int c = cmpPrefix(reinterpret_cast<const char*>(it + 8), key, h_.keySize);
    if (c) return c;
    uint32_t r = rd32(it + 4);
    return r < recno ? -1 : r > recno ? 1 : 0;
}

template <class Before>
bool NtxIndex::descend(Cursor& c, Before before) {
    c.path.clear();
    uint32_t pg = root_;
    for (;;) {
        if (c.path.size() > size_t(kMaxDepth)) corrupt(path_, "tree too deep");
        const unsigned char* p = page(pg);
        int lo = 0, hi = count(p);
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (before(item(p, mid)))
                lo = mid + 1;
            else
                hi = mid;
        }
        c.path.push_back(Level{pg, lo});
        uint32_t ch = child(p, lo);
        if (!ch) break;
        pg = ch;
    }
    return true;
}

void NtxIndex::setCurrent(Cursor& c) {
    const Level& t = c.path.back();
    const unsigned char* it = item(page(t.page), t.idx);
    setKey(c.key, reinterpret_cast<const char*>(it + 8), size_t(h_.keySize));
    c.recno = rd32(it + 4);
    c.version = version_;
    c.valid = true;
}

bool NtxIndex::climbToEntry(Cursor& c) {
    for (;;) {
        const Level& t = c.path.back();
        if (t.idx < count(page(t.page))) {
            setCurrent(c);
            return true;
        }
        c.path.pop_back();
        if (c.path.empty()) {
            c.valid = false;
            return false;
        }
    }
}

void NtxIndex::leftmost(Cursor& c, uint32_t from) {
    uint32_t pg = from;
    for (;;) {
        if (c.path.size() > size_t(kMaxDepth)) corrupt(path_, "tree too deep");
        c.path.push_back(Level{pg, 0});
        uint32_t ch = child(page(pg), 0);
        if (!ch) return;
        pg = ch;
    }
}

void NtxIndex::rightmost(Cursor& c, uint32_t from) {
    uint32_t pg = from;
    for (;;) {
        if (c.path.size() > size_t(kMaxDepth)) corrupt(path_, "tree too deep");
        const unsigned char* p = page(pg);
        int n = count(p);
        c.path.push_back(Level{pg, n});
        uint32_t ch = child(p, n);
        if (!ch) return;
        pg = ch;
    }
}

static bool climbBack(NtxIndex::Cursor& c, const std::function<void()>& set) {
    for (;;) {
        NtxIndex::Level& t = c.path.back();
        if (t.idx > 0) {
            --t.idx;
            set();
            return true;
        }
        c.path.pop_back();
        if (c.path.empty()) {
            c.valid = false;
            return false;
        }
    }
}

bool NtxIndex::firstRaw(Cursor& c) {
    c.path.clear();
    leftmost(c, root_);
    return climbToEntry(c);
}

bool NtxIndex::lastRaw(Cursor& c) {
    c.path.clear();
    rightmost(c, root_);
    return climbBack(c, [&] { setCurrent(c); });
}

bool NtxIndex::refresh(Cursor& c) {
    // Returns true when the cursor already stands on the entry to move from;
    // false when it was re-placed on the entry after the lost one.
    std::string k = c.key;
    uint32_t r = c.recno;
    if (!locateRaw(c, k.data(), r)) return false;
    return c.recno == r && c.key == k;
}

bool NtxIndex::nextRaw(Cursor& c) {
    if (!c.valid) return false;
    if (c.version != version_) {
        if (!refresh(c)) return c.valid;
    }
    Level& t = c.path.back();
    ++t.idx;
    const unsigned char* p = page(t.page);
    uint32_t ch = child(p, t.idx);
    if (ch) {
        leftmost(c, ch);
    } else if (t.idx < count(p)) {
        // The next entry in the same leaf, the common step of a walk.
        const unsigned char* it = item(p, t.idx);
        setKey(c.key, reinterpret_cast<const char*>(it + 8), size_t(h_.keySize));
        c.recno = rd32(it + 4);
        c.version = version_;
        c.valid = true;
        return true;
    }
    return climbToEntry(c);
}

bool NtxIndex::prevRaw(Cursor& c) {
    if (!c.valid) return false;
    if (c.version != version_) {
        std::string k = c.key;
        uint32_t r = c.recno;
        if (!locateRaw(c, k.data(), r)) return lastRaw(c);
    }
    Level& t = c.path.back();
    uint32_t ch = child(page(t.page), t.idx);
    if (ch) rightmost(c, ch);
    return climbBack(c, [&] { setCurrent(c); });
}

bool NtxIndex::seekRaw(Cursor& c, const char* key, int len, bool after) {
    if (len > h_.keySize) len = h_.keySize;
    descend(c, [&](const unsigned char* it) {
        int r = cmpPrefix(reinterpret_cast<const char*>(it + 8), key, len);
        return after ? r <= 0 : r < 0;
    });
    return climbToEntry(c);
}

bool NtxIndex::locateRaw(Cursor& c, const char* key, uint32_t recno) {
    descend(c, [&](const unsigned char* it) { return cmpEntry(it, key, recno) < 0; });
    return climbToEntry(c);
}

bool NtxIndex::nextInLeaf(Cursor& c, int ahead, uint32_t& aheadRecno) {
    if (!c.valid || c.version != version_ || c.path.empty()) return false;
    if (shared_) {
        // The cached page is a copy taken under this counter: while the
        // counter stands, it is the file's page.
        if (!optimistic_ || lockHeld_ > 0) return false;
        const uint32_t now = mappedCounter();
        if (now != counter_ || (now & 1) || mappedReplaced()) return false;
    }
    Level& t = c.path.back();
    const Page* pg = cache_.find(t.page);
    if (!pg) return false;
    const unsigned char* p = pg->d;
    const int i = t.idx + 1, n = count(p);
    if (i >= n || child(p, i)) return false;
    t.idx = i;
    const unsigned char* it = item(p, i);
    setKey(c.key, reinterpret_cast<const char*>(it + 8), size_t(h_.keySize));
    c.recno = rd32(it + 4);
    aheadRecno = i + ahead < n ? rd32(item(p, i + ahead) + 4) : 0;
    return true;
}

uint32_t NtxIndex::recnoAhead(const Cursor& c, int ahead) {
    if (!c.valid || c.path.empty() || c.version != version_) return 0;
    const Level& t = c.path.back();
    const Page* pg = cache_.find(t.page);
    if (!pg) return 0;
    const int i = t.idx + ahead;
    if (i < 0 || i >= count(pg->d)) return 0;
    return rd32(item(pg->d, i) + 4);
}

bool NtxIndex::first(Cursor& c) {
    return readOp(&c, [&] { return firstRaw(c); });
}
bool NtxIndex::last(Cursor& c) {
    return readOp(&c, [&] { return lastRaw(c); });
}
bool NtxIndex::next(Cursor& c) {
    return readOp(&c, [&] { return nextRaw(c); });
}
bool NtxIndex::prev(Cursor& c) {
    return readOp(&c, [&] { return prevRaw(c); });
}
bool NtxIndex::seek(Cursor& c, const char* key, int len, bool after) {
    return readOp(&c, [&] { return seekRaw(c, key, len, after); });
}
bool NtxIndex::locate(Cursor& c, const char* key, uint32_t recno) {
    return readOp(&c, [&] { return locateRaw(c, key, recno); });
}

// ---- Changes -------------------------------------------------------------

void NtxIndex::insert(const char* key, uint32_t recno) {
    if (h_.unique) {
        Cursor t;
        if (seekRaw(t, key, h_.keySize, false) && std::memcmp(t.key.data(), key, size_t(h_.keySize)) == 0) return;
    }
    Cursor& c = scratch_;
    descend(c, [&](const unsigned char* it) { return cmpEntry(it, key, recno) < 0; });
    int leaf = int(c.path.size()) - 1;
    insertAt(c.path, leaf, c.path[size_t(leaf)].idx, 0, key, recno, 0);
    if (keyCount_ >= 0) ++keyCount_;
    ++version_;
}

void NtxIndex::insertAt(std::vector<Level>& path, int level, int pos, uint32_t childLeft, const char* key,
                        uint32_t recno, uint32_t childRight) {
    const uint32_t off = path[size_t(level)].page;
    unsigned char* p = pageW(off);
    const int n = count(p);
    if (n < maxItems_) {
        uint16_t slot = rd16(p + 2 + 2 * (n + 1));
        std::memmove(p + 2 + 2 * (pos + 1), p + 2 + 2 * pos, size_t(2 * (n + 1 - pos)));
        wr16(p + 2 + 2 * pos, slot);
        unsigned char* it = p + slot;
        wr32(it, childLeft);
        wr32(it + 4, recno);
        std::memcpy(it + 8, key, size_t(h_.keySize));
        if (childRight) wr32(p + rd16(p + 2 + 2 * (pos + 1)), childRight);
        wr16(p, uint16_t(n + 1));
        return;
    }
    Node nd = decode(off);
    nd.items.insert(nd.items.begin() + pos, Item{childLeft, recno, std::string(key, size_t(h_.keySize))});
    if (childRight) {
        if (size_t(pos + 1) < nd.items.size())
            nd.items[size_t(pos) + 1].child = childRight;
        else
            nd.right = childRight;
    }
    const size_t total = nd.items.size();
    const size_t m = total / 2;
    Node left, right;
    left.items.assign(nd.items.begin(), nd.items.begin() + long(m));
    left.right = nd.items[m].child;
    right.items.assign(nd.items.begin() + long(m) + 1, nd.items.end());
    right.right = nd.right;
    Item med = nd.items[m];
    uint32_t rOff = allocPage();
    encode(off, left);
    encode(rOff, right);
    if (level == 0) {
        uint32_t newRoot = allocPage();
        Node rt;
        rt.items.push_back(Item{off, med.recno, med.key});
        rt.right = rOff;
        encode(newRoot, rt);
        root_ = newRoot;
        headerDirty_ = true;
    } else {
        insertAt(path, level - 1, path[size_t(level) - 1].idx, off, med.key.data(), med.recno, rOff);
    }
}

bool NtxIndex::remove(const char* key, uint32_t recno) {
    Cursor c;
    if (!locateRaw(c, key, recno)) return false;
    if (c.recno != recno || std::memcmp(c.key.data(), key, size_t(h_.keySize)) != 0) return false;
    std::vector<Level> path = c.path;
    const uint32_t off = path.back().page;
    const int i = path.back().idx;
    uint32_t ch = child(page(off), i);
    if (ch) {
        uint32_t pg = ch;
        for (;;) {
            if (path.size() > size_t(kMaxDepth)) corrupt(path_, "tree too deep");
            const unsigned char* q = page(pg);
            int n = count(q);
            path.push_back(Level{pg, n});
            uint32_t c2 = child(q, n);
            if (!c2) break;
            pg = c2;
        }
        Level& leaf = path.back();
        const unsigned char* q = page(leaf.page);
        int n = count(q);
        if (n == 0) corrupt(path_, "empty leaf");
        leaf.idx = n - 1;
        const unsigned char* pit = item(q, n - 1);
        uint32_t prec = rd32(pit + 4);
        std::string pkey(reinterpret_cast<const char*>(pit + 8), size_t(h_.keySize));
        unsigned char* w = pageW(off);
        unsigned char* wit = w + rd16(w + 2 + 2 * i);
        wr32(wit + 4, prec);
        std::memcpy(wit + 8, pkey.data(), size_t(h_.keySize));
    }
    Level& leaf = path.back();
    unsigned char* w = pageW(leaf.page);
    int n = count(w);
    uint16_t slot = rd16(w + 2 + 2 * leaf.idx);
    std::memmove(w + 2 + 2 * leaf.idx, w + 2 + 2 * (leaf.idx + 1), size_t(2 * (n - leaf.idx)));
    wr16(w + 2 + 2 * n, slot);
    wr16(w, uint16_t(n - 1));
    rebalance(path, int(path.size()) - 1);
    if (keyCount_ > 0) --keyCount_;
    ++version_;
    return true;
}

void NtxIndex::rebalance(std::vector<Level>& path, int level) {
    if (level == 0) {
        const unsigned char* p = page(path[0].page);
        if (count(p) == 0 && child(p, 0) != 0) {
            uint32_t old = root_;
            root_ = child(p, 0);
            freePage(old);
            headerDirty_ = true;
        }
        return;
    }
    const uint32_t off = path[size_t(level)].page;
    if (count(page(off)) >= halfItems_) return;
    const uint32_t poff = path[size_t(level) - 1].page;
    const int pi = path[size_t(level) - 1].idx;
    Node par = decode(poff);
    auto childAt = [&](int j) -> uint32_t& {
        return size_t(j) < par.items.size() ? par.items[size_t(j)].child : par.right;
    };
    Node me = decode(off);
    if (pi > 0) {
        const uint32_t loff = childAt(pi - 1);
        Node left = decode(loff);
        Item& sep = par.items[size_t(pi) - 1];
        if (int(left.items.size()) > halfItems_) {
            me.items.insert(me.items.begin(), Item{left.right, sep.recno, sep.key});
            left.right = left.items.back().child;
            sep.recno = left.items.back().recno;
            sep.key = left.items.back().key;
            left.items.pop_back();
            encode(loff, left);
            encode(off, me);
            encode(poff, par);
            return;
        }
        left.items.push_back(Item{left.right, sep.recno, sep.key});
        left.items.insert(left.items.end(), me.items.begin(), me.items.end());
        left.right = me.right;
        par.items.erase(par.items.begin() + (pi - 1));
        childAt(pi - 1) = loff;
        encode(loff, left);
        freePage(off);
        encode(poff, par);
    } else {
        if (par.items.empty()) return;
        const uint32_t roff = childAt(pi + 1);
        Node right = decode(roff);
        Item& sep = par.items[size_t(pi)];
        if (int(right.items.size()) > halfItems_) {
            me.items.push_back(Item{me.right, sep.recno, sep.key});
            me.right = right.items.front().child;
            sep.recno = right.items.front().recno;
            sep.key = right.items.front().key;
            right.items.erase(right.items.begin());
            encode(roff, right);
            encode(off, me);
            encode(poff, par);
            return;
        }
        me.items.push_back(Item{me.right, sep.recno, sep.key});
        me.items.insert(me.items.end(), right.items.begin(), right.items.end());
        me.right = right.right;
        par.items.erase(par.items.begin() + pi);
        childAt(pi) = off;
        encode(off, me);
        freePage(roff);
        encode(poff, par);
    }
    rebalance(path, level - 1);
}

// ---- Checking ---------------------------------------------------------------

std::string NtxIndex::walk(const std::function<void(const char* key, uint32_t recno)>& fn) {
    std::string problem;
    std::unordered_set<uint32_t> seen;
    std::string prevKey;
    uint32_t prevRec = 0;
    bool havePrev = false;
    int leafDepth = -1;
    std::function<void(uint32_t, int)> rec = [&](uint32_t pg, int depth) {
        if (!problem.empty()) return;
        if (depth > kMaxDepth) {
            problem = "tree too deep";
            return;
        }
        if (!seen.insert(pg).second) {
            problem = "page reached twice";
            return;
        }
        const unsigned char* p = page(pg);
        int n = count(p);
        bool leaf = child(p, 0) == 0;
        for (int i = 0; i <= n && problem.empty(); ++i) {
            uint32_t ch = child(p, i);
            if ((ch == 0) != leaf) {
                problem = "page mixes leaf and branch items";
                return;
            }
            if (ch) {
                rec(ch, depth + 1);
                p = page(pg);  // the cache may have been trimmed
            }
            if (i < n && problem.empty()) {
                const unsigned char* it = item(p, i);
                if (havePrev && cmpEntry(it, prevKey.data(), prevRec) <= 0) {
                    problem = "keys out of order";
                    return;
                }
                prevKey.assign(reinterpret_cast<const char*>(it + 8), size_t(h_.keySize));
                prevRec = rd32(it + 4);
                havePrev = true;
                fn(prevKey.data(), prevRec);
            }
        }
        if (leaf) {
            if (leafDepth < 0) leafDepth = depth;
            else if (leafDepth != depth && problem.empty()) problem = "leaves at different depths";
        }
    };
    try {
        rec(root_, 0);
    } catch (const xb::XbError& e) {
        if (problem.empty()) problem = e.description;
    }
    return problem;
}

}  // namespace pyx::dbe

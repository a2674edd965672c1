#pragma once
// The NTX index file: 1024-byte pages holding a B-tree of (key, record)
// entries, keys compared as unsigned bytes (internal).
//
// Header (page 0): signature, change counter, root, free list, item and key
// size, key decimals, maximum and half items per page, key expression,
// unique and descending flags, FOR expression, tag name. Beyond those, in
// bytes that other readers ignore: the number of keys, a 32-bit change
// counter, a mark set when the file has been replaced by a rebuild and a
// mark set when a change failed part-way (the tree may lack keys).
//
// Shared use: every operation runs between begin and end: the index lock
// (shared for reads, exclusive for writes) is taken, the header is read,
// and cached pages are dropped when the change counter moved. Writes go to
// the file before the lock is released.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dbe/os.h"

namespace pyx::dbe {

struct NtxHeader {
    std::string keyExpr;
    std::string forExpr;
    std::string tag;
    int keySize = 0;
    int keyDec = 0;
    bool descending = false;
    bool unique = false;
};

class NtxIndex {
public:
    static constexpr int kPage = 1024;

    struct Level {
        uint32_t page;
        int idx;
    };
    struct Cursor {
        std::vector<Level> path;
        std::string key;
        uint32_t recno = 0;
        uint64_t version = ~uint64_t(0);
        bool valid = false;  // positioned on an entry
    };

    NtxIndex() = default;
    ~NtxIndex();
    NtxIndex(const NtxIndex&) = delete;
    NtxIndex& operator=(const NtxIndex&) = delete;

    // Writes a complete index file from entries (keys of keySize bytes, one
    // after the other in `keys`, with their records) under a temporary name
    // and moves it into place; an index file already there is marked replaced
    // so that others holding it open change over.
    static void build(const std::string& path, const NtxHeader& h, const std::string& keys,
                      const std::vector<uint32_t>& recnos);
    static int maxItemsFor(int keySize);

    void open(const std::string& path, bool shared, bool readOnly);
    void close();
    bool isOpen() const { return bool(fd_); }
    const std::string& path() const { return path_; }
    const NtxHeader& header() const { return h_; }
    int keySize() const { return h_.keySize; }
    bool descending() const { return h_.descending; }
    // Keys in the index; -1 when the file does not record it.
    int64_t keyCount() const { return keyCount_; }

    // Access brackets (nestable; a read inside a write is allowed). On a
    // local file system a shared reader takes no lock: each navigation call
    // reads the change counter through a mapping of the header before and
    // after its work (a writer makes it odd while pages change) and repeats
    // under the lock when it moved. On network file systems every read
    // bracket takes the lock.
    // The lock-free bracket of a local reader costs a counter, not a call.
    void beginRead() {
        if (depth_++ > 0 || !shared_ || optimistic_) return;
        beginReadLocked();
    }
    void endRead() {
        if (--depth_ > 0) return;
        if ((shared_ && !optimistic_) || cache_.size() > kCacheMax) endReadSlow();
    }
    // Always under the lock (long walks, header checks).
    void lockRead();
    void unlockRead();
    // Lets go of the read lock however deep the brackets are, so that a
    // writer of another workstation gets in while we wait for its record;
    // returns what resumeRead needs to take it back (the header read anew).
    int suspendRead();
    void resumeRead(int held);
    // The root page and the pages it points to, as far as one read of the
    // root can tell: damage found here at the open is found before any
    // look-up meets it. whole: a small file is walked page by page as well.
    // Throws the damage found.
    void checkRoot(bool whole = false);
    // Files up to this many pages are walked whole by checkRoot(true): only
    // a whole walk finds keys missing from a page whose own checks pass. A
    // page costs about 2.5 us to walk on a local disk (40 ms for 16 MB), so
    // the walk at an open stays under a millisecond; on a network file
    // system the file is read in one request for it.
    static constexpr uint64_t kWalkedPages = 256;
    // The file's modification time before t: a table written after its
    // index by somebody who did not keep the index.
    bool olderThan(const struct timespec& t) const;
    // Our writers mark the index as kept after every write of its table.
    void touch();
    // The previous writer died between its first and last page (the counter
    // is odd and nobody holds the write lock).
    bool interrupted();
    // A change of this index failed part-way (a full disk, a size limit): the
    // pages may miss keys although the header looks sound. Kept until a
    // rebuild replaces the file.
    bool unsound() const { return unsound_; }
    // Damage met while reading (a page that fails its checks, an entry that
    // leads to another record): marked in the header where the file may be
    // written, so that the next open by a writer rebuilds it.
    void markDamaged();
    // The header carries this program's fields (key count, unsound mark,
    // the interrupted-writer counter); another program's header does not.
    bool extended() const { return extended_; }
    void beginWrite();
    void endWrite();
    void abortWrite();  // after an error inside a write: drop unwritten pages

    // Changes (inside a write).
    void insert(const char* key, uint32_t recno);
    bool remove(const char* key, uint32_t recno);

    // Navigation (inside a read). All return whether the cursor stands on an entry.
    bool first(Cursor& c);
    bool last(Cursor& c);
    bool next(Cursor& c);
    bool prev(Cursor& c);
    // The walk's common step: the next entry when it is in the cursor's leaf
    // page, that page is cached and nobody changed the file since it was
    // read. false: the cursor did not move (take next()). aheadRecno gets
    // the record `ahead` entries further on in that page, or 0.
    bool nextInLeaf(Cursor& c, int ahead, uint32_t& aheadRecno);
    // The record of the entry `ahead` places from the cursor within its page,
    // or 0: a hint for reading the table ahead of a walk in key order.
    uint32_t recnoAhead(const Cursor& c, int ahead);
    // First entry whose key's first len bytes are not before key (after == false)
    // or are after key (after == true), in index order.
    bool seek(Cursor& c, const char* key, int len, bool after);
    // The entry (key, recno) or the first one after it.
    bool locate(Cursor& c, const char* key, uint32_t recno);
    bool fresh(const Cursor& c) const { return c.valid && c.version == version_; }
    // Compares a key's first len bytes in index order (descending inverts).
    int cmpPrefix(const char* a, const char* b, int len) const;

    // Walks every entry in order and checks the tree; returns "" or the first problem.
    std::string walk(const std::function<void(const char* key, uint32_t recno)>& fn);

    void flush();  // exclusive use: dirty pages and header to the file
    void sync();   // flush, then fdatasync
    void syncInto(os::SyncBatch& b);  // flush; the file to sync goes into b

private:
    static constexpr size_t kCacheMax = 65536;  // pages kept before the cache is dropped
    void beginReadLocked();
    void endReadSlow();
    struct Page {
        unsigned char d[kPage];
        bool dirty = false;
        bool fresh = false;  // beyond the file's end until written
    };
    struct Item {
        uint32_t child;
        uint32_t recno;
        std::string key;
    };
    struct Node {
        std::vector<Item> items;
        uint32_t right = 0;
    };

    template <class F>
    bool readOp(Cursor* c, F&& f);
    uint32_t mappedCounter() const;
    bool mappedReplaced() const;
    void syncFromMap();
    void mapHeader();
    void unmapHeader();
    bool mappedPage(uint32_t off);
    void readHeader(bool full);
    void writeHeader();
    void reopen();
    void dropCache();
    const unsigned char* page(uint32_t off) {
        if (Page* hit = cache_.find(off)) return hit->d;
        return loadPage(off);
    }
    const unsigned char* loadPage(uint32_t off);
    void checkPage(uint32_t off, const unsigned char* d);
    // Child i (at ch) of the page p on the way down. A page read here for
    // the first time must lie between the entries its parent gives it: its
    // first entry after the one left of the child, its last before the one
    // right of it.
    const unsigned char* childPage(const unsigned char* p, int i, uint32_t ch) {
        if (Page* hit = cache_.find(ch)) return hit->d;
        return loadChild(p, i, ch);
    }
    const unsigned char* loadChild(const unsigned char* p, int i, uint32_t ch);
    const unsigned char* freePageAt(uint32_t off);
    unsigned char* pageW(uint32_t off);
    uint32_t allocPage();
    void freePage(uint32_t off);
    int count(const unsigned char* p) const;
    const unsigned char* item(const unsigned char* p, int i) const;
    uint32_t child(const unsigned char* p, int i) const;
    Node decode(uint32_t off);
    void encode(uint32_t off, const Node& n);
    int cmpEntry(const unsigned char* it, const char* key, uint32_t recno) const;
    template <class Before>
    bool descend(Cursor& c, Before before);
    bool climbToEntry(Cursor& c);
    bool firstRaw(Cursor& c);
    bool lastRaw(Cursor& c);
    bool nextRaw(Cursor& c);
    bool prevRaw(Cursor& c);
    bool seekRaw(Cursor& c, const char* key, int len, bool after);
    bool locateRaw(Cursor& c, const char* key, uint32_t recno);
    void setCurrent(Cursor& c);
    bool refresh(Cursor& c);
    void insertAt(std::vector<Level>& path, int level, int pos, uint32_t childLeft, const char* key,
                  uint32_t recno, uint32_t childRight);
    void rebalance(std::vector<Level>& path, int level);
    // Down to the first or last leaf entry below page from (child i of
    // page parent, or the root when parent is null).
    void leftmost(Cursor& c, uint32_t from, const unsigned char* parent = nullptr, int i = 0);
    void rightmost(Cursor& c, uint32_t from, const unsigned char* parent = nullptr, int i = 0);

    os::Fd fd_;
    std::string path_;
    bool shared_ = false;
    bool readOnly_ = false;
    NtxHeader h_;
    int itemSize_ = 0;
    int maxItems_ = 0;
    int halfItems_ = 0;
    uint32_t root_ = 0;
    uint32_t freeList_ = 0;
    uint32_t counter_ = 0;     // the file's change counter as last seen
    uint32_t endCounter_ = ~uint32_t(0);  // the counter our last write left, with fileEnd_ true then
    int64_t keyCount_ = -1;
    bool headerDirty_ = false;
    bool unsound_ = false;
    bool extended_ = false;    // the file carries our extra header fields
    uint64_t fileEnd_ = 0;
    uint64_t version_ = 0;     // bumped whenever the tree may differ from the cursors' view
    int depth_ = 0;
    int lockHeld_ = 0;
    bool writing_ = false;
    bool optimistic_ = false;       // lock-free reads (local file system, our header fields)
    const unsigned char* map_ = nullptr;  // the file, mapped read-only (local file systems)
    size_t mapLen_ = 0;  // bytes of the file that may be read through the map
    size_t mapCap_ = 0;  // length of the mapping, beyond the file's end
    // Cached pages by page number, and the ones changed since the last write.
    class PageCache {
    public:
        Page* find(uint32_t off) const {
            size_t i = off / kPage;
            return i < slots_.size() ? slots_[i].get() : nullptr;
        }
        Page* put(uint32_t off, std::unique_ptr<Page> p) {
            size_t i = off / kPage;
            if (i >= slots_.size()) slots_.resize(i + 1);
            if (!slots_[i]) ++count_;
            slots_[i] = std::move(p);
            return slots_[i].get();
        }
        void drop(uint32_t off) {
            size_t i = off / kPage;
            if (i < slots_.size() && slots_[i] && !slots_[i]->dirty) {
                slots_[i].reset();
                --count_;
            }
        }
        void clear() {
            slots_.clear();
            count_ = 0;
        }
        void dropClean() {
            for (auto& s : slots_)
                if (s && !s->dirty) {
                    s.reset();
                    --count_;
                }
        }
        size_t size() const { return count_; }
    private:
        std::vector<std::unique_ptr<Page>> slots_;
        size_t count_ = 0;
    };
    PageCache cache_;
    // The whole file as one read brought it, while a walk of an unmapped
    // file reads its pages from here.
    std::vector<unsigned char> bulk_;
    std::vector<uint32_t> dirty_;
    Cursor scratch_;
    std::string saveKey_;
    void writeDirty();
    void writeOut();  // dirty pages, then the header; marks the index unsound when that fails
    void markUnsound();
    void forgetDirty();
};

}  // namespace pyx::dbe

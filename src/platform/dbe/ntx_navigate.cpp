// The NTX index: key comparison, cursors and navigation.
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
#include "platform/dbe/ntx_templates.h"

namespace pyx::dbe {

using namespace ntxfile;

// ---- Comparison and navigation ---------------------------------------------------

namespace {
// Unsigned byte comparison, eight bytes at a time (keys are short).
inline int cmpBytes(const char* a, const char* b, int len) {
    while (len >= 8) {
        uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        // Equality does not depend on byte order, so the bytes are swapped only once a difference
        // is found. After the swap the first byte in memory weighs most, and comparing the numbers
        // gives the order of the first differing byte.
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
    // Turning the sign here lets every search treat "less" as "earlier in the index", whichever
    // way the keys run.
    return h_.descending ? -c : c;
}

int NtxIndex::cmpEntry(const unsigned char* it, const char* key, uint32_t recno) const {
    int c = cmpPrefix(reinterpret_cast<const char*>(it + 8), key, h_.keySize);
    if (c) return c;
    // Record numbers break ties in ascending order in both directions, outside the sign change
    // above, which matches the order build sorts in.
    uint32_t r = rd32(it + 4);
    return r < recno ? -1 : r > recno ? 1 : 0;
}

// Copies the entry at the end of the path into the cursor. The index there must be below the
// page's count. Since key and record number are copies, the cursor can find its place again after
// the tree has changed.
void NtxIndex::setCurrent(Cursor& c) {
    const Level& t = c.path.back();
    const unsigned char* it = item(page(t.page), t.idx);
    setKey(c.key, reinterpret_cast<const char*>(it + 8), size_t(h_.keySize));
    c.recno = rd32(it + 4);
    c.version = version_;
    c.valid = true;
}

// An index equal to the count means the page is used up. The parent's index is that of the child
// just left, and the entry with the same index comes right after that child, so popping a level is
// enough. An empty path is the end of the index.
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

void NtxIndex::leftmost(Cursor& c, uint32_t from, const unsigned char* parent, int i) {
    uint32_t pg = from;
    const unsigned char* p = parent ? childPage(parent, i, pg) : page(pg);
    for (;;) {
        // The limit also ends the descent when damaged links form a loop.
        if (c.path.size() > size_t(kMaxDepth)) corrupt(path_, "tree too deep");
        c.path.push_back(Level{pg, 0});
        uint32_t ch = child(p, 0);
        if (!ch) return;
        p = childPage(p, 0, ch);
        pg = ch;
    }
}

void NtxIndex::rightmost(Cursor& c, uint32_t from, const unsigned char* parent, int i) {
    uint32_t pg = from;
    const unsigned char* p = parent ? childPage(parent, i, pg) : page(pg);
    for (;;) {
        if (c.path.size() > size_t(kMaxDepth)) corrupt(path_, "tree too deep");
        int n = count(p);
        // The index is set one past the last entry, so that climbBack lands on the last one when
        // it steps back.
        c.path.push_back(Level{pg, n});
        uint32_t ch = child(p, n);
        if (!ch) return;
        p = childPage(p, n, ch);
        pg = ch;
    }
}

static bool climbBack(NtxIndex::Cursor& c, const std::function<void()>& set) {
    for (;;) {
        NtxIndex::Level& t = c.path.back();
        // The entry before child i is entry i - 1, so one step back is right both in a leaf and
        // after coming up from a child. At index 0 there is nothing earlier in this page.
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
    // Key and record number were copied first because locateRaw overwrites the cursor's own. If
    // nothing stands at or after the lost entry, the cursor is left invalid.
    if (!locateRaw(c, k.data(), r)) return false;
    return c.recno == r && c.key == k;
}

bool NtxIndex::nextRaw(Cursor& c) {
    if (!c.valid) return false;
    if (c.version != version_) {
        // When the entry is gone, the cursor already stands on its successor and must not move
        // again. If 20 was removed from 10, 20, 30, the search lands on 30, which is the answer.
        if (!refresh(c)) return c.valid;
    }
    Level& t = c.path.back();
    ++t.idx;
    const unsigned char* p = page(t.page);
    // The child at the raised index holds the keys between the old entry and the next one in this
    // page, so its leftmost entry comes first.
    uint32_t ch = child(p, t.idx);
    if (ch) {
        leftmost(c, ch, p, t.idx);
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
        // It does not matter here whether the old entry was found or only its successor, since the
        // entry before either is the one wanted. If nothing follows, that is the last entry of the
        // index.
        if (!locateRaw(c, k.data(), r)) return lastRaw(c);
    }
    Level& t = c.path.back();
    const unsigned char* p = page(t.page);
    uint32_t ch = child(p, t.idx);
    if (ch) rightmost(c, ch, p, t.idx);
    return climbBack(c, [&] { setCurrent(c); });
}

// Compares only the first len bytes. With AA, AB, AB, AC and the key AB, the cursor stops at the
// first AB, or at AC when after is set. True means only that there is an entry there; the caller
// has to compare the key itself, as insert does.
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

// Steps within a leaf that is already in the cache. False leaves the cursor where it was and does
// not mean the end of the index, only that the step cannot be made this way.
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
    // The record number further on is given only if it lies in the same leaf: with 10 entries and
    // i at 4, ahead 3 reads entry 7, while ahead 6 gives 0.
    aheadRecno = i + ahead < n ? rd32(item(p, i + ahead) + 4) : 0;
    return true;
}

uint32_t NtxIndex::recnoAhead(const Cursor& c, int ahead) {
    if (!c.valid || c.path.empty() || c.version != version_) return 0;
    const Level& t = c.path.back();
    // Looks only at the page in the cache and never moves the cursor. 0 stands for no answer, also
    // when the entry would lie in another page.
    const Page* pg = cache_.find(t.page);
    if (!pg) return 0;
    const int i = t.idx + ahead;
    if (i < 0 || i >= count(pg->d)) return 0;
    return rd32(item(pg->d, i) + 4);
}

bool NtxIndex::first(Cursor& c) {
    // This and the five operations below run the raw move inside readOp, while insert and remove
    // call seekRaw and locateRaw directly.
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

}  // namespace pyx::dbe

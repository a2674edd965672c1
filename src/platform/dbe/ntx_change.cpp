// The NTX index: inserting and removing entries, page splits and merges.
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

// ---- Changes -------------------------------------------------------------

void NtxIndex::insert(const char* key, uint32_t recno) {
    if (h_.unique) {
        // In a unique index a key that is already there wins, whatever its record number. The
        // insert then changes nothing, neither the count nor the version.
        Cursor t;
        if (seekRaw(t, key, h_.keySize, false) && std::memcmp(t.key.data(), key, size_t(h_.keySize)) == 0) return;
    }
    Cursor& c = scratch_;
    // The search uses key and record number together, so entries with equal keys stay in record
    // order. The new entry always goes into a leaf, hence the zero children passed below.
    descend(c, [&](const unsigned char* it) { return cmpEntry(it, key, recno) < 0; });
    int leaf = int(c.path.size()) - 1;
    insertAt(c.path, leaf, c.path[size_t(leaf)].idx, 0, key, recno, 0);
    // A negative count means that none is kept, and composeHeader then leaves the count out; it
    // must not be counted up to a valid-looking number.
    if (keyCount_ >= 0) ++keyCount_;
    // Cursors remember the version they were set under, and the new number makes them search for
    // their entry again before moving.
    ++version_;
}

// Places an entry before position pos of the page at this path level. childLeft becomes its own
// child; a nonzero childRight replaces the child of whatever follows it. Both are zero in a leaf
// and name the two halves of a split page further up. A full page is split and its middle entry
// goes to the parent by the same method.
void NtxIndex::insertAt(std::vector<Level>& path, int level, int pos, uint32_t childLeft, const char* key,
                        uint32_t recno, uint32_t childRight) {
    const uint32_t off = path[size_t(level)].page;
    unsigned char* p = pageW(off);
    const int n = count(p);
    if (n < maxItems_) {
        // Only the offsets move, never the items. With 3 items and pos 1, offsets 1 to 3 shift to
        // 2 to 4, including the one for the right child, and the spare place from slot 4 goes into
        // slot 1. The spare must be read first, because the move overwrites it.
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
    // The page is full, so the entry is added to a decoded copy, which may for a moment hold one
    // item more than a page can.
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
    // The middle entry leaves this level, and its child, with the keys just below it, becomes the
    // right child of the left half. With 5 items, m is 2: items 0 and 1 stay, 2 goes up, 3 and 4
    // go to the new page.
    left.right = nd.items[m].child;
    right.items.assign(nd.items.begin() + long(m) + 1, nd.items.end());
    right.right = nd.right;
    Item med = nd.items[m];
    uint32_t rOff = allocPage();
    encode(off, left);
    encode(rOff, right);
    // A split root gets a new root above it with one entry and two children. The tree grows only
    // here, at the top, so all leaves keep the same depth.
    if (level == 0) {
        uint32_t newRoot = allocPage();
        Node rt;
        rt.items.push_back(Item{off, med.recno, med.key});
        rt.right = rOff;
        encode(newRoot, rt);
        root_ = newRoot;
        headerDirty_ = true;
    } else {
        // The left half keeps its page, so the parent's existing link still says off. The insert
        // puts the middle entry in front with off as its child and turns the old link into rOff.
        insertAt(path, level - 1, path[size_t(level) - 1].idx, off, med.key.data(), med.recno, rOff);
    }
}

bool NtxIndex::remove(const char* key, uint32_t recno) {
    Cursor c;
    if (!locateRaw(c, key, recno)) return false;
    // locateRaw stops at the first entry not below the one asked for, which may be a different
    // one, so both parts are compared before anything is changed.
    if (c.recno != recno || std::memcmp(c.key.data(), key, size_t(h_.keySize)) != 0) return false;
    std::vector<Level> path = c.path;
    const uint32_t off = path.back().page;
    const int i = path.back().idx;
    const unsigned char* at = page(off);
    uint32_t ch = child(at, i);
    // An entry in a branch page separates two subtrees and cannot simply be taken out. Its place
    // is taken by the entry just before it, the last one in the rightmost leaf of its left
    // subtree, and that leaf entry is removed instead.
    if (ch) {
        uint32_t pg = ch;
        const unsigned char* down = childPage(at, i, ch);
        for (;;) {
            if (path.size() > size_t(kMaxDepth)) corrupt(path_, "tree too deep");
            int n = count(down);
            // The index n records that the way down went through the right child; rebalance reads
            // it as the position of the page in its parent.
            path.push_back(Level{pg, n});
            uint32_t c2 = child(down, n);
            if (!c2) break;
            down = childPage(down, n, c2);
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
        // Only record number and key are overwritten. The child stays, as it still leads to the
        // subtree the new entry came from.
        wr32(wit + 4, prec);
        std::memcpy(wit + 8, pkey.data(), size_t(h_.keySize));
    }
    Level& leaf = path.back();
    unsigned char* w = pageW(leaf.page);
    int n = count(w);
    // The freed place is kept as a spare at the end of the offsets, where insertAt looks for it.
    // With 4 items and index 1, offsets 2 to 4 shift down to 1 to 3 and the freed one goes into
    // slot 4.
    uint16_t slot = rd16(w + 2 + 2 * leaf.idx);
    std::memmove(w + 2 + 2 * leaf.idx, w + 2 + 2 * (leaf.idx + 1), size_t(2 * (n - leaf.idx)));
    wr16(w + 2 + 2 * n, slot);
    wr16(w, uint16_t(n - 1));
    rebalance(path, int(path.size()) - 1);
    if (keyCount_ > 0) --keyCount_;
    ++version_;
    return true;
}

// Brings a page that fell below halfItems_ back up, either with one entry from a sibling or by
// merging the two. A merge takes an entry from the parent, so the same is then done one level up.
// The indexes in path must be the child positions taken on the way down.
void NtxIndex::rebalance(std::vector<Level>& path, int level) {
    if (level == 0) {
        const unsigned char* p = page(path[0].page);
        // A root without entries but with a child is only a detour, so the child becomes the root
        // and the tree loses a level. An empty root that is a leaf stays: it is the empty index.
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
    // A page with k entries has k + 1 children, and the last one is held in right. This gives all
    // of them one numbering.
    auto childAt = [&](int j) -> uint32_t& {
        return size_t(j) < par.items.size() ? par.items[size_t(j)].child : par.right;
    };
    Node me = decode(off);
    if (pi > 0) {
        const uint32_t loff = childAt(pi - 1);
        childPage(page(poff), pi - 1, loff);  // a sibling read here is judged as on the way down
        Node left = decode(loff);
        Item& sep = par.items[size_t(pi) - 1];
        // The entry moves by way of the parent: if the left page ends with 40 and the separator is
        // 50, 50 comes down to the front of this page and 40 becomes the separator. The parent
        // keeps its number of entries, so nothing is left to do above.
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
        // The separator comes down between the two halves, with the left page's right child as its
        // own. The left page has at most halfItems_ entries and this one fewer, so the result is
        // at most 2 * halfItems_.
        left.items.push_back(Item{left.right, sep.recno, sep.key});
        left.items.insert(left.items.end(), me.items.begin(), me.items.end());
        left.right = me.right;
        par.items.erase(par.items.begin() + (pi - 1));
        // Erasing the separator also dropped the link to the left page, and the position now names
        // the page about to be freed. It has to be pointed at the merged page.
        childAt(pi - 1) = loff;
        encode(loff, left);
        freePage(off);
        encode(poff, par);
    } else {
        // The first child of a parent without entries has no sibling to borrow from or merge with,
        // so it stays as it is.
        if (par.items.empty()) return;
        const uint32_t roff = childAt(pi + 1);
        childPage(page(poff), pi + 1, roff);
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
        // As above, erasing dropped the link to the page that stays; the remaining one still names
        // the right sibling and is turned to this page before that sibling is freed.
        childAt(pi) = off;
        encode(off, me);
        freePage(roff);
        encode(poff, par);
    }
    rebalance(path, level - 1);
}

}  // namespace pyx::dbe

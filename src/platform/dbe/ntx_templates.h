/*
 * Lets an index read run without a lock where it can: the work is done between two looks at a
 * change counter and its result counts only if the counter stood still. When the tries end without
 * such a result, the same work runs again under the read lock, so it must bear being repeated. The
 * descent goes from the root page down by binary search and leaves its path of pages and positions
 * in the cursor.
 */
#pragma once
// The member templates of the NTX index, for the parts that call them (internal).
#include "platform/dbe/ntx.h"
#include "platform/dbe/ntx_format.h"

namespace pyx::dbe {

using namespace ntxfile;

template <class F>
bool NtxIndex::readOp(Cursor* c, F&& f) {
    if (!shared_ || !optimistic_ || lockHeld_ > 0) return f();
    for (int attempt = 0; attempt < 3; ++attempt) {
        uint32_t c1 = mappedCounter();
        if ((c1 & 1) || mappedReplaced()) break;
        // The cached pages belong to an older state of the file, so they go before anything is
        // read.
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
        // An exception is held back until the counter is checked, since a torn page can look like
        // a corrupt one.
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

template <class Before>
bool NtxIndex::descend(Cursor& c, Before before) {
    c.path.clear();
    uint32_t pg = root_;
    const unsigned char* p = page(pg);
    for (;;) {
        if (c.path.size() > size_t(kMaxDepth)) corrupt(path_, "tree too deep");
        // before must hold for a leading run of the items: with 3 items and the first two before
        // the goal, lo ends at 2.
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
        p = childPage(p, lo, ch);
        pg = ch;
    }
    return true;
}

}  // namespace pyx::dbe

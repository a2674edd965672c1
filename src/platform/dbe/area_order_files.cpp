// The work area within: order files built, opened and checked for staleness.
#include "platform/dbe/area.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/dbe/area_helpers.h"
#include "platform/dbe/evaluator.h"
#include "platform/xbase/rtl.h"

namespace pyx::dbe {

using namespace areadetail;

namespace {

// Puts the area's record image and position back however the scope ends:
// a walk over the table must leave the user where he stood.
class KeptPosition {
public:
    KeptPosition(std::string& rec, int64_t& recno, bool& eof)
        : rec_(rec), recno_(recno), eof_(eof), saveRec_(rec), saveNo_(recno), saveEof_(eof) {}
    ~KeptPosition() {
        rec_ = saveRec_;
        recno_ = saveNo_;
        eof_ = saveEof_;
    }
    KeptPosition(const KeptPosition&) = delete;
    KeptPosition& operator=(const KeptPosition&) = delete;

private:
    std::string& rec_;
    int64_t& recno_;
    bool& eof_;
    const std::string saveRec_;
    const int64_t saveNo_;
    const bool saveEof_;
};

}  // namespace

// ---- Orders --------------------------------------------------------------------

void AreaImpl::forEachRecord(const std::function<void(int64_t)>& fn) {
    const KeptPosition kept(rec, recno, eof);
    const int64_t n = dbf.count();
    const int64_t chunk = std::max<int64_t>(1, (1 << 18) / dbf.recLen());
    std::vector<char> buf(size_t(chunk) * size_t(dbf.recLen()));
    for (int64_t first = 1; first <= n; first += chunk) {
        int64_t cnt = std::min(chunk, n - first + 1);
        dbf.readRecords(first, cnt, buf.data());
        for (int64_t i = 0; i < cnt; ++i) {
            std::memcpy(rec.data(), buf.data() + size_t(i) * size_t(dbf.recLen()), size_t(dbf.recLen()));
            requireDeletionMark(first + i);
            recno = first + i;
            eof = false;
            fn(recno);
        }
    }
}

void AreaImpl::buildFile(const std::string& path, const NtxHeader& h, const KeyEval& key, const KeyEval& cond,
                         char type) {
    (void)type;
    const int ks = h.keySize;
    std::string keys;
    std::vector<uint32_t> recnos;
    keys.reserve(size_t(dbf.count()) * size_t(ks));
    recnos.reserve(size_t(dbf.count()));
    const bool fast = key.field >= 0 && (fields[size_t(key.field)].type == 'C' || fields[size_t(key.field)].type == 'D') &&
                      fields[size_t(key.field)].width == ks;
    const int off = fast ? fields[size_t(key.field)].offset : 0;
    forEachRecord([&](int64_t r) {
        if (!cond.empty() && !evalIn(cond).logical()) return;
        if (fast) {
            keys.append(rec.data() + off, size_t(ks));
        } else {
            xb::Value v = evalIn(key);
            std::string s;
            if (v.isText()) s = v.str();
            else if (v.isNum()) s = numKey(v.num(), ks, h.keyDec);
            else if (v.isDate()) s = dateToDtos(v.date());
            else if (v.isLogical()) s.assign(1, v.logical() ? 'T' : 'F');
            else os::failCode(EG_DATATYPE, 0, "invalid type of index key", path, "ORDCREATE");
            s.resize(size_t(ks), ' ');
            keys += s;
        }
        recnos.push_back(uint32_t(r));
    });
    dbf.buildOrder(path, h, keys, recnos);
}

void AreaImpl::setupOrder(Order& o) {
    const NtxHeader& h = o.idx->header();
    try {
        o.key = compile(h.keyExpr);
        o.cond = h.forExpr.empty() ? KeyEval{} : compile(h.forExpr);
        if (o.key.field >= 0) {
            char t = fields[size_t(o.key.field)].type;
            o.type = t == 'F' ? 'N' : t;
        } else {
            xb::Value v = evalIn(o.key);
            o.type = v.isNum() ? 'N' : v.isDate() ? 'D' : v.isLogical() ? 'L' : 'C';
        }
    } catch (xb::XbError& e) {
        // Say which index the expression came from.
        if (e.filename.empty()) {
            e.description += ": " + o.path;
            e.filename = o.path;
        }
        throw;
    }
    // A date key is 8 bytes and a logical one 1: another size is a header
    // that does not belong to its key.
    if ((o.type == 'D' && h.keySize != 8) || (o.type == 'L' && h.keySize != 1))
        os::failCode(EG_CORRUPTION, 0, "damaged index file (key type)", o.path);
    setKeyLayout(o);
}

void setKeyLayout(AreaImpl& a, Order& o) {
    o.keyOff = -1;
    if (o.key.field < 0) return;
    const DbfField& f = a.fields[size_t(o.key.field)];
    if ((f.type == 'C' || f.type == 'D') && f.width == o.idx->keySize()) o.keyOff = f.offset;
}

bool AreaImpl::keyHoldsSlow(Order& o, const std::string& key) {
    if (eof) return false;
    if (o.keyOff >= 0) {
        if (std::memcmp(rec.data() + o.keyOff, key.data(), key.size()) != 0) return false;
    } else if (keyOf(o) != key) {
        return false;
    }
    return o.cond.empty() || condOf(o);
}

bool AreaImpl::confirmReached(Order& o) {
    const std::string key = o.cur.key;
    const uint32_t r = o.cur.recno;
    // A writer changes the record first, then its entries, holding the
    // record's lock: while another holds it, look again a little later.
    const bool mine = !dbf.shared() || fileLock || locks.count(int64_t(r)) > 0;
    for (int attempt = 0;; ++attempt) {
        bool busy = false;
        if (!mine && r >= 1 && int64_t(r) <= os::kMaxRecords) {
            busy = !dbf.lock(os::kRecordBase + r, 1, false);
            if (!busy) dbf.unlock(os::kRecordBase + r, 1);
        }
        o.idx->lockRead();
        bool still = false;
        try {
            NtxIndex::Cursor c;
            still = o.idx->locate(c, key.data(), r) && c.recno == r && c.key == key;
        } catch (...) {
            o.idx->unlockRead();
            throw;
        }
        o.idx->unlockRead();
        load(int64_t(r));
        if (!still) {
            // Moved by a writer: on from the entry after it.
            o.idx->locate(o.cur, key.data(), r);
            return false;
        }
        if (keyHolds(o, key)) return true;
        if (!busy || attempt >= 60) break;
        // Never wait for another's record holding the index: that writer
        // waits for the index before it lets its record go.
        const int held = o.idx->suspendRead();
        ::usleep(useconds_t(attempt < 10 ? 1000 : 20000));
        o.idx->resumeRead(held);
    }
    o.cur.valid = false;
    o.met = r;
    os::failCode(EG_CORRUPTION, 0,
                 "damaged index file (the entry of record " + std::to_string(r) + " does not hold its key)", o.path);
}

bool AreaImpl::underRebuildLock(const std::function<void()>& fn, bool wait) {
    bool took = false;
    if (dbf.shared() && !fileLock) {
        // Other workstations hold record locks for a moment (a booking, a
        // log-off): wait for them a little.
        for (int attempt = 0; !took; ++attempt) {
            took = dbf.lock(os::kRecordBase + 1, os::kMaxRecords, false);
            if (took) break;
            if (!wait || attempt >= 100) return false;
            ::usleep(20000);
        }
    }
    auto release = [&] {
        if (!took) return;
        dbf.unlock(os::kRecordBase + 1, os::kMaxRecords);
        // The unlock above also released our own record locks in that range.
        for (int64_t r : locks) dbf.lock(os::kRecordBase + r, 1, false);
    };
    try {
        dbf.refreshCount();
        fn();
    } catch (...) {
        release();
        throw;
    }
    release();
    return true;
}

bool AreaImpl::mendOrder(Order& o, const xb::XbError& e, int attempt) {
    if (e.genCode != EG_CORRUPTION || e.filename != o.path || o.idx->remote()) {
        o.met = 0;
        return false;
    }
    o.cur.valid = false;
    if (attempt == 0 && !dbf.readOnly() && underRebuildLock([&] { rebuild(o); }, true)) return true;
    o.met = 0;  // no step goes on over this index
    o.idx->markDamaged();
    // Another workstation's lock kept the rebuild off: the mark has the next
    // run rebuild the index, so the error says the file is locked as well.
    if (attempt == 0 && !dbf.readOnly() && e.osCode == 0) {
        xb::XbError kept(e);
        kept.osCode = OS_LOCKED;
        throw kept;
    }
    return false;
}

void AreaImpl::rebuild(Order& o) {
    NtxHeader h = o.idx->header();
    std::string path = o.path;
    o.idx->close();
    buildFile(path, h, o.key, o.cond, o.type);
    o.idx->open(path, dbf.shared(), dbf.readOnly());
    o.cur.valid = false;
    setKeyLayout(o);
}

void AreaImpl::touchOrders() {
    if (!wrote) return;
    for (auto& o : orders) o->idx->touch();
    wrote = false;
}

bool AreaImpl::appendsUnderWay(Order& o, int64_t keys, int64_t records) {
    // An appender holds its new record until its entries are in, and
    // several may append at once: each key the index lacks must belong to
    // one of the last records that another holds and whose entry is not
    // there yet. A record this program holds counts too: its own append,
    // whose entries a failed write may have kept out, is mended after it lets
    // the record go, not rebuilt under it.
    constexpr int64_t kPendingAppends = 64;
    if (keys >= records || records - keys > kPendingAppends) return false;
    auto held = [&](int64_t r) {
        if (locks.count(r)) return true;
        if (!dbf.lock(os::kRecordBase + r, 1, false)) return true;
        dbf.unlock(os::kRecordBase + r, 1);
        return false;
    };
    auto lacksEntry = [&](int64_t r) {
        std::string key;
        {
            const KeptPosition kept(rec, recno, eof);
            dbf.readRecord(r, rec.data());
            recno = r;
            eof = false;
            key = keyOf(o);
        }
        o.idx->lockRead();
        bool found = false;
        try {
            NtxIndex::Cursor c;
            found = o.idx->locate(c, key.data(), uint32_t(r)) && c.recno == uint32_t(r) && c.key == key;
        } catch (...) {
            o.idx->unlockRead();
            throw;
        }
        o.idx->unlockRead();
        return !found;
    };
    int64_t explained = 0;
    for (int64_t r = records; r >= 1 && r > records - kPendingAppends && explained < records - keys; --r)
        if (held(r) && lacksEntry(r)) ++explained;
    return explained == records - keys;
}

void AreaImpl::checkBehind(Order& o) {
    // The key count of the index as the navigation just read it, then the
    // table's: an appender writes its record before its keys.
    const int64_t keys = o.idx->keyCount();
    if (keys < 0) return;
    // The common case, read from the mapping: nothing appended.
    const int64_t mapped = dbf.mappedCount();
    if (mapped >= 0 && mapped <= keys) return;
    if (!dbf.shared() || o.idx->remote()) return;
    const int64_t records = dbf.refreshCount();
    if (keys >= records) return;
    const NtxHeader& h = o.idx->header();
    if (h.unique || !h.forExpr.empty() || appendsUnderWay(o, keys, records)) return;
    // Another program appended without this index: mended as damage is
    // (rebuilt where the table may be written, and the step run again).
    os::failCode(EG_CORRUPTION, 0, "damaged index file (older than its table)", o.path);
}

void AreaImpl::checkStale(Order& o) {
    const NtxHeader& h = o.idx->header();
    const bool countable = !h.unique && h.forExpr.empty() && o.idx->keyCount() >= 0;
    const bool interrupted = o.idx->interrupted();
    // Damage the root shows (or any page of an index walked whole) is
    // mended as staleness is, where the table may be written; elsewhere it
    // is the caller's error.
    bool damaged = false;
    std::string damage;
    try {
        o.idx->checkRoot(!dbf.readOnly());
    } catch (const xb::XbError& e) {
        if (e.genCode != EG_CORRUPTION || dbf.readOnly()) throw;
        damaged = true;
        damage = e.description;
    }
    // A change that failed part-way may have left keys out of reach: damage.
    if (o.idx->unsound()) {
        if (dbf.readOnly())
            os::failCode(EG_CORRUPTION, 0, "damaged index file (a change did not finish)", o.path);
        if (!damaged) damage = "damaged index file (a change did not finish)";
        damaged = true;
    }
    // Another program's header lacks the key count, the unsound mark and
    // the writers' counter: a writer replaces it with one of ours.
    const bool foreign = !dbf.readOnly() && o.idx->foreign();
    // Our writers keep an index's time at or after its table's: a table
    // written later was written by a program that did not keep the index
    // (a key edited in place leaves the count as it was).
    struct timespec tableTime {};
    const bool overtaken = !dbf.readOnly() && dbf.modified(tableTime) && o.idx->olderThan(tableTime);
    if (!damaged && !foreign && !overtaken && !interrupted && (!countable || o.idx->keyCount() == dbf.refreshCount()))
        return;
    // lockedOut: another workstation's lock kept the rebuild off; the mark
    // has the next open rebuild it, so the caller need only run again.
    auto failStale = [&](bool lockedOut) {
        o.idx->markDamaged();
        os::failCode(EG_CORRUPTION, lockedOut ? OS_LOCKED : 0, "damaged index file (older than its table)", o.path);
    };
    // Judged when nobody can append or write: rebuilt where it may be.
    bool stale = false;
    auto judge = [&] {
        o.idx->lockRead();
        int64_t kc = o.idx->keyCount();
        o.idx->unlockRead();
        stale = (overtaken && o.idx->olderThan(tableTime)) || (countable && kc != dbf.refreshCount()) ||
                o.idx->interrupted();
        if (!dbf.readOnly() && (damaged || foreign || stale)) {
            rebuild(o);
            stale = false;
        }
    };
    // A table newer than its index is what another's write under way looks
    // like, and another holds a record lock here (the rebuild lock was
    // refused): only keys that no such write explains are staleness.
    auto staleNow = [&] {
        if (o.idx->interrupted()) return true;
        o.idx->lockRead();
        const int64_t kc = o.idx->keyCount();
        o.idx->unlockRead();
        const int64_t n = dbf.refreshCount();
        return countable && kc != n && !appendsUnderWay(o, kc, n);
    };
    if (!dbf.shared() || fileLock) {
        judge();
        if (stale) failStale(false);
        return;
    }
    // Not waited for here: the caller of the open waits for the lock and
    // builds the file it is refused (the table's open of its index list).
    if (underRebuildLock(judge, false) || (!damaged && !staleNow())) {
        if (stale) failStale(false);
        return;
    }
    if (damaged) {
        o.idx->markDamaged();
        os::failCode(EG_CORRUPTION, OS_LOCKED, damage, o.path);
    }
    if (staleNow()) failStale(true);
}

void AreaImpl::closeOrders() {
    // An index whose last write fails is closed all the same: the area must
    // not keep it for the next table opened here.
    std::exception_ptr err;
    for (auto& o : orders) {
        try {
            o->idx->close();
        } catch (...) {
            if (!err) err = std::current_exception();
        }
    }
    orders.clear();
    focus = 0;
    if (err) std::rethrow_exception(err);
}

}  // namespace pyx::dbe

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

// ---- Orders --------------------------------------------------------------------

void AreaImpl::forEachRecord(const std::function<void(int64_t)>& fn) {
    const std::string saveRec = rec;
    const int64_t saveNo = recno;
    const bool saveEof = eof;
    const int64_t n = dbf.count();
    const int64_t chunk = std::max<int64_t>(1, (1 << 18) / dbf.recLen());
    std::vector<char> buf(size_t(chunk) * size_t(dbf.recLen()));
    try {
        for (int64_t first = 1; first <= n; first += chunk) {
            int64_t cnt = std::min(chunk, n - first + 1);
            dbf.readRecords(first, cnt, buf.data());
            for (int64_t i = 0; i < cnt; ++i) {
                std::memcpy(rec.data(), buf.data() + size_t(i) * size_t(dbf.recLen()), size_t(dbf.recLen()));
                recno = first + i;
                eof = false;
                fn(recno);
            }
        }
    } catch (...) {
        rec = saveRec;
        recno = saveNo;
        eof = saveEof;
        throw;
    }
    rec = saveRec;
    recno = saveNo;
    eof = saveEof;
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
}

void AreaImpl::rebuild(Order& o) {
    NtxHeader h = o.idx->header();
    std::string path = o.path;
    o.idx->close();
    buildFile(path, h, o.key, o.cond, o.type);
    o.idx->open(path, dbf.shared(), dbf.readOnly());
    o.cur.valid = false;
}

void AreaImpl::touchOrders() {
    if (!wrote) return;
    for (auto& o : orders) o->idx->touch();
    wrote = false;
}

void AreaImpl::checkStale(Order& o) {
    const NtxHeader& h = o.idx->header();
    const bool countable = !h.unique && h.forExpr.empty() && o.idx->keyCount() >= 0;
    const bool interrupted = o.idx->interrupted();
    // Damage the root shows (or any page of a small index) is mended as
    // staleness is, where the table may be written; elsewhere it is the
    // caller's error.
    bool damaged = false;
    try {
        o.idx->checkRoot(!dbf.readOnly());
    } catch (const xb::XbError& e) {
        if (e.genCode != EG_CORRUPTION || dbf.readOnly()) throw;
        damaged = true;
    }
    // A change that failed part-way may have left keys out of reach: damage.
    auto failUnsound = [&] {
        os::failCode(EG_CORRUPTION, 0, "damaged index file (a change did not finish)", o.path);
    };
    if (o.idx->unsound()) {
        if (dbf.readOnly()) failUnsound();
        damaged = true;
    }
    // Our writers keep an index's time at or after its table's: a table
    // written later was written by a program that did not keep the index
    // (a key edited in place leaves the count as it was).
    struct timespec tableTime {};
    const bool overtaken = !dbf.readOnly() && dbf.modified(tableTime) && o.idx->olderThan(tableTime);
    if (!damaged && !overtaken && !interrupted && (!countable || o.idx->keyCount() == dbf.refreshCount())) return;
    // Others may be between an append and its index entry: judge only when
    // nobody can append.
    bool took = false;
    if (dbf.shared() && !fileLock) {
        if (!dbf.lock(os::kRecordBase + 1, os::kMaxRecords, false)) {
            if (damaged) {
                o.idx->checkRoot();  // still damaged: the error goes to the caller
                if (o.idx->unsound()) failUnsound();
            }
            return;
        }
        took = true;
    }
    try {
        o.idx->lockRead();
        int64_t kc = o.idx->keyCount();
        o.idx->unlockRead();
        if (!dbf.readOnly() && (damaged || (overtaken && o.idx->olderThan(tableTime)) ||
                                (countable && kc != dbf.refreshCount()) || o.idx->interrupted()))
            rebuild(o);
    } catch (...) {
        if (took) dbf.unlock(os::kRecordBase + 1, os::kMaxRecords);
        throw;
    }
    if (took) dbf.unlock(os::kRecordBase + 1, os::kMaxRecords);
    // The unlock above also released our own record locks in that range.
    if (took)
        for (int64_t r : locks) dbf.lock(os::kRecordBase + r, 1, false);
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

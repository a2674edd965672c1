// The work area within: records and their fields, keys, navigation over the orders.
#include "platform/dbe/area.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/dbe/area_helpers.h"
#include "platform/dbe/evaluator.h"
#include "platform/xbase/rtl.h"

namespace pyx::dbe {

using namespace areadetail;

namespace {

// Guards against relations that lead back to an area on the current path.
thread_local int tRelationDepth = 0;

}  // namespace

// ---- Helpers -----------------------------------------------------------------

void AreaImpl::requireUsed(const char* op) const {
    if (!isUsed) throw xb::XbError(EG_NOTABLE, "no table in use", op);
}

void AreaImpl::checkWritable(const char* op) {
    requireUsed(op);
    if (dbf.readOnly()) os::failCode(EG_READONLY, 0, "table is read-only", file, op);
    // At the end of the file there is no record to lock, so that position passes; an exclusive
    // table or a file lock makes record locks needless.
    if (dbf.shared() && !fileLock && !eof && !locks.count(recno))
        os::failCode(EG_UNLOCKED, OS_LOCKED, "record not locked", file, op);
}

KeyEval AreaImpl::compile(std::string_view text) {
    KeyEval k;
    k.text = std::string(text);
    std::string t = trim(text);
    if (t.empty()) return k;
    if (isIdent(t)) {
        auto it = byName.find(os::upper(t));
        // A bare field name is kept as a field number, which evalIn and keyOf read without running
        // an expression. A memo field is left out and goes through the compiler, since its record
        // bytes are only a block number.
        if (it != byName.end() && fields[size_t(it->second)].type != 'M') {
            k.field = it->second;
            return k;
        }
    }
    k.expr = compileExpr(t);
    return k;
}

xb::Value AreaImpl::evalIn(const KeyEval& k) {
    if (k.field >= 0) return fieldValue(k.field);
    if (!k.expr) return xb::Value();
    // Field names in the expression must resolve in this area, whichever area is current. The
    // guard and the Restore object undo both settings even when the evaluation throws, which also
    // lets one evaluation run inside another.
    Workspace::CurrentGuard g(ws, number);
    xb::FieldProvider* prev = xb::fieldProvider();
    xb::setFieldProvider(&ws);
    struct Restore {
        xb::FieldProvider* p;
        ~Restore() { xb::setFieldProvider(p); }
    } restore{prev};
    return evalExpr(k.expr);
}

xb::Value AreaImpl::fieldValue(int i) {
    const DbfField& f = fields[size_t(i)];
    const char* p = rec.data() + f.offset;
    switch (f.type) {
        case 'C': return xb::Value(p, size_t(f.width));
        case 'N':
        case 'F': {
            char buf[64];
            double fast;
            // The quick decoder takes the usual case. What it refuses goes to strtod, which needs
            // a terminated copy because fields lie side by side in the record with no zero byte
            // between them.
            if (f.width < int(sizeof buf) && decodeNumber(p, f.width, fast))
                return xb::Value::number(fast, f.width, f.dec);
            size_t n = std::min(size_t(f.width), sizeof buf - 1);
            std::memcpy(buf, p, n);
            buf[n] = 0;
            double v = std::strtod(buf, nullptr);
            return xb::Value::number(v, f.width, f.dec);
        }
        case 'D': return xb::Value(dateFromDtos(p));
        // Everything else, a blank included, reads as false.
        case 'L': return xb::Value(*p == 'T' || *p == 't' || *p == 'Y' || *p == 'y');
        case 'M': {
            char buf[16];
            size_t n = std::min(size_t(f.width), sizeof buf - 1);
            std::memcpy(buf, p, n);
            buf[n] = 0;
            // The field holds a block number as text: seven blanks and "123" give block 123, and
            // an all-blank field gives 0.
            uint32_t block = uint32_t(std::strtoul(buf, nullptr, 10));
            // Without a memo file reading yields an empty memo, while encodeField refuses to write
            // one.
            if (!dbf.hasMemo()) return xb::Value::memo("");
            return xb::Value::memo(dbf.memoRead(block));
        }
        default: return xb::Value(p, size_t(f.width));
    }
}

void AreaImpl::encodeField(int i, const xb::Value& v) {
    const DbfField& f = fields[size_t(i)];
    // Values are written into the record image only, and goCold takes it to the file later. A
    // memo's text is the exception: memoWrite gets it at once, and the image receives the block
    // number.
    char* p = rec.data() + f.offset;
    auto typeError = [&] {
        os::failCode(EG_DATATYPE, 0, "wrong type of value for field " + f.name, file, "FIELDPUT");
    };
    switch (f.type) {
        case 'C': {
            if (!v.isText()) typeError();
            const std::string& s = v.str();
            // Longer text is cut and shorter text padded: in a field of width 5, "ABC" is stored
            // with two blanks after it and "ABCDEFG" as "ABCDE".
            size_t n = std::min(s.size(), size_t(f.width));
            std::memcpy(p, s.data(), n);
            std::memset(p + n, ' ', size_t(f.width) - n);
            break;
        }
        case 'N':
        case 'F': {
            if (!v.isNum()) typeError();
            std::string s = xb::str(v.num(), f.width, f.dec);
            // The copy below takes exactly the field's width, so a text of another length must not
            // reach it; asterisks show that the number did not fit.
            if (s.size() != size_t(f.width)) s = std::string(size_t(f.width), '*');
            std::memcpy(p, s.data(), size_t(f.width));
            break;
        }
        case 'D': {
            if (!v.isDate()) typeError();
            std::memcpy(p, dateToDtos(v.date()).data(), 8);
            break;
        }
        case 'L':
            if (!v.isLogical()) typeError();
            *p = v.logical() ? 'T' : 'F';
            break;
        case 'M': {
            if (!v.isText()) typeError();
            if (!dbf.hasMemo()) os::failCode(EG_CORRUPTION, 0, "memo file missing", file, "FIELDPUT");
            char buf[16];
            std::memcpy(buf, p, 10);
            buf[10] = 0;
            uint32_t old = uint32_t(std::strtoul(buf, nullptr, 10));
            uint32_t block = dbf.memoWrite(old, v.str());
            // Block 0 is stored as blanks, which read back as 0.
            if (block == 0) {
                std::memset(p, ' ', 10);
            } else {
                char out[16];
                // Right-aligned in ten places; the largest 32-bit number has ten digits, so the
                // text always fits the field exactly.
                std::snprintf(out, sizeof out, "%10u", block);
                std::memcpy(p, out, 10);
            }
            break;
        }
        default: typeError();
    }
}

std::string AreaImpl::keyBytes(const xb::Value& v, const Order& o, bool forSeek) {
    const int ks = o.idx->keySize();
    std::string s;
    if (v.isText()) {
        s = v.str();
    } else if (v.isNum()) {
        s = numKey(v.num(), ks, o.idx->header().keyDec);
    } else if (v.isDate()) {
        s = dateToDtos(v.date());
    } else if (v.isLogical()) {
        s.assign(1, v.logical() ? 'T' : 'F');
    } else {
        os::failCode(EG_DATATYPE, 0, "invalid type of index key", o.path, forSeek ? "DBSEEK" : "ORDCREATE");
    }
    if (s.size() > size_t(ks)) s.resize(size_t(ks));
    // Only a stored key is padded. A sought one stays short and so matches as a prefix: "SM" finds
    // "SMITH", whereas "SM" filled up with blanks would not.
    if (!forSeek && s.size() < size_t(ks)) s.resize(size_t(ks), ' ');
    return s;
}

std::string AreaImpl::keyOf(Order& o) {
    if (o.key.field >= 0) {
        const DbfField& f = fields[size_t(o.key.field)];
        const int ks = o.idx->keySize();
        // The same test as in buildFile: a text or date field as wide as the key is copied byte
        // for byte, so the key compared here is the one that was stored.
        if ((f.type == 'C' || f.type == 'D') && f.width == ks) return std::string(rec.data() + f.offset, size_t(ks));
    }
    return keyBytes(evalIn(o.key), o, false);
}

bool AreaImpl::condOf(Order& o) {
    if (o.cond.empty()) return true;
    return evalIn(o.cond).logical();
}

bool AreaImpl::inScope(const Order& o, const std::string& key) const {
    // Both limits are inclusive, and only as many bytes are compared as the limit has: with a
    // bottom limit of "D", the key "DAVIS" is still inside.
    if (o.hasTop && o.idx->cmpPrefix(key.data(), o.topKey.data(), int(o.topKey.size())) < 0) return false;
    if (o.hasBottom && o.idx->cmpPrefix(key.data(), o.bottomKey.data(), int(o.bottomKey.size())) > 0) return false;
    return true;
}

bool AreaImpl::visible() {
    if (eof) return false;
    // The cheap tests come first, because the walks ask this for each record they reach and a
    // filter may have to move related areas.
    if (ws.settings.deleted && rec[0] == '*') return false;
    if (filter.empty()) return true;
    syncRelations();  // the filter may read the related areas
    return evalIn(filter).logical();
}

void AreaImpl::loadEof() {
    rec = blank;
    // One past the last record: with 10 records the end stands at 11, and a natural step back from
    // there reaches record 10.
    recno = dbf.count() + 1;
    eof = true;
}

void AreaImpl::load(int64_t r) {
    // The header is read again only for a record beyond the known count, which another user may
    // have appended; if it is still beyond, the area goes to the end.
    if (r >= 1 && r > dbf.count()) dbf.refreshCount();
    if (r < 1 || r > dbf.count()) {
        loadEof();
        return;
    }
    dbf.readRecord(r, rec.data());
    requireDeletionMark(r);
    recno = r;
    eof = false;
}

void AreaImpl::requireDeletionMark(int64_t r) const {
    // Every writer puts a blank or a star there: anything else is a record
    // a torn write or a bad disk left, whose fields would be read as data.
    if (rec[0] != ' ' && rec[0] != '*') [[unlikely]]
        os::failCode(EG_CORRUPTION, 0, "damaged record " + std::to_string(r) + " (no deletion mark)", file);
}

void AreaImpl::beforeChange() {
    // The old keys are taken once, before the first change. Taken again at a second change they
    // would come from the half-changed record, and goCold would look for entries the index does
    // not hold.
    if (hot) return;
    oldKeys.resize(orders.size());
    oldIn.resize(orders.size());
    // A new record has no entries yet, so there is nothing to remember; goCold then only inserts.
    if (!appended) {
        for (size_t i = 0; i < orders.size(); ++i) {
            oldIn[i] = condOf(*orders[i]);
            oldKeys[i] = oldIn[i] ? keyOf(*orders[i]) : std::string();
        }
    }
    hot = true;
}

void AreaImpl::goCold() {
    if (!hot) return;
    // Cleared before the work starts, so that a call coming back here while keys are evaluated
    // returns at once.
    hot = false;
    const bool wasAppended = appended;
    appended = false;
    wrote = true;
    headerTouch = true;
    const size_t n = orders.size();
    std::vector<std::string>& keys = newKeys;
    std::vector<char>& in = newIn;
    keys.resize(n);
    in.resize(n);
    // All new keys are worked out before anything is written: an expression that fails here leaves
    // the file and the indexes untouched.
    for (size_t i = 0; i < n; ++i) {
        in[i] = condOf(*orders[i]);
        if (in[i]) keys[i] = keyOf(*orders[i]);
    }
    // What oldIn holds after an append is left from an earlier change, so it counts only for a
    // record that existed before.
    auto oldHas = [&](size_t i) { return !wasAppended && i < oldIn.size() && oldIn[i]; };
    // A change from "JONES" to "SMITH" removes one entry and inserts another; a record that stays
    // in the order under the same key leaves that index alone.
    auto changed = [&](size_t i) { return !oldHas(i) || !in[i] || oldKeys[i] != keys[i]; };
    auto write = [&] {
        // The record goes before its entries. Readers depend on this order: confirmReached waits
        // for a writer in between, and checkBehind reads the key count before the table's.
        dbf.writeRecord(recno, rec.data());
        for (size_t i = 0; i < n; ++i) {
            if (!changed(i)) continue;
            Order& o = *orders[i];
            o.idx->beginWrite();
            try {
                if (oldHas(i)) o.idx->remove(oldKeys[i].data(), uint32_t(recno));
                if (in[i]) o.idx->insert(keys[i].data(), uint32_t(recno));
            } catch (...) {
                // A write begun on the index must be closed on failure too, and the error still
                // goes to the caller.
                o.idx->abortWrite();
                throw;
            }
            o.idx->endWrite();
        }
    };
    bool keysMove = false;
    for (size_t i = 0; i < n && !keysMove; ++i) keysMove = changed(i);
    // A record whose keys move too is one change on a server.
    if (keysMove)
        dbf.atomically(write);
    else
        write();
    for (size_t i = 0; i < n; ++i) {
        Order& o = *orders[i];
        // Each order's cursor follows the record to its new key, so the next step goes on from
        // where the record now stands. A record its condition leaves out has no entry to stand on.
        if (in[i]) {
            o.cur.key = keys[i];
            o.cur.recno = uint32_t(recno);
            o.cur.valid = true;
            o.cur.version = ~uint64_t(0);
        } else {
            o.cur.valid = false;
        }
    }
    // A shared table's record is in the file now; an exclusive one's appends
    // wait for the flush, which touches the orders after them.
    if (dbf.shared()) touchOrders();
}

bool AreaImpl::lockRecord(int64_t r) {
    // With the table exclusive or locked whole, no lock is asked of the file; the record is only
    // noted, and releaseRecordLocks makes the same distinction.
    if (!dbf.shared() || fileLock) {
        locks.insert(r);
        return true;
    }
    if (locks.count(r)) return true;
    if (!dbf.lock(os::kRecordBase + r, 1, false)) return false;
    locks.insert(r);
    return true;
}

void AreaImpl::releaseRecordLocks() {
    if (dbf.shared() && !fileLock)
        for (int64_t r : locks) dbf.unlock(os::kRecordBase + r, 1);
    locks.clear();
}

void AreaImpl::invalidateCursors() {
    for (auto& o : orders) o->cur.valid = false;
}

void AreaImpl::ensureCursor(Order& o) {
    // The cursor may stay when it stands on the current record, or when deliverMoved showed a
    // record from elsewhere. If record 40 was shown while the scan stood at record 12, heldFor is
    // 40 and heldAt 12, and the next step goes on from 12.
    if (o.cur.valid && (o.cur.recno == uint32_t(recno) || (o.heldFor == recno && o.cur.recno == o.heldAt))) return;
    o.heldFor = 0;
    // Otherwise the cursor is set from the record's own key, so it can be found in the index after
    // a change of order, a jump or a rebuild.
    o.cur.key = keyOf(o);
    o.cur.recno = uint32_t(recno);
    o.cur.valid = true;
    o.cur.version = ~uint64_t(0);
}

void AreaImpl::moveRelated() {
    // Relations may form a ring of areas; the depth limit ends the descent, and the destructor
    // counts back even when a child throws.
    if (tRelationDepth > 16) return;
    ++tRelationDepth;
    struct Down {
        ~Down() { --tRelationDepth; }
    } down;
    for (auto& rel : rels) {
        WorkArea* child = ws.findArea(rel.target);
        if (!child || !child->used() || rel.target == number) continue;
        AreaImpl& c = child->impl();
        // The child is about to leave its record, so its pending change is written first.
        c.goCold();
        if (eof) {
            c.loadEof();
            c.found = false;
            c.bof = false;
            c.invalidateCursors();
            c.syncRelations();
            continue;
        }
        // The key is evaluated in the parent, whose current record decides where the child goes.
        xb::Value k = evalIn(rel.key);
        if (c.ord()) {
            // An exact seek for the first match: without one the child ends up at its end of file
            // with found false.
            c.seekInternal(k, false, false);
        } else {
            // Without an order a number is taken as a record number: 25 loads record 25. A key of
            // another type sends the child to its end.
            if (k.isNum())
                c.load(int64_t(k.num()));
            else
                c.loadEof();
            c.found = !c.eof;
            c.bof = false;
            c.invalidateCursors();
            c.syncRelations();
        }
    }
}

// Walks from the cursor's entry to the first visible record in the scope.
bool AreaImpl::settle(Order& o, bool positioned, bool forward) {
    while (positioned) {
        // Entries come in key order, so the first one beyond the limit ends the walk.
        if (!inScope(o, o.cur.key)) return false;
        load(o.cur.recno);
        // The record must be the one the entry names.
        if (!keyHolds(o, o.cur.key) && !confirmReached(o)) {
            // When a writer has moved the entry, confirmReached leaves the cursor on the one after
            // it. Going forward that is already the next to look at, and another step would skip
            // it; going back, one step is still due.
            positioned = forward ? o.cur.valid : o.cur.valid && o.idx->prev(o.cur);
            continue;
        }
        if (visible()) return true;
        positioned = forward ? o.idx->next(o.cur) : o.idx->prev(o.cur);
    }
    return false;
}

void AreaImpl::checkBeside(Order& o, const char* key, int len) {
    // Sought again (only a seek that found nothing pays for it).
    NtxIndex::Cursor c;
    const bool landed = o.idx->seek(c, key, len, false);
    // Looks at the entry just before the place where the key would stand, or at the last one if
    // the key lies beyond them all. If its record does not hold that key, the index is damaged and
    // the failed seek proves nothing.
    if (!(landed ? o.idx->prev(c) : o.idx->last(c))) return;
    const std::string saveRec = rec;
    const int64_t saveNo = recno;
    const bool saveEof = eof;
    // confirmReached and the load work on the order's own cursor and the area's record, so the
    // neighbour is swapped in for the test. Afterwards cursor and record go back to what the seek
    // had reached.
    std::swap(o.cur, c);
    load(o.cur.recno);
    if (!keyHolds(o, o.cur.key)) (void)confirmReached(o);  // throws the damage
    std::swap(o.cur, c);
    rec = saveRec;
    recno = saveNo;
    eof = saveEof;
}

void AreaImpl::goTop() {
    goCold();
    found = false;
    bool ok = false;
    if (Order* o = ord()) {
        ok = onOrder(*o, [&] {
            ReadGuard g(*o->idx);
            // A top limit is sought rather than walked to: the scan starts at the first key not
            // below it, and settle moves on over hidden records.
            bool pos = o->hasTop ? o->idx->seek(o->cur, o->topKey.data(), int(o->topKey.size()), false)
                                 : o->idx->first(o->cur);
            checkBehind(*o);
            return settle(*o, pos, true);
        });
    } else {
        dbf.refreshCount();
        for (int64_t r = 1; r <= dbf.count(); ++r) {
            load(r);
            if (visible()) {
                ok = true;
                break;
            }
        }
    }
    if (!ok) {
        loadEof();
        invalidateCursors();
    }
    // With no visible record at all, the start and the end of the file are both reported.
    bof = !ok;
    syncRelations();
}

void AreaImpl::goBottom() {
    goCold();
    found = false;
    bool ok = false;
    if (Order* o = ord()) {
        ok = onOrder(*o, [&] {
            ReadGuard g(*o->idx);
            bool pos;
            if (o->hasBottom) {
                // The last argument places the cursor behind all keys that begin with the limit,
                // so one step back gives the last of them. If nothing lies behind, the last entry
                // of the index is that place.
                pos = o->idx->seek(o->cur, o->bottomKey.data(), int(o->bottomKey.size()), true);
                pos = pos ? o->idx->prev(o->cur) : o->idx->last(o->cur);
            } else {
                pos = o->idx->last(o->cur);
            }
            checkBehind(*o);
            return settle(*o, pos, false);
        });
    } else {
        dbf.refreshCount();
        for (int64_t r = dbf.count(); r >= 1; --r) {
            load(r);
            if (visible()) {
                ok = true;
                break;
            }
        }
    }
    if (!ok) {
        loadEof();
        invalidateCursors();
    }
    bof = !ok;
    syncRelations();
}

// One visible record forward or back; false (position unchanged) at the end.
constexpr int kAhead = 8;

bool AreaImpl::stepIndex(Order& o, bool forward) {
    const int64_t from = recno;
    bool again = false;
    return onOrder(o, [&] {
        // Repeated after a rebuild (here, or by the walk's common step just
        // before): from the record the step started at.
        const uint32_t met = std::exchange(o.met, 0);
        if (again) {
            load(from);
            o.cur.valid = false;
        }
        again = true;
        ReadGuard g(*o.idx);
        // A record whose wrong entry caused the rebuild may now lie on the side the scan has
        // already passed; it is shown here, or it would be missed.
        if (met && deliverMoved(o, met, from, forward)) return true;
        ensureCursor(o);
        bool pos = forward ? o.idx->next(o.cur) : o.idx->prev(o.cur);
        // In key order the records lie all over the table: ask for one a few steps ahead.
        if (pos) dbf.prefetch(o.idx->recnoAhead(o.cur, forward ? kAhead : -kAhead));
        if (settle(o, pos, forward)) return true;
        // A step back that finds nothing puts the starting record back; a forward one leaves the
        // record that settle loaded last.
        if (!forward) {
            load(from);
            o.cur.valid = false;
        }
        return false;
    });
}

bool AreaImpl::deliverMoved(Order& o, uint32_t met, int64_t from, bool forward) {
    // The step started at this record, so it has already been shown.
    if (int64_t(met) == from) return false;
    ensureCursor(o);
    const NtxIndex::Cursor at = o.cur;
    load(int64_t(met));
    bool behind = false;
    if (!eof && condOf(o)) {
        const std::string key = keyOf(o);
        int c = o.idx->cmpPrefix(key.data(), at.key.data(), int(key.size()));
        // Equal keys are ranked by record number: record 40 comes after record 12 under the same
        // key, so a forward scan standing at 12 still has it ahead.
        if (c == 0) c = met < at.recno ? -1 : 1;
        // A forward scan standing at "M" shows the record now if its key is "C"; with "T" it lies
        // ahead and is met in its turn.
        behind = (forward ? c < 0 : c > 0) && inScope(o, key) && visible();
    }
    if (!behind) {
        load(from);
        o.cur = at;
        return false;
    }
    // Where the scan stands stays where it stood: the next step goes on
    // from there, so that nothing is met twice.
    o.cur = at;
    o.heldFor = int64_t(met);
    o.heldAt = at.recno;
    return true;
}

bool AreaImpl::nextOrdered() {
    // The quick step within one index page, for scans with nothing pending, no filter and no
    // relations. False means that the caller must take the full step; true means that the step is
    // done, even if it ended at the end of the file.
    if (hot || eof || focus == 0 || !filter.empty() || !rels.empty()) return false;
    Order& o = *orders[size_t(focus) - 1];
    if (!o.cur.valid || o.cur.recno != uint32_t(recno)) return false;
    uint32_t ahead = 0;
    const int64_t from = recno;
    if (!o.idx->nextInLeaf(o.cur, kAhead, ahead)) return false;
    if (ahead) dbf.prefetch(ahead);
    const int64_t r = o.cur.recno;
    // With no scope limits and a record within the known count, the record is read directly; other
    // cases go to settle below.
    if (!o.hasTop && !o.hasBottom && r >= 1 && r <= dbf.count()) {
        dbf.readRecordWide(r, rec.data());
        requireDeletionMark(r);
        recno = r;
        // The record must be the one the entry names; else the full step
        // looks again from the record before.
        if (!keyHolds(o, o.cur.key)) {
            // The area returns to the starting record with no valid cursor, so the full step finds
            // its place in the index afresh and examines this entry with its retries.
            load(from);
            o.cur.valid = false;
            return false;
        }
        found = false;
        bof = false;
        if (!ws.settings.deleted || rec[0] != '*') return true;
    }
    found = false;
    bof = false;
    // Out of the scope, hidden or beyond the known records: on from this entry.
    bool ok;
    try {
        ReadGuard g(*o.idx);
        // The cursor already stands on the entry to examine, so settle starts with it instead of
        // stepping first.
        ok = settle(o, true, true);
    } catch (const xb::XbError& e) {
        load(from);
        o.cur.valid = false;
        // The starting record is back in place before the rebuild, and met keeps the record that
        // revealed the damage, so stepIndex can repeat the step and still show that record.
        if (!mendOrder(o, e, 0)) throw;
        return false;  // the full step goes on over the rebuilt index
    }
    if (!ok) {
        loadEof();
        invalidateCursors();
    }
    return true;
}

bool AreaImpl::stepNatural(bool forward) {
    const int64_t from = recno;
    for (int64_t r = forward ? recno + 1 : recno - 1; r >= 1; r += forward ? 1 : -1) {
        // Records are only ever added while the table is shared: the header
        // is read again only at the end of the records known so far.
        if (r > dbf.count() && r > dbf.refreshCount()) break;
        load(r);
        if (visible()) return true;
    }
    // Going back past record 1 leaves the user on the record he started from.
    if (!forward) load(from);
    return false;
}

bool AreaImpl::seekInternal(const xb::Value& key, bool soft, bool last) {
    goCold();
    Order* o = ord();
    if (!o) throw xb::XbError(EG_NOORDER, "no controlling order", "DBSEEK");
    std::string kb = keyBytes(key, *o, true);
    const int len = int(kb.size());
    bool ok = false;
    bool match = false;
    onOrder(*o, [&] {
        // The body may run a second time after a rebuild, so results of the first run must not
        // survive.
        ok = match = false;
        ReadGuard g(*o->idx);
        bool pos;
        if (last) {
            pos = o->idx->seek(o->cur, kb.data(), len, true);
            pos = pos ? o->idx->prev(o->cur) : o->idx->last(o->cur);
            checkBehind(*o);
            // The walk back starts only from an entry that matches. Hidden records may then lead
            // it to a smaller key, so the match is tested again after settle.
            if (pos && o->idx->cmpPrefix(o->cur.key.data(), kb.data(), len) == 0) {
                ok = settle(*o, pos, false);
                match = ok && o->idx->cmpPrefix(o->cur.key.data(), kb.data(), len) == 0;
            }
        }
        // Also reached when a search for the last match found none: the forward seek then supplies
        // the position a soft seek needs.
        if (!match) {
            pos = o->idx->seek(o->cur, kb.data(), len, false);
            checkBehind(*o);
            ok = settle(*o, pos, true);
            match = ok && o->idx->cmpPrefix(o->cur.key.data(), kb.data(), len) == 0;
            if (!match) checkBeside(*o, kb.data(), len);
        }
        return ok;
    });
    found = match;
    bof = false;
    // With keys "SL" and "SN", a seek for "SM" stops at "SN" without a match: a soft seek stays
    // there with found false, another goes to the end of the file.
    if (!match && !(soft && ok)) {
        loadEof();
        invalidateCursors();
    }
    syncRelations();
    return found;
}

}  // namespace pyx::dbe

#include "platform/dbe/area.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/dbe/evaluator.h"
#include "platform/xbase/rtl.h"

namespace pyx::dbe {

namespace {

std::string trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return std::string(s.substr(a, b - a));
}

bool isIdent(std::string_view s) {
    if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// A number as an index key: fixed width, zero-filled, negatives with their
// digits complemented behind a ',' so that they sort below every positive.
std::string numKey(double v, int ks, int dec) {
    std::string s = xb::str(std::fabs(v), ks, dec);
    if (int(s.size()) != ks) s.resize(size_t(ks), ' ');
    for (char& c : s)
        if (c == ' ') c = '0';
    if (v < 0) {
        for (char& c : s)
            if (c >= '0' && c <= '9') c = char('0' + ('9' - c));
        s[0] = ',';
    }
    return s;
}

// The usual text of a number field (blanks, an optional minus, at most 15
// digits with an optional point, blanks) read exactly as strtod reads it: the
// digits as an integer over a power of ten, both exact, one rounding. false:
// anything else, left to strtod.
bool decodeNumber(const char* p, int w, double& out) {
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    int i = 0;
    while (i < w && p[i] == ' ') ++i;
    const bool neg = i < w && p[i] == '-';
    if (neg) ++i;
    uint64_t m = 0;
    int digits = 0, dec = 0;
    bool dot = false;
    for (; i < w; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            if (++digits > 15) return false;
            m = m * 10 + uint64_t(c - '0');
            if (dot) ++dec;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            break;
        }
    }
    while (i < w && p[i] == ' ') ++i;
    if (i != w) return false;
    if (digits == 0) {
        if (neg || dot) return false;
        out = 0;  // a blank field
        return true;
    }
    const double v = double(m) / kPow10[dec];
    out = neg ? -v : v;
    return true;
}

// Guards against relations that lead back to an area on the current path.
thread_local int tRelationDepth = 0;

struct ReadGuard {
    explicit ReadGuard(OrderFile& i) : idx(i) { idx.beginRead(); }
    ~ReadGuard() { idx.endRead(); }
    OrderFile& idx;
};

}  // namespace

// ---- Helpers -----------------------------------------------------------------

void AreaImpl::requireUsed(const char* op) const {
    if (!isUsed) throw xb::XbError(EG_NOTABLE, "no table in use", op);
}

void AreaImpl::checkWritable(const char* op) {
    requireUsed(op);
    if (dbf.readOnly()) os::failCode(EG_READONLY, 0, "table is read-only", file, op);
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
            if (f.width < int(sizeof buf) && decodeNumber(p, f.width, fast))
                return xb::Value::number(fast, f.width, f.dec);
            size_t n = std::min(size_t(f.width), sizeof buf - 1);
            std::memcpy(buf, p, n);
            buf[n] = 0;
            double v = std::strtod(buf, nullptr);
            return xb::Value::number(v, f.width, f.dec);
        }
        case 'D': return xb::Value(dateFromDtos(p));
        case 'L': return xb::Value(*p == 'T' || *p == 't' || *p == 'Y' || *p == 'y');
        case 'M': {
            char buf[16];
            size_t n = std::min(size_t(f.width), sizeof buf - 1);
            std::memcpy(buf, p, n);
            buf[n] = 0;
            uint32_t block = uint32_t(std::strtoul(buf, nullptr, 10));
            if (!dbf.hasMemo()) return xb::Value::memo("");
            return xb::Value::memo(dbf.memoRead(block));
        }
        default: return xb::Value(p, size_t(f.width));
    }
}

void AreaImpl::encodeField(int i, const xb::Value& v) {
    const DbfField& f = fields[size_t(i)];
    char* p = rec.data() + f.offset;
    auto typeError = [&] {
        os::failCode(EG_DATATYPE, 0, "wrong type of value for field " + f.name, file, "FIELDPUT");
    };
    switch (f.type) {
        case 'C': {
            if (!v.isText()) typeError();
            const std::string& s = v.str();
            size_t n = std::min(s.size(), size_t(f.width));
            std::memcpy(p, s.data(), n);
            std::memset(p + n, ' ', size_t(f.width) - n);
            break;
        }
        case 'N':
        case 'F': {
            if (!v.isNum()) typeError();
            std::string s = xb::str(v.num(), f.width, f.dec);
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
            if (block == 0) {
                std::memset(p, ' ', 10);
            } else {
                char out[16];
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
        s = v.logical() ? "T" : "F";
    } else {
        os::failCode(EG_DATATYPE, 0, "invalid type of index key", o.path, forSeek ? "DBSEEK" : "ORDCREATE");
    }
    if (s.size() > size_t(ks)) s.resize(size_t(ks));
    if (!forSeek && s.size() < size_t(ks)) s.resize(size_t(ks), ' ');
    return s;
}

std::string AreaImpl::keyOf(Order& o) {
    if (o.key.field >= 0) {
        const DbfField& f = fields[size_t(o.key.field)];
        const int ks = o.idx->keySize();
        if ((f.type == 'C' || f.type == 'D') && f.width == ks) return std::string(rec.data() + f.offset, size_t(ks));
    }
    return keyBytes(evalIn(o.key), o, false);
}

bool AreaImpl::condOf(Order& o) {
    if (o.cond.empty()) return true;
    return evalIn(o.cond).logical();
}

bool AreaImpl::inScope(const Order& o, const std::string& key) const {
    if (o.hasTop && o.idx->cmpPrefix(key.data(), o.topKey.data(), int(o.topKey.size())) < 0) return false;
    if (o.hasBottom && o.idx->cmpPrefix(key.data(), o.bottomKey.data(), int(o.bottomKey.size())) > 0) return false;
    return true;
}

bool AreaImpl::visible() {
    if (eof) return false;
    if (ws.settings.deleted && rec[0] == '*') return false;
    if (filter.empty()) return true;
    syncRelations();  // the filter may read the related areas
    return evalIn(filter).logical();
}

void AreaImpl::loadEof() {
    rec = blank;
    recno = dbf.count() + 1;
    eof = true;
}

void AreaImpl::load(int64_t r) {
    if (r >= 1 && r > dbf.count()) dbf.refreshCount();
    if (r < 1 || r > dbf.count()) {
        loadEof();
        return;
    }
    dbf.readRecord(r, rec.data());
    recno = r;
    eof = false;
}

void AreaImpl::beforeChange() {
    if (hot) return;
    oldKeys.resize(orders.size());
    oldIn.resize(orders.size());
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
    hot = false;
    const bool wasAppended = appended;
    appended = false;
    wrote = true;
    const size_t n = orders.size();
    std::vector<std::string>& keys = newKeys;
    std::vector<char>& in = newIn;
    keys.resize(n);
    in.resize(n);
    for (size_t i = 0; i < n; ++i) {
        in[i] = condOf(*orders[i]);
        if (in[i]) keys[i] = keyOf(*orders[i]);
    }
    auto oldHas = [&](size_t i) { return !wasAppended && i < oldIn.size() && oldIn[i]; };
    auto changed = [&](size_t i) { return !oldHas(i) || !in[i] || oldKeys[i] != keys[i]; };
    auto write = [&] {
        dbf.writeRecord(recno, rec.data());
        for (size_t i = 0; i < n; ++i) {
            if (!changed(i)) continue;
            Order& o = *orders[i];
            o.idx->beginWrite();
            try {
                if (oldHas(i)) o.idx->remove(oldKeys[i].data(), uint32_t(recno));
                if (in[i]) o.idx->insert(keys[i].data(), uint32_t(recno));
            } catch (...) {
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
    if (o.cur.valid && o.cur.recno == uint32_t(recno)) return;
    o.cur.key = keyOf(o);
    o.cur.recno = uint32_t(recno);
    o.cur.valid = true;
    o.cur.version = ~uint64_t(0);
}

void AreaImpl::moveRelated() {
    if (tRelationDepth > 16) return;
    ++tRelationDepth;
    struct Down {
        ~Down() { --tRelationDepth; }
    } down;
    for (auto& rel : rels) {
        WorkArea* child = ws.findArea(rel.target);
        if (!child || !child->used() || rel.target == number) continue;
        AreaImpl& c = child->impl();
        c.goCold();
        if (eof) {
            c.loadEof();
            c.found = false;
            c.bof = false;
            c.invalidateCursors();
            c.syncRelations();
            continue;
        }
        xb::Value k = evalIn(rel.key);
        if (c.ord()) {
            c.seekInternal(k, false, false);
        } else {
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
        if (!inScope(o, o.cur.key)) return false;
        load(o.cur.recno);
        if (visible()) return true;
        positioned = forward ? o.idx->next(o.cur) : o.idx->prev(o.cur);
    }
    return false;
}

void AreaImpl::goTop() {
    goCold();
    found = false;
    bool ok = false;
    if (Order* o = ord()) {
        ReadGuard g(*o->idx);
        bool pos = o->hasTop ? o->idx->seek(o->cur, o->topKey.data(), int(o->topKey.size()), false)
                             : o->idx->first(o->cur);
        ok = settle(*o, pos, true);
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
    bof = !ok;
    syncRelations();
}

void AreaImpl::goBottom() {
    goCold();
    found = false;
    bool ok = false;
    if (Order* o = ord()) {
        ReadGuard g(*o->idx);
        bool pos;
        if (o->hasBottom) {
            pos = o->idx->seek(o->cur, o->bottomKey.data(), int(o->bottomKey.size()), true);
            pos = pos ? o->idx->prev(o->cur) : o->idx->last(o->cur);
        } else {
            pos = o->idx->last(o->cur);
        }
        ok = settle(*o, pos, false);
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
    ReadGuard g(*o.idx);
    ensureCursor(o);
    const int64_t from = recno;
    bool pos = forward ? o.idx->next(o.cur) : o.idx->prev(o.cur);
    // In key order the records lie all over the table: ask for one a few steps ahead.
    if (pos) dbf.prefetch(o.idx->recnoAhead(o.cur, forward ? kAhead : -kAhead));
    if (settle(o, pos, forward)) return true;
    if (!forward) {
        load(from);
        o.cur.valid = false;
    }
    return false;
}

bool AreaImpl::nextOrdered() {
    if (hot || eof || focus == 0 || !filter.empty() || !rels.empty()) return false;
    Order& o = *orders[size_t(focus) - 1];
    if (!o.cur.valid || o.cur.recno != uint32_t(recno)) return false;
    uint32_t ahead = 0;
    if (!o.idx->nextInLeaf(o.cur, kAhead, ahead)) return false;
    found = false;
    bof = false;
    if (ahead) dbf.prefetch(ahead);
    const int64_t r = o.cur.recno;
    if (!o.hasTop && !o.hasBottom && r >= 1 && r <= dbf.count()) {
        dbf.readRecordWide(r, rec.data());
        recno = r;
        if (!ws.settings.deleted || rec[0] != '*') return true;
    }
    // Out of the scope, hidden or beyond the known records: on from this entry.
    ReadGuard g(*o.idx);
    if (!settle(o, true, true)) {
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
    {
        ReadGuard g(*o->idx);
        bool pos;
        if (last) {
            pos = o->idx->seek(o->cur, kb.data(), len, true);
            pos = pos ? o->idx->prev(o->cur) : o->idx->last(o->cur);
            if (pos && o->idx->cmpPrefix(o->cur.key.data(), kb.data(), len) == 0) {
                ok = settle(*o, pos, false);
                match = ok && o->idx->cmpPrefix(o->cur.key.data(), kb.data(), len) == 0;
            }
        }
        if (!match) {
            pos = o->idx->seek(o->cur, kb.data(), len, false);
            ok = settle(*o, pos, true);
            match = ok && o->idx->cmpPrefix(o->cur.key.data(), kb.data(), len) == 0;
        }
    }
    found = match;
    bof = false;
    if (!match && !(soft && ok)) {
        loadEof();
        invalidateCursors();
    }
    syncRelations();
    return found;
}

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
            else if (v.isLogical()) s = v.logical() ? "T" : "F";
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

// ---- WorkArea ------------------------------------------------------------------

WorkArea::WorkArea(Workspace& ws, int number) : d_(std::make_unique<AreaImpl>(ws, number)) {}

WorkArea::~WorkArea() {
    try {
        close();
    } catch (...) {
    }
}

int WorkArea::number() const { return d_->number; }
bool WorkArea::used() const { return d_->isUsed; }
const std::string& WorkArea::alias() const { return d_->alias; }
const std::string& WorkArea::fileName() const { return d_->file; }
bool WorkArea::neterr() const { return d_->neterr; }
bool WorkArea::shared() const { return d_->isUsed && d_->dbf.shared(); }
bool WorkArea::readOnly() const { return d_->isUsed && d_->dbf.readOnly(); }
void WorkArea::setTemporary(bool on) { d_->temporary = on; }

void WorkArea::open(std::string_view fileArg, std::string_view aliasArg, bool shared, bool readOnly) {
    close();
    AreaImpl& a = *d_;
    a.neterr = false;
    std::string path = os::slashes(fileArg);
    while (!path.empty() && path.back() == ' ') path.pop_back();
    if (path.empty()) throw xb::XbError(xb::EG_ARG, "no file name", "DBUSEAREA");
    if (!os::hasExtension(path)) path += ".DBF";
    path = resolveFile(path);
    std::string alias = os::upper(trim(aliasArg));
    if (alias.empty()) alias = os::upper(os::baseName(path));
    if (WorkArea* other = a.ws.findAlias(alias); other && other != this)
        throw xb::XbError(EG_DUPALIAS, "alias already in use: " + alias, "DBUSEAREA");
    if (!a.dbf.open(path, shared, readOnly)) {
        a.neterr = true;
        return;
    }
    a.file = path;
    a.alias = alias;
    a.fields = a.dbf.fields();
    a.structure.clear();
    a.byName.clear();
    for (size_t i = 0; i < a.fields.size(); ++i) {
        const DbfField& f = a.fields[i];
        a.structure.push_back(FieldSpec{f.name, f.type, f.width, f.dec});
        a.byName.emplace(f.name, int(i));
    }
    a.blank.assign(size_t(a.dbf.recLen()) + AreaImpl::kRecordSlack, ' ');
    a.rec = a.blank;
    a.isUsed = true;
    a.recno = 0;
    a.hot = a.appended = a.wrote = false;
    a.goTop();
}

void WorkArea::close() {
    AreaImpl& a = *d_;
    if (!a.isUsed) return;
    std::exception_ptr err;
    try {
        a.goCold();
    } catch (...) {
        err = std::current_exception();
    }
    a.hot = false;
    // The table's last bytes first, then the orders marked as kept.
    if (a.wrote) {
        try {
            a.dbf.flush();
            a.touchOrders();
        } catch (...) {
            if (!err) err = std::current_exception();
        }
    }
    try {
        a.releaseRecordLocks();
        if (a.fileLock && a.dbf.shared()) a.dbf.unlock(os::kRecordBase + 1, os::kMaxRecords);
        a.fileLock = false;
        a.closeOrders();
    } catch (...) {
        if (!err) err = std::current_exception();
    }
    std::string memoPath = a.dbf.hasMemo() ? a.dbf.memoPath() : std::string();
    try {
        a.dbf.close();
    } catch (...) {
        if (!err) err = std::current_exception();
    }
    if (a.temporary) {
        ::unlink(a.file.c_str());
        if (!memoPath.empty()) ::unlink(memoPath.c_str());
        for (auto& f : a.ownFiles) ::unlink(f.c_str());
    }
    a.ownFiles.clear();
    a.temporary = false;
    a.isUsed = false;
    a.alias.clear();
    a.file.clear();
    a.rels.clear();
    a.filter = KeyEval{};
    a.locateCond = nullptr;
    a.condSet = false;
    a.eof = a.bof = true;
    a.found = false;
    a.recno = 0;
    // Relations of other areas into this one end with it.
    for (WorkArea* w : a.ws.usedAreas()) {
        auto& r = w->impl().rels;
        r.erase(std::remove_if(r.begin(), r.end(), [&](const Relation& x) { return x.target == a.number; }), r.end());
    }
    if (err) std::rethrow_exception(err);
}

const Structure& WorkArea::structure() const { return d_->structure; }
int WorkArea::fieldCount() const { return int(d_->fields.size()); }

int WorkArea::fieldPos(std::string_view name) const {
    auto it = d_->byName.find(os::upper(trim(name)));
    return it == d_->byName.end() ? 0 : it->second + 1;
}

std::string WorkArea::fieldName(int pos) const {
    if (pos < 1 || pos > fieldCount()) return {};
    return d_->fields[size_t(pos) - 1].name;
}

xb::Value WorkArea::get(int pos) {
    d_->requireUsed("FIELDGET");
    if (pos < 1 || pos > fieldCount()) throw xb::XbError(xb::EG_BOUND, "no field at that position", "FIELDGET");
    return d_->field(pos - 1);
}

void WorkArea::put(int pos, const xb::Value& v) {
    AreaImpl& a = *d_;
    a.checkWritable("FIELDPUT");
    if (pos < 1 || pos > fieldCount()) throw xb::XbError(xb::EG_BOUND, "no field at that position", "FIELDPUT");
    if (a.eof) return;
    a.beforeChange();
    a.encodeField(pos - 1, v);
}

xb::Value WorkArea::get(std::string_view name) {
    int p = fieldPos(name);
    if (!p) throw xb::XbError(xb::EG_NOVAR, "no field " + std::string(name), "FIELDGET");
    return get(p);
}

void WorkArea::put(std::string_view name, const xb::Value& v) {
    int p = fieldPos(name);
    if (!p) throw xb::XbError(xb::EG_NOVAR, "no field " + std::string(name), "FIELDPUT");
    put(p, v);
}

std::vector<xb::Value> WorkArea::record() {
    std::vector<xb::Value> out;
    for (int i = 1; i <= fieldCount(); ++i) out.push_back(get(i));
    return out;
}

int64_t WorkArea::recNo() const { return d_->isUsed ? d_->recno : 0; }

int64_t WorkArea::lastRec() {
    if (!d_->isUsed) return 0;
    return d_->dbf.refreshCount();
}

bool WorkArea::eof() const { return !d_->isUsed || d_->eof; }
bool WorkArea::bof() const { return !d_->isUsed || d_->bof; }
bool WorkArea::found() const { return d_->isUsed && d_->found; }
bool WorkArea::deleted() const { return d_->isUsed && !d_->eof && d_->rec[0] == '*'; }

void WorkArea::goTo(int64_t recno) {
    AreaImpl& a = *d_;
    a.requireUsed("DBGOTO");
    a.goCold();
    a.load(recno);
    a.bof = false;
    a.found = false;
    a.invalidateCursors();
    a.syncRelations();
}

void WorkArea::goTop() {
    d_->requireUsed("DBGOTOP");
    d_->goTop();
}

void WorkArea::goBottom() {
    d_->requireUsed("DBGOBOTTOM");
    d_->goBottom();
}

void WorkArea::skip(int64_t n) {
    AreaImpl& a = *d_;
    a.requireUsed("DBSKIP");
    a.goCold();
    a.found = false;
    Order* o = a.ord();
    if (n == 0) {
        if (!a.eof) a.load(a.recno);
        a.syncRelations();
        return;
    }
    a.bof = false;
    if (n > 0) {
        if (a.eof) {
            a.syncRelations();
            return;
        }
        for (int64_t i = 0; i < n; ++i) {
            bool ok = o ? a.stepIndex(*o, true) : a.stepNatural(true);
            if (!ok) {
                a.loadEof();
                a.invalidateCursors();
                break;
            }
        }
    } else {
        if (a.eof) {
            a.goBottom();
            if (a.eof) {
                a.bof = true;
                return;
            }
            ++n;
        }
        for (int64_t i = 0; i > n; --i) {
            bool ok = o ? a.stepIndex(*o, false) : a.stepNatural(false);
            if (!ok) {
                a.bof = true;
                break;
            }
        }
    }
    a.syncRelations();
}

int64_t WorkArea::skipper(int64_t n) {
    d_->requireUsed("DBSKIPPER");
    int64_t moved = 0;
    if (n == 0) {
        skip(0);
    } else if (n > 0) {
        while (moved < n) {
            skip(1);
            if (eof()) {
                skip(-1);
                break;
            }
            ++moved;
        }
    } else {
        while (moved > n) {
            skip(-1);
            if (bof()) break;
            --moved;
        }
    }
    return moved;
}

bool WorkArea::seek(const xb::Value& key, std::optional<bool> soft, bool last) {
    AreaImpl& a = *d_;
    a.requireUsed("DBSEEK");
    return a.seekInternal(key, soft.value_or(a.ws.settings.softSeek), last);
}

int64_t WorkArea::keyCount() {
    AreaImpl& a = *d_;
    if (!a.isUsed) return 0;
    a.goCold();
    Order* o = a.ord();
    if (!o) return a.dbf.refreshCount();
    ReadGuard g(*o->idx);
    NtxIndex::Cursor c;
    bool pos = o->hasTop ? o->idx->seek(c, o->topKey.data(), int(o->topKey.size()), false) : o->idx->first(c);
    int64_t n = 0;
    while (pos && a.inScope(*o, c.key)) {
        ++n;
        pos = o->idx->next(c);
    }
    return n;
}

int64_t WorkArea::keyNo() {
    AreaImpl& a = *d_;
    if (!a.isUsed || a.eof) return 0;
    a.goCold();
    Order* o = a.ord();
    if (!o) return a.recno;
    ReadGuard g(*o->idx);
    std::string key = a.keyOf(*o);
    NtxIndex::Cursor c;
    bool pos = o->hasTop ? o->idx->seek(c, o->topKey.data(), int(o->topKey.size()), false) : o->idx->first(c);
    int64_t n = 0;
    while (pos && a.inScope(*o, c.key)) {
        ++n;
        if (c.recno == uint32_t(a.recno) && c.key == key) return n;
        pos = o->idx->next(c);
    }
    return 0;
}

double WorkArea::position() {
    AreaImpl& a = *d_;
    if (!a.isUsed) return 0;
    if (a.eof) return 100;
    int64_t count = keyCount();
    if (count <= 1) return 0;
    int64_t no = keyNo();
    if (no <= 0) return 0;
    return double(no - 1) * 100.0 / double(count - 1);
}

void WorkArea::goPosition(double percent) {
    AreaImpl& a = *d_;
    a.requireUsed("DBGOPOSITION");
    a.goCold();
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    int64_t count = keyCount();
    if (count == 0) {
        goTop();
        return;
    }
    int64_t target = int64_t(std::llround(percent / 100.0 * double(count - 1)));
    Order* o = a.ord();
    if (!o) {
        a.load(target + 1);
        a.bof = false;
        a.found = false;
        if (!a.visible()) skip(1);
        else a.syncRelations();
        return;
    }
    bool ok;
    {
        ReadGuard g(*o->idx);
        bool pos = o->hasTop ? o->idx->seek(o->cur, o->topKey.data(), int(o->topKey.size()), false)
                             : o->idx->first(o->cur);
        for (int64_t i = 0; i < target && pos; ++i) pos = o->idx->next(o->cur);
        ok = a.settle(*o, pos, true);
    }
    a.found = false;
    a.bof = false;
    if (!ok) {
        goBottom();
        return;
    }
    a.syncRelations();
}

// ---- Changes ---------------------------------------------------------------------

void WorkArea::append(bool releaseLocks) {
    AreaImpl& a = *d_;
    a.requireUsed("DBAPPEND");
    a.goCold();
    if (a.dbf.readOnly()) os::failCode(EG_READONLY, 0, "table is read-only", a.file, "DBAPPEND");
    a.neterr = false;
    if (releaseLocks && !a.fileLock) a.releaseRecordLocks();
    int64_t r = a.dbf.append(a.blank.data(), [&](int64_t n) { return a.lockRecord(n); });
    if (r == 0) {
        a.neterr = true;
        return;
    }
    if (!a.dbf.shared() || a.fileLock) a.locks.insert(r);
    a.rec = a.blank;
    a.recno = r;
    a.eof = a.bof = a.found = false;
    a.appended = true;
    a.hot = false;
    a.beforeChange();
    a.invalidateCursors();
    a.syncRelations();
}

void WorkArea::commit() {
    AreaImpl& a = *d_;
    if (!a.isUsed) return;
    a.goCold();
    os::SyncBatch files;
    a.dbf.syncInto(files);
    a.touchOrders();
    for (auto& o : a.orders) o->idx->syncInto(files);
    files.run();
}

void WorkArea::del() {
    AreaImpl& a = *d_;
    a.checkWritable("DBDELETE");
    if (a.eof) return;
    a.beforeChange();
    a.rec[0] = '*';
}

void WorkArea::recall() {
    AreaImpl& a = *d_;
    a.checkWritable("DBRECALL");
    if (a.eof) return;
    a.beforeChange();
    a.rec[0] = ' ';
}

void WorkArea::pack() {
    AreaImpl& a = *d_;
    a.requireUsed("DBPACK");
    if (a.dbf.shared()) os::failCode(xb::EG_SHARED, OS_SHARING, "exclusive use required", a.file, "DBPACK");
    if (a.dbf.readOnly()) os::failCode(EG_READONLY, 0, "table is read-only", a.file, "DBPACK");
    a.goCold();
    a.dbf.packToNewFile();
    a.locks.clear();
    a.fileLock = false;  // locks went with the old file
    for (auto& o : a.orders) a.rebuild(*o);
    a.goTop();
}

void WorkArea::zap() {
    AreaImpl& a = *d_;
    a.requireUsed("DBZAP");
    if (a.dbf.shared()) os::failCode(xb::EG_SHARED, OS_SHARING, "exclusive use required", a.file, "DBZAP");
    if (a.dbf.readOnly()) os::failCode(EG_READONLY, 0, "table is read-only", a.file, "DBZAP");
    a.hot = false;
    a.appended = false;
    a.dbf.truncate(0);
    if (a.dbf.hasMemo()) a.dbf.memoReset();
    a.locks.clear();
    for (auto& o : a.orders) a.rebuild(*o);
    a.goTop();
}

xb::Date WorkArea::lastUpdate() {
    if (!d_->isUsed) return {};
    d_->goCold();
    d_->dbf.flush();
    d_->touchOrders();
    return d_->dbf.lastUpdate();
}

// ---- Locks -------------------------------------------------------------------

bool WorkArea::rlock() {
    AreaImpl& a = *d_;
    a.requireUsed("RLOCK");
    a.goCold();
    if (a.fileLock) return true;
    const int64_t r = a.recno;
    bool had = a.locks.count(r) > 0;
    if (a.dbf.shared()) {
        for (int64_t x : a.locks)
            if (x != r) a.dbf.unlock(os::kRecordBase + x, 1);
    }
    a.locks.clear();
    if (had) {
        a.locks.insert(r);
        return true;
    }
    bool ok = a.lockRecord(r);
    if (ok && a.dbf.shared() && !a.eof) a.load(r);  // what the lock protects is the record as it is now
    return ok;
}

bool WorkArea::rlock(int64_t recno) {
    AreaImpl& a = *d_;
    a.requireUsed("DBRLOCK");
    if (a.fileLock) return true;
    bool ok = a.lockRecord(recno);
    if (ok && a.dbf.shared() && recno == a.recno && !a.eof && !a.hot) a.load(recno);
    return ok;
}

bool WorkArea::flock() {
    AreaImpl& a = *d_;
    a.requireUsed("FLOCK");
    a.goCold();
    if (a.fileLock) return true;
    if (a.dbf.shared() && !a.dbf.lock(os::kRecordBase + 1, os::kMaxRecords, false)) return false;
    a.locks.clear();
    a.fileLock = true;
    if (a.dbf.shared() && !a.eof) a.load(a.recno);
    return true;
}

void WorkArea::unlock() {
    AreaImpl& a = *d_;
    if (!a.isUsed) return;
    a.goCold();
    if (a.fileLock) {
        if (a.dbf.shared()) a.dbf.unlock(os::kRecordBase + 1, os::kMaxRecords);
        a.locks.clear();
        a.fileLock = false;
    } else {
        a.releaseRecordLocks();
    }
}

void WorkArea::unlock(int64_t recno) {
    AreaImpl& a = *d_;
    if (!a.isUsed) return;
    a.goCold();
    if (!a.locks.erase(recno) || a.fileLock) return;
    if (a.dbf.shared()) a.dbf.unlock(os::kRecordBase + recno, 1);
}

std::vector<int64_t> WorkArea::lockList() const { return {d_->locks.begin(), d_->locks.end()}; }
bool WorkArea::isLocked(int64_t recno) const { return d_->fileLock || d_->locks.count(recno) > 0; }
bool WorkArea::fileLocked() const { return d_->fileLock; }

// ---- Orders ------------------------------------------------------------------------

void WorkArea::ordListAdd(std::string_view fileArg) {
    AreaImpl& a = *d_;
    a.requireUsed("ORDLISTADD");
    a.goCold();
    std::string path = os::slashes(trim(fileArg));
    if (path.empty()) throw xb::XbError(xb::EG_ARG, "no index file name", "ORDLISTADD");
    if (!os::hasExtension(path)) path += ".NTX";
    path = resolveFile(path);
    auto o = std::make_unique<Order>();
    o->idx = std::make_unique<OrderFile>(a.dbf);
    o->idx->open(path, a.dbf.shared(), a.dbf.readOnly());
    o->path = path;
    o->tag = o->idx->header().tag.empty() ? os::upper(os::baseName(path)) : os::upper(o->idx->header().tag);
    a.setupOrder(*o);
    a.checkStale(*o);
    if (a.temporary) a.ownFiles.push_back(path);
    a.orders.push_back(std::move(o));
    if (a.focus == 0) a.focus = int(a.orders.size());
}

void WorkArea::ordListClear() {
    AreaImpl& a = *d_;
    if (!a.isUsed) return;
    a.goCold();
    a.closeOrders();
}

void WorkArea::ordCondSet(const OrdCond& c) {
    d_->cond = c;
    d_->condSet = true;
}

void WorkArea::ordCreate(std::string_view fileArg, std::string_view tagArg, std::string_view keyText,
                         const xb::ExprPtr& key, bool unique) {
    AreaImpl& a = *d_;
    a.requireUsed("ORDCREATE");
    a.goCold();
    OrdCond cond = a.condSet ? a.cond : OrdCond{};
    a.condSet = false;
    std::string path = os::slashes(trim(fileArg));
    if (path.empty()) throw xb::XbError(xb::EG_ARG, "no index file name", "ORDCREATE");
    if (!os::hasExtension(path)) path += ".NTX";
    path = newFileName(path);
    KeyEval k = a.compile(keyText);
    if (k.field < 0 && key) k.expr = key;
    if (k.empty()) throw xb::XbError(xb::EG_ARG, "no key expression", "ORDCREATE");
    KeyEval c = cond.forText.empty() ? KeyEval{} : a.compile(cond.forText);

    // The key's type and size, from the current record (blank at the end).
    xb::Value v = a.evalIn(k);
    NtxHeader h;
    h.keyExpr = trim(keyText);
    h.forExpr = trim(cond.forText);
    h.tag = os::upper(trim(tagArg));
    if (h.tag.empty()) h.tag = os::upper(os::baseName(path));
    if (h.tag.size() > 11) h.tag.resize(11);
    h.descending = cond.descending;
    h.unique = unique;
    char type;
    if (v.isText()) {
        type = 'C';
        h.keySize = int(v.str().size());
    } else if (v.isNum()) {
        type = 'N';
        int w = v.numInfo().width, d = v.numInfo().dec;
        if (w <= 0) xb::defaultWidth(v.numInfo(), w, d);
        h.keySize = w;
        h.keyDec = d < 0 ? 0 : d;
    } else if (v.isDate()) {
        type = 'D';
        h.keySize = 8;
    } else if (v.isLogical()) {
        type = 'L';
        h.keySize = 1;
    } else {
        os::failCode(EG_DATATYPE, 0, "invalid type of index key", path, "ORDCREATE");
    }
    if (h.keySize < 1 || h.keySize > 256) os::failCode(EG_DATAWIDTH, 0, "invalid key size", path, "ORDCREATE");

    // Close this area's order on the same file first.
    for (size_t i = 0; i < a.orders.size(); ++i) {
        if (a.orders[i]->path == path) {
            a.orders[i]->idx->close();
            a.orders.erase(a.orders.begin() + long(i));
            if (a.focus == int(i) + 1) a.focus = 0;
            else if (a.focus > int(i) + 1) --a.focus;
            break;
        }
    }
    bool took = false;
    if (a.dbf.shared() && !a.fileLock) {
        if (!a.dbf.lock(os::kRecordBase + 1, os::kMaxRecords, false))
            os::failCode(xb::EG_LOCK, OS_LOCKED, "table is locked by another user", a.file, "ORDCREATE");
        took = true;
    }
    auto unlockTemp = [&] {
        if (!took) return;
        a.dbf.unlock(os::kRecordBase + 1, os::kMaxRecords);
        for (int64_t r : a.locks) a.dbf.lock(os::kRecordBase + r, 1, false);
        took = false;
    };
    try {
        a.dbf.refreshCount();
        a.buildFile(path, h, k, c, type);
    } catch (...) {
        unlockTemp();
        throw;
    }
    unlockTemp();
    auto o = std::make_unique<Order>();
    o->idx = std::make_unique<OrderFile>(a.dbf);
    o->idx->open(path, a.dbf.shared(), a.dbf.readOnly());
    o->path = path;
    o->tag = h.tag;
    o->key = k;
    o->cond = c;
    o->type = type;
    if (a.temporary) a.ownFiles.push_back(path);
    a.orders.push_back(std::move(o));
    a.focus = int(a.orders.size());
    a.goTop();
}

int WorkArea::ordSetFocus(int order) {
    AreaImpl& a = *d_;
    int prev = a.focus;
    if (order >= 0 && order <= int(a.orders.size())) {
        a.goCold();
        a.focus = order;
        if (Order* o = a.ord()) o->cur.valid = false;
    }
    return prev;
}

int WorkArea::ordSetFocus(std::string_view name) {
    AreaImpl& a = *d_;
    std::string n = os::upper(trim(name));
    for (size_t i = 0; i < a.orders.size(); ++i)
        if (a.orders[i]->tag == n || os::upper(os::baseName(a.orders[i]->path)) == n ||
            os::iequals(a.orders[i]->path, os::slashes(name)))
            return ordSetFocus(int(i) + 1);
    return a.focus;
}

int WorkArea::ordNumber() const { return d_->focus; }
int WorkArea::ordCount() const { return int(d_->orders.size()); }

namespace {
const Order* pick(const AreaImpl& a, int order) {
    int n = order == 0 ? a.focus : order;
    if (n < 1 || n > int(a.orders.size())) return nullptr;
    return a.orders[size_t(n) - 1].get();
}
}  // namespace

std::string WorkArea::ordKey(int order) const {
    const Order* o = pick(*d_, order);
    return o ? o->idx->header().keyExpr : std::string();
}
std::string WorkArea::ordFor(int order) const {
    const Order* o = pick(*d_, order);
    return o ? o->idx->header().forExpr : std::string();
}
bool WorkArea::ordDescend(int order) const {
    const Order* o = pick(*d_, order);
    return o && o->idx->header().descending;
}
bool WorkArea::ordUnique(int order) const {
    const Order* o = pick(*d_, order);
    return o && o->idx->header().unique;
}
std::string WorkArea::ordBagName(int order) const {
    const Order* o = pick(*d_, order);
    return o ? o->path : std::string();
}
std::string WorkArea::ordName(int order) const {
    const Order* o = pick(*d_, order);
    return o ? o->tag : std::string();
}

void WorkArea::reindex() {
    AreaImpl& a = *d_;
    a.requireUsed("DBREINDEX");
    a.goCold();
    if (a.dbf.readOnly()) os::failCode(EG_READONLY, 0, "table is read-only", a.file, "DBREINDEX");
    bool took = false;
    if (a.dbf.shared() && !a.fileLock) {
        if (!a.dbf.lock(os::kRecordBase + 1, os::kMaxRecords, false))
            os::failCode(xb::EG_LOCK, OS_LOCKED, "table is locked by another user", a.file, "DBREINDEX");
        took = true;
    }
    try {
        a.dbf.refreshCount();
        for (auto& o : a.orders) a.rebuild(*o);
    } catch (...) {
        if (took) a.dbf.unlock(os::kRecordBase + 1, os::kMaxRecords);
        throw;
    }
    if (took) {
        a.dbf.unlock(os::kRecordBase + 1, os::kMaxRecords);
        for (int64_t r : a.locks) a.dbf.lock(os::kRecordBase + r, 1, false);
    }
    a.goTop();
}

IndexCheck WorkArea::ordCheck(int order) {
    AreaImpl& a = *d_;
    a.requireUsed("ORDCHECK");
    a.goCold();
    int n = order == 0 ? a.focus : order;
    if (n < 1 || n > int(a.orders.size())) throw xb::XbError(EG_NOORDER, "no such order", "ORDCHECK");
    Order& o = *a.orders[size_t(n) - 1];
    IndexCheck res;
    auto bad = [&](std::string why) {
        if (res.ok) {
            res.ok = false;
            res.problem = std::move(why);
        }
    };
    const int ks = o.idx->keySize();
    const int64_t count = a.dbf.refreshCount();
    std::vector<std::string> keyOfRec(size_t(count) + 1);
    std::vector<uint8_t> seen(size_t(count) + 1, 0);
    int64_t entries = 0;
    {
        struct Locked {
            OrderFile& i;
            explicit Locked(OrderFile& x) : i(x) { i.lockRead(); }
            ~Locked() { i.unlockRead(); }
        } g(*o.idx);
        std::string problem = o.idx->walk([&](const char* key, uint32_t recno) {
            ++entries;
            if (recno < 1 || int64_t(recno) > count) {
                bad("entry for record " + std::to_string(recno) + " beyond the table");
                return;
            }
            if (seen[recno]++) {
                bad("record " + std::to_string(recno) + " in the index twice");
                return;
            }
            keyOfRec[recno].assign(key, size_t(ks));
        });
        if (!problem.empty()) bad(problem);
        if (o.idx->keyCount() >= 0 && o.idx->keyCount() != entries)
            bad("the header counts " + std::to_string(o.idx->keyCount()) + " keys, the index holds " +
                std::to_string(entries));
    }
    if (!res.ok) return res;
    const bool unique = o.idx->header().unique;
    std::set<std::string> uniqueKeys;
    a.forEachRecord([&](int64_t r) {
        if (!res.ok) return;
        bool in = a.condOf(o);
        if (!in) {
            if (seen[size_t(r)]) bad("record " + std::to_string(r) + " is in the index but fails its condition");
            return;
        }
        std::string k = a.keyOf(o);
        if (unique) {
            if (seen[size_t(r)]) uniqueKeys.insert(k);
            return;
        }
        if (!seen[size_t(r)]) bad("record " + std::to_string(r) + " missing from the index");
        else if (keyOfRec[size_t(r)] != k) bad("record " + std::to_string(r) + " has another key in the index");
    });
    return res;
}

// ---- Scopes, filters, relations ----------------------------------------------------

void WorkArea::setScope(int which, const xb::Value& v) {
    AreaImpl& a = *d_;
    Order* o = a.ord();
    if (!o) return;
    a.goCold();
    auto set = [&](bool& has, xb::Value& val, std::string& key) {
        if (v.isNil()) {
            has = false;
            val = xb::Value();
            key.clear();
        } else {
            has = true;
            val = v;
            key = a.keyBytes(v, *o, true);
        }
    };
    if (which == SCOPE_TOP || which == SCOPE_BOTH) set(o->hasTop, o->top, o->topKey);
    if (which == SCOPE_BOTTOM || which == SCOPE_BOTH) set(o->hasBottom, o->bottom, o->bottomKey);
}

void WorkArea::clearScope(int which) { setScope(which, xb::Value()); }

xb::Value WorkArea::scope(int which) const {
    const Order* o = pick(*d_, 0);
    if (!o) return {};
    return which == SCOPE_BOTTOM ? o->bottom : o->top;
}

void WorkArea::setFilter(const xb::ExprPtr& e, std::string_view text) {
    AreaImpl& a = *d_;
    a.requireUsed("DBSETFILTER");
    if (trim(text).empty() && !e) {
        a.filter = KeyEval{};
        return;
    }
    KeyEval k;
    if (e) {
        k.text = std::string(text);
        k.expr = e;
    } else {
        k = a.compile(text);
    }
    a.filter = std::move(k);
}

void WorkArea::setFilter(std::string_view text) { setFilter(nullptr, text); }
void WorkArea::clearFilter() { d_->filter = KeyEval{}; }
const std::string& WorkArea::filterText() const { return d_->filter.text; }

namespace {
// Scans on from the current record for the first record the condition holds for.
bool scanLocate(WorkArea& w, AreaImpl& a) {
    while (!w.eof()) {
        bool match = false;
        {
            Workspace::CurrentGuard g(a.ws, a.number);
            match = a.locateCond();
        }
        if (match) {
            a.found = true;
            return true;
        }
        w.skip(1);
    }
    a.found = false;
    return false;
}
}  // namespace

bool WorkArea::locate(std::function<bool()> cond) {
    AreaImpl& a = *d_;
    a.requireUsed("DBLOCATE");
    a.locateCond = std::move(cond);
    if (!a.locateCond) {
        a.found = false;
        return false;
    }
    goTop();
    return scanLocate(*this, a);
}

bool WorkArea::locate(const xb::ExprPtr& e, std::string_view text) {
    AreaImpl& a = *d_;
    a.requireUsed("DBLOCATE");
    auto k = std::make_shared<KeyEval>();
    if (e) {
        k->text = std::string(text);
        k->expr = e;
    } else {
        *k = a.compile(text);
    }
    AreaImpl* ap = &a;
    return locate([ap, k] { return ap->evalIn(*k).logical(); });
}

bool WorkArea::continueLocate() {
    AreaImpl& a = *d_;
    a.requireUsed("DBCONTINUE");
    if (!a.locateCond) {
        a.found = false;
        return false;
    }
    if (!eof()) skip(1);
    return scanLocate(*this, a);
}

bool WorkArea::hasLocate() const { return bool(d_->locateCond); }

void WorkArea::setRelation(int target, const xb::ExprPtr& key, std::string_view keyText) {
    AreaImpl& a = *d_;
    a.requireUsed("DBSETRELATION");
    Relation r;
    r.target = target;
    if (key) {
        r.key.text = std::string(keyText);
        r.key.expr = key;
    } else {
        r.key = a.compile(keyText);
    }
    r.key.text = std::string(keyText);
    a.rels.push_back(std::move(r));
    a.syncRelations();
}

void WorkArea::clearRelations() { d_->rels.clear(); }

std::string WorkArea::relationText(int n) const {
    if (n < 1 || n > int(d_->rels.size())) return {};
    return d_->rels[size_t(n) - 1].key.text;
}

int WorkArea::relationTarget(int n) const {
    if (n < 1 || n > int(d_->rels.size())) return 0;
    return d_->rels[size_t(n) - 1].target;
}

int WorkArea::relationCount() const { return int(d_->rels.size()); }

}  // namespace pyx::dbe

#pragma once
// The inside of a work area (internal).
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dbe/dbe.h"
#include "platform/dbe/dbf.h"
#include "platform/dbe/driver.h"
#include "platform/dbe/ntx.h"

namespace pyx::dbe {

// A key, condition, filter or relation expression: a bare field name is
// read straight from the record, anything else goes through the evaluator.
struct KeyEval {
    std::string text;
    int field = -1;  // 0-based field, or -1
    xb::ExprPtr expr;
    bool empty() const { return text.empty(); }
};

struct Order {
    std::unique_ptr<OrderFile> idx;
    std::string path;
    std::string tag;
    KeyEval key;
    KeyEval cond;
    char type = 'C';
    int keyOff = -1;  // the key is the record's bytes from here (a field as it stands)
    NtxIndex::Cursor cur;
    bool hasTop = false, hasBottom = false;
    xb::Value top, bottom;
    std::string topKey, bottomKey;
    // The record whose entry was found damaged on the last step (0: none),
    // for the step repeated after the rebuild.
    uint32_t met = 0;
    // A scan that delivered a record out of its place (met again behind the
    // cursor after a rebuild) keeps its cursor on the record it came from:
    // the area's record heldFor, the cursor's record heldAt.
    int64_t heldFor = 0;
    uint32_t heldAt = 0;
};

struct AreaImpl;
// Where the order's key lies in the record, when it is a field as it stands.
void setKeyLayout(AreaImpl& a, Order& o);

struct Relation {
    int target = 0;
    KeyEval key;
};

struct AreaImpl {
    AreaImpl(Workspace& w, int n) : ws(w), number(n) {}

    Workspace& ws;
    int number;
    TableFile dbf;
    bool isUsed = false;
    std::string alias, file;
    bool neterr = false;
    bool temporary = false;
    std::vector<std::string> ownFiles;  // index files of a temporary table
    Structure structure;
    std::vector<DbfField> fields;
    std::unordered_map<std::string, int> byName;
    std::string rec, blank;
    int64_t recno = 0;
    bool eof = true, bof = true, found = false;
    bool hot = false, appended = false;
    std::vector<std::string> oldKeys, newKeys;
    std::vector<char> oldIn, newIn;
    std::vector<std::unique_ptr<Order>> orders;
    int focus = 0;
    OrdCond cond;
    bool condSet = false;
    std::set<int64_t> locks;
    bool fileLock = false;
    KeyEval filter;
    std::function<bool()> locateCond;  // of the last locate, for continueLocate
    std::vector<Relation> rels;

    // Helpers used by WorkArea.
    void requireUsed(const char* op) const;
    void checkWritable(const char* op);
    Order* ord() { return focus > 0 ? orders[size_t(focus) - 1].get() : nullptr; }
    KeyEval compile(std::string_view text);
    xb::Value evalIn(const KeyEval& k);
    xb::Value fieldValue(int i);
    // A text field straight from the record image; other types decoded.
    xb::Value field(int i) { return field(fields[size_t(i)]); }
    xb::Value field(const DbfField& f) {
        if (f.type == 'C') {
            const char* p = rec.data() + f.offset;
            if (!p) __builtin_unreachable();  // spares the string's check for null
            return f.width < 16 ? xb::Value(xb::Value::Short{}, p, size_t(f.width)) : xb::Value(p, size_t(f.width));
        }
        return fieldValue(int(&f - fields.data()));
    }
    // Bytes behind the record image in rec and blank, so that a short text
    // field is read with one fixed-size copy (see xb::Value::Short).
    static constexpr size_t kRecordSlack = 16;
    void encodeField(int i, const xb::Value& v);
    std::string keyOf(Order& o);
    bool condOf(Order& o);
    std::string keyBytes(const xb::Value& v, const Order& o, bool forSeek);
    bool inScope(const Order& o, const std::string& key) const;
    bool visible();
    void load(int64_t r);
    void loadEof();
    void goCold();
    void beforeChange();
    bool lockRecord(int64_t r);
    void releaseRecordLocks();
    // DBSKIP(1) in record order with no filter and no relation: the next
    // record (past deleted ones when they are hidden) among those known to
    // exist. false: nothing moved; the full step decides (the end of the
    // known records, where the header is read again, or a pending change).
    bool nextPlain() {
        if (hot || eof || focus != 0 || !filter.empty() || !rels.empty()) return false;
        const bool hide = ws.settings.deleted;
        for (int64_t r = recno + 1; r <= dbf.count(); ++r) {
            dbf.readRecordWide(r, rec.data());
            if (hide && rec[0] == '*') continue;
            recno = r;
            found = false;
            bof = false;
            return true;
        }
        return false;
    }
    // DBSKIP(1) in the controlling order with no filter and no relation.
    bool nextOrdered();
    void syncRelations() {
        if (!rels.empty()) moveRelated();
    }
    void moveRelated();
    void invalidateCursors();
    void ensureCursor(Order& o);
    bool settle(Order& o, bool positioned, bool forward);
    void goTop();
    void goBottom();
    bool stepIndex(Order& o, bool forward);
    // After a rebuild, the record met is where the step from record `from`
    // went on: its place in the rebuilt index lies behind the cursor, where
    // the scan has been. true: it is the step's record (the cursor stays on
    // from's entry); false: the step goes on from `from` as usual.
    bool deliverMoved(Order& o, uint32_t met, int64_t from, bool forward);
    bool stepNatural(bool forward);
    bool seekInternal(const xb::Value& key, bool soft, bool last);
    void setupOrder(Order& o);
    void setKeyLayout(Order& o) { pyx::dbe::setKeyLayout(*this, o); }
    void rebuild(Order& o);
    void buildFile(const std::string& path, const NtxHeader& h, const KeyEval& key, const KeyEval& cond,
                   char type);
    void forEachRecord(const std::function<void(int64_t)>& fn);
    void checkStale(Order& o);
    // Another program appended records without keeping this order, which
    // we have open (it had not opened it): damage of the order, which the
    // step that meets it mends. Records others hold while they put their
    // keys in are no such gap.
    void checkBehind(Order& o);
    // The keys the index lacks (records - keys of them) are the last
    // records, each held by another workstation (or by this program) and
    // not yet in the index.
    bool appendsUnderWay(Order& o, int64_t keys, int64_t records);
    // Refuses the record just read into rec when its first byte is no
    // deletion mark.
    void requireDeletionMark(int64_t r) const;
    // Set by every write of a record of this area, cleared once its orders
    // are marked as kept (touchOrders).
    bool wrote = false;
    // Set with wrote, cleared once the table's header is flushed and the
    // orders are marked after it.
    bool headerTouch = false;
    void touchOrders();
    // The record just read is the one the order's entry names: the key
    // evaluated on it is the entry's key, and it meets the order's condition.
    bool keyHolds(Order& o, const std::string& key) {
        // The common case costs two loads and compares: a field as it stands.
        if (o.keyOff >= 0 && o.cond.empty() && !eof) {
            const char* a = rec.data() + o.keyOff;
            const char* b = key.data();
            const size_t n = key.size();
            if (n >= 8 && n <= 16) {
                uint64_t x, y, u, v;
                __builtin_memcpy(&x, a, 8);
                __builtin_memcpy(&y, b, 8);
                __builtin_memcpy(&u, a + n - 8, 8);
                __builtin_memcpy(&v, b + n - 8, 8);
                return x == y && u == v;
            }
        }
        return keyHoldsSlow(o, key);
    }
    bool keyHoldsSlow(Order& o, const std::string& key);
    // An entry (the order's cursor) led to a record that does not hold its
    // key. true: it holds on a second look (a writer of another workstation
    // was between the record and its entry); false: the entry is gone and
    // the cursor stands on the one after it. Else the index is damaged and
    // the error names it.
    bool confirmReached(Order& o);
    // A seek for key that found nothing: the entry before the place it
    // lands on (or the last one) is compared with its record too, since a
    // key changed there hides the one sought. Damage goes on as an error;
    // the area's record and the order's cursor stay as they were.
    void checkBeside(Order& o, const char* key, int len);
    // Damage of order o met on a step (e): marked; rebuilt where the table
    // may be written and nobody holds a record lock (then true: repeat the
    // step); false: the error goes on to the caller.
    bool mendOrder(Order& o, const xb::XbError& e, int attempt);
    // Runs step; damage of o on the way is mended and the step run again once.
    template <class F>
    auto onOrder(Order& o, F&& step) -> decltype(step()) {
        for (int attempt = 0;; ++attempt) {
            try {
                auto r = step();
                o.met = 0;
                return r;
            } catch (const xb::XbError& e) {
                if (!mendOrder(o, e, attempt)) throw;
            }
        }
    }
    // Takes the lock on every record (nobody appends or writes meanwhile),
    // waiting a short while for other workstations' record locks when asked;
    // runs fn under it and gives our own record locks back after. false:
    // not taken, fn not run.
    bool underRebuildLock(const std::function<void()>& fn, bool wait);
    void closeOrders();
};

}  // namespace pyx::dbe

// The work area: its orders, created, chosen, described and rebuilt.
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

// ---- Orders ------------------------------------------------------------------------

void WorkArea::ordListAdd(std::string_view fileArg) {
    AreaImpl& a = *d_;
    a.requireUsed("ORDLISTADD");
    // A pending change has to reach the indexes it was made under before the list of orders grows.
    a.goCold();
    std::string path = os::slashes(trim(fileArg));
    if (path.empty()) throw xb::XbError(xb::EG_ARG, "no index file name", "ORDLISTADD");
    if (!os::hasExtension(path)) path += ".NTX";
    path = resolveFile(path);
    // The order joins the list only after it has been opened, set up and checked: when one of
    // these throws, the area keeps its list and its focus as they were.
    auto o = std::make_unique<Order>();
    o->idx = std::make_unique<OrderFile>(a.dbf);
    o->idx->open(path, a.dbf.shared(), a.dbf.readOnly());
    o->path = path;
    // Upper case on both branches, because ordSetFocus compares the tag with an upper-cased name.
    o->tag = o->idx->header().tag.empty() ? os::upper(os::baseName(path)) : os::upper(o->idx->header().tag);
    a.setupOrder(*o);
    a.checkStale(*o);
    if (a.temporary) a.ownFiles.push_back(path);
    a.orders.push_back(std::move(o));
    // The focus counts from 1, and 0 means record order: an added order takes control only when no
    // other has it.
    if (a.focus == 0) a.focus = int(a.orders.size());
}

void WorkArea::ordListClear() {
    AreaImpl& a = *d_;
    if (!a.isUsed) return;
    // The changed record's entries can only be moved while its indexes are still open.
    a.goCold();
    a.closeOrders();
}

void WorkArea::ordCondSet(const OrdCond& c) {
    // Kept for the next ordCreate, which uses it once; a second call before that replaces the
    // first.
    d_->cond = c;
    d_->condSet = true;
}

void WorkArea::ordCreate(std::string_view fileArg, std::string_view tagArg, std::string_view keyText,
                         const xb::ExprPtr& key, bool unique) {
    AreaImpl& a = *d_;
    a.requireUsed("ORDCREATE");
    a.goCold();
    OrdCond cond = a.condSet ? a.cond : OrdCond{};
    // Cleared before the path and the key are checked, so that a create failing there does not
    // pass its condition on to the next one.
    a.condSet = false;
    std::string path = os::slashes(trim(fileArg));
    if (path.empty()) throw xb::XbError(xb::EG_ARG, "no index file name", "ORDCREATE");
    if (!os::hasExtension(path)) path += ".NTX";
    path = newFileName(path);
    KeyEval k = a.compile(keyText);
    // A key that is a bare field name stays a field and is read straight from the record; for
    // another key the caller's ready expression replaces the one compiled from the text.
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
        // The size found in this one record holds for the whole index: if it yields "SMITH", the
        // size is 5, and buildFile stores "JOHNSON" as "JOHNS" and pads "LEE" with two blanks.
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
    // An expression that yields an empty text for the current record gives size 0 and is refused
    // here.
    if (h.keySize < 1 || h.keySize > 256) os::failCode(EG_DATAWIDTH, 0, "invalid key size", path, "ORDCREATE");

    // Close this area's order on the same file first.
    for (size_t i = 0; i < a.orders.size(); ++i) {
        if (a.orders[i]->path == path) {
            a.orders[i]->idx->close();
            a.orders.erase(a.orders.begin() + long(i));
            // The focus counts from 1 and i from 0: with focus 3, removing i = 0 leaves focus 2 on
            // the same order, while removing i = 2 falls back to record order.
            if (a.focus == int(i) + 1) a.focus = 0;
            else if (a.focus > int(i) + 1) --a.focus;
            break;
        }
    }
    bool took = false;
    if (a.dbf.shared() && !a.fileLock) {
        // The range spans the record locks, so this fails while another user holds even one of
        // them, and it fails at once: there is no retry as in underRebuildLock.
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
        // Counted under the lock, so that the build also covers records others appended before it
        // was taken.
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
    // The key, condition and type worked out above are used as they are, so setupOrder need not
    // compile them from the header again.
    o->key = k;
    o->cond = c;
    o->type = type;
    a.setKeyLayout(*o);
    if (a.temporary) a.ownFiles.push_back(path);
    a.orders.push_back(std::move(o));
    a.focus = int(a.orders.size());
    a.goTop();
}

// Returns the focus as it was before. A number outside 0 to the count of orders changes nothing,
// so such a call merely asks. The current record stays; the chosen order's cursor is dropped, and
// ensureCursor later sets it from that record.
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
    // The first order that matches by tag, by file name or by path wins, and the number form makes
    // the switch and returns the previous focus. An unknown name leaves the focus alone and
    // returns it.
    for (size_t i = 0; i < a.orders.size(); ++i)
        if (a.orders[i]->tag == n || os::upper(os::baseName(a.orders[i]->path)) == n ||
            os::iequals(a.orders[i]->path, os::slashes(name)))
            return ordSetFocus(int(i) + 1);
    return a.focus;
}

int WorkArea::ordNumber() const { return d_->focus; }
int WorkArea::ordCount() const { return int(d_->orders.size()); }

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
        // One lock covers all the rebuilds, so no other user can lock a record between two of
        // them. Each index keeps its header's key, condition and flags.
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

// Works in two passes: the index is walked first, noting the key under which each record stands,
// then the table is read and each record's own key and condition are held against those notes.
IndexCheck WorkArea::ordCheck(int order) {
    AreaImpl& a = *d_;
    a.requireUsed("ORDCHECK");
    a.goCold();
    int n = order == 0 ? a.focus : order;
    if (n < 1 || n > int(a.orders.size())) throw xb::XbError(EG_NOORDER, "no such order", "ORDCHECK");
    Order& o = *a.orders[size_t(n) - 1];
    IndexCheck res;
    auto bad = [&](std::string why) {
        // Only the first problem is kept; later ones are often just its consequences.
        if (res.ok) {
            res.ok = false;
            res.problem = std::move(why);
        }
    };
    const int ks = o.idx->keySize();
    const int64_t count = a.dbf.refreshCount();
    // One place more than the count, since records are numbered from 1 and used directly as the
    // subscript.
    std::vector<std::string> keyOfRec(size_t(count) + 1);
    std::vector<uint8_t> seen(size_t(count) + 1, 0);
    int64_t entries = 0;
    {
        // The read lock spans the walk and the comparison with the header's count, so that both
        // belong to the same state of the index; the destructor lets it go even if the walk
        // throws.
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
        // A negative count means the header has none to compare with.
        if (o.idx->keyCount() >= 0 && o.idx->keyCount() != entries)
            bad("the header counts " + std::to_string(o.idx->keyCount()) + " keys, the index holds " +
                std::to_string(entries));
    }
    if (!res.ok) return res;
    const bool unique = o.idx->header().unique;
    std::set<std::string> uniqueKeys;
    a.forEachRecord([&](int64_t r) {
        // The walk over the table cannot be stopped from here, so after a problem the remaining
        // records are merely passed over.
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

}  // namespace pyx::dbe

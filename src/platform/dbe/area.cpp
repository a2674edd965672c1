// The work area: opening and closing, fields, moving between records.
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

// ---- WorkArea ------------------------------------------------------------------

WorkArea::WorkArea(Workspace& ws, int number) : d_(std::make_unique<AreaImpl>(ws, number)) {}

// close() rethrows the first error it met, and an exception leaving a destructor would end the
// program, so it is dropped here. A caller that has to know whether the last changes were written
// calls close() itself.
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

// Closes what the area held before anything is checked, so a failed open leaves it unused. A table
// that dbf.open() declines is reported through neterr() with a normal return; an empty name or an
// alias held by another area throws.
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
        // emplace keeps the first of two fields with the same name, so access by name reaches that
        // one; the second can be reached by position only.
        a.byName.emplace(f.name, int(i));
    }
    // Byte 0, the deletion mark, is blank here too, so a record appended from this image starts as
    // not deleted.
    a.blank.assign(size_t(a.dbf.recLen()) + AreaImpl::kRecordSlack, ' ');
    a.rec = a.blank;
    a.isUsed = true;
    a.recno = 0;
    a.hot = a.appended = a.wrote = false;
    // A first record that cannot be read fails the open: the area is not
    // left open under its alias for a retry to meet.
    try {
        a.goTop();
    } catch (...) {
        try {
            close();
        } catch (...) {
        }
        // The inner handler has ended by now, so this rethrows the error of goTop(), not one from
        // close().
        throw;
    }
}

// Each stage has its own try block, so a failure in one does not keep the later ones from running:
// locks are given up, files closed and the state reset. The first error is kept and rethrown once
// the area is unused.
void WorkArea::close() {
    AreaImpl& a = *d_;
    if (!a.isUsed) return;
    std::exception_ptr err;
    try {
        a.goCold();
    } catch (...) {
        err = std::current_exception();
    }
    // Cleared even when goCold() failed: the change is given up, and no later step tries to write
    // it again.
    a.hot = false;
    // The table's last bytes first, then the orders marked as kept.
    if (a.wrote || a.headerTouch) {
        try {
            a.dbf.flush();
            // An earlier marking may have cleared this flag; it is set again so that the orders
            // are marked after the flush, not before it.
            a.wrote = true;
            a.headerTouch = false;
            a.touchOrders();
        } catch (...) {
            if (!err) err = std::current_exception();
        }
    }
    try {
        a.releaseRecordLocks();
        // Must be the same range that flock() took.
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
    // The files are removed only after they were closed above; a failing unlink is ignored.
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

// Positions count from 1 and byName holds indexes from 0, hence the + 1: the first field is stored
// as 0 and returned as 1. That leaves 0 free to mean "no such field", which the by-name get() and
// put() test for.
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
    // Past the last record there is nothing to write to: the value is dropped without an error,
    // after the checks for a writable table and a valid position.
    if (a.eof) return;
    // Runs while rec still holds the old bytes; del() and recall() keep the same order.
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

// Goes to the record by number alone, so it can land on one that the filter or the hiding of
// deleted records would pass over. goCold() comes first because load() replaces the record image.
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
        // A move by 0 reads the current record again, and leaves bof as it was.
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
                // Running out of records forward ends on the empty record behind the last one,
                // whatever is left of n.
                a.loadEof();
                a.invalidateCursors();
                break;
            }
        }
    } else {
        if (a.eof) {
            a.goBottom();
            if (a.eof) {
                // Still at eof after goBottom() means that no record is visible; bof and eof are
                // then both set.
                a.bof = true;
                return;
            }
            // Reaching the last record from eof was the first step back. skip(-1) at eof makes n 0
            // and stays on the last record; skip(-3) leaves two more steps and ends on the third
            // from last.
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

// Moves by up to n records and returns the steps really made, negative for backward, without ever
// resting on eof unless no record is visible. From the last but one record, skipper(5) moves once,
// meets eof on the second step, goes back to the last record and returns 1.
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
            // The step that meets the beginning is not counted: from the third record, skipper(-5)
            // returns -2.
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

// With an order, counts its entries within the scope by walking them, so the cost grows with their
// number; the filter is not consulted. Without one it is the table's record count, deleted records
// included.
int64_t WorkArea::keyCount() {
    AreaImpl& a = *d_;
    if (!a.isUsed) return 0;
    a.goCold();
    Order* o = a.ord();
    if (!o) return a.dbf.refreshCount();
    ReadGuard g(*o->idx);
    NtxIndex::Cursor c;
    // Starts at the top of the scope when there is one; as the entries are sorted, the first one
    // outside the scope ends the walk.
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
        // Equal keys are told apart by the record number. The walk gives 0 when the record has no
        // entry within the scope under its present key.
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
    // Also keeps the division below from dividing by 0. With 5 entries, the second one is at (2 -
    // 1) * 100 / (5 - 1) = 25 percent.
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
    // The reverse of position(): 25 percent of 5 entries gives 0.25 * 4 = 1 step behind the first,
    // so the second entry. Halves round up: 50 percent of 4 entries is 1.5, so 2 steps.
    int64_t target = int64_t(std::llround(percent / 100.0 * double(count - 1)));
    Order* o = a.ord();
    if (!o) {
        a.load(target + 1);
        a.bof = false;
        a.found = false;
        // The number was worked out over all records, so it may hit a hidden one; skip(1) then
        // goes on to the next visible record and moves the relations itself.
        if (!a.visible()) skip(1);
        else a.syncRelations();
        return;
    }
    // onOrder() may run this step a second time after mending the index, so it places the cursor
    // from the start each time and relies on nothing left by the first run.
    const bool ok = a.onOrder(*o, [&] {
        ReadGuard g(*o->idx);
        bool pos = o->hasTop ? o->idx->seek(o->cur, o->topKey.data(), int(o->topKey.size()), false)
                             : o->idx->first(o->cur);
        for (int64_t i = 0; i < target && pos; ++i) pos = o->idx->next(o->cur);
        return a.settle(*o, pos, true);
    });
    a.found = false;
    a.bof = false;
    if (!ok) {
        goBottom();
        return;
    }
    a.syncRelations();
}

}  // namespace pyx::dbe

// The work area: appends, commits, deletes, pack and zap.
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

// ---- Changes ---------------------------------------------------------------------

void WorkArea::append(bool releaseLocks) {
    AreaImpl& a = *d_;
    a.requireUsed("DBAPPEND");
    a.goCold();
    if (a.dbf.readOnly()) os::failCode(EG_READONLY, 0, "table is read-only", a.file, "DBAPPEND");
    a.neterr = false;
    if (releaseLocks && !a.fileLock) a.releaseRecordLocks();
    // The callback locks the new record's number as part of the append. A result of 0 means that
    // nothing was appended: the area stays on its record and neterr() tells the caller.
    int64_t r = a.dbf.append(a.blank.data(), [&](int64_t n) { return a.lockRecord(n); });
    if (r == 0) {
        a.neterr = true;
        return;
    }
    // Lists the new record as locked where the whole table is already ours, so that lockList()
    // names it there too.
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
    // The pending record has to be written first. The files are then only gathered, the indexes
    // after touchOrders() so that their marks are included, and run() syncs them together.
    a.goCold();
    os::SyncBatch files;
    a.dbf.syncInto(files);
    // The flush may have rewritten the table's header after the orders were
    // marked as kept: marked again, so that the table is not newer.
    if (a.headerTouch) a.wrote = true;
    a.headerTouch = false;
    a.touchOrders();
    for (auto& o : a.orders) o->idx->syncInto(files);
    files.run();
}

void WorkArea::del() {
    AreaImpl& a = *d_;
    a.checkWritable("DBDELETE");
    if (a.eof) return;
    a.beforeChange();
    // Only the mark in the record image changes; the area stays on the record even when deleted
    // records are hidden, until the next move.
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
    // The new file is made from the table's stored records, so a pending change has to be written
    // before.
    a.goCold();
    a.dbf.packToNewFile();
    a.locks.clear();
    a.fileLock = false;  // locks went with the old file
    // Packing renumbers the records, so the old index entries name wrong ones; goTop() needs the
    // rebuilt orders.
    for (auto& o : a.orders) a.rebuild(*o);
    a.goTop();
}

void WorkArea::zap() {
    AreaImpl& a = *d_;
    a.requireUsed("DBZAP");
    if (a.dbf.shared()) os::failCode(xb::EG_SHARED, OS_SHARING, "exclusive use required", a.file, "DBZAP");
    if (a.dbf.readOnly()) os::failCode(EG_READONLY, 0, "table is read-only", a.file, "DBZAP");
    // A pending change is dropped, not written: its record is about to go, and a later goCold()
    // must not bring it back.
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
    // Written and flushed first, so that the date takes in changes still pending.
    d_->goCold();
    d_->dbf.flush();
    d_->touchOrders();
    return d_->dbf.lastUpdate();
}

}  // namespace pyx::dbe

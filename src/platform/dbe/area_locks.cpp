// The work area: record and file locks.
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

// ---- Locks -------------------------------------------------------------------

bool WorkArea::rlock() {
    AreaImpl& a = *d_;
    a.requireUsed("RLOCK");
    a.goCold();
    if (a.fileLock) return true;
    const int64_t r = a.recno;
    // A lock already held on the current record is kept, not released and taken again, so no other
    // workstation can get in between. The locks on all other records are given up.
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
    // Unlike rlock(), this adds to the locks held and does not write a pending change first; with
    // one pending (hot) the reload is left out, since it would overwrite the edited image.
    if (ok && a.dbf.shared() && recno == a.recno && !a.eof && !a.hot) a.load(recno);
    return ok;
}

bool WorkArea::flock() {
    AreaImpl& a = *d_;
    a.requireUsed("FLOCK");
    a.goCold();
    if (a.fileLock) return true;
    // One range covers every record, so the single locks need no list any more.
    if (a.dbf.shared() && !a.dbf.lock(os::kRecordBase + 1, os::kMaxRecords, false)) return false;
    a.locks.clear();
    a.fileLock = true;
    if (a.dbf.shared() && !a.eof) a.load(a.recno);
    return true;
}

void WorkArea::unlock() {
    AreaImpl& a = *d_;
    if (!a.isUsed) return;
    // Written while the lock still protects the record; after the release another workstation
    // could change it.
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
    // The record leaves the list even under a file lock, but its byte is not released then: that
    // would open a hole in the range flock() holds.
    if (!a.locks.erase(recno) || a.fileLock) return;
    if (a.dbf.shared()) a.dbf.unlock(os::kRecordBase + recno, 1);
}

std::vector<int64_t> WorkArea::lockList() const { return {d_->locks.begin(), d_->locks.end()}; }
bool WorkArea::isLocked(int64_t recno) const { return d_->fileLock || d_->locks.count(recno) > 0; }
bool WorkArea::fileLocked() const { return d_->fileLock; }

}  // namespace pyx::dbe

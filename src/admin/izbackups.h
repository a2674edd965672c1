#pragma once
// The terminal import's files: the lock that lets one import run at a time
// on a data directory, the backups the input file moves to, and the markers
// that keep a backup for the next run until every line of it is booked.
#include <string>
#include <vector>

#include "platform/xbase/dates.h"

namespace pyx::admin::iz {

// One import at a time on a data directory: a lock on a file there, taken
// without waiting and gone with the process however it ends.
class ImportLock {
public:
    enum class State { Held, Busy, Refused };
    explicit ImportLock(const std::string& dataDir);
    ~ImportLock();
    ImportLock(const ImportLock&) = delete;
    ImportLock& operator=(const ImportLock&) = delete;
    State state() const { return state_; }
    const std::string& file() const { return file_; }
    const std::string& cause() const { return cause_; }  // why it could not be opened

private:
    int fd_ = -1;
    State state_ = State::Refused;
    std::string file_, cause_;
};

// The markers this run holds, each locked while the run goes on.
struct HeldMarkers {
    std::vector<int> fds;
    HeldMarkers() = default;
    HeldMarkers(const HeldMarkers&) = delete;
    HeldMarkers& operator=(const HeldMarkers&) = delete;
    ~HeldMarkers();
};

// Beside a backup while its lines are being booked; gone once every line is
// booked or counted.
std::string runMarker(const std::string& backup);

// "IZ" + six digits + "." + three digits, as importBackupName makes them.
bool isBackupName(const std::string& name);

// The backups beside the input file whose run did not end, oldest first.
struct Unfinished {
    std::vector<std::string> backups;  // each held for this run
    bool busy = false;                 // another run holds one of them
    std::string refused;               // a marker or backup this run cannot open: the file and the cause
};
Unfinished unfinishedBackups(const std::string& input, HeldMarkers& held);

// Moves the input file to the first free backup name of the day, its marker
// made and held first, so that a run ending anywhere after it leaves a
// backup the next run takes up.
struct Moved {
    std::string backup;  // empty when it was not moved
    std::string cause;   // why not, when there was a file to move
};
Moved moveToBackup(const std::string& input, xb::Date day, HeldMarkers& held);

// Every line of the backup is booked or counted: its marker goes, and the
// backup too when asked.
void endBackup(const std::string& backup, bool removeBackup);

// A file with an end that the run may read: neither a FIFO, whose open
// would wait for a writer, nor a device. A file that does not open counts
// as regular (its read says why).
bool regularFile(const std::string& path);

}  // namespace pyx::admin::iz

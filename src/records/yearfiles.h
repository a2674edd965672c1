#pragma once
// The year files: opening the working period's tables, and the carry-over of
// the still relevant rows of the previous year into a newly created year file
// of the appointments, subjects and model assignments.
//
// A new year file is built under a private name (the table layer's open),
// filled here while this workstation holds the year's creation lock, and put
// in place only when complete: no workstation ever sees a half-filled year,
// a failed carry-over leaves no file of that year, and of two workstations
// that create the same year at once only the first copies anything.
#include <functional>
#include <string>

#include "platform/xbase/value.h"
#include "tables/catalogue.h"

namespace pyx {

namespace gui {
class XbpWindow;
}

// ---- Carry-overs (called by the open functions through setCarryOver) --------
// Each fills job.newFile from the previous year's file in job.cPath: true
// when every selected row was copied or there was nothing to copy (no file
// of the previous year). A previous year's file that exists but cannot be
// opened is a failure, so the next open tries again.
bool SE_JAUET(const CarryOver& job);  // appointments ending this year or later
bool BZ_JAUET(const CarryOver& job);  // subjects below the archive status PRJARS
bool MK_JAUET(const CarryOver& job);  // assignments whose last day is in the new year or later

namespace records {
// Installs the three carry-overs, each run under the year's creation lock.
// The start-up calls it once, before the working period is opened. Idempotent.
void installYearCarryOvers();

// The year's creation lock: a lock of the table engine's kind (an
// open-file-description lock) on the file base + ".LCK" in the directory of
// the year files, held from before the copy until the carry-over returns.
// Blocks until held; ok() false when the lock file cannot be made. Year files
// on a server take a lock of the server session under the same name.
class YearCreationLock {
public:
    YearCreationLock(const std::string& cPath, const std::string& fileBase);
    ~YearCreationLock();
    YearCreationLock(const YearCreationLock&) = delete;
    YearCreationLock& operator=(const YearCreationLock&) = delete;
    bool ok() const { return fd_ >= 0 || !server_.empty(); }
    // The private file a holder has filled and is about to put in place ("" none).
    std::string filled() const;
    void setFilled(const std::string& file);

private:
    int fd_ = -1;
    std::string server_;  // the lock's name on the server, "" on files
};

// The message boxes of the working-period opener; the GUI installs JA and
// Fehler with their owner. By default the question goes to the access
// layer's confirmation box (No without one) and the error to the message hook.
struct YearFileDialogs {
    std::function<bool(gui::XbpWindow* owner, const std::string& title, const std::string& text)> askYesNo;
    std::function<void(gui::XbpWindow* owner, const std::string& title, const std::string& text)> showError;
    std::function<void(gui::XbpWindow* owner, const std::string& title, const std::string& text)> showInfo;
};
void setYearFileDialogs(YearFileDialogs dialogs);
}  // namespace records

// ---- The working period -----------------------------------------------------
// Opens the time bookings of the date's period and the appointments and
// subjects of its year. Result: the subject open's result (1 or 2); 0 after
// the fall-back to today's period (which opens today's bookings, appointments
// and subjects alike); a negative combined error number otherwise. Ends the
// program when the subjects cannot be opened or the user chooses to.
double AUFPYX(xb::Date date, gui::XbpWindow* owner = nullptr);
// AUFPYX for a date outside the open period: true when it opened (> 0);
// false, and nothing opened, for a date inside it.
bool ZEUSENEU(xb::Date date, gui::XbpWindow* owner = nullptr);

}  // namespace pyx

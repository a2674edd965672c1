#pragma once
// Deleting one user's rows across the year files, packing the year files, and
// marking a mailbox row deleted.
//
// The per-user deletions walk back from the year of the start date (today
// when empty), one year at a time, down to the year of the bound date when
// one is given (missing years in between are skipped) or, without a bound,
// to the first year without a file. Each row is locked (10 seconds) before it
// is marked deleted. Results:
//   n >= 0           every row of the user that was found is marked; n rows
//   USRDEL_OPENFAIL  a year file exists but did not open; the walk stopped there
//   USRDEL_LOCKED    some rows stayed locked and are still there: the user's
//                    record must not be deleted yet (report says how many)
#include <functional>
#include <string>

#include "platform/xbase/value.h"

namespace pyx {

inline constexpr int USRDEL_OPENFAIL = -1;
inline constexpr int USRDEL_LOCKED = -2;

struct UserDeletionReport {
    int deleted = 0;  // rows marked deleted
    int locked = 0;   // rows left in place because their lock was refused
    int years = 0;    // files worked through
};

// Time bookings of the user number.
int ZE_USRDEL(double userNr, xb::Date start = {}, xb::Date bound = {}, UserDeletionReport* report = nullptr);
// Appointments of the user number.
int SE_USRDEL(double userNr, xb::Date start = {}, xb::Date bound = {}, UserDeletionReport* report = nullptr);
// Model assignments of the user id (compared exactly, trailing blanks included).
int MK_USRDEL(const std::string& id, xb::Date start = {}, xb::Date bound = {}, UserDeletionReport* report = nullptr);
// Empties the booking-info files of the user id (each needs the file
// exclusively): the number of files emptied, or -1 when one did not open.
int BI_USRDEL(const std::string& id, xb::Date from = {}, xb::Date limit = {});
// Mailbox rows owned by the user number, in every box; 0 without a file.
int NA_USRDEL(double userNr, UserDeletionReport* report = nullptr);

// Packs the year files walking back from the start date (today when empty),
// down to the bound's year when given; with withIndexes false the index files
// are not opened and must be rebuilt afterwards. Result: files packed, or -1
// when an existing file did not open exclusively.
int ZE_PACK(bool withIndexes, xb::Date bound = {}, xb::Date start = {});
int SE_PACK(bool withIndexes, xb::Date bound = {}, xb::Date start = {});
int MK_PACK(bool withIndexes, xb::Date bound = {}, xb::Date start = {});

// ---- The walk back over period files --------------------------------------
// The walk under the deletions and packs above, for tables kept in one file
// per year or per month.
struct PeriodFiles {
    // Opens the file of the period holding the date, without creating it,
    // in the area (0: a new one, handed back); a table open result.
    std::function<int(xb::Date, int& area)> open;
    std::function<void(int area)> close;
    // A date in the period before.
    std::function<xb::Date(xb::Date)> back;
    // True when a stepped date lies below the bound's period.
    std::function<bool(xb::Date stepped, xb::Date bound)> belowBound;
    // A missing file is skipped when a bound is given; false: it always ends
    // the walk.
    bool skipMissing = true;
};
// Yearly files: one year back, the bound's year the last.
xb::Date yearBefore(xb::Date d);
bool belowYearOf(xb::Date stepped, xb::Date bound);
// Monthly files: the first of the month before, the bound's month the last.
bool belowMonthOf(xb::Date stepped, xb::Date bound);

// Seeks key in each file and marks deleted, under a record lock (10
// seconds), every row from there on for which belongs holds. Results as the
// per-user deletions above.
int walkUserDelete(const PeriodFiles& f, xb::Date start, xb::Date bound, const xb::Value& key,
                   const std::function<bool()>& belongs, UserDeletionReport* report = nullptr);
// Packs each file (opened as the open function does it); afterPack runs on
// the packed file while it is still open. Files packed, or -1.
int walkPack(const PeriodFiles& f, xb::Date bound, xb::Date start,
             const std::function<void(xb::Date)>& afterPack = {});

// The mailbox's delete: marks the current row of the mailbox in the current
// work area deleted, or a marked row undeleted, under a record lock
// (5 seconds); its title stays as it is. False when the lock was refused.
bool NA_DELMARK();
// The title as the mailbox shows it: "*" before the title of a marked row.
std::string NA_TITLE();

}  // namespace pyx

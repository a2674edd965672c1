#pragma once
// The table catalogue: one family of functions per table alias.
//   _USE    opens (lOpen true) or closes (false) the table; returns a table
//           open result (tables/open.h); a close returns 0.
//   _CREAT  creates the empty data file (full name with extension) with the
//           table's fields; true when created.
//   _ILIST  the table's index list for (base, directory, all flag, selection).
//   _INDEX  rebuilds every index file of the table open in the current work
//           area; the result of I_MAKE.
#include <functional>
#include <string>

#include "platform/xbase/value.h"
#include "tables/open.h"
#include "tables/structure.h"

namespace pyx {

// Users, "QVC", area 2.
int UD_USE(bool lOpen = false, const OpenArgs& a = {});
bool UD_CREAT(const std::string& cFile, const std::string& cDriver = "");
IndexList UD_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect = "");
bool UD_INDEX(const std::string& cBase, const std::string& cPath);

// Import staging, "IZ_tmp", area 6.
int IZ_USE(bool lOpen = false, const OpenArgs& a = {});
bool IZ_CREAT(const std::string& cFile, const std::string& cDriver = "");
IndexList IZ_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect = "");
bool IZ_INDEX(const std::string& cBase, const std::string& cPath);

// Time bookings, "QVA" + period, area 3.
int ZE_USE(bool lOpen = false, const OpenArgs& a = {});
bool ZE_CREAT(const std::string& cFile, const std::string& cDriver = "");
IndexList ZE_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect = "");
bool ZE_INDEX(const std::string& cBase, const std::string& cPath);

// Appointments, "QVB" + period, area 4.
int SE_USE(bool lOpen = false, const OpenArgs& a = {});
bool SE_CREAT(const std::string& cFile, const std::string& cDriver = "");
IndexList SE_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect = "");
bool SE_INDEX(const std::string& cBase, const std::string& cPath);

// Holidays, "QVF", area 11.
int FT_USE(bool lOpen = false, const OpenArgs& a = {});
bool FT_CREAT(const std::string& cFile, const std::string& cDriver = "");
IndexList FT_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect = "");
bool FT_INDEX(const std::string& cBase, const std::string& cPath);

// Subjects, "QVD" + period, area 5.
int BZ_USE(bool lOpen = false, const OpenArgs& a = {});
bool BZ_CREAT(const std::string& cFile, const std::string& cDriver = "");
IndexList BZ_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect = "");
bool BZ_INDEX(const std::string& cBase, const std::string& cPath);

// Booking infos, user id + period, a new area.
int BI_USE(bool lOpen = false, const OpenArgs& a = {});
bool BI_CREAT(const std::string& cFile, const std::string& cDriver = "");
IndexList BI_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect = "");
bool BI_INDEX(const std::string& cBase, const std::string& cPath);

// Day events, yyyymmdd, area 28.
int EP_USE(bool lOpen = false, const OpenArgs& a = {});
bool EP_CREAT(const std::string& cFile, const std::string& cDriver = "");
IndexList EP_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect = "");
bool EP_INDEX(const std::string& cBase, const std::string& cPath);

// Meal orders, "EA" + year, area 33.
int EA_USE(bool lOpen = false, const OpenArgs& a = {});
bool EA_CREAT(const std::string& cFile, const std::string& cDriver = "");
IndexList EA_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect = "");
bool EA_INDEX(const std::string& cBase, const std::string& cPath);

// Model headers, "QVM", area 7.
int MO_USE(bool lOpen = false, const OpenArgs& a = {});
bool MO_CREAT(const std::string& cFile, const std::string& cDriver = "");
IndexList MO_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect = "");
bool MO_INDEX(const std::string& cBase, const std::string& cPath);

// Model rules, "QVP", area 8.
int MP_USE(bool lOpen = false, const OpenArgs& a = {});
bool MP_CREAT(const std::string& cFile, const std::string& cDriver = "");
IndexList MP_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect = "");
bool MP_INDEX(const std::string& cBase, const std::string& cPath);

// Mailbox, "QVN", area 55.
int NA_USE(bool lOpen = false, const OpenArgs& a = {});
bool NA_CREAT(const std::string& cFile, const std::string& cDriver = "");
IndexList NA_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect = "");
bool NA_INDEX(const std::string& cBase, const std::string& cPath);

// Model assignments, "QVR" + year of the date (today when none), area 24.
int MK_USE(bool lOpen = false, const DateOpenArgs& a = {});
bool MK_CREAT(const std::string& cFile, const std::string& cDriver = "");
IndexList MK_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect = "");
bool MK_INDEX(const std::string& cBase, const std::string& cPath);

// Workstation registry ("PYX", area 9) and system-parameter record ("QVX",
// area 1): opened and closed only, never created, no index. Argument 9
// (lRecreate) here means "skip the open": nothing is opened, result 0.
int PC_use(bool lOpen = false, const OpenArgs& a = {});
int NV_USE(bool lOpen = false, const OpenArgs& a = {});

// ---- Year carry-over --------------------------------------------------------
// A new year file of the appointments, subjects or model assignments is built
// under a private name, filled from the previous year, and only then put in
// place, so no other workstation ever sees it half filled. The carry-over
// receives that private file; until one is installed a new year starts empty.
enum class CarryTable { SE, BZ, MK };
struct CarryOver {
    CarryTable table;
    std::string period;     // year text of the new file ("2024")
    xb::Date date;          // MK: the date the open was given
    std::string cPath;      // directory of the year files (previous year here)
    std::string newFile;    // full name of the new data file to fill
    std::string cDriver;
};
using CarryOverFn = std::function<bool(const CarryOver&)>;
void setCarryOver(CarryTable table, CarryOverFn fn);

}  // namespace pyx

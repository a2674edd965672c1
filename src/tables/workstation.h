#pragma once
// The workstation registry PC ("PYX", area 9): registration of this
// workstation at start and its clean end. The record is locked only for the
// moment of each write; no lock is held while the program runs.
#include <functional>
#include <string>

#include "tables/open.h"
#include "tables/structure.h"

namespace pyx {

extern std::string c_AppID;  // application id, "P:Y:X"
extern std::string c_HwCod;  // this workstation's number packed in two characters (CODAPN)
extern bool xAutoInst;       // system option: register an unknown workstation at start

// Results of PC1_USE (open form); PC_use's own results 1, 0 and -1 also come through.
inline constexpr int PC1_REGISTERED = 1;
inline constexpr int PC1_UNKNOWN = -13;    // not in the registry and xAutoInst off
inline constexpr int PC1_LOCKFAIL = -14;   // the workstation's record stayed locked 5 seconds
inline constexpr int PC1_NONUMBER = -15;   // no workstation number for a new record
inline constexpr int PC1_APPENDFAIL = -16; // no record appended within 10 seconds

// lOpen true: finds the record of cHwID and c_AppID (ids compared trimmed,
// otherwise exactly) or, with xAutoInst, appends one (the workstation's
// number from another application's record, else a new one), marks it
// running (Korrende .F., LastStart today), sets c_HwCod, commits and
// unlocks; the table stays open in its area. On a result below 0 the area is
// closed and nothing stays behind (an appended record without a number is
// marked deleted). a: directory, work area, alias, exclusive flag, driver,
// handed on to PC_use.
// lOpen false: marks the registered record as cleanly ended (Korrende .T.)
// when it can be locked within 5 seconds, closes the area, re-selects the
// area current before; result 0.
int PC1_USE(bool lOpen = false, const std::string& cHwID = "", const OpenArgs& a = {});

// What the registration needs of the record coding, which is built after
// this folder: the next free workstation number (NetVar("LAPN"); 0 when
// none) and the two-character code of a number (CODAPN). The record coding
// installs both when it registers its functions.
struct WorkstationCoding {
    std::function<double()> nextNumber;
    std::function<std::string(double)> codeOf;
};
void setWorkstationCoding(WorkstationCoding coding);

// The layout of PC a new data directory gets (the program itself never
// creates the file): ArbPlatz C15, AppID C5, APNr N4, Korrende L,
// LastStart D, USER C4.
const Structure& workstationStructure();

namespace tables {
// Registers c_UsrP, c_HwID, c_AppID and c_HwCod by name (idempotent).
void registerStateVariables();
}  // namespace tables

}  // namespace pyx

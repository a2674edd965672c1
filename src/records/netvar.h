#pragma once
// Network variables of the system-parameter record NV: named values and the
// network-wide counters, read and advanced under a lock of the record.
#include "platform/xbase/value.h"

namespace pyx {

// NetVar(name, unused, quiet): one network variable, the name matched in
// upper case:
//   "PRJARS", "PRJBVS"  the field; 99 when NV cannot be opened
//   "MOBSLDN"           four {title, wage types} pairs (trimmed); NIL when all
//                       four lists are empty
//   "DBV"               the data version
//   "LAPN"              the next workstation number 1..9999 (never 404, whose
//                       code is blank); at 9999 the smallest number no record of
//                       the workstation table in area 9 holds; 0 when none
//   "LKLN"              the next running number 1..99999; 0 at 99999
//   any other name      NIL
// Counters move only under the record's lock (5 seconds), committed before
// the lock goes. When NV cannot be opened and quiet is not .T., an error box
// offers Retry; Cancel gives NIL. The selected work area is selected again.
xb::Value NetVar(const xb::Value& name, const xb::Value& unused = {}, const xb::Value& quiet = {});
inline xb::Value NetVar(const char* name, bool quiet = false) {
    return NetVar(xb::Value(name), xb::Value(), xb::Value(quiet));
}

// The highest number LAPN counts to, and the one it never hands out.
inline constexpr int kLastWorkstationNr = 9999;
inline constexpr int kBlankWorkstationNr = 404;

}  // namespace pyx

#pragma once
// Booking rights on subjects: a subject carries the set of user groups whose
// members may book on it (fields BZA to BZD of the subject table, four 32-bit
// masks), a user his own set (vUserGZ1 to vUserGZ4 after the login). The
// user may book when the sets meet, or on every subject with right 42 at 3.
#include <string>
#include <vector>

#include "platform/xbase/value.h"

namespace pyx::app {

// True when some mask nGk shares a bit with the subject's k-th mask (BZA,
// BZB, BZC, BZD) of the record on which work area nArea stands.
bool MebbUg(double nG1, double nG2, double nG3, double nG4, int nArea);

// True when the logged-in user may book on the subject on which work area
// nArea stands; with lStatus also only while its REIHUNG is below nPrjBVS.
// Shows no box.
bool BERLAUBT(int nArea, bool lStatus);

// The group names split by a group bit string ("1" at position g: group g is
// in the set): the names in the set (BB) and the others (NB), each sorted.
// Groups without a name are left out; when no group exists at all the single
// name llr("BURE3FI_I") goes to BB or NB by the first character of cBits.
struct GroupNameLists {
    std::vector<std::string> chosen;  // BB
    std::vector<std::string> others;  // NB
};
GroupNameLists groupNameLists(const std::string& cBits, int nMaxGroups = 128);

// The group names by group number as those lists take them (the same
// fallback name when no group exists), for turning the lists back into bits.
std::vector<std::string> groupNamesByNumber(int nMaxGroups = 128);

// The dialogs' form: reads the private GrupMaxAnz (128 when missing) and
// puts the two lists into the private (or public) arrays BB and NB, which the
// caller declares. lNum is not used. Result true.
bool BBERM(const std::string& cBits, bool lNum = false);

// The group bit string of nLen characters: "1" at the position (in aAll, the
// names by group number) of each name of aChosen, the first one when a name
// occurs twice; names not in aAll are ignored.
std::string BBNEU(const std::vector<std::string>& aChosen, const std::vector<std::string>& aAll,
                  int nLen);
// The same over the dialogs' arrays of names (elements that are no text are
// ignored). Trailing blanks of the names do not count.
std::string BBNEU(const xb::Value& aChosen, const xb::Value& aAll, int nLen);

}  // namespace pyx::app

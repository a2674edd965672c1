#pragma once
// The subject selection engine over the subject table of the current work
// area, and the lookups built on it.
#include <string>

#include "platform/xbase/value.h"

namespace pyx::users {

// Search types of PrjSuchM.
enum SubjectSearchType : int {
    PS_ALL = -1,
    PS_NR = 1,
    PS_NAME = 2,
    PS_TEXT = 3,
    PS_PARENT = 4,
    PS_KST = 5,
};

// Positions the subject table (current work area) on the first (lFromTop)
// or next subject of the search; true when found (always for PS_ALL, which
// does not move). Type 3 with lFromTop upper-cases xValue. The order active
// on entry is active again. Types 3 to 5 continue the locate the work area
// keeps.
bool PrjSuchM(int nType, xb::Value& xValue, bool lFromTop, std::string* cCrit = nullptr,
              std::string* cText = nullptr, bool* lSingle = nullptr);
bool PrjSuchM(int nType, const xb::Value& xValue, bool lFromTop = true, std::string* cCrit = nullptr,
              std::string* cText = nullptr, bool* lSingle = nullptr);

// Name of subject nNr (48 blanks, the width of BEZ, when none) in work area
// nArea (0: alias "BZ"; when that is not open, the period's file is read).
// The table is put back on the subject number it stood on; order and
// selected area are restored.
std::string EBEZ(double nNr, int nArea = 0);
// Number of the first subject whose name begins with the trimmed name (case
// ignored); none: with lCreate a new subject of that name (the counter's next
// number, BZI, group 1 when xz_AllePZR), else 0. Record and selected area
// are restored.
double ENR2BEZ(const std::string& cName, int nArea = 0, bool lCreate = false);
// Positions on the first subject of the parent subject / cost centre; the
// selected area is selected again. nArea 0: alias "BZ".
bool PSELKTR(double nUGNR, int nArea = 0);
bool PSELKST(double nKST, int nArea = 0);
// The found flag of work area nArea after its last seek, locate or relation.
bool BZREL(int nArea);

}  // namespace pyx::users

#pragma once
// How the system-parameter table is opened by the records that read and count in it.
#include "tables/open.h"

namespace pyx::records::detail {

// NV opened shared into a new work area (area 0 in, the area used out).
inline OpenArgs sharedIn(int& area) {
    OpenArgs a;
    a.nArea = &area;
    a.lExclusive = false;
    return a;
}

inline OpenArgs inArea(int area) {
    OpenArgs a;
    a.nArea = area;
    return a;
}

}  // namespace pyx::records::detail

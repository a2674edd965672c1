#pragma once
// Helpers of the store functions of this folder.
#include <functional>
#include <string>
#include <string_view>

#include "platform/dbe/dbe.h"
#include "tables/open.h"

namespace pyx::print {

inline std::string rtrim(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return std::string(s);
}

using UseFn = int (*)(bool, const OpenArgs&);

// Opens a store table (never creating it) in a new work area; true with area
// set when open.
inline bool openOwn(UseFn use, int& area) {
    area = 0;
    OpenArgs a;
    a.lCreate = false;
    a.nArea = &area;
    if (use(true, a) > 0) return true;
    area = 0;
    return false;
}

inline void closeOwn(UseFn use, int& area) {
    if (area > 0) {
        OpenArgs a;
        a.nArea = area;
        use(false, a);
    }
    area = 0;
}

// The current row matching key on order 1 (exact, deleted rows skipped),
// or by a scan when the area has no order; the order is put back.
bool seekRow(const std::string& key, const std::function<bool()>& matches);
// The row of the store id in the selected IN area.
bool seekId(const std::string& id);

}  // namespace pyx::print

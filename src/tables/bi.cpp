// Booking infos (BI): the texts of one user's bookings in one period, one
// file per user and period, named user id + period name.
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/internal.h"

namespace pyx {

namespace {
const detail::MemberSpec kBI{"BI_USE", "", 0, true, BI_CREAT, BI_ILIST};
}

bool BI_CREAT(const std::string& cFile, const std::string& cDriver) {
    static const Structure s = {
        {"NR", 'C', 3, 0},
        {"INFO", 'C', 255, 0},
    };
    return detail::createTable(cFile, s, cDriver);
}

// Its one index is always in the list.
IndexList BI_ILIST(const std::string& cBase, const std::string& cPath, bool, const std::string&) {
    return {{cPath + cBase + c_ExtI, "NR", false}};
}

bool BI_INDEX(const std::string& cBase, const std::string& cPath) {
    return I_MAKE(BI_ILIST(cBase, cPath, true));
}

int BI_USE(bool lOpen, const OpenArgs& a) {
    return detail::openMember(kBI, lOpen, detail::plainBase(a.cBase.value_or(vUserID + PeriName)), a);
}

}  // namespace pyx

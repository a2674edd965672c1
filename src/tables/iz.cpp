// Import staging (IZ): the accepted lines of a terminal import, sorted by
// user, date and time before they become bookings.
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/internal.h"

namespace pyx {

namespace {
const detail::MemberSpec kIZ{"IZ_USE", "IZ", 6, true, IZ_CREAT, IZ_ILIST};
}

bool IZ_CREAT(const std::string& cFile, const std::string& cDriver) {
    static const Structure s = {
        {"B", 'N', 4, 0},     {"Datum", 'D', 8, 0}, {"Start", 'C', 5, 0},
        {"Ende", 'C', 5, 0},  {"Nr", 'N', 8, 0},    {"Info", 'C', 78, 0},
    };
    return detail::createTable(cFile, s, cDriver);
}

// Its one index is always in the list.
IndexList IZ_ILIST(const std::string& cBase, const std::string& cPath, bool, const std::string&) {
    return {{cPath + cBase + c_ExtI, "str(B,4,0) + dtos(Datum) + Start", false}};
}

bool IZ_INDEX(const std::string& cBase, const std::string& cPath) {
    return I_MAKE(IZ_ILIST(cBase, cPath, true));
}

int IZ_USE(bool lOpen, const OpenArgs& a) {
    return detail::openMember(kIZ, lOpen, detail::plainBase(a.cBase.value_or("IZ_tmp")), a);
}

}  // namespace pyx

// Time bookings (ZE): one file per period, "QVA" + period name.
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/internal.h"

namespace pyx {

namespace {
const detail::MemberSpec kZE{"ZE_USE", "ZE", 3, true, ZE_CREAT, ZE_ILIST};
}

bool ZE_CREAT(const std::string& cFile, const std::string& cDriver) {
    static const Structure s = {
        {"A", 'C', 9, 0},
        {"B", 'C', 9, 0},
        {"C", 'C', 3, 0},
        {"D", 'C', 4, 0},
    };
    return detail::createTable(cFile, s, cDriver);
}

// cBase is the period name. The first index runs descending: a seek for a
// user (and day) lands on the latest booking.
IndexList ZE_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect) {
    IndexList l;
    if (indexSelected(lAll, cSelect, 1)) l.push_back({cPath + "QVA" + cBase + c_ExtI, "A", true});
    if (indexSelected(lAll, cSelect, 2))
        l.push_back({cPath + "QVG" + cBase + c_ExtI, "substr(B,1,4)+substr(A,4,4)", false});
    return l;
}

bool ZE_INDEX(const std::string& cBase, const std::string& cPath) {
    return I_MAKE(ZE_ILIST(cBase, cPath, true));
}

int ZE_USE(bool lOpen, const OpenArgs& a) {
    const std::string period = a.cBase.value_or(PeriName);
    detail::BaseInfo b;
    b.fileBase = "QVA" + period;
    b.listBase = period;
    return detail::openMember(kZE, lOpen, b, a);
}

}  // namespace pyx

// Appointments (SE): one file per year, "QVB" + period name; a new file of
// the current year is filled from the previous year.
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/internal.h"

namespace pyx {

namespace {
const detail::MemberSpec kSE{"SE_USE", "SE", 4, true, SE_CREAT, SE_ILIST, true, CarryTable::SE};
}

bool SE_CREAT(const std::string& cFile, const std::string& cDriver) {
    static const Structure s = {
        {"A", 'C', 7, 0},
        {"B", 'C', 8, 0},
        {"C", 'C', 3, 0},
        {"D", 'C', 9, 0},
    };
    return detail::createTable(cFile, s, cDriver);
}

// cBase is the period name.
IndexList SE_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect) {
    IndexList l;
    if (indexSelected(lAll, cSelect, 1)) l.push_back({cPath + "QVB" + cBase + c_ExtI, "A", false});
    if (indexSelected(lAll, cSelect, 2)) l.push_back({cPath + "QVC" + cBase + c_ExtI, "B", false});
    return l;
}

bool SE_INDEX(const std::string& cBase, const std::string& cPath) {
    return I_MAKE(SE_ILIST(cBase, cPath, true));
}

int SE_USE(bool lOpen, const OpenArgs& a) {
    const std::string period = a.cBase.value_or(PeriName);
    detail::BaseInfo b;
    b.fileBase = "QVB" + period;
    b.listBase = period;
    b.period = period;
    b.carryWanted = AktPeri && period == detail::year4(detail::year(detail::today()));
    return detail::openMember(kSE, lOpen, b, a);
}

}  // namespace pyx

// Subjects (BZ): one file per year, "QVD" + period name; a new file of the
// current year is filled from the previous year.
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/internal.h"

namespace pyx {

namespace {
const detail::MemberSpec kBZ{"BZ_USE", "BZ", 5, true, BZ_CREAT, BZ_ILIST, true, CarryTable::BZ};
}

bool BZ_CREAT(const std::string& cFile, const std::string& cDriver) {
    static const Structure s = {
        // identity, texts, dates, durations, cost centre, classification
        {"NR", 'N', 8, 0},        {"BEZ", 'C', 48, 0},      {"FZS", 'C', 1, 0},
        {"INFO1", 'C', 48, 0},    {"INFO2", 'C', 256, 0},   {"PSTART", 'D', 8, 0},
        {"PStartI", 'D', 8, 0},   {"ZS", 'C', 9, 0},        {"ZI", 'C', 9, 0},
        {"ZID", 'D', 8, 0},       {"PFertigS", 'D', 8, 0},  {"PFertigI", 'D', 8, 0},
        {"KST", 'N', 5, 0},       {"WERT", 'L', 1, 0},      {"UGNR", 'N', 8, 0},
        {"BV", 'N', 4, 0},        {"BTYP", 'N', 1, 0},      {"REIHUNG", 'N', 2, 0},
        // billing
        {"PW1", 'N', 8, 2},       {"PW2", 'N', 8, 2},       {"PW3", 'N', 8, 2},
        {"ROHERTRAG", 'N', 11, 2},
        {"MASCHINE", 'C', 10, 0}, {"SMngGut", 'N', 9, 2},   {"SMngFehl", 'N', 9, 2},
        {"IMngGut", 'N', 9, 2},   {"IMngFehl", 'N', 9, 2},
        // wage types
        {"LASB", 'N', 4, 0},      {"VGZH", 'L', 1, 0},      {"ZULA", 'N', 4, 0},
        // rights and packed key
        {"BZA", 'N', 10, 0},      {"BZB", 'N', 10, 0},      {"BZC", 'N', 10, 0},
        {"BZD", 'N', 10, 0},      {"BZI", 'C', 4, 0},
    };
    return detail::createTable(cFile, s, cDriver);
}

// cBase is the period name; the keys are handed on in lower case, as written.
IndexList BZ_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect) {
    IndexList l;
    if (indexSelected(lAll, cSelect, 1)) l.push_back({cPath + "QVD" + cBase + c_ExtI, "nr", false});
    if (indexSelected(lAll, cSelect, 2))
        l.push_back({cPath + "PYX" + cBase + c_ExtI, "upper(bez)", false});
    if (indexSelected(lAll, cSelect, 3)) l.push_back({cPath + "QVI" + cBase + c_ExtI, "bzi", false});
    return l;
}

bool BZ_INDEX(const std::string& cBase, const std::string& cPath) {
    return I_MAKE(BZ_ILIST(cBase, cPath, true));
}

int BZ_USE(bool lOpen, const OpenArgs& a) {
    const std::string period = a.cBase.value_or(detail::year4(detail::year(PeriADat)));
    detail::BaseInfo b;
    b.fileBase = "QVD" + period;
    b.listBase = period;
    b.period = period;
    b.carryWanted = AktPeri && period == detail::year4(detail::year(detail::today()));
    return detail::openMember(kBZ, lOpen, b, a);
}

}  // namespace pyx

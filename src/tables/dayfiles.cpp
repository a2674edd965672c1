// Day events (EP, one file per day named yyyymmdd) and meal orders (EA, one
// file per year, "EA" + year).
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/internal.h"

namespace pyx {

namespace {
// Supplies what the shared open routine needs for the day-event and meal-order tables: a field
// structure, an index list and a default file base. Each _USE settles the base and passes its
// constant spec to detail::openMember, which receives the _CREAT and _ILIST functions through that
// spec. The _INDEX functions feed the same lists to I_MAKE, so opening and rebuilding use the same
// file names and keys.
const detail::MemberSpec kEP{"EP_USE", "EP", 28, true, EP_CREAT, EP_ILIST};
const detail::MemberSpec kEA{"EA_USE", "EA", 33, true, EA_CREAT, EA_ILIST};

}  // namespace

bool EP_CREAT(const std::string& cFile, const std::string& cDriver) {
    static const Structure s = {
        {"A", 'C', 13, 0},
    };
    return detail::createTable(cFile, s, cDriver);
}

IndexList EP_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect) {
    IndexList l;
    if (indexSelected(lAll, cSelect, 1)) l.push_back({cPath + cBase + c_ExtI, "substr(A,1,6)", false});
    return l;
}

// Works on the table open in the current work area; I_MAKE leaves that area without open orders.
bool EP_INDEX(const std::string& cBase, const std::string& cPath) {
    return I_MAKE(EP_ILIST(cBase, cPath, true));
}

int EP_USE(bool lOpen, const OpenArgs& a) {
    return detail::openMember(kEP, lOpen, detail::plainBase(a.cBase.value_or(detail::dateDigits(detail::today()))), a);
}

bool EA_CREAT(const std::string& cFile, const std::string& cDriver) {
    static const Structure s = {
        {"Datum", 'D', 8, 0},
        {"UNr", 'N', 4, 0},
        {"Menue", 'N', 1, 0},
        {"Mitarb", 'C', 51, 0},
    };
    return detail::createTable(cFile, s, cDriver);
}

IndexList EA_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect) {
    IndexList l;
    // str pads the number to four places so that text order equals numeric order: UNr 12 on 5
    // March 2024 gives "  1220240305".
    if (indexSelected(lAll, cSelect, 1))
        l.push_back({cPath + cBase + "1" + c_ExtI, "str(UNR,4,0) + DtoS(Datum)", false});
    if (indexSelected(lAll, cSelect, 2))
        l.push_back({cPath + cBase + "2" + c_ExtI, "DtoS(Datum) + Mitarb", false});
    return l;
}

bool EA_INDEX(const std::string& cBase, const std::string& cPath) {
    return I_MAKE(EA_ILIST(cBase, cPath, true));
}

// A base that is passed in replaces the whole name, so it must bring its own "EA".
int EA_USE(bool lOpen, const OpenArgs& a) {
    const std::string base = a.cBase.value_or("EA" + detail::year4(detail::year(detail::today())));
    return detail::openMember(kEA, lOpen, detail::plainBase(base), a);
}

}  // namespace pyx

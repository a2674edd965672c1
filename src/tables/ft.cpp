// Public holidays (FT): one row per date and religion code.
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/internal.h"

namespace pyx {

namespace {
const detail::MemberSpec kFT{"FT_USE", "FT", 11, false, FT_CREAT, FT_ILIST};
}

bool FT_CREAT(const std::string& cFile, const std::string& cDriver) {
    static const Structure s = {
        {"Datum", 'D', 8, 0},    {"Religion", 'C', 2, 0}, {"Feiertag", 'C', 20, 0},
        {"StartZ", 'C', 5, 0},   {"RahmenD", 'C', 5, 0},  {"FtgTyp", 'N', 1, 0},
    };
    return detail::createTable(cFile, s, cDriver);
}

// The index file is always "QVH", whatever the table's base ("QVF" + the
// index extension is the user table's second index).
IndexList FT_ILIST(const std::string&, const std::string& cPath, bool lAll,
                   const std::string& cSelect) {
    IndexList l;
    if (indexSelected(lAll, cSelect, 1))
        l.push_back({cPath + "QVH" + c_ExtI, "DtoS(Datum) + Religion", false});
    return l;
}

bool FT_INDEX(const std::string& cBase, const std::string& cPath) {
    return I_MAKE(FT_ILIST(cBase, cPath, true));
}

int FT_USE(bool lOpen, const OpenArgs& a) {
    return detail::openMember(kFT, lOpen, detail::plainBase(a.cBase.value_or("QVF")), a);
}

}  // namespace pyx

// Mailbox (NA): one row per owner copy of a message or request.
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/internal.h"

namespace pyx {

namespace {
// The file is created when missing, and a new one starts empty, as this member has no carry-over.
const detail::MemberSpec kNA{"NA_USE", "NA", 55, true, NA_CREAT, NA_ILIST};
}

// MsgDate and MsgTime are text, unlike the date field StatusDate, so the index keys can join them
// without conversion.
bool NA_CREAT(const std::string& cFile, const std::string& cDriver) {
    static const Structure s = {
        {"MsgO", 'N', 4, 0},       {"MsgD", 'C', 1, 0},       {"MsgStatus", 'C', 1, 0},
        {"MsgDate", 'C', 8, 0},    {"MsgTime", 'C', 6, 0},    {"MsgP", 'N', 4, 0},
        {"MsgType", 'N', 1, 0},    {"MsgTitle", 'C', 64, 0},  {"MsgText", 'C', 256, 0},
        {"TANr", 'N', 8, 0},       {"TAADt", 'D', 8, 0},      {"TAEDt", 'D', 8, 0},
        {"StatusDate", 'D', 8, 0}, {"StatusTime", 'C', 6, 0}, {"StatusP", 'N', 4, 0},
        {"MsgDD", 'C', 1, 0},
    };
    return detail::createTable(cFile, s, cDriver);
}

// Both orders run descending: an owner's newest rows first.
IndexList NA_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect) {
    IndexList l;
    // str pads the owner number to four places, so that 12 sorts below 100 as text. Status stands
    // before date, so rows are newest first only within one status.
    if (indexSelected(lAll, cSelect, 1))
        l.push_back({cPath + cBase + "1" + c_ExtI, "str(MsgO,4,0)+MsgD+MsgStatus+MsgDate+MsgTime", true});
    // Leaves out MsgStatus, which gives one run by date and time across all statuses for the same
    // owner and MsgD.
    if (indexSelected(lAll, cSelect, 2))
        l.push_back({cPath + cBase + "2" + c_ExtI, "str(MsgO,4,0)+MsgD+MsgDate+MsgTime", true});
    return l;
}

// Builds both orders, since lAll is true.
bool NA_INDEX(const std::string& cBase, const std::string& cPath) {
    return I_MAKE(NA_ILIST(cBase, cPath, true));
}

// The default base QVN leads to the index files QVN1 and QVN2.
int NA_USE(bool lOpen, const OpenArgs& a) {
    return detail::openMember(kNA, lOpen, detail::plainBase(a.cBase.value_or("QVN")), a);
}

}  // namespace pyx

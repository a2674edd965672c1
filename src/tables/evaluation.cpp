// Tables of the time evaluation: entitlement kinds (UA), and the month files
// of durations (LB), time-account definitions (KO) and flat-rate times (PZ).
#include "tables/evaluation.h"

#include "tables/access.h"
#include "tables/globals.h"
#include "tables/internal.h"

namespace pyx {

namespace {
// Describes four evaluation tables, one with a fixed base and three with a new file each month,
// and opens them through detail::openMember. The month tables take their default base from a
// prefix and the code of today's month; a base given by the caller replaces all of it, prefix
// included. Each table has one index, built by a shared helper from a key text, and both the open
// and the rebuild get their list from the same _ILIST function.
const detail::MemberSpec kUA{"UA_USE", "UA", 30, true, UA_CREAT, UA_ILIST};
const detail::MemberSpec kLB{"LB_USE", "LB", 13, true, LB_CREAT, LB_ILIST};
const detail::MemberSpec kKO{"KO_USE", "KO", 23, true, KO_CREAT, KO_ILIST};
const detail::MemberSpec kPZ{"PZ_USE", "PZ", 18, true, PZ_CREAT, PZ_ILIST};

// One entry on the data file's own base, when the selection names index 1.
IndexList single(const std::string& cBase, const std::string& cPath, bool lAll,
                 const std::string& cSelect, const char* key) {
    IndexList l;
    if (indexSelected(lAll, cSelect, 1)) l.push_back({cPath + cBase + c_ExtI, key, false});
    return l;
}

std::string monthBase(const char* prefix) { return prefix + monthCode(detail::today()); }
}  // namespace

// Cuts yymm out of yyyymmdd: 5 March 2024 is "20240305" and gives "2403". The century is lost, so
// dates a hundred years apart share a code.
std::string monthCode(xb::Date d) { return detail::dateDigits(d).substr(2, 4); }

bool UA_CREAT(const std::string& cFile, const std::string& cDriver) {
    static const Structure s = {
        {"UANr", 'N', 2, 0},       {"UrlAnspArt", 'C', 26, 0}, {"AnspJahre1", 'N', 2, 0},
        {"Anspruch1", 'C', 6, 0},  {"AnspJahre2", 'N', 2, 0},  {"Anspruch2", 'C', 6, 0},
        {"Anspruch3", 'C', 6, 0},  {"EinspielZP", 'N', 1, 0},
    };
    return detail::createTable(cFile, s, cDriver);
}

IndexList UA_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect) {
    return single(cBase, cPath, lAll, cSelect, "UANR");
}

// Passes true for the all flag, so that the rebuild does not depend on a selection.
bool UA_INDEX(const std::string& cBase, const std::string& cPath) {
    return I_MAKE(UA_ILIST(cBase, cPath, true));
}

int UA_USE(bool lOpen, const OpenArgs& a) {
    // The base carries no date, so the default is the same file in every period.
    return detail::openMember(kUA, lOpen, detail::plainBase(a.cBase.value_or("QVU")), a);
}

bool LB_CREAT(const std::string& cFile, const std::string& cDriver) {
    static const Structure s = {
        {"IMN", 'N', 4, 0}, {"LA", 'N', 4, 0}, {"KST", 'N', 8, 0}, {"DAUER", 'C', 8, 0},
    };
    return detail::createTable(cFile, s, cDriver);
}

IndexList LB_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect) {
    // The str widths equal the field widths, which gives a fixed key of 16 characters that sorts
    // by number. IMN 12, LA 100 and KST 4711 give "  12 100    4711"; a search text has to be
    // padded the same way.
    return single(cBase, cPath, lAll, cSelect, "str(IMN,4,0)+str(LA,4,0)+str(KST,8,0)");
}

bool LB_INDEX(const std::string& cBase, const std::string& cPath) {
    return I_MAKE(LB_ILIST(cBase, cPath, true));
}

int LB_USE(bool lOpen, const OpenArgs& a) {
    // In March 2024 the default is "LBD2403"; to reach another month the caller must pass the full
    // base.
    return detail::openMember(kLB, lOpen, detail::plainBase(a.cBase.value_or(monthBase("LBD"))), a);
}

bool KO_CREAT(const std::string& cFile, const std::string& cDriver) {
    // The width of a numeric field counts the decimal point, so KMUL and AMUL with 4 and 2 hold at
    // most 9.99.
    static const Structure s = {
        {"ID", 'C', 4, 0},        {"LA", 'N', 4, 0},       {"REIHUNG", 'C', 2, 0},
        {"WHNDHBG", 'N', 1, 0},   {"Permanent", 'L', 1, 0}, {"MAXD", 'C', 6, 0},
        {"ART", 'N', 1, 0},       {"KMUL", 'N', 4, 2},     {"LA_A", 'N', 4, 0},
        {"AMUL", 'N', 4, 2},      {"ISTD", 'C', 6, 0},     {"NEUD", 'C', 6, 0},
        {"NEU_KD", 'C', 6, 0},    {"NEU_AD", 'C', 6, 0},   {"INFO", 'C', 64, 0},
        {"WiedIntv", 'N', 2, 0},  {"WiedStMo", 'D', 8, 0}, {"KMulMak", 'C', 256, 0},
    };
    return detail::createTable(cFile, s, cDriver);
}

IndexList KO_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect) {
    // Reihung is a character field and joins the key without str, so it sorts as text: "10" comes
    // before "2 ".
    return single(cBase, cPath, lAll, cSelect, "ID + Reihung + str(LA,4,0)");
}

bool KO_INDEX(const std::string& cBase, const std::string& cPath) {
    return I_MAKE(KO_ILIST(cBase, cPath, true));
}

int KO_USE(bool lOpen, const OpenArgs& a) {
    return detail::openMember(kKO, lOpen, detail::plainBase(a.cBase.value_or(monthBase("QVK"))), a);
}

bool PZ_CREAT(const std::string& cFile, const std::string& cDriver) {
    static const Structure s = {
        {"ID", 'C', 4, 0},         {"LA", 'N', 4, 0},      {"KST", 'N', 8, 0},
        {"Dauer", 'C', 8, 0},      {"Info", 'C', 64, 0},   {"Permanent", 'L', 1, 0},
        {"DAusMak", 'L', 1, 0},    {"DauerMak", 'C', 256, 0},
    };
    return detail::createTable(cFile, s, cDriver);
}

IndexList PZ_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect) {
    // ID is text of four characters here, so only LA and KST need str; the key has 16 characters.
    return single(cBase, cPath, lAll, cSelect, "ID+str(LA,4,0)+str(KST,8,0)");
}

bool PZ_INDEX(const std::string& cBase, const std::string& cPath) {
    return I_MAKE(PZ_ILIST(cBase, cPath, true));
}

int PZ_USE(bool lOpen, const OpenArgs& a) {
    return detail::openMember(kPZ, lOpen, detail::plainBase(a.cBase.value_or(monthBase("LPZ"))), a);
}

}  // namespace pyx

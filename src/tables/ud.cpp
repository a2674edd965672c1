// Users and employees (UD): one record per user and the system record "////".
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/internal.h"

namespace pyx {

namespace {
// UD_USE hands this record to detail::openMember. It carries UD_CREAT and UD_ILIST as functions,
// so their signatures have to stay in step with detail::MemberSpec.
const detail::MemberSpec kUD{"UD_USE", "UD", 2, false, UD_CREAT, UD_ILIST};
}

// The structure is built on the first call and shared by later ones. createTable tries twice, so
// false means that both attempts failed.
bool UD_CREAT(const std::string& cFile, const std::string& cDriver) {
    static const Structure s = {
        {"ID", 'C', 4, 0},         {"Anrede", 'C', 15, 0},   {"NAME", 'C', 20, 0},
        {"VORNAME", 'C', 15, 0},   {"Adresse", 'C', 30, 0},  {"LKZ", 'C', 3, 0},
        {"PLZ", 'C', 6, 0},        {"ORT", 'C', 24, 0},      {"TEL", 'C', 30, 0},
        {"EMAIL", 'C', 96, 0},     {"GEBOREN", 'D', 8, 0},   {"RELIGION", 'C', 2, 0},
        {"SVNR", 'N', 4, 0},       {"DNNR", 'N', 5, 0},      {"ETE", 'D', 8, 0},
        {"LTE", 'D', 8, 0},        {"ABWINFO", 'C', 64, 0},  {"ABWIBIS", 'D', 8, 0},
        {"ATD", 'D', 8, 0},        {"BEMERKUNG", 'C', 128, 0}, {"STDpWOCHE", 'C', 5, 0},
        {"DG", 'C', 32, 0},        {"DGNR", 'N', 4, 0},      {"ABTEILUNG", 'C', 32, 0},
        {"KST", 'N', 5, 0},        {"NR", 'N', 8, 0},        {"MK1", 'N', 8, 2},
        {"MK2", 'N', 8, 2},        {"MK3", 'N', 8, 2},       {"MK1ABD", 'D', 8, 0},
        {"MNR", 'C', 3, 0},        {"UAANR", 'N', 2, 0},     {"UASTT", 'D', 8, 0},
        {"EUSTD", 'C', 6, 0},      {"ZASTD", 'C', 7, 0},     {"ZASTDSTT", 'D', 8, 0},
        {"NSCHG", 'L', 1, 0},      {"UDK", 'L', 1, 0},       {"BV", 'N', 4, 0},
        {"LPA", 'D', 8, 0},        {"A", 'N', 10, 0},        {"B", 'N', 4, 0},
        {"C", 'C', 56, 0},         {"D", 'C', 100, 0},       {"E", 'L', 1, 0},
        {"CE", 'L', 1, 0},         {"F", 'L', 1, 0},         {"G", 'C', 42, 0},
        {"UDH", 'N', 10, 0},       {"UDI", 'N', 10, 0},      {"UDJ", 'N', 10, 0},
        {"UDL", 'C', 40, 0},       {"UDM", 'C', 3, 0},
    };
    return detail::createTable(cFile, s, cDriver);
}

// The index file names are fixed, whatever the table's base.
IndexList UD_ILIST(const std::string&, const std::string& cPath, bool lAll,
                   const std::string& cSelect) {
    // Entries are added in number order, 1 to 4, and a number that is not selected is left out.
    // With nothing selected the list goes back empty.
    IndexList l;
    if (indexSelected(lAll, cSelect, 1)) l.push_back({cPath + "QVC" + c_ExtI, "ID", false});
    if (indexSelected(lAll, cSelect, 2)) l.push_back({cPath + "QVF" + c_ExtI, "B", false});
    if (indexSelected(lAll, cSelect, 3)) l.push_back({cPath + "QVP" + c_ExtI, "G", false});
    // Both fields enter the key at their full width, NAME 20 and VORNAME 15, so the first name
    // starts at position 21 of a 35 character key. A search for a full name has to pad the last
    // name to 20 and use upper case.
    if (indexSelected(lAll, cSelect, 4))
        l.push_back({cPath + "QVQ" + c_ExtI, "upper(name+vorname)", false});
    return l;
}

// Passes true for lAll, so I_MAKE gets the full list and no selection text is needed.
bool UD_INDEX(const std::string& cBase, const std::string& cPath) {
    return I_MAKE(UD_ILIST(cBase, cPath, true));
}

// The base falls back to "QVC" only when the caller set none; a base that is set but empty is used
// as it stands.
int UD_USE(bool lOpen, const OpenArgs& a) {
    return detail::openMember(kUD, lOpen, detail::plainBase(a.cBase.value_or("QVC")), a);
}

}  // namespace pyx

// Working-time models: headers (MO, "QVM"), rule rows (MP, "QVP") and the
// assignments of a model to a user (MK, one file per year, "QVR" + year).
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/internal.h"

namespace pyx {

namespace {
// A missing file is not created by default here or for MP; the caller has to pass lCreate or
// lRecreate.
const detail::MemberSpec kMO{"MO_USE", "MO", 7, false, MO_CREAT, MO_ILIST};
const detail::MemberSpec kMP{"MP_USE", "MP", 8, false, MP_CREAT, MP_ILIST};
// Created when missing, and the one member of the three whose new file may be filled from the
// previous year, through the function registered for CarryTable::MK.
const detail::MemberSpec kMK{"MK_USE", "MK", 24, true, MK_CREAT, MK_ILIST, true, CarryTable::MK};
}  // namespace

// Runs through kMO when openMember makes a new file; cFile is then a staged name, not the final
// one. MNr has the same type and width as MNR in MP_CREAT and MK_CREAT, so a change of width
// concerns all three.
bool MO_CREAT(const std::string& cFile, const std::string& cDriver) {
    static const Structure s = {
        {"Modell", 'C', 48, 0},
        {"MNr", 'C', 3, 0},
        {"TW", 'L', 1, 0},          {"TZ", 'L', 1, 0},          {"MStT", 'N', 1, 0},
        {"MStDat", 'D', 8, 0},      {"AMPWe", 'L', 1, 0},       {"AMPWeAbw", 'C', 5, 0},
        {"SZ_Anf", 'C', 5, 0},      {"SZ_Anf_Sa", 'C', 5, 0},   {"NZ_Anf", 'C', 5, 0},
        {"NZ_End", 'C', 5, 0},      {"BlockD", 'C', 5, 0},      {"BlockZAnf", 'C', 5, 0},
        {"WZ_AZG", 'C', 5, 0},      {"WZ_KV", 'C', 5, 0},       {"WZ_KV_Max", 'C', 5, 0},
        {"KV_SondBed", 'C', 70, 0}, {"KV_SB_iLA", 'N', 4, 0},   {"KV_SB_Info", 'C', 76, 0},
        {"MoTage", 'N', 3, 0},      {"MAS", 'N', 4, 0},         {"FTE", 'N', 4, 0},
        {"FZL", 'N', 4, 0},         {"FZA", 'N', 4, 0},         {"EBB", 'N', 4, 0},
        {"NSD", 'N', 4, 0},         {"KCL", 'N', 3, 0},         {"VAK", 'L', 1, 0},
        {"MsEbbAA", 'L', 1, 0},     {"FTNF", 'L', 1, 0},        {"FAiSZ", 'L', 1, 0},
    };
    return detail::createTable(cFile, s, cDriver);
}

IndexList MO_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect) {
    // May stay empty when cSelect names neither index. openMember then skips the index step and
    // still reports the table as open.
    IndexList l;
    if (indexSelected(lAll, cSelect, 1)) l.push_back({cPath + cBase + "1" + c_ExtI, "MNR", false});
    // The key is in capitals, so the order ignores case and a search value has to be in capitals
    // too.
    if (indexSelected(lAll, cSelect, 2))
        l.push_back({cPath + cBase + "2" + c_ExtI, "upper(MODELL)", false});
    return l;
}

// Passes lAll as true, so both index files are built whatever selection an open would use.
bool MO_INDEX(const std::string& cBase, const std::string& cPath) {
    return I_MAKE(MO_ILIST(cBase, cPath, true));
}

// With the default base the data file is QVM and its indexes are QVM1 and QVM2, each with its own
// extension.
int MO_USE(bool lOpen, const OpenArgs& a) {
    return detail::openMember(kMO, lOpen, detail::plainBase(a.cBase.value_or("QVM")), a);
}

// The fields of the last block repeat for the numbers 1 to 6, four fields each.
bool MP_CREAT(const std::string& cFile, const std::string& cDriver) {
    static const Structure s = {
        // key and windows
        {"MNR", 'C', 3, 0},       {"MPeri", 'C', 2, 0},     {"MPTage", 'N', 2, 0},
        {"WVon", 'C', 5, 0},      {"KVon", 'C', 5, 0},      {"KBis", 'C', 5, 0},
        {"GVon", 'C', 5, 0},      {"GBis", 'C', 5, 0},      {"WBis", 'C', 5, 0},
        {"RundgMin", 'N', 2, 0},
        // breaks
        {"PauseTyp", 'N', 2, 0},  {"P1Von", 'C', 5, 0},     {"P1Bis", 'C', 5, 0},
        {"P1bez", 'L', 1, 0},     {"P2Von", 'C', 5, 0},     {"P2Bis", 'C', 5, 0},
        {"P2bez", 'L', 1, 0},     {"P3Von", 'C', 5, 0},     {"P3Bis", 'C', 5, 0},
        {"P3bez", 'L', 1, 0},     {"PaTgMinD", 'C', 5, 0},  {"UikP", 'L', 1, 0},
        // frame
        {"Rahmen", 'C', 5, 0},    {"MaxNormD", 'C', 5, 0},
        {"NormZuLA", 'N', 4, 0},  {"Nor2ZuLA", 'N', 4, 0},  {"Nor3ZuLA", 'N', 4, 0},
        {"NZLA1G", 'N', 2, 0},    {"NZLA2G", 'N', 2, 0},    {"NZLA3G", 'N', 2, 0},
        {"NorZuBeh", 'L', 1, 0},
        {"SZ_Anf", 'C', 5, 0},    {"SZauchSF", 'L', 1, 0},  {"S1_End", 'C', 5, 0},
        {"NZ_Anf", 'C', 5, 0},    {"NZ_End", 'C', 5, 0},    {"BlockD", 'C', 5, 0},
        {"BlockZAnf", 'C', 5, 0},
        {"FTNF", 'L', 1, 0},
        // numeric run
        {"TaZ", 'N', 4, 0},       {"TUS", 'N', 4, 0},       {"TUSMN", 'N', 4, 0},
        {"S1No", 'N', 4, 0},      {"S1Ue", 'N', 4, 0},      {"S1UeMN", 'N', 4, 0},
        {"SoZ", 'N', 4, 0},       {"SUS", 'N', 4, 0},       {"SUSMN", 'N', 4, 0},
        {"NaZ", 'N', 4, 0},       {"NUS", 'N', 4, 0},       {"NUSMN", 'N', 4, 0},
        {"BUS", 'N', 4, 0},
        // bands
        {"UBN1", 'N', 4, 0}, {"UBU1", 'N', 4, 0}, {"UBM1", 'N', 4, 0}, {"UUM1", 'N', 4, 0},
        {"UBN2", 'N', 4, 0}, {"UBU2", 'N', 4, 0}, {"UBM2", 'N', 4, 0}, {"UUM2", 'N', 4, 0},
        {"UBN3", 'N', 4, 0}, {"UBU3", 'N', 4, 0}, {"UBM3", 'N', 4, 0}, {"UUM3", 'N', 4, 0},
        {"UBN4", 'N', 4, 0}, {"UBU4", 'N', 4, 0}, {"UBM4", 'N', 4, 0}, {"UUM4", 'N', 4, 0},
        {"UBN5", 'N', 4, 0}, {"UBU5", 'N', 4, 0}, {"UBM5", 'N', 4, 0}, {"UUM5", 'N', 4, 0},
        {"UBN6", 'N', 4, 0}, {"UBU6", 'N', 4, 0}, {"UBM6", 'N', 4, 0}, {"UUM6", 'N', 4, 0},
    };
    return detail::createTable(cFile, s, cDriver);
}

IndexList MP_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect) {
    IndexList l;
    // Both key parts are text of fixed width, 3 and 2 characters, so the joined key stays
    // unambiguous and the rows of one model lie together: "012" and "03" give "01203".
    if (indexSelected(lAll, cSelect, 1))
        l.push_back({cPath + cBase + "1" + c_ExtI, "MNR + MPERI", false});
    return l;
}

bool MP_INDEX(const std::string& cBase, const std::string& cPath) {
    return I_MAKE(MP_ILIST(cBase, cPath, true));
}

// The default base QVP serves both the data file and the index list, so the index file is QVP1.
int MP_USE(bool lOpen, const OpenArgs& a) {
    return detail::openMember(kMP, lOpen, detail::plainBase(a.cBase.value_or("QVP")), a);
}

// One row holds a user's model for the span VON to BIS. A new file made through openMember can
// receive rows from the carry-over before it gets its final name.
bool MK_CREAT(const std::string& cFile, const std::string& cDriver) {
    static const Structure s = {
        {"ID", 'C', 4, 0},   {"VON", 'D', 8, 0}, {"BIS", 'D', 8, 0}, {"MNR", 'C', 3, 0},
        {"WVG", 'N', 1, 0},  {"AMZ", 'L', 1, 0}, {"APT", 'C', 9, 0},
    };
    return detail::createTable(cFile, s, cDriver);
}

// cBase is the data file's base with the year; the index file carries it too.
IndexList MK_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect) {
    IndexList l;
    // No index number goes into the file name, yet digit 1 in cSelect still selects this index.
    // dtos turns BIS into yyyymmdd, so a user's rows sort by end date: "0012" with 31 December
    // 2024 gives "001220241231". An empty BIS becomes blanks and sorts before the dated rows.
    if (indexSelected(lAll, cSelect, 1)) l.push_back({cPath + cBase + c_ExtI, "ID + dtos(BIS)", false});
    return l;
}

bool MK_INDEX(const std::string& cBase, const std::string& cPath) {
    return I_MAKE(MK_ILIST(cBase, cPath, true));
}

// Turns the date into the year file's base name. When closing, openMember uses only the work area,
// so the date has no effect then.
int MK_USE(bool lOpen, const DateOpenArgs& a) {
    // A date that is left out and one that is given but empty both mean today.
    const xb::Date date = a.cBase && !a.cBase->empty() ? *a.cBase : detail::today();
    const int y = detail::year(date);
    // 15 March 2024 gives "QVR2024" as the base of both the data file and its index.
    detail::BaseInfo b = detail::plainBase("QVR" + detail::year4(y));
    b.period = detail::year4(y);
    b.date = date;
    // Only a file for the current year or a later one asks for the carry-over: if today is in
    // 2025, a new 2024 file starts without it, while 2025 and 2026 request it. openMember acts on
    // this only when it creates the file.
    b.carryWanted = y >= detail::year(detail::today());
    // withoutBase drops the date, since openMember takes the base from b alone.
    return detail::openMember(kMK, lOpen, b, detail::withoutBase(a));
}

}  // namespace pyx

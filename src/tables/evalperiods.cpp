// Period tables of the time evaluation: the yearly absence strip (FU), the
// monthly (LM) and daily (LD) results and the year plan (JP).
#include <cstdio>

#include "tables/access.h"
#include "tables/evaluation.h"
#include "tables/globals.h"
#include "tables/internal.h"

namespace pyx {

namespace {

// Defines the four period tables of the evaluation, whose wide records are partly generated in
// loops instead of being written out. Each _USE builds a base from a prefix and the current year
// or month unless the caller gives one, then hands its spec to detail::openMember together with
// the matching _CREAT and _ILIST. The year plan's create function is local to these tables and is
// declared ahead because its spec takes the address before the definition.
bool JP_CREAT(const std::string& cFile, const std::string& cDriver);

const detail::MemberSpec kFU{"FU_USE", "FU", 20, true, FU_CREAT, FU_ILIST};
const detail::MemberSpec kLM{"LM_USE", "LM", 31, true, LM_CREAT, LM_ILIST};
const detail::MemberSpec kLD{"LD_USE", "LD", 32, true, LD_CREAT, LD_ILIST};
const detail::MemberSpec kJP{"JP_USE", "JP", 47, true, JP_CREAT, JP_ILIST};

// "LASUM01" .. "LASUM50" or "D001" .. "D366": the number zero-padded.
std::string numbered(const char* prefix, int n, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%0*d", prefix, digits, n);
    return buf;
}

// Appends at the end of the structure built so far, so the place of the call fixes where these 50
// columns stand in the record.
void addSums(Structure& s) {
    for (int i = 1; i <= 50; ++i) s.push_back({numbered("LASUM", i, 2), 'C', 7, 0});
}

bool JP_CREAT(const std::string& cFile, const std::string& cDriver) {
    // The lambda runs once, on the first call; later calls reuse the finished structure.
    static const Structure s = [] {
        Structure r = {{"IMN", 'N', 4, 0}};
        // Every file has D366, in a year of 365 days too, so the record layout is the same for all
        // years: 367 fields with IMN.
        for (int d = 1; d <= 366; ++d) r.push_back({numbered("D", d, 3), 'C', 13, 0});
        return r;
    }();
    return detail::createTable(cFile, s, cDriver);
}

std::string thisYear() { return detail::year4(detail::year(detail::today())); }

}  // namespace

bool FU_CREAT(const std::string& cFile, const std::string& cDriver) {
    static const Structure s = {{"B", 'N', 4, 0}, {"JFZU", 'C', 732, 0}};
    return detail::createTable(cFile, s, cDriver);
}

// The flag and the selection are ignored: the single index is in the list whatever the caller
// selects.
IndexList FU_ILIST(const std::string& cBase, const std::string& cPath, bool, const std::string&) {
    return {{cPath + cBase + c_ExtI, "B", false}};
}

bool FU_INDEX(const std::string& cBase, const std::string& cPath) {
    return I_MAKE(FU_ILIST(cBase, cPath, true));
}

int FU_USE(bool lOpen, const OpenArgs& a) {
    return detail::openMember(kFU, lOpen, detail::plainBase(a.cBase.value_or("QVJ" + thisYear())), a);
}

bool LM_CREAT(const std::string& cFile, const std::string& cDriver) {
    static const Structure s = [] {
        Structure r = {
            {"B", 'C', 4, 0},          {"TEST", 'L', 1, 0},       {"WRTANFDAT", 'D', 8, 0},
            {"WRTENDDAT", 'D', 8, 0},  {"ZKTOALT", 'C', 7, 0},    {"ZKTOAEND", 'C', 7, 0},
            {"ZKTONEU", 'C', 7, 0},    {"PLUSMINUS", 'C', 7, 0},  {"KUMPLUSMIN", 'C', 10, 0},
            {"ZKTOPLUSMI", 'C', 7, 0}, {"PTK_USER", 'C', 4, 0},   {"PTK_DATUM", 'D', 8, 0},
            {"PTK_ZEIT", 'C', 8, 0},   {"PTK_VERS", 'N', 5, 2},
        };
        // The sums close the record: 14 fixed fields and 50 sums make 64.
        addSums(r);
        return r;
    }();
    return detail::createTable(cFile, s, cDriver);
}

IndexList LM_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect) {
    IndexList l;
    // B fills four characters and DTOS gives yyyymmdd, so a key has 12 characters and one B's
    // records follow each other by date. For B "0012" and 1 March 2024 it is "001220240301".
    if (indexSelected(lAll, cSelect, 1)) l.push_back({cPath + cBase + c_ExtI, "B+DTOS(WrtAnfDat)", false});
    return l;
}

bool LM_INDEX(const std::string& cBase, const std::string& cPath) {
    return I_MAKE(LM_ILIST(cBase, cPath, true));
}

// One file takes a whole year, such as "LM2024"; the start date in the key tells the periods of
// one B apart.
int LM_USE(bool lOpen, const OpenArgs& a) {
    return detail::openMember(kLM, lOpen, detail::plainBase(a.cBase.value_or("LM" + thisYear())), a);
}

bool LD_CREAT(const std::string& cFile, const std::string& cDriver) {
    static const Structure s = [] {
        Structure r = {
            {"B", 'C', 4, 0},          {"TAG", 'D', 8, 0},        {"SATZTYP", 'C', 1, 0},
            {"MNR", 'C', 3, 0},        {"MODELLTYP", 'N', 1, 0},  {"MODELLNAME", 'C', 48, 0},
            {"TAGINFO", 'C', 30, 0},   {"FTgART", 'N', 1, 0},     {"KOMMTZEIT", 'C', 5, 0},
            {"KOMMTSOLL", 'C', 5, 0},  {"GEHTZEIT", 'C', 5, 0},   {"GEHTSOLL", 'C', 5, 0},
            {"SOLLDAUER", 'C', 6, 0},  {"BRUTTOD", 'C', 6, 0},    {"NETTOD", 'C', 6, 0},
            {"NETSOLLDIF", 'C', 7, 0}, {"PAUSEND", 'C', 5, 0},    {"PAUIBZR", 'C', 5, 0},
        };
        addSums(r);
        // BUINFO comes after the sums, so it is field 69: 18 fixed fields, 50 sums, then this one.
        r.push_back({"BUINFO", 'C', 64, 0});
        return r;
    }();
    return detail::createTable(cFile, s, cDriver);
}

IndexList LD_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect) {
    IndexList l;
    // The record type is the last character of the key, which keeps several records of one B and
    // day apart and in type order.
    if (indexSelected(lAll, cSelect, 1))
        l.push_back({cPath + cBase + c_ExtI, "B+DTOS(Tag)+SatzTyp", false});
    return l;
}

bool LD_INDEX(const std::string& cBase, const std::string& cPath) {
    return I_MAKE(LD_ILIST(cBase, cPath, true));
}

int LD_USE(bool lOpen, const OpenArgs& a) {
    // The first six digits of yyyymmdd are year and month, so this table changes file every month:
    // 5 March 2024 gives "LD202403".
    const std::string base = a.cBase.value_or("LD" + detail::dateDigits(detail::today()).substr(0, 6));
    return detail::openMember(kLD, lOpen, detail::plainBase(base), a);
}

// The "1" goes behind the base, so the index does not share the data file's base as in the other
// three tables. Flag and selection have no effect.
IndexList JP_ILIST(const std::string& cBase, const std::string& cPath, bool, const std::string&) {
    return {{cPath + cBase + "1" + c_ExtI, "IMN", false}};
}

bool JP_INDEX(const std::string& cBase, const std::string& cPath) {
    return I_MAKE(JP_ILIST(cBase, cPath, true));
}

// The open takes the year; "QVZ" goes in front here.
int JP_USE(bool lOpen, const OpenArgs& a) {
    // Only the year may be passed: "2024" opens "QVZ2024", while a full base would get the prefix
    // twice.
    return detail::openMember(kJP, lOpen, detail::plainBase("QVZ" + a.cBase.value_or(thisYear())), a);
}

}  // namespace pyx

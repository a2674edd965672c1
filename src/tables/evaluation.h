#pragma once
// The tables of the time evaluation, in the manner of the catalogue
// (tables/catalogue.h): _USE opens or closes, _CREAT creates the empty data
// file, _ILIST gives the index list, _INDEX rebuilds the index of the table
// open in the current work area. Each has exactly one ascending index, whose
// file carries the data file's base (the year plan's adds "1").
//
// Nothing in the program writes their rows; a missing file is created empty
// when opened with lCreate (the default). The default base of a month table
// names today's month, of a year table today's year.
#include <string>

#include "tables/catalogue.h"

namespace pyx {

// Month code of a date: the last two digits of the year and the month ("2403").
std::string monthCode(xb::Date d);

// Holiday-entitlement kinds, "QVU", area 30, key "UANR".
int UA_USE(bool lOpen = false, const OpenArgs& a = {});
bool UA_CREAT(const std::string& cFile, const std::string& cDriver = "");
IndexList UA_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect = "");
bool UA_INDEX(const std::string& cBase, const std::string& cPath);

// Durations per employee number, wage type and cost centre, "LBD" + month
// code, area 13.
int LB_USE(bool lOpen = false, const OpenArgs& a = {});
bool LB_CREAT(const std::string& cFile, const std::string& cDriver = "");
IndexList LB_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect = "");
bool LB_INDEX(const std::string& cBase, const std::string& cPath);

// Time-account definitions per user and wage type, "QVK" + month code, area 23.
int KO_USE(bool lOpen = false, const OpenArgs& a = {});
bool KO_CREAT(const std::string& cFile, const std::string& cDriver = "");
IndexList KO_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect = "");
bool KO_INDEX(const std::string& cBase, const std::string& cPath);

// Flat-rate times per user, wage type and cost centre, "LPZ" + month code,
// area 18.
int PZ_USE(bool lOpen = false, const OpenArgs& a = {});
bool PZ_CREAT(const std::string& cFile, const std::string& cDriver = "");
IndexList PZ_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect = "");
bool PZ_INDEX(const std::string& cBase, const std::string& cPath);

// Yearly absence strip, "QVJ" + year, area 20, key "B"; its index is opened
// whatever the selection.
int FU_USE(bool lOpen = false, const OpenArgs& a = {});
bool FU_CREAT(const std::string& cFile, const std::string& cDriver = "");
IndexList FU_ILIST(const std::string& cBase, const std::string& cPath, bool lAll = true,
                   const std::string& cSelect = "");
bool FU_INDEX(const std::string& cBase, const std::string& cPath);

// Monthly evaluation results, "LM" + year, area 31.
int LM_USE(bool lOpen = false, const OpenArgs& a = {});
bool LM_CREAT(const std::string& cFile, const std::string& cDriver = "");
IndexList LM_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect = "");
bool LM_INDEX(const std::string& cBase, const std::string& cPath);

// Daily evaluation results, "LD" + year and month (yyyymm), area 32.
int LD_USE(bool lOpen = false, const OpenArgs& a = {});
bool LD_CREAT(const std::string& cFile, const std::string& cDriver = "");
IndexList LD_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect = "");
bool LD_INDEX(const std::string& cBase, const std::string& cPath);

// Year plan, "QVZ" + year, area 47, key "IMN", index file base + "1". JP_USE
// takes the four-digit year as cBase; the list and the rebuild take the full
// base ("QVZ2013"). Its index is opened whatever the selection.
int JP_USE(bool lOpen = false, const OpenArgs& a = {});
IndexList JP_ILIST(const std::string& cBase, const std::string& cPath, bool lAll = true,
                   const std::string& cSelect = "");
bool JP_INDEX(const std::string& cBase, const std::string& cPath);

}  // namespace pyx

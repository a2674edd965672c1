#pragma once
// Listing of the per-period table files (one file per year, month or day, the
// period written after a fixed prefix) in the data directory.
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/value.h"

namespace pyx {

// The connection type the start-up derives from the server session: 0 no
// session (tables opened directly), 1 session on a drive or UNC path, 2 session
// at a server address with a port, 3 a session of another engine.
extern int c_DCType;

// The file name of one period: prefix, the last nYearDigits of the four-digit
// year, the month (lMonth or lDay) and the day (lDay) in two digits, c_ExtD.
std::string CSDIRDTFNAME(std::string_view cPrefix, int nYearDigits, bool lMonth, bool lDay, int nYear, int nMonth,
                         int nDay);

// The names (without directory) of the existing files of one family, nCount
// their number. Below connection type 2 the data directory c_DatP is listed
// with a wildcard mask of the family (file name matching without case, "?" at
// the end of the name part also standing for no character), in listing order.
// Otherwise the files are opened one period after the other from dStart back
// in time, newest first, until nMaxMiss + 1 (number, default 3) are missing in
// a row or bWhile (a block called with year, month, day) returns .F.; the work
// area that was current stays current.
std::vector<std::string> csDirDtFiles(std::string_view cPrefix, int nYearDigits, bool lMonth, bool lDay,
                                      xb::Date dStart, int& nCount, const xb::Value& nMaxMiss = {},
                                      const xb::Value& bWhile = {});

// Windows file-name matching of a mask with "?" (no "*"), without case.
bool dosNameMatch(std::string_view mask, std::string_view name);

}  // namespace pyx

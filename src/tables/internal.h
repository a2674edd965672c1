#pragma once
// Shared by the units of this folder only.
#include <string>
#include <string_view>

#include "platform/xbase/value.h"
#include "tables/catalogue.h"
#include "tables/open.h"
#include "tables/structure.h"

namespace pyx::detail {

// What differs between the members of the open protocol.
struct MemberSpec {
    const char* name;    // the open function's name
    const char* alias;   // default alias; "" = none (the engine names it after the file)
    int area;            // default work area; 0 = a new one
    bool lCreate;        // default of lCreate
    // Creation function and index-list function of the member; ilist nullptr
    // means the member has no index step.
    bool (*creat)(const std::string&, const std::string&);
    IndexList (*ilist)(const std::string&, const std::string&, bool, const std::string&);
    bool carries = false;       // a newly created year file may get a carry-over
    CarryTable carry = CarryTable::SE;
};

// The second argument as the member resolved it.
struct BaseInfo {
    std::string fileBase;  // base of the data file
    std::string listBase;  // first argument of the index list
    bool carryWanted = false;  // the carry-over applies if the file is created now
    std::string period;    // year text handed to the carry-over
    xb::Date date;         // MK: the date
};

inline BaseInfo plainBase(const std::string& base) {
    BaseInfo b;
    b.fileBase = base;
    b.listBase = base;
    return b;
}

// The open protocol every member follows. a.cBase is ignored (see base).
int openMember(const MemberSpec& m, bool lOpen, const BaseInfo& base, const OpenArgs& a);
// Arguments 3 to 10 of a date member as those of a text member.
OpenArgs withoutBase(const DateOpenArgs& a);

// Creation pattern: create cFile from s with cDriver, two attempts, errors
// caught; true when created.
bool createTable(const std::string& cFile, const Structure& s, const std::string& cDriver);

// cPath as the open functions prepare it: blanks trimmed, "\" as "/", one
// trailing "/" unless empty.
std::string preparePath(std::string path);
// "\" as "/", one trailing "/" unless empty (c_DatP when no cPath is given).
std::string withSeparator(std::string path);
// A base name a table file may carry: not empty, no separator, no "..", no
// characters a file name of ours never holds.
bool validBase(std::string_view base);

// Dates.
int year(xb::Date d);
std::string dateDigits(xb::Date d);  // yyyymmdd
std::string year4(int y);  // four digits
xb::Date today();

// File helpers of the kind the text subsystem has (directory part, name
// without extension), with "/" as the separator.
std::string dirPart(std::string_view file);
std::string withoutExt(std::string_view file);
bool fileExists(const std::string& path);  // matched without case
void eraseFile(const std::string& path);   // matched without case; failures ignored

}  // namespace pyx::detail

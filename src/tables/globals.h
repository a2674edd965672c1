#pragma once
// Program-wide variables the table layer reads. The start-up, the login and the
// period functions of later folders own their values; they are defined here
// because this folder is built first. Each keeps the default the start-up
// declares it with; registerVariables makes them readable by name from
// stored expressions.
#include <string>

#include "platform/xbase/value.h"

namespace pyx {

// Server session: its last error number, 0 when there was none. Stays empty
// (nullptr) for local tables; the server client layer sets it.
class Session {
public:
    virtual ~Session() = default;
    virtual int getLastError() = 0;
};

extern std::string c_DatP;   // data directory, "" = current directory, else ends with '/'
extern std::string c_TmpP;   // directory of temporary tables, ends with '/'
extern std::string c_ExtD;   // ".DBF"
extern std::string c_ExtI;   // ".NTX"
extern std::string c_ExtT;   // ".DBT"
extern Session* c_oSession;  // not owned; nullptr: no server session
extern bool exclusiv;        // default exclusive flag of every open function
extern std::string c_UsrID;  // id of the logged-in user, four blanks before the login
extern std::string vUserID;  // same id; with PeriName the base of the booking-info file

// The working period (set by the period functions).
extern std::string PeriName;
extern xb::Date PeriADat;
extern xb::Date PeriEDat;
extern bool AktPeri;

namespace tables {
// Registers the variables above by name for stored expressions (idempotent).
void registerVariables();
}  // namespace tables

}  // namespace pyx

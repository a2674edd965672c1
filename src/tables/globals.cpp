/*
 * Defines the storage and start values of the table layer's shared variables and binds them by
 * address under their own names, so stored expressions can reach them; c_oSession alone is not
 * bound and stays visible to C++ code only.
 */
#include "tables/globals.h"

#include "platform/xbase/memvar.h"

namespace pyx {

std::string c_DatP;
std::string c_TmpP;
std::string c_ExtD = ".DBF";
std::string c_ExtI = ".NTX";
std::string c_ExtT = ".DBT";
Session* c_oSession = nullptr;
bool exclusiv = false;
std::string c_UsrID = "    ";
std::string vUserID = "    ";

std::string PeriName;
xb::Date PeriADat;
xb::Date PeriEDat;
bool AktPeri = false;

namespace tables {

void registerVariables() {
    // The bound addresses stay valid because these variables have static storage.
    xb::bindPublic("c_DatP", &c_DatP);
    xb::bindPublic("c_TmpP", &c_TmpP);
    xb::bindPublic("c_ExtD", &c_ExtD);
    xb::bindPublic("c_ExtI", &c_ExtI);
    xb::bindPublic("c_ExtT", &c_ExtT);
    xb::bindPublic("exclusiv", &exclusiv);
    xb::bindPublic("c_UsrID", &c_UsrID);
    xb::bindPublic("vUserID", &vUserID);
    xb::bindPublic("PeriName", &PeriName);
    xb::bindPublic("PeriADat", &PeriADat);
    xb::bindPublic("PeriEDat", &PeriEDat);
    xb::bindPublic("AktPeri", &AktPeri);
}

}  // namespace tables

}  // namespace pyx

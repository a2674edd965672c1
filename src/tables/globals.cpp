#include "tables/globals.h"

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

}  // namespace pyx

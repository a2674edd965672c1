#pragma once
// Lookups on one record of the user table: display names, id and number,
// the stored password, whether a user is shown for a period, group
// membership, change stamps and employer names.
#include <string>

#include "platform/xbase/value.h"

namespace pyx::users {

// Display name of the current record of work area nArea (0: the current
// one): mode 0 the name, 1 + ", " + ID, 2 + ", " + employee number,
// 3 + ", " + employee number + "/" + ID; the surname first unless
// lFirstNameFirst. The ", " is left out when the name part is blank.
std::string UsrName(int nArea = 0, int nMode = 0, bool lFirstNameFirst = false);
// ID of user number nUserNr (four blanks when none); the table is put back
// on the user number it stood on, order and selected area restored.
std::string EUID(double nUserNr, int nArea);
// User number of the id (0 when none); the table stays on the user found.
double EUNR(int nArea, const std::string& cID);
// The stored (coded) password of the id, trimmed; "" when not found. nArea
// 0: the area of alias "UD". Position restored by seeking the id it stood on.
std::string EUSRPW(const std::string& cID, int nArea = 0);
// Is the user of the current record of nArea shown for the period?
bool ZEIGUSR(int nArea, xb::Date dFrom, xb::Date dTo);
// Does the current user record of nArea (0: alias "UD") belong to group
// nGroup (1..128)? False for other numbers.
bool MitgldUG(int nGroup, int nArea = 0);
// The logged-in user's change stamp of this moment: userKZ + DCOD(date) +
// ZCOD(hh:mm), date and time of one clock reading.
std::string CODAEPTK();
// "who date hh:mm" of a change stamp; who is UsrName(area, 1), the bare ID
// (lWithName false) or "???" for a user number nobody has.
std::string DECAEPTK(const std::string& cStamp, int nArea, bool lWithName = true);
// Employer number of the name (trimmed, compared in upper case with the rows'
// names as stored); 0 when none. Employer name of a number; "" when none.
// aDG: rows {name, number}.
double DgNr(const std::string& cDG, const xb::Value& aDG);
std::string Dienstgeber(double nDG, const xb::Value& aDG);

}  // namespace pyx::users

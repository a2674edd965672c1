#pragma once
// The tables of the user form and the lookups it shares with the subject
// form: USR_USE opens users, subjects, models and leave kinds in one call;
// Usr_VorgNam and Usr_UserNr are the two halves of a person field that shows
// a user by name and id and stores his number; ADG_LBXDATA the employers the
// logged-in user may assign.
#include <optional>
#include <string>
#include <vector>

#include "platform/xbase/value.h"

namespace pyx::users {

// lOpen true: opens UD (order 4), BZ (order 1), MO (order 1) and UA (order 1),
// relates UD to MO on MNR and to UA on UAANR and leaves UD selected; the
// areas come back in the four variables. False when one did not open: the
// ones opened are closed again. lOpen false closes the four areas; true.
bool USR_USE(bool lOpen, int& nUD, int& nBZ, int& nMO, int& nUA);

// The display text of a user: NAME trimmed, a blank, VORNAME trimmed, " (",
// the four characters of ID, ")".
std::string userDisplayText(const std::string& name, const std::string& first, const std::string& id);
// The display text of the user with number nUserNr in work area nAreaUD; 20
// blanks when none (a number of 0 or less names nobody, not a new record
// without a number yet). Record, order and selected area stay as they were.
std::string Usr_VorgNam(double nUserNr, int nAreaUD);
// The number of the user whose id stands after the first "(" of cText (the
// whole text when there is none); 0 for an empty text. A text that names no
// user gives nKeep when given (the edited record's value), else BV of the
// record work area nAreaUD stands on.
double Usr_UserNr(const std::string& cText, int nAreaUD, std::optional<double> nKeep = {});
// Employer names for the employer list: every name of aEmployers (rows
// {name, number}) for a supervisor or a user with right 48 at level 1, else
// the name of the logged-in user's own employer.
std::vector<std::string> ADG_LBXDATA(const xb::Value& aEmployers);

}  // namespace pyx::users

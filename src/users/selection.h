#pragma once
// The user selection engine: finds users in the user table of the current
// work area by id, employee number, name, card code, department, group,
// employer or user number, and hands back a user criterion (a filter
// expression over the user table) and a display text for the choice.
//
// A value typed or stored in a user record goes into a criterion as a text
// literal in double quotes, or, when it holds a double quote itself, in the
// quoted form of xb::quoteText: it can never become code.
#include <string>

#include "platform/xbase/value.h"

namespace pyx::users {

// Search types of UsrSuchM.
enum UserSearchType : int {
    US_ID = 1,
    US_DNNR = 2,
    US_NAME = 3,
    US_CARD = 4,
    US_DEPT = 5,
    US_GROUP = 6,
    US_EMPLOYER = 7,
    US_USERNR = 99,
};

// Positions the user table (the current work area) on the first (lFromTop)
// or next user matching xValue by nType; true when one was found (the
// all-users id: when a record is left to start from). Types 4 and 5 rewrite
// xValue (trimmed, upper case, without the asterisk or completed). The order
// active on entry is active again; the record stays where the search ended.
// The three out-pointers may be null.
bool UsrSuchM(int nType, xb::Value& xValue, bool lFromTop, std::string* cSelKrit = nullptr,
              std::string* cSelTxt = nullptr, bool* lSingle = nullptr);
bool UsrSuchM(int nType, const xb::Value& xValue, bool lFromTop = true, std::string* cSelKrit = nullptr,
              std::string* cSelTxt = nullptr, bool* lSingle = nullptr);

// Select nArea (it stays selected) and position on the user by number / id.
bool USELNR(int nArea, double nUserNr);
bool USELID(int nArea, const std::string& cID);
// Positions on the user a one-user criterion ("ID == " and a text literal)
// names; false and nothing moves for any other criterion.
bool USELKRIT(int nArea, const std::string& cCrit);
// Moves by nSkip (repeatedly) to the next user that is active (unless
// lAllUsers) and that the logged-in user may see; false and back on the
// starting record when none is reached. The selected area is not changed.
bool USRSKIPC(int nArea, int nSkip, bool lAllUsers = false);

// The literal a criterion takes for a typed or stored text.
std::string critLiteral(const std::string& text);
// The text of a literal critLiteral built ("\"AB\"", "'A\"B'", ("'"+"...")),
// read back without evaluating anything; false when it is none.
bool readCritLiteral(std::string_view src, std::string& text, size_t* used = nullptr);

// Entry i (1-based) of the public text list aUsrSuDlg / aPrjSuDlg; "" when unset.
std::string usrSuDlgText(int i);
std::string prjSuDlgText(int i);

// Registers every function of the user and subject selection and lookups
// for calls by name, and the entries EBEZ (subject name) and UPDDlg (the
// parameter dialog, for the period change).
void registerSelectionFunctions();

}  // namespace pyx::users

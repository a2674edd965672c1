#pragma once
// Export and import of users through text files laid out by the stored
// definitions "USR.EDD" and "USR.IDD" (section "[MITARBEITER]"), and the two
// hooks through which the import engine matches and completes user records.
#include <string>

#include "platform/xbase/value.h"

namespace pyx::gui {
class XbpWindow;
}

namespace pyx::users {

// Position (from 1) of the last row of aFields whose first element, trimmed,
// equals cFeldname trimmed and upper-cased; 0 when none.
int FeldImArr(const xb::Value& aFields, const std::string& cFeldname);

// Existence hook: true when the line's user exists, with the user table (the
// current work area) standing on him. Tried in order while nobody is found:
// number B (> 0), ID, employee number DNNR (with DGNR when the line has it),
// name and first name (with the birth date when the line has it).
bool UDexist(const xb::Value& aS);
// The same with the answer the engine takes: 1 found, 0 new, -1 a line that
// matches nobody and carries no NAME (it would make a user without a name).
int UDexistOrRefuse(const xb::Value& aS, std::string& reason);

// Completion hook on the line's record: a user number when it has none (a
// line is refused when none is free), a unique ID from the name when it has
// none, group 1 when it has no group; a new user also gets the active flag,
// leave kind 1, its start from the entry date and the default rights
// (unless the line gives them). An ID the line changes must be free and
// takes the rights string along; a new user's ID must be free. False: the
// line is faulty (the engine drops a new record, an existing one keeps what
// it held).
bool SetUDdflt(const xb::Value& aS, bool lNeu);

// The ID a new user with that surname and first name gets: the first of
// NAVN, NAV1..NAVZ, NAMV, NA1V..NAZV, N001..N999 (NA, NAM from the surname,
// VN, V from the first name; upper case, a blank as "0") nobody has, tested
// in the current work area (a user table). "" when all are taken.
std::string newUserId(const std::string& name, const std::string& first);

// The default rights string of a new user: id, 95 "0", "2" at position 100.
std::string defaultUserRights(const std::string& id);

// Registers FeldImArr for calls by name. Safe to call again.
void registerUserImportFunctions();

// The toolbar's export: the users chosen in the user search (and whom the
// logged-in user may see) by the stored "USR.EDD". nUD: the form's user area.
void UsrExport(gui::XbpWindow* oDlg, int nUD);
// The toolbar's import of "[MITARBEITER]" of the stored "USR.IDD" into the
// current work area (the user table); for a supervisor only.
void UsrImport(gui::XbpWindow* oDlg);

}  // namespace pyx::users

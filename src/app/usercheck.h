#pragma once
// The check behind the login dialog: finds the user record for what was typed
// into the id field, tests that it may log in, compares the password, makes
// sure the record's rights string belongs to it, applies the login right
// (right 100) with the work-place permission, and only then replaces the
// program-wide identity of the logged-in user: c_UsrNr, userKZ, Supervisor,
// vUserZR and vUserGZ1 to vUserGZ4. A refused check leaves all of them as
// they were.
#include <functional>
#include <optional>
#include <string>

namespace pyx::app {

// cID: the id field's text (1 to 4 characters are tried as user id, then as
// card code; longer ones are card codes); cPW: the password field's text;
// nMode 1: the login dialog's check (a supervisor is shown the refusal box of
// a missing login right); cAppGrp: the application group ("Z").
// Precondition: the user table UD is the selected work area. Its controlling
// order is restored; on success the record pointer stands on the user found.
bool IDuPWchk(const std::string& cID, const std::string& cPW, int nMode = 1,
              const std::string& cAppGrp = "Z");

// True when cPW is the password of the user record on which work area nArea
// stands (PWSCHK on field C; without regard to case when xPWGKi).
bool PWOK(int nArea, const std::string& cPW);

// Seconds a login check must still wait after the refusals before it (each
// refusal doubles the wait, from 1 up to 30 seconds; a successful login
// clears it). While it is above 0, IDuPWchk refuses without looking.
double loginWaitSeconds();
// Forgets the refusals (tests, and a successful login).
void resetLoginRefusals();

// A user whose stored password is empty sets one before the login completes.
// The prompt returns the new password (entered twice and checked against the
// minimum length xPWm by the prompt), or nothing when the user cancelled; the
// default is the login's own password dialog. An empty function restores it.
using NewPasswordPrompt = std::function<std::optional<std::string>(const std::string& userId)>;
void setNewPasswordPrompt(NewPasswordPrompt prompt);

}  // namespace pyx::app

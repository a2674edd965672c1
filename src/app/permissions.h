#pragma once
// Rights strings and the permission tests every feature asks before it opens
// a dialog, enables a button or shows a value.
//
// A rights string is 100 characters: positions 1-4 the id of the record that
// owns it ("////" in the system record), position n (5-100) the level "0" to
// "3" of right n; positions 9-10 "33" mark a supervisor-equivalent user. It is
// stored coded in field D of the user table (ten pieces of 10 characters,
// keyed by the record's id). A right is granted when both the logged-in
// user's string (public vUserZR) and the system string (public vSysZR) reach
// the wanted level.
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace pyx::app {

// Level of right n in a decoded rights string: the digit at position n, 0 for
// anything else (a non-digit, a position beyond the string, an empty string,
// and positions 1-4, which hold the owner's id).
int rightLevel(std::string_view rights, int nRight);

// The central test: does the logged-in user hold right nRight at nLevel? On
// refusal shows the information box (title llr("ZUGRVERW_I")) when lMsg is
// true; a value that is not logical counts as true. Level 0 is always granted.
bool zErlaubt(int nRight, int nLevel, const xb::Value& lMsg = xb::Value());

// The effective level: the smaller of the user's and the system's level.
int RECHT(int nRight);

// The level of right nRight in the own rights string of the user record on
// which work area nArea (0: the selected one) stands; the system string is
// not consulted.
int RECHTUD(int nRight, int nArea);

// The decoded rights string (100 characters) of the record on which work
// area nArea (0: the selected one) stands; "" when no table is open there.
std::string EUSRZR(int nArea);

// The coded form (for field D) of a decoded rights string that will be held
// by the record with id cID.
std::string CODUSRZR(std::string_view cRights, std::string_view cID);

// The decoded system rights string, read from the record "////" of the user
// table, which must be the selected work area with its id order active; the
// record pointer is put back on the record that was current. Without the
// system record the program ends (box "ERROR 00", title "SysZr", QVEnde(.F.)).
std::string ESYSZR();

// Registers the tests that stored expressions call by name: zErlaubt,
// uErlaubt, RECHTUD, MebbUg and BuDtErl (names matched without case). A work
// area argument may be a number or an alias. Safe to call again.
void registerRightsFunctions();

// ---- Shared by the rights tests ------------------------------------------------
// The refusal box: information box owned by the window that has the input
// focus, title llr("ZUGRVERW_I").
void showRefusal(const std::string& text);
// Variables by name (a private first, then the public, as xb::variableValue);
// one that is missing or of another type gives the fallback.
bool variableFlag(std::string_view name, bool fallback = false);
double variableNumber(std::string_view name, double fallback = 0);
std::string variableText(std::string_view name);
// A work area given by number or alias (0 for anything else).
int areaArg(const xb::Value& v);

}  // namespace pyx::app

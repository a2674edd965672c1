#pragma once
// Each user's settings from one run to the next: the program-wide variables
// u_* (general) and uZ_* (this application's), kept in two files of named
// variables in the user directory, named by the logged-in user's id.
#include <string>
#include <string_view>

#include "platform/xbase/memvar.h"

namespace pyx {

// Restores the logged-in user's settings files over the current values. Only
// variables of the file's own family that exist and hold a value of the same
// type are set; every failure ends the load silently.
void uVarLoad();
// Writes the settings files, each replaced as a whole. appId empty: c_AppID.
// Failures are swallowed.
void uVarSave(const std::string& appId = "");

namespace records {

// This application's id; its settings file "_PYX.XPF" is read and written
// only under it.
inline constexpr const char* kPyxAppId = "P:Y:X";

// c_UsrP + trimmed c_UsrID + suffix ("_QV.XPF", "_PYX.XPF"). Empty when the
// id holds a character a file name of ours may not (a separator, "..").
std::string userSettingsFile(std::string_view suffix);

// A file of named variables: name, type and value of texts, numbers, dates,
// logicals and nested arrays of these. Saving writes every program-wide
// variable matching pattern (values of other types are left out) and
// replaces the file in one step; false when it could not be written.
bool saveNamedVariables(const std::string& file, std::string_view pattern);
// Reads the entries of a file in order. False when the file cannot be read
// or is damaged; out then holds the entries before the damage.
bool readNamedVariables(const std::string& file, xb::NamedValues& out);

}  // namespace records

}  // namespace pyx

#pragma once
// Where things are before any table is opened: the per-user directory, the
// data directory named in the registry, and this workstation's id.
// Directory texts end with "/" (or are empty for the current directory).
#include <string>

#include "platform/xbase/value.h"

namespace pyx {

extern std::string c_UsrP;  // per-user directory (USRPFAD at start-up)
extern std::string c_HwID;  // workstation id (CLIENTID at start-up)

// The per-user directory: with a server session, or when lForce is the
// logical .T., the folder "PYXld/" under APPDATA (created, one level, when
// missing; APPDATA itself when that fails); otherwise "" (local tables keep
// per-user files in the current directory). Any other value counts as .F.
std::string USRPFAD(const xb::Value& lForce = {});
inline std::string USRPFAD(bool lForce) { return USRPFAD(xb::Value(lForce)); }

// The value DataDir of "Software\VYK software\PYX\Settings" of the current
// user (ZDBPFAD) or of the local machine (ZDBLMPFAD), "\" read as "/", with a
// trailing "/"; "" when missing. Each reads its own hive only.
std::string ZDBPFAD();
std::string ZDBLMPFAD();

// The computer name without blanks around it; only when there is none, the
// environment variable MASCHINE likewise trimmed; "" when neither gives one.
std::string CLIENTID();

}  // namespace pyx

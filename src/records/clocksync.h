#pragma once
// Clock synchronisation at start-up. The program never sets the system clock
// (that needs privileges a desktop program must not hold); the workstation's
// date and time objects read the file server's time on their own.
#include "platform/xbase/value.h"

namespace pyx {

// Sets *novell (the start-up's NOVELL flag) to .F. and leaves the local clock
// as it is; the result is therefore always .F. ("not set"), also with a time
// server named in xz_TimeServ.
bool ZEITINIT(const xb::Value& unused = {}, bool* novell = nullptr);

}  // namespace pyx

#pragma once
// The start-up hook for an automatic import of terminal records. Terminal
// records are imported by a start with "/IZ" and from the main menu; the hook
// imports nothing, runs no command and, since no automatic import can be
// configured, shows nothing.
#include "platform/xbase/value.h"

namespace pyx {

// Returns false: the start goes on. The arguments are not read.
bool AUTOIMPVZNT(const xb::Value& arg1 = {}, const xb::Value& arg2 = {});

}  // namespace pyx

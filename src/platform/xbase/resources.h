#pragma once
#include <string>
#include <string_view>

namespace pyx::xb {

// The folder of the shipped resources named `sub` ("lang", "reports", "help",
// ...): $PYX_RESOURCES/<sub> when set; else, upwards from the program's own
// directory, the first <dir>/resources/<sub> (a build tree) or
// <dir>/share/pyx32/<sub> (an installation: the programs in lib/pyx32 or bin
// under the prefix, the resources in share/pyx32). `probe` names a file that
// must be in the folder for it to count; empty means the folder suffices.
// Empty when none is found.
std::string resourceDir(std::string_view sub, std::string_view probe = {});
// The same without $PYX_RESOURCES: the program's own copy, where a folder of
// the environment lacks a file.
std::string ownResourceDir(std::string_view sub, std::string_view probe = {});

}  // namespace pyx::xb

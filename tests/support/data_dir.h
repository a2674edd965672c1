#pragma once
// A fresh data directory for the program's tests, with the program-wide
// paths pointed at it: shared use, no server session.
#include <string>

#include "support/temp_dir.h"
#include "tables/globals.h"

namespace pyx::test {

// The new directory with a trailing "/"; empty when none could be made.
inline std::string useFreshDataDir(const std::string& stem) {
    const std::string made = makeTempDir(stem);
    if (made.empty()) return {};
    const std::string dir = made + "/";
    c_DatP = dir;
    c_TmpP = dir;
    exclusiv = false;
    c_oSession = nullptr;
    return dir;
}

}  // namespace pyx::test

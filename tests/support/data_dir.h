#pragma once
// A fresh data directory for the program's tests, with the program-wide
// paths pointed at it: shared use, no server session.
#include <stdlib.h>

#include <string>
#include <vector>

#include "tables/globals.h"

namespace pyx::test {

// The new directory with a trailing "/"; empty when none could be made.
inline std::string useFreshDataDir(const std::string& stem) {
    const char* base = getenv("TMPDIR");
    std::string t = std::string(base && *base ? base : "/tmp") + "/" + stem + "XXXXXX";
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return {};
    const std::string dir = std::string(buf.data()) + "/";
    c_DatP = dir;
    c_TmpP = dir;
    exclusiv = false;
    c_oSession = nullptr;
    return dir;
}

}  // namespace pyx::test

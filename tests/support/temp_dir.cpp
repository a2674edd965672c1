/*
 * Creates a uniquely named directory through mkdtemp, which overwrites the six X's in place, hence
 * the writable, null-terminated copy of the template.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <vector>

namespace pyx::test {

std::string makeTempDir(const std::string& stem) {
    const char* base = getenv("TMPDIR");
    const std::string t = std::string(base && *base ? base : "/tmp") + "/" + stem + "XXXXXX";
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return {};
    return buf.data();
}

}  // namespace pyx::test

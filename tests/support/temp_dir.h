#pragma once
// One new directory under $TMPDIR (or /tmp) for a test's files.
#include <string>

namespace pyx::test {

// The new directory's path without a trailing "/", named <stem> and six
// random characters; empty when none could be made.
std::string makeTempDir(const std::string& stem);

}  // namespace pyx::test

// The help page the subject dialog names exists (the scan of
// tests/platform/lang checks that every key it uses has a text).
#include <filesystem>

#include "subjects_env.h"

namespace pyx {
namespace {

TEST(SubjectsTexts, TheHelpPageExists) {
    EXPECT_TRUE(std::filesystem::exists(std::string(PYX_SOURCE_DIR) + "/resources/help/DE/pyxhilfe/projekte.htm"));
}

}  // namespace
}  // namespace pyx

// Every text key the attendance folder's code looks up has a text in German and
// in English.
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "attendance_env.h"

namespace pyx {
namespace {

// Collects the keys from the source text itself, so a newly added lookup is covered without
// touching this test.
std::set<std::string> keysInSources() {
    std::set<std::string> keys;
    // Matches a literal key directly between the brackets; a key put together at run time is not
    // found.
    const std::regex call("llr\\(\"([A-Za-z0-9_#]+)\"\\)");
    for (const auto& e : std::filesystem::directory_iterator(std::string(PYX_SOURCE_DIR) + "/src/attendance")) {
        std::ifstream in(e.path());
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) keys.insert((*it)[1]);
    }
    return keys;
}

TEST(AttendanceTexts, EveryKeyHasAGermanAndAnEnglishText) {
    const std::set<std::string> keys = keysInSources();
    // Without this floor a wrong directory or pattern would yield few or no keys and the loop
    // below would pass unnoticed.
    ASSERT_GT(keys.size(), 40u) << "the scan found the keys";
    lang::setLanguageDir(std::string(PYX_SOURCE_DIR) + "/resources/lang");
    for (const char* lib : {"ZELng_DE.DLL", "ZELng_EN.DLL"}) {
        c_LangDll = lib;
        ASSERT_TRUE(LangDllLoad()) << lib;
        for (const std::string& k : keys) EXPECT_FALSE(llr(k).empty()) << lib << ": " << k;
    }
    // The language state is global, so it is reset for the tests that follow.
    lang::unloadAll();
    lang::setLanguageDir({});
    c_LangDll.clear();
}

}  // namespace
}  // namespace pyx

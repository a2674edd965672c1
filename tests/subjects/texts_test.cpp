// Every text key the subject folder's code looks up has a text in German and
// in English, and the help page the dialog names exists.
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "subjects_env.h"

namespace pyx {
namespace {

std::set<std::string> keysInSources() {
    std::set<std::string> keys;
    // Looked up in place, through a caption helper, or joined with others.
    const std::regex call("(?:llr|colon)\\(\"([A-Za-z0-9_]+)\"\\)");
    const std::regex list("(?:joined|captions)\\(\\{([^}]*)\\}\\)");
    const std::regex quoted("\"([A-Z0-9_]+)\"");
    for (const auto& e : std::filesystem::directory_iterator(std::string(PYX_SOURCE_DIR) + "/src/subjects")) {
        std::ifstream in(e.path());
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) keys.insert((*it)[1]);
        for (std::sregex_iterator it(text.begin(), text.end(), list), end; it != end; ++it) {
            const std::string inner = (*it)[1];
            for (std::sregex_iterator q(inner.begin(), inner.end(), quoted); q != end; ++q) keys.insert((*q)[1]);
        }
    }
    // Keys chosen by a function and then looked up.
    keys.insert({"BURE1FI_I", "BURE2FI_I", "BURE3FI_I", "BURE4FI_I", "BZSUART1", "BZSUART2", "BZSUART3", "BZSUART4",
                 "BZSUART5"});
    return keys;
}

TEST(SubjectsTexts, EveryKeyHasAGermanAndAnEnglishText) {
    const std::set<std::string> keys = keysInSources();
    ASSERT_GT(keys.size(), 100u) << "the scan found the keys";
    lang::setLanguageDir(std::string(PYX_SOURCE_DIR) + "/resources/lang");
    for (const char* lib : {"ZELng_DE.DLL", "ZELng_EN.DLL"}) {
        c_LangDll = lib;
        ASSERT_TRUE(LangDllLoad()) << lib;
        for (const std::string& k : keys) EXPECT_FALSE(llr(k).empty()) << lib << ": " << k;
    }
    lang::unloadAll();
    lang::setLanguageDir({});
    c_LangDll.clear();
}

TEST(SubjectsTexts, TheHelpPageExists) {
    EXPECT_TRUE(std::filesystem::exists(std::string(PYX_SOURCE_DIR) + "/resources/help/DE/pyxhilfe/projekte.htm"));
}

}  // namespace
}  // namespace pyx

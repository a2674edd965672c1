// Every text key the program's sources and its shipped report projects use
// has a text in both language files.
// Keys are found as the first argument of llr("KEY"), lang::text("KEY"),
// textKey("KEY") (keys kept in tables) and colon("KEY") (a caption with its
// colon), in the lists of joined({...}) and captions({...}), and in the
// quoted arguments of tip("KEY", "KEY") (a tool tip of two texts).
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/lang/lang.h"

namespace pyx::lang {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// key -> first place it is used
std::map<std::string, std::string> keysUsedIn(const fs::path& root) {
    static const std::regex call(R"re(\b(?:llr|lang::text|textKey|colon)\s*\(\s*"([A-Za-z0-9_]+)"\s*\))re");
    static const std::regex list(R"re(\b(?:joined|captions)\s*\(\s*\{([^}]*)\}\s*\))re");
    static const std::regex tip(R"re(\btip\s*\(\s*(?:"([A-Za-z0-9_]+)"|[\w.]+)\s*,\s*"([A-Za-z0-9_]+)"\s*\))re");
    static const std::regex quoted(R"re("([A-Za-z0-9_]+)")re");
    std::map<std::string, std::string> keys;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        const std::string ext = e.path().extension().string();
        // The shipped report projects look their fixed words up by llr too.
        if (ext != ".cpp" && ext != ".h" && ext != ".LST" && ext != ".LBL") continue;
        const std::string src = readFile(e.path());
        const std::string where = fs::relative(e.path(), root).string();
        auto add = [&](std::string key) {
            for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
            keys.emplace(key, where);
        };
        for (std::sregex_iterator it(src.begin(), src.end(), call), end; it != end; ++it) add((*it)[1]);
        for (std::sregex_iterator it(src.begin(), src.end(), list), end; it != end; ++it) {
            const std::string inner = (*it)[1];
            for (std::sregex_iterator q(inner.begin(), inner.end(), quoted); q != end; ++q) add((*q)[1]);
        }
        for (std::sregex_iterator it(src.begin(), src.end(), tip), end; it != end; ++it) {
            if ((*it)[1].matched) add((*it)[1]);
            add((*it)[2]);
        }
    }
    return keys;
}

// Keys the sources choose at run time (a ternary, a table of days, a number
// in the key) or hand on to a helper, which the scan cannot see.
const char* const kKeysOutOfSight[] = {
    "KOMMT", "WECHSEL",                                                        // the arrival's caption
    "IC_LOESCHEN_TN", "IC_DSLOESCHEN",                                         // the bookings' delete defaults
    "LUPSTDTFEHL_I", "LUPPERIFEHL_I",                                          // the day definition's faults
    "TBUMO_I", "TBUDI_I", "TBUMI_I", "TBUDO_I", "TBUFR_I", "TBUSA_I", "TBUSO_I",  // the week report's days
    "WOBEFEHLFN_I", "WOBEMEHRFN_I",                                            // the week report's balance
    "BURE1FI_I", "BURE2FI_I", "BURE3FI_I", "BURE4FI_I",                        // the subject rights' fields
    "BZSUART1", "BZSUART2", "BZSUART3", "BZSUART4", "BZSUART5",                // the subject search kinds
};

TEST(TextKeys, ScanFindsTheCallForms) {
    const fs::path dir = fs::temp_directory_path() / ("pyx_keys_" + std::to_string(::getpid()));
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "sub" / "a.cpp") << "auto t = llr(\"IC_EINS\") + llr( \"IC_ZWEI\" );\n"
                                            "const char* k[] = {textKey(\"IC_DREI\")};\n"
                                            "auto b = lang::text(\"IC_VIER\"); auto c = xllr(\"NICHT\");\n"
                                            "f(colon(\"IC_FUENF\"), joined({\"IC_SECHS\", \"IC_SIEBEN\"}));\n"
                                            "g(captions({\"IC_ACHT\"}), tip(\"IC_NEUN\", \"IC_ZEHN\"), tip(t.first, \"IC_ELF\"));\n";
    std::ofstream(dir / "b.txt") << "llr(\"AUCH_NICHT\")";
    auto keys = keysUsedIn(dir);
    fs::remove_all(dir);
    std::set<std::string> found;
    for (const auto& [k, where] : keys) found.insert(k);
    EXPECT_EQ(found, (std::set<std::string>{"IC_EINS", "IC_ZWEI", "IC_DREI", "IC_VIER", "IC_FUENF", "IC_SECHS",
                                            "IC_SIEBEN", "IC_ACHT", "IC_NEUN", "IC_ZEHN", "IC_ELF"}));
}

TEST(TextKeys, EveryKeyTheSourcesUseHasATextInBothLanguages) {
    const fs::path root(PYX_SOURCE_DIR);
    auto keys = keysUsedIn(root / "src");
    ASSERT_FALSE(keys.empty());
    const auto onPaper = keysUsedIn(root / "resources" / "reports");
    ASSERT_FALSE(onPaper.empty());
    keys.insert(onPaper.begin(), onPaper.end());
    for (const char* k : kKeysOutOfSight) keys.emplace(k, "the list of keys out of sight");
    for (const char* code : {"DE", "EN"}) {
        SCOPED_TRACE(code);
        const fs::path file = root / "resources" / "lang" / (std::string(code) + ".txt");
        ParsedTexts texts = parseTexts(readFile(file));
        // The subsystems' own files beside the main one count too.
        const fs::path extra = root / "resources" / "lang" / (std::string(code) + ".d");
        if (fs::is_directory(extra))
            for (const auto& e : fs::directory_iterator(extra))
                if (e.path().extension() == ".txt")
                    for (auto& [k, v] : parseTexts(readFile(e.path())).texts) texts.texts.emplace(k, v);
        EXPECT_TRUE(texts.errors.empty()) << file << ": " << (texts.errors.empty() ? "" : texts.errors[0]);
        for (const auto& [key, where] : keys) {
            auto it = texts.texts.find(key);
            EXPECT_TRUE(it != texts.texts.end()) << key << " (used in " << where << ") has no text in " << file;
            if (it != texts.texts.end())
                EXPECT_NE(it->second.find_first_not_of(" \t\r\n"), std::string::npos)
                    << key << " has a blank text in " << file;
        }
    }
}

// One key, one text: a key given twice in one language, in one file or in
// two, shows whichever text the loader meets first wherever it is used.
TEST(TextKeys, NoKeyIsGivenTwiceInOneLanguage) {
    const fs::path root(PYX_SOURCE_DIR);
    static const std::regex definition(R"re(^([A-Za-z0-9_]+)=)re");
    for (const char* code : {"DE", "EN"}) {
        std::vector<fs::path> files{root / "resources" / "lang" / (std::string(code) + ".txt")};
        const fs::path extra = root / "resources" / "lang" / (std::string(code) + ".d");
        if (fs::is_directory(extra))
            for (const auto& e : fs::directory_iterator(extra))
                if (e.path().extension() == ".txt") files.push_back(e.path());
        std::map<std::string, std::string> first;
        for (const fs::path& f : files) {
            std::istringstream in(readFile(f));
            std::string line;
            while (std::getline(in, line)) {
                std::smatch m;
                if (!std::regex_search(line, m, definition)) continue;
                const auto [it, added] = first.emplace(m[1], f.filename().string());
                EXPECT_TRUE(added) << code << ": " << m[1] << " in " << f.filename() << " and in " << it->second;
            }
        }
        EXPECT_FALSE(first.empty()) << code;
    }
}

TEST(TextKeys, TheProgramFindsItsLanguageFiles) {
    // Found upwards from the test program, as the program finds them.
    setLanguageDir({});
    unloadAll();
    EXPECT_TRUE(loadLibrary("ZELng_DE.DLL")) << languageDir();
    EXPECT_TRUE(loadLibrary("ZELng_EN.DLL"));
    setCurrentLibrary("ZELng_EN.DLL");
    EXPECT_EQ(text("IC_JA"), "Yes");
    unloadAll();
}

}  // namespace
}  // namespace pyx::lang

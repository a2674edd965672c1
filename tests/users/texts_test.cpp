// The selection's own language files: the same keys in both languages, each
// loaded with the program's texts, and the search texts the engines build
// their sentences from set in both.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "app/mainvars.h"
#include "platform/lang/lang.h"
#include "platform/xbase/rtl.h"

namespace pyx::test {
namespace {

namespace fs = std::filesystem;

std::set<std::string> keysOf(const std::string& code) {
    std::ifstream in(fs::path(PYX_SOURCE_DIR) / "resources" / "lang" / (code + ".d") / "users_selection.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    const lang::ParsedTexts t = lang::parseTexts(ss.str());
    EXPECT_TRUE(t.errors.empty()) << code;
    std::set<std::string> keys;
    for (const auto& [k, v] : t.texts) keys.insert(k);
    return keys;
}

TEST(SelectionTexts, BothLanguagesHaveEveryKeyAndTheLibrariesLoadThem) {
    const auto de = keysOf("DE"), en = keysOf("EN");
    EXPECT_FALSE(de.empty());
    EXPECT_EQ(de, en);
    lang::setLanguageDir(PYX_SOURCE_DIR "/resources/lang");
    for (const char* lib : {"ZELng_DE.DLL", "ZELng_EN.DLL"}) {
        SCOPED_TRACE(lib);
        ASSERT_TRUE(lang::loadLibrary(lib));
        lang::setCurrentLibrary(lib);
        for (const auto& k : de) EXPECT_FALSE(xb::alltrim(lang::text(k)).empty()) << k;
        // The sentence pieces and labels the engines and dialogs read.
        for (const char* const* keys : {app::kUsrSuDlgKeys, app::kPrjSuDlgKeys})
            for (int i = 0; i < (keys == app::kUsrSuDlgKeys ? 10 : 7); ++i)
                EXPECT_FALSE(xb::alltrim(lang::text(keys[i])).empty()) << keys[i];
        // The all-users id is compared with the typed text in upper case and
        // must fit the four characters of an employee id field.
        const std::string all = lang::text("IC_ALLEUSERID");
        EXPECT_EQ(xb::upper(all), all);
        EXPECT_LE(all.size(), 4u);
    }
    lang::unloadAll();
    lang::setLanguageDir({});
}

}  // namespace
}  // namespace pyx::test

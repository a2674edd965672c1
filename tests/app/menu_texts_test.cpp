// Every text key of the main menu, the toolbar and the feature entries has a
// text in both language files, and the files still parse.
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/lang/lang.h"

namespace pyx::test {
namespace {

// Reads each language file whole, parses it with lang::parseTexts and looks up a fixed list of
// keys in the result. The list is kept by hand, so a key newly used by the menu is checked only
// once it is added here too.
TEST(MenuTexts, EveryKeyIsInBothLanguageFiles) {
    const std::vector<std::string> keys = {
        "ZEHM01MP_I", "ZE01MP01_I", "ZE01MP02_I", "ZE01MP03_I", "ZE01MP11_I", "ZE01MP12_I", "ZE01MP13_I",
        "ZE01MP14_I", "ZE01MP04_I", "ZE01MP05_I", "ZE01MP07_I", "ZE01MP08_I", "ZE01MP09_I", "ZE01MP10_I",
        "ZEHM02MP_I", "ZE02MP01_I", "ZE02MP02_I", "ZE02MP03_I", "ZE02MP04_I", "LW01MP11_I", "ZE02MP05_I",
        "MONATSANWESENHEITSLISTE", "ZE02MP10_I", "ZE02MP09_I", "ZE02MP07_I", "ZEHM03MP_I", "Z4IS32", "Z4IS33",
        "Z4IS34", "ZEHM04MP_I", "ZE04MP01_I", "ZE04MP02_I", "ZE04MP03_I", "ZEHM05MP_I", "ZE05MP01_I",
        "ZE05MP05_I", "LREFK1STTN_I", "ZEHM06MP_I", "ZE06MP05_I", "ZE06MP01_I", "ZE06MP02_I", "ZE06MP03_I",
        "ZE06MP04_I", "HILFE_I", "UBER_I", "VERS_I", "IC_CTR_TA", "ZETTENTW_I", "ZETTAUFG_I", "ZETTTAGB_I",
        "ZETTWOBE_I", "ZETTMOBE_I", "ZETTBUPR_I", "ZETTPRBE_I", "ANLIFT_I", "ZETTANTR_I", "ZETTMAIL_I",
        "ZETTLOGI_I", "ENTRYNV_I", "OFFBU_I", "BUNIAB_I", "STECHU1DT_I", "STECHU5DT_I", "MANBU_DT_I",
        "IC_ERROR"};
    const std::string dir = std::string(PYX_SOURCE_DIR) + "/resources/lang/";
    for (const char* file : {"DE.txt", "EN.txt"}) {
        // A file that cannot be opened leaves the text empty, so it shows up as every key missing
        // rather than as an error of its own.
        std::ifstream in(dir + file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const lang::ParsedTexts t = lang::parseTexts(ss.str());
        EXPECT_TRUE(t.errors.empty()) << file << ": " << (t.errors.empty() ? "" : t.errors.front());
        std::set<std::string> have;
        // Only the keys are kept; the test does not look at the text behind a key.
        for (const auto& [k, v] : t.texts) have.insert(k);
        // EXPECT rather than ASSERT, so one run lists all missing keys of both files.
        for (const std::string& k : keys) EXPECT_TRUE(have.count(k)) << k << " missing in " << file;
    }
}

}  // namespace
}  // namespace pyx::test

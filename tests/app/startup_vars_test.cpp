// The program-wide variables of the start-up: defaults, names, the splash
// place, and that every text key the start-up reads has a text in both
// language files.
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "app/appsys.h"
#include "app/mainproc.h"
#include "app/mainvars.h"
#include "app/registerall.h"
#include "platform/lang/lang.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/runtime.h"

namespace pyx {
namespace {

using xb::Value;

// Reads a variable by its name as expressions do, not through the C++ symbol, so a variable
// missing under that name is reported. The failure is not fatal: the caller goes on with a
// default-constructed value.
Value byName(const char* name) {
    Value v;
    EXPECT_TRUE(xb::getPublic(name, v)) << name << " is not declared";
    return v;
}

TEST(StartupVariables, AfterAppsysNoUserAndTablesInTheCurrentDirectory) {
    app::registerAll();
    // The three variables get foreign values first. The checks below then prove that the
    // declaration resets them, not merely that they started out that way.
    c_DatP = "/somewhere/";
    c_UsrID = "SUPV";
    c_Logged = true;
    app::declareAppsysVariables();
    EXPECT_EQ(byName("c_DatP").str(), "");
    EXPECT_EQ(byName("c_UsrP").str(), "");
    // The empty user is four blanks and not an empty string, in step with c_IdLen, which is 4.
    EXPECT_EQ(byName("c_UsrID").str(), "    ");
    EXPECT_EQ(byName("c_UsrNr").num(), 0);
    EXPECT_FALSE(byName("c_Logged").logical());
    EXPECT_EQ(byName("c_AppID").str(), "P:Y:X");
    EXPECT_EQ(byName("c_ExtD").str(), ".DBF");
    EXPECT_EQ(byName("c_CRLF").str(), "\r\n");
    EXPECT_EQ(byName("c_IdLen").num(), 4);
    EXPECT_EQ(byName("c_HwID").str(), std::string(15, ' '));
    // The program directory and the private temporary directory end with "/".
    ASSERT_FALSE(c_ExeP.empty());
    EXPECT_EQ(c_ExeP.back(), '/');
    ASSERT_FALSE(c_TmpP.empty());
    EXPECT_EQ(c_TmpP.back(), '/');
    // An expression sees the C++ variable.
    c_UsrNr = 17;
    // The number was assigned in C++ after the declaration, and the expression still sees it: 17 +
    // 1 gives 18. The name is therefore bound to the variable and not to a copy of its value.
    EXPECT_EQ(xb::evalText("c_UsrNr + 1").num(), 18);
}

// The place is half of what the 128 by 64 splash leaves free: (1024 - 128) / 2 = 448 and (768 -
// 64) / 2 = 352. The odd size 1025 by 769 leaves 897 and 705, and the halves are rounded down to
// the same 448 and 352.
TEST(StartupVariables, SplashCentredOnTheDesktop) {
    const struct {
        gui::Size desktop;
        gui::Point pos;
    } cases[] = {{{1024, 768}, {448, 352}}, {{1025, 769}, {448, 352}}, {{1920, 1080}, {896, 508}}};
    for (const auto& c : cases) {
        const app::SplashGeometry g = app::splashGeometry(c.desktop);
        EXPECT_EQ(g.pos.x, c.pos.x) << c.desktop.w;
        EXPECT_EQ(g.pos.y, c.pos.y) << c.desktop.h;
        EXPECT_EQ(g.size.w, 128);
        EXPECT_EQ(g.size.h, 64);
    }
}

// A clock that stands at 10:00 (36000 seconds) on a given day and returns from a sleep at once.
// Defaults taken from the date can then be compared with constants.
class FixedClock : public xb::Clock {
public:
    explicit FixedClock(xb::Date d) : d_(d) {}
    double secondsSinceMidnight() override { return 36000; }
    xb::Date today() override { return d_; }
    void sleepHundredths(int) override {}

private:
    xb::Date d_;
};

TEST(StartupVariables, MainProcedureDefaults) {
    app::registerAll();
    app::declareAppsysVariables();
    FixedClock clock(xb::stod("20261214"));
    // The clock is a local object handed over by address. It must be taken out again before the
    // test function ends, which happens right after the declarations.
    xb::setClock(&clock);
    // These three are set to values other than their defaults, so that the checks below notice a
    // declaration that leaves an old value standing.
    Ti_EZX = true;
    EZX_Separator = "|";
    Supervisor = true;
    app::declareMainVariables();
    app::declareUserVariables();
    app::declareTextListShells();
    // Resetting here is enough, because the dated defaults were computed during the declarations.
    // The checks read stored values.
    xb::setClock(nullptr);

    // The export settings without a settings line that assigns them.
    EXPECT_FALSE(byName("Ti_EZX").logical());
    EXPECT_EQ(byName("EZX_Separator").str(), ";");
    EXPECT_EQ(byName("EZX_Terminator").str(), "\r\n");
    EXPECT_EQ(byName("EZX_Dateiname").str(), "Zeit.TXT");
    EXPECT_EQ(byName("EZX_Bedingung").str(), ".t.");
    EXPECT_FALSE(byName("Supervisor").logical());
    EXPECT_EQ(byName("xz_RAeTge").num(), 8);
    EXPECT_EQ(byName("xz_ARZR").num(), 1);
    EXPECT_EQ(byName("xLng").str(), "DE");
    EXPECT_EQ(byName("xz_WfAnIDs").str(), "SUPV");
    EXPECT_EQ(byName("vUserID").str(), "    ");
    // A start in December 2026.
    EXPECT_EQ(byName("u_IWP_Periode").str(), "202612");
    EXPECT_EQ(byName("u_vDt").date(), xb::stod("20261214"));
    EXPECT_EQ(byName("u_Bez").str(), std::string(26, ' '));
    ASSERT_TRUE(byName("u_ZBu_SpBr").isArray());
    EXPECT_EQ(byName("u_ZBu_SpBr").arr()->size(), 7u);
    // Index 6 is the last of the seven entries.
    EXPECT_EQ((*byName("u_ZBu_SpBr").arr())[6].num(), 420);
    ASSERT_TRUE(byName("u_AnL_Pos").isArray());
    EXPECT_EQ(byName("u_AnL_Pos").arr()->size(), 2u);
    // Unlike u_AnL_Pos, which starts as an array of two entries, this position starts as nil.
    EXPECT_TRUE(byName("u_ZBT_Pos").isNil());
    EXPECT_EQ(byName("aXFileMsg").arr()->size(), 22u);
    EXPECT_EQ(byName("aWoTage").arr()->size(), 7u);
    EXPECT_EQ(byName("AppLanguage").str(), "DE");
    // The privates of the main procedure.
    EXPECT_TRUE(xb::variableExists("zBDEm"));
    EXPECT_TRUE(xb::variableExists("offeneZE"));
}

TEST(StartupVariables, DefaultExportFieldsCompile) {
    app::registerAll();
    const Value f = app::defaultExportFields();
    ASSERT_EQ(f.arr()->size(), 6u);
    EXPECT_EQ((*f.arr())[0].str(), "ltrim(str(UD->DNNR,5,0))");
    // The fields are compiled and not evaluated. No UD table is open here, so this covers the
    // syntax and says nothing about the fields the expressions name.
    for (const Value& e : *f.arr()) EXPECT_NO_THROW(xb::compile(e.str())) << e.str();
}

// Returns the keys of one language file and reports its first parse error, if there is one. Binary
// mode hands the parser the line endings as they stand in the file. A file that cannot be opened
// reads as empty text, so its keys then show up as missing.
std::set<std::string> keysOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::set<std::string> keys;
    const lang::ParsedTexts t = lang::parseTexts(ss.str());
    EXPECT_TRUE(t.errors.empty()) << file << ": " << (t.errors.empty() ? "" : t.errors.front());
    for (const auto& [k, v] : t.texts) keys.insert(k);
    return keys;
}

TEST(StartupVariables, EveryStartupTextKeyIsInBothLanguageFiles) {
    std::vector<std::string> keys = {"PRODERR_I",  "BSTA1FI_I", "BSTA2FI_I", "BSTA3FI_I", "BSTA4FI_I",
                                     "BTYP0FI_I",  "BTYP1FI_I", "BTYP2FI_I", "BTYP3FI_I", "BTYP4FI_I",
                                     "IC_VORSCHAU", "IC_DRUCKEN_TN", "IWPSTANDAR_I", "EZBKOMMT", "IC_STRN",
                                     "EZBTEXT",    "IC_FZEHN",  "EZBENDE",   "IC_CTR_TA", "IC_APPNAME",
                                     "STARTLOGOFF_I", "PROGEND_I", "IC_ERROR"};
    // The key tables arrive as bare pointers, so the counts below are written by hand and must
    // follow the tables. Too small a count leaves keys unchecked, and too large a one reads past
    // the end.
    auto add = [&](const char* const* k, size_t n) { keys.insert(keys.end(), k, k + n); };
    add(app::kWoTageKeys, 7);
    add(app::kDt1gKurzKeys, 8);
    add(app::kDtRichtungKeys, 4);
    add(app::kPrjSuDlgKeys, 7);
    add(app::kUsrSuDlgKeys, 10);
    add(app::kXFileMsgKeys, 22);
    // The path starts from the source directory set at build time, so the test does not depend on
    // the directory it is started in.
    const std::string dir = std::string(PYX_SOURCE_DIR) + "/resources/lang/";
    // Inside the loop lang is the file name and hides the namespace of the same name.
    for (const char* lang : {"DE.txt", "EN.txt"}) {
        const auto have = keysOf(dir + lang);
        for (const std::string& k : keys) EXPECT_TRUE(have.count(k)) << k << " missing in " << lang;
    }
}

}  // namespace
}  // namespace pyx

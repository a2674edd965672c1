// User settings files on a real user directory: what a save writes, what a
// load may set, and what a damaged or edited file cannot do.
#include "records/usersettings.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/xbase/codepage.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"
#include "support/temp_dir.h"
#include "tables/dirs.h"
#include "tables/globals.h"
#include "tables/workstation.h"

namespace pyx {
namespace {

using xb::Value;

xb::Date day(int jd) { return xb::Date{jd}; }

// A missing variable marks the test as failed but does not stop it; the caller then gets the fresh
// Value.
Value get(const char* name) {
    Value v;
    EXPECT_TRUE(xb::getPublic(name, v)) << name;
    return v;
}

// Structural equality of two values (arrays element by element).
bool same(const Value& a, const Value& b) {
    // The types are compared first, because the accessors used below each fit one type only.
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case xb::Type::Array:
        {
            // The sizes must agree before the loop, which indexes both arrays with the same i.
            if (a.arr()->size() != b.arr()->size()) return false;
            for (size_t i = 0; i < a.arr()->size(); ++i)
                if (!same((*a.arr())[i], (*b.arr())[i])) return false;
            return true;
        }
        case xb::Type::Numeric:
            // Width and decimals count as well as the value: 15 with width 3 is not the same as 15
            // with width 4, since the format would change how the number is displayed.
            return a.num() == b.num() && a.numInfo().width == b.numInfo().width &&
                   a.numInfo().dec == b.numInfo().dec;
        case xb::Type::Date: return a.date() == b.date();
        case xb::Type::Logical: return a.logical() == b.logical();
        case xb::Type::Nil: return true;
        default: return a.str() == b.str();
    }
}

// Gives each test its own empty user directory, with user ANNA and application P:Y:X. The settings
// functions take all three from global variables, which are therefore put back afterwards.
class UserSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string tmpl = pyx::test::makeTempDir("pyxusr");
        ASSERT_FALSE(tmpl.empty());
        // File names are appended directly to the directory, so it has to end with a slash.
        dir = std::string(tmpl) + "/";
        savedUsrP = c_UsrP;
        savedApp = c_AppID;
        c_UsrP = dir;
        c_AppID = "P:Y:X";
        c_UsrID = "ANNA";
    }
    void TearDown() override {
        // Public variables live on beyond a test. The list can hold a name twice or one that was
        // already released, as u_Nr and u_Gone do below.
        for (const auto& n : declared) xb::releasePublic(n);
        c_UsrP = savedUsrP;
        c_AppID = savedApp;
        c_UsrID = "    ";
        std::filesystem::remove_all(dir);
    }
    // Declares a public variable and notes its name for TearDown. Variables made with
    // xb::declarePublic directly would leak into later tests.
    void declare(const std::string& name, Value v) {
        xb::declarePublic(name, std::move(v));
        declared.push_back(name);
    }
    bool has(const std::string& f) const { return std::filesystem::exists(dir + f); }

    std::string dir, savedUsrP, savedApp;
    std::vector<std::string> declared;
};

TEST_F(UserSettingsTest, SavedValuesOfEveryKindComeBackAsTheyWere) {
    // Holds quotes, brackets, a line end, a NUL, byte 255 and the colon that the file format uses
    // as a separator. The explicit length 3 is needed because the NUL would otherwise end the
    // literal.
    const std::string odd = xb::T("Größe: \"[x]\"\r\n") + std::string("\0\xff:", 3);
    const Value pos = Value::array({Value::number(120, 4, 0), Value::number(-35.5, 6, 1)});
    // Covers an array within an array, a date, a logical and a Nil element.
    const Value nested = Value::array({Value(odd), Value::array({Value(day(2460000)), Value(true)}), Value()});
    declare("u_TgB_Pos", pos);
    declare("u_USuInh", Value(odd));
    declare("u_vDt", Value(day(2460385)));
    declare("u_WoTg7", Value(false));
    declare("u_bDt", Value(xb::Date{}));
    declare("u_ST1_uD", nested);
    declare("uZ_WFlPruefMin", Value::number(15, 3, 0));
    // Splits the variables by prefix: the u_ names go to the _QV file and the uZ_ names to the
    // _PYX file.
    uVarSave();
    ASSERT_TRUE(has("ANNA_QV.XPF"));
    ASSERT_TRUE(has("ANNA_PYX.XPF"));

    // The dialogs change them during the run; the next login loads the files.
    xb::setPublic("u_TgB_Pos", Value::array({Value(0), Value(0)}));
    xb::setPublic("u_USuInh", Value(""));
    xb::setPublic("u_vDt", Value(day(1)));
    xb::setPublic("u_WoTg7", Value(true));
    xb::setPublic("u_bDt", Value(day(5)));
    xb::setPublic("u_ST1_uD", Value::array());
    xb::setPublic("uZ_WFlPruefMin", Value(1));
    uVarLoad();
    EXPECT_TRUE(same(get("u_TgB_Pos"), pos));
    EXPECT_EQ(get("u_USuInh").str(), odd);
    EXPECT_EQ(get("u_vDt").date(), day(2460385));
    EXPECT_FALSE(get("u_WoTg7").logical());
    // An empty date must come back empty and not keep the day set in between.
    EXPECT_TRUE(get("u_bDt").date().empty());
    EXPECT_TRUE(same(get("u_ST1_uD"), nested));
    EXPECT_TRUE(same(get("uZ_WFlPruefMin"), Value::number(15, 3, 0)));
}

TEST_F(UserSettingsTest, ALoadSetsOnlyExistingVariablesOfTheFilesFamilyWithTheirOwnType) {
    // An edited settings file: it names system options, paths, the other
    // family, a variable the program does not have and one of another type.
    declare("u_Grp_Pos", Value::array({Value(1), Value(2)}));
    declare("u_Nr", Value(7));
    declare("xz_TimeServ", Value("evil"));
    declare("c_Evil_Path", Value("/etc/"));
    declare("uZ_nPRET", Value(99));
    declare("u_Gone", Value("x"));
    xb::NamedValues all = xb::publicsMatching("*");
    // Saves with the pattern * straight into ANNA's file. uVarSave would write only the names of
    // the family, so this stands in for a file edited by hand.
    ASSERT_TRUE(records::saveNamedVariables(dir + "ANNA_QV.XPF", "*"));

    xb::setPublic("u_Grp_Pos", Value::array());
    xb::releasePublic("u_Nr");
    declare("u_Nr", Value("text now"));  // the program declares it with another type
    xb::setPublic("xz_TimeServ", Value(""));
    xb::setPublic("c_Evil_Path", Value(""));
    xb::setPublic("uZ_nPRET", Value(1));
    // The file still names u_Gone, but from here on the program has no such variable.
    xb::releasePublic("u_Gone");
    uVarLoad();

    EXPECT_EQ(get("u_Grp_Pos").arr()->size(), 2u);  // its own family: restored
    EXPECT_EQ(get("u_Nr").str(), "text now");        // another type: refused
    EXPECT_EQ(get("xz_TimeServ").str(), "");         // not of the family
    EXPECT_EQ(get("c_Evil_Path").str(), "");
    EXPECT_EQ(get("uZ_nPRET").num(), 1);             // _QV.XPF never sets uZ_*
    EXPECT_FALSE(xb::isPublic("u_Gone"));            // a name the program lacks is not made
}

TEST_F(UserSettingsTest, FileNamesComeFromTheTrimmedIdAndNeverLeaveTheDirectory) {
    declare("u_ID", Value("x"));
    // One variable of each family is declared, so that both files are due on every save.
    declare("uZ_USDiME", Value(true));
    struct Case {
        const char* id;
        std::vector<std::string> files;
    };
    const std::vector<Case> cases = {
        {" BOB ", {"BOB_PYX.XPF", "BOB_QV.XPF"}},
        {"    ", {"_PYX.XPF", "_QV.XPF"}},
        {"../X", {}},
        {"A/B", {}},
        {"C\\D", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Starts each case with an empty directory, so the listing shows only what this id
        // produced.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        c_UsrID = c.id;
        uVarSave();
        std::vector<std::string> got;
        for (auto& e : std::filesystem::directory_iterator(dir)) got.push_back(e.path().filename().string());
        // The directory listing comes in no defined order, while the expected names are sorted.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.files);
        // For the id ../X this path lies beside the user directory, where the listing above would
        // not see a stray file.
        EXPECT_FALSE(std::filesystem::exists(dir + "../X_QV.XPF"));
    }
}

TEST_F(UserSettingsTest, OnlyThisApplicationKeepsTheSecondFile) {
    declare("u_Bez", Value("a"));
    declare("uZ_PBeTyp", Value(2));
    c_AppID = "Q:V:X";
    uVarSave();
    EXPECT_TRUE(has("ANNA_QV.XPF"));
    EXPECT_FALSE(has("ANNA_PYX.XPF"));
    // The given id takes the place of c_AppID for this call only, so the load further down still
    // goes by Q:V:X.
    uVarSave("P:Y:X");  // the argument names the application
    EXPECT_TRUE(has("ANNA_PYX.XPF"));

    // Differs from the saved 2, so the value tells whether the second file was read.
    xb::setPublic("uZ_PBeTyp", Value(0));
    uVarLoad();  // still another application: the second file is not read
    EXPECT_EQ(get("uZ_PBeTyp").num(), 0);
    c_AppID = "P:Y:X";
    uVarLoad();
    EXPECT_EQ(get("uZ_PBeTyp").num(), 2);
}

TEST_F(UserSettingsTest, AChangeOfUserLoadsOverTheCurrentValuesAndASaveReplacesTheWholeFile) {
    declare("u_Nr", Value(1));
    declare("u_Bez", Value("anna"));
    declare("u_PSuTyp", Value(3));
    uVarSave();
    // ANNA's file on disk keeps the entry for u_PSuTyp until her next save.
    xb::releasePublic("u_PSuTyp");  // gone from the program
    c_UsrID = "BOB ";
    xb::setPublic("u_Nr", Value(2));
    uVarSave();  // BOB's file names u_Nr and u_Bez only

    c_UsrID = "ANNA";
    // u_Nr is 2 at this point from BOB's turn, so both variables have to be brought back from
    // ANNA's file.
    xb::setPublic("u_Bez", Value("changed"));
    uVarLoad();
    EXPECT_EQ(get("u_Nr").num(), 1);
    EXPECT_EQ(get("u_Bez").str(), "anna");

    // BOB's file does not name u_Extra: it keeps ANNA's value.
    declare("u_Extra", Value("from anna"));
    c_UsrID = "BOB";
    // A load is laid over the current values and does not clear them first, so what BOB's file
    // leaves out stays as ANNA had it.
    uVarLoad();
    EXPECT_EQ(get("u_Nr").num(), 2);
    EXPECT_EQ(get("u_Extra").str(), "from anna");

    xb::NamedValues inFile;
    ASSERT_TRUE(records::readNamedVariables(dir + "ANNA_QV.XPF", inFile));
    bool hadPSuTyp = false;
    // Accepts the name in upper case or as declared, so the check does not depend on the spelling
    // kept in the file.
    for (auto& [n, v] : inFile) hadPSuTyp |= n == "U_PSUTYP" || n == "u_PSuTyp";
    EXPECT_TRUE(hadPSuTyp);
    c_UsrID = "ANNA";
    uVarSave();
    // inFile still holds the first reading. The check below therefore also needs the function to
    // replace the old entries and not add to them.
    ASSERT_TRUE(records::readNamedVariables(dir + "ANNA_QV.XPF", inFile));
    for (auto& [n, v] : inFile) EXPECT_NE(xb::upperName(n), "U_PSUTYP");
}

// Builds a header, the name u_B with its length 3, and then 1000 arrays of one element, each
// opened inside the last and none completed. It tests that the reader gives up on deep nesting.
std::string nestedTooDeep() {
    std::string s = "PYXVARS 1\nN3:u_B";
    for (int i = 0; i < 1000; ++i) s += "A1:";
    return s;
}

TEST_F(UserSettingsTest, ADamagedFileGivesWhatCameBeforeTheDamageAndNothingElse) {
    declare("u_A", Value("first"));
    // Three elements, so that an array restored only in part would differ from the empty one
    // expected after damage.
    declare("u_B", Value::array({Value(1), Value(2), Value(3)}));
    declare("u_C", Value("third"));
    uVarSave();
    const std::string f = dir + "ANNA_QV.XPF";
    std::string text;
    {
        // Binary mode keeps the bytes as they are; the format counts characters, and converted
        // line ends would upset the lengths.
        std::ifstream in(f, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The position where the entry of u_B starts. The cases cut or alter the file from here, so
    // u_A has to stand before it and stay readable.
    const size_t cut = text.find("N3:u_B");
    ASSERT_NE(cut, std::string::npos) << text;

    struct Case {
        const char* what;
        std::string content;
        const char* a;  // u_A afterwards
        size_t bSize;   // elements of u_B afterwards
    };
    // The first cut keeps 12 characters of the entry: six for N3:u_B, three for A3: and three of
    // the first element. Dropping 10 characters removes the header line PYXVARS 1 with its line
    // end. The oversized count and the length 99 with only two letters behind it must be refused,
    // not trusted.
    const std::vector<Case> cases = {
        {"cut inside the array", text.substr(0, cut + 12), "first", 0},
        {"array count beyond the file", text.substr(0, cut) + "N3:u_BA999999999:", "first", 0},
        {"no header", text.substr(10), "", 0},
        {"empty file", "", "", 0},
        {"a text length beyond the file", "PYXVARS 1\nN3:u_AC99:ab\n", "", 0},
        {"nesting without end", nestedTooDeep(), "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case loaded, so that each result comes from the current file
        // alone.
        xb::setPublic("u_A", Value(""));
        xb::setPublic("u_B", Value::array());
        xb::setPublic("u_C", Value(""));
        // The stream is a temporary that closes at the end of this statement, so the content is on
        // disk before the load opens the file.
        std::ofstream(f, std::ios::binary | std::ios::trunc) << c.content;
        uVarLoad();  // silent, whatever the file holds
        EXPECT_EQ(get("u_A").str(), c.a);
        // An array is taken whole or not at all; the elements read before the damage are dropped.
        EXPECT_EQ(get("u_B").arr()->size(), c.bSize);
        EXPECT_EQ(get("u_C").str(), "");
    }
}

TEST_F(UserSettingsTest, AMissingDirectoryOrFileChangesNothingAndShowsNothing) {
    declare("u_A", Value("default"));
    // The directory does not exist. The save must not create it, and the load has to leave the
    // declared value as it is.
    c_UsrP = dir + "missing/";
    uVarSave();
    uVarLoad();
    EXPECT_EQ(get("u_A").str(), "default");
    EXPECT_FALSE(std::filesystem::exists(dir + "missing"));
}

}  // namespace
}  // namespace pyx

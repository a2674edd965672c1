// Loading the system options from the system-parameter record.
#include "records/sysparam.h"

#include "platform/xbase/memvar.h"
#include "records/pack.h"
#include "tables/state_env.h"

namespace pyx::sttest {
namespace {

using Row = std::map<std::string, xb::Value>;

// The options are global variables that outlive a test, so they are reset before each test and
// again after it. The base class is set up first and torn down last.
class SysParam : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        resetSysParamDefaults();
    }
    void TearDown() override {
        resetSysParamDefaults();
        StateTest::TearDown();
    }
    // Writes a one-row parameter table. The structure is passed by value so that a test can hand
    // in a changed one; fields the row does not name stay blank.
    void makeNV(const Row& row, Structure s = sysParamStructure()) { makeTable("QVX.DBF", s, {row}); }
};

TEST_F(SysParam, EveryOptionIsReadByItsRule) {
    // Where the tests below show a default, the value here differs from it, for instance 8 against
    // 4 for PWm, so a field that is skipped shows up.
    makeNV({{"Lng", xb::Value("EN")},          {"Epoche", xb::Value(1950)},
            {"BzSynChk", xb::Value(true)},     {"BzSyntax", xb::Value("LEN(BEZ)>2")},
            {"DtFormat", xb::Value(" mm/dd/yy ")}, {"AutoInst", xb::Value(false)},
            {"IDvg", xb::Value(false)},        {"PWGKi", xb::Value(false)},
            {"PWD", xb::Value(30)},            {"PWm", xb::Value(8)},
            {"PWUEE", xb::Value(false)},       {"AlleUZR", xb::Value(true)},
            {"PrjBVS", xb::Value(7)},          {"DisTime", xb::Value(9)},
            {"lwci", xb::Value(true)},         {"AllePZR", xb::Value(false)},
            {"SMnuWVg", xb::Value(true)},      {"BTypVg", xb::Value(2)},
            {"EbTm", xb::Value(true)},         {"BEndZVT", xb::Value("F!7!")},
            {"EmId", xb::Value(" mailer  ")},  {"EmSMTP", xb::Value("  smtp.example  ")},
            {"EmFrom", xb::Value("a@b.example")}, {"TimeServ", xb::Value(" ts1 ")},
            {"Wf2An", xb::Value(false)},       {"WfAnIDs", xb::Value("SUPV,ABCD")},
            {"WfInf2An", xb::Value(true)},     {"Wf2Vg", xb::Value(false)},
            {"WfInf2Vg", xb::Value(true)},     {"WfRe2Vg", xb::Value(true)},
            {"WfRe2Be", xb::Value(true)},      {"WfReIDs", xb::Value("XY12")},
            {"WfSvTge", xb::Value(0)}});
    XVARLOAD("P:Y:X");
    EXPECT_EQ(xLng, "EN");
    EXPECT_EQ(xEpoche, 1950);
    EXPECT_TRUE(xz_BzSynChk);
    // The text comes back at the full field width of 128, unlike the trimmed options around it.
    EXPECT_EQ(xz_BzSyntax, xb::padr("LEN(BEZ)>2", 128));  // as stored
    EXPECT_EQ(xDtFormat, "mm/dd/yy");                     // trimmed
    EXPECT_FALSE(xAutoInst);
    EXPECT_FALSE(xIDvg);
    EXPECT_FALSE(xPWGKi);
    EXPECT_EQ(xPWD, 30);
    EXPECT_EQ(xPWm, 8);
    EXPECT_FALSE(xPWUee);
    EXPECT_TRUE(xAlleUZR);
    EXPECT_EQ(nPrjBVS, 7);
    EXPECT_EQ(xz_DisTime, 9);
    EXPECT_TRUE(xz_lwci);
    EXPECT_FALSE(xz_AllePZR);
    EXPECT_TRUE(xz_SMnuWVg);
    EXPECT_EQ(xz_BTypVg, 2);
    EXPECT_TRUE(xz_EbTm);
    EXPECT_EQ(xz_BEndZVT, "F!7!");
    EXPECT_EQ(xEmId, " mailer");          // right-trimmed only
    EXPECT_EQ(xEmSMTP, "  smtp.example");
    EXPECT_EQ(xEmFrom, "a@b.example");
    EXPECT_EQ(xz_TimeServ, " ts1");
    EXPECT_FALSE(xz_Wf2An);
    EXPECT_EQ(xz_WfAnIDs, "SUPV,ABCD");
    EXPECT_TRUE(xz_WfInf2An);
    EXPECT_FALSE(xz_Wf2Vg);
    EXPECT_TRUE(xz_WfInf2Vg);
    EXPECT_TRUE(xz_WfRe2Vg);
    EXPECT_TRUE(xz_WfRe2Be);
    EXPECT_EQ(xz_WfReIDs, "XY12");
    EXPECT_EQ(xz_WfSvTge, 0);  // 0 = never: taken as stored
}

TEST_F(SysParam, EmptyLanguageEpochAndDisplayTimeKeepWhatTheVariablesHeld) {
    // For these three fields blank or 0 means not set, while a 0 in WfSvTge is a real value and is
    // taken over.
    makeNV({{"Lng", xb::Value("  ")}, {"Epoche", xb::Value(0)}, {"DisTime", xb::Value(0)}});
    XVARLOAD();
    EXPECT_EQ(xLng, "DE");
    EXPECT_EQ(xEpoche, 1935);
    EXPECT_EQ(xz_DisTime, 3);
    // The second load shows that an unset field leaves the current value alone and does not put
    // the default back.
    xLng = "EN";
    xEpoche = 1970;
    xz_DisTime = 5;
    XVARLOAD();
    EXPECT_EQ(xLng, "EN");
    EXPECT_EQ(xEpoche, 1970);
    EXPECT_EQ(xz_DisTime, 5);
}

TEST_F(SysParam, WithoutTheTableEverythingKeepsItsDefaultQuietly) {
    // An area other than the one the load would use is selected, so that a selection left behind
    // by the failed opening is noticed.
    dbe::DBSELECTAREA(6);
    XVARLOAD();
    EXPECT_EQ(dbe::SELECT(), 6);
    EXPECT_TRUE(screen.boxes.empty());
    EXPECT_TRUE(screen.messages.empty());
    EXPECT_EQ(xPWm, 4);
    EXPECT_TRUE(xAutoInst);
    EXPECT_EQ(xz_BEndZVT, "G!6!");
    // Ties the literal to its parts: the code of 21:00 followed by the code of 04:00.
    EXPECT_EQ(xz_BEndZVT, *ZCOD("21:00") + *ZCOD("04:00"));
}

TEST_F(SysParam, AnEmptyTableGivesNoBlankOptions) {
    // The table exists but has no record. Reading fields at end of file gives blanks, so a load
    // that did not look for a record would set xAutoInst to false and xPWm to 0.
    makeTable("QVX.DBF", sysParamStructure());
    XVARLOAD();
    EXPECT_TRUE(xAutoInst);
    EXPECT_EQ(xPWm, 4);
    EXPECT_EQ(nPrjBVS, 100);
    EXPECT_EQ(xz_WfAnIDs, "SUPV");
}

TEST_F(SysParam, AMissingFieldOrOneOfAnotherTypeLeavesItsVariable) {
    Structure s;
    for (const auto& f : sysParamStructure())
        if (f.name != "PWm" && f.name != "AutoInst") s.push_back(f);
    // AutoInst returns as a character field. Its "N" must not be read as a logical no, so the
    // variable stays true.
    s.push_back({"AutoInst", 'C', 1, 0});
    makeNV({{"AutoInst", xb::Value("N")}, {"PWD", xb::Value(12)}, {"AllePZR", xb::Value(true)}}, s);
    XVARLOAD();
    EXPECT_TRUE(xAutoInst);
    EXPECT_EQ(xPWm, 4);
    // A field that is missing or of the wrong type does not end the load: PWD from the same row
    // still arrives.
    EXPECT_EQ(xPWD, 12);
}

TEST_F(SysParam, TheMailPasswordIsNeverTakenFromTheSharedTable) {
    Structure s = sysParamStructure();
    s.push_back({"EmPw", 'C', 64, 0});
    makeNV({{"EmPw", xb::Value("secret")}, {"EmId", xb::Value("mailer")}}, s);
    XVARLOAD();
    // Shows that the row was read, so the password was left out on purpose and not because the
    // load failed.
    EXPECT_EQ(xEmId, "mailer");
    EXPECT_EQ(xEmPw, "");
}

TEST_F(SysParam, TheTableIsClosedAgainAndTheAreaReselected) {
    makeNV({{"PWm", xb::Value(6)}});
    dbe::DBSELECTAREA(7);
    XVARLOAD();
    EXPECT_EQ(xPWm, 6);
    EXPECT_EQ(dbe::SELECT(), 7);
    // 0 means that no work area carries the alias NV any more.
    EXPECT_EQ(dbe::SELECT("NV"), 0);
}

TEST_F(SysParam, OptionsAreReadableAndAssignableByName) {
    // The by-name access below works on the registered C++ variables themselves, so a value set by
    // name is seen at once in the variable. The spelling XPWM shows that case does not matter.
    records::registerProgramState();
    xb::Value v;
    ASSERT_TRUE(xb::getPublic("XPWM", v));
    EXPECT_EQ(v.num(), 4);
    ASSERT_TRUE(xb::setPublic("xz_WfSvTge", xb::Value(30)));
    EXPECT_EQ(xz_WfSvTge, 30);
    ASSERT_TRUE(xb::getPublic("xAutoInst", v));
    EXPECT_TRUE(v.logical());
    ASSERT_TRUE(xb::getPublic("xz_ARZR", v));
    EXPECT_EQ(v.num(), 1);
}

}  // namespace
}  // namespace pyx::sttest

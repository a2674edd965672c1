// Access to other employees' data: supervisor, right 41 at levels 1-3, right
// 48 and the employer, the superior chain with its cycles and gaps, the
// system record, the boxes, and the work area left as it was.
#include "app/otherdata.h"

#include "platform/xbase/rtl.h"
#include "rights_env.h"

namespace pyx::test {
namespace {

constexpr const char* kLow = "Zugriff nicht erlaubt!";
constexpr const char* kBossOnly = "Nur für Vorgesetzte!";

class OtherData : public RightsTest {
protected:
    void SetUp() override {
        RightsTest::SetUp();
        openUD({
            {.id = "BOSS", .nr = 10},
            {.id = "MID", .nr = 11, .boss = 10},
            {.id = "LOW", .nr = 12, .boss = 11},            // his superior's superior is BOSS
            {.id = "FORN", .nr = 13, .boss = 11, .employer = 2},  // below BOSS, another employer
            {.id = "OTHR", .nr = 20, .boss = 21},           // another branch
            {.id = "ROOT", .nr = 21},
            {.id = "CYA", .nr = 30, .boss = 31},            // 30 -> 31 -> 30
            {.id = "CYB", .nr = 31, .boss = 30},
            {.id = "CYC", .nr = 32, .boss = 30},
            {.id = "LOST", .nr = 40, .boss = 99},           // superior not in the table
        });
        ud = dbe::SELECT("UD");
    }
    // Logged in as BOSS with the two rights.
    void bossWith(char r41, char r48) { loginAs(rights("BOSS", {{41, r41}, {48, r48}}), 10, 1); }
    int ud = 0;
};

TEST_F(OtherData, RightFortyOneAndFortyEightDecideWhomTheUserReaches) {
    struct Case {
        char r41, r48;
        const char* employee;
        bool allowed;
        std::vector<std::string> boxes;  // with lMsg true
    } cases[] = {
        // Level 1 or none: only his own record; the box names right 41 at level 2.
        {'0', '1', "BOSS", true, {}},
        {'1', '1', "MID", false, {kLow}},
        {'1', '1', "LOW", false, {kLow}},
        // Level 2: himself and everyone below him in the chain, of his employer.
        {'2', '0', "BOSS", true, {}},
        {'2', '0', "MID", true, {}},
        {'2', '0', "LOW", true, {}},
        {'2', '0', "OTHR", false, {kBossOnly, kLow}},
        {'2', '1', "OTHR", false, {kBossOnly}},
        {'2', '0', "FORN", false, {kLow}},
        {'2', '1', "FORN", true, {}},
        // Level 3: every employee of his employer, of every employer with 48.
        {'3', '0', "OTHR", true, {}},
        {'3', '0', "CYC", true, {}},
        {'3', '0', "FORN", false, {kLow}},
        {'3', '1', "FORN", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("41=") + c.r41 + " 48=" + c.r48 + " " + c.employee);
        bossWith(c.r41, c.r48);
        onUser(c.employee);
        bool r = false;
        auto shown = boxesOf([&] { r = app::uErlaubt(false, ud, true); });
        EXPECT_EQ(r, c.allowed);
        EXPECT_EQ(shown, c.boxes);
        auto quiet = boxesOf([&] { r = app::uErlaubt(false, ud, false); });
        EXPECT_EQ(r, c.allowed);
        EXPECT_TRUE(quiet.empty());
    }
}

TEST_F(OtherData, SupervisorReachesEveryoneButTheSystemRecordOnlyWhenAsked) {
    loginAs(rights("BOSS"), 10, 1);
    xb::setPublic("Supervisor", xb::Value(true));
    for (const char* id : {"MID", "FORN", "OTHR", "CYB", "LOST"}) {
        onUser(id);
        EXPECT_TRUE(app::uErlaubt(false)) << id;  // the area of alias UD
    }
    onUser("////");
    EXPECT_FALSE(app::uErlaubt(false, ud, false));
    EXPECT_TRUE(app::uErlaubt(true, ud, false));
    xb::setPublic("Supervisor", xb::Value(false));
    bossWith('3', '1');
    EXPECT_TRUE(app::uErlaubt(true, ud, false));
    EXPECT_FALSE(app::uErlaubt(false, ud, false));
}

TEST_F(OtherData, TheWalkUpTheChainEndsOnCyclesGapsAndMissingEmployees) {
    struct Case {
        double boss, user;
        bool result;
    } cases[] = {
        {10, 12, true},   // two steps up
        {11, 12, true},   // the direct superior
        {12, 10, false},  // not downwards
        {21, 12, false},  // another branch
        {30, 32, true},   {31, 32, true},  // into the cycle
        {99, 32, false},  // around the cycle 30 -> 31 -> 30, then stop
        {10, 40, false},  // superior 99 does not exist
        {10, 777, false}, // employee does not exist
        {777, 777, true}, // everyone counts as his own superior
        {0, 10, false},   // "no superior" makes nobody a boss
    };
    for (const auto& c : cases) {
        dbe::DBSELECTAREA("UD");
        dbe::DBGOTOP();
        EXPECT_EQ(app::ISTBOSS(c.boss, c.user, false), c.result) << c.boss << " over " << c.user;
    }
    auto shown = boxesOf([&] { EXPECT_FALSE(app::ISTBOSS(21, 12, true, ud)); });
    EXPECT_EQ(shown, std::vector<std::string>{kBossOnly});
    shown = boxesOf([&] { EXPECT_TRUE(app::ISTBOSS(10, 12, true, ud)); });
    EXPECT_TRUE(shown.empty());
}

TEST_F(OtherData, AreaOrderAndRecordAreLeftAsTheyWere) {
    bossWith('2', '0');
    dbe::DBSELECTAREA("UD");
    dbe::ordSetFocus(4);  // by name, not the number order the walk uses
    onUser("OTHR");
    const int64_t rec = dbe::RECNO();
    dbe::DBSELECTAREA(7);  // another, empty area is selected
    EXPECT_FALSE(app::uErlaubt(false, ud, false));
    EXPECT_FALSE(app::ISTBOSS(10, 20, false, ud));
    EXPECT_TRUE(app::ISTBOSS(21, 20, false, ud));
    EXPECT_EQ(dbe::SELECT(), 7);
    dbe::WorkArea& a = *dbe::workspace().findArea(ud);
    EXPECT_EQ(a.ordNumber(), 4);
    EXPECT_EQ(a.recNo(), rec);
}

TEST_F(OtherData, SupervisorEquivalentMarkIsThirtyThreeAtNineAndTen) {
    EXPECT_TRUE(app::istSupAeq(rights("ANNA", {{9, '3'}, {10, '3'}}), 0));
    EXPECT_FALSE(app::istSupAeq(rights("ANNA", {{9, '1'}, {10, '0'}}), 0));
    EXPECT_FALSE(app::istSupAeq(rights("ANNA", {{9, '3'}, {10, '2'}}), 0));
    EXPECT_FALSE(app::istSupAeq("ANNA3333", 0));  // too short to hold the mark
    addUser({.id = "SUP2", .nr = 50, .plainRights = rights("SUP2", {{9, '3'}, {10, '3'}})});
    addUser({.id = "NOSU", .nr = 51, .plainRights = rights("NOSU", {{9, '1'}, {10, '0'}}, '3')});
    dbe::DBSELECTAREA("UD");
    onUser("SUP2");
    EXPECT_TRUE(app::istSupAeq("", 0));  // the record's own decoded string
    EXPECT_TRUE(app::istSupAeq("", ud));
    onUser("NOSU");
    EXPECT_FALSE(app::istSupAeq("", ud));
}

TEST_F(OtherData, FiltersBuiltAsTextCallTheTestByName) {
    bossWith('2', '0');
    dbe::DBSELECTAREA("UD");
    dbe::ordSetFocus(2);
    std::vector<std::string> reached;
    const auto filter = xb::compile("ID <> \"////\" .and. uErlaubt(.f.," + std::to_string(ud) + ",.f.)");
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1))
        if (xb::eval(filter).logical()) reached.push_back(xb::alltrim(dbe::fieldGet("ID").str()));
    EXPECT_EQ(reached, (std::vector<std::string>{"BOSS", "MID", "LOW"}));
}

}  // namespace
}  // namespace pyx::test

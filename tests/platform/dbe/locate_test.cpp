// Locate and continue: the condition each work area keeps, the found flag,
// the controlling order, and areas that do not disturb one another.
#include "fixture.h"

namespace dbetest {
namespace {

class LocateTest : public DbeTest {
protected:
    // Rows {name, kind} in record order; area alias A, index on name.
    void make(const std::string& alias) {
        if (!exists("LOC.DBF")) {
            dbe::DBCREATE(path("LOC.DBF"), dbe::Structure{{"NAME", 'C', 10, 0}, {"KIND", 'N', 3, 0}});
            dbe::DBUSEAREA(true, "", path("LOC.DBF"), "MK", false);
            const std::pair<const char*, int> rows[] = {{"delta", 1}, {"alpha", 2}, {"echo", 1},
                                                        {"bravo", 1}, {"charlie", 2}};
            for (auto [n, k] : rows) {
                dbe::DBAPPEND();
                dbe::fieldPut("NAME", xb::Value(n));
                dbe::fieldPut("KIND", xb::Value(k));
            }
            dbe::DBCREATEINDEX(path("LOC1.NTX"), "NAME");
            dbe::DBCLOSEAREA();
        }
        dbe::DBUSEAREA(true, "", path("LOC.DBF"), alias, true);
        dbe::ORDLISTADD(path("LOC1.NTX"));
    }
    std::string name() { return xb::Value(dbe::fieldGet("NAME")).str().substr(0, 7); }
};

TEST_F(LocateTest, ContinueWalksTheMatchesInTheActiveOrderThenEndsAtTheEnd) {
    make("A");
    for (int order : {0, 1}) {
        SCOPED_TRACE(order);
        dbe::ordSetFocus(order);
        std::vector<std::string> seen;
        bool ok = dbe::DBLOCATE("KIND == 1");
        while (ok) {
            EXPECT_TRUE(dbe::FOUND());
            seen.push_back(xb::Value(dbe::fieldGet("NAME")).str());
            ok = dbe::DBCONTINUE();
        }
        EXPECT_TRUE(dbe::Eof());
        EXPECT_FALSE(dbe::FOUND());
        const std::vector<std::string> want =
            order == 0 ? std::vector<std::string>{"delta     ", "echo      ", "bravo     "}
                       : std::vector<std::string>{"bravo     ", "delta     ", "echo      "};
        EXPECT_EQ(seen, want);
    }
}

TEST_F(LocateTest, EachAreaKeepsItsOwnConditionAndMovingClearsFound) {
    make("A");
    const int a = dbe::SELECT();
    make("B");
    const int b = dbe::SELECT();
    // Without a locate of its own, continue finds nothing and does not move.
    dbe::DBGOTO(2);
    EXPECT_FALSE(dbe::DBCONTINUE());
    EXPECT_EQ(dbe::RECNO(), 2);

    dbe::DBSELECTAREA(a);
    ASSERT_TRUE(dbe::DBLOCATE([] { return dbe::fieldGet("KIND").num() == 2; }));
    EXPECT_EQ(dbe::RECNO(), 2);
    dbe::DBSELECTAREA(b);
    ASSERT_TRUE(dbe::DBLOCATE("NAME = 'echo'"));
    EXPECT_EQ(dbe::RECNO(), 3);
    dbe::DBSKIP(0);
    dbe::DBSKIP(-1);
    EXPECT_FALSE(dbe::FOUND());

    // Area a's condition is evaluated in area a even while b is selected.
    EXPECT_TRUE(pyx::dbe::workspace().area(a).continueLocate());
    EXPECT_EQ(pyx::dbe::workspace().area(a).recNo(), 5);
    EXPECT_TRUE(pyx::dbe::workspace().area(a).found());
    EXPECT_FALSE(pyx::dbe::workspace().area(a).continueLocate());
    EXPECT_TRUE(pyx::dbe::workspace().area(a).eof());

    // Closing ends the kept condition.
    dbe::DBSELECTAREA(b);
    dbe::DBCLOSEAREA();
    make("B");
    EXPECT_FALSE(dbe::DBCONTINUE());
}

}  // namespace
}  // namespace dbetest

// Booking rights on subjects: the group masks of user and subject, right 42
// at levels 0-3, the status rank, and the group bit string to the two name
// lists and back, on real subject and group tables.
#include "app/subjectrights.h"

#include "platform/xbase/rtl.h"
#include "records/sysparam.h"
#include "rights_env.h"
#include "tables/groups.h"

namespace pyx::test {
namespace {

// Checks group rights against real tables. Small helpers turn group numbers into four masks,
// append subject records and set up a logged-in user. subject() leaves its new record current in
// area bz, and MebbUg and BERLAUBT get only that area number, so the record has to exist before
// they are called. The GroupNames tests go between group numbers, a string of 0 and 1 digits and
// two lists of names; there a record's place in the table is its group number.
GroupSet groups(std::initializer_list<int> gs) {
    GroupSet s;
    for (int g : gs) s.set(g);
    return s;
}

class SubjectRights : public RightsTest {
protected:
    void SetUp() override {
        RightsTest::SetUp();
        ASSERT_GT(BZ_USE(true, {.cBase = "2024", .lCreate = true}), 0);
        bz = dbe::SELECT();
        savedBVS = nPrjBVS;
        // The rank limit for the cases below: with the status check on, rank 49 passes and rank 50
        // is refused.
        nPrjBVS = 50;
    }
    void TearDown() override {
        nPrjBVS = savedBVS;
        RightsTest::TearDown();
    }
    // One subject open to the groups, with the status rank; stays current.
    void subject(const GroupSet& open, double rank = 10) {
        dbe::DBSELECTAREA(bz);
        dbe::DBAPPEND();
        ASSERT_FALSE(dbe::NETERR());
        const char* f[4] = {"BZA", "BZB", "BZC", "BZD"};
        // Each mask carries 32 groups, which a double holds exactly, so no bit is lost in the
        // numeric field.
        for (int k = 0; k < 4; ++k) dbe::fieldPut(f[k], xb::Value(double(open.part[k])));
        dbe::fieldPut("REIHUNG", xb::Value(rank));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }
    void userIn(const GroupSet& member, char r42) {
        loginAs(rights("ANNA", {{42, r42}}), 1);
        const char* v[4] = {"vUserGZ1", "vUserGZ2", "vUserGZ3", "vUserGZ4"};
        for (int k = 0; k < 4; ++k) xb::setPublic(v[k], xb::Value(double(member.part[k])));
    }
    bool mebb(const GroupSet& member) {
        return app::MebbUg(member.part[0], member.part[1], member.part[2], member.part[3], bz);
    }
    int bz = 0;
    // TearDown writes this back even when the ASSERT in SetUp returned before the global was read.
    int savedBVS = 100;
};

TEST_F(SubjectRights, MasksMeetOnlyWhereTheSameGroupIsSet) {
    // With 32 groups to a mask, 32 and 33 lie on either side of the first border. Groups 97 and 65
    // are both the first bit of their mask, the fourth and the third, so they must not meet.
    struct Case {
        std::initializer_list<int> user, subj;
        bool meet;
    } cases[] = {
        {{40}, {40}, true},        // through the second masks
        {{40}, {41}, false},
        {{1}, {1}, true},          {{32}, {33}, false},   {{33}, {33}, true},
        {{128}, {128}, true},      {{97}, {65}, false},   {{3, 70}, {70, 100}, true},
        {{}, {1, 2, 3}, false},    {{5}, {}, false},
    };
    for (const auto& c : cases) {
        subject(groups(c.subj));
        EXPECT_EQ(mebb(groups(c.user)), c.meet);
    }
}

TEST_F(SubjectRights, RightFortyTwoAndTheStatusRankDecideTheBooking) {
    // Level 3 passes without a common group, levels 1 and 2 need one, and level 0 refuses even
    // with group 7 on both sides. withStatus adds the rank test.
    struct Case {
        char r42;
        std::initializer_list<int> user, subj;
        double rank;
        bool plain, withStatus;
    } cases[] = {
        {'3', {1}, {2}, 10, true, true},    // every subject at level 3
        {'3', {1}, {2}, 50, true, false},   // but not at or above the rank limit
        {'3', {}, {}, 10, true, true},      // a subject open to no group: level 3 only
        {'2', {}, {}, 10, false, false},
        {'1', {7}, {}, 10, false, false},
        {'2', {7}, {7}, 10, true, true},    // level 2 tests groups like level 1
        {'2', {7}, {8}, 10, false, false},
        {'1', {7}, {7}, 49, true, true},
        {'1', {7}, {7}, 50, true, false},
        {'0', {7}, {7}, 10, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("42=") + c.r42 + " rank " + std::to_string(c.rank));
        userIn(groups(c.user), c.r42);
        subject(groups(c.subj), c.rank);
        // Records message boxes during both calls: a refusal comes back as false without telling
        // the user.
        BoxRecorder answer;
        EXPECT_EQ(app::BERLAUBT(bz, false), c.plain);
        EXPECT_EQ(app::BERLAUBT(bz, true), c.withStatus);
        EXPECT_TRUE(answer.texts.empty());
    }
    // A system digit 0 locks right 42 for everybody.
    userIn(groups({7}), '3');
    systemRights(rights("////", {{42, '0'}}, '3'));
    // Level 3, a shared group and the default rank of 10 would all allow this, so only the system
    // digit can refuse it.
    subject(groups({7}));
    EXPECT_FALSE(app::BERLAUBT(bz, false));
}

TEST_F(SubjectRights, SubjectFiltersBuiltAsTextCallTheMatchByName) {
    // Group 40 sits in the second mask and 99 in the fourth, so records 1 and 3 match through
    // different masks. Record 3 has rank 60 and drops out of the ranked filter.
    const GroupSet member = groups({40, 99});
    subject(groups({40}), 10);
    subject(groups({41}), 10);
    subject(groups({99}), 60);
    const std::string masks = std::to_string(member.part[0]) + "," + std::to_string(member.part[1]) + "," +
                              std::to_string(member.part[2]) + "," + std::to_string(member.part[3]) + "," +
                              std::to_string(bz);
    const auto plain = xb::compile("MebbUg(" + masks + ")");
    // The other spelling shows that the function is found without regard to case. REIHUNG is read
    // from the selected area, so bz has to be selected before the loop.
    const auto ranked = xb::compile("REIHUNG < 50 .and. mebbug(" + masks + ")");
    std::vector<int64_t> a, b;
    dbe::DBSELECTAREA(bz);
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1)) {
        if (xb::eval(plain).logical()) a.push_back(dbe::RECNO());
        if (xb::eval(ranked).logical()) b.push_back(dbe::RECNO());
    }
    EXPECT_EQ(a, (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(b, (std::vector<int64_t>{1}));
}

class GroupNames : public RightsTest {
protected:
    // Groups 1..n named as given ("" leaves a gap that is not in use).
    void makeGroups(const std::vector<std::string>& names) {
        ASSERT_TRUE(GR_CREAT(dir + "QVO.DBF"));
        // Opened exclusively, so the appended records need no locks; it is closed again before the
        // tested functions read the table.
        dbe::DBUSEAREA(true, "", dir + "QVO.DBF", "GRX", false, false);
        for (const auto& n : names) {
            dbe::DBAPPEND();
            dbe::fieldPut("Gruppe", xb::Value(n));
            dbe::fieldPut("InVw", xb::Value(true));
        }
        dbe::DBCOMMIT();
        dbe::DBCLOSEAREA();
    }
    static std::vector<std::string> trimmed(const xb::Value& a) {
        std::vector<std::string> out;
        for (const auto& v : *a.arr()) out.push_back(xb::alltrim(v.str()));
        return out;
    }
    static std::vector<std::string> trimmed(const std::vector<std::string>& a) {
        std::vector<std::string> out;
        for (const auto& v : a) out.push_back(xb::alltrim(v));
        return out;
    }
};

TEST_F(GroupNames, BitStringSplitsTheNamesAndComesBackFromTheChosenOnes) {
    makeGroups({"Vertrieb", "Technik", "Buchhaltung", "Einkauf", "Lager"});
    std::string bits(128, '0');
    bits[1] = '1';  // Technik
    bits[2] = '1';  // Buchhaltung
    bits[9] = '1';  // group 10 does not exist
    xb::PrivateScope scope;
    scope.declare("GrupMaxAnz", xb::Value(128));
    scope.declare("Rechte", xb::Value(bits));
    // BBERM finds these arrays by name. They start with 128 slots and hold just 2 and 3 names
    // after the call.
    scope.declare("BB", xb::Value::array(xb::Array(128)));
    scope.declare("NB", xb::Value::array(xb::Array(128)));
    EXPECT_TRUE(app::BBERM(bits, false));
    xb::Value bb, nb;
    ASSERT_TRUE(xb::getVariable("BB", bb));
    ASSERT_TRUE(xb::getVariable("NB", nb));
    // Sorted by name and not by number: Technik is group 2 and Buchhaltung group 3.
    EXPECT_EQ(trimmed(bb), (std::vector<std::string>{"Buchhaltung", "Technik"}));
    EXPECT_EQ(trimmed(nb), (std::vector<std::string>{"Einkauf", "Lager", "Vertrieb"}));

    // Back: the bits of the existing groups come out as they went in.
    xb::Value display = xb::Value::array();
    xb::Value names = xb::Value::array();
    LADEGRPN8(display, names, 128, xb::Value(true), xb::Value(true), xb::Value(true));
    // A name's place in the second argument gives its bit, so that list has to be in group order.
    const std::string again = app::BBNEU(bb, names, 128);
    ASSERT_EQ(again.size(), 128u);
    std::string expected = bits;
    expected[9] = '0';
    EXPECT_EQ(again, expected);
}

TEST_F(GroupNames, MaxCountLimitsTheGroupsThatAreListed) {
    makeGroups({"A", "B", "C", "D"});
    // Digits 1 and 3 choose A and C, digit 2 leaves B to the others, and D is group 4, beyond the
    // limit of 3.
    const auto lists = app::groupNameLists("1010", 3);
    EXPECT_EQ(trimmed(lists.chosen), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(trimmed(lists.others), (std::vector<std::string>{"B"}));
}

TEST_F(GroupNames, TwoGroupsOfTheSameNameGiveTheLowerNumbersBit) {
    // The padded third entry equals the first once trailing blanks are ignored, yet only digit 1
    // is set. The result's length comes from the count, 6, and not from the 4 names.
    const std::vector<std::string> all = {"Technik", "Lager", "Technik  ", "Einkauf"};
    EXPECT_EQ(app::BBNEU({"Technik"}, all, 6), "100000");
    EXPECT_EQ(app::BBNEU({"Einkauf", "Unbekannt", ""}, all, 6), "000100");
    EXPECT_EQ(app::BBNEU({}, all, 3), "000");
}

TEST_F(GroupNames, WithoutGroupsTheOneEntrySaysSo) {
    // No group table at all, and a table without groups in use.
    for (bool withTable : {false, true}) {
        if (withTable) makeGroups({});
        for (const char* bits : {"1000", "0111"}) {
            const auto lists = app::groupNameLists(bits, 128);
            const auto& where = bits[0] == '1' ? lists.chosen : lists.others;
            const auto& empty = bits[0] == '1' ? lists.others : lists.chosen;
            EXPECT_EQ(trimmed(where), std::vector<std::string>{"Keine Gruppe"});
            EXPECT_TRUE(empty.empty());
        }
    }
}

}  // namespace
}  // namespace pyx::test

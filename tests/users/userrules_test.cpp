// The checks of one save of the user form without a window and without a
// box: the refusal each gives (check, text key, field) on the id typed, on a
// real user table where the id is looked up, and on the outcome of the
// number and the locks the save takes.
#include "users/userrules.h"

#include "platform/dbe/dbe.h"
#include "support/fixture_tables.h"
#include "tables/catalogue.h"

namespace pyx::users {

// A refusal as a failed case prints it.
void PrintTo(const UserRefusal& r, std::ostream* os) { *os << "{check " << int(r.check) << ", " << r.key << "}"; }

namespace {

const UserRefusal incomplete{UserCheck::idIncomplete, "UDSDIDUNVOLL", UserField::id};
const UserRefusal taken{UserCheck::idTaken, "UDSDIDDOPP", UserField::id};
const UserRefusal noNumber{UserCheck::noNumber, "UDSDDANISPE", UserField::record};
const UserRefusal notLocked{UserCheck::newNotLocked, "UDSDDANISPE", UserField::record};
const UserRefusal busy{UserCheck::recordBusy, "IC_DASBEARB", UserField::record};

TEST(UserRules, TheIdTypedForANewUser) {
    struct Case {
        const char* typed;
        std::optional<UserRefusal> expected;
    };
    const Case cases[] = {
        {"ABCD", std::nullopt},
        {"ABC0", std::nullopt},   // 0 is no digit 1 to 9
        {"A1BC", std::nullopt},   // only the fourth counts
        {"", incomplete},
        {"    ", incomplete},
        {"ABC", incomplete},
        {" ABC", incomplete},     // four as typed, three without the blank
        {"ABC ", incomplete},
        {"ABC1", incomplete},
        {"ABC5", incomplete},
        {"ABC9", incomplete},
        // Characters a criterion of ids cannot carry, and control characters.
        {"A,BC", incomplete},
        {"A'BC", incomplete},
        {"A\"BC", incomplete},
        {"AB/C", incomplete},
        {"////", incomplete},
        {"AB\tC", incomplete},
    };
    for (const Case& c : cases) EXPECT_EQ(userIdRefusal(c.typed), c.expected) << "'" << c.typed << "'";
}

TEST(UserRules, WhatTheSaveCouldTake) {
    struct Case {
        const char* what;
        double number;
        bool locked;
        std::optional<UserRefusal> expected;
    };
    const Case cases[] = {
        {"a number, locked", 1, true, std::nullopt},
        {"a high number, locked", 9998, true, std::nullopt},
        {"a number, not locked", 3, false, notLocked},
        {"no number", 0, false, noNumber},
        {"no number, though locked", 0, true, noNumber},
        {"a negative number", -1, false, noNumber},
    };
    for (const Case& c : cases) EXPECT_EQ(userNumberRefusal(c.number, c.locked), c.expected) << c.what;
    EXPECT_EQ(userLockRefusal(true), std::nullopt);
    EXPECT_EQ(userLockRefusal(false), busy);
}

class UserRulesOnTable : public ::testing::Test {
protected:
    void SetUp() override {
        dir = test::useFreshDataDir("pyxuserrules");
        ASSERT_FALSE(dir.empty());
        test::prepareTables();
        ASSERT_GT(UD_USE(true, {.lCreate = true}), 0);
        area = dbe::SELECT("UD");
        user("////", 0);
    }
    void TearDown() override { test::releaseFixture(dir); }
    int64_t user(const std::string& id, double nr) {
        return test::appendCommitted("UD", {{"ID", xb::Value(id)}, {"B", xb::Value(nr)}});
    }
    std::string dir;
    int area = 0;
};

TEST_F(UserRulesOnTable, AnIdOfAnotherUserIsTaken) {
    const int64_t supv = user("SUPV", 1);
    const int64_t abcd = user("ABCD", 2);
    const int64_t twin1 = user("TWIN", 3);
    const int64_t twin2 = user("TWIN", 4);
    const int64_t fresh = user("", 0);  // a new user before his first save
    struct Case {
        int64_t on;  // the record the table stands on
        const char* typed;
        std::optional<UserRefusal> expected;
    };
    const Case cases[] = {
        {fresh, "SUPV", taken},
        {fresh, "ABCD", taken},
        {fresh, "TWIN", taken},
        {fresh, "ABCE", std::nullopt},
        {fresh, "ABC0", std::nullopt},
        {abcd, "ABCD", std::nullopt},  // its own id
        {supv, "ABCD", taken},
        {twin1, "TWIN", taken},        // another record carries it as well
        {twin2, "TWIN", taken},
    };
    dbe::WorkArea& ud = dbe::workspace().area(area);
    dbe::DBSELECTAREA(1);
    for (const Case& c : cases) {
        ud.ordSetFocus(0);
        ud.goTo(c.on);
        EXPECT_EQ(userIdTakenRefusal(area, c.typed), c.expected) << c.typed << " on " << c.on;
        EXPECT_EQ(ud.ordSetFocus(0), 0) << "the order is put back";
        EXPECT_EQ(ud.recNo(), c.on) << "the record is put back";
        EXPECT_EQ(dbe::SELECT(), 1) << "the selected area is kept";
    }
}

}  // namespace
}  // namespace pyx::users

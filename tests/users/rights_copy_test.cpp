// Copying the rights string and the group membership of one user onto
// another, on the real user table; another process sees the copy at once and
// holds the target's record locked.
#include "users/rightscopy.h"

#include "app/otherdata.h"
#include "dialog_env.h"
#include "dialogs/confirm.h"
#include "rowlock_env.h"
#include "support/startup_env.h"
#include "tables/access.h"
#include "users/lookups.h"
#include "users/rightscat.h"

namespace pyx::test {
namespace {

using xb::Value;

// Runs users::UsrZrKopie and users::UsrGrpKopie on the open user table and checks what lands in
// the target's record. The record current at the call is the source; the form's search callback
// moves to the user named in target, so a test positions on the source, sets target and then calls
// the copy. The hook answers the confirmation and counts it in asked, where 0 means a refusal
// before any question. The helpers move the record pointer as well, so the source has to be
// selected again after setRights or rightsOf.
class RightsCopy : public SelectionTest {
protected:
    int area = 0;
    int asked = 0;
    bool answerYes = true;
    std::string target;
    users::UserCopyForm form;

    void SetUp() override {
        SelectionTest::SetUp();
        area = openUsers();
        xb::declarePublic("c_UsrID", Value("ABCD"));
        setSicherHook([this](const std::vector<gui::XbpPushButton*>& bs) {
            ++asked;
            auto* b = answerYes ? bs[0] : bs[1];
            b->activate({}, {}, b);
        });
        form.area = area;
        form.check = [] { return true; };
        form.search = [this](const std::string&) {
            onUser(target);
            return true;
        };
    }
    void TearDown() override {
        // The hook captures this, so it is taken out before the fixture goes away.
        setSicherHook({});
        SelectionTest::TearDown();
    }
    void setRights(const std::string& id, const std::string& plain) {
        onUser(id);
        // A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_TRUE(REC_LOCK(1));
        // The string is coded with the id of the record it is stored in, whatever id stands at its
        // own front.
        dbe::fieldPut("D", Value(app::CODUSRZR(plain, id)));
        DBCU();
    }
    std::string rightsOf(const std::string& id) {
        onUser(id);
        return app::EUSRZR(area);
    }
    // A copier who is no supervisor.
    void copierWith(std::vector<std::pair<int, char>> levels) {
        xb::setPublic("Supervisor", Value(false));
        xb::setPublic("vUserZR", Value(padRights("ABCD", std::move(levels))));
    }
};

TEST_F(RightsCopy, ACopierWhoIsNoSupervisorGivesNoMoreThanHeHolds) {
    // Each position ends at the lower of the source's and the copier's level: 7 gets min(3, 1) =
    // 1, 20 gets min(2, 3) = 2, 12 gets min(3, 0) = 0. Positions count from 1 and include the four
    // id characters, so 7 is r[6].
    copierWith({{7, '1'}, {41, '3'}, {51, '3'}, {20, '3'}});
    setRights("MUEL", padRights("MUEL", {{7, '3'}, {20, '2'}, {12, '3'}}));
    setRights("OTTO", padRights("OTTO", {{7, '2'}, {6, '3'}}));
    Boxes boxes;
    onUser("MUEL");
    const int64_t source = dbe::RECNO();
    target = "OTTO";
    users::UsrZrKopie(form);
    EXPECT_EQ(dbe::RECNO(), source);
    const std::string r = rightsOf("OTTO");
    EXPECT_EQ(r.substr(0, 4), "OTTO");
    EXPECT_EQ(r[6], '1');   // 3 lowered to the copier's 1
    EXPECT_EQ(r[19], '2');  // within his level
    EXPECT_EQ(r[5], '0');   // the target's 3 is gone with the source's 0
    EXPECT_EQ(r[11], '0');  // the copier has nothing at 12
    // Two positions were lowered, 7 and 12, yet the user is told once.
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], llr("UDSDREIDENT"));
    EXPECT_EQ(asked, 1);

    // Level 0 copied over a level above the copier's own: no information.
    setRights("MUEL", padRights("MUEL", {{6, '0'}}));
    setRights("OTTO", padRights("OTTO", {{6, '3'}}));
    onUser("MUEL");
    users::UsrZrKopie(form);
    EXPECT_EQ(rightsOf("OTTO")[5], '0');
    // boxes still holds the first copy's text, so 1 means this copy added none.
    EXPECT_EQ(boxes.texts.size(), 1u);
}

TEST_F(RightsCopy, ASupervisorCopiesTheWholeStringAndAnotherProcessSeesIt) {
    setRights("MUEL", padRights("MUEL", {{9, '3'}, {10, '3'}, {7, '3'}}));
    onUser("MUEL");
    target = "OTTO";
    users::UsrZrKopie(form);
    const std::string expected = padRights("OTTO", {{9, '3'}, {10, '3'}, {7, '3'}});
    EXPECT_EQ(rightsOf("OTTO"), expected);
    // Judges the current record, which rightsOf has left on OTTO.
    EXPECT_TRUE(app::istSupAeq({}, area));
    // Committed: a second process reads the new string from the file.
    const std::string coded = app::CODUSRZR(expected, "OTTO");
    const std::string file = dir + "QVC.DBF";
    const ChildResult seen = runChild([&](int fd) {
        dbe::DBUSEAREA(true, "", file, "OTHER", true, true);
        // Stays empty if the scan finds no OTTO, which fails the comparison below.
        std::string d;
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1))
            if (dbe::fieldGet("ID").str() == "OTTO") d = dbe::fieldGet("D").str();
        writeTo(fd, d);
        ::_exit(0);
    });
    EXPECT_EQ(seen.output, coded);
}

TEST_F(RightsCopy, AnEmptyOrForeignSourceCopiesNoRights) {
    // The id in front is the target's own, so a copy that compared it with the target instead of
    // the source record would hand out the 3s. The target also loses its own 2 at position 7.
    setRights("MUEL", padRights("OTTO", {{7, '3'}}, '3'));  // another id in front
    setRights("OTTO", padRights("OTTO", {{7, '2'}}));
    onUser("MUEL");
    target = "OTTO";
    users::UsrZrKopie(form);
    EXPECT_EQ(rightsOf("OTTO"), "OTTO" + std::string(96, '0'));
}

TEST_F(RightsCopy, NoSupervisorCopiesOntoHimselfTheSupervisorOrAnEquivalent) {
    copierWith({{7, '3'}, {41, '3'}, {51, '3'}});
    addUser({.id = "SUPV", .nr = 90, .name = "Super"});
    setRights("SUPV", padRights("SUPV", {}, '3'));
    setRights("LANG", padRights("LANG", {{9, '3'}, {10, '3'}, {7, '3'}}));
    setRights("MUEL", padRights("MUEL", {{7, '1'}}));
    Boxes boxes;
    for (const char* t : {"ABCD", "SUPV", "LANG"}) {
        const std::string before = rightsOf(t);
        // rightsOf moved to the target; without this step the target would be copied onto itself.
        onUser("MUEL");
        target = t;
        users::UsrZrKopie(form);
        EXPECT_EQ(rightsOf(t), before) << t;
    }
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(boxes.texts.size(), 3u);
    EXPECT_EQ(boxes.texts[0], llr("UDSDREKOPNICHT_I"));
}

TEST_F(RightsCopy, DeclinedOrLockedElsewhereWritesNothing) {
    setRights("MUEL", padRights("MUEL", {{7, '3'}}));
    setRights("OTTO", padRights("OTTO", {{7, '1'}}));
    const std::string before = rightsOf("OTTO");
    answerYes = false;
    onUser("MUEL");
    const int64_t source = dbe::RECNO();
    target = "OTTO";
    users::UsrZrKopie(form);
    EXPECT_EQ(rightsOf("OTTO"), before);
    answerYes = true;

    onUser("OTTO");
    // The lock goes to OTTO's record, current since the line above; the source record is not the
    // one held.
    RowLockProcess other(dir + "QVC.DBF", dbe::RECNO());
    ASSERT_TRUE(other.ok());
    Boxes boxes;
    dbe::DBGOTO(source);
    users::UsrZrKopie(form);
    EXPECT_EQ(dbe::RECNO(), source);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], llr("IC_RECLOCKERROR") + "2");
    onUser("MUEL");
    users::UsrGrpKopie(form);
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[1], llr("IC_RECLOCKERROR") + "2");
    other.release();
    EXPECT_EQ(rightsOf("OTTO"), before);
    onUser("OTTO");
    EXPECT_EQ(dbe::fieldGet("A").num(), 0);
}

TEST_F(RightsCopy, TheGroupCopyReplacesTheMembership) {
    // ABCD is in group 5, LANG in 32 and 128.
    onUser("ABCD");
    const GroupSet source = readGroupSet(kUserGroupFields);
    target = "LANG";
    users::UsrGrpKopie(form);
    onUser("LANG");
    // The set is replaced, not merged: 32 and 128 must be gone afterwards.
    EXPECT_TRUE(readGroupSet(kUserGroupFields) == source);
    EXPECT_FALSE(users::MitgldUG(32, area));
    EXPECT_FALSE(users::MitgldUG(128, area));
    EXPECT_TRUE(users::MitgldUG(5, area));
}

TEST_F(RightsCopy, TheGroupCopyNeedsTheGroupRight) {
    copierWith({{41, '3'}, {51, '3'}, {43, '0'}});
    Boxes boxes;
    onUser("ABCD");
    target = "LANG";
    users::UsrGrpKopie(form);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(boxes.texts.size(), 1u);
    onUser("LANG");
    EXPECT_TRUE(users::MitgldUG(128, area));
}

}  // namespace
}  // namespace pyx::test

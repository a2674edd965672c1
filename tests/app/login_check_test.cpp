// The user and password check over a real user table: ids, card codes,
// refused records and rights, a copied rights string, the work-place
// permission, the identity left alone on refusal, the wait after refusals,
// the error-log record, and the first password of a user without one.
#include "app/appsys.h"
#include "app/mainvars.h"
#include "app/usercheck.h"
#include "app/zlogin.h"
#include "login_env.h"

namespace pyx::test {
namespace {

using BoxAnswerer = BoxOk;

// The fixture fills a user table in which each record stands for one reason to be let in or
// refused; the tests below pick the record by its id. A change to a record here can therefore
// alter the reason a case in the table passes, even when its result stays the same.
class UserCheck : public LoginEnv {
protected:
    // The base class must set up first, because add, permit and the order selection work on the
    // tables it opens.
    void SetUp() override {
        LoginEnv::SetUp();
        // ANNA is the plain good user: login right 2, so no workstation permission is needed. Her
        // four group numbers all differ, so that a mix-up between the four group variables would
        // show.
        add({.id = "ANNA", .nr = 10, .password = "Geheim42", .rights = rightsOf("ANNA", '1', {{100, '2'}}),
             .card = "12345678", .groups = {1, 2, 3, 4}, .employer = 3});
        add({.id = "BO", .nr = 11, .password = "Sonne7", .rights = rightsOf("BO", '1', {{100, '2'}})});
        // CARL and NULL carry the right password and full default rights, so the inactive flag and
        // the user number 0 are the sole grounds for refusing them.
        add({.id = "CARL", .nr = 12, .password = "Geheim42", .rights = rightsOf("CARL", '3'), .active = false});
        add({.id = "NULL", .nr = 0, .password = "Geheim42", .rights = rightsOf("NULL", '3')});
        // DORA's field D is a copy of ANNA's.
        add({.id = "DORA", .nr = 13, .password = "Geheim42", .rights = rightsOf("ANNA", '1', {{100, '2'}}),
             .codedFor = "ANNA"});
        // EMIL, FRED and GUDE differ in right 100 and in their permits: EMIL has level 1 and a
        // permit for AB, FRED level 1 and a permit for XY, GUDE level 0 and no permit.
        add({.id = "EMIL", .nr = 14, .password = "Geheim42", .rights = rightsOf("EMIL", '1', {{100, '1'}})});
        add({.id = "FRED", .nr = 15, .password = "Geheim42", .rights = rightsOf("FRED", '1', {{100, '1'}})});
        add({.id = "GUDE", .nr = 16, .password = "Geheim42", .rights = rightsOf("GUDE", '1', {{100, '0'}})});
        // Supervisor-equivalent, without the login right.
        add({.id = "HANS", .nr = 17, .password = "Geheim42",
             .rights = rightsOf("HANS", '1', {{9, '3'}, {10, '3'}, {100, '0'}})});
        // This card code is as long as an id, so the entry 1234 has to be tried as an id first and
        // may be taken as a card code after that fails.
        add({.id = "IRMA", .nr = 18, .password = "Sonne7", .rights = rightsOf("IRMA", '2'), .card = "1234"});
        add({.id = "OLAF", .nr = 19, .password = "Sonne7",
             .rights = rightsOf("OLAF", '1', {{9, '3'}, {10, '3'}, {100, '3'}})});
        permit(14, "AB");
        permit(15, "XY");
        dbe::ordSetFocus(1);
    }
    // Reads the current record of the selected work area, so it gives the user found only while UD
    // is selected and the check has left the record pointer there. The value is not trimmed.
    std::string recordId() { return dbe::fieldGet("ID").str(); }
};

// Runs all entries through the check one after the other and compares the result, the boxes, the
// work area and the identity. The cases share one table and one identity, so after a login the
// next refusal is measured against the user of that login, not against the starting state.
TEST_F(UserCheck, TableOfEntries) {
    struct Case {
        const char* id;
        const char* pw;
        bool ok;
        double nr;      // the user who logs in
        int boxes;      // refusal boxes of the rights tests
        const char* why;
    };
    const Case cases[] = {
        {"ANNA", "Geheim42", true, 10, 0, "id and password"},
        {"anna", "Geheim42", true, 10, 0, "lower-case id"},
        {"ANNA", "  Geheim42 ", true, 10, 0, "blanks around the password"},
        {"ANNA", "geheim42", false, 0, 0, "case of the password"},
        {"ANNA", "Geheim4", false, 0, 0, "wrong password"},
        {"ANNA", "", false, 0, 0, "no password"},
        {"BO", "Sonne7", true, 11, 0, "id shorter than four characters"},
        {"bo  ", "Sonne7", true, 11, 0, "short id padded with blanks"},
        {"12345678", "Geheim42", true, 10, 0, "card code"},
        {"123456", "Geheim42", false, 0, 0, "only the beginning of a card code"},
        {"1234", "Sonne7", true, 18, 0, "four characters: no such id, then a card code"},
        {"CARL", "Geheim42", false, 0, 0, "inactive user"},
        {"NULL", "Geheim42", false, 0, 0, "user number 0"},
        {"////", "", false, 0, 0, "the system record"},
        {"DORA", "Geheim42", false, 0, 0, "rights string copied from another record"},
        {"XXXX", "Geheim42", false, 0, 0, "unknown id"},
        {"EMIL", "Geheim42", true, 14, 0, "login right 1 on a permitted workstation"},
        {"FRED", "Geheim42", false, 0, 1, "login right 1 on another workstation"},
        {"GUDE", "Geheim42", false, 0, 1, "no login right"},
        {"HANS", "Geheim42", false, 0, 1, "supervisor-equivalent without the login right"},
        {"OLAF", "Sonne7", true, 19, 0, "supervisor-equivalent with the login right"},
    };
    BoxAnswerer boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Without this a refused case would start a wait, and the next case would be refused
        // because of it, even with the right password.
        app::resetLoginRefusals();
        dbe::DBSELECTAREA("UD");
        // Order 2 is chosen because it differs from the order 1 left by SetUp; a check that
        // changes the order and does not put it back is then noticed.
        dbe::ordSetFocus(2);
        const std::string before = identity();
        // The box list grows over all the cases, so each case counts from its own starting length.
        const size_t boxesBefore = boxes.seen.size();

        EXPECT_EQ(app::IDuPWchk(c.id, c.pw, 1, "Z"), c.ok);
        EXPECT_EQ(dbe::ALIAS(), "UD");
        EXPECT_EQ(dbe::ordSetFocus(), 2) << "the controlling order is restored";
        EXPECT_EQ(boxes.seen.size() - boxesBefore, size_t(c.boxes));
        for (size_t i = boxesBefore; i < boxes.seen.size(); ++i)
            EXPECT_EQ(boxes.seen[i].title, "Zugriff verweigert") << boxes.seen[i].text;
        // A refused case ends here, since the record pointer and the public variables below have a
        // defined value for a login only.
        if (!c.ok) {
            EXPECT_EQ(identity(), before) << "a refusal leaves the logged-in identity alone";
            continue;
        }
        EXPECT_EQ(pub("c_UsrNr").num(), c.nr);
        EXPECT_EQ(dbe::fieldGet("B").num(), c.nr) << "the record pointer stays on the user found";
        EXPECT_EQ(userKZ, UCod(c.nr));
        const std::string id = recordId();
        // The rights string begins with the four-character id of its owner. Comparing it with the
        // ID field of the current record shows that string and record belong to the same user.
        EXPECT_EQ(pub("vUserZR").str().substr(0, 4), id);
        // OLAF is the one user here with rights 9 and 10 at level 3 who gets in; HANS has them too
        // but is refused before this point.
        EXPECT_EQ(pub("Supervisor").logical(), id == "OLAF");
        // The login procedure sets the id; the check leaves it to it.
        EXPECT_EQ(c_UsrID, "ALT");
    }
}

TEST_F(UserCheck, GroupMasksAndRightsOfTheUserWhoLoggedIn) {
    ASSERT_TRUE(app::IDuPWchk("ANNA", "Geheim42"));
    EXPECT_EQ(pub("vUserZR").str(), rightsOf("ANNA", '1', {{100, '2'}}));
    EXPECT_EQ(pub("vUserGZ1").num(), 1);
    EXPECT_EQ(pub("vUserGZ2").num(), 2);
    EXPECT_EQ(pub("vUserGZ3").num(), 3);
    EXPECT_EQ(pub("vUserGZ4").num(), 4);
    EXPECT_FALSE(pub("Supervisor").logical());
}

TEST_F(UserCheck, PasswordCaseOnlyWithTheOption) {
    // The two arguments left out take their defaults; this refusal also starts a wait, hence the
    // reset before the option is tried.
    EXPECT_FALSE(app::IDuPWchk("ANNA", "GEHEIM42"));
    app::resetLoginRefusals();
    xPWGKi = true;
    EXPECT_TRUE(app::IDuPWchk("ANNA", "GEHEIM42"));
    // PWOK is given a work area and tests the record that is current in it. The login just before
    // has left the pointer on ANNA, and this test depends on that.
    dbe::DBSELECTAREA("UD");
    EXPECT_TRUE(app::PWOK(dbe::SELECT(), "gEhEiM42"));
    // Ignoring the case must not turn into accepting a beginning: Geheim lacks the 42 and stays
    // wrong.
    EXPECT_FALSE(app::PWOK(dbe::SELECT(), "Geheim"));
}

TEST_F(UserCheck, TheSupervisorsAccountIsNeverLockedOut) {
    // Its rights string was stored for another id and right 100 reads 0.
    add({.id = "SUPV", .nr = 1, .password = "Geheim42", .rights = rightsOf("ANNA", '3'), .codedFor = "ANNA"});
    BoxAnswerer boxes;
    // DORA is refused for a rights string copied in the same way; this account gets in all the
    // same, with the box as the sole consequence.
    EXPECT_TRUE(app::IDuPWchk("SUPV", "Geheim42", 1));
    EXPECT_TRUE(pub("Supervisor").logical());
    EXPECT_EQ(pub("c_UsrNr").num(), 1);
    ASSERT_EQ(boxes.seen.size(), 1u) << "the missing login right is shown";
    EXPECT_EQ(boxes.seen[0].title, "Zugriff verweigert") << boxes.seen[0].text;
    // Outside the login dialog's mode no box.
    EXPECT_TRUE(app::IDuPWchk("SUPV", "Geheim42", 0));
    EXPECT_EQ(boxes.seen.size(), 1u);
}

TEST_F(UserCheck, ALoginRightSwitchedOffForTheInstallation) {
    // The system's own rights string caps the user's level. With the system at 1 and ANNA at 2,
    // the smaller value 1 counts, and she has no workstation permit yet.
    xb::declarePublic("vSysZR", xb::Value(rightsOf("////", '3', {{100, '1'}})));
    BoxAnswerer boxes;
    // Level 2 of the user counts only up to the system's 1: the workstation decides.
    EXPECT_FALSE(app::IDuPWchk("ANNA", "Geheim42"));
    app::resetLoginRefusals();
    // The same level 1 now lets her in, because user number 10 has a permit for this workstation.
    permit(10, "AB");
    EXPECT_TRUE(app::IDuPWchk("ANNA", "Geheim42"));
    app::resetLoginRefusals();
    // With the system at 0 the smaller of 0 and 2 is 0, and the permit given above no longer
    // helps.
    xb::declarePublic("vSysZR", xb::Value(rightsOf("////", '3', {{100, '0'}})));
    EXPECT_FALSE(app::IDuPWchk("ANNA", "Geheim42"));
    // One box each for the first and the third try; the login in between shows none.
    EXPECT_EQ(boxes.seen.size(), 2u);
}

TEST_F(UserCheck, RefusalsAreLoggedWithoutThePassword) {
    EXPECT_FALSE(app::IDuPWchk("ANNA", "Falsch99"));
    // The log search includes the quotation marks, so it finds the id as a quoted entry and not as
    // part of some other text.
    EXPECT_EQ(logged("\"ANNA\""), 1);
    EXPECT_EQ(logged("Falsch99"), 0);
    app::resetLoginRefusals();
    // GUDE's password is right and the rights refuse her, so the log must leave out a valid
    // password as well as a mistyped one.
    BoxAnswerer boxes;
    EXPECT_FALSE(app::IDuPWchk("GUDE", "Geheim42"));
    EXPECT_EQ(logged("\"GUDE\""), 1);
    EXPECT_EQ(logged("Geheim42"), 0);
}

// The test clock stands still unless it is moved, which makes the waits exact. Doubling gives 1,
// 2, 4, 8, 16; the next would be 32 and is cut to 30, and it stays there.
TEST_F(UserCheck, EachRefusalDoublesTheWaitUpToHalfAMinute) {
    EXPECT_EQ(app::loginWaitSeconds(), 0);
    const double waits[] = {1, 2, 4, 8, 16, 30, 30};
    for (double w : waits) {
        EXPECT_FALSE(app::IDuPWchk("ANNA", "Falsch99"));
        EXPECT_DOUBLE_EQ(app::loginWaitSeconds(), w);
        // Moves the clock to the very end of the wait, so the next try is looked at again and
        // counts as a further refusal.
        clock.seconds += w;
    }
    // While a wait runs even the right password is refused, without a look.
    EXPECT_FALSE(app::IDuPWchk("ANNA", "Falsch99"));
    // One second of the 30 is left, so the right password is refused here and accepted after the
    // next step of the clock.
    clock.seconds += 29;
    const std::string before = identity();
    EXPECT_FALSE(app::IDuPWchk("ANNA", "Geheim42"));
    EXPECT_EQ(identity(), before);
    // Seven refusals in the loop and one after it make eight; the try during the wait adds none.
    EXPECT_EQ(logged("\"ANNA\""), 8) << "a refusal without a look is not logged";
    clock.seconds += 1;
    EXPECT_TRUE(app::IDuPWchk("ANNA", "Geheim42"));
    EXPECT_EQ(app::loginWaitSeconds(), 0) << "a login clears the refusals";
    EXPECT_FALSE(app::IDuPWchk("ANNA", "Falsch99"));
    EXPECT_DOUBLE_EQ(app::loginWaitSeconds(), 1);
}

TEST_F(UserCheck, TheWaitRunsAcrossMidnight) {
    // The refusal falls at 23:59:59.5 and starts a wait of one second. At 0.25 s of the next day
    // 0.75 s have passed and 0.25 s remain; at 0.5 s the wait is over. Comparing seconds of the
    // day without the date would fail here.
    clock.seconds = 86400 - 0.5;
    EXPECT_FALSE(app::IDuPWchk("ANNA", "Falsch99"));
    clock.day = xb::addDays(clock.day, 1);
    clock.seconds = 0.25;
    EXPECT_DOUBLE_EQ(app::loginWaitSeconds(), 0.25);
    clock.seconds = 0.5;
    EXPECT_TRUE(app::IDuPWchk("ANNA", "Geheim42"));
}

TEST_F(UserCheck, AUserWithoutAPasswordSetsOneFirst) {
    // No password is given, so the stored field is empty, while right 100 at level 2 would allow
    // the login.
    const int64_t rec = add({.id = "KARL", .nr = 20, .rights = rightsOf("KARL", '1', {{100, '2'}})});
    std::vector<std::string> asked;
    // Empty stands for a cancelled prompt. The prompt captures this variable by reference, so
    // assigning it later changes what the next call answers.
    std::optional<std::string> answer;
    app::setNewPasswordPrompt([&](const std::string& id) {
        asked.push_back(id);
        return answer;
    });
    // Goes to KARL's record itself instead of relying on where the check left the pointer. It
    // leaves UD selected on that record, which the later read of LPA makes use of.
    auto storedPassword = [&] {
        dbe::DBSELECTAREA("UD");
        dbe::DBGOTO(rec);
        return xb::alltrim(dbe::fieldGet("C").str());
    };

    // A typed password cannot match the empty one.
    EXPECT_FALSE(app::IDuPWchk("KARL", "irgendwas"));
    EXPECT_TRUE(asked.empty());
    app::resetLoginRefusals();

    // Cancelled: no login, nothing stored, the identity as it was.
    const std::string before = identity();
    EXPECT_FALSE(app::IDuPWchk("KARL", ""));
    EXPECT_EQ(asked, std::vector<std::string>{"KARL"});
    EXPECT_EQ(identity(), before);
    EXPECT_EQ(storedPassword(), "");

    // No reset is needed before this try: the cancelled prompt has started no wait, or the login
    // below would be refused.
    answer = "Neu12345";
    EXPECT_TRUE(app::IDuPWchk("KARL", ""));
    EXPECT_EQ(pub("c_UsrNr").num(), 20);
    const std::string stored = storedPassword();
    EXPECT_NE(stored, "");
    EXPECT_EQ(stored.find("Neu12345"), std::string::npos) << "stored one-way";
    EXPECT_TRUE(PWSCHK("Neu12345", stored, false));
    EXPECT_EQ(dbe::fieldGet("LPA").date(), clock.day);
    // From now on the empty entry no longer opens the account.
    EXPECT_FALSE(app::IDuPWchk("KARL", ""));
    app::resetLoginRefusals();
    EXPECT_TRUE(app::IDuPWchk("KARL", "Neu12345"));
    // Two prompts in all, the cancelled one and the answered one. The empty entry after the
    // password was stored must not have asked again.
    EXPECT_EQ(asked.size(), 2u);
}

// With the program's own variables declared, the check and the login
// procedure write them, not copies by the same names.
TEST_F(UserCheck, TheProgramsOwnVariablesTakeTheIdentity) {
    // From here on the identity lives in the program's variables, so the values the check reads
    // and the old identity are set after the declarations.
    app::declareAppsysVariables();
    app::declareMainVariables();
    c_DatP = dir;
    c_TmpP = dir;
    c_HwCod = "AB";
    vSysZR = rightsOf("////", '3');
    c_UsrNr = 77;
    vUserZR = rightsOf("ALT", '1');

    EXPECT_FALSE(app::IDuPWchk("ANNA", "Falsch99"));
    EXPECT_EQ(c_UsrNr, 77);
    EXPECT_EQ(vUserZR, rightsOf("ALT", '1'));
    app::resetLoginRefusals();

    ASSERT_TRUE(app::IDuPWchk("OLAF", "Sonne7"));
    EXPECT_EQ(c_UsrNr, 19);
    EXPECT_TRUE(Supervisor);
    EXPECT_EQ(vUserZR, rightsOf("OLAF", '1', {{9, '3'}, {10, '3'}, {100, '3'}}));
    // A login straight after the supervisor's must replace the whole identity; a Supervisor flag
    // left standing would give ANNA rights she does not have.
    ASSERT_TRUE(app::IDuPWchk("ANNA", "Geheim42"));
    EXPECT_EQ(c_UsrNr, 10);
    EXPECT_FALSE(Supervisor);
    EXPECT_EQ(vUserGZ1, 1);
    EXPECT_EQ(vUserGZ4, 4);
}

}  // namespace
}  // namespace pyx::test

// The pick list of several users on the offscreen platform: what is offered
// with and without a criterion, moving entries, the id-list criterion, the
// letter buttons, the remembered place, and the pick list opened from the
// user search dialog.
#include <QListWidget>

#include "dialog_env.h"
#include "support/guitest.h"
#include "ui/modalloop.h"
#include "users/picklist.h"
#include "users/usersearch.h"

namespace pyx::test {
namespace {

using users::UsrPicklist;

// Fixture for the pick list: it fills the user table, declares the public variables and creates an
// owner window. The tests pass a script to run() and then look at its result, at crit and text,
// and at the current record.
class PickList : public SelectionTest {
protected:
    void SetUp() override {
        SelectionTest::SetUp();
        writeGroups({{1, "Alle"}, {2, "Technik"}, {3, "Verkauf"}, {4, "Lager"}, {5, "Vertrieb"}, {6, "Buero"},
                     {7, "Service"}});
        area = openUsers();
        addUser({.id = "CDEF", .nr = 30, .name = "Cecil", .first = "Dora", .dnnr = 130, .employer = 2});
        // Position and size start as pairs of empty values, meaning that no place is remembered
        // yet; closing the dialog fills in the position.
        xb::declarePublic("u_UPL_Pos", xb::Value::array({xb::Value(), xb::Value()}));
        xb::declarePublic("u_UPL_Gr", xb::Value::array({xb::Value(), xb::Value()}));
        xb::declarePublic("u_USuTyp", xb::Value(1));
        xb::declarePublic("u_USuInh", xb::Value(""));
        xb::declarePublic("u_USuIgnInakt", xb::Value(true));
        xb::declarePublic("u_ID", xb::Value("    "));
        owner = std::make_unique<gui::XbpDialog>(gui::AppDesktop(), nullptr, gui::Point{100, 100},
                                                 gui::Size{640, 480});
        owner->create();
    }
    void TearDown() override {
        // The hooks refer to the fixture and to locals of the test, so they are removed before
        // anything they use goes away. The last test sets its hooks itself and relies on this to
        // clear them.
        setModalHook<users::UsrPicklist>({});
        setModalHook<users::UDSuchDlg>({});
        owner.reset();
        SelectionTest::TearDown();
    }
    // Opens the pick list with a script. The hook receives the dialog, lets the test add its
    // steps, appends a Cancel and starts them, so a script that merely looks at the lists still
    // ends the dialog. crit and text are passed on and hold the answer afterwards.
    bool run(std::function<void(UsrPicklist&, Steps&)> script, bool ignoreRights = false) {
        setModalHook<users::UsrPicklist>([&](UsrPicklist& d) {
            script(d, steps);
            steps.then([&d] { press(d.BtnCancel); });
            steps.start();
        });
        dbe::DBSELECTAREA(area);
        const bool r = users::PickUser(owner.get(), area, ignoreRights, crit, text);
        setModalHook<users::UsrPicklist>({});
        // Drops steps that did not run, such as the appended Cancel after a script that pressed
        // OK; they refer to a dialog that has ended and must not reach the next run.
        steps.clear();
        gui::test::discard();
        return r;
    }
    std::vector<std::string> items(gui::XbpListBox* lb) {
        std::vector<std::string> v;
        // List box positions start at 1, hence the loop up to and including numItems().
        for (int i = 1; i <= lb->numItems(); ++i) v.push_back(lb->getItem(i));
        return v;
    }
    // Marks the entries of the users with these ids.
    void mark(gui::XbpListBox* lb, std::vector<std::string> ids) {
        std::vector<int> pos;
        for (int i = 1; i <= lb->numItems(); ++i)
            for (auto& id : ids)
                if (lb->getItem(i).find("(" + xb::padr(id, 4) + ")") != std::string::npos) pos.push_back(i);
        lb->setData(pos);
        // The callback is called by hand, so that the dialog learns of the marking and knows which
        // list was marked last.
        if (lb->itemMarked) lb->itemMarked({}, {}, lb);
    }
    int area = 0;
    std::unique_ptr<gui::XbpDialog> owner;
    // The second script is for a dialog opened from within the first one, while the steps of the
    // first are still under way.
    Steps steps, inner;
    std::string crit = "", text = "";
};

TEST_F(PickList, WithoutACriterionEveryActiveUserIsOfferedInNameOrder) {
    std::vector<std::string> right, left;
    bool okEnabled = true;
    EXPECT_FALSE(run([&](UsrPicklist& d, Steps& s) {
        s.then([&] {
            right = items(d.NGewUsrLB);
            left = items(d.GewUsrLB);
            okEnabled = d.BtnOK->isEnabled();
            shoot(&d, "users_picklist");
        });
    }));
    // The order ignores case, so "abendroth" stands between "Abel" and "Cecil"; the user without a
    // name comes first.
    EXPECT_EQ(right, (std::vector<std::string>{"  (NONM)", "Abel Bernd (AB  )", "abendroth Kai (ABE )",
                                               "Cecil Dora (CDEF)", "Klein Hans (K1  )", "Lang Ina (LANG)",
                                               "Maier Anna (ABCD)", "Mueller Dieter (MUEL)", "Otto Jan (OTTO)",
                                               "Schmidt Franz (SCHM)", "Zander Greta (ZZ01)"}));
    EXPECT_TRUE(left.empty());
    EXPECT_FALSE(okEnabled);
    // Cancel: false, nobody, the chosen-users text.
    EXPECT_EQ(crit, ".F.");
    EXPECT_EQ(text, llr("GEWMA_FI"));
}

TEST_F(PickList, TwoPickedUsersGiveTheirIdList) {
    onUser("OTTO");
    // The users are marked as CDEF, AB but come out as AB, CDEF: the list on the left keeps name
    // order, and the criterion follows that list. Of the eleven users offered, nine remain on the
    // right.
    const bool r = run([&](UsrPicklist& d, Steps& s) {
        s.then([&] { mark(d.NGewUsrLB, {"CDEF", "AB"}); })
            .then([&] { press(d.BtnDazu); })
            .then([&] {
                EXPECT_EQ(items(d.GewUsrLB),
                          (std::vector<std::string>{"Abel Bernd (AB  )", "Cecil Dora (CDEF)"}));
                EXPECT_EQ(d.NGewUsrLB->numItems(), 9);
                EXPECT_TRUE(d.BtnOK->isEnabled());
                press(d.BtnOK);
            });
    });
    EXPECT_TRUE(r);
    // $ tests whether the ID field occurs in the text. Short ids keep their blanks, so each takes
    // four places: 4 for ID$' plus 4, a comma, 4 and the closing quote make 14.
    EXPECT_EQ(crit, "ID$'AB  ,CDEF'");
    EXPECT_EQ(crit.size(), 14u);
    EXPECT_EQ(text, llr("GEWMA_FI"));
    // The record pointer, on OTTO before, moves to the first chosen user.
    EXPECT_EQ(currentId(), "AB");
    EXPECT_EQ(selectedBy(crit), (std::vector<std::string>{"AB", "CDEF"}));
}

TEST_F(PickList, ACriterionStartsItsUsersOnTheLeft) {
    seeOnlyEmployerTwo();
    // The criterion also asks for employer 12, whose users may not be seen. OK turns the
    // expression into an id list, which names just the users who were shown.
    crit = "DGNR == 2 .or. DGNR == 12";
    std::vector<std::string> left, right;
    const bool r = run([&](UsrPicklist& d, Steps& s) {
        s.then([&] {
            left = items(d.GewUsrLB);
            right = items(d.NGewUsrLB);
            EXPECT_TRUE(d.BtnOK->isEnabled());
            press(d.BtnOK);
        });
    });
    EXPECT_TRUE(r);
    // Inactive users (MUEX) and those of employer 12 (not to be seen) are offered in neither list.
    EXPECT_EQ(left, (std::vector<std::string>{"  (NONM)", "Abel Bernd (AB  )", "Cecil Dora (CDEF)",
                                              "Klein Hans (K1  )", "Maier Anna (ABCD)", "Otto Jan (OTTO)"}));
    EXPECT_TRUE(right.empty());
    EXPECT_EQ(crit, "ID$'NONM,AB  ,CDEF,K1  ,ABCD,OTTO'");
    EXPECT_EQ(currentId(), "NONM");
}

// After moving there and back the right list has its eleven entries again, with Lang at 6 and Otto
// at 9 as in the full list, so entries are sorted in rather than appended.
TEST_F(PickList, MovingBackKeepsNameOrderAndOneCopy) {
    const bool r = run([&](UsrPicklist& d, Steps& s) {
        s.then([&] { mark(d.NGewUsrLB, {"LANG", "OTTO"}); })
            .then([&] { press(d.BtnDazu); })
            .then([&] { mark(d.GewUsrLB, {"LANG", "OTTO"}); })
            .then([&] { press(d.BtnEntf); })
            .then([&] {
                EXPECT_EQ(d.GewUsrLB->numItems(), 0);
                EXPECT_EQ(d.NGewUsrLB->numItems(), 11);
                EXPECT_EQ(d.NGewUsrLB->getItem(6), "Lang Ina (LANG)");
                EXPECT_EQ(d.NGewUsrLB->getItem(9), "Otto Jan (OTTO)");
                // OK stays enabled; with nobody on the left it chooses nobody.
                EXPECT_TRUE(d.BtnOK->isEnabled());
                press(d.BtnOK);
            });
    });
    // An empty left list makes OK behave as Cancel does: the result is false and the criterion
    // matches nobody.
    EXPECT_FALSE(r);
    EXPECT_EQ(crit, ".F.");
}

TEST_F(PickList, LettersActOnTheListMarkedLast) {
    int rightRow = -1, leftRow = -1;
    run([&](UsrPicklist& d, Steps& s) {
        s.then([&] { mark(d.NGewUsrLB, {"AB", "ZZ01", "SCHM"}); })
            .then([&] { press(d.BtnDazu); })
            .then([&] {
                // Nothing marked since: the right list was marked last.
                press(d.letters['O' - 'A']);
            })
            .then([&] {
                rightRow = qobject_cast<QListWidget*>(d.NGewUsrLB->widget())->currentRow();
                mark(d.GewUsrLB, {"AB"});
                press(d.letters['Z' - 'A']);
            })
            .then([&] { leftRow = qobject_cast<QListWidget*>(d.GewUsrLB->widget())->currentRow(); });
    });
    // Eight entries are left on the right after three were moved, and Otto is the last of them; on
    // the left are Abel, Schmidt and Zander.
    EXPECT_EQ(rightRow, 7);  // "Otto Jan" in the right list (0-based)
    EXPECT_EQ(leftRow, 2);   // "Zander Greta" in the left list
}

TEST_F(PickList, EnterIsOKAndEscIsCancel) {
    EXPECT_TRUE(run([&](UsrPicklist& d, Steps& s) {
        s.then([&] { mark(d.NGewUsrLB, {"OTTO"}); })
            .then([&] { press(d.BtnDazu); })
            .then([&] { postKey(d.NGewUsrLB, gui::xbeK_ENTER); });
    }));
    EXPECT_EQ(crit, "ID$'OTTO'");
    crit = "ID$'OTTO'";
    // The criterion from the first run puts OTTO on the left. Esc does not restore it but replaces
    // it with the one that matches nobody.
    EXPECT_FALSE(run([&](UsrPicklist& d, Steps& s) {
        s.then([&] { EXPECT_EQ(d.GewUsrLB->numItems(), 1); }).then([&] { postKey(d.GewUsrLB, gui::xbeK_ESC); });
    }));
    EXPECT_EQ(crit, ".F.");
}

TEST_F(PickList, TheWindowReopensWhereItWasLeft) {
    gui::Point first, second;
    run([&](UsrPicklist& d, Steps& s) {
        s.then([&] {
            first = d.currentPos();
            // The dialog is then ended by the Cancel that run() appends, so the place is
            // remembered without OK as well.
            d.setPos({first.x - 40, first.y - 30});
        });
    });
    xb::Value pos;
    xb::getPublic("u_UPL_Pos", pos);
    // Checked with an ASSERT, since the next line reads an element and needs a real array.
    ASSERT_TRUE(pos.isArray());
    EXPECT_EQ((*pos.arr())[0].num(), first.x - 40);
    run([&](UsrPicklist& d, Steps& s) { s.then([&] { second = d.currentPos(); }); });
    EXPECT_EQ(second.x, first.x - 40);
    EXPECT_EQ(second.y, first.y - 30);
}

// Two dialogs are nested here: the button in the search dialog opens the pick list. Each has its
// own hook and script, and OK in the inner one also ends the search with result 2.
TEST_F(PickList, OpenedFromTheUserSearchItEndsTheSearchWithASet) {
    int result = -1;
    Boxes boxes;
    std::string c = "", t = "";
    setModalHook<users::UDSuchDlg>([&](users::UDSuchDlg& sd) {
        steps.then([&sd] { press(sd.BtnWahl); });
        steps.start();
    });
    setModalHook<users::UsrPicklist>([&](UsrPicklist& d) {
        inner.then([this, &d] { mark(d.NGewUsrLB, {"MUEL"}); })
            .then([&d] { press(d.BtnDazu); })
            .then([&d] { press(d.BtnOK); });
        inner.start();
    });
    // Another area than that of the users is selected first, to show that the search puts the
    // selection back although it moves the record pointer in the user table.
    dbe::DBSELECTAREA(1);
    result = users::MitarbSuchen(owner.get(), xb::Value("Mitarbeiterauswahl"), c, t, area);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(c, "ID$'MUEL'");
    EXPECT_EQ(t, llr("GEWMA_FI"));
    EXPECT_EQ(dbe::SELECT(), 1);
    EXPECT_EQ(currentId(), "MUEL");
    // The public still holds its four blanks: choosing a set leaves the single user id alone.
    EXPECT_EQ(variableText("u_ID"), "    ");
}

}  // namespace
}  // namespace pyx::test

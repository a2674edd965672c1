// The user lists, the hierarchy tree (also over crafted supervisor loops),
// the order switch and the moves between the users one may see.
#include <QTreeWidget>

#include "userform_env.h"
#include "users/usertree.h"

namespace pyx::test {
namespace {

using users::SDUserForm;
using users::UserHierarchyEntry;

// The tree below the top item as lines "caption" indented by depth.
void lines(gui::XbpTreeViewItem* item, int depth, std::vector<std::string>& out) {
    for (gui::XbpTreeViewItem* c : item->getChildItems()) {
        out.push_back(std::string(size_t(depth) * 2, ' ') + c->caption);
        lines(c, depth + 1, out);
    }
}

// The rows a user sees in the tree widget without opening anything, top down.
std::vector<std::string> visibleRows(gui::XbpTreeView* t) {
    auto* w = qobject_cast<QTreeWidget*>(t->widget());
    std::vector<std::string> r;
    if (!w) return r;
    for (QTreeWidgetItem* i = w->topLevelItem(0); i; i = w->itemBelow(i)) r.push_back(i->text(0).toStdString());
    return r;
}

struct Tree {
    gui::XbpTreeView view;
    gui::XbpTreeViewItem* top = view.rootItem()->addItem("top");
    // In the order UsrLiH gives: by supervisor number, then display text.
    std::vector<std::string> build(std::vector<UserHierarchyEntry> L, double own = 0) {
        std::stable_sort(L.begin(), L.end(), [](const UserHierarchyEntry& a, const UserHierarchyEntry& b) {
            return xb::upper(xb::str(a.boss, 4, 0) + a.text) < xb::upper(xb::str(b.boss, 4, 0) + b.text);
        });
        users::buildHierarchy(top, std::move(L), own);
        std::vector<std::string> r;
        lines(top, 0, r);
        return r;
    }
};

UserHierarchyEntry e(const char* text, double nr, double boss) { return {text, nr, boss}; }

using Lines = std::vector<std::string>;

TEST(UserHierarchy, RootsCarryTheirStaffInDisplayOrder) {
    Tree t;
    EXPECT_EQ(t.build({e("Alt A (ALTA)", 1, 0), e("Berg B (BERG)", 2, 0), e("Cron C (CRON)", 3, 1),
                       e("Dorn D (DORN)", 4, 1), e("Eck E (ECK )", 5, 3), e("Falk F (FALK)", 6, 2)}),
              (Lines{"Alt A (ALTA)", "  Cron C (CRON)", "    Eck E (ECK )", "  Dorn D (DORN)", "Berg B (BERG)",
                     "  Falk F (FALK)"}));
    EXPECT_EQ(t.top->caption, "6 " + llr("UDSDMITARB"));
}

TEST(UserHierarchy, WithoutVisibleRootsTheOwnUserLeadsAndMissingSupervisorsAreMarked) {
    Tree t;
    // The logged-in user (7) has a supervisor nobody here may see.
    EXPECT_EQ(t.build({e("Chef C (CHEF)", 7, 90), e("Mit M (MIT )", 8, 7), e("Rand R (RAND)", 9, 91)}, 7),
              (Lines{"Chef C (CHEF)", "  Mit M (MIT )", "< ? > Rand R (RAND)"}));
    EXPECT_EQ(t.top->caption, "3 " + llr("UDSDMITARB"));
}

TEST(UserHierarchy, OwnSupervisorsAndMutualLoopsStandAtTheTop) {
    {
        Tree t;
        EXPECT_EQ(t.build({e("Root R (ROOT)", 1, 0), e("Self S (SELF)", 5, 5), e("Unter U (UNTR)", 6, 5)}),
                  (Lines{"Root R (ROOT)", "Self S (SELF)", "  Unter U (UNTR)"}));
    }
    {
        Tree t;
        // 2 and 3 are each other's supervisor: 3 (whose supervisor 2 is the
        // smaller number) stands at the top marked, 2 below him.
        EXPECT_EQ(t.build({e("Root R (ROOT)", 1, 0), e("Zwei Z (ZWEI)", 2, 3), e("Drei D (DREI)", 3, 2)}),
                  (Lines{"Root R (ROOT)", "/ ! \\ Drei D (DREI)", "  Zwei Z (ZWEI)"}));
    }
}

TEST(UserHierarchy, ChainsIntoLoopsThatDoNotPassTheUserEndWithEveryonePlaced) {
    struct Case {
        const char* name;
        std::vector<UserHierarchyEntry> list;
    };
    const std::vector<Case> cases = {
        // X reports into the pair 6 <-> 7.
        {"chain into a pair", {e("Root R (ROOT)", 1, 0), e("Xa X (XA  )", 5, 6), e("Ypsi Y (YPSI)", 6, 7),
                               e("Zett Z (ZETT)", 7, 6)}},
        // A run headed by a user who is his own supervisor, fed by a chain.
        {"chain into a self", {e("Acht A (ACHT)", 8, 9), e("Neun N (NEUN)", 9, 10), e("Zehn Z (ZEHN)", 10, 10)}},
        // A ring of three, nobody without supervisor.
        {"ring of three", {e("Eins E (EINS)", 1, 2), e("Zwei Z (ZWEI)", 2, 3), e("Drei D (DREI)", 3, 1)}},
        // Two rings and a chain into each, with a missing supervisor besides.
        {"two rings", {e("A a (A   )", 1, 2), e("B b (B   )", 2, 1), e("C c (C   )", 3, 4), e("D d (D   )", 4, 5),
                       e("E e (E   )", 5, 4), e("F f (F   )", 6, 1), e("G g (G   )", 7, 99)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        const Lines got = t.build(c.list);
        EXPECT_EQ(got.size(), c.list.size());
        for (const UserHierarchyEntry& x : c.list) {
            const bool there = std::any_of(got.begin(), got.end(), [&](const std::string& l) {
                return l.find(x.text) != std::string::npos;
            });
            EXPECT_TRUE(there) << x.text;
        }
    }
    // The loop test itself: a walk into a loop elsewhere ends without one.
    const std::vector<UserHierarchyEntry> L = {e("x", 5, 6), e("y", 6, 7), e("z", 7, 6)};
    bool ended = false;
    EXPECT_TRUE(users::UsrTreeHRC(L, 5, 6, &ended));
    EXPECT_TRUE(ended);
    EXPECT_FALSE(users::UsrTreeHRC(L, 7, 6));
}

class UserMoves : public UserFormTest {
protected:
    void SetUp() override {
        UserFormTest::SetUp();
        addUser("BOSS", 10, "Boss", "Bert");
        addUser("STF1", 11, "Staff", "Eins", 10);
        addUser("STF2", 12, "Staff", "Zwei", 11);
        addUser("OTHR", 13, "Other", "Olga");
        addUser("INAK", 14, "Inaktiv", "Ina", 10, false);
    }
    std::string shown(SDUserForm* d) { return xb::rtrim(formField(d, "ID").str()); }
};

TEST_F(UserMoves, AUserWithRight41AtLevel2MovesAlongHisStaffOnly) {
    loginAs("BOSS", false, padRights("BOSS", {{41, '2'}}));
    SDUserForm* d = open("OTHR");  // one he may not see: his own record instead
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(shown(d), "BOSS");
    Boxes boxes;
    auto run = [&](auto f) { inForm(d, [&] { f(); return 0; }); handleQueuedEvents(2); };
    run([&] { users::UsrGoTop(d); });
    EXPECT_EQ(shown(d), "BOSS");  // name order: Boss, (Inaktiv), (Other), Staff Eins, ...
    run([&] { users::UsrWSkip(d, -1); });
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], llr("USSDKEIDAT"));
    EXPECT_EQ(shown(d), "BOSS");
    run([&] { users::UsrWSkip(d, 1); });
    EXPECT_EQ(shown(d), "INAK");
    run([&] { users::UsrWSkip(d, 1); });
    EXPECT_EQ(shown(d), "STF1");
    run([&] { users::UsrGoBottom(d); });
    EXPECT_EQ(shown(d), "STF2");
    run([&] { users::UsrWSkip(d, 1); });
    EXPECT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(shown(d), "STF2");
    // The lists: his staff and himself, active ones only, no system record.
    const std::vector<std::string> list = inForm(d, [&] { return users::UsrLiA(false, d->QVC, false); });
    EXPECT_EQ(list, (std::vector<std::string>{"Boss Bert (BOSS)", "Staff Eins (STF1)", "Staff Zwei (STF2)"}));
    const std::vector<std::string> all = inForm(d, [&] { return users::UsrLiA(false, d->QVC, true); });
    EXPECT_EQ(all.size(), 4u);
}

TEST_F(UserMoves, TheSystemRecordIsReachedOnlyByASupervisor) {
    SDUserForm* d = open("SUPV");
    ASSERT_NE(d, nullptr);
    inForm(d, [&] {
        users::UsrOrdnen(d->Status, 1);
        users::UsrGoTop(d);
        return 0;
    });
    EXPECT_EQ(shown(d), "////");
    users::UserSDDlgEnd(d);
    handleQueuedEvents();
    loginAs("BOSS", false, padRights("BOSS", {{41, '3'}, {48, '1'}}));
    d = open("BOSS");
    ASSERT_NE(d, nullptr);
    inForm(d, [&] {
        users::UsrOrdnen(d->Status, 1);
        users::UsrGoTop(d);
        return 0;
    });
    EXPECT_EQ(shown(d), "BOSS");
}

TEST_F(UserMoves, TheOrderSwitchCyclesIdCardNameAndSkipsTheNumber) {
    Boxes boxes;
    SDUserForm* d = open("INAK");
    ASSERT_NE(d, nullptr);
    struct Step {
        int from, to;
        const char* key;
    };
    for (const Step& s : {Step{1, 3, "UDSDORDKART"}, Step{3, 4, "UDSDMAALPH"}, Step{4, 1, "UDSDORDID"},
                          Step{2, 3, "UDSDORDKART"}, Step{0, 1, "UDSDORDID"}}) {
        SCOPED_TRACE(s.from);
        const int now = inForm(d, [&] {
            dbe::ordSetFocus(s.from);
            users::UsrOrdnen(d->Status);
            return dbe::ordSetFocus();
        });
        EXPECT_EQ(now, s.to);
        EXPECT_EQ(d->Status->caption.str(), llr(s.key));
    }
    // In id order the next user is the next id.
    inForm(d, [&] {
        dbe::ordSetFocus(1);
        users::UsrWSkip(d, 1);
        return 0;
    });
    EXPECT_EQ(shown(d), "OTHR");
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(UserMoves, TheHierarchyTreeOfTheFormShowsTheStaffBelowTheirSupervisor) {
    loginAs("BOSS", false, padRights("BOSS", {{41, '2'}}));
    SDUserForm* d = open("BOSS");
    ASSERT_NE(d, nullptr);
    click(d->BtnHierar);
    std::vector<std::string> got;
    ASSERT_EQ(d->TreeView1->rootItem()->getChildItems().size(), 1u);
    gui::XbpTreeViewItem* top = d->TreeView1->rootItem()->getChildItems()[0];
    lines(top, 0, got);
    EXPECT_EQ(got, (Lines{"Boss Bert (BOSS)", "  Staff Eins (STF1)", "    Staff Zwei (STF2)"}));
    EXPECT_EQ(top->caption, "3 " + llr("UDSDMITARB"));
    // Every level is open: the third one too.
    EXPECT_EQ(visibleRows(d->TreeView1),
              (Lines{top->caption, "Boss Bert (BOSS)", "Staff Eins (STF1)", "Staff Zwei (STF2)"}));
    // Choosing an item shows that user.
    gui::XbpTreeViewItem* stf2 = top->getChildItems()[0]->getChildItems()[0]->getChildItems()[0];
    inForm(d, [&] {
        users::UsrTreeWahl(d, stf2);
        return 0;
    });
    EXPECT_EQ(shown(d), "STF2");
    EXPECT_EQ(d->Name->editBuffer(), "Staff");
    EXPECT_EQ(d->Vorname->editBuffer(), "Zwei");
    shoot(d, "userform_hierarchy");
    // "aktual." goes back to the alphabetical tree.
    click(d->BtnAktual);
    top = d->TreeView1->rootItem()->getChildItems()[0];
    got.clear();
    lines(top, 0, got);
    EXPECT_EQ(got, (Lines{"Boss Bert (BOSS)", "Staff Eins (STF1)", "Staff Zwei (STF2)"}));
}

}  // namespace
}  // namespace pyx::test

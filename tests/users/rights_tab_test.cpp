// The rights tab's rules and the user form's toolbar and keys, on real
// windows over the real user table: level buttons per row, the level change
// refused as a disabled button would be, the controls the logged-in user's
// rights hide or lock, the toolbar's enabled elements and the keys acting
// through them.
#include "users/rightstab.h"

#include "dialog_env.h"
#include "dialogs/browsecols.h"
#include "platform/gui/browse.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/lists.h"
#include "platform/gui/tabs.h"
#include "support/uitest.h"
#include "tables/access.h"
#include "ui/toolbar.h"
#include "users/rightscat.h"
#include "users/usertoolbar.h"

namespace pyx::test {
namespace {

using xb::Value;

// Checks the rules of the rights tab and the user toolbar on a small hand-built window instead of
// the whole user form. The logged-in user is described by the publics c_UsrID, Supervisor and
// vUserZR, the shown user by the current record of area, so a test sets both before it calls a
// rule. The browse's cargo holds the current row number and the rows, each with position, own
// level, shown level and texts; a level change is read back from there. The toolbar tests reuse
// the window and record the actions that ran, in order.
Value row(int pos, char own, char shown) {
    return Value::array({Value(double(pos)), Value(std::string(1, own)), Value(std::string(1, shown)), Value("  Recht"),
                         Value("keine"), Value("eins"), Value("zwei"), Value("drei")});
}

// c and browse hold plain pointers to controls created under dlg's drawing area. Each makeForm
// call sets them anew, so a pointer taken from an earlier form must not be used after it.
class RightsTab : public SelectionTest {
protected:
    int area = 0;
    std::unique_ptr<gui::XbpDialog> dlg;
    gui::XbpBrowse* browse = nullptr;
    users::RightsTabControls c;

    void SetUp() override {
        SelectionTest::SetUp();
        area = openUsers();
        xb::declarePublic("c_UsrID", Value("ABCD"));
    }
    void TearDown() override {
        // The window goes first, then the events still queued, which may refer to it, and only
        // then the base fixture.
        dlg.reset();
        discardEvents();
        SelectionTest::TearDown();
    }
    // Changes the publics only, not ABCD's record. Call it before ZRLISTE or makeUserToolbar,
    // whose results depend on these levels. Positions not listed stand at 0.
    void nonSupervisor(std::vector<std::pair<int, char>> levels) {
        xb::setPublic("Supervisor", Value(false));
        xb::setPublic("vUserZR", Value(padRights("ABCD", std::move(levels))));
    }
    template <class T>
    T* make(gui::Point at, gui::Size sz = {60, 24}) {
        // Needs dlg to exist, because the control is created as a child of its drawing area.
        auto* w = new T(dlg->drawingArea(), nullptr, at, sz);
        w->create();
        return w;
    }
    // The form's controls of the rights rules and a browse over the rows.
    void makeForm(const Value& rows) {
        dlg = std::make_unique<gui::XbpDialog>(gui::AppDesktop(), nullptr, gui::Point{100, 100});
        dlg->clientSize = {640, 420};
        dlg->create(nullptr, nullptr, {}, {}, {}, true);
        browse = new gui::XbpBrowse(dlg->drawingArea(), nullptr, gui::Point{10, 120}, gui::Size{300, 280});
        // The row number counts from 1, so the browse starts on the first row.
        browse->cargo = Value::array({Value(1.0), rows});
        browse->addColumn(
            [this] {
                const xb::Array& cargo = *browse->cargo.arr();
                const xb::Array& r = *cargo[1].arr();
                // The bounds check covers an empty list, which the toolbar tests pass: row 1 of 0
                // rows gives an empty Value instead of an access past the end.
                const size_t n = size_t(cargo[0].num());
                return n >= 1 && n <= r.size() ? (*r[n - 1].arr())[2] : Value();
            },
            40, "U");
        // Only moves through the rows. The test of the browse row wraps this block in ZRBrPosNeu
        // to make texts and buttons follow the move.
        browse->skipBlock = [this](int64_t n, gui::XbpBrowse*) { return ArSkipper(n, browse); };
        browse->create();
        c.AktRecht = make<gui::XbpStatic>({320, 380}, {300, 20});
        c.Re0 = make<gui::XbpStatic>({320, 350}, {300, 20});
        for (int i = 0; i < 3; ++i) c.ReMle[size_t(i)] = make<gui::XbpMLE>({320, 290 - 50 * i}, {300, 40});
        // The index is the level the button sets, 0 to 3, and also its caption; enabledButtons and
        // zrLevelButtons use the same order.
        for (int i = 0; i < 4; ++i) {
            auto* b = new gui::XbpPushButton(dlg->drawingArea(), nullptr, gui::Point{320 + 40 * i, 120}, gui::Size{30, 24});
            b->caption = Value(std::to_string(i));
            b->create();
            c.BtnRe[size_t(i)] = b;
        }
        c.SupAequi = make<gui::XbpCheckbox>({320, 90});
        c.BtnRechtEd = make<gui::XbpPushButton>({400, 90});
        c.KaertchencodeFn = make<gui::XbpStatic>({320, 60});
        c.G = make<gui::XbpSLE>({400, 60});
        c.E = make<gui::XbpCheckbox>({320, 30});
        // The controls from here on only need to exist so that the rules can hide or lock them,
        // which is why they share positions and the tab pages are simple statics. Each braced list
        // needs pointers to fields of one type.
        for (auto** w : {&c.F, &c.Anwe, &c.ComboVorges, &c.ComboDg, &c.ComboAbt, &c.Ete, &c.Atd})
            *w = make<gui::XbpSLE>({10, 10});
        for (auto** w : {&c.BtnGrpKopie, &c.KGrpMitgl, &c.LBxKGrpMgl, &c.BtnMitgl, &c.BtnKMgl})
            *w = make<gui::XbpPushButton>({10, 40});
        for (auto** w : {&c.TabPgStam, &c.TabPgLohn, &c.TabPgGrup, &c.TabPgRech}) *w = make<gui::XbpStatic>({10, 70});
    }
    std::array<bool, 4> enabledButtons() {
        std::array<bool, 4> on{};
        for (int i = 0; i < 4; ++i) on[size_t(i)] = c.BtnRe[size_t(i)]->isEnabled();
        return on;
    }
};

// A button is on when its level is not above the own level, and none is on when the shown level is
// above it: own 2 and shown 1 allow 0 to 2, own 2 and shown 3 allow nothing.
TEST_F(RightsTab, LevelButtonsFollowOwnAndShownLevels) {
    nonSupervisor({{41, '2'}, {51, '2'}});
    struct Case {
        char own, shown;
        std::array<bool, 4> on;
    };
    const std::vector<Case> cases = {
        {'2', '1', {true, true, true, false}},
        {'2', '3', {false, false, false, false}},
        {'0', '0', {true, false, false, false}},
        {'3', '3', {true, true, true, true}},
    };
    // The own level is taken from the row: vUserZR has nothing at position 7, yet own 3 turns on
    // all four buttons.
    for (const Case& k : cases) EXPECT_EQ(users::zrLevelButtons(row(7, k.own, k.shown)), k.on) << k.own << k.shown;
    // For a Supervisor the levels no longer count: own 0 and shown 3 still allow everything.
    xb::setPublic("Supervisor", Value(true));
    EXPECT_EQ(users::zrLevelButtons(row(7, '0', '3')), (std::array<bool, 4>{true, true, true, true}));
}

TEST_F(RightsTab, TheBrowseRowShowsItsTextsAndEnablesTheButtons) {
    nonSupervisor({{41, '2'}, {51, '2'}, {7, '2'}});
    onUser("MUEL");
    // The own levels come from the publics and the shown ones from the current record, so both are
    // set before the list is built.
    xb::Value rows = users::ZRLISTE(area);
    makeForm(rows);
    // Row 4 is position 7; the shown user has 1 there.
    (*(*rows.arr())[3].arr())[2] = Value("1");
    // ArSkipper moves first, and its result goes through ZRBrPosNeu, which brings the controls in
    // c in line with the new row. Three steps down lead from row 1 to row 4.
    browse->skipBlock = [this](int64_t n, gui::XbpBrowse*) { return users::ZRBrPosNeu(c, ArSkipper(n, browse), browse); };
    browse->down();
    browse->down();
    browse->down();
    processQtEvents();
    ASSERT_EQ((*browse->cargo.arr())[0].num(), 4);
    EXPECT_EQ(c.AktRecht->caption.str(), " " + llr("RETERMBUC_I"));
    EXPECT_EQ(enabledButtons(), (std::array<bool, 4>{true, true, true, false}));
    EXPECT_EQ(c.ReMle[1]->getData().str(), llr("REERFASS_I"));
    EXPECT_EQ(c.ReMle[2]->getData().str(), "");
    shoot(dlg.get(), "rights_tab_rules");
}

TEST_F(RightsTab, ZRAendRefusesWhatADisabledButtonWould) {
    nonSupervisor({{41, '2'}, {51, '2'}, {7, '2'}});
    addUser({.id = "SUPV", .nr = 90, .name = "Super"});
    struct Case {
        const char* user;
        char shown;
        int level;
        bool set;
    };
    const std::vector<Case> cases = {
        {"MUEL", '1', 2, true},   // within his own level
        {"MUEL", '1', 3, false},  // above his own level
        {"MUEL", '3', 0, false},  // the shown user holds more than he does
        {"ABCD", '0', 1, false},  // his own rights
        {"SUPV", '0', 1, false},  // the supervisor's
    };
    // Each case gets a fresh form, so no level set by an earlier case is left in the cargo. The
    // last two cases would pass by levels alone, 1 being within the own 2; it is the current
    // record that refuses them.
    for (const Case& k : cases) {
        onUser(k.user);
        Value rows = Value::array({row(7, '2', k.shown)});
        makeForm(rows);
        EXPECT_EQ(users::ZRAend(browse, k.level, area), k.set) << k.user << k.level;
        // Element 2 of the row is the shown level. It takes the new level on success, 2 in the
        // first case, and keeps the old one on refusal, 1 in the second.
        const std::string now = (*(*(*browse->cargo.arr())[1].arr())[0].arr())[2].str();
        EXPECT_EQ(now, k.set ? std::to_string(k.level) : std::string(1, k.shown)) << k.user;
    }
    // A supervisor-equivalent user too, and then a Supervisor may.
    onUser("LANG");
    ASSERT_TRUE(REC_LOCK(1));
    // Level 3 at positions 9 and 10 makes LANG equivalent to a supervisor.
    dbe::fieldPut("D", Value(app::CODUSRZR(padRights("LANG", {{9, '3'}, {10, '3'}}), "LANG")));
    DBCU();
    makeForm(Value::array({row(7, '2', '1')}));
    // The same levels as in the first case above, so the refusal comes from LANG's rights and not
    // from the row.
    EXPECT_FALSE(users::ZRAend(browse, 2, area));
    xb::setPublic("Supervisor", Value(true));
    EXPECT_TRUE(users::ZRAend(browse, 3, area));
}

TEST_F(RightsTab, LevelOneOnTheLoginRightOpensTheWorkPlacesEachTime) {
    onUser("MUEL");
    makeForm(Value::array({row(100, '3', '1')}));
    // No workstation registry here: the work-place dialog says so, once per opening.
    Boxes boxes;
    // Four changes but two boxes: setting 1 opens the dialog even when the level is already 1,
    // while 2 and 0 do not open it.
    EXPECT_TRUE(users::ZRAend(browse, 1, area));
    EXPECT_TRUE(users::ZRAend(browse, 1, area));
    EXPECT_TRUE(users::ZRAend(browse, 2, area));
    EXPECT_TRUE(users::ZRAend(browse, 0, area));
    processQtEvents();
    EXPECT_EQ(boxes.texts.size(), 2u);
}

TEST_F(RightsTab, TheFormHidesAndLocksWhatTheRightsDoNotAllow) {
    nonSupervisor({{41, '2'}, {51, '2'}});
    onUser("MUEL");
    makeForm(users::ZRLISTE(area));
    // USRDLGZR runs once for the form; USRZRAKT is called again after each move to another record,
    // because its result depends on the shown user.
    users::USRDLGZR(c, area);
    users::USRZRAKT(c, area);
    EXPECT_FALSE(c.SupAequi->isEnabled());  // only SUPV
    EXPECT_TRUE(c.BtnRe[0]->isVisible());
    EXPECT_TRUE(c.BtnRechtEd->isVisible());
    EXPECT_FALSE(c.G->isEnabled());          // no full rights
    EXPECT_TRUE(c.F->isEnabled());
    EXPECT_FALSE(c.BtnGrpKopie->isVisible());  // no right 43
    EXPECT_FALSE(c.E->isEnabled());            // active flag needs 41 and 51 at 3
    // His own record: no level buttons.
    onUser("ABCD");
    users::USRZRAKT(c, area);
    EXPECT_FALSE(c.BtnRe[0]->isVisible());

    // The system record: rights only; a normal user afterwards gets the tabs back.
    xb::setPublic("Supervisor", Value(true));
    // DBSEEK works on the selected work area, so the user table is selected first.
    dbe::DBSELECTAREA(area);
    ASSERT_TRUE(dbe::DBSEEK(Value("////"), false));
    users::USRZRAKT(c, area);
    EXPECT_FALSE(c.G->isVisible());
    EXPECT_FALSE(c.TabPgStam->isEnabled());
    EXPECT_FALSE(c.TabPgLohn->isEnabled());
    EXPECT_FALSE(c.E->isEnabled());
    onUser("MUEL");
    // This call has to undo what the system record caused: G was hidden and TabPgStam disabled,
    // and both must come back.
    users::USRZRAKT(c, area);
    EXPECT_TRUE(c.G->isVisible());
    EXPECT_TRUE(c.TabPgStam->isEnabled());
    // vUserZR still has 51 at 2; being a Supervisor does not make up for the missing level here.
    EXPECT_FALSE(c.TabPgLohn->isEnabled());  // payroll only with 51 at level 3
    EXPECT_TRUE(c.BtnRe[0]->isVisible());    // a Supervisor sees them
}

// ---- Toolbar and keys -----------------------------------------------------------------

class UserToolbar : public RightsTab {
protected:
    // Names of the actions in the order they ran; tests clear it before a new step.
    std::vector<std::string> ran;
    users::UserToolbarActions actions() {
        users::UserToolbarActions a;
        auto note = [this](const char* what) { return [this, what] { ran.push_back(what); }; };
        // check and search are written out because they return a result. Both answer true, so the
        // action that depends on them goes ahead.
        a.check = [this] {
            ran.push_back("check");
            return true;
        };
        a.newUser = note("new");
        a.save = note("save");
        a.goTop = note("top");
        a.previous = note("previous");
        a.next = note("next");
        a.goBottom = note("bottom");
        a.search = [this] {
            ran.push_back("search");
            return true;
        };
        a.show = note("show");
        a.deleteUser = note("delete");
        a.order = note("order");
        a.importUsers = note("import");
        a.exportUsers = note("export");
        a.password = note("password");
        return a;
    }
    bool enabled(VYKsymbolleiste& bar, int id) {
        // exist gives a position counted from 1, or 0 for an unknown id, hence the minus 1 below.
        // A missing element therefore counts as not enabled.
        const int i = bar.exist(id);
        return i > 0 && VYKsymbolleiste::recordOf(bar.Symbol[size_t(i) - 1])->enabled;
    }
};

TEST_F(UserToolbar, ElementsFollowTheRightsAndKeysActThroughThem) {
    struct Case {
        const char* who;
        std::vector<std::pair<int, char>> levels;
        bool supervisor, newUser, del, impExp;
    };
    // New needs 41 at 3, delete needs 41 and 51 at 3, import and export need a Supervisor. The
    // first case shows that 51 at 3 alone does not allow deleting.
    const std::vector<Case> cases = {
        {"no 41 at 3", {{41, '2'}, {51, '3'}}, false, false, false, false},
        {"41 without 51", {{41, '3'}, {51, '2'}}, false, true, false, false},
        {"41 and 51", {{41, '3'}, {51, '3'}}, false, true, true, false},
        {"supervisor", {{41, '3'}, {51, '3'}}, true, true, true, true},
    };
    for (const Case& k : cases) {
        // The publics are set before makeUserToolbar, because the new toolbar must already show
        // the matching states.
        xb::setPublic("Supervisor", Value(k.supervisor));
        xb::setPublic("vUserZR", Value(padRights("ABCD", k.levels)));
        makeForm(Value::array({}));
        ran.clear();
        const users::UserToolbarActions a = actions();
        auto bar = users::makeUserToolbar(dlg.get(), a);
        EXPECT_EQ(enabled(*bar, users::kTbNew), k.newUser) << k.who;
        EXPECT_EQ(enabled(*bar, users::kTbDelete), k.del) << k.who;
        EXPECT_EQ(enabled(*bar, users::kTbImport), k.impExp) << k.who;
        EXPECT_EQ(enabled(*bar, users::kTbExport), k.impExp) << k.who;
        EXPECT_FALSE(enabled(*bar, users::kTbSave)) << k.who;
        EXPECT_TRUE(enabled(*bar, users::kTbNext)) << k.who;
        users::Usr_TA(dlg.get(), *bar, a, gui::xbeK_CTRL_N);
        users::Usr_TA(dlg.get(), *bar, a, gui::xbeK_DEL);
        users::Usr_TA(dlg.get(), *bar, a, gui::xbeK_CTRL_S);  // save is inactive
        // A key whose element is disabled runs nothing, so the expected list follows the case:
        // empty, "new", or "new" and "delete".
        std::vector<std::string> want;
        if (k.newUser) want = {"new"};  // the form's new user runs the check itself
        if (k.del) want.push_back("delete");  // without the check
        EXPECT_EQ(ran, want) << k.who;
        if (std::string(k.who) == "supervisor") shoot(dlg.get(), "user_toolbar");
        // The toolbar was made on the dialog, so it is released before it.
        bar.reset();
        dlg.reset();
    }
}

TEST_F(UserToolbar, SaveBecomesActiveAndKeysAreRedirected) {
    makeForm(Value::array({}));
    const users::UserToolbarActions a = actions();
    auto bar = users::makeUserToolbar(dlg.get(), a);
    bar->enable(users::kTbSave);  // what the first change does
    users::Usr_TA(dlg.get(), *bar, a, gui::xbeK_CTRL_S);
    users::Usr_TA(dlg.get(), *bar, a, gui::xbeK_CTRL_F);
    // Save runs without a check in front, while the search is preceded by the check and followed
    // by show.
    EXPECT_EQ(ran, (std::vector<std::string>{"save", "check", "search", "show"}));

    // Ctrl+S typed in an entry field goes on to the form; Page Down pages,
    // but not while the tree has the focus; Delete is not passed on.
    discardEvents();
    auto* sle = make<gui::XbpSLE>({10, 10}, {100, 24});
    auto* tree = make<gui::XbpTreeView>({120, 10}, {100, 60});
    tree->rootItem()->addItem("Mitarbeiter");
    ran.clear();
    // The key is posted to the form, not carried out here, so the test has to fetch it from the
    // event queue.
    users::userKeyRedirect(sle, gui::xbeK_CTRL_S, {}, dlg.get(), tree, *bar);
    Value mp1, mp2;
    gui::XbpWindow* obj = nullptr;
    processQtEvents();
    int ev = 0;
    // Other events may come first, so up to 50 are read until the key appears; obj and mp1 then
    // belong to that event.
    for (int i = 0; i < 50 && ev != gui::xbeP_Keyboard; ++i) ev = gui::AppEvent(mp1, mp2, obj, 1);
    EXPECT_EQ(ev, gui::xbeP_Keyboard);
    EXPECT_EQ(obj, dlg.get());
    EXPECT_EQ(mp1.num(), gui::xbeK_CTRL_S);
    discardEvents();
    users::userKeyRedirect(dlg.get(), gui::xbeK_PGDN, {}, dlg.get(), tree, *bar);
    // Paging runs at once through the toolbar. No "save" in the list shows that the redirected
    // Ctrl+S did not run the action directly.
    EXPECT_EQ(ran, (std::vector<std::string>{"check", "next"}));
    gui::SetAppFocus(tree);
    processQtEvents();
    ran.clear();
    // Without the focus on the tree the next calls would page, so the test stops here if it was
    // not set.
    ASSERT_TRUE(tree->hasInputFocus());
    users::userKeyRedirect(dlg.get(), gui::xbeK_PGDN, {}, dlg.get(), tree, *bar);
    users::userKeyRedirect(tree, gui::xbeK_PGUP, {}, dlg.get(), tree, *bar);
    EXPECT_TRUE(ran.empty()) << "the tree pages itself";
    // The form's own keys typed in the tree go on to the form.
    discardEvents();
    users::userKeyRedirect(tree, gui::xbeK_CTRL_N, {}, dlg.get(), tree, *bar);
    // Without the reset the loop would end at once on the value left by the first search.
    ev = 0;
    for (int i = 0; i < 50 && ev != gui::xbeP_Keyboard; ++i) ev = gui::AppEvent(mp1, mp2, obj, 1);
    EXPECT_EQ(ev, gui::xbeP_Keyboard);
    EXPECT_EQ(obj, dlg.get());
    EXPECT_EQ(mp1.num(), gui::xbeK_CTRL_N);
    discardEvents();
    users::userKeyRedirect(sle, gui::xbeK_DEL, {}, dlg.get(), tree, *bar);
    processQtEvents();
    EXPECT_TRUE(ran.empty());
    // An empty ran is not enough, since a key passed on would only wait in the queue; the queue is
    // searched for it as well.
    for (int i = 0; i < 50 && gui::pendingAppEvents() > 0; ++i)
        EXPECT_NE(gui::AppEvent(mp1, mp2, obj, 1), gui::xbeP_Keyboard) << "Delete passed on";
    // Esc on the form posts its close.
    users::Usr_TA(dlg.get(), *bar, a, gui::xbeK_ESC);
    ev = 0;
    for (int i = 0; i < 50 && ev != gui::xbeP_Close; ++i) ev = gui::AppEvent(mp1, mp2, obj, 1);
    EXPECT_EQ(ev, gui::xbeP_Close);
}

TEST(UserRightsTexts, EveryKeyOfTheCopiesDeletionImportAndToolbarHasAText) {
    const std::vector<std::string> keys = {
        "UDSDREKOP_FT", "USRGLRE_FI", "UDSDSOLLRE", "UDSDREIDENT", "UDSDREKOPNICHT_I", "GRPKOP_FT", "UDSDGRUPPGL",
        "UDSDSOLLGRU", "IC_RECLOCKERROR", "IC_LOESCHEN", "IC_MALOE", "IC_WOLMALOE", "IC_GELOESCHT", "IC_DANILOE",
        "A02NSE", "A02NZE", "A02NBI", "UDSUPVLOE_I", "UDSDSELBLOE_I", "UDSDKLOEDT_I", "UDSDMAEXPOR",
        "UDIMPKEINNAME_I", "UDIMPSYSTEM_I", "IC_DASBEARB", "IC_ERROR", "IC_JA", "IC_NEIN", "UDSDNEU", "UDSDSPEI", "IC_STRS",
        "IC_STRN", "IC_STRF", "UDSDSUCHFT_I", "ALERSTMA", "ALVORIMA", "ALNAECMA", "ALLETZMA", "UDSDLOESCH",
        "IC_ENTF", "UDSDORD", "UDSDIMPO", "UDSDEXPO", "UDSDKWAEND", "ZUGRIFF_I", "NIERLAUB_I"};
    // The texts come from the source tree's language directory. Only their presence is checked,
    // not their wording.
    lang::setLanguageDir(std::string(PYX_SOURCE_DIR) + "/resources/lang");
    for (const char* lib : {"ZELng_DE.DLL", "ZELng_EN.DLL"}) {
        // LangDllLoad takes no argument; the library is chosen through this global, which must be
        // set first.
        c_LangDll = lib;
        ASSERT_TRUE(LangDllLoad());
        for (const auto& k : keys) EXPECT_FALSE(llr(k).empty()) << k << " in " << lib;
    }
    // Directory and library name are global, so they are reset for the tests that follow.
    lang::unloadAll();
    lang::setLanguageDir({});
    c_LangDll.clear();
}

}  // namespace
}  // namespace pyx::test

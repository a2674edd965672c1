// The main menu on a real dialog's menu bar: one set of menus however often it
// is built, availability from the rights and the working period at the
// moment of the build, the entries that call the features, the about box.
#include "menu_env.h"

#include <cctype>
#include <map>

#include "app/mainmenu.h"
#include "common/texthelp.h"
#include "platform/xbase/codepage.h"
#include "records/netvar.h"
#include "system/winsvc.h"

namespace pyx::test {
namespace {

using xb::Value;

// Builds the main menu with Z_HPTMNU on the bar of a real dialog, then looks entries up by their
// text key and checks their state or runs their blocks. Availability is settled when the menu is
// built, so a test sets rights, period and variables first and builds again after each change.
// Menus and items are numbered from 1, and the helpers fetch them from the bar on each call, which
// keeps them valid after a rebuild.
class MainMenuTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        dlg = std::make_unique<gui::XbpDialog>(gui::AppDesktop(), nullptr, gui::Point{100, 100}, gui::Size{460, 330});
        dlg->create();
        gui::SetAppWindow(dlg.get());
        bar = gui::menuBar(dlg.get());
        ASSERT_NE(bar, nullptr);
    }
    // Pending events carry plain window pointers, so they are dropped while the dialog still
    // exists. The application window is cleared before the dialog goes, and the base fixture is
    // taken down last.
    void TearDown() override {
        gui::test::discard();
        gui::SetAppWindow(nullptr);
        dlg.reset();
        MenuTest::TearDown();
    }

    // Gives null both for a number without an item and for an item without a submenu.
    gui::XbpMenu* menu(int n) const {
        const gui::MenuItem* it = bar->getItem(n);
        return it ? it->submenu : nullptr;
    }
    // Item number (from 1) in menu m whose caption is the text of key, 0 when none.
    int itemOf(int m, const char* key) const {
        gui::XbpMenu* mn = menu(m);
        if (!mn) return 0;
        const std::string text = llr(key);
        for (int i = 1; i <= mn->numItems(); ++i) {
            const std::string& c = mn->getItem(i)->caption;
            // A caption is the text, optionally followed by a tab and the hot key hint; only the
            // part before the tab is compared, or the whole caption if there is no tab. An empty
            // text is refused because it would match an item with an empty caption.
            if (!text.empty() && c.substr(0, c.find('\t')) == text) return i;
        }
        return 0;
    }
    // A key that is not found is reported as a failure and not just as false; otherwise a mistyped
    // key would satisfy an EXPECT_FALSE.
    bool enabled(int m, const char* key) const {
        const int i = itemOf(m, key);
        EXPECT_GT(i, 0) << key;
        return i > 0 && menu(m)->isItemEnabled(i);
    }
    // Runs the entry's block directly, without asking whether the item is enabled. A failed ASSERT
    // leaves this helper only; the calling test goes on.
    void choose(int m, const char* key) {
        const int i = itemOf(m, key);
        ASSERT_GT(i, 0) << key;
        const gui::MenuItem* it = menu(m)->getItem(i);
        ASSERT_TRUE(it->block) << key;
        it->block(i, Value(), menu(m));
    }
    // Returns copies, so the captions of one build can be compared with those of the next. The
    // menu must exist, as its pointer is not checked.
    std::vector<std::string> captions(int m) const {
        std::vector<std::string> out;
        for (int i = 1; i <= menu(m)->numItems(); ++i) out.push_back(menu(m)->getItem(i)->caption);
        return out;
    }

    std::unique_ptr<gui::XbpDialog> dlg;
    gui::XbpMenuBar* bar = nullptr;
};

// The entries of menu 1 that are open only in the current period and with right 5.
const char* const kClockKeys[] = {"ZE01MP01_I", "ZE01MP02_I", "ZE01MP03_I", "ZE01MP11_I",
                                  "ZE01MP12_I", "ZE01MP13_I", "ZE01MP14_I"};

// The captions of the first build are kept and compared with the second, so doubled, lost or
// reordered entries all show up. The item counts include the separators.
TEST_F(MainMenuTest, BuildingTwiceLeavesOneSetOfSevenMenus) {
    app::Z_HPTMNU(bar);
    std::vector<std::vector<std::string>> first;
    for (int m = 1; m <= 7; ++m) first.push_back(captions(m));
    app::Z_HPTMNU(bar);
    ASSERT_EQ(bar->numItems(), 7);
    const char* titles[] = {"ZEHM01MP_I", "ZEHM02MP_I", "ZEHM03MP_I", "ZEHM04MP_I", "ZEHM05MP_I", "ZEHM06MP_I"};
    for (int m = 1; m <= 6; ++m) EXPECT_EQ(menu(m)->title, llr(titles[m - 1]));
    EXPECT_EQ(menu(7)->title, "?");
    for (int m = 1; m <= 7; ++m) EXPECT_EQ(captions(m), first[size_t(m - 1)]) << "menu " << m;
    EXPECT_EQ(menu(1)->numItems(), 15);
    EXPECT_EQ(menu(2)->numItems(), 11);
    EXPECT_EQ(menu(3)->numItems(), 4);
    EXPECT_EQ(menu(4)->numItems(), 4);
    EXPECT_EQ(menu(5)->numItems(), 5);
    EXPECT_EQ(menu(6)->numItems(), 7);
    EXPECT_EQ(menu(7)->numItems(), 3);
    // The bar itself shows exactly seven menus.
    EXPECT_EQ(bar->qMenuBar()->actions().size(), 7);
}

TEST_F(MainMenuTest, CaptionsCarryTheirHotKeyHints) {
    app::Z_HPTMNU(bar);
    EXPECT_EQ(menu(1)->getItem(itemOf(1, "ZE01MP01_I"))->caption, llr("ZE01MP01_I") + "\tStrg+N");
    EXPECT_EQ(menu(1)->getItem(itemOf(1, "ZE01MP03_I"))->caption, llr("ZE01MP03_I") + "\tStrg+S");
    EXPECT_EQ(menu(1)->getItem(itemOf(1, "ZE01MP11_I"))->caption, llr("ZE01MP11_I") + "\tF8");
    EXPECT_EQ(menu(2)->getItem(itemOf(2, "ZE02MP05_I"))->caption, llr("ZE02MP05_I") + "\tStrg+F2");
    // An entry without a hot key has the bare text as its caption, with no trailing tab.
    EXPECT_EQ(menu(1)->getItem(itemOf(1, "ZE01MP04_I"))->caption, llr("ZE01MP04_I"));
    EXPECT_EQ(menu(7)->getItem(1)->caption, llr("HILFE_I") + "\tF1");
    EXPECT_EQ(menu(1)->getItem(8)->style, gui::XBPMENUBAR_MIS_SEPARATOR);
}

TEST_F(MainMenuTest, ClockingEntriesFollowTheWorkingPeriod) {
    AktPeri = false;
    app::Z_HPTMNU(bar);
    for (const char* k : kClockKeys) EXPECT_FALSE(enabled(1, k)) << k;
    EXPECT_FALSE(enabled(2, "ZE02MP05_I"));
    EXPECT_TRUE(enabled(1, "ZE01MP04_I"));
    EXPECT_TRUE(enabled(1, "ZE01MP09_I"));

    AktPeri = true;  // the period change builds the menu again
    app::Z_HPTMNU(bar);
    for (const char* k : kClockKeys) EXPECT_TRUE(enabled(1, k)) << k;
    EXPECT_TRUE(enabled(2, "ZE02MP05_I"));

    // The period is still the current one here, so right 5 at 0 closes the entries by itself: both
    // conditions have to hold.
    userRights(menuRights({{5, '0'}}, '3'));
    app::Z_HPTMNU(bar);
    for (const char* k : kClockKeys) EXPECT_FALSE(enabled(1, k)) << k;
}

TEST_F(MainMenuTest, TimeAccountProtocolOnlyWhenConfigured) {
    app::Z_HPTMNU(bar);
    EXPECT_EQ(itemOf(2, "LW01MP11_I"), 0);
    // The entry is added or left out by the build, not merely disabled. It goes directly behind
    // ZE02MP04_I and raises menu 2 from 11 to 12 items.
    declare("l_MitIWp", Value(true));
    app::Z_HPTMNU(bar);
    EXPECT_EQ(itemOf(2, "LW01MP11_I"), itemOf(2, "ZE02MP04_I") + 1);
    EXPECT_EQ(menu(2)->numItems(), 12);
}

// Level 1 opens the request, level 2 the message and level 3 both, so level 2 does not include
// what level 1 allows. The mailbox needs any level above 0. With the user at 3 and the system at
// 2, the result is that of level 2: message yes, request no.
TEST_F(MainMenuTest, WorkflowEntriesByTheLevelOfRight27) {
    struct Case {
        char level;
        bool mailbox, request, message;
    };
    const Case cases[] = {{'0', false, false, false}, {'1', true, true, false},
                          {'2', true, false, true},   {'3', true, true, true}};
    for (const auto& c : cases) {
        userRights(menuRights({{27, c.level}}, '3'));
        app::Z_HPTMNU(bar);
        EXPECT_EQ(enabled(3, "Z4IS32"), c.mailbox) << c.level;
        EXPECT_EQ(enabled(3, "Z4IS33"), c.request) << c.level;
        EXPECT_EQ(enabled(3, "Z4IS34"), c.message) << c.level;
    }
    // The effective level is the lower of user and system.
    userRights(menuRights({{27, '3'}}, '3'));
    declare("vSysZR", Value(menuRights({{27, '2'}}, '3')));
    app::Z_HPTMNU(bar);
    EXPECT_FALSE(enabled(3, "Z4IS33"));
    EXPECT_TRUE(enabled(3, "Z4IS34"));
}

TEST_F(MainMenuTest, RightsOfTheOtherEntries) {
    // Starts from a user with each right at 0, so whatever is still enabled below needs no right.
    userRights(menuRights({}, '0'));
    xPWUee = false;
    app::Z_HPTMNU(bar);
    for (auto [m, k] : std::vector<std::pair<int, const char*>>{{1, "ZE01MP04_I"}, {1, "ZE01MP05_I"},
                                                                {1, "ZE01MP07_I"}, {1, "ZE01MP08_I"},
                                                                {2, "ZE02MP01_I"}, {2, "ZE02MP04_I"},
                                                                {2, "MONATSANWESENHEITSLISTE"}, {2, "ZE02MP07_I"},
                                                                {4, "ZE04MP01_I"}, {4, "ZE04MP02_I"},
                                                                {4, "ZE04MP03_I"}, {5, "ZE05MP01_I"},
                                                                {5, "ZE05MP05_I"}, {6, "ZE06MP05_I"},
                                                                {6, "ZE06MP02_I"}, {6, "ZE06MP04_I"}})
        EXPECT_FALSE(enabled(m, k)) << k;
    // Always there: change of user, quit, options, help, about.
    EXPECT_TRUE(enabled(1, "ZE01MP09_I"));
    EXPECT_TRUE(enabled(1, "ZE01MP10_I"));
    EXPECT_TRUE(enabled(5, "LREFK1STTN_I"));
    EXPECT_TRUE(menu(7)->isItemEnabled(1));
    EXPECT_TRUE(menu(7)->isItemEnabled(3));

    // A supervisor gets the user form without right 51.
    declare("Supervisor", Value(true));
    // Set together with Supervisor before a single build, while the rights are still all 0; the
    // two entries below are checked for this combination.
    xPWUee = true;
    app::Z_HPTMNU(bar);
    EXPECT_TRUE(enabled(4, "ZE04MP01_I"));
    EXPECT_TRUE(enabled(5, "ZE05MP01_I"));

    // Generating appointments needs right 7 at 3 and right 41 at 2.
    userRights(menuRights({{7, '3'}, {41, '1'}}, '0'));
    app::Z_HPTMNU(bar);
    EXPECT_FALSE(enabled(1, "ZE01MP08_I"));
    userRights(menuRights({{7, '3'}, {41, '2'}}, '0'));
    app::Z_HPTMNU(bar);
    EXPECT_TRUE(enabled(1, "ZE01MP08_I"));
    // Importing needs right 71 at 2, exporting at 1.
    userRights(menuRights({{71, '1'}}, '0'));
    app::Z_HPTMNU(bar);
    EXPECT_TRUE(enabled(6, "ZE06MP01_I"));
    EXPECT_FALSE(enabled(6, "ZE06MP02_I"));
    EXPECT_FALSE(enabled(6, "ZE06MP03_I"));
}

// Each feature is replaced by a recorder that keeps the arguments of its calls, so choosing an
// entry shows what it passes on without opening the feature. The sizes are asserted before the
// arguments are indexed, because a call that never came would leave nothing to read.
TEST_F(MainMenuTest, EntriesCallTheirFeaturesWithTheirArguments) {
    declare("u_ID", Value("BERT"));
    auto& zeitbu = record("ZeitBu");
    auto& tages = record("TagesBer");
    auto& kst = record("KstUmbLi");
    auto& imp = record("ZBuImport");
    auto& send = record("WflSendUI");
    app::Z_HPTMNU(bar);
    choose(1, "ZE01MP04_I");
    choose(2, "ZE02MP01_I");
    choose(2, "ZE02MP09_I");
    choose(6, "ZE06MP02_I");
    choose(3, "Z4IS33");
    choose(3, "Z4IS34");
    ASSERT_EQ(zeitbu.args.size(), 1u);
    EXPECT_EQ(zeitbu.args[0][0].str(), "BERT");  // the user last chosen
    ASSERT_EQ(tages.args.size(), 1u);
    EXPECT_EQ(tages.args[0][0].str(), "ANNA");  // the logged-in user
    ASSERT_EQ(kst.args.size(), 1u);
    EXPECT_EQ(kst.args[0][0].str(), "Kostenstellen-Umbuchungsliste");  // without the access-key marker
    ASSERT_EQ(imp.args.size(), 1u);
    EXPECT_EQ(imp.args[0][0].str(), "ZBU.IDD");
    // Both entries call the same feature and differ only in the first argument: true for the
    // request, false for the message, in the order chosen above.
    ASSERT_EQ(send.args.size(), 2u);
    EXPECT_TRUE(send.args[0][0].logical());
    EXPECT_FALSE(send.args[1][0].logical());
}

// The same built entry is chosen twice with a change of rights in between. The first call passes
// an empty user, meaning all employees; with right 41 at 0 the second passes the logged-in user.
TEST_F(MainMenuTest, BookingJournalDecidesAllEmployeesWhenChosen) {
    auto& journal = record("BuchgPtk");
    app::Z_HPTMNU(bar);
    choose(2, "ZE02MP07_I");
    userRights(menuRights({{41, '0'}}, '3'));  // no rebuild: decided at the moment of choosing
    choose(2, "ZE02MP07_I");
    ASSERT_EQ(journal.args.size(), 2u);
    EXPECT_EQ(journal.args[0][0].str(), "");
    EXPECT_EQ(journal.args[1][0].str(), "ANNA");
}

TEST_F(MainMenuTest, ClockInAndQuitClosesOnlyAfterABooking) {
    // The recorder's return value stands for the outcome of the clocking: false means nothing was
    // booked, so the window has to stay open.
    record("StUhrKom", Value(false));
    app::Z_HPTMNU(bar);
    // Empties the queue first, so that a close event found later can only come from the entry
    // chosen below.
    gui::test::discard();
    choose(1, "ZE01MP11_I");
    Value a, b;
    gui::XbpWindow* o = nullptr;
    bool closed = false;
    // Reads the queue to its end and notes only a close event addressed to this dialog. The second
    // round therefore starts with an empty queue.
    while (gui::pendingAppEvents() > 0)
        if (gui::AppEvent(a, b, o, 1) == app::EVENT_CLOSE && o == dlg.get()) closed = true;
    EXPECT_FALSE(closed);

    record("StUhrKom", Value(true));
    choose(1, "ZE01MP11_I");
    EXPECT_EQ(callsOf("StUhrKom"), 2);
    while (gui::pendingAppEvents() > 0)
        if (gui::AppEvent(a, b, o, 1) == app::EVENT_CLOSE && o == dlg.get()) closed = true;
    EXPECT_TRUE(closed);
}

TEST_F(MainMenuTest, AboutTextOfTheLastBuild) {
    // The table with the version number is written and closed before the build, because the about
    // text is put together there. The stored 12 appears as 12.0.
    dbe::DBCREATE(dir + "QVX.DBF", sysParamStructure());
    dbe::DBUSEAREA(true, "", dir + "QVX.DBF", "", true, false);
    dbe::DBAPPEND();
    dbe::fieldPut("DBV", Value(12));
    dbe::DBCOMMIT();
    dbe::DBCLOSEAREA();

    app::Z_HPTMNU(bar);
    const std::string title = llr("UBER_I") + " " + c_AppID + "...";
    EXPECT_EQ(menu(7)->getItem(3)->caption, title);
    EXPECT_EQ(app::aboutText(), c_AppID + " " + llr("VERS_I") + ": " + EXEVERSION() + "\r\nDB " + llr("VERS_I") +
                                    ": 12.0");
    // Declaring the variable changes nothing in the text until the menu is built again, which
    // shows that aboutText() returns what the last build left.
    declare("NOVELL", Value(true));
    EXPECT_EQ(app::aboutText().find(": N"), std::string::npos);  // not before the next build
    app::Z_HPTMNU(bar);
    EXPECT_NE(app::aboutText().find(": N" + EXEVERSION()), std::string::npos);

    // Has to exist before the block opens the box; it then holds the title and text of each box it
    // has seen.
    gui::test::BoxAnswerer answer;
    menu(7)->getItem(3)->block(3, Value(), menu(7));
    ASSERT_EQ(answer.seen.size(), 1u);
    // The program's texts are in code page 850 while the box holds Unicode, so the expected title
    // is converted before comparing.
    EXPECT_EQ(answer.seen[0].title.toStdString(), xb::cp850ToUtf8(title));
    EXPECT_NE(answer.seen[0].text.toStdString().find("DB " + llr("VERS_I") + ": 12.0"), std::string::npos);
}

TEST_F(MainMenuTest, RebuildFromInsideAnEntryKeepsTheMenusUsable) {
    // The period change rebuilds the menu from the block of one of its entries.
    keepDefault("SysPar");
    // The replacement rebuilds the menu while the block of one of its own entries is still
    // running, so the build must not pull that block away from under the call.
    app::registerEntry("SysPar", [this](app::EntryCall&) {
        app::Z_HPTMNU(bar);
        return Value();
    });
    app::Z_HPTMNU(bar);
    choose(5, "LREFK1STTN_I");
    // Lets pending events run before the bar is looked at. The second choice then finds its entry
    // in the rebuilt menu and goes through the same path once more.
    gui::test::drain();
    EXPECT_EQ(bar->numItems(), 7);
    choose(5, "LREFK1STTN_I");
    gui::test::drain();
    app::Z_HPTMNU(bar);
    EXPECT_EQ(bar->numItems(), 7);
    EXPECT_EQ(menu(1)->numItems(), 15);
}

}  // namespace
}  // namespace pyx::test

namespace pyx::test {
namespace {

TEST_F(MainMenuTest, PeriodChangeSaysTheDateChoiceIsNotAvailableYet) {
    app::Z_HPTMNU(bar);
    gui::test::BoxAnswerer answer;
    // The choice must lead to exactly one message, titled with the entry's own text, and leave the
    // seven menus in place.
    choose(5, "ZE05MP05_I");
    ASSERT_EQ(answer.seen.size(), 1u);
    EXPECT_EQ(answer.seen[0].title.toStdString(), xb::cp850ToUtf8(HKEXT(llr("ZE05MP05_I"))));
    EXPECT_EQ(bar->numItems(), 7);
}

}  // namespace
}  // namespace pyx::test

#include "app/login.h"
#include "app/mainrefresh.h"
#include "platform/xbase/rtl.h"
#include "ui/modalloop.h"

namespace pyx::test {
namespace {

TEST_F(MainMenuTest, ACancelledChangeOfUserRebuildsNothing) {
    openUD();
    // Starts as logged in, so that the false found at the end is the work of the change of user.
    declare("c_Logged", Value(true));
    app::Z_HPTMNU(bar);
    // Kept only to compare addresses: the same submenu afterwards means that no build took place.
    gui::XbpMenu* before = menu(1);
    std::string preset;
    // Runs while the login is open. It notes the preset user and then posts the close event to the
    // dialog, which so ends through its own event loop as a cancelled login.
    setModalHook<app::LoginVYK>([&preset](app::LoginVYK& d) {
        preset = d.UserID->editBuffer();
        gui::PostAppEvent(app::EVENT_CLOSE, {}, {}, &d);
    });
    gui::test::discard();
    choose(1, "ZE01MP09_I");
    // Removes the hook, which holds a reference to the local preset and must not outlive this
    // test.
    setModalHook<app::LoginVYK>({});
    EXPECT_EQ(xb::alltrim(preset), "ANNA");  // the login starts with the user logged in so far
    Value logged;
    ASSERT_TRUE(xb::getVariable("c_Logged", logged));
    EXPECT_FALSE(logged.logical());
    EXPECT_EQ(menu(1), before);  // not rebuilt
    Value a, b;
    gui::XbpWindow* o = nullptr;
    bool newUser = false;
    while (gui::pendingAppEvents() > 0)
        if (gui::AppEvent(a, b, o, 1) == app::kNewUserEvent) newUser = true;
    EXPECT_FALSE(newUser);
    // the main window's clock goes on
    EXPECT_TRUE(bool(gui::SetTimerEvent(0)));
}

// A letter marked in a menu opens its entry at once only when no other entry
// of the same menu marks it too; in either language.
TEST_F(MainMenuTest, EachMenuMarksEveryLetterOnce) {
    for (const char* dll : {"ZELng_DE.DLL", "ZELng_EN.DLL"}) {
        c_LangDll = dll;
        ASSERT_TRUE(LangDllLoad()) << dll;
        // Set before each build, so that both languages are checked with the same menu for a
        // supervisor.
        declare("Supervisor", Value(true));
        app::Z_HPTMNU(bar);
        for (int m = 1; m <= bar->numItems(); ++m) {
            gui::XbpMenu* mn = menu(m);
            if (!mn) continue;
            // A new map for each menu, as the same letter may be marked in two different menus.
            std::map<char, std::string> marked;
            for (int i = 1; i <= mn->numItems(); ++i) {
                const std::string c = mn->getItem(i)->caption;
                const size_t at = c.find('~');
                // Skips captions without a marker and those where no letter follows it.
                if (at == std::string::npos || at + 1 >= c.size()) continue;
                // Upper and lower case count as the same letter. The cast is needed because
                // tolower does not accept the negative values that characters above 127 can have
                // as plain char.
                const char letter = char(std::tolower(static_cast<unsigned char>(c[at + 1])));
                // emplace leaves an existing entry alone, so on a clash it points to the caption
                // that marked the letter first and the message can name both.
                auto [it, fresh] = marked.emplace(letter, c);
                EXPECT_TRUE(fresh) << dll << ": \"" << c << "\" and \"" << it->second << "\" both mark "
                                   << letter;
            }
        }
    }
}

}  // namespace
}  // namespace pyx::test

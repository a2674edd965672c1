// The main window's function keys: which feature each key calls, the rights
// tested at the moment of the press, the clocking keys held to the working
// period, and F8's close only after a booking.
#include "menu_env.h"

#include "app/mainmenu.h"
#include "platform/gui/constants.h"

namespace pyx::test {
namespace {

using xb::Value;

class MenuKeysTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        dlg = std::make_unique<gui::XbpDialog>(gui::AppDesktop(), nullptr, gui::Point{100, 100}, gui::Size{460, 330});
        dlg->create();
        gui::SetAppWindow(dlg.get());
        for (const char* n : {"TagesBer", "WochenBer", "MonatsBer", "PrjBerDlg", "StUhrKom", "StUhrGeh", "NurBuchen",
                              "AktBI", "AnweLi", "AnAbInf"})
            record(n);
        gui::test::discard();
    }
    void TearDown() override {
        gui::test::discard();
        gui::SetAppWindow(nullptr);
        dlg.reset();
        MenuTest::TearDown();
    }
    // The names of the entries a key press called.
    std::vector<std::string> press(int key) {
        std::map<std::string, int> before;
        for (const auto& [n, c] : calls_) before[n] = int(c.args.size());
        app::HPTMNU_TA(dlg.get(), nullptr, key);
        std::vector<std::string> out;
        for (const auto& [n, c] : calls_)
            if (int(c.args.size()) > before[n]) out.push_back(n);
        return out;
    }
    bool closePosted() {
        Value a, b;
        gui::XbpWindow* o = nullptr;
        bool closed = false;
        while (gui::pendingAppEvents() > 0)
            if (gui::AppEvent(a, b, o, 1) == app::EVENT_CLOSE && o == dlg.get()) closed = true;
        return closed;
    }

    std::unique_ptr<gui::XbpDialog> dlg;
};

using Names = std::vector<std::string>;

TEST_F(MenuKeysTest, EachKeyCallsItsFeature) {
    const std::pair<int, Names> cases[] = {
        {app::KEY_F2, {"TagesBer"}},     {app::KEY_F3, {"WochenBer"}},     {app::KEY_F4, {"MonatsBer"}},
        {app::KEY_F5, {"PrjBerDlg"}},    {gui::xbeK_F8, {"StUhrKom"}},     {app::KEY_CTRL_N, {"StUhrKom"}},
        {app::KEY_F9, {"NurBuchen"}},    {app::KEY_F10, {"AktBI"}},        {app::KEY_CTRL_F2, {"AnweLi"}},
        {app::KEY_CTRL_S, {"StUhrGeh"}}, {app::KEY_F12, {"AnAbInf"}},
        // No case: F1 (the toolkit's help), F6, F7, F11, a letter.
        {app::KEY_F1, {}},               {65653, {}},                      {65654, {}},
        {65658, {}},                     {'a', {}},
    };
    for (const auto& [key, want] : cases) EXPECT_EQ(press(key), want) << key;
    EXPECT_EQ(calls_["TagesBer"].args[0][0].str(), "ANNA");
    EXPECT_EQ(calls_["NurBuchen"].args[0][0].logical(), xz_SMnuWVg);
    // The attendance list gets today's rows and today.
    ASSERT_EQ(calls_["AnweLi"].args[0].size(), 2u);
    EXPECT_TRUE(calls_["AnweLi"].args[0][0].isArray());
    EXPECT_EQ(calls_["AnweLi"].args[0][1].date(), clock.day);
}

TEST_F(MenuKeysTest, RightsAreTestedAtThePress) {
    userRights(menuRights({{20, '1'}, {5, '0'}, {21, '0'}}, '3'));
    EXPECT_EQ(press(app::KEY_F2), Names{"TagesBer"});
    EXPECT_EQ(press(app::KEY_F5), Names{});
    for (int k : {gui::xbeK_F8, app::KEY_CTRL_N, app::KEY_F9, app::KEY_F10, app::KEY_CTRL_S, app::KEY_F12,
                  app::KEY_CTRL_F2})
        EXPECT_EQ(press(k), Names{}) << k;
    userRights(menuRights({{20, '0'}}, '3'));
    EXPECT_EQ(press(app::KEY_F2), Names{});
    EXPECT_EQ(press(app::KEY_F5), Names{});
}

TEST_F(MenuKeysTest, OutsideTheWorkingPeriodOnlyF9Books) {
    // F9 refuses with its own message there; the other clocking keys, like
    // their menu entries, do nothing, so no clock event lands in another
    // period's booking file.
    AktPeri = false;
    EXPECT_EQ(press(app::KEY_F9), Names{"NurBuchen"});
    for (int k : {gui::xbeK_F8, app::KEY_CTRL_N, app::KEY_F10, app::KEY_CTRL_S, app::KEY_F12, app::KEY_CTRL_F2})
        EXPECT_EQ(press(k), Names{}) << k;
    EXPECT_EQ(press(app::KEY_F3), Names{"WochenBer"});
}

TEST_F(MenuKeysTest, F8ClosesTheProgramOnlyAfterAClockIn) {
    record("StUhrKom", Value(false));
    press(gui::xbeK_F8);
    EXPECT_FALSE(closePosted());
    record("StUhrKom", Value(true));
    press(app::KEY_CTRL_N);
    EXPECT_FALSE(closePosted());  // Ctrl+N stays open
    press(gui::xbeK_F8);
    EXPECT_TRUE(closePosted());
}

}  // namespace
}  // namespace pyx::test

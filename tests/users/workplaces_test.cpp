// Work-place permissions on a pyxsetup directory: the lists as PC and UW say,
// what OK writes (exactly the permitted keys, none of removed workstations),
// that Cancel writes nothing, and that a failed open leaves no table open.
#include "users/workplaces.h"

#include <filesystem>
#include <set>

#include "app/bookingdates.h"
#include "dialogs/listbox.h"
#include "groups_env.h"

namespace pyx::test {
namespace {

using users::ArbPlaBer;

// Opens the work-place permissions of one user, works the dialog with posted events and then reads
// the permission table again to see what was written. A permission is a key in UW made of the
// user's code and the workstation's code; the workstations come from PC. Posted events take effect
// while serve runs, so an action is followed by it. APRAend works on the user UD stands on, which
// is why goToUser comes before open.
class Workplaces : public UsersTest {
protected:
    void SetUp() override {
        UsersTest::SetUp();
        addUser("U1", 11, {});
        user = UCod(11);
        ASSERT_GE(PC_use(true, {.nArea = &pc, .cAlias = "PCX"}), 1);
        // WS-B is one machine registered by two applications.
        const std::pair<const char*, int> stations[] = {{"WS-A", 1}, {"WS-B", 2}, {"WS-B", 3}, {"WS-C", 4}};
        for (auto [name, nr] : stations) {
            ASSERT_TRUE(ADD_REC(1));
            dbe::fieldPut("ArbPlatz", xb::Value(name));
            dbe::fieldPut("AppID", xb::Value(nr == 3 ? "OTHER" : "P:Y:X"));
            dbe::fieldPut("APNR", xb::Value(nr));
            DBCU();
        }
        PC_use(false, {.nArea = pc});
        // Permitted on WS-C, and on a workstation removed since.
        setKeys({user + CODAPN(4), user + CODAPN(9), UCod(12) + CODAPN(1)});
        goToUser("U1");
    }
    void TearDown() override {
        // ScreenshotOfTheDialog leaves the dialog open, and a failed assertion can too; it is
        // closed before the base class clears up.
        if (ArbPlaBer* d = users::shownWorkplacesDialog()) {
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, d);
            serve(200, [] { return users::shownWorkplacesDialog() == nullptr; });
        }
        UsersTest::TearDown();
    }
    // Adds to what is there and deletes nothing. A failed assertion leaves just this function, not
    // the test that called it.
    void setKeys(const std::vector<std::string>& keys) {
        int uw = 0;
        ASSERT_GE(UW_use(true, {.nArea = &uw, .cAlias = "UWX"}), 1);
        for (const auto& k : keys) {
            ASSERT_TRUE(ADD_REC(1));
            dbe::fieldPut("A", xb::Value(k));
            DBCU();
        }
        UW_use(false, {.nArea = uw});
    }
    // The keys are gathered in a set, so one stored twice would show once. Opening UW changes the
    // selection, so the caller's area is selected again at the end.
    std::set<std::string> keys() {
        std::set<std::string> r;
        int uw = 0;
        const int prev = dbe::SELECT();
        UW_use(true, {.nArea = &uw, .cAlias = "UWX"});
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) r.insert(dbe::fieldGet("A").str());
        UW_use(false, {.nArea = uw});
        dbe::DBSELECTAREA(prev);
        return r;
    }
    // Leaves UD selected; an id that is not there leaves it at the end of the table.
    void goToUser(const char* id) {
        dbe::DBSELECTAREA("UD");
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            if (xb::alltrim(dbe::fieldGet("ID").str()) == id) break;
    }
    static std::vector<std::string> items(gui::XbpListBox* l) {
        std::vector<std::string> r;
        for (const auto& s : LBoxInh(l)) r.push_back(xb::rtrim(s));
        return r;
    }
    ArbPlaBer* open() {
        users::APRAend(main.get(), dbe::SELECT("UD"));
        serve(100);
        return users::shownWorkplacesDialog();
    }
    void press(gui::XbpPushButton* b, int ms = 150) {
        gui::PostAppEvent(gui::xbeP_Activate, {}, {}, b);
        serve(ms);
    }
    size_t usedAreas() { return dbe::workspace().usedAreas().size(); }
    int pc = 0;
    std::string user;
};

// Item numbers start at 1: item 2 of the list without permission is the first WS-B, and once that
// is moved, item 2 of the permitted list is WS-C, which goes back. One WS-B was moved, yet OK
// writes keys 2 and 3, since both records carry that name.
TEST_F(Workplaces, MovesThenOkWriteExactlyThePermittedKeys) {
    const size_t before = usedAreas();
    ArbPlaBer* d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(usedAreas(), before + 2) << "UW and PC open for the dialog";
    EXPECT_EQ(items(d->LBxBerechtigt), std::vector<std::string>{"WS-C"});
    EXPECT_EQ(items(d->LBxUnberechtigt), (std::vector<std::string>{"WS-A", "WS-B", "WS-B"}));
    // Called without an argument, SetAppFocus returns the window that has the focus.
    EXPECT_EQ(gui::SetAppFocus(), d->LBxUnberechtigt);
    EXPECT_EQ(dbe::SELECT(), dbe::SELECT("UD"));

    d->LBxUnberechtigt->setData({2});
    press(d->BtnBer);
    EXPECT_EQ(items(d->LBxBerechtigt), (std::vector<std::string>{"WS-B", "WS-C"}));
    d->LBxBerechtigt->setData({2});
    press(d->BtnUnb);
    EXPECT_EQ(items(d->LBxBerechtigt), std::vector<std::string>{"WS-B"});
    EXPECT_EQ(keys().count(user + CODAPN(4)), 1u) << "nothing is written before OK";

    press(d->BtnOK, 300);
    EXPECT_EQ(users::shownWorkplacesDialog(), nullptr) << "OK closes the dialog";
    EXPECT_EQ(keys(), (std::set<std::string>{user + CODAPN(2), user + CODAPN(3), UCod(12) + CODAPN(1)}))
        << "both records of WS-B, none of the removed workstation, the other user untouched";
    EXPECT_EQ(usedAreas(), before) << "the dialog's tables are closed";
    // The permission check has to agree with the keys: 4 was taken away, 9 went with its removed
    // workstation, and 1 had no key for this user.
    for (int nr : {1, 2, 3, 4, 9})
        EXPECT_EQ(app::HWERLAUBT(user, CODAPN(nr), false), nr == 2 || nr == 3) << nr;

    // Opened again and OK without a change: nothing added or deleted.
    goToUser("U1");
    d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(items(d->LBxBerechtigt), (std::vector<std::string>{"WS-B", "WS-B"}));
    const auto kept = keys();
    press(d->BtnOK, 300);
    EXPECT_EQ(keys(), kept);
}

TEST_F(Workplaces, CancelAndTheCloseBoxWriteNothing) {
    const auto before = keys();
    const size_t areas = usedAreas();
    for (int way = 0; way < 2; ++way) {
        goToUser("U1");
        ArbPlaBer* d = open();
        ASSERT_NE(d, nullptr);
        // Moving all three makes sure there is a change that OK would write; without one,
        // unchanged keys would prove nothing.
        d->LBxUnberechtigt->setData({1, 2, 3});
        press(d->BtnBer);
        ASSERT_EQ(d->LBxUnberechtigt->numItems(), 0);
        if (way == 0) press(d->BtnCancel, 300);
        else {
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, d);
            serve(300);
        }
        EXPECT_EQ(users::shownWorkplacesDialog(), nullptr);
        EXPECT_EQ(keys(), before) << way;
        EXPECT_EQ(usedAreas(), areas) << way;
    }
}

TEST_F(Workplaces, AWorkstationTableThatDoesNotOpenShowsTheBoxAndLeavesNoAreaOpen) {
    // With the files whose names begin with PYX. gone, PC can no longer be opened; SetUp has
    // closed it by then.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind("PYX.", 0) == 0) std::filesystem::remove(e.path());
    const size_t areas = usedAreas();
    BoxAnswerer boxes;
    users::APRAend(main.get(), dbe::SELECT("UD"));
    serve(200);
    EXPECT_EQ(users::shownWorkplacesDialog(), nullptr);
    ASSERT_EQ(boxes.seen.size(), 1u);
    // The language text is in code page 850, so it is converted to UTF-8 before it is compared
    // with the box.
    EXPECT_EQ(boxes.seen[0].text.toStdString(), xb::cp850ToUtf8(llr("REUHWDAT")));
    EXPECT_EQ(usedAreas(), areas);
    EXPECT_EQ(dbe::SELECT(), dbe::SELECT("UD"));
}

TEST_F(Workplaces, RefusedWithoutTheRightToGiveRight100) {
    Supervisor = false;
    vUserZR = plainRights('3');
    // The string counts from 0, so index 99 belongs to right 100.
    vUserZR[99] = '0';
    BoxAnswerer boxes;
    users::APRAend(main.get(), dbe::SELECT("UD"));
    serve(200);
    EXPECT_EQ(users::shownWorkplacesDialog(), nullptr);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text.toStdString(), xb::cp850ToUtf8(llr("APRRECHT_I")));
}

TEST_F(Workplaces, ScreenshotOfTheDialog) {
    ArbPlaBer* d = open();
    ASSERT_NE(d, nullptr);
    serve(200);
    const char* out = getenv("PYX_SCREENSHOT_DIR");
    // The skip comes after the dialog has opened, so that much is tested without the variable too.
    if (!out) GTEST_SKIP() << "PYX_SCREENSHOT_DIR not set";
    ASSERT_TRUE(d->widget()->window()->grab().save(QString(out) + "/workplaces_dialog.png"));
}

}  // namespace
}  // namespace pyx::test

// The form beside the main window: its own workspace, a second form, the
// end; a failing server session. Several processes: a record locked
// elsewhere, two saves of the same new id, a clock date written meanwhile,
// long e-mail addresses and four-digit years.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "system/vykthread.h"
#include "userform_env.h"

namespace pyx::test {
namespace {

using users::SDUserForm;

// A server session that answers every query with fixed values; only the connected flag differs
// between instances. Its number 6420 and its message come back joined in the text of the box that
// the failing session test expects.
class FailingSession : public ServerSession {
public:
    explicit FailingSession(bool connected) : connected_(connected) {}
    int getLastError() override { return 6420; }
    std::string getLastErrorMessage() override { return "Discovery failed"; }
    std::string getConnectionString() override { return "DBE=ADSDBE;SERVER=srv:6262"; }
    bool isConnected() override { return connected_; }
    bool isUsed() override { return false; }
    void disconnect() override {}

private:
    bool connected_;
};

// Adds three users beside SUPV. STF1 and STF2 are neighbours in the form's order, so a skip of one
// from the first must land on the second.
class UserFormSession : public UserFormTest {
protected:
    void SetUp() override {
        UserFormTest::SetUp();
        addUser("OTHR", 13, "Other", "Olga");
        addUser("STF1", 11, "Staff", "Eins");
        addUser("STF2", 12, "Staff", "Zwei");
    }
    // Reads through formField, so the form's workspace is selected only for the read and the
    // caller's is current again afterwards.
    std::string shown(SDUserForm* d) { return xb::rtrim(formField(d, "ID").str()); }
};

TEST_F(UserFormSession, FormsRunInWorkspacesOfTheirOwnBesideTheMainWindow) {
    // The main window's user table, on SUPV.
    int mainUD = 0;
    // This area stays open for the whole test: its number, its record and the workspace address
    // are the reference against which the forms' side effects are measured.
    ASSERT_GT(UD_USE(true, {.nArea = &mainUD}), 0);
    dbe::ordSetFocus(1);
    ASSERT_TRUE(dbe::DBSEEK(xb::Value("SUPV")));
    const int64_t mainRec = dbe::RECNO();
    dbe::Workspace* mainWs = &dbe::workspace();

    // The main clock goes on, in the main workspace.
    int ticks = 0, elsewhere = 0;
    // A local object, so the previous application window is put back before the test ends and this
    // one is destroyed.
    gui::XbpDialog appWindow;
    appWindow.create();
    gui::XbpWindow* oldApp = gui::SetAppWindow(&appWindow);
    // The callback holds references to locals of this test, so the timer has to be stopped by
    // SetTimerEvent(0) before they go out of scope. A tick that finds a form's workspace selected
    // is counted in elsewhere.
    gui::SetTimerEvent(5, [&] {
        ++ticks;
        if (&dbe::workspace() != mainWs) ++elsewhere;
    });

    SDUserForm* first = open("OTHR");
    SDUserForm* second = open("STF1");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    EXPECT_NE(gui::eventWorkspace(first), gui::eventWorkspace(second));
    // Each moves on its own.
    gui::PostAppEvent(gui::xbeP_Keyboard, xb::Value(0), {}, second);  // an event of the second form
    // Skips in the second form's workspace only: it goes from STF1 to STF2 while the first form
    // must still show OTHR.
    inForm(second, [&] {
        users::UsrWSkip(second, 1);
        return 0;
    });
    EXPECT_EQ(shown(second), "STF2");
    EXPECT_EQ(shown(first), "OTHR");
    // Gives the timer up to 20 rounds with 20 ms of sleep each, at least 400 ms in all if no ticks
    // come, and stops early after the third tick.
    for (int i = 0; i < 20 && ticks < 3; ++i) {
        handleQueuedEvents(2);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(elsewhere, 0);
    EXPECT_EQ(&dbe::workspace(), mainWs);
    EXPECT_EQ(dbe::SELECT(), mainUD);
    EXPECT_EQ(dbe::RECNO(), mainRec);
    // One used area means that the tables of the two open forms are not in the main workspace.
    EXPECT_EQ(dbe::workspace().usedAreas().size(), 1u);

    // Closing the first, opened before the second, ends it at once.
    gui::PostAppEvent(gui::xbeP_Close, {}, {}, first);
    handleQueuedEvents();
    ASSERT_EQ(users::shownUserForms().size(), 1u);
    EXPECT_EQ(users::shownUserForms()[0], second);
    gui::PostAppEvent(gui::xbeP_Close, {}, {}, second);
    handleQueuedEvents();
    EXPECT_TRUE(users::shownUserForms().empty());
    EXPECT_EQ(dbe::workspace().usedAreas().size(), 1u);  // only the main window's table
    EXPECT_EQ(dbe::RECNO(), mainRec);
    // The position of the last one closed is remembered.
    xb::Value pos;
    xb::getPublic("u_PosUsrDlg", pos);
    EXPECT_TRUE(pos.isArray());
    gui::SetTimerEvent(0);
    gui::SetAppWindow(oldApp);
    UD_USE(false, {.nArea = mainUD});
}

TEST_F(UserFormSession, AFailingServerSessionSaysADSWithItsNumberAndMessage) {
    // The main session counts as connected, while the one the opener delivers for the form does
    // not; so it is the form's own connection that fails.
    FailingSession mainSession(true);
    c_oSession = &mainSession;
    setSessionOpener([](const std::string&) { return std::make_shared<FailingSession>(false); });
    Boxes boxes;
    users::UserSDDlg("SUPV");
    handleQueuedEvents();
    // Both settings are taken back before the checks, as a failing ASSERT leaves the function at
    // once and c_oSession would then point to a destroyed local.
    c_oSession = nullptr;
    setSessionOpener({});
    EXPECT_TRUE(users::shownUserForms().empty());
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "ADS6420 Discovery failed");
    EXPECT_EQ(boxes.titles[0], llr("IC_ERROR"));
}

// ---- Several processes --------------------------------------------------------------------
// A helper is this test program started again on the same data directory:
// PYX_UF_HELPER names what it does.

pid_t startHelper(const std::string& dir, const std::string& what) {
    std::vector<std::string> env = {"PYX_UF_HELPER=" + what, "PYX_UF_DIR=" + dir, "QT_QPA_PLATFORM=offscreen"};
    // Inherited entries with these prefixes are left out, so the values set above are the only
    // ones the helper can find.
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("PYX_UF_", 0) != 0 && std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0)
            env.push_back(*e);
    // The pointers lead into the strings of env, which therefore must not grow or change from here
    // on. execve needs the null pointer as the end mark.
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    static char exe[] = "/proc/self/exe";
    // The DISABLED_ prefix keeps the helper out of a normal run; the filter and the flag together
    // run it and nothing else.
    static char filter[] = "--gtest_filter=UserFormHelper.DISABLED_Run";
    static char disabled[] = "--gtest_also_run_disabled_tests";
    char* argv[] = {exe, filter, disabled, nullptr};
    // Everything is built before the fork, so the child only has to call execve. If that fails,
    // _exit ends it with 127 without running the parent's exit handlers or flushing its copied
    // buffers.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execve(exe, argv, envp.data());
        ::_exit(127);
    }
    return pid;
}

// Blocks until the helper ends. An end by a signal gives 128, which none of the helper's own exit
// codes uses.
int waitHelper(pid_t pid) {
    int st = 0;
    ::waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128;
}

// Looks every 50 ms, 20 times a second: 30 seconds are 600 looks. False means the file did not
// appear in time.
bool waitForFile(const std::string& path, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (std::filesystem::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST_F(UserFormSession, ARecordLockedElsewhereRefusesTheSaveAfterAboutFiveSecondsAndKeepsTheTyping) {
    SDUserForm* d = open("OTHR");
    ASSERT_NE(d, nullptr);
    const pid_t helper = startHelper(data, "lock:OTHR");
    // The helper writes this file only after it has the record lock, so the save below is sure to
    // meet it.
    ASSERT_TRUE(waitForFile(data + "locked", 30));
    typeInto(d->Name, "Anders", d->Vorname);
    Boxes boxes;
    const auto t0 = std::chrono::steady_clock::now();
    // Called directly and not through a key, so that the time measured is that of the save alone,
    // its waiting for the lock included.
    const bool ok = inForm(d, [&] { return users::UsrPruefen(d, true); });
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    handleQueuedEvents(2);
    std::ofstream(data + "release") << "go";
    // The helper never unlocks; the lock goes with its process. Waiting for its end is what makes
    // the second save below free to succeed.
    EXPECT_EQ(waitHelper(helper), 0);
    EXPECT_FALSE(ok);
    EXPECT_GE(secs, 4.0);
    EXPECT_LT(secs, 15.0);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], llr("IC_DASBEARB"));
    EXPECT_EQ(boxes.titles[0], llr("UDSDSPEMISS"));
    EXPECT_EQ(d->Name->editBuffer(), "Anders");
    EXPECT_TRUE(d->geaendert);
    // Once the lock is gone the same save goes through.
    EXPECT_TRUE(inForm(d, [&] { return users::UsrPruefen(d, true); }));
    EXPECT_EQ(xb::rtrim(formField(d, "NAME").str()), "Anders");
}

TEST_F(UserFormSession, TwoProcessesSavingTheSameNewIdAtOnceStoreItOnce) {
    std::vector<pid_t> helpers;
    for (int i = 0; i < 2; ++i) helpers.push_back(startHelper(data, "save:ABCD:" + std::to_string(i)));
    ASSERT_TRUE(waitForFile(data + "ready0", 60));
    ASSERT_TRUE(waitForFile(data + "ready1", 60));
    // Both helpers have filled in their forms and wait for this file, so their saves start as
    // close together as possible.
    std::ofstream(data + "go") << "go";
    int saved = 0;
    for (pid_t p : helpers) {
        const int rc = waitHelper(p);
        EXPECT_TRUE(rc == 0 || rc == 3) << rc;  // 0 saved, 3 refused as taken
        if (rc == 0) ++saved;
    }
    EXPECT_EQ(saved, 1);
    int area = 0;
    UD_USE(true, {.nArea = &area});
    // Counts over the whole table, because a seek would stop at the first match and not show a
    // second record.
    int n = 0;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1))
        if (xb::rtrim(dbe::fieldGet("ID").str()) == "ABCD") ++n;
    UD_USE(false, {.nArea = area});
    EXPECT_EQ(n, 1);
}

TEST_F(UserFormSession, AClockDateWrittenElsewhereSurvivesTheSave) {
    SDUserForm* d = open("OTHR");
    ASSERT_NE(d, nullptr);
    typeInto(d->Name, "Neu", d->Vorname);
    // The helper has written and ended before the save, while the form, opened earlier, still
    // holds the record as it was. A save that wrote back the old LTE would undo the helper's date.
    EXPECT_EQ(waitHelper(startHelper(data, "lte:OTHR")), 0);
    EXPECT_TRUE(inForm(d, [&] { return users::UsrPruefen(d, true); }));
    int area = 0;
    UD_USE(true, {.nArea = &area});
    dbe::ordSetFocus(1);
    ASSERT_TRUE(dbe::DBSEEK(xb::Value("OTHR")));
    EXPECT_EQ(dbe::fieldGet("LTE").date(), xb::makeDate(2026, 3, 14));
    EXPECT_EQ(xb::rtrim(dbe::fieldGet("NAME").str()), "Neu");
    UD_USE(false, {.nArea = area});
}

TEST_F(UserFormSession, LongMailAddressesAndFourDigitYearsComeBackUnchanged) {
    // The date format is set both in the settings source and in this thread; both are put back at
    // the end for the tests that follow in the same process.
    setThreadSettingsSource([] {
        ThreadSettings s;
        s.dateFormat = "dd.mm.yyyy";
        return s;
    });
    xb::setDateFormat("dd.mm.yyyy");
    const std::string mail = std::string(79, 'm') + "@example-hosts.de";  // 96 characters
    ASSERT_EQ(mail.size(), 96u);
    {
        int area = 0;
        UD_USE(true, {.nArea = &area});
        dbe::ordSetFocus(1);
        ASSERT_TRUE(dbe::DBSEEK(xb::Value("OTHR")));
        // An existing record is changed here, so it is locked first; the form is opened only after
        // the unlock.
        ASSERT_TRUE(dbe::RLOCK());
        dbe::fieldPut("EMAIL", xb::Value(mail));
        dbe::fieldPut("GEBOREN", xb::Value(xb::makeDate(1961, 12, 31)));
        dbe::fieldPut("UASTT", xb::Value(xb::makeDate(2019, 2, 1)));
        dbe::fieldPut("MK1ABD", xb::Value(xb::makeDate(2025, 7, 1)));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        UD_USE(false, {.nArea = area});
    }
    SDUserForm* d = open("OTHR");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Email->editBuffer(), mail);
    EXPECT_EQ(d->Geboren->editBuffer(), "31.12.1961");
    EXPECT_EQ(d->Mk1abd->editBuffer(), "01.07.2025");
    EXPECT_EQ(d->Uastt->editBuffer(), "01.02.2019");
    // Only the name is changed, yet the save must leave the other fields whole: a shortened
    // address or a year cut to 61 would show in the fields read back below.
    typeInto(d->Name, "Neu", d->Vorname);
    EXPECT_TRUE(inForm(d, [&] { return users::UsrPruefen(d, true); }));
    EXPECT_EQ(xb::rtrim(formField(d, "EMAIL").str()), mail);
    EXPECT_EQ(formField(d, "GEBOREN").date(), xb::makeDate(1961, 12, 31));
    EXPECT_EQ(formField(d, "MK1ABD").date(), xb::makeDate(2025, 7, 1));
    EXPECT_EQ(formField(d, "UASTT").date(), xb::makeDate(2019, 2, 1));
    users::UserSDDlgEnd(d);
    handleQueuedEvents();
    setThreadSettingsSource({});
    xb::setDateFormat("dd.mm.yy");
}

// The helper's side. Exit codes: 0 done, 3 refused, other failures above.
TEST(UserFormHelper, DISABLED_Run) {
    const char* what = getenv("PYX_UF_HELPER");
    const char* dirC = getenv("PYX_UF_DIR");
    // Without both variables, as when someone runs the disabled tests by hand, nothing is done.
    if (!what || !dirC) GTEST_SKIP();
    const std::string w = what, dir = dirC;
    gui::ensureApplication();
    // Only the set-up is shared with the fixture. The directory belongs to the parent test, so the
    // helper neither makes nor removes it.
    UserFormTest::prepare(dir);
    if (w.rfind("lock:", 0) == 0) {
        int area = 0;
        UD_USE(true, {.nArea = &area});
        dbe::ordSetFocus(1);
        // For "lock:OTHR" the id starts at position 5. The lock is then held until the process
        // ends, after the release file or 60 seconds.
        if (!dbe::DBSEEK(xb::Value(w.substr(5))) || !dbe::RLOCK()) ::_exit(1);
        std::ofstream(dir + "locked") << "yes";
        waitForFile(dir + "release", 60);
        ::_exit(0);
    }
    if (w.rfind("lte:", 0) == 0) {
        int area = 0;
        UD_USE(true, {.nArea = &area});
        dbe::ordSetFocus(1);
        if (!dbe::DBSEEK(xb::Value(w.substr(4))) || !dbe::RLOCK()) ::_exit(1);
        dbe::fieldPut("LTE", xb::Value(xb::makeDate(2026, 3, 14)));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        ::_exit(0);
    }
    if (w.rfind("save:", 0) == 0) {
        // "save:ABCD:1" gives the id "ABCD" and the helper number "1"; the fixed positions require
        // an id of four characters.
        const std::string id = w.substr(5, 4), me = w.substr(10);
        UserFormTest::loginAs("SUPV", true, std::string(100, '3'));
        users::UserSDDlg("SUPV");
        handleQueuedEvents(5);
        if (users::shownUserForms().empty()) ::_exit(1);
        SDUserForm* d = users::shownUserForms().back();
        if (!inForm(d, [&] { return users::UsrNeu(d); })) ::_exit(1);
        // setData fills the controls without typing or a change of focus, so AendChk is called by
        // hand afterwards.
        d->ID->setData(xb::Value(id));
        d->Name->setData(xb::Value("Prozess " + me));
        d->AendChk(true);
        std::ofstream(dir + "ready" + me) << "yes";
        waitForFile(dir + "go", 60);
        // Collects the messages of the save, from which the exit code is made: 3 if the first one
        // is the text for an id already taken, 2 for another refusal.
        Boxes boxes;
        const bool ok = inForm(d, [&] { return users::UsrPruefen(d, true); });
        handleQueuedEvents(2);
        ::_exit(ok ? 0 : (!boxes.texts.empty() && boxes.texts[0] == llr("UDSDIDDOPP") ? 3 : 2));
    }
    ::_exit(9);
}

}  // namespace
}  // namespace pyx::test

// The clock commands through the entries the main window calls, and the
// log-off of a start with a user parameter on real booking files.
#include "clock_env.h"

#include "support/startup_env.h"

#include "app/mainrefresh.h"
#include "app/mainwin.h"
#include "bookings/split.h"
#include "common/texthelp.h"
#include "records/names.h"
#include "tables/period.h"
#include "users/subjectsel.h"

namespace pyx {
namespace {

using test::ClockProgramEnded;

class Commands : public test::ClockTest {
protected:
    void SetUp() override {
        ClockTest::SetUp();
        mayChoose(false);
    }
};

TEST_F(Commands, EntriesAreReplaced) {
    for (const char* name : {"StUhrKom", "StUhrGeh", "NurBuchen", "USRABMELDEN"}) {
        EXPECT_TRUE(app::hasEntry(name)) << name;
        EXPECT_FALSE(app::isDefaultEntry(name)) << name;
    }
    at(8, 0);
    ASSERT_TRUE(app::StUhrKom());
    at(16, 30);
    ASSERT_TRUE(app::StUhrGeh());
    const auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].start, "08:00");
    EXPECT_EQ(r[0].end, "16:30");
}

// The main window after a clock command that stopped half-way: the change
// of a user on duty closed his open booking (and split it) before it asked
// for the next subject, and he cancelled that question. Nothing was booked,
// but the window shows him clocked out, as the table has it.
TEST_F(Commands, AChangeCancelledAfterItClosedTheBookingShowsTheUserClockedOut) {
    mayChoose(true);
    setUser("F", xb::Value(true));
    setSubject(4712, "BTYP", xb::Value(2.0));
    book(7, today(), "07:00", "", 4712);
    at(9, 0);
    app::NewForm form(gui::AppDesktop(), nullptr, gui::Point{50, 50}, gui::Size{540, 360}, gui::PresParams{}, false);
    form.create();
    gui::SetAppWindow(&form);
    form.oStatusLeiste = std::make_unique<app::Statusleiste>(&form);
    form.oStatusLeiste->create();
    auto status = [&] { return xb::rtrim(form.oStatusLeiste->AktUserStatus->caption.str()); };
    app::AktPyxDt(std::nullopt, false, true);
    ASSERT_TRUE(form.EZB3->isEnabled()) << "clocked in before: " << status();
    ASSERT_NE(status().find("07:00 -   :"), std::string::npos) << status();

    test::Boxes boxes;
    test::Script script({[&] {
                       ZeitBuTeilen* s = shownSplitDialog();
                       if (!s) return false;
                       s->widget()->window()->close();
                       return true;
                   },
                   test::onArrival([](Buchen& d) { test::clickButton(d.BtnCancel); })});
    EXPECT_FALSE(app::StUhrKom());
    EXPECT_TRUE(script.done());
    const auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].end, "09:00") << "the change closed the booking before it asked";
    EXPECT_FALSE(form.EZB3->isEnabled()) << "the clock-out button of a closed booking";
    EXPECT_NE(status().find("07:00 - 09:00"), std::string::npos) << status();
    gui::SetAppWindow(nullptr);
    form.destroy();
}

TEST_F(Commands, ClockInWarnsOfAnOpenBookingOfAnEarlierDayAndBooks) {
    book(7, xb::Date{today().jd - 3}, "09:00", "", 4712);
    test::Boxes boxes;
    at(8, 0);
    ASSERT_TRUE(app::StUhrKom());
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, test::qtext(llr("BUNIAB_I")));
    const std::string text = boxes.seen[0].text.toStdString();
    EXPECT_NE(text.find(", 09:00 - ??:?? Wartung"), std::string::npos) << text;
    EXPECT_EQ(rows().size(), 2u);
}

// True when the application window's close event was posted (the queue is
// emptied).
bool closePosted(gui::XbpWindow* app) {
    bool seen = false;
    xb::Value mp1, mp2;
    gui::XbpWindow* obj = nullptr;
    for (int n = gui::AppEvent(mp1, mp2, obj, 1); n != gui::xbe_None; n = gui::AppEvent(mp1, mp2, obj, 1))
        seen = seen || (n == gui::xbeP_Close && obj == app);
    return seen;
}

TEST_F(Commands, BookAndQuit) {
    gui::XbpDialog app(gui::AppDesktop(), nullptr, gui::Point{0, 0}, gui::Size{200, 100});
    app.create();
    gui::SetAppWindow(&app);
    closePosted(&app);
    // Nothing open: an arrival, then the close event for the application window.
    at(8, 0);
    NurBuchen(false);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_TRUE(closePosted(&app));
    // Open, no change wished: a leave.
    at(12, 0);
    NurBuchen(false);
    EXPECT_EQ(rows()[0].end, "12:00");
    EXPECT_TRUE(closePosted(&app));
    // Open and a change wished: a change.
    at(13, 0);
    NurBuchen(false);
    at(14, 0);
    NurBuchen(true);
    const auto r = rows();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].end, "14:00");
    EXPECT_EQ(r[2].start, "14:00");
    closePosted(&app);
    // Closed today: an arrival again.
    test::Boxes boxes;
    at(14, 30);
    NurBuchen(false);
    at(14, 31);
    NurBuchen(false);
    EXPECT_EQ(rows().size(), 4u);
    closePosted(&app);
    // Outside the current period: the box, nothing booked, no close.
    AktPeri = false;
    NurBuchen(false);
    EXPECT_FALSE(closePosted(&app));
    ASSERT_FALSE(boxes.seen.empty());
    EXPECT_EQ(boxes.seen.back().text, test::qtext(llr("MANBU_DT_I")));
    EXPECT_EQ(rows().size(), 4u);
    AktPeri = true;
    gui::SetAppWindow(nullptr);
    app.destroy();
}

TEST_F(Commands, BookAndQuitOverAnEarlierDaysBookingGivesNoWarning) {
    book(7, xb::Date{today().jd - 3}, "09:00", "", 4712);
    test::Boxes boxes;
    at(8, 0);
    NurBuchen(false);
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_EQ(rows().size(), 2u);
}

// USRABMELDEN as the start-up calls it: the user table open in area 2,
// no booking table open.
class LogOff : public test::ClockTest {
protected:
    void SetUp() override {
        ClockTest::SetUp();
        addUser("USR1", 9, "Uwe", "Sommer");
        setCard("USR1", "CARD-Usr1-0001");
        addUser("INAK", 10, "Ina", "Kraus");
        onUser("INAK");
        dbe::DBSELECTAREA("UD");
        dbe::RLOCK();
        dbe::fieldPut("E", xb::Value(false));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }
    void setCard(const std::string& id, const std::string& card) {
        onUser(id);
        dbe::DBSELECTAREA("UD");
        ASSERT_TRUE(dbe::RLOCK());
        dbe::fieldPut("G", xb::Value(card));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    }
    // Runs the log-off in a process of its own, as a start with the
    // parameter does: the exit status, or -1 when the log-off returned.
    int logOff(const std::string& param, bool reopen = true) {
        if (dbe::SELECT("ZE") > 0) {
            dbe::DBSELECTAREA("ZE");
            dbe::DBCLOSEAREA();
        }
        const int area = dbe::SELECT("UD");
        const test::ChildResult r = test::runChild([&](int) {
            records::ProgEndHooks hooks;
            hooks.saveSettings = [] {};
            hooks.releaseWorkstation = [] {};
            hooks.showEndMessage = [](const records::EndMessage&) {};
            hooks.closeTables = [] { dbe::DBCLOSEALL(); };
            hooks.disconnectSession = [] {};
            hooks.quit = [](int status) { ::_exit(status); };
            records::setProgEndHooks(hooks);
            dbe::DBSELECTAREA(area);
            app::USRABMELDEN(area, param);
            ::_exit(100);
        });
        if (reopen) openZE();
        return r.status == 100 ? -1 : r.status;
    }
};

TEST_F(LogOff, ClosesTodaysBookingAtTheMinute) {
    book(9, today(), "08:00", "", 4711);
    book(7, today(), "07:00", "", 4711);
    at(17, 45, 59);
    EXPECT_EQ(logOff("usr1"), records::kExitOk);
    const auto r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].end, "17:45");
    EXPECT_EQ(r[1].end, "  :  ") << "another user's booking stays open";
}

TEST_F(LogOff, CardCodesMatchWithoutCaseButInFull) {
    book(9, today(), "08:00", "", 4711);
    at(12, 0);
    EXPECT_EQ(logOff("CARD-Usr1"), -1) << "a leading part names nobody";
    EXPECT_EQ(rows()[0].end, "  :  ");
    EXPECT_EQ(logOff("card-usr1-0001"), records::kExitOk);
    EXPECT_EQ(rows()[0].end, "12:00");
}

TEST_F(LogOff, NightShiftGivesTwoRows) {
    setUser("MK1", xb::Value(30.0));
    onUser("USR1");
    const int64_t rec = book(9, yesterday(), "22:00", "", 4712);
    dbe::DBSELECTAREA("ZE");
    dbe::DBGOTO(rec);
    dbe::RLOCK();
    dbe::fieldPut("D", xb::Value(CODSSATZ(21.5)));
    dbe::DBCOMMIT();
    dbe::DBUNLOCK();
    at(5, 30);
    EXPECT_EQ(logOff("USR1"), records::kExitOk);
    const auto r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].end, "24:00");
    EXPECT_EQ(r[1].day, today());
    EXPECT_EQ(r[1].start, "00:00");
    EXPECT_EQ(r[1].end, "05:30");
    EXPECT_EQ(r[1].subject, 4712);
    EXPECT_EQ(r[1].d, CODSSATZ(21.5)) << "the open booking's rate code";
}

TEST_F(LogOff, WithoutANightWindowEndYesterdaysOpenBookingIsLeftAlone) {
    z_NPEndZ = "     ";
    book(9, yesterday(), "22:00", "", 4712);
    at(5, 30);
    logOff("USR1");
    const auto r = rows();
    ASSERT_EQ(r.size(), 1u) << "no booking from 00:00 to now";
    EXPECT_EQ(r[0].end, "  :  ");
}

// Midnight passes between reading the date and reading the time: the day
// turns at the first reading of the time, which then gives 00:01:30.
class MidnightClock : public test::BkClock {
public:
    double secondsSinceMidnight() override {
        if (!turned) {
            turned = true;
            day = xb::Date{day.jd + 1};
            seconds = 90;
        }
        return seconds;
    }
    bool turned = false;
};

TEST_F(LogOff, DateAndTimeOfOneReadingAtMidnight) {
    book(9, today(), "22:00", "", 4712);
    MidnightClock midnight;
    midnight.day = today();
    xb::setClock(&midnight);
    const int status = logOff("USR1");
    xb::setClock(&clock);
    EXPECT_EQ(status, records::kExitOk);
    const auto r = rows();
    ASSERT_EQ(r.size(), 2u) << "the night shift continues on the new day";
    EXPECT_EQ(r[0].end, "24:00") << "never an end of the new day on the old day's booking";
    EXPECT_EQ(r[1].day, xb::Date{today().jd + 1});
    EXPECT_EQ(r[1].start, "00:00");
    EXPECT_EQ(r[1].end, "00:01");
}

TEST_F(LogOff, RefusedLockOrAppendEndsWithTheFailureStatus) {
    const int64_t rec = book(9, yesterday(), "22:00", "", 4712);
    const std::string file = dbe::workspace().findAlias("ZE")->fileName();
    at(5, 30);
    {
        test::LockHolder other(file, rec, false);
        ASSERT_TRUE(other.ok());
        EXPECT_EQ(logOff("USR1"), records::kExitLogoffFailed);
    }
    auto r = rows();
    ASSERT_EQ(r.size(), 1u) << "no part of today while yesterday's booking stays open";
    EXPECT_EQ(r[0].end, "  :  ");

    {
        test::LockHolder other(file, rec, true);
        ASSERT_TRUE(other.ok());
        EXPECT_EQ(logOff("USR1"), records::kExitLogoffFailed);
    }
    r = rows();
    ASSERT_EQ(r.size(), 1u);
}

TEST_F(LogOff, BookingTableThatDoesNotOpen) {
    book(9, today(), "08:00", "", 4711);
    dbe::DBSELECTAREA("ZE");
    const std::string file = dbe::workspace().findAlias("ZE")->fileName();
    dbe::DBCLOSEAREA();
    // Another workstation holds the file exclusively.
    std::mutex mu;
    std::condition_variable cv;
    bool ready = false, done = false, held = false;
    std::thread th([&] {
        try {
            dbe::DBUSEAREA(true, "", file, "HOLD", false, false);
            held = !dbe::NETERR();
        } catch (...) {
        }
        std::unique_lock lock(mu);
        ready = true;
        cv.notify_all();
        cv.wait(lock, [&] { return done; });
        dbe::DBCLOSEALL();
    });
    {
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return ready; });
    }
    const int status = logOff("USR1", false);
    {
        std::lock_guard lock(mu);
        done = true;
    }
    cv.notify_all();
    th.join();
    EXPECT_TRUE(held);
    // The end code stays -6, but the terminal must learn that the booking is
    // still open: the status of a refused lock or write.
    EXPECT_EQ(status, records::kExitLogoffFailed);
    openZE();
    EXPECT_EQ(rows()[0].end, "  :  ");
}

// The test's still clock, but its waits take their real time: another
// process is to finish something meanwhile.
class WaitingClock : public test::BkClock {
public:
    void sleepHundredths(int n) override { std::this_thread::sleep_for(std::chrono::milliseconds(10 * n)); }
};

TEST_F(LogOff, BookingIndexesAnotherReaderIsBuildingAreWaitedFor) {
    book(9, today(), "08:00", "", 4711);
    dbe::DBSELECTAREA("ZE");
    const std::string file = dbe::workspace().findAlias("ZE")->fileName();
    dbe::DBCLOSEAREA();
    const std::string dir = file.substr(0, file.rfind('/') + 1);
    IFDEL(ZE_ILIST("2024", dir, true));
    ASSERT_FALSE(std::filesystem::exists(dir + "QVA2024.NTX"));
    // Another card reader found them missing a moment before and builds
    // them under its lock on the table.
    std::mutex mu;
    std::condition_variable cv;
    bool ready = false, locked = false, built = false;
    std::thread builder([&] {
        try {
            dbe::DBUSEAREA(true, "", file, "BUILD", true, false);
            locked = !dbe::NETERR() && dbe::FLOCK();
        } catch (...) {
        }
        {
            std::lock_guard lock(mu);
            ready = true;
        }
        cv.notify_all();
        if (!locked) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        built = ZE_INDEX("2024", dir);  // releases the lock
        dbe::DBCLOSEALL();
    });
    {
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return ready; });
    }
    WaitingClock waiting;
    waiting.day = clock.day;
    waiting.at(17, 45);
    xb::setClock(&waiting);
    const int status = logOff("USR1", false);
    builder.join();
    xb::setClock(&clock);
    ASSERT_TRUE(locked);
    EXPECT_TRUE(built);
    EXPECT_EQ(status, records::kExitOk);
    openZE();
    EXPECT_EQ(rows()[0].end, "17:45");
}

TEST_F(LogOff, UsersLeftAlone) {
    book(9, today(), "08:00", "", 4711);
    for (const char* p : {"NOBO", "INAK", "////", "US*", "USR?", "CARD-*", "\x01USR1"})
        EXPECT_EQ(logOff(p), -1) << p;
    EXPECT_EQ(logOff(std::string(43, 'C')), -1) << "longer than a card code";
    EXPECT_EQ(rows()[0].end, "  :  ");
    EXPECT_FALSE(usrAbmeldenParamOk("", 42));
    EXPECT_TRUE(usrAbmeldenParamOk(std::string(42, 'C'), 42));
}

TEST_F(LogOff, NothingOpenEndsNormally) {
    book(9, today(), "08:00", "09:00", 4711);
    EXPECT_EQ(logOff("USR1"), records::kExitOk);
    EXPECT_EQ(rows().size(), 1u);
}

}  // namespace
}  // namespace pyx

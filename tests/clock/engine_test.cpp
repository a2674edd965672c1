// The clock booking engine on real booking files: rounding, the state table
// of arrival, change and leave, the night split, the zero-length rule, the
// booking duty's stamp, the outputs handed on by name, and what a refused
// lock or append stops.
#include "clock_env.h"

#include "common/texthelp.h"
#include "records/pack.h"

namespace pyx {
namespace {

using test::ymd;

// Drives arrive() and leave() at set clock times and reads the booking table back through rows(),
// beside what the fake output entries and the message boxes recorded. User and subject fields and
// the clock have to be set before the event they are meant for. Later events in a test build on
// the bookings left by earlier ones, so their order matters. EngineLocks, derived from this
// fixture, switches both outputs on and has a LockHolder refuse the write, which shows where the
// chain of close, append and output stops.
class Engine : public test::ClockTest {
protected:
    void SetUp() override {
        ClockTest::SetUp();
        mayChoose(false);  // confirm-only: the default subject, booked at once
    }
    std::string zc(const char* t) { return ZCOD(t).value_or("??"); }
    // Times are stored as two characters, the hour counted up from '2' and the minute from '!'. So
    // "2!" is 00:00, "2$" is 00:03, "8!" is 06:00 and "J!" is 24:00. The end sits at offset 4 of
    // field b.
    std::string bEnd(const Row& r) { return r.b.substr(4, 2); }
    // The start uses the same two-character code, at offset 7 of field a.
    std::string aStart(const Row& r) { return r.a.substr(7, 2); }
};

// One second past the minute is enough to round up, and the carry can reach the hour: 08:59:59
// gives 09:00. 23:59:30 stays at 23:59, because rounding it up would move the booking out of its
// day.
TEST(Rounding, UpToTheNextMinuteNeverPastMidnight) {
    const std::pair<const char*, const char*> cases[] = {
        {"23:59:30", "23:59"}, {"08:14:01", "08:15"}, {"08:14:00", "08:14"},
        {"08:59:59", "09:00"}, {"00:00:00", "00:00"}, {"19:09:10", "19:10"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(KMINAUFRND(in), out) << in;
}

// With the option on, 08:14:01 is booked as 08:15, while the leave at 17:02:59 just loses its
// seconds. With it off, the arrival is cut the same way, 17:10:59 to 17:10.
TEST_F(Engine, ArrivalsRoundWithTheOptionLeavesNever) {
    xz_KSekRnd = true;
    at(8, 14, 1);
    ASSERT_TRUE(arrive());
    at(17, 2, 59);
    ASSERT_TRUE(leave());
    auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].start, "08:15");
    EXPECT_EQ(r[0].end, "17:02");

    xz_KSekRnd = false;
    at(17, 10, 59);
    ASSERT_TRUE(arrive());
    EXPECT_EQ(rows().back().start, "17:10");
}

TEST_F(Engine, ArrivalBooksTheSubjectWithRateAndStampsTheUser) {
    setUser("MK1", xb::Value(30.0));
    setUser("MK2", xb::Value(20.0));
    // The first rate is dated today and must already count today: the booking below carries 30.0,
    // not the 20.0 of MK2.
    setUser("MK1ABD", xb::Value(today()));
    Ti_EZPV = dir + "/ep/";
    Ti_EZX = true;
    std::vector<std::string> subjectAtOutput;
    auto& ep = fake("EZP");
    auto& ex = fake("EZBX");
    // Replaces the handler that fake() installed, so the arguments have to be pushed into ex by
    // hand. It reads the BZ and UD work areas during the call, which proves that they stand on the
    // booked subject and its user at that moment, not just afterwards.
    app::registerEntry("EZBX", [&](app::EntryCall& c) {
        ex.args.push_back(c.args);
        dbe::WorkArea* bz = dbe::workspace().findAlias("BZ");
        dbe::WorkArea* ud = dbe::workspace().findAlias("UD");
        subjectAtOutput.push_back(xb::rtrim(bz->get("BEZ").str()) + "/" + xb::rtrim(ud->get("ID").str()));
        return xb::Value();
    });
    at(7, 58, 40);
    ASSERT_TRUE(arrive());
    const auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].user, userKZ);
    EXPECT_EQ(r[0].day, today());
    EXPECT_EQ(r[0].start, "07:58");
    EXPECT_EQ(r[0].end, "  :  ");
    EXPECT_EQ(r[0].subject, 4711);
    EXPECT_EQ(r[0].b.substr(6, 3), "   ") << "no booking-info number";
    EXPECT_EQ(r[0].d, CODSSATZ(30.0));
    EXPECT_EQ(userField("LTE").date(), today());

    ASSERT_EQ(ep.args.size(), 1u);
    ASSERT_EQ(ep.args[0].size(), 7u);
    EXPECT_EQ(ep.args[0][0].date(), today());
    EXPECT_EQ(ep.args[0][1].str(), "07:58");
    // The event code handed to the outputs: 1 for an arrival, 2 for a change, 0 for a leave.
    EXPECT_EQ(ep.args[0][2].num(), 1);
    EXPECT_EQ(ep.args[0][3].str(), Ti_EZPV);
    // The records are handed on as work area numbers, so the receiver reads whatever record those
    // areas stand on.
    EXPECT_EQ(ep.args[0][4].num(), dbe::SELECT("UD"));
    EXPECT_EQ(ep.args[0][5].num(), dbe::SELECT("BZ"));
    ASSERT_EQ(ex.args.size(), 1u);
    ASSERT_EQ(ex.args[0].size(), 3u);
    EXPECT_EQ(ex.args[0][1].str(), "07:58");
    EXPECT_EQ(ex.args[0][2].num(), 1);
    EXPECT_EQ(subjectAtOutput, std::vector<std::string>{"Assembly/ANNA"});
}

TEST_F(Engine, OutputsOnlyWhereSwitchedOnAndNothingWhenNotRegistered) {
    auto& ep = fake("EZP");
    auto& ex = fake("EZBX");
    ASSERT_TRUE(arrive());
    EXPECT_TRUE(ep.args.empty());
    EXPECT_TRUE(ex.args.empty());
    // Switched on but not there: the booking still stands.
    for (auto& [name, fn] : saved_) app::registerEntry(name, fn);
    Ti_EZX = true;
    Ti_EZPV = dir + "/ep/";
    at(9, 0);
    // Putting the saved entries back may register real handlers, so this part runs only when
    // neither name is present. The 09:00 arrival then finds the first booking open and makes a
    // second row as a change.
    if (!app::hasEntry("EZP") && !app::hasEntry("EZBX")) {
        ASSERT_TRUE(arrive());
        EXPECT_EQ(rows().size(), 2u);
    }
}

TEST_F(Engine, StateTable) {
    // none (0): arrival opens a booking.
    at(7, 0);
    EXPECT_EQ(state(), OZE_NONE);
    ASSERT_TRUE(arrive());
    // open today (1): change closes it and opens the new one.
    setUser("NR", xb::Value(4712));
    at(9, 30);
    EXPECT_EQ(state(), OZE_OPEN);
    // Installed only after the first arrival, so the first recorded call is the change.
    auto& ex = fake("EZBX");
    Ti_EZX = true;
    ASSERT_TRUE(arrive());
    auto r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].end, "09:30");
    EXPECT_EQ(r[1].start, "09:30");
    EXPECT_EQ(r[1].subject, 4712);
    EXPECT_EQ(r[1].end, "  :  ");
    ASSERT_EQ(ex.args.size(), 1u);
    EXPECT_EQ(ex.args[0][2].num(), 2) << "a change";
    // open today: leave closes it.
    at(12, 0);
    ASSERT_TRUE(leave());
    EXPECT_EQ(rows()[1].end, "12:00");
    EXPECT_EQ(ex.args.back()[2].num(), 0) << "a leave";
    // closed today (-1): arrival opens anew.
    at(13, 0);
    EXPECT_EQ(state(), OZE_CLOSED);
    ASSERT_TRUE(arrive());
    EXPECT_EQ(rows().size(), 3u);
    EXPECT_EQ(ex.args.back()[2].num(), 1) << "an arrival";
    // closed today: a leave warns and books nothing.
    at(14, 0);
    // This leave closes the 13:00 booking and must succeed; only the second one, in the same
    // minute, meets a closed state. The boxes are collected from between the two.
    ASSERT_TRUE(leave());
    test::Boxes boxes;
    const size_t before = ex.args.size();
    EXPECT_FALSE(leave());
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, test::qtext(llr("IC_ERROR")));
    EXPECT_EQ(boxes.seen[0].text, test::qtext(llr("STECHU5DT_I") + HKEXT(llr("ZE01MP01_I")) + "'!"));
    EXPECT_EQ(ex.args.size(), before) << "no output without an event";
    EXPECT_EQ(rows().size(), 3u);
}

// An open booking three days old is neither closed nor split, unlike one from yesterday, which
// counts as a night shift. A leave is refused with a message, while an arrival opens today's
// booking beside the old one.
TEST_F(Engine, OpenBookingOfAnEarlierDayIsLeftAlone) {
    book(7, xb::Date{today().jd - 3}, "09:00", "", 4712);
    EXPECT_EQ(state(), OZE_OTHER_OPEN);
    test::Boxes boxes;
    EXPECT_FALSE(leave());
    EXPECT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(rows().size(), 1u);
    at(8, 5);
    ASSERT_TRUE(arrive());
    const auto r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].end, "  :  ") << "the old booking stays open";
    EXPECT_EQ(r[1].day, today());
    EXPECT_EQ(r[1].start, "08:05");
}

// A clock-in that would start inside a closed booking of the day books
// nothing, and says so: the manual booking survives as it is.
TEST_F(Engine, AManualBookingAtTheSameMinuteSurvivesAClockIn) {
    // The new start falls on the first minute of the closed booking, which already counts as
    // inside it. Starting exactly at the end of a booking is allowed, as the change at 09:30 in
    // StateTable shows.
    book(7, today(), "08:00", "12:00", 4712);
    at(8, 0);
    test::Boxes boxes;
    EXPECT_FALSE(arrive());
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, test::qtext(llr("ARRIVOVER_I")));
    const auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].start, "08:00");
    EXPECT_EQ(r[0].end, "12:00");
}

// The clock is set once and not moved, so every event here falls at 08:00. A change would leave an
// 08:00 to 08:00 booking beside its successor, so the empty one goes; after a leave there is no
// successor, and it stays.
TEST_F(Engine, ZeroLengthBookingsOfTheSameMinute) {
    at(8, 0);
    ASSERT_TRUE(arrive());
    // A change in the same minute drops the booking that held no time.
    setUser("NR", xb::Value(4712));
    ASSERT_TRUE(arrive());
    auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].subject, 4712);
    // Twice in one minute: only the latest starts at that minute.
    setUser("NR", xb::Value(4711));
    ASSERT_TRUE(arrive());
    r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].subject, 4711);
    EXPECT_EQ(r[0].end, "  :  ");
    // A leave in the same minute keeps it.
    ASSERT_TRUE(leave());
    r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].end, "08:00");
}

// One open booking becomes two rows, yesterday 22:00 to 24:00 and today 00:00 to 06:00, with the
// subject carried over. The window still shows the shift as a whole: 2 hours plus 6 hours give
// 8:00.
TEST_F(Engine, NightShiftIsSplitAtMidnight) {
    setUser("MK1", xb::Value(30.0));
    setUser("MK2", xb::Value(20.0));
    setUser("MK1ABD", xb::Value(today()));
    book(7, yesterday(), "22:00", "", 4712);
    at(6, 0);
    EXPECT_EQ(state(), OZE_NIGHT);
    auto& tg = fake("TGDBER", {}, 5, xb::Value("6:00"));
    std::string shown;
    // The script acts on the clock-out window that leave(3) brings up: it copies the captions,
    // then clicks OK. script.done() below proves that the window really appeared.
    test::Script script({test::onClockOut([&](GehtInfo& g) {
                             shown = g.BuZeit->caption.str() + "|" + g.BuDauer->caption.str() + "|" +
                                     g.TgSumme->caption.str() + "|" + g.LetztBetreff->caption.str();
                             test::clickButton(g.BtnOK);
                         })});
    ASSERT_TRUE(leave(3));
    EXPECT_TRUE(script.done());
    const auto r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].day, yesterday());
    EXPECT_EQ(bEnd(r[0]), "J!");
    EXPECT_EQ(r[0].end, "24:00");
    EXPECT_EQ(r[1].day, today());
    EXPECT_EQ(aStart(r[1]), "2!");
    EXPECT_EQ(bEnd(r[1]), "8!");
    EXPECT_EQ(r[1].subject, 4712);
    EXPECT_EQ(r[1].d, CODSSATZ(30.0)) << "today's rate";
    EXPECT_EQ(shown, "22:00 - 06:00| 8:00|6:00|Wartung");
    ASSERT_EQ(tg.args.size(), 1u);
    ASSERT_EQ(tg.args[0].size(), 10u);
    EXPECT_EQ(tg.args[0][0].str(), userKZ);
    EXPECT_EQ(tg.args[0][1].str(), DCOD(today()));
    EXPECT_TRUE(tg.args[0][2].isArray());
    EXPECT_EQ(tg.args[0][7].num(), dbe::SELECT("ZE"));
    EXPECT_EQ(tg.args[0][8].num(), dbe::SELECT("BZ"));
    EXPECT_EQ(tg.args[0][9].num(), 0);
}

// Three rows result: 23:58 to 24:00 yesterday, 00:00 to 00:03 today, and the new subject from
// 00:03. By the time the new booking is made the continuation is an open booking of today, hence
// event 2 and not 1.
TEST_F(Engine, NightShiftChangeIsAChangeFromTheContinuation) {
    book(7, yesterday(), "23:58", "", 4712);
    at(0, 3);
    Ti_EZX = true;
    auto& ex = fake("EZBX");
    ASSERT_TRUE(arrive());
    const auto r = rows();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(bEnd(r[0]), "J!");
    EXPECT_EQ(aStart(r[1]), "2!");
    EXPECT_EQ(bEnd(r[1]), "2$");
    EXPECT_EQ(r[2].subject, 4711);
    EXPECT_EQ(ex.args[0][2].num(), 2);
}

TEST_F(Engine, FirstChangeAwayStampsTheActualStartOnce) {
    setSubject(4711, "WERT", xb::Value(true));
    at(8, 0);
    ASSERT_TRUE(arrive());
    EXPECT_TRUE(subjectField(4711, "PSTARTI").date().empty()) << "an arrival does not stamp";
    at(9, 0);
    // Booking the same subject again is still a change: it closes the 08:00 booking, and that
    // close sets the stamp.
    ASSERT_TRUE(arrive());
    EXPECT_EQ(subjectField(4711, "PSTARTI").date(), today());
    // A different date is put in by hand, so that a second stamping would show; with today's date
    // it would go unnoticed.
    setSubject(4711, "PSTARTI", xb::Value(ymd(2024, 1, 2)));
    at(10, 0);
    ASSERT_TRUE(arrive());
    EXPECT_EQ(subjectField(4711, "PSTARTI").date(), ymd(2024, 1, 2));
    // Not productive: never stamped.
    setUser("NR", xb::Value(4712));
    // Still 10:00, so the 4711 booking just opened held no time and gives way to 4712. The change
    // at 11:00 is then the first one away from 4712.
    ASSERT_TRUE(arrive());
    at(11, 0);
    ASSERT_TRUE(arrive());
    EXPECT_TRUE(subjectField(4712, "PSTARTI").date().empty());
}

// The clock-out window's second line names the user as the record has him:
// the whole name with the personnel number, or only what is there.
TEST_F(Engine, ClockOutWindowNamesTheUserWithoutStrayParts) {
    // The last name comes first, then the first name, then a comma and the number. An empty part
    // takes its separator with it, and a number of 0 counts as none.
    struct Case {
        const char* first;
        const char* name;
        double dnnr;
        const char* want;
    } cases[] = {
        {"Anna", "Berg", 17, "Berg Anna, 17"},
        {"", "Supervisor", 0, "Supervisor"},
        {"Anna", "", 0, "Anna"},
        {"", "Supervisor", 5, "Supervisor, 5"},
    };
    // Each case books its own half hour, 08:00 to 08:30, then 09:00 to 09:30 and so on, so no
    // arrival falls inside the closed booking of the case before.
    int hour = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        setUser("VORNAME", xb::Value(std::string(c.first)));
        setUser("NAME", xb::Value(std::string(c.name)));
        setUser("DNNR", xb::Value(c.dnnr));
        at(hour, 0);
        ASSERT_TRUE(arrive());
        at(hour, 30);
        std::string shown;
        test::Script script({test::onClockOut([&](GehtInfo& g) {
            shown = g.UsrFullName->caption.str();
            test::clickButton(g.BtnOK);
        })});
        ASSERT_TRUE(leave(3));
        EXPECT_TRUE(script.done());
        EXPECT_EQ(shown, c.want);
        ++hour;
    }
}

TEST_F(Engine, UnknownUserBooksNothing) {
    c_UsrID = "NOBO";
    EXPECT_FALSE(arrive());
    EXPECT_TRUE(rows().empty());
}

// What a refused lock or append stops: nothing more is booked, no window,
// no output, and the result is false.
class EngineLocks : public Engine {
protected:
    // Both outputs are switched on here, so that an empty call list means the engine stopped
    // before them and not that they were off.
    void SetUp() override {
        Engine::SetUp();
        Ti_EZX = true;
        Ti_EZPV = dir + "/ep/";
        ep = &fake("EZP");
        ex = &fake("EZBX");
        tg = &fake("TGDBER", {}, 5, xb::Value("1:00"));
    }
    std::string zeFile() { return dir + "/QVZE2024.DBF"; }
    // Called right after a refused event. TGDBER supplies the day total for the clock-out window,
    // so a call to it would mean that the leave went on towards that window.
    void noOutputs() {
        EXPECT_TRUE(ep->args.empty());
        EXPECT_TRUE(ex->args.empty());
        EXPECT_TRUE(tg->args.empty()) << "no clock-out window";
        EXPECT_EQ(shownClockOutWindow(), nullptr);
    }
    Calls *ep = nullptr, *ex = nullptr, *tg = nullptr;
};

TEST_F(EngineLocks, LeaveWithTheBookingLockedElsewhere) {
    const int64_t rec = book(7, today(), "08:00", "", 4711);
    test::LockHolder other(dbe::workspace().findAlias("ZE")->fileName(), rec, false);
    ASSERT_TRUE(other.ok());
    at(16, 0);
    EXPECT_FALSE(leave(3));
    noOutputs();
    // Released before the table is read back, so that the lock has no part in what rows() returns.
    other.release();
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].end, "  :  ");
}

// A change has to close the old booking before it appends the new one. In the other order a
// refused close would leave the user with two open bookings.
TEST_F(EngineLocks, ChangeWithTheBookingLockedElsewhere) {
    const int64_t rec = book(7, today(), "08:00", "", 4712);
    test::LockHolder other(dbe::workspace().findAlias("ZE")->fileName(), rec, false);
    ASSERT_TRUE(other.ok());
    at(10, 0);
    EXPECT_FALSE(arrive());
    noOutputs();
    other.release();
    const auto r = rows();
    ASSERT_EQ(r.size(), 1u) << "no second open booking";
    EXPECT_EQ(r[0].end, "  :  ");
}

// The split starts by closing yesterday's booking at 24:00. When that is refused, today's part
// must not be written either, or the shift would run on in two rows with the first still open.
TEST_F(EngineLocks, MidnightCloseRefused) {
    const int64_t rec = book(7, yesterday(), "22:00", "", 4712);
    test::LockHolder other(dbe::workspace().findAlias("ZE")->fileName(), rec, false);
    ASSERT_TRUE(other.ok());
    at(5, 0);
    test::Boxes boxes;
    EXPECT_FALSE(leave(3));
    noOutputs();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, test::qtext(llr("STECHU1DT_I")));
    other.release();
    const auto r = rows();
    ASSERT_EQ(r.size(), 1u) << "no continuation";
    EXPECT_EQ(r[0].end, "  :  ");
}

TEST_F(EngineLocks, AppendBlocked) {
    // This booking is already closed, so the arrival at 10:00 has nothing to close and goes
    // straight to the append, the one step that is blocked here.
    book(7, today(), "07:00", "07:30", 4712);
    test::LockHolder other(dbe::workspace().findAlias("ZE")->fileName(), 1, true);
    ASSERT_TRUE(other.ok());
    at(10, 0);
    test::Boxes boxes;
    EXPECT_FALSE(arrive());
    noOutputs();
    other.release();
    // Only the prepared booking is left; the refused append leaves no half-written row behind.
    EXPECT_EQ(rows().size(), 1u);
}

}  // namespace
}  // namespace pyx

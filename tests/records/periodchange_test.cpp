// The period change over the real working-period opener and real year files:
// a past year, a missing one, and the way back after a failed change.

#include "platform/lang/lang.h"
#include "records/periods.h"
#include "records/sysparam.h"
#include "records/yearfiles.h"
#include "support/lock_holder.h"
#include "tables/state_env.h"

namespace pyx::sttest {
namespace {

// Drives PeriWechsel as a user would: each test queues the dates to enter, runs the change, then
// checks the period globals, the table files in work areas 3 to 5 and the counters. The fixture
// replaces the date dialog, the main refresh, the menu rebuild and the year-file dialogs with
// lambdas that count calls. SetUp first creates the tables of 2023 and then opens today's period,
// so each test starts in 2024 with one past year on disk.
class RealPeriodChange : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        xz_ARZR = 1;
        ASSERT_TRUE(lang::loadLibrary("ZELng_DE.DLL"));
        lang::setCurrentLibrary("ZELng_DE.DLL");
        records::registerProgramState();
        records::setYearFileDialogs({[this](gui::XbpWindow*, const std::string&, const std::string&) {
                                         ++questions;
                                         return false;
                                     },
                                     [this](gui::XbpWindow*, const std::string&, const std::string&) { ++errors; },
                                     [this](gui::XbpWindow*, const std::string&, const std::string& text) {
                                         infos.push_back(text);
                                     }});
        OpenArgs past;
        past.cBase = "2023";
        past.lCreate = true;
        ASSERT_EQ(ZE_USE(true, past), TOR_CREATED);
        dbe::DBCLOSEALL();
        ASSERT_GT(AUFPYX(clock.day), 0);  // the start-up's opening of today's period
        PeriodChangeServices s;
        // Plays the date dialog: each call takes the next queued date and hands it back through
        // params. A used-up queue or an empty date returns false, which is a cancel, so a change
        // that asks again comes to an end. shown counts cancelled calls too.
        s.askDate = [this](xb::Value& params, const xb::Value&) {
            ++shown;
            if (answers.empty()) return false;
            xb::Date d = answers.front();
            answers.pop_front();
            if (d.empty()) return false;
            (*params.arr())[7] = xb::Value(d);
            return true;
        };
        s.refreshMain = [this] { ++refreshed; };
        s.rebuildMenu = [this] { ++menus; };
        setPeriodChangeServices(s);
    }
    void TearDown() override {
        // The installed lambdas capture this, so they have to go before the fixture does; a later
        // call would reach a destroyed object.
        setPeriodChangeServices({});
        setPeriodOpener({});
        records::setYearFileDialogs({});
        lang::unloadAll();
        StateTest::TearDown();
    }
    // Gives the bare file name without its directory. An area that is missing or has no table open
    // yields an empty string, so the comparison fails instead of following a null pointer.
    std::string fileIn(int area) {
        dbe::WorkArea* a = dbe::workspace().findArea(area);
        if (!a || !a->used()) return "";
        return std::filesystem::path(a->fileName()).filename().string();
    }
    std::deque<xb::Date> answers;
    int shown = 0, refreshed = 0, menus = 0, questions = 0, errors = 0;
    std::vector<std::string> infos;
};

TEST_F(RealPeriodChange, APastYearOpensItsThreeTables) {
    // With xz_ARZR at 1 the period is the whole year, so 30 June 2023 has to give a start of 1
    // January 2023.
    answers = {ymd(2023, 6, 30)};
    PeriWechsel();
    EXPECT_EQ(PeriName, "2023");
    EXPECT_FALSE(AktPeri);
    EXPECT_EQ(PeriADat, ymd(2023, 1, 1));
    EXPECT_EQ(fileIn(3), "QVA2023.DBF");
    EXPECT_EQ(fileIn(4), "QVB2023.DBF");
    EXPECT_EQ(fileIn(5), "QVD2023.DBF");
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(shown, 1);
}

TEST_F(RealPeriodChange, AMissingPastYearFallsBackToTodaysPeriod) {
    answers = {ymd(2019, 5, 5)};
    PeriWechsel();
    // No file of that year: said plainly, no question whether to end.
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(infos, std::vector<std::string>{"Es gibt keine Tabellen der Periode 2019."});
    // The date is asked for once only: the missing year does not bring the dialog up again but
    // leads straight to the period of today.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(PeriName, "2024");
    EXPECT_TRUE(AktPeri);
    EXPECT_EQ(fileIn(3), "QVA2024.DBF");
    EXPECT_EQ(refreshed, 1);
}

TEST_F(RealPeriodChange, CancelAfterAFailedChangeRestoresThePastPeriodThatWasOpen) {
    answers = {ymd(2023, 2, 1)};
    PeriWechsel();
    ASSERT_EQ(fileIn(3), "QVA2023.DBF");
    // Clears what the first change counted, so the expectations below see the second PeriWechsel
    // alone.
    refreshed = menus = shown = 0;
    // Another workstation holds this year's bookings exclusively (a
    // maintenance run): the change to the current year fails.
    test::LockHolder other(dir + "QVA2024.DBF", test::LockHolder::Mode::Exclusive);
    ASSERT_TRUE(other.ok());
    // The first date meets the lock and fails, which brings the dialog up again; the empty second
    // date cancels. Hence shown is 2 below.
    answers = {ymd(2024, 3, 1), xb::Date{}};
    PeriWechsel();
    other.release();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(PeriName, "2023");
    EXPECT_FALSE(AktPeri);
    EXPECT_EQ(PeriADat, ymd(2023, 1, 1));
    EXPECT_EQ(fileIn(3), "QVA2023.DBF");
    EXPECT_EQ(fileIn(4), "QVB2023.DBF");
    EXPECT_EQ(fileIn(5), "QVD2023.DBF");
    // The failed attempt and the way back together cause one refresh and one menu rebuild, not one
    // for each attempt.
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(menus, 1);
}

}  // namespace
}  // namespace pyx::sttest

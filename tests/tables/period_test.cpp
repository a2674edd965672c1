// The period change: the proposal, the retries of a failed open and the way
// back after a cancel, over real time-booking files.
#include "tables/period.h"

#include "tables/state_env.h"

namespace pyx::sttest {
namespace {

class PeriodChange : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        // A global that sets how far back the proposal lies. TearDown puts 1 back because one test
        // changes it.
        xz_ARZR = 1;
        // Time-booking files of 2023 and 2024 exist; other years do not.
        for (const char* y : {"2023", "2024"}) {
            OpenArgs a;
            a.cBase = y;
            a.lCreate = true;
            ASSERT_EQ(ZE_USE(true, a), TOR_CREATED);
        }
        dbe::DBCLOSEALL();
        openPeriod(clock.day);  // the start-up's opening of today's period
        // Drops the start-up's entry, so the log holds only what the test itself causes.
        opened.clear();
        PeriodChangeServices s;
        s.askDate = [this](xb::Value& params, const xb::Value& captions) {
            // Copied before an answer is written into element 7, so the log keeps the date that
            // was proposed.
            shownParams.push_back(*params.arr());
            shownCaptions = captions;
            // A dialog nobody queued an answer for counts as cancelled, which also ends the retry
            // loop.
            if (answers.empty()) return false;
            xb::Date d = answers.front();
            answers.pop_front();
            if (d.empty()) return false;  // cancel
            (*params.arr())[7] = xb::Value(d);
            return true;
        };
        s.openPeriod = [this](xb::Date d) { return openPeriod(d); };
        s.refreshMain = [this] { ++refreshed; };
        s.rebuildMenu = [this] { ++menus; };
        // Taking the focus returns the function that gives it back; equal counters mean it was
        // returned.
        s.holdFocus = [this] {
            ++focusTaken;
            return std::function<void()>([this] { ++focusGiven; });
        };
        setPeriodChangeServices(s);
    }
    void TearDown() override {
        // The lambdas hold this fixture's address, so they must go before it does.
        setPeriodChangeServices({});
        xz_ARZR = 1;
        StateTest::TearDown();
    }

    // A stand-in for the working period's opener: the year's time bookings
    // into their area, created only for the current year.
    double openPeriod(xb::Date d) {
        // Logged before the open, so failed attempts are in the list too. The period globals are
        // also set first and keep the new year when the open fails.
        opened.push_back(d);
        const int y = xb::dateYear(d);
        PeriName = std::to_string(y);
        PeriADat = ymd(y, 1, 1);
        PeriEDat = ymd(y, 12, 31);
        AktPeri = y == xb::dateYear(clock.day);
        OpenArgs a;
        a.cBase = PeriName;
        // Only the current year may be created; that is why 2019 serves as the year that fails.
        a.lCreate = AktPeri;
        const int r = ZE_USE(true, a);
        return r < 1 ? XX_USERR(-3, r) : r;
    }
    std::string openBookings() {
        // Looks into area 3, where ZE opens by default, and answers "" when nothing is open there.
        dbe::WorkArea* ze = dbe::workspace().findArea(3);
        if (!ze || !ze->used()) return "";
        return std::filesystem::path(ze->fileName()).filename().string();
    }

    std::deque<xb::Date> answers;  // empty date: Cancel
    std::vector<xb::Array> shownParams;
    xb::Value shownCaptions;
    std::vector<xb::Date> opened;
    int refreshed = 0, menus = 0, focusTaken = 0, focusGiven = 0;
};

struct ProposalCase {
    int kind;
    bool currentOpen;
    int daysBack;
};
// Kinds 1, 2 and 3 go back 365, 90 and 30 days, but only while the current period is open. Kinds 0
// and 4 propose today.
const ProposalCase kProposals[] = {
    {1, true, 365}, {2, true, 90}, {3, true, 30}, {0, true, 0}, {4, true, 0},
    {1, false, 0},  {2, false, 0}, {3, false, 0},
};

// No answers are queued, so each pass is one cancelled dialog and leaves nothing for the next case
// to undo.
TEST_F(PeriodChange, TheProposalLiesOnePeriodBackWhileTheCurrentOneIsOpen) {
    for (const ProposalCase& c : kProposals) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.currentOpen);
        xz_ARZR = c.kind;
        AktPeri = c.currentOpen;
        shownParams.clear();
        PeriWechsel();
        ASSERT_EQ(shownParams.size(), 1u);
        EXPECT_EQ(shownParams[0][7].date(), xb::addDays(clock.day, -c.daysBack));
    }
}

// Element 7 is the date itself; 9 and 10 are its lower and upper limits.
TEST_F(PeriodChange, TheDialogGetsOneDateBetween1980AndToday) {
    PeriWechsel();
    ASSERT_EQ(shownParams.size(), 1u);
    const xb::Array& p = shownParams[0];
    ASSERT_EQ(p.size(), 16u);
    EXPECT_EQ(p[0].num(), 0);
    EXPECT_EQ(p[2].str(), ".t.");
    EXPECT_EQ(p[3].num(), 0);
    EXPECT_EQ(p[5].str(), ".t.");
    EXPECT_EQ(p[6].num(), 1);
    EXPECT_TRUE(p[8].isNil());
    EXPECT_EQ(p[9].date(), ymd(1980, 1, 1));
    EXPECT_EQ(p[10].date(), clock.day);
    ASSERT_TRUE(shownCaptions.isArray());
    ASSERT_EQ(shownCaptions.arr()->size(), 5u);
    EXPECT_EQ((*shownCaptions.arr())[0].str(), "n/v");
}

// No open was tried, so there is nothing to restore or refresh, yet the focus must still be given
// back.
TEST_F(PeriodChange, CancelAtOnceChangesNothing) {
    PeriWechsel();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(refreshed, 0);
    EXPECT_EQ(menus, 0);
    EXPECT_EQ(openBookings(), "QVA2024.DBF");
    EXPECT_EQ(focusTaken, 1);
    EXPECT_EQ(focusGiven, 1);
}

TEST_F(PeriodChange, APastPeriodIsOpenedAndTheMainWindowFollows) {
    answers = {ymd(2023, 6, 30)};
    PeriWechsel();
    EXPECT_EQ(opened, std::vector<xb::Date>{ymd(2023, 6, 30)});
    EXPECT_EQ(openBookings(), "QVA2023.DBF");
    EXPECT_EQ(PeriName, "2023");
    EXPECT_FALSE(AktPeri);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(shownParams.size(), 1u);
    EXPECT_EQ(focusGiven, 1);
    // Back to the current period: the proposal is today again.
    answers = {clock.day};
    shownParams.clear();
    PeriWechsel();
    EXPECT_EQ(shownParams[0][7].date(), clock.day);
    EXPECT_TRUE(AktPeri);
    EXPECT_EQ(openBookings(), "QVA2024.DBF");
}

// 2019 has no file and is not created, so the dialog returns with that date in place of the
// computed proposal. Only the successful open refreshes the window.
TEST_F(PeriodChange, AFailedOpenShowsTheDialogAgainWithTheChosenDate) {
    answers = {ymd(2019, 5, 5), ymd(2023, 1, 9)};
    PeriWechsel();
    ASSERT_EQ(shownParams.size(), 2u);
    EXPECT_EQ(shownParams[1][7].date(), ymd(2019, 5, 5));
    EXPECT_EQ(opened, (std::vector<xb::Date>{ymd(2019, 5, 5), ymd(2023, 1, 9)}));
    EXPECT_EQ(openBookings(), "QVA2023.DBF");
    EXPECT_EQ(refreshed, 1);
}

// The way back is itself an open, the second in the log, and is followed by one refresh. Only its
// year is compared, as any day of the period would do.
TEST_F(PeriodChange, CancelAfterAFailedOpenReopensThePeriodThatWasOpen) {
    answers = {ymd(2019, 5, 5), xb::Date{}};
    PeriWechsel();
    // The failed attempt had already emptied the bookings' area.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(xb::dateYear(opened[1]), 2024);
    EXPECT_EQ(openBookings(), "QVA2024.DBF");
    EXPECT_EQ(PeriName, "2024");
    EXPECT_TRUE(AktPeri);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(focusGiven, 1);
}

// Starts from 2023, so a way back that simply opened today's period would be caught.
TEST_F(PeriodChange, CancelAfterAFailedOpenReopensAPastPeriodThatWasOpen) {
    openPeriod(ymd(2023, 8, 1));
    opened.clear();
    answers = {ymd(2019, 5, 5), xb::Date{}};
    PeriWechsel();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(xb::dateYear(opened[1]), 2023);
    EXPECT_EQ(openBookings(), "QVA2023.DBF");
    EXPECT_EQ(PeriName, "2023");
    EXPECT_FALSE(AktPeri);
}

// PERIWEOK is a single attempt without a way back: the area stays empty and PeriName keeps the
// failed year. Reopening is left to PeriWechsel.
TEST_F(PeriodChange, AFailedOpenAloneLeavesTheBookingsAreaEmpty) {
    EXPECT_FALSE(PERIWEOK(ymd(2019, 5, 5)));
    EXPECT_EQ(openBookings(), "");
    EXPECT_EQ(PeriName, "2019");
    EXPECT_EQ(refreshed, 0);
}

// With no opener set the answer must be false and not a silent success.
TEST_F(PeriodChange, WithoutAnOpenerNothingCountsAsApplied) {
    setPeriodChangeServices({});
    EXPECT_FALSE(PERIWEOK(ymd(2023, 1, 1)));
}

}  // namespace
}  // namespace pyx::sttest

// Allowed booking dates around today (the clock is the test's), the closing
// date, future dates and the working period; the workplace permission on a
// real UW table.
#include "app/bookingdates.h"

#include "rights_env.h"
#include "tables/groups.h"

namespace pyx::test {
namespace {

// Checks app::BuDtErl, app::DTIMZR and app::HWERLAUBT by their return value and by the exact
// refusal boxes they raise. The date tests first set the clock, the period variables and the digit
// of right 11, then pass a date with a closing date or work area, a message flag and a future
// flag. These settings are shared program state, so a login or public variable holds for the later
// steps of a test until it is set again. The workplace tests build a small UW table and also check
// that work areas and selection stay as they were. The expected texts are put together from the
// fixture's language library, so the two must change together.
constexpr const char* kLow = "Zugriff nicht erlaubt!";
constexpr const char* kLocked = "Zugriff derzeit gesperrt!";
constexpr const char* kFuture = "Nicht im Voraus!";
constexpr const char* kPeriod = "Nur aktuelle Periode!";
constexpr const char* kPlace = "Nicht an diesem Arbeitsplatz!";

// The working period is the calendar year 2024, around the fixture clock's 12 June 2024. It is set
// after the base set-up, which registers the table variables.
class BookingDates : public RightsTest {
protected:
    void SetUp() override {
        RightsTest::SetUp();
        xz_ARZR = 1;
        PeriName = "2024";
        PeriADat = ymd(2024, 1, 1);
        PeriEDat = ymd(2024, 12, 31);
        AktPeri = true;
    }
    xb::Date today() const { return clock.day; }
    // Reads the clock at each call, so the same n gives another date once a test has moved
    // clock.day. A negative n lies ahead: -1 on 12 June is 13 June.
    xb::Date daysAgo(int n) const { return xb::addDays(clock.day, -n); }
    // Replaces the whole login: user number 1 with every other right at 0. The system string from
    // the base set-up has level 3 throughout, so the given digit alone decides right 11.
    void withRight11(char level) { loginAs(rights("ANNA", {{11, level}}), 1); }
};

struct DateCase {
    const char* what;
    int daysBack;       // negative: in the future
    char r11;
    bool allowed;
    const char* box;    // shown with lMsg true; nullptr none
};

TEST_F(BookingDates, RightElevenReachesBackDayByDay) {
    // Wednesday 12 June 2024, xz_RAeTge 8: level 1 reaches seven days back.
    const DateCase cases[] = {
        {"today without right", 0, '0', true, nullptr},
        {"yesterday needs 1", 1, '0', false, kLow},
        {"yesterday", 1, '1', true, nullptr},
        {"seven days back", 7, '1', true, nullptr},
        {"eight days back needs 2", 8, '1', false, kLow},
        {"eight days back", 8, '2', true, nullptr},
        {"start of the period", 163, '2', true, nullptr},
        {"previous year", 164, '3', false, kPeriod},
        {"tomorrow", -1, '3', false, kFuture},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        withRight11(c.r11);
        const xb::Date d = daysAgo(c.daysBack);
        bool r = false;
        // The empty date means that no closing date applies, which leaves right 11, today and the
        // period to decide.
        auto shown = boxesOf([&] { r = app::BuDtErl(d, xb::Value(xb::Date{})); });
        EXPECT_EQ(r, c.allowed);
        if (c.box)
            EXPECT_EQ(shown, std::vector<std::string>{c.box});
        else
            EXPECT_TRUE(shown.empty());
        // The lambda assigns r again, so the next check is about the quiet call and not a leftover
        // of the first one.
        auto quiet = boxesOf([&] { r = app::BuDtErl(d, xb::Value(xb::Date{}), xb::Value(false)); });
        EXPECT_EQ(r, c.allowed);
        EXPECT_TRUE(quiet.empty());
    }
    // Ties the number in the table to the period's first day: in the leap year 2024, 12 June is
    // day 164, so 163 days back is 1 January.
    EXPECT_EQ(daysAgo(163), ymd(2024, 1, 1));
}

// Level 1 reaches one day less than the configured number. With 8 and 2 extra days the Monday
// limit is 10, so nine days back pass and ten do not.
TEST_F(BookingDates, OnMondaysTheExtraDaysAreAdded) {
    clock.day = ymd(2024, 6, 10);  // a Monday
    xb::setPublic("xz_RAeTgeMo", xb::Value(2));
    withRight11('1');
    EXPECT_TRUE(app::BuDtErl(daysAgo(9), xb::Value(xb::Date{}), xb::Value(false)));
    EXPECT_FALSE(app::BuDtErl(daysAgo(10), xb::Value(xb::Date{}), xb::Value(false)));
    clock.day = ymd(2024, 6, 11);  // Tuesday: no extra days
    EXPECT_FALSE(app::BuDtErl(daysAgo(8), xb::Value(xb::Date{}), xb::Value(false)));
    // The new limit takes effect at the next call: 3 allows two days back and refuses the third.
    xb::setPublic("xz_RAeTge", xb::Value(3));
    EXPECT_TRUE(app::BuDtErl(daysAgo(2), xb::Value(xb::Date{}), xb::Value(false)));
    EXPECT_FALSE(app::BuDtErl(daysAgo(3), xb::Value(xb::Date{}), xb::Value(false)));
}

TEST_F(BookingDates, OnOrBeforeTheClosingDateOnlyLevelThree) {
    // Anna's closing date is 11 June; Bert's row keeps the empty default.
    openUD({{.id = "ANNA", .nr = 1, .closing = daysAgo(1)}, {.id = "BERT", .nr = 2}});
    const int anna = onUser("ANNA");
    for (char level : {'1', '2', '3'}) {
        SCOPED_TRACE(level);
        withRight11(level);
        // Yesterday is the closing date: level 3 even though it is yesterday.
        EXPECT_EQ(app::BuDtErl(daysAgo(1), xb::Value(anna), xb::Value(false)), level == '3');
        // The closing date can also be passed directly instead of an area. Five days back is
        // within the seven that level 1 reaches, so levels 1 and 2 fail here because of the
        // closing date alone.
        EXPECT_EQ(app::BuDtErl(daysAgo(5), xb::Value(daysAgo(1)), xb::Value(false)), level == '3');
        // Today lies after it.
        EXPECT_TRUE(app::BuDtErl(today(), xb::Value(anna), xb::Value(false)));
    }
    // Bert has no closing date: it never applies.
    withRight11('1');
    // onUser moves the one UD area to Bert and the closing date comes from the record it stands
    // on, so the move must precede each check.
    EXPECT_TRUE(app::BuDtErl(daysAgo(1), xb::Value(onUser("BERT")), xb::Value(false)));
    // The locked right names the installation's lock.
    loginAs(rights("ANNA", {{11, '3'}}), 1);
    // Right 11 is 0 in the system string while Anna holds level 3, so the refusal must come from
    // the system side.
    systemRights(rights("////", {{11, '0'}}, '3'));
    auto shown = boxesOf([&] { EXPECT_FALSE(app::BuDtErl(daysAgo(1), xb::Value(onUser("ANNA")))); });
    EXPECT_EQ(shown, std::vector<std::string>{kLocked});
    // Today needs no level of right 11, so even the lock leaves it open.
    EXPECT_TRUE(app::BuDtErl(today(), xb::Value(onUser("BERT")), xb::Value(false)));
}

TEST_F(BookingDates, FutureDatesWhenAskedButOnlyInsideTheWorkingPeriod) {
    withRight11('0');
    // 12 July passes although right 11 is 0: with the future flag set, a later date inside the
    // period needs no level.
    EXPECT_TRUE(app::BuDtErl(xb::addDays(today(), 30), xb::Value(xb::Date{}), xb::Value(false), xb::Value(true)));
    EXPECT_TRUE(app::BuDtErl(ymd(2024, 12, 31), xb::Value(xb::Date{}), xb::Value(false), xb::Value(true)));
    // The next year's bookings would go to a file that is not open.
    auto shown = boxesOf([&] {
        EXPECT_FALSE(app::BuDtErl(ymd(2025, 1, 2), xb::Value(xb::Date{}), xb::Value(true), xb::Value(true)));
    });
    EXPECT_EQ(shown, std::vector<std::string>{kPeriod});
    // A non-logical future flag is false.
    shown = boxesOf([&] { EXPECT_FALSE(app::BuDtErl(xb::addDays(today(), 1), xb::Value(xb::Date{}), {}, xb::Value(1))); });
    // The message flag was left empty, which counts as true, hence the box.
    EXPECT_EQ(shown, std::vector<std::string>{kFuture});
    // The past still follows right 11 with the future flag.
    EXPECT_FALSE(app::BuDtErl(daysAgo(1), xb::Value(xb::Date{}), xb::Value(false), xb::Value(true)));
}

TEST_F(BookingDates, DateFieldsValidateByName) {
    openUD({{.id = "ANNA", .nr = 1}});
    const int anna = onUser("ANNA");
    withRight11('1');
    // The expressions find the area number and the date through these public variables, so both
    // must exist before the first evalText.
    xb::declarePublic("UD_", xb::Value(anna));
    xb::declarePublic("dTest", xb::Value(daysAgo(3)));
    EXPECT_TRUE(xb::evalText("BuDtErl(dTest, UD_, .f.)").logical());
    xb::setPublic("dTest", xb::Value(daysAgo(9)));
    EXPECT_FALSE(xb::evalText("budterl(dTest, UD_, .f.)").logical());
    xb::setPublic("dTest", xb::Value(xb::addDays(today(), 3)));
    EXPECT_TRUE(xb::evalText("BUDTERL(dTest, UD_, .f., .t.)").logical());
    // dTest is still three days ahead, so the call depends on AktPeri, true since SetUp, as its
    // future flag. The area is given by its alias here.
    EXPECT_TRUE(xb::evalText("BuDtErl(dTest, \"UD\", .f., AktPeri)").logical());
}

TEST_F(BookingDates, DTIMZRRefusesTheFutureAndOtherPeriods) {
    EXPECT_TRUE(app::DTIMZR(today(), true));
    // The first day of the period belongs to it. Nobody is logged in, so right 11 plays no part.
    EXPECT_TRUE(app::DTIMZR(ymd(2024, 1, 1), false));
    auto shown = boxesOf([&] {
        EXPECT_FALSE(app::DTIMZR(xb::addDays(today(), 1), true));
        EXPECT_FALSE(app::DTIMZR(ymd(2023, 12, 31), true));
        EXPECT_FALSE(app::DTIMZR(ymd(2023, 12, 31), false));
    });
    // Three refusals but two boxes, because the last call had its message flag off.
    EXPECT_EQ(shown, (std::vector<std::string>{kFuture, kPeriod}));
}

class Workplace : public RightsTest {
protected:
    void SetUp() override {
        RightsTest::SetUp();
        int area = 0;
        // UW_use hands back the number of the area it opened through nArea; the same number closes
        // it at the end, so each test starts with no area open.
        ASSERT_GT(UW_use(true, {.nArea = &area}), 0);
        for (const char* key : {"00A01", "00A02", "00B03"}) {
            dbe::DBAPPEND();
            dbe::fieldPut("A", xb::Value(key));
        }
        // The keys were appended in order to a new table, so record 2 is 00A02. It is locked
        // before the delete, and the commit precedes the unlock so that the mark is written while
        // the lock is held.
        dbe::DBGOTO(2);
        ASSERT_TRUE(dbe::RLOCK());
        dbe::DBDELETE();  // 00A on 02 was withdrawn
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        UW_use(false, {.nArea = area});
    }
    int openAreas() { return int(dbe::workspace().usedAreas().size()); }
};

TEST_F(Workplace, OnlyAStoredPairThatIsNotDeletedIsAllowed) {
    struct Case {
        const char* user;
        const char* pc;
        bool allowed;
    } cases[] = {
        {"00A", "01", true},  {"00A", "02", false},  // deleted
        {"00A", "03", false}, {"00B", "03", true},
        {"00B", "01", false}, {"00A", "", false},    // a code too short matches nothing
        {"00", "A01", true},                         // the key is the joined text
    };
    // An unused area is selected so that a call which leaves its own area selected is noticed
    // below.
    dbe::DBSELECTAREA(5);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.pc);
        bool r = false;
        auto shown = boxesOf([&] { r = app::HWERLAUBT(c.user, c.pc, true); });
        EXPECT_EQ(r, c.allowed);
        EXPECT_EQ(shown.size(), c.allowed ? 0u : 1u);
        if (!shown.empty()) EXPECT_EQ(shown[0], kPlace);
        // The two values differ only if the quiet call answers otherwise than the table says.
        EXPECT_FALSE(app::HWERLAUBT(c.user, c.pc, false) != c.allowed);
        // UW was opened for the call and closed again; the selection stays.
        EXPECT_EQ(openAreas(), 0);
        EXPECT_EQ(dbe::SELECT(), 5);
    }
}

TEST_F(Workplace, AnOpenAreaIsUsedAndLeftOpen) {
    int area = 0;
    ASSERT_GT(UW_use(true, {.nArea = &area}), 0);
    dbe::DBSELECTAREA(9);
    // With an area number as fourth argument the lookup runs in that open table, and the call must
    // neither close it nor change the selection.
    EXPECT_TRUE(app::HWERLAUBT("00A", "01", false, area));
    EXPECT_FALSE(app::HWERLAUBT("00A", "02", false, area));
    EXPECT_EQ(dbe::SELECT(), 9);
    ASSERT_NE(dbe::workspace().findArea(area), nullptr);
    EXPECT_TRUE(dbe::workspace().findArea(area)->used());
    // A call that opens its own UW meanwhile does not clash with it.
    EXPECT_TRUE(app::HWERLAUBT("00B", "03", false));
    EXPECT_TRUE(dbe::workspace().findArea(area)->used());
    // The count is back to one: the call without an area closed its own UW and not this one.
    EXPECT_EQ(openAreas(), 1);
}

}  // namespace
}  // namespace pyx::test

// The checks of one time booking without a window and without a box: the
// refusal each gives (check, text key, field) on the values typed, on a real
// ZE and BZ of 2025 where a check reads tables, and the first booking an
// employee without bookings gets.
#include "bookings/bookingrules.h"

#include "platform/xbase/rtl.h"
#include "tables/access.h"
#include "support/bookinglist_env.h"

namespace pyx {
namespace {

using test::ymd;

// Returns an optional, not a plain refusal, so that a named expectation can be compared directly
// with what the checks return, where nullopt stands for no objection.
std::optional<BookingRefusal> refusal(BookingCheck c, const char* key, BookingField f) {
    return BookingRefusal{c, key, f};
}

// Each typed text goes through bookingTimeText before the check, so a row tests the two together.
// An empty end is an open booking and passes, while an empty start is refused.
TEST(BookingRules, TimesAsTyped) {
    struct Case {
        const char* start;
        const char* end;
        std::optional<BookingRefusal> expected;
    };
    // The end is compared to the minute: 08:00 to 08:00 passes, 11:00 to 10:59 is refused. 24:00
    // is a valid end, but 25:00 is no valid start.
    const Case cases[] = {
        {"08:00", "09:00", std::nullopt},
        {"08:00", "08:00", std::nullopt},
        {"08:00", "     ", std::nullopt},  // open booking
        {"08:00", "", std::nullopt},
        {"08:00", "24:00", std::nullopt},
        {"", "09:00", refusal(BookingCheck::startTime, "", BookingField::start)},
        {"8 Uhr", "09:00", refusal(BookingCheck::startTime, "", BookingField::start)},
        {"25:00", "", refusal(BookingCheck::startTime, "", BookingField::start)},
        {"11:00", "10:00", refusal(BookingCheck::endBeforeStart, "BUENDZZKL", BookingField::end)},
        {"11:00", "10:59", refusal(BookingCheck::endBeforeStart, "BUENDZZKL", BookingField::end)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bookingTimesRefusal(bookingTimeText(c.start), bookingTimeText(c.end)), c.expected)
            << c.start << " - " << c.end;
}

// The day and time that count as now are arguments, so no clock is needed here. An open booking is
// judged by its start alone, one with an end also by that end: with now at 10:00, an end of 10:00
// passes and 10:01 does not.
TEST(BookingRules, NothingAfterNow) {
    const xb::Date today = ymd(2025, 3, 20);
    // The refusal points at the date field even when the day is today and only the time is too
    // late.
    const auto future = refusal(BookingCheck::future, "NIVORAUS_I", BookingField::date);
    struct Case {
        xb::Date day;
        const char* start;
        const char* end;
        std::optional<BookingRefusal> expected;
    };
    const Case cases[] = {
        {today, "08:00", "10:00", std::nullopt},          // ends at now
        {today, "09:00", "     ", std::nullopt},          // open, started before now
        {today, "09:00", "10:01", future},                // ends after now
        {today, "10:01", "     ", future},                // starts after now
        {today, "09:00", "24:00", future},
        {ymd(2025, 3, 19), "22:00", "24:00", std::nullopt},
        {ymd(2025, 3, 21), "08:00", "09:00", future},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bookingFutureRefusal(c.day, c.start, c.end, today, "10:00"), c.expected)
            << xb::dtos(c.day) << " " << c.start << " - " << c.end;
}

class BookingRulesOnTables : public test::ZeitBuTest {
protected:
    // Leaves ZE selected on order 1, because the overlap check and the kept-subject lookup take no
    // ZE area as an argument.
    void SetUp() override {
        ZeitBuTest::SetUp();
        openTables();
        cUKz = UCod(1);
        dbe::DBSELECTAREA("ZE");
        dbe::ordSetFocus(1);
    }
    std::string cUKz;
};

// Hour and minute are both padded to two digits, which gives the same HH:MM form that the future
// check takes as its now.
TEST_F(BookingRulesOnTables, NowByTheProgramClock) {
    clock.at(7, 5);
    EXPECT_EQ(bookingNow(), "07:05");
}

// The end of a booking is exclusive: against 10:00 to 12:00, a start at 11:00 overlaps, while one
// at 12:00 only touches and passes.
TEST_F(BookingRulesOnTables, OverlapIsARefusalOnTheStart) {
    const xb::Date d = ymd(2025, 3, 14);
    book(1, d, "10:00", "12:00");
    dbe::DBSELECTAREA("ZE");
    dbe::DBSEEK(xb::Value(cUKz));
    const auto overlap = refusal(BookingCheck::overlap, "BUUEBERSCH_I", BookingField::start);
    // The first argument joins user code and day code, so the same hours under the code of user 2
    // meet no booking.
    EXPECT_EQ(bookingOverlapRefusal(cUKz + DCOD(d), "11:00", "13:00", true), overlap);
    EXPECT_EQ(bookingOverlapRefusal(cUKz + DCOD(d), "12:00", "13:00", true), std::nullopt);
    EXPECT_EQ(bookingOverlapRefusal(UCod(2) + DCOD(d), "11:00", "13:00", true), std::nullopt)
        << "another employee's day";
}

// The typed name is matched without regard to case or outer blanks, but must be complete and
// unique. Refused and empty names both give number 0; only the returned refusal tells them apart.
TEST_F(BookingRulesOnTables, SubjectByItsName) {
    addSubject({44, "DOPPELT", 1, 0, 0});
    addSubject({45, "DOPPELT", 1, 0, 0});
    const xb::Value bz(area("BZ"));
    const auto unknown = refusal(BookingCheck::subjectUnknown, "BZBETREFFN_I", BookingField::subject);
    const auto locked = refusal(BookingCheck::subjectLocked, "IC_KEINZUGRIFF", BookingField::subject);
    struct Case {
        const char* typed;
        std::optional<BookingRefusal> expected;
        double nr;
    };
    const Case cases[] = {
        {"", std::nullopt, 0},
        {"   ", std::nullopt, 0},
        {"PROJEKT A", std::nullopt, 12345678},
        {" projekt b ", std::nullopt, 22},
        {"PROJEKT", unknown, 0},      // a prefix names none
        {"DOPPELT", unknown, 0},      // two of one name are no choice
        {"GESPERRT", locked, 0},      // status above the user's
    };
    for (const Case& c : cases) {
        const int before = dbe::SELECT();
        // -1 is no expected result, so a row that expects 0 also shows that the check wrote the
        // number itself.
        double nr = -1;
        EXPECT_EQ(bookingSubjectRefusal(c.typed, bz, nr), c.expected) << c.typed;
        EXPECT_EQ(nr, c.nr) << c.typed;
        EXPECT_EQ(dbe::SELECT(), before) << "the selected area is kept";
    }
}

// The lookup answers with the booking's own subject number only if the text names that subject.
// PROJEKT A exists too, but the booking holds 22, so it gives 0.
TEST_F(BookingRulesOnTables, AKeptSubjectIsTheBookingsOwnByName) {
    const int64_t rec = book(1, ymd(2025, 3, 14), "08:00", "09:00", 22);
    dbe::DBSELECTAREA("ZE");
    // The booking is not passed in, so it must be the current record of the selected area.
    dbe::DBGOTO(rec);
    const xb::Value bz(area("BZ"));
    EXPECT_EQ(bookingKeptSubject("projekt b", bz), 22);
    EXPECT_EQ(bookingKeptSubject("PROJEKT A", bz), 0);
    EXPECT_EQ(bookingKeptSubject("", bz), 0);
}

TEST_F(BookingRulesOnTables, FirstBookingOfAnEmployee) {
    EXPECT_EQ(firstBookingDay(), ymd(2025, 3, 20)) << "today in the current period";
    AktPeri = false;
    EXPECT_EQ(firstBookingDay(), ymd(2025, 12, 31)) << "the last day of another";
    // The flag is program-wide and is put back before the booking is created.
    AktPeri = true;
    dbe::WorkArea& ud = dbe::workspace().area(area("UD"));
    ud.goTo(emp1);
    dbe::DBSELECTAREA("ZE");
    ASSERT_TRUE(createFirstBooking(cUKz, area("UD"), ymd(2025, 3, 20)));
    EXPECT_EQ(liveBookings(), 1);
    const int64_t rec = dbe::LASTREC();
    // The key is user code, day code and two blanks in place of a start time: the first booking
    // has a day but no time yet.
    EXPECT_EQ(zeField(rec, "A"), cUKz + DCOD(ymd(2025, 3, 20)) + "  ");
    EXPECT_FALSE(dbe::workspace().area(area("ZE")).isLocked(rec)) << "committed and released";
}

}  // namespace
}  // namespace pyx

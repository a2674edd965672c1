// The checks of one time booking without a window and without a box: the
// refusal each gives (check, text key, field) on the values typed, on a real
// ZE and BZ of 2025 where a check reads tables (the overlap against the
// day's neighbours as well), and the first booking an employee without
// bookings gets.
#include "bookings/bookingrules.h"

#include "platform/xbase/rtl.h"
#include "support/booking_tables.h"
#include "tables/access.h"

namespace pyx {
namespace {

using test::ymd;

std::optional<BookingRefusal> refusal(BookingCheck c, const char* key, BookingField f) {
    return BookingRefusal{c, key, f};
}

TEST(BookingRules, TimesAsTyped) {
    struct Case {
        const char* start;
        const char* end;
        std::optional<BookingRefusal> expected;
    };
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

TEST(BookingRules, NothingAfterNow) {
    const xb::Date today = ymd(2025, 3, 20);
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

class BookingRulesOnTables : public test::BookingTables {
protected:
    void SetUp() override {
        BookingTables::SetUp();
        useListYear();
        openTables();
        cUKz = UCod(1);
        dbe::DBSELECTAREA("ZE");
        dbe::ordSetFocus(1);
    }
    // The overlap test as the save runs it, in the list's view of employee 1
    // (order 1, scoped to his code), on the record given (0: his latest
    // booking).
    bool overlapFree(bool neu, xb::Date day, const char* s, const char* e, int64_t onRec = 0) {
        dbe::DBSELECTAREA("ZE");
        dbe::ordSetFocus(1);
        dbe::DBSETSCOPE(dbe::SCOPE_BOTH, xb::Value(cUKz));
        dbe::DBSEEK(xb::Value(cUKz));
        if (onRec) dbe::DBGOTO(onRec);
        const int64_t before = dbe::RECNO();
        const bool ok = ANFENDZOK(cUKz + DCOD(day), s, e, neu);
        EXPECT_EQ(dbe::RECNO(), before) << "the test leaves the area where it stood";
        return ok;
    }
    std::string cUKz;
};

TEST_F(BookingRulesOnTables, NowByTheProgramClock) {
    clock.at(7, 5);
    EXPECT_EQ(bookingNow(), "07:05");
}

TEST_F(BookingRulesOnTables, OverlapIsARefusalOnTheStart) {
    const xb::Date d = ymd(2025, 3, 14);
    book(1, d, "10:00", "12:00");
    dbe::DBSELECTAREA("ZE");
    dbe::DBSEEK(xb::Value(cUKz));
    const auto overlap = refusal(BookingCheck::overlap, "BUUEBERSCH_I", BookingField::start);
    EXPECT_EQ(bookingOverlapRefusal(cUKz + DCOD(d), "11:00", "13:00", true), overlap);
    EXPECT_EQ(bookingOverlapRefusal(cUKz + DCOD(d), "12:00", "13:00", true), std::nullopt);
    EXPECT_EQ(bookingOverlapRefusal(UCod(2) + DCOD(d), "11:00", "13:00", true), std::nullopt)
        << "another employee's day";
}

TEST_F(BookingRulesOnTables, OverlapTestAgainstTheNeighboursOfTheDay) {
    const xb::Date d = ymd(2025, 3, 14);
    const int64_t x = book(1, d, "08:00", "10:00");
    const int64_t y = book(1, d, "10:00", "12:00");
    const int64_t z = book(1, d, "13:00", "14:00");
    book(2, d, "12:00", "13:00");                      // another employee's does not count
    book(1, ymd(2025, 3, 13), "20:00", "24:00");       // previous ends at midnight
    book(1, ymd(2025, 3, 12), "08:00", "");            // open previous
    struct Case {
        const char* what;
        bool neu;
        int64_t rec;
        xb::Date day;
        const char* s;
        const char* e;
        bool ok;
    };
    const Case cases[] = {
        {"start = end", true, 0, d, "12:30", "12:30", true},
        {"touching both ends", true, 0, d, "12:00", "13:00", true},
        {"new at another's start minute", true, 0, d, "10:00", "10:30", false},
        {"new inside the previous", true, 0, d, "11:00", "11:30", false},
        {"new ending past the next start", true, 0, d, "12:30", "13:30", false},
        {"new open, start inside the previous", true, 0, d, "09:00", "     ", false},
        {"new open after the last", true, 0, d, "14:00", "     ", true},
        {"change keeping start and end", false, y, d, "10:00", "12:00", true},
        {"change keeping start, end grows to a gap", false, y, d, "10:00", "12:30", true},
        {"change keeping start, end past next start", false, y, d, "10:00", "13:30", false},
        {"change moving start earlier into a gap", false, z, d, "12:00", "14:00", true},
        {"change start earlier, end past next start", false, x, d, "07:00", "10:30", false},
        {"change moving start later within itself", false, x, d, "09:00", "10:00", true},
        {"previous ends 24:00", true, 0, ymd(2025, 3, 13), "23:00", "23:30", false},
        {"before a 24:00 booking", true, 0, ymd(2025, 3, 13), "19:00", "20:00", true},
        {"open previous never overlaps", true, 0, ymd(2025, 3, 12), "09:00", "10:00", true},
        {"day without bookings", true, 0, ymd(2025, 3, 11), "08:00", "09:00", true},
    };
    for (const Case& c : cases) EXPECT_EQ(overlapFree(c.neu, c.day, c.s, c.e, c.rec), c.ok) << c.what;
}

TEST_F(BookingRulesOnTables, SubjectByItsName) {
    addSubject({44, "DOPPELT", 1, 0, 0});
    addSubject({45, "DOPPELT", 1, 0, 0});
    const xb::Value bz(area("BZ"));
    const auto unknown = refusal(BookingCheck::subjectUnknown, "BZBETREFFN_I", BookingField::subject);
    const auto locked = refusal(BookingCheck::subjectLocked, "IC_KEINZUGRIFF", BookingField::subject);
    // The dialogs' test of the user's rights refuses GESPERRT, its status
    // being above his (the booking save's tests show it); here a test that
    // refuses it too and notes the subject it was asked on.
    std::vector<double> asked;
    const SubjectBookable bookable = [&](int a) {
        const double nr = dbe::workspace().area(a).get("NR").num();
        asked.push_back(nr);
        return nr != 33;
    };
    constexpr double any = -1;
    struct Case {
        const char* typed;
        std::optional<BookingRefusal> expected;
        double nr;
        double askedOn;  // the subject the test was asked on (0: not asked)
    };
    const Case cases[] = {
        {"", std::nullopt, 0, 0},
        {"   ", std::nullopt, 0, 0},
        {"PROJEKT A", std::nullopt, 12345678, 12345678},
        {" projekt b ", std::nullopt, 22, 22},
        {"PROJEKT", unknown, 0, 0},      // a prefix names none
        {"DOPPELT", unknown, 0, any},    // two of one name are no choice
        {"GESPERRT", locked, 0, 33},     // the test refuses it
    };
    for (const Case& c : cases) {
        const int before = dbe::SELECT();
        double nr = -1;
        asked.clear();
        EXPECT_EQ(bookingSubjectRefusal(c.typed, bz, nr, bookable), c.expected) << c.typed;
        EXPECT_EQ(nr, c.nr) << c.typed;
        if (c.askedOn == 0) EXPECT_TRUE(asked.empty()) << c.typed;
        if (c.askedOn > 0) EXPECT_EQ(asked, std::vector<double>{c.askedOn}) << c.typed;
        EXPECT_EQ(dbe::SELECT(), before) << "the selected area is kept";
    }
}

TEST_F(BookingRulesOnTables, AKeptSubjectIsTheBookingsOwnByName) {
    const int64_t rec = book(1, ymd(2025, 3, 14), "08:00", "09:00", 22);
    dbe::DBSELECTAREA("ZE");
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
    AktPeri = true;
    dbe::WorkArea& ud = dbe::workspace().area(area("UD"));
    ud.goTo(emp1);
    dbe::DBSELECTAREA("ZE");
    ASSERT_TRUE(createFirstBooking(cUKz, area("UD"), ymd(2025, 3, 20)));
    EXPECT_EQ(liveBookings(), 1);
    const int64_t rec = dbe::LASTREC();
    EXPECT_EQ(zeField(rec, "A"), cUKz + DCOD(ymd(2025, 3, 20)) + "  ");
    EXPECT_FALSE(dbe::workspace().area(area("ZE")).isLocked(rec)) << "committed and released";
}

}  // namespace
}  // namespace pyx

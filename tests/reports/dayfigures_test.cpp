// Day figures of the week and of the month grid, computed on real booking,
// appointment and subject tables.
#include "reports_env.h"

#include "common/calendar.h"

namespace pyx::reports {
// GoogleTest finds this printer by argument-dependent lookup, so it must stay in the namespace of
// DayRow; a failed comparison then shows the fields as text.
inline void PrintTo(const DayRow& r, std::ostream* os) {
    *os << "{" << xb::dtos(r.day) << ", \"" << r.span << "\", \"" << r.prod << "\", \"" << r.unprod << "\", \""
        << r.brk << "\"}";
}
}  // namespace pyx::reports

namespace pyx {
namespace {

using reports::DayFigures;
using reports::DayRow;
using test::ymd;

class DayFigures_ : public test::ReportsTest {
protected:
    std::string anna = UCod(7);
    // Appointment names are expected filled with blanks to 48 characters, so a comparison with the
    // bare name would fail.
    static std::string bez(const std::string& name) {
        std::string s = name;
        s.resize(48, ' ');
        return s;
    }
};

TEST_F(DayFigures_, WeekRowsAndTotal) {
    bookSampleWeek();
    openSet();
    xb::Date d = ymd(2024, 5, 15);  // a Wednesday: moved to its Monday
    DayFigures rows;
    ASSERT_TRUE(reports::WODBER(anna, d, rows, set));
    EXPECT_EQ(d, ymd(2024, 5, 13));
    ASSERT_EQ(rows.size(), 8u);
    // Rows 0 to 6 run from Monday to Sunday, row 7 holds the totals. Tuesday's 07:30 to 16:15 is
    // 8:45; less the break of 1:00 this leaves 7:45, split into 4:45 productive and 3:00
    // unproductive. In the total, 17:15 + 3:00 = 20:15 against a target of 40:00 gives -19:45.
    // Breaks are not totalled.
    const std::vector<DayRow> want = {
        {ymd(2024, 5, 13), "08:00 - 17:00", "8:30", "", "0:30"},
        {ymd(2024, 5, 14), "07:30 - 16:15", "4:45", "3:00", "1:00"},
        {ymd(2024, 5, 15), "08:00 - --:--", "4:00", "", ""},
        {ymd(2024, 5, 16), bez("Urlaub"), "", "", ""},
        {ymd(2024, 5, 17), bez("Urlaub"), "", "", ""},
        {ymd(2024, 5, 18), "", "", "", ""},
        {ymd(2024, 5, 19), "", "", "", ""},
        {xb::Date{}, "-19:45", "17:15", "3:00", ""},
    };
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(rows[i].day, want[i].day);
        EXPECT_EQ(rows[i].span, want[i].span);
        EXPECT_EQ(rows[i].prod, want[i].prod);
        EXPECT_EQ(rows[i].unprod, want[i].unprod);
        EXPECT_EQ(rows[i].brk, want[i].brk);
    }
    EXPECT_EQ(dbe::SELECT(), set.ZE) << "the time bookings stay current";
}

TEST_F(DayFigures_, EmptyWeekAndEmptyDate) {
    bookSampleWeek();
    openSet();
    // A week without anything: false, the days empty, the target negated.
    xb::Date d = ymd(2024, 6, 5);
    DayFigures rows;
    EXPECT_FALSE(reports::WODBER(anna, d, rows, set));
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0], (DayRow{ymd(2024, 6, 3), "", "", "", ""}));
    EXPECT_EQ(rows[7], (DayRow{xb::Date{}, "-40:00", "0:00", "0:00", ""}));
    // An empty date: the week of the latest booking.
    xb::Date none{};
    ASSERT_TRUE(reports::WODBER(anna, none, rows, set));
    // The date comes back as the Monday of that week, not as the day of the booking.
    EXPECT_EQ(none, ymd(2024, 5, 13));
    // An empty date for a user without bookings: false, nothing touched.
    xb::Date still{};
    // The copy holds the rows of a filled week, so the comparison also fails if the refused call
    // clears them.
    DayFigures kept = rows;
    EXPECT_FALSE(reports::WODBER(UCod(8), still, rows, set));
    EXPECT_TRUE(still.empty());
    EXPECT_EQ(rows, kept);
}

TEST_F(DayFigures_, EmptyTargetGivesTheWeekTotal) {
    book(8, ymd(2024, 5, 13), "08:00", "10:15", test::kUnproductive);
    openSet("BERT");
    xb::Date d = ymd(2024, 5, 13);
    DayFigures rows;
    ASSERT_TRUE(reports::WODBER(UCod(8), d, rows, set));
    // With no target to subtract, the span column carries the plain sum of both kinds, 0:00 +
    // 2:15.
    EXPECT_EQ(rows[7], (DayRow{xb::Date{}, "2:15", "0:00", "2:15", ""}));
}

TEST_F(DayFigures_, DayEdgeCases) {
    const xb::Date mon = ymd(2024, 5, 20);
    // Only an open booking.
    book(7, mon, "09:00", "", test::kProductive);
    // An earlier booking left open between closed ones.
    book(7, ymd(2024, 5, 21), "08:00", "10:00", test::kProductive);
    // This open booking puts dashes at the end of the span although a later one closes at 12:00.
    // Only the closed bookings count, and the hour from 10:00 to 11:00 is not taken as a break.
    book(7, ymd(2024, 5, 21), "10:00", "", test::kProductive);
    book(7, ymd(2024, 5, 21), "11:00", "12:00", test::kUnproductive);
    // Adjacent bookings; a subject missing from the table is unproductive.
    book(7, ymd(2024, 5, 22), "08:00", "10:00", 77);
    // Starts at the minute the one before ends, so the break column stays empty instead of showing
    // 0:00.
    book(7, ymd(2024, 5, 22), "10:00", "11:30", test::kProductive);
    // Time bookings win over an appointment.
    book(7, ymd(2024, 5, 23), "08:00", "09:00", test::kProductive);
    // The appointment covers two days: Thursday shows its booking, Friday has none and shows the
    // appointment's name.
    appointment(7, ymd(2024, 5, 23), ymd(2024, 5, 24), test::kTraining);
    openSet();
    xb::Date d = mon;
    DayFigures rows;
    ASSERT_TRUE(reports::WODBER(anna, d, rows, set));
    EXPECT_EQ(rows[0], (DayRow{mon, "09:00 - --:--", "", "", ""}));
    EXPECT_EQ(rows[1], (DayRow{ymd(2024, 5, 21), "08:00 - --:--", "2:00", "1:00", ""}));
    EXPECT_EQ(rows[2], (DayRow{ymd(2024, 5, 22), "08:00 - 11:30", "1:30", "2:00", ""}));
    EXPECT_EQ(rows[3], (DayRow{ymd(2024, 5, 23), "08:00 - 09:00", "1:00", "", ""}));
    EXPECT_EQ(rows[4].span, bez("Schulung"));
}

TEST_F(DayFigures_, LongAppointmentCoversADayBeforeAShorterOne) {
    appointment(7, ymd(2024, 5, 1), ymd(2024, 5, 31), test::kHoliday);
    appointment(7, ymd(2024, 5, 10), ymd(2024, 5, 12), test::kTraining);
    // Another employee's appointment lies after Carl's key and is not his.
    appointment(8, ymd(2024, 5, 1), ymd(2024, 5, 31), test::kTraining);
    openSet();
    xb::Date d = ymd(2024, 5, 5);
    DayFigures rows;
    // Appointments alone, without a booking, make the result true. On 5 May only the long one
    // applies; on 10 and 12 May both do, and the one that starts later is shown.
    ASSERT_TRUE(reports::WODBER(anna, d, rows, set));
    EXPECT_EQ(rows[0].span, "") << "29 April";
    EXPECT_EQ(rows[6].span, bez("Urlaub")) << "5 May";
    d = ymd(2024, 5, 6);
    ASSERT_TRUE(reports::WODBER(anna, d, rows, set));
    EXPECT_EQ(rows[4].span, bez("Schulung")) << "10 May";
    EXPECT_EQ(rows[6].span, bez("Schulung")) << "12 May";
    d = ymd(2024, 5, 6);
    EXPECT_FALSE(reports::WODBER(UCod(9), d, rows, set));
    for (int i = 0; i < 7; ++i) EXPECT_EQ(rows[size_t(i)].span, "") << i;
}

TEST_F(DayFigures_, MonthGrids) {
    bookSampleWeek();
    openSet();
    struct Case {
        xb::Date first;
        int days;       // grid rows holding days
        xb::Date start; // row 1
    };
    // The months need five, four and six weeks. 1 May 2024 is a Wednesday, so its grid starts two
    // days earlier; February 2027 fills four weeks exactly; March 2025 starts on a Saturday, and
    // its 31st falls on the Monday of a sixth week.
    for (const Case& c : {Case{ymd(2024, 5, 1), 35, ymd(2024, 4, 29)}, Case{ymd(2027, 2, 1), 28, ymd(2027, 2, 1)},
                          Case{ymd(2025, 3, 1), 42, ymd(2025, 2, 24)}}) {
        SCOPED_TRACE(xb::dtos(c.first));
        xb::Date d = c.first;
        DayFigures rows;
        reports::MODBER(anna, d, rows, set);
        EXPECT_EQ(d, c.first) << "a given date is kept";
        // 42 grid rows plus the total row, however few weeks the month needs; unused rows stay
        // blank.
        ASSERT_EQ(rows.size(), 43u);
        for (int i = 0; i < c.days; ++i) EXPECT_EQ(rows[size_t(i)].day, xb::addDays(c.start, i)) << i + 1;
        for (int i = c.days; i < 42; ++i) EXPECT_EQ(rows[size_t(i)], (DayRow{})) << i + 1;
        EXPECT_EQ(rows[42].day, MOENDDAT(c.first));
    }
    xb::Date d = ymd(2024, 5, 1);
    DayFigures rows;
    ASSERT_TRUE(reports::MODBER(anna, d, rows, set));
    // Unlike the week's total row, this one carries the last day of the month and leaves the span
    // empty: no difference from a target is given.
    EXPECT_EQ(rows[42], (DayRow{ymd(2024, 5, 31), "", "17:15", "3:00", ""}));
    EXPECT_EQ(rows[14].span, "08:00 - 17:00") << "13 May";
}

TEST_F(DayFigures_, NeighbouringMonthDaysDoNotCount) {
    book(7, ymd(2024, 4, 30), "08:00", "12:00", test::kProductive);
    book(7, ymd(2024, 6, 1), "08:00", "09:00", test::kUnproductive);
    openSet();
    xb::Date d = ymd(2024, 5, 1);
    DayFigures rows;
    // Days of the adjoining months appear in the grid with their figures but count neither for the
    // result nor for the totals. The grid starts on 29 April, so row 1 is 30 April and row 33 is 1
    // June.
    EXPECT_FALSE(reports::MODBER(anna, d, rows, set));
    EXPECT_EQ(rows[1], (DayRow{ymd(2024, 4, 30), "08:00 - 12:00", "4:00", "", ""}));
    EXPECT_EQ(rows[33].span, "08:00 - 09:00") << "1 June is shown";
    EXPECT_EQ(rows[42], (DayRow{ymd(2024, 5, 31), "", "0:00", "0:00", ""}));
    // An empty date: the first of the month of the latest booking.
    xb::Date none{};
    // The booking of 1 June now lies inside the month, so the result turns true.
    ASSERT_TRUE(reports::MODBER(anna, none, rows, set));
    EXPECT_EQ(none, ymd(2024, 6, 1));
}

TEST_F(DayFigures_, UnknownUserFallsBackToTheLoggedInUser) {
    // Declared before openSet so that the message raised there is recorded.
    test::Boxes boxes;
    openSet("NOBODY");
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title.toStdString(), "Wochenbericht");
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Information);
    EXPECT_EQ(dbe::workspace().area(set.UD).get("ID").str().substr(0, 4), "ANNA");
    EXPECT_EQ(dbe::SELECT(), set.ZE);
    EXPECT_EQ(dbe::workspace().area(set.ZE).relationCount(), 1);
}

}  // namespace
}  // namespace pyx

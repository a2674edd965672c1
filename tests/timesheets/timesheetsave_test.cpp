// Saving pending timesheet lines into a real ZE of 2025: the overlap rule
// against the day's bookings and the lines written before in the same save,
// the packed fields read back, the rate change, what stays in the list, the
// messages, and the lines that are no lines or must never be booked.
#include <QMessageBox>

#include "timesheets/timesheetsave.h"
#include "timesheets_env.h"

namespace pyx {
namespace {

using test::Booked;
using test::ymd;

// Runs the save against the fixture's ZE and UD. `mon` lies before the rate change of 19 March and
// `wed` is the change day itself, so a line's day decides which of the two rates of EMP1 applies.
class StzSave : public test::TimesheetTest {
protected:
    void SetUp() override {
        TimesheetTest::SetUp();
        openAll();
    }
    // Goes straight to the saving step, past the message boxes that STZsave shows. The list is
    // changed in place: `lines` counts what was pending, `left` what could not be written.
    TimesheetSaveResult save(TimesheetList& l) { return stzSaveLines(l, area("ZE"), area("UD")); }
    const xb::Date mon = ymd(2025, 3, 17), wed = ymd(2025, 3, 19);
};

TEST_F(StzSave, OverlapRuleAgainstTheDaysBookings) {
    struct Case {
        const char *existFrom, *existTo, *from, *to;
        bool written;
    } cases[] = {
        {"12:00", "16:00", "08:00", "12:00", true},   // touches at its end
        {"08:00", "12:00", "12:00", "16:00", true},   // touches at its start
        {"08:00", "12:00", "10:00", "13:00", false},  // starts inside
        {"08:00", "12:00", "07:00", "09:00", false},  // ends inside
        {"08:00", "12:00", "07:00", "13:00", false},  // encloses it
        {"08:00", "12:00", "09:00", "10:00", false},  // lies inside it
        {"08:00", "", "09:00", "10:00", true},        // an open booking does not block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.existFrom) + "-" + c.existTo + " vs " + c.from + "-" + c.to);
        // All cases share one ZE, so a booking left from the case before would collide with the
        // next line.
        clearBookings();
        book(1, mon, c.existFrom, c.existTo, 22);
        book(1, ymd(2025, 3, 18), "06:00", "20:00", 22);  // another day never counts
        book(2, mon, "06:00", "20:00", 22);               // nor another employee
        TimesheetList l;
        l.lines = {line(1, mon, c.from, c.to)};
        const TimesheetSaveResult r = save(l);
        EXPECT_EQ(r.lines, 1);
        EXPECT_EQ(r.left, c.written ? 0 : 1);
        EXPECT_EQ(liveBookings(), c.written ? 4 : 3);
        // The list keeps one element even after its last line is written: `front()` is then the
        // element without a date, for which isLine() is false.
        EXPECT_EQ(l.lines.front().isLine(), !c.written);
    }
}

TEST_F(StzSave, WritesThePackedFieldsAndTheRateOfTheDay) {
    TimesheetList l;
    // The 18th is the last day of the old rate, the 19th the first of the new one, so the two
    // records must carry 40.00 and 45.50. The end 24:00 has to come back as 24:00, not as 00:00 of
    // the next day.
    l.lines = {line(1, ymd(2025, 3, 18), "08:00", "12:00", 12345678), line(1, wed, "13:00", "24:00")};
    EXPECT_EQ(save(l).left, 0);
    ASSERT_EQ(liveBookings(), 2);
    // A holds three characters for the user, four for the day and two for the start. B starts with
    // four for the subject and two for the end. bookings() cuts the fields at the same places.
    EXPECT_EQ(zeField(1, "A"), UCod(1) + DCOD(ymd(2025, 3, 18)) + *ZCOD("08:00"));
    EXPECT_EQ(zeField(1, "B"), CODBEZNR(12345678) + *ZCOD("12:00") + "   ") << "no booking info";
    EXPECT_EQ(zeField(1, "C"), "   ");
    EXPECT_EQ(zeField(1, "D"), CODSSATZ(40.0)) << "MK2 before the change date";
    EXPECT_EQ(zeField(2, "D"), CODSSATZ(45.5)) << "MK1 from the change date on";
    EXPECT_EQ(bookings()[1], (Booked{1, wed, "13:00", "24:00", 22, 45.5}));
    EXPECT_FALSE(dbe::workspace().area(area("ZE")).isLocked(2)) << "committed and unlocked";
}

TEST_F(StzSave, ALaterLineCollidesWithOneWrittenBeforeItInTheSameSave) {
    TimesheetList l;
    // The second line hits 08:00-12:00, just written, and is refused. The third overlaps the
    // second from 12:00 to 13:00 but is still booked, because only written bookings block; against
    // the first it merely touches at 12:00.
    l.lines = {line(1, mon, "08:00", "12:00"), line(1, mon, "11:00", "13:00"), line(1, mon, "12:00", "16:00")};
    const TimesheetSaveResult r = save(l);
    EXPECT_EQ(r.lines, 3);
    EXPECT_EQ(r.left, 1);
    ASSERT_EQ(l.count(), 1) << "only the line not written stays";
    EXPECT_EQ(l.lines[0].from, "11:00");
    EXPECT_EQ(liveBookings(), 2);
}

TEST_F(StzSave, TheWarningNamesTheLinesLeftAndAllWrittenReportsTheCount) {
    book(1, mon, "10:00", "11:00");
    TimesheetList l;
    // Around the booking 10:00-11:00 the first and last line only touch it, while 09:00-12:00
    // encloses it. One of three lines is therefore left, the two figures the warning must show.
    l.lines = {line(1, mon, "08:00", "10:00"), line(1, mon, "09:00", "12:00"), line(1, mon, "11:00", "12:00")};
    gui::test::BoxAnswerer boxes;
    EXPECT_FALSE(STZsave(l, nullptr, area("ZE"), area("UD"), nullptr));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, test::qtext(llr("ZEWRERSP_I") + "!"));
    EXPECT_EQ(boxes.seen[0].text, test::qtext(llr("STZVERBL") + " 1" + llr("IC_DSN") + " (3) " + llr("STZKONISPE")));
    EXPECT_EQ(l.row, 1);
    ASSERT_EQ(l.count(), 1);
    EXPECT_EQ(l.lines[0].from, "09:00");

    l.lines[0] = line(1, mon, "12:00", "13:00");
    EXPECT_TRUE(STZsave(l, nullptr, area("ZE"), area("UD"), nullptr));
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen[1].title, test::qtext(llr("BZSTFERTDT")));
    // One blank on each side of the figure, as the texts read.
    EXPECT_EQ(boxes.seen[1].text, test::qtext(llr("IC_ESWURDEN") + "1" + llr("IC_DSN") + llr("IC_DSGESPEICHERT")));
    EXPECT_EQ(boxes.seen[1].text.indexOf("  "), -1) << boxes.seen[1].text.toStdString();
    EXPECT_EQ(boxes.seen[0].text.indexOf("  "), -1) << boxes.seen[0].text.toStdString();
    EXPECT_EQ(liveBookings(), 4);
}

TEST_F(StzSave, AListWithoutLinesWritesAndShowsNothing) {
    TimesheetList l;  // the one element without a date
    gui::test::BoxAnswerer boxes;
    // False also comes back when there was nothing to save, so a caller cannot take it as proof
    // that lines were refused.
    EXPECT_FALSE(STZsave(l, nullptr, area("ZE"), area("UD"), nullptr));
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_EQ(liveBookings(), 0);
    EXPECT_EQ(l.count(), 1);
    // Elements without a date between lines are no lines either.
    l.lines = {TimesheetLine{}, line(1, mon, "08:00", "09:00"), TimesheetLine{}};
    const TimesheetSaveResult r = save(l);
    EXPECT_EQ(r.lines, 1);
    EXPECT_EQ(r.left, 0);
}

TEST_F(StzSave, LinesThatDoNotReadAreNotWritten) {
    TimesheetLine backwards = line(1, mon, "12:00", "08:00");
    TimesheetLine equal = line(1, mon, "08:00", "08:00");
    TimesheetLine noTime = line(1, mon, "8:00", "09:00");
    TimesheetLine noDate = line(1, mon, "08:00", "09:00");
    noDate.dateText = "Mo 45.13.25";
    TimesheetLine noUser = line(0, mon, "08:00", "09:00");
    TimesheetLine unknownUser = line(77, mon, "08:00", "09:00");
    TimesheetLine fraction = line(1.5, mon, "08:00", "09:00");
    TimesheetList l;
    // The seven bad lines still count as lines and stay in the list. The good one stands last,
    // which shows that a refused line does not end the save. User 1.5 must not be cut down to
    // employee 1, hence the check that the only booking belongs to employee 2.
    l.lines = {backwards, equal, noTime, noDate, noUser, unknownUser, fraction, line(2, mon, "08:00", "09:00")};
    const TimesheetSaveResult r = save(l);
    EXPECT_EQ(r.lines, 8);
    EXPECT_EQ(r.left, 7);
    ASSERT_EQ(bookings().size(), 1u);
    EXPECT_EQ(bookings()[0].user, 2);
}

TEST_F(StzSave, AUserNumberBeyondThreePlacesIsBookedForItsOwnUser) {
    const int64_t big = addUser("BIG", 1001, "Groß", "Nummer");
    (void)big;
    // The printed line has three places for the user number, so 1001 shows as asterisks and cannot
    // be read back from the text. The save has to take the number from the line itself, and UCod
    // still packs it into three characters.
    TimesheetLine l1 = line(1001, mon, "08:00", "09:00", 22, "Nummer Groß");
    EXPECT_EQ(l1.text().substr(110, 3), "***") << "the three places cannot name another user";
    std::string e, d, f, du, t, s, u, n;
    LIESSTZARDS({l1.text()}, 1, e, d, f, du, t, s, u, n);
    EXPECT_EQ(u, "***");
    TimesheetList l;
    l.lines = {l1};
    EXPECT_EQ(save(l).left, 0);
    ASSERT_EQ(bookings().size(), 1u);
    EXPECT_EQ(bookings()[0].user, 1001);
    EXPECT_EQ(zeField(1, "A").substr(0, 3), UCod(1001));
}

}  // namespace
}  // namespace pyx

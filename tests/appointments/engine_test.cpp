// The bulk writer of one user over a period on a real appointment file: the
// spans each repetition rule writes, in the order they are appended, with
// holidays of the user's region left out; the locks it leaves; the report's
// row filter; the time-booking range test.
#include "appointments/engine.h"

#include "appointments_env.h"
#include "platform/dbe/dbe.h"
#include "records/zebook.h"
#include "support/child_holder.h"

namespace pyx {
namespace {

using test::Span;
using test::ymd;

// Index 0 is Monday and index 6 is Sunday. In all these sets true means that the weekday is
// wanted.
constexpr std::array<bool, 7> kMoFr{true, true, true, true, true, false, false};
constexpr std::array<bool, 7> kSaSu{false, false, false, false, false, true, true};
constexpr std::array<bool, 7> kTu{false, true, false, false, false, false, false};
constexpr std::array<bool, 7> kFr{false, false, false, false, true, false, false};
constexpr std::array<bool, 7> kThFr{false, false, false, true, true, false, false};
constexpr std::array<bool, 7> kNone{};

// One call of the bulk writer and the spans it must append, in order. The meaning of x depends on
// kind: with kind 1 it is the step in weeks, with kind 2 the number of the weekday within the
// month. Kind 3 takes the last one in the month.
struct Case {
    const char* name;
    int kind, x;
    std::array<bool, 7> days;
    xb::Date first, last;
    std::vector<Span> expected;
};

class Generation : public test::AppointmentsTest {
protected:
    void SetUp() override {
        AppointmentsTest::SetUp();
        openTables();
    }
    // Positions UD on the user and selects SE before the call, since the writer appends to the
    // current area. The subject is fixed at 1. The result is the number of spans written.
    int run(const Case& c, bool lFtA = false, const char* user = "EMP1") {
        const int ud = onUser(user);
        dbe::DBSELECTAREA("SE");
        return SEVOR1U(ud, dbe::SELECT("FT"), c.first, c.last, 1, c.days, c.kind, c.x, lFtA);
    }
};

TEST_F(Generation, EachRuleWritesItsSpansInAppendOrder) {
    // The step counts calendar weeks: from Wednesday 5 June 2013 with x = 2 the short first week
    // gives 5 to 7 June, the week of the 10th is skipped, and 17 to 21 June follows. Adjoining
    // days merge across weeks, so all seven weekdays over two weeks give one span. From 10 January
    // the first Tuesday is the 15th, counted from the start day, while February gives the 5th.
    // January is the only month of that quarter with a fifth Tuesday.
    const std::vector<Case> cases = {
        {"every week", 1, 1, kMoFr, ymd(2013, 6, 3), ymd(2013, 6, 16),
         {{ymd(2013, 6, 3), ymd(2013, 6, 7)}, {ymd(2013, 6, 10), ymd(2013, 6, 14)}}},
        {"every second week from a Wednesday", 1, 2, kMoFr, ymd(2013, 6, 5), ymd(2013, 6, 30),
         {{ymd(2013, 6, 5), ymd(2013, 6, 7)}, {ymd(2013, 6, 17), ymd(2013, 6, 21)}}},
        {"every second weekend", 1, 2, kSaSu, ymd(2013, 6, 3), ymd(2013, 6, 30),
         {{ymd(2013, 6, 8), ymd(2013, 6, 9)}, {ymd(2013, 6, 22), ymd(2013, 6, 23)}}},
        {"the whole week in one span", 1, 1, {true, true, true, true, true, true, true}, ymd(2013, 6, 3),
         ymd(2013, 6, 16), {{ymd(2013, 6, 3), ymd(2013, 6, 16)}}},
        {"across a month end", 1, 1, kMoFr, ymd(2013, 10, 28), ymd(2013, 11, 3),
         {{ymd(2013, 10, 28), ymd(2013, 11, 1)}}},
        {"second Tuesday", 2, 2, kTu, ymd(2013, 1, 1), ymd(2013, 3, 31),
         {{ymd(2013, 1, 8), ymd(2013, 1, 8)}, {ymd(2013, 2, 12), ymd(2013, 2, 12)},
          {ymd(2013, 3, 12), ymd(2013, 3, 12)}}},
        {"fifth Tuesday", 2, 5, kTu, ymd(2013, 1, 1), ymd(2013, 3, 31), {{ymd(2013, 1, 29), ymd(2013, 1, 29)}}},
        {"first Tuesday from mid-month", 2, 1, kTu, ymd(2013, 1, 10), ymd(2013, 2, 28),
         {{ymd(2013, 1, 15), ymd(2013, 1, 15)}, {ymd(2013, 2, 5), ymd(2013, 2, 5)}}},
        {"December into January", 2, 1, kTu, ymd(2013, 12, 1), ymd(2014, 1, 31),
         {{ymd(2013, 12, 3), ymd(2013, 12, 3)}, {ymd(2014, 1, 7), ymd(2014, 1, 7)}}},
        {"last Friday, written backwards", 3, 1, kFr, ymd(2013, 1, 1), ymd(2013, 4, 30),
         {{ymd(2013, 4, 26), ymd(2013, 4, 26)}, {ymd(2013, 3, 29), ymd(2013, 3, 29)},
          {ymd(2013, 2, 22), ymd(2013, 2, 22)}, {ymd(2013, 1, 25), ymd(2013, 1, 25)}}},
        {"last Thursday and Friday of May", 3, 1, kThFr, ymd(2013, 5, 1), ymd(2013, 5, 31),
         {{ymd(2013, 5, 30), ymd(2013, 5, 31)}}},
        {"factor 0 counts as 1", 1, 0, kMoFr, ymd(2013, 6, 3), ymd(2013, 6, 16),
         {{ymd(2013, 6, 3), ymd(2013, 6, 7)}, {ymd(2013, 6, 10), ymd(2013, 6, 14)}}},
        {"factor -1 counts as 1", 1, -1, kMoFr, ymd(2013, 6, 3), ymd(2013, 6, 16),
         {{ymd(2013, 6, 3), ymd(2013, 6, 7)}, {ymd(2013, 6, 10), ymd(2013, 6, 14)}}},
        {"kind 4", 4, 1, kMoFr, ymd(2013, 6, 3), ymd(2013, 6, 16), {}},
        {"last day before first", 1, 1, kMoFr, ymd(2013, 6, 16), ymd(2013, 6, 3), {}},
        {"no weekday", 1, 1, kNone, ymd(2013, 6, 3), ymd(2013, 6, 16), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one file that keeps growing. The record count taken before the call
        // marks where the new spans begin.
        const int64_t before = dbe::workspace().area(dbe::SELECT("SE")).lastRec();
        // The returned count is compared as well, so a right list with a wrong count still fails.
        // The last three cases expect 0 and no record.
        EXPECT_EQ(run(c), int(c.expected.size()));
        std::vector<Span> all = spans(dbe::SELECT("SE"));
        // The offset works because no record is deleted in this test, so list positions and record
        // numbers run in step.
        std::vector<Span> added(all.begin() + before, all.end());
        EXPECT_EQ(added, c.expected);
    }
    // Every record carries the user, the subject and the writer's stamp.
    dbe::DBSELECTAREA("SE");
    // The loop left the area at its end, so a record has to be chosen before fields are read.
    // Record 1 comes from the first case.
    dbe::DBGOTO(1);
    EXPECT_EQ(TBuUsrCod(), UCod(1));
    EXPECT_EQ(TBUBEZNR(), 1);
    // 7 is ANNA, the logged-in user who wrote the record, not the user it was written for. The
    // date below is the day of the test clock.
    EXPECT_EQ(TBUPUSR(), 7);
    EXPECT_EQ(TBUPDAT(), ymd(2013, 6, 20));
}

TEST_F(Generation, HolidaysOfTheUsersRegionAreLeftOut) {
    const Case week{"", 1, 1, kMoFr, ymd(2013, 6, 3), ymd(2013, 6, 9), {}};
    // All three holidays are Wednesdays in different weeks. The first has no region and counts for
    // everyone, the second belongs to a region other than EMP1's, and the third to EMP1's own
    // region BY.
    addHoliday(ymd(2013, 6, 5), "");
    addHoliday(ymd(2013, 6, 12), "HE");
    addHoliday(ymd(2013, 6, 19), "BY");
    dbe::DBSELECTAREA("SE");
    // The holiday on 5 June cuts the week in two: 3 to 4 June and 6 to 7 June.
    EXPECT_EQ(run(week, true), 2);
    EXPECT_EQ(spans(dbe::SELECT("SE")),
              (std::vector<Span>{{ymd(2013, 6, 3), ymd(2013, 6, 4)}, {ymd(2013, 6, 6), ymd(2013, 6, 7)}}));
    // Another region's holiday is booked; the user's own is not.
    Case next = week;
    next.first = ymd(2013, 6, 10);
    next.last = ymd(2013, 6, 23);
    // The week of 12 June stays whole, and the week of 19 June is split into 17 to 18 and 20 to 21
    // June, which makes three spans.
    EXPECT_EQ(run(next, true), 3);
    const std::vector<Span> all = spans(dbe::SELECT("SE"));
    // The first two entries come from the run before and are skipped.
    EXPECT_EQ(std::vector<Span>(all.begin() + 2, all.end()),
              (std::vector<Span>{{ymd(2013, 6, 10), ymd(2013, 6, 14)},
                                 {ymd(2013, 6, 17), ymd(2013, 6, 18)},
                                 {ymd(2013, 6, 20), ymd(2013, 6, 21)}}));
    // Without leaving holidays out they are booked like any day.
    EXPECT_EQ(run(week, false), 1);
    EXPECT_EQ(spans(dbe::SELECT("SE")).back(), (Span{ymd(2013, 6, 3), ymd(2013, 6, 7)}));
}

TEST_F(Generation, TheNewRecordsAreFreeForAnotherProcessAfterTheCall) {
    const Case c{"", 1, 1, kMoFr, ymd(2013, 6, 3), ymd(2013, 6, 30), {}};
    // The four weeks from 3 to 30 June give one span each, so the records are numbers 1 to 4. The
    // count is asserted because the other process locks exactly these.
    ASSERT_EQ(run(c), 4);
    dbe::DBCOMMIT();
    // The path is built here and copied into the lambda, so the other process needs nothing from
    // the fixture.
    const std::string file = seFile();
    test::ChildHolder other([file] {
        // The file is opened shared and writable, as record locks need both another user's access
        // and write access.
        dbe::DBUSEAREA(true, "", file, "OTHER", true, false);
        if (dbe::NETERR()) return false;
        for (int64_t r = 1; r <= 4; ++r) {
            dbe::DBGOTO(r);
            // A lock left behind by the writer would make this fail and turn the result to false.
            if (!dbe::RLOCK()) return false;
        }
        return true;
    });
    EXPECT_TRUE(other.ok());
}

// Opens the tables a second way, through TBU_USE, which hands back the area numbers that the
// filter takes as arguments.
class RowFilter : public test::AppointmentsTest {
protected:
    void SetUp() override {
        AppointmentsTest::SetUp();
        openTables();
        int ud = 0, bz = 0;
        ASSERT_TRUE(TBU_USE(true, ud, bz, se));
        UD_ = ud;
        BZ_ = bz;
    }
    // Asks for EMP1 only, with the days in their coded form. The default criterion .t. accepts any
    // subject, so the dates alone decide.
    bool filter(xb::Date from, xb::Date to, const std::string& crit = ".t.") {
        return TBUGEFU(se, BZ_, UCod(1), DCOD(from), DCOD(to), crit);
    }
    int se = 0, UD_ = 0, BZ_ = 0;
};

TEST_F(RowFilter, ALongAppointmentEndingLaterIsFound) {
    appoint(1, ymd(2013, 5, 1), ymd(2013, 5, 10));
    appoint(1, ymd(2013, 5, 20), ymd(2013, 5, 25));
    // This one starts on the same day as the first but ends on 31 May. For 12 to 15 May the first
    // ends too early, the second starts too late and the fourth belongs to EMP2, so it is the only
    // match.
    const int64_t c = appoint(1, ymd(2013, 5, 1), ymd(2013, 5, 31), 2);
    appoint(2, ymd(2013, 5, 12), ymd(2013, 5, 15));
    EXPECT_TRUE(filter(ymd(2013, 5, 12), ymd(2013, 5, 15)));
    // The area is left on the record found, so a caller can read its fields straight away.
    EXPECT_EQ(dbe::workspace().area(se).recNo(), c);
    // The period's bounds belong to it.
    EXPECT_TRUE(filter(ymd(2013, 5, 10), ymd(2013, 5, 10)));
    EXPECT_TRUE(filter(ymd(2013, 5, 25), ymd(2013, 5, 25)));
    // The subject criterion decides among the overlapping ones.
    EXPECT_TRUE(filter(ymd(2013, 5, 12), ymd(2013, 5, 15), "NR == 2"));
    EXPECT_FALSE(filter(ymd(2013, 5, 12), ymd(2013, 5, 15), "NR == 1"));
    EXPECT_FALSE(filter(ymd(2013, 6, 1), ymd(2013, 6, 30)));
    // A criterion that cannot be evaluated passes nothing.
    EXPECT_FALSE(filter(ymd(2013, 5, 12), ymd(2013, 5, 15), "NOSUCHFIELD == 1"));
}

TEST_F(RowFilter, TimeBookingsInARangeAreFoundWhateverTheIndexDirection) {
    // openTables does not open the time bookings, so this test does it before booking.
    ASSERT_GT(ZE_USE(true, {.cBase = "2013", .lCreate = true}), 0);
    book(1, ymd(2013, 3, 4), "08:00", "12:00");
    book(1, ymd(2013, 3, 8), "08:00", "12:00");
    book(2, ymd(2013, 3, 6), "08:00", "12:00");
    struct R {
        double user;
        xb::Date from, to;
        bool found;
    };
    // Both bounds count: 4 March is found as first and as last day. From 5 to 7 March only user 2
    // has a booking, so user 1 gets false. A range whose end lies before its start, 8 to 4 March,
    // finds nothing even though both days are booked.
    for (const R& r : {R{1, ymd(2013, 3, 4), ymd(2013, 3, 5), true}, R{1, ymd(2013, 3, 1), ymd(2013, 3, 4), true},
                       R{1, ymd(2013, 3, 8), ymd(2013, 3, 9), true}, R{1, ymd(2013, 3, 5), ymd(2013, 3, 7), false},
                       R{1, ymd(2013, 3, 9), ymd(2013, 3, 31), false}, R{1, ymd(2013, 3, 1), ymd(2013, 3, 3), false},
                       R{1, ymd(2013, 3, 8), ymd(2013, 3, 4), false}, R{2, ymd(2013, 3, 6), ymd(2013, 3, 6), true}}) {
        SCOPED_TRACE(xb::dtoc(r.from) + " " + xb::dtoc(r.to));
        dbe::DBSELECTAREA("SE");
        EXPECT_EQ(EXZBUIZR(r.user, r.from, r.to), r.found);
        // The test must also leave SE selected, as a caller in the middle of its own work on SE
        // would otherwise go on in the wrong table.
        EXPECT_EQ(dbe::SELECT(), dbe::SELECT("SE"));
    }
}

}  // namespace
}  // namespace pyx

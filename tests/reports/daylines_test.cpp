// The day-line builder on real booking tables: exact lines and totals, open
// bookings, the line limit, and the call by name the clock engine makes.
#include "support/bookings_env.h"

#include "app/entries.h"
#include "common/texthelp.h"
#include "common/timecalc.h"
#include "platform/xbase/rtl.h"
#include "reports/daylines.h"
#include "reports/register.h"

namespace pyx::test {
namespace {

const std::string kName1 = xb::padr("Projektarbeit", 48);
const std::string kName2 = xb::padr("Verwaltung", 48);

// A line of a booking that is not the day's last, as the columns read.
std::string earlierLine(const std::string& start, const std::string& end, const std::string& name,
                        const std::string& dur, const std::string& pause) {
    // Start, end and the blanks around them take 15 characters, the name 48, duration and pause 7
    // each: 77 in all. The day's last line has no pause column and ends at 70.
    return start + " - " + end + "  " + name + xb::padl(dur, 7) + xb::padl(pause, 7);
}

class DayLinesTest : public BookingsTest {
protected:
    void SetUp() override {
        BookingsTest::SetUp();
        reports::registerFolder();
        openUD();
        // Only subjects 1 and 2 exist; the case with subject 123 depends on its absence.
        openBZ({{1, "Projektarbeit"}, {2, "Verwaltung"}});
        openZE();
    }
    struct Out {
        bool found = false;
        std::string dtCod, first, last, total = "0:00", pause = "0:00";
        std::vector<std::string> lines;
    };
    // Default arguments are built anew for each call, so runs do not share a line array. An empty
    // day goes in as an empty date code, and area 0 stands for no info texts.
    Out run(xb::Date day, xb::Value lines = xb::Value::array(), xb::Value biArea = xb::Value(0), double user = 7) {
        Out o;
        o.dtCod = day.empty() ? std::string() : DCOD(day);
        dbe::DBSELECTAREA("ZE");
        // ZE is made current with its first index, which delivers the bookings in time order
        // however they were appended.
        dbe::ordSetFocus(1);
        o.found = TGDBER(UCod(user), o.dtCod, lines, o.first, o.last, o.total, o.pause, xb::Value(dbe::SELECT("ZE")),
                         xb::Value(dbe::SELECT("BZ")), biArea);
        for (const auto& v : *lines.arr()) o.lines.push_back(v.str());
        return o;
    }
    const xb::Date day = ymd(2024, 6, 12);  // the clock's today
};

TEST_F(DayLinesTest, NoBookingLeavesTheLinesAndGivesEmptyTotals) {
    book(7, ymd(2024, 6, 11), "08:00", "12:00");
    book(8, day, "08:00", "12:00");
    // A line already in the array must survive a day without bookings. The two bookings above
    // miss, one by its date, the other by its user.
    xb::Value lines = xb::Value::array({xb::Value("keine Daten")});
    Out o = run(day, lines);
    EXPECT_FALSE(o.found);
    EXPECT_EQ(o.first, "  :  ");
    EXPECT_EQ(o.last, "  :  ");
    EXPECT_EQ(o.total, "0:00");
    EXPECT_EQ(o.pause, "0:00");
    EXPECT_EQ(o.lines, std::vector<std::string>{"keine Daten"});
    EXPECT_EQ(o.dtCod, DCOD(day));
}

TEST_F(DayLinesTest, ClosedBookingsGiveExactLinesPausesAndTotals) {
    struct Case {
        const char* what;
        std::vector<std::array<const char*, 3>> bookings;  // start, end, subject
        std::vector<std::string> lines;
        std::string total, pause, first, last;
    };
    // A pause is the next start minus this end: 12:30 - 12:00 gives 0:30, the overlap 12:30 -
    // 12:45 gives -0:15. Overlapping minutes count twice, 4:45 + 4:30 = 9:15. Bookings that meet
    // leave the pause column blank, while the pause total reads 0:00. A missing subject shows its
    // number right-aligned in ten places; those 16 characters are filled up to 48.
    const std::vector<Case> cases = {
        {"one booking",
         {{"08:00", "12:00", "1"}},
         {"08:00 - 12:00  " + kName1 + "   4:00"},
         "4:00", "0:00", "08:00", "12:00"},
        {"a pause",
         {{"08:00", "12:00", "1"}, {"12:30", "17:00", "2"}},
         {earlierLine("08:00", "12:00", kName1, "4:00", "0:30"), "12:30 - 17:00  " + kName2 + "   4:30"},
         "8:30", "0:30", "08:00", "17:00"},
        {"bookings that meet",
         {{"08:00", "12:00", "1"}, {"12:00", "13:00", "1"}},
         {earlierLine("08:00", "12:00", kName1, "4:00", ""), "12:00 - 13:00  " + kName1 + "   1:00"},
         "5:00", "0:00", "08:00", "13:00"},
        {"overlapping bookings",
         {{"08:00", "12:45", "1"}, {"12:30", "17:00", "1"}},
         {earlierLine("08:00", "12:45", kName1, "4:45", "-0:15"), "12:30 - 17:00  " + kName1 + "   4:30"},
         "9:15", "-0:15", "08:00", "17:00"},
        {"closed at midnight",
         {{"20:00", "24:00", "2"}},
         {"20:00 - 24:00  " + kName2 + "   4:00"},
         "4:00", "0:00", "20:00", "24:00"},
        {"a subject the table lacks",
         {{"09:00", "10:05", "123"}},
         {"09:00 - 10:05  ??? (       123)" + std::string(48 - 16, ' ') + "   1:05"},
         "1:05", "0:00", "09:00", "10:05"},
    };
    // Each case gets its own user, 21 to 26, and the foreign booking goes to that number plus 100,
    // so bookings of earlier cases cannot enter a later sum.
    double user = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++user;
        // Written in a shuffled order: the index puts them in time order.
        for (auto it = c.bookings.rbegin(); it != c.bookings.rend(); ++it)
            book(user, day, (*it)[0], (*it)[1], std::stod((*it)[2]));
        book(user, ymd(2024, 6, 11), "07:00", "18:00");  // another day does not count
        book(user + 100, day, "07:00", "18:00");         // nor another user
        Out o = run(day, xb::Value::array(), xb::Value(0), user);
        ASSERT_TRUE(o.found);
        EXPECT_EQ(o.lines, c.lines);
        for (size_t i = 0; i < o.lines.size(); ++i)
            EXPECT_EQ(o.lines[i].size(), i + 1 == o.lines.size() ? 70u : 77u) << i;
        EXPECT_EQ(o.total, c.total);
        EXPECT_EQ(o.pause, c.pause);
        EXPECT_EQ(o.first, c.first);
        EXPECT_EQ(o.last, c.last);
    }
}

TEST_F(DayLinesTest, OpenLastBookingRunsToNowOrShowsDashes) {
    clock.at(15, 20);
    book(7, day, "08:00", "12:00");
    book(7, day, "14:00", "");
    Out o = run(day);
    ASSERT_EQ(o.lines.size(), 2u);
    // The brackets take the place of two blanks, so the name still starts at the same column.
    // 14:00 to 15:20 gives 1:20, and with the 4:00 before it the total is 5:20.
    EXPECT_EQ(o.lines[1], "14:00 -(15:20) " + kName1 + "   1:20");
    EXPECT_EQ(o.lines[0], earlierLine("08:00", "12:00", kName1, "4:00", "2:00"));
    EXPECT_EQ(o.total, "5:20");
    EXPECT_EQ(o.last, "(15:20)");

    // Started after the clock's time: the end is the start, nothing counts.
    book(8, day, "16:00", "");
    // The clock still stands at 15:20; counting up to it would give -0:40.
    o = run(day, xb::Value::array(), xb::Value(0), 8);
    EXPECT_EQ(o.lines, std::vector<std::string>{"16:00 -(16:00) " + kName1 + "   0:00"});
    EXPECT_EQ(o.total, "0:00");

    // Open since an earlier day.
    book(9, ymd(2024, 6, 10), "22:00", "");
    o = run(ymd(2024, 6, 10), xb::Value::array(), xb::Value(0), 9);
    EXPECT_EQ(o.lines, std::vector<std::string>{"22:00 - --:--  " + kName1 + "  00:00"});
    // Two hour digits here, unlike the 0:00 of the booking that starts after the clock's time.
    EXPECT_EQ(o.total, "00:00");
    EXPECT_EQ(o.last, "--:--");
}

TEST_F(DayLinesTest, AnEarlierOpenBookingIsNotReadAsEndingAtMidnight) {
    // Another day: the open one shows dashes, counts nothing, has no pause.
    book(7, ymd(2024, 6, 10), "08:00", "");
    // Were the empty end above read as 00:00, that booking would count -8:00 and the gap to 12:00
    // would become a pause of twelve hours.
    book(7, ymd(2024, 6, 10), "12:00", "13:00");
    Out o = run(ymd(2024, 6, 10));
    ASSERT_EQ(o.lines.size(), 2u);
    EXPECT_EQ(o.lines[0], "08:00 - --:--  " + kName1 + "  00:00" + std::string(7, ' '));
    EXPECT_EQ(o.total, "1:00");
    EXPECT_EQ(o.pause, "0:00");

    // Today: the open one runs to the clock's time.
    clock.at(9, 30);
    book(7, day, "08:00", "");
    book(7, day, "12:00", "13:00");
    o = run(day);
    ASSERT_EQ(o.lines.size(), 2u);
    // The time counts up to 09:30, but the gap from there to 12:00 is no pause: the seven blanks
    // are the empty pause column.
    EXPECT_EQ(o.lines[0], "08:00 -(09:30) " + kName1 + "   1:30" + std::string(7, ' '));
    EXPECT_EQ(o.total, "2:30");
    EXPECT_EQ(o.pause, "0:00");
}

TEST_F(DayLinesTest, EmptyDateCodeBuildsTheLatestDayAndNamesIt) {
    book(7, ymd(2024, 6, 3), "08:00", "09:00");
    book(7, ymd(2024, 6, 5), "10:00", "11:30");
    book(8, ymd(2024, 6, 9), "10:00", "11:30");
    // The latest day is sought for user 7 alone; the later booking of user 8 does not count. The
    // empty code passed in comes back filled with the day found.
    Out o = run(xb::Date{});
    ASSERT_TRUE(o.found);
    EXPECT_EQ(o.dtCod, DCOD(ymd(2024, 6, 5)));
    EXPECT_EQ(o.lines, std::vector<std::string>{"10:00 - 11:30  " + kName1 + "   1:30"});
}

TEST_F(DayLinesTest, MoreThan150BookingsKeepTheEarliestLinesAndCountAll) {
    // Bookings of 3 minutes start every 5 minutes: 151 * 3 = 453 minutes is 7:33, and the 150 gaps
    // of 2 minutes make 5:00. The limit cuts lines, not sums: the last booking, 12:30 to 12:33,
    // still sets the end.
    for (int i = 0; i < 151; ++i) {
        const std::string s = DAMIN(i * 5), e = DAMIN(i * 5 + 3);
        book(7, day, ZFK(s).c_str(), ZFK(e).c_str());
    }
    Out o = run(day);
    ASSERT_EQ(o.lines.size(), 150u);
    EXPECT_EQ(o.lines.front().substr(0, 5), "00:00");
    EXPECT_EQ(o.lines.back().substr(0, 5), "12:25");  // booking 150; 12:30 dropped out
    // Full length, because the last line kept is not the day's last booking and so carries its
    // pause.
    EXPECT_EQ(o.lines.back().size(), 77u);
    EXPECT_EQ(o.total, "7:33");
    EXPECT_EQ(o.pause, "5:00");
    EXPECT_EQ(o.first, "00:00");
    EXPECT_EQ(o.last, "12:33");
}

TEST_F(DayLinesTest, InfoTextsFollowTheLinesWhenAnInfoAreaIsGiven) {
    dbe::DBCREATE(dir + "BIX.DBF", dbe::Structure{{"NR", 'C', 3, 0}, {"INFO", 'C', 255, 0}});
    dbe::DBUSEAREA(true, "", dir + "BIX.DBF", "BI", false, false);
    // This single record serves both bookings, so both lines end with its text, without the
    // trailing blanks.
    dbe::DBAPPEND();
    dbe::fieldPut("INFO", xb::Value("Kundentermin   "));
    dbe::DBCOMMIT();
    const int bi = dbe::SELECT();
    book(7, day, "08:00", "12:00");
    book(7, day, "13:00", "14:00");
    Out o = run(day, xb::Value::array(), xb::Value(bi));
    ASSERT_EQ(o.lines.size(), 2u);
    EXPECT_EQ(o.lines[0], earlierLine("08:00", "12:00", kName1, "4:00", "1:00") + "Kundentermin");
    // The day's last line has no pause, but the column is filled with blanks here so that the info
    // text starts at the same place in both lines.
    EXPECT_EQ(o.lines[1], "13:00 - 14:00  " + kName1 + "   1:00" + std::string(7, ' ') + "Kundentermin");
}

TEST_F(DayLinesTest, TheEntryWritesItsResultsIntoTheCallersArguments) {
    book(7, day, "08:00", "12:00");
    book(7, day, "12:30", "16:32");
    dbe::DBSELECTAREA("BZ");  // the engine names the ZE area; it need not select it
    app::EntryCall c;
    c.args = {xb::Value(UCod(7)), xb::Value(DCOD(day)), xb::Value::array(), xb::Value(""), xb::Value(""),
              xb::Value("0:00"), xb::Value("0:00"), xb::Value(dbe::SELECT("ZE")), xb::Value(dbe::SELECT("BZ")),
              xb::Value(0)};
    // This copy shares its array with the argument. Taken before the call, it shows that the lines
    // go into the caller's array and not into a new one.
    const xb::Value lines = c.args[2];
    EXPECT_TRUE(app::callEntry("TGDBER", c).logical());
    // 4:00 + 4:02; the total comes back through the argument that went in as 0:00.
    EXPECT_EQ(c.args[5].str(), "8:02");
    EXPECT_EQ(c.args[6].str(), "0:30");
    EXPECT_EQ(c.args[3].str(), "08:00");
    EXPECT_EQ(c.args[4].str(), "16:32");
    EXPECT_EQ(lines.arr()->size(), 2u);  // filled in place
    EXPECT_EQ(dbe::ALIAS(), "ZE");

    // The same by name from an expression, with the areas left out.
    xb::declarePrivate("aTL", xb::Value::array());
    xb::declarePrivate("cSum", xb::Value("0:00"));
    xb::declarePrivate("cPau", xb::Value("0:00"));
    xb::declarePrivate("cA", xb::Value(""));
    xb::declarePrivate("cE", xb::Value(""));
    xb::declarePrivate("cD", xb::Value(DCOD(day)));
    dbe::DBSELECTAREA("ZE");
    xb::Sandbox sb;
    // The variables passed with @ get results written back and are listed here as assignable; aTL
    // is not, since its array is filled in place.
    sb.assignable = {"cD", "cA", "cE", "cSum", "cPau"};
    EXPECT_TRUE(xb::evalText("TGDBER('" + UCod(7) + "', @cD, aTL, @cA, @cE, @cSum, @cPau)", sb).logical());
    xb::Value sum;
    ASSERT_TRUE(xb::getVariable("cSum", sum));
    EXPECT_EQ(sum.str(), "8:02");
}

}  // namespace
}  // namespace pyx::test

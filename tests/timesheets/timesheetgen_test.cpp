// Lines from the working-time model on real tables: the spans of a model
// day, a day passing midnight, the fitting around the day's bookings, open
// bookings, holidays and appointments, the run over employees and days with
// its closing-date cut and its cancel, and the parameter array per rights.
#include <QMessageBox>

#include "timesheets/timesheetgen.h"
#include "timesheets_env.h"

namespace pyx {
namespace {

using test::ymd;

// Three models cover the shapes of a day: 001 has a break, 002 runs through, and 003 passes
// midnight with its break after it. Employee 1 starts with 002, and a test that needs another
// model assigns it before generating. The day function works on the areas it is given, so the
// subject and the orders of ZE and SE are set here once.
class StzGen : public test::TimesheetTest {
protected:
    void SetUp() override {
        TimesheetTest::SetUp();
        openAll();
        openModelTables();
        weekModel("001", "08:00", "17:00", "12:00", "12:30");
        weekModel("002", "08:00", "17:00");
        weekModel("003", "22:00", "06:00", "02:00", "02:30");
        useModel(emp1, "002");
        dbe::workspace().area(area("BZ")).ordSetFocus(1);
        dbe::workspace().area(area("BZ")).seek(xb::Value(22.0), false);
        dbe::workspace().area(area("ZE")).ordSetFocus(1);
        dbe::workspace().area(area("SE")).ordSetFocus(1);
    }
    // The day for employee 1 (no holidays unless given).
    int day(TimesheetList& l, xb::Date d, LbFeiertag* hol = nullptr) {
        // Helpers such as useModel may leave UD elsewhere, so the employee is placed anew before
        // each day.
        dbe::workspace().area(area("UD")).goTo(emp1);
        // The switch for skipping holidays follows from the pointer: without a holiday list it is
        // off, and the day counts as an ordinary one.
        return TAGAUSMO(l, nullptr, d, area("UD"), area("BZ"), area("ZE"), area("SE"), area("MK"), area("MO"),
                        area("MP"), hol != nullptr, hol);
    }
    // Elements that are no lines are left out, so the empty first element of a fresh list does not
    // show. The day number is the first two characters of the formatted date, which relies on a
    // format that begins with the day.
    static std::vector<std::string> spans(const TimesheetList& l) {
        std::vector<std::string> out;
        for (const TimesheetLine& x : l.lines)
            if (x.isLine()) out.push_back(xb::dtoc(x.date()).substr(0, 2) + " " + x.from + "-" + x.to);
        return out;
    }
    const xb::Date mon = ymd(2025, 3, 17);
};

TEST_F(StzGen, TheSpansOfAModelDay) {
    TimesheetList l;
    useModel(emp1, "001");
    EXPECT_EQ(day(l, mon), 0);
    EXPECT_EQ(spans(l), (std::vector<std::string>{"17 08:00-12:00", "17 12:30-17:00"}));
    // Index 2 is the second span: generated lines are appended behind the empty element at index
    // 0. From 12:30 to 17:00 gives 4:30.
    EXPECT_EQ(l.lines[2].userNr, 1);
    EXPECT_EQ(l.lines[2].subjectNr, 22);
    EXPECT_EQ(l.lines[2].duration, " 4:30");
    TimesheetList sat;
    EXPECT_EQ(day(sat, ymd(2025, 3, 22)), 0);
    EXPECT_TRUE(spans(sat).empty()) << "a day that is no working day";
}

// Midnight cuts the span 22:00 to 06:00 into an end at 24:00 and a start at 00:00 with the next
// date. The break from 02:00 then cuts the second part again, which makes three lines.
TEST_F(StzGen, ADayPassingMidnightGoesOnTheNextDay) {
    TimesheetList l;
    useModel(emp1, "003");
    EXPECT_EQ(day(l, mon), 0);
    EXPECT_EQ(spans(l), (std::vector<std::string>{"17 22:00-24:00", "18 00:00-02:00", "18 02:30-06:00"}));
}

// Bookings that only touch the span, ending at 08:00 or starting at 17:00, take nothing from it.
// The last case books the later one first, so the result must not depend on the order of entry. A
// day booked over completely gives no lines but still returns 0.
TEST_F(StzGen, SpansFitAroundTheDaysBookings) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> booked;
        std::vector<std::string> lines;
    } cases[] = {
        {{{"10:00", "11:00"}, {"13:00", "14:00"}}, {"17 08:00-10:00", "17 11:00-13:00", "17 14:00-17:00"}},
        {{{"07:00", "09:00"}}, {"17 09:00-17:00"}},
        {{{"16:00", "18:00"}}, {"17 08:00-16:00"}},
        {{{"07:00", "18:00"}}, {}},
        {{{"17:00", "18:00"}, {"06:00", "08:00"}}, {"17 08:00-17:00"}},
    };
    for (const Case& c : cases) {
        clearBookings();
        for (auto [f, t] : c.booked) book(1, mon, f, t);
        // Another employee's booking over the whole day must leave the result unchanged.
        book(2, mon, "08:00", "17:00");
        TimesheetList l;
        EXPECT_EQ(day(l, mon), 0);
        EXPECT_EQ(spans(l), c.lines);
    }
}

TEST_F(StzGen, AnOpenBookingInTheSpanStopsTheDayWithAMessage) {
    // Has to exist before the calls, since it answers and records the message boxes that would
    // otherwise wait for a user.
    gui::test::BoxAnswerer boxes;
    book(1, mon, "06:00", "07:00");
    // The open booking starts at 05:00, behind the closed one from 06:00 to 07:00, so it is never
    // reached and the full span results.
    book(1, mon, "05:00", "");
    TimesheetList behind;
    EXPECT_EQ(day(behind, mon), 0) << "the scan ends at the closed booking before it";
    EXPECT_EQ(spans(behind), std::vector<std::string>{"17 08:00-17:00"});
    EXPECT_TRUE(boxes.seen.empty());
    const xb::Date tue = ymd(2025, 3, 18);
    // This open booking starts inside the span from 08:00 to 17:00, with no closed one in between,
    // so the day is given up with -1 and no part of it is kept.
    book(1, tue, "10:00", "");
    TimesheetList l;
    EXPECT_EQ(day(l, tue), -1);
    EXPECT_TRUE(spans(l).empty());
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_TRUE(boxes.seen[0].text.startsWith(test::qtext(llr("STZOFFBU"))));
}

// Monday is a holiday from 12:00 only: the morning span ends exactly there and stays whole, while
// the one from 12:30 falls away. Tuesday is a holiday all day and gives no lines, yet both days
// return 0.
TEST_F(StzGen, HolidaysDropOrCutTheSpans) {
    holiday(mon, "12:00");
    holiday(ymd(2025, 3, 18));
    LbFeiertag hol;
    hol.lade(area("FT"), mon, ymd(2025, 3, 21));
    TimesheetList l;
    useModel(emp1, "001");
    EXPECT_EQ(day(l, mon, &hol), 0);
    EXPECT_EQ(spans(l), std::vector<std::string>{"17 08:00-12:00"}) << "from 12:00 on the day is a holiday";
    TimesheetList whole;
    EXPECT_EQ(day(whole, ymd(2025, 3, 18), &hol), 0);
    EXPECT_TRUE(spans(whole).empty());
    TimesheetList ignored;
    EXPECT_EQ(day(ignored, ymd(2025, 3, 18)), 0);
    EXPECT_EQ(spans(ignored).size(), 2u) << "holidays not skipped are ordinary days";
}

// For employee 1 the appointment over all of March covers the 5th, while the one from the 14th to
// the 16th does not; one covering appointment is enough to stop the day with -1.
TEST_F(StzGen, AnyAppointmentCoveringTheDayStopsItNotOnlyTheFirstFound) {
    appointment(1, ymd(2025, 3, 1), ymd(2025, 3, 31));
    appointment(1, ymd(2025, 3, 14), ymd(2025, 3, 16));
    appointment(2, ymd(2025, 3, 5), ymd(2025, 3, 5));
    TimesheetList l;
    EXPECT_EQ(day(l, ymd(2025, 3, 5)), -1);
    EXPECT_TRUE(spans(l).empty());
    clearBookings();
    TimesheetList other;
    dbe::workspace().area(area("UD")).goTo(emp2);
    useModel(emp2, "002");
    // TAGAUSMO is called directly because day() would go back to emp1, so UD must stand on emp2
    // when the call is made.
    dbe::workspace().area(area("UD")).goTo(emp2);
    EXPECT_EQ(TAGAUSMO(other, nullptr, ymd(2025, 3, 4), area("UD"), area("BZ"), area("ZE"), area("SE"), area("MK"),
                       area("MO"), area("MP"), false, nullptr),
              0)
        << "another employee's appointment and one that ended before the day never stop it";
    EXPECT_EQ(spans(other).size(), 1u);
}

// A missing model has its own result, -2, apart from the -1 of a day stopped by a booking or an
// appointment.
TEST_F(StzGen, NoModelIsReportedAndTheDayGetsNoLines) {
    gui::test::BoxAnswerer boxes;
    useModel(emp1, "999");
    TimesheetList l;
    EXPECT_EQ(day(l, mon), -2);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, test::qtext(llr("STZMODNIGEF")));
}

// These tests go through stzGenerate, which loops over employees and days itself. It is handed
// only UD, BZ and ZE, so the model, appointment and holiday tables are closed beforehand and the
// run has to open its own.
class StzRun : public StzGen {
protected:
    // The level of right 11 is read at the moment of this call, so a test must set its rights
    // first. Mode 2 with the criterion ".T." takes all employees; tests for one employee pass mode
    // 1 and name him in the criterion.
    TimesheetGenerationParams params(xb::Date from, xb::Date to, int mode = 2) {
        TimesheetGenerationParams p;
        p.userMode = mode;
        p.criterion = ".T.";
        p.from = from;
        p.to = to;
        p.skipHolidays = false;
        p.right11 = app::RECHT(11);
        return p;
    }
    // Call it after the last record is added to these tables, since the helpers that fill them
    // need them open.
    void closeModelTables() {
        for (const char* a : {"MO", "MP", "MK", "SE", "FT"}) dbe::workspace().area(area(a)).close();
    }
};

// EMP2 is closed up to the 18th, so of the range from the 17th to the 19th only the 19th remains
// for him. The others keep all three days.
TEST_F(StzRun, ClosingDateCutsTheRangeAndNamesTheEmployee) {
    useModel(emp2, "002");
    useModel(2, "002");  // ANNA
    setField("UD", emp2, "ZASTDSTT", xb::Value(ymd(2025, 3, 18)));
    setRights({{6, '3'}, {8, '2'}, {11, '2'}, {41, '3'}, {42, '3'}, {48, '3'}});
    closeModelTables();
    TimesheetList l;
    std::string cut;
    ASSERT_TRUE(stzGenerate(l, nullptr, area("UD"), area("BZ"), area("ZE"), params(mon, ymd(2025, 3, 19)), {}, &cut));
    EXPECT_EQ(cut, "EMP2");
    std::map<int, std::vector<std::string>> days;
    for (const TimesheetLine& x : l.lines) days[int(x.userNr)].push_back(xb::dtoc(x.date()).substr(0, 2));
    EXPECT_EQ(days[2], std::vector<std::string>{"19"});
    EXPECT_EQ(days[1], (std::vector<std::string>{"17", "18", "19"}));
    EXPECT_EQ(days[7], (std::vector<std::string>{"17", "18", "19"}));
    EXPECT_EQ(xb::rtrim(l.lines[0].name), "Berg Anna") << "employees in name order";
    EXPECT_TRUE(l.lines.front().isLine()) << "the empty first element is gone";
}

TEST_F(StzRun, AnAssignedModelHoldsForItsDaysAndTheOwnModelAroundThem) {
    // The own model 002 (08:00-17:00); 001 with its break assigned Wednesday
    // to Thursday, the night model 003 on the next Monday alone.
    add("MK", {{"ID", xb::Value("EMP1")}, {"VON", xb::Value(ymd(2025, 3, 19))}, {"BIS", xb::Value(ymd(2025, 3, 20))},
               {"MNR", xb::Value("001")}, {"WVG", xb::Value(1)}});
    add("MK", {{"ID", xb::Value("EMP1")}, {"VON", xb::Value(ymd(2025, 3, 24))}, {"BIS", xb::Value(ymd(2025, 3, 24))},
               {"MNR", xb::Value("003")}, {"WVG", xb::Value(1)}});
    closeModelTables();
    TimesheetList l;
    // The range ends on the 25th so that the night from the 24th can be seen running into a day of
    // the own model: the 25th carries the rest of the night and then 08:00 to 17:00. The weekend
    // of the 22nd and 23rd gives no lines.
    TimesheetGenerationParams p = params(mon, ymd(2025, 3, 25), 1);
    p.criterion = "ID==\"EMP1\"";
    dbe::workspace().area(area("UD")).goTo(emp1);
    ASSERT_TRUE(stzGenerate(l, nullptr, area("UD"), area("BZ"), area("ZE"), p, {}));
    EXPECT_EQ(spans(l), (std::vector<std::string>{"17 08:00-17:00", "18 08:00-17:00", "19 08:00-12:00", "19 12:30-17:00",
                                                  "20 08:00-12:00", "20 12:30-17:00", "21 08:00-17:00", "24 22:00-24:00",
                                                  "25 00:00-02:00", "25 02:30-06:00", "25 08:00-17:00"}));
}

TEST_F(StzRun, CancelKeepsTheLinesMadeSoFar) {
    closeModelTables();
    TimesheetList l;
    int calls = 0;
    // A return of -1 cancels. It comes with the fourth call, when three days are done, and model
    // 002 gives one line a day, hence three lines. The count of calls staying at 4 shows that
    // nothing goes on after the cancel, and the run still returns true.
    auto progress = [&](const std::string&, double f) {
        EXPECT_GE(f, 0.0);
        EXPECT_LE(f, 1.0);
        return ++calls >= 4 ? -1 : 1;
    };
    TimesheetGenerationParams p = params(mon, ymd(2025, 3, 21), 1);
    p.criterion = "ID==\"EMP1\"";
    dbe::workspace().area(area("UD")).goTo(emp1);
    ASSERT_TRUE(stzGenerate(l, nullptr, area("UD"), area("BZ"), area("ZE"), p, progress));
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(l.count(), 3) << "the days done before the cancel";
}

// Right 41 chooses the mode: level 2 allows all employees, lower levels only the user's own ID.
// Right 11 sets the date limits: level 3 the whole period, level 2 from its start up to the 20th,
// level 1 the seven days before the 20th as well as that day, level 0 the 20th alone.
TEST_F(StzRun, TheParameterArrayFollowsTheRights) {
    struct Case {
        char r41, r11;
        double mode;
        xb::Date earliest, latest;
    } cases[] = {
        {'2', '3', 2, PeriADat, PeriEDat},
        {'1', '2', 1, PeriADat, ymd(2025, 3, 20)},
        {'0', '1', 1, ymd(2025, 3, 13), ymd(2025, 3, 20)},
        {'0', '0', 1, ymd(2025, 3, 20), ymd(2025, 3, 20)},
    };
    for (const Case& c : cases) {
        setRights({{41, c.r41}, {11, c.r11}});
        const xb::Value v = stzParamArray();
        // The size is asserted before the elements are read, because the highest index used below,
        // 18, needs all 19.
        ASSERT_EQ(v.arr()->size(), 19u);
        const xb::Array& a = *v.arr();
        EXPECT_EQ(a[0].num(), c.mode);
        EXPECT_EQ(a[2].str(), c.mode == 2 ? ".t." : "ID==\"ANNA\"");
        EXPECT_EQ(a[9].date(), c.earliest) << c.r11;
        EXPECT_EQ(a[10].date(), c.latest) << c.r11;
        EXPECT_EQ(a[6].num(), 2);
        EXPECT_EQ(a[18].logical(), true);
        EXPECT_EQ(a[15].str(), llr("IC_ERZEUGEN_TN"));
    }
}

}  // namespace
}  // namespace pyx

// Accounting periods: names, bounds, the working-period test and the month
// before a month period.
#include "records/periods.h"

#include "platform/xbase/functions.h"
#include "records/sysparam.h"
#include "tables/state_env.h"

namespace pyx::sttest {
namespace {

// Checks the period functions against tables of cases. EPERINAM names the period of a date and
// sets its bounds and the current flag as globals, DATIARZR tests a date against the working
// period, and VORPERIJM steps a month name back by one. xz_ARZR selects years (1), quarters (2) or
// months (3). Because all this works on program-wide variables, the fixture saves them before each
// test and puts them back afterwards, with a test clock deciding which period is current.
class Periods : public ::testing::Test {
protected:
    void SetUp() override {
        xb::setClock(&clock);
        // The list fills saved by position, so its order has to match the fields: kind, name, a,
        // e, akt.
        saved = {xz_ARZR, PeriName, PeriADat, PeriEDat, AktPeri};
    }
    void TearDown() override {
        xz_ARZR = saved.kind;
        PeriName = saved.name;
        PeriADat = saved.a;
        PeriEDat = saved.e;
        AktPeri = saved.akt;
        xEpoche = 1935;
        // The clock is a member of the fixture, so the global pointer to it is cleared before the
        // fixture is destroyed.
        xb::setClock(nullptr);
    }
    QuickClock clock;  // today: 15 March 2024
    struct {
        int kind;
        std::string name;
        xb::Date a, e;
        bool akt;
    } saved;
};

// Holds the input of one EPERINAM call, kind and date, and then the expected results. current
// tells whether the clock's today lies in the same period as date, not whether date is today.
struct PeriodCase {
    int kind;
    xb::Date date;
    const char* name;
    xb::Date first, last;
    bool current;
};
// Many dates sit on an edge: 31 March 2024 is still 24Q1 while 1 April is 24Q2. February ends on
// the 29th in 2024 and on the 28th in 2023, and January 2000 keeps its leading zeros as 0001.
const PeriodCase kPeriods[] = {
    {1, ymd(2024, 12, 31), "2024", ymd(2024, 1, 1), ymd(2024, 12, 31), true},
    {1, ymd(2023, 3, 15), "2023", ymd(2023, 1, 1), ymd(2023, 12, 31), false},
    {2, ymd(2024, 3, 31), "24Q1", ymd(2024, 1, 1), ymd(2024, 3, 31), true},
    {2, ymd(2024, 4, 1), "24Q2", ymd(2024, 4, 1), ymd(2024, 6, 30), false},
    {2, ymd(2024, 9, 30), "24Q3", ymd(2024, 7, 1), ymd(2024, 9, 30), false},
    {2, ymd(2024, 10, 1), "24Q4", ymd(2024, 10, 1), ymd(2024, 12, 31), false},
    {2, ymd(2024, 1, 15), "24Q1", ymd(2024, 1, 1), ymd(2024, 3, 31), true},
    {2, ymd(2023, 2, 1), "23Q1", ymd(2023, 1, 1), ymd(2023, 3, 31), false},  // same quarter, last year
    {3, ymd(2024, 2, 10), "2402", ymd(2024, 2, 1), ymd(2024, 2, 29), false},
    {3, ymd(2023, 2, 10), "2302", ymd(2023, 2, 1), ymd(2023, 2, 28), false},
    {3, ymd(2024, 7, 5), "2407", ymd(2024, 7, 1), ymd(2024, 7, 31), false},
    {3, ymd(2024, 3, 1), "2403", ymd(2024, 3, 1), ymd(2024, 3, 31), true},
    {3, ymd(2000, 1, 31), "0001", ymd(2000, 1, 1), ymd(2000, 1, 31), false},
};

TEST_F(Periods, ThePeriodOfADateByItsKind) {
    for (const PeriodCase& c : kPeriods) {
        SCOPED_TRACE(c.name);
        xz_ARZR = c.kind;
        // Starts from the opposite of the expected flag, so the check passes only if EPERINAM
        // really writes AktPeri, for false as well as for true.
        AktPeri = !c.current;
        const xb::Value name = EPERINAM(c.date);
        EXPECT_EQ(name.str(), c.name);
        EXPECT_EQ(PeriADat, c.first);
        EXPECT_EQ(PeriEDat, c.last);
        EXPECT_EQ(AktPeri, c.current);
    }
}

TEST_F(Periods, AnotherKindSetsNothingAndNamesNoPeriod) {
    // These are the neighbours of the valid kinds 1 to 3. The preset bounds lie in 2020 and the
    // date in 2024, so a write to them would show.
    for (int kind : {0, 4}) {
        xz_ARZR = kind;
        PeriADat = ymd(2020, 1, 1);
        PeriEDat = ymd(2020, 12, 31);
        AktPeri = true;
        EXPECT_TRUE(EPERINAM(ymd(2024, 5, 5)).isNil());
        EXPECT_EQ(PeriADat, ymd(2020, 1, 1));
        EXPECT_EQ(PeriEDat, ymd(2020, 12, 31));
        EXPECT_TRUE(AktPeri);
    }
}

struct InPeriodCase {
    int kind;
    xb::Date a, e, date;
    bool in;
};
// Both bounds belong to the period: 1 January and 31 December 2024 are in, the day before and the
// day after are out. An empty date is in no period.
const InPeriodCase kInPeriod[] = {
    {1, ymd(2024, 1, 1), ymd(2024, 12, 31), ymd(2024, 1, 1), true},
    {1, ymd(2024, 1, 1), ymd(2024, 12, 31), ymd(2024, 12, 31), true},
    {1, ymd(2024, 1, 1), ymd(2024, 12, 31), ymd(2023, 12, 31), false},
    {1, ymd(2024, 1, 1), ymd(2024, 12, 31), ymd(2025, 1, 1), false},
    // Quarters and months: the working period itself, not its whole year.
    {2, ymd(2024, 4, 1), ymd(2024, 6, 30), ymd(2024, 6, 30), true},
    {2, ymd(2024, 4, 1), ymd(2024, 6, 30), ymd(2024, 7, 1), false},
    {2, ymd(2024, 4, 1), ymd(2024, 6, 30), ymd(2024, 3, 31), false},
    {3, ymd(2024, 2, 1), ymd(2024, 2, 29), ymd(2024, 2, 29), true},
    {3, ymd(2024, 2, 1), ymd(2024, 2, 29), ymd(2024, 3, 1), false},
    {1, ymd(2024, 1, 1), ymd(2024, 12, 31), xb::Date{}, false},
};

TEST_F(Periods, ADateInTheWorkingPeriod) {
    for (const InPeriodCase& c : kInPeriod) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << xb::dtos(c.date));
        xz_ARZR = c.kind;
        // The bounds are set by hand and not through EPERINAM, so a failure here points to
        // DATIARZR alone.
        PeriADat = c.a;
        PeriEDat = c.e;
        EXPECT_EQ(DATIARZR(c.date), c.in);
    }
}

TEST_F(Periods, TheMonthBefore) {
    // January borrows from the year, 2401 to 2312, and year 00 wraps to 99, so 0001 gives 9912. A
    // month above 12, a quarter name, an empty name or letters in place of the year give an empty
    // string.
    const std::pair<const char*, const char*> cases[] = {
        {"2401", "2312"}, {"2403", "2402"}, {"0001", "9912"}, {"2412", "2411"},
        {"2413", ""},     {"24Q1", ""},     {"", ""},         {"ab01", ""},
    };
    for (auto [name, before] : cases) EXPECT_EQ(VORPERIJM(name), before) << name;
}

TEST_F(Periods, StoredExpressionsCallThemByName) {
    // Registration comes first, since callFunction finds the functions by name. The calls below
    // use one name in lower case and one in capitals, and both have to be found.
    records::registerProgramState();
    std::vector<xb::Value> args{xb::Value("2401")};
    EXPECT_EQ(xb::callFunction("vorperijm", args).str(), "2312");
    xz_ARZR = 1;
    PeriADat = ymd(2024, 1, 1);
    std::vector<xb::Value> d{xb::Value(ymd(2024, 6, 1))};
    EXPECT_TRUE(xb::callFunction("DATIARZR", d).logical());
}

}  // namespace
}  // namespace pyx::sttest


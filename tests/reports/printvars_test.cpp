// Report variables and fields of the week and month reports: the named
// values they assign and the definitions they return.
#include "reports_env.h"

#include "platform/xbase/memvar.h"
#include "reports/printvars.h"

namespace pyx {
namespace {

using reports::DataDef;
using reports::DayRow;
using test::ymd;

// Checks the values that the week and month reports hand to their forms as named variables, and
// the definition lists returned beside them. The fixture opens the report tables and declares the
// variables in a private scope; the tests then call WMBVARSTR for title data or WMBFLDSTR for one
// line's fields and read the results back by name. WMBFLDSTR carries sums and the current employee
// from call to call, so the order of its calls decides the expected numbers.
class PrintValues : public test::ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        openSet();
        scope = std::make_unique<xb::PrivateScope>();
        reports::declarePrintValues(reports::KIND_WEEK, set.UD);
    }
    // The scope is released before the base fixture goes down, the reverse of the order in SetUp.
    void TearDown() override {
        scope.reset();
        ReportsTest::TearDown();
    }
    // An unknown name fails the test and is reported, but the test goes on with a default Value.
    static xb::Value var(const std::string& name) {
        xb::Value v;
        EXPECT_TRUE(xb::getVariable(name, v)) << name;
        return v;
    }
    static std::string str(const std::string& name) { return var(name).str(); }
    std::unique_ptr<xb::PrivateScope> scope;
};

TEST_F(PrintValues, VariablesOfTheWeekAndTheMonth) {
    DataDef def = reports::WMBVARSTR(reports::KIND_WEEK, set.UD, ymd(2024, 5, 13));
    // 23 entries of other kinds come first, then 38 user fields: 23 + 38 = 61, so the user fields
    // take indexes 23 to 60.
    ASSERT_EQ(def.size(), 61u);
    EXPECT_EQ(str("BerichtTitel2"), "Woche 20/2024");
    EXPECT_EQ(str("BerichtTitel1"), "Berg Anna, " + xb::dtoc(ymd(1980, 2, 29)));
    EXPECT_EQ(str("ZKto"), "12:30");
    EXPECT_EQ(str("SpTitDauer"), "SUMME");
    EXPECT_EQ(str("SpTitSalden"), "");
    EXPECT_EQ(str("Berichtname"), "Wochenbericht") << "the dialog's value stays";
    // The week number's year is the report date's own.
    reports::WMBVARSTR(reports::KIND_WEEK, set.UD, ymd(2024, 12, 30));
    // 30 December 2024 is a Monday in ISO week 1 of 2025, yet the title pairs that week number
    // with 2024.
    EXPECT_EQ(str("BerichtTitel2"), "Woche 1/2024");
    reports::WMBVARSTR(reports::KIND_MONTH_ALL, set.UD, ymd(2024, 5, 1));
    EXPECT_EQ(str("BerichtTitel2"), "Mai 2024");

    // The user fields follow the table's order with the fields' own types,
    // and never reach past the master data.
    EXPECT_EQ(def[23], (std::pair<std::string, std::string>{"UD_ID", "C"}));
    EXPECT_EQ(def[60].first, "UD_UDK");
    std::map<std::string, std::string> types(def.begin(), def.end());
    EXPECT_EQ(types["UD_GEBOREN"], "D");
    EXPECT_EQ(types["UD_SVNR"], "N");
    EXPECT_EQ(types["UD_NSCHG"], "L");
    EXPECT_EQ(var("UD_GEBOREN").date(), ymd(1980, 2, 29));
    EXPECT_TRUE(var("UD_NSCHG").isLogical());
    const auto& ud = dbe::workspace().area(set.UD);
    // Field numbers start at 1. The check works both ways: fields 1 to 38 must be in the list, and
    // a later one that slips in fails as well.
    for (int i = 1; i <= ud.fieldCount(); ++i) {
        const std::string f = ud.fieldName(i);
        const bool exported = types.count("UD_" + f) > 0;
        EXPECT_EQ(exported, i <= 38) << f;
    }
}

// The title names what the record has: an employee without a first name or
// a birth date is not titled "Berg ,  .  .".
TEST_F(PrintValues, TheTitleLeavesOutAMissingFirstNameAndBirthDate) {
    struct Case {
        const char* first;
        bool born;
        std::string title;
    };
    for (const Case& c : {Case{"", false, "Berg"}, Case{"", true, "Berg, " + xb::dtoc(ymd(1980, 2, 29))},
                          Case{"Anna", false, "Berg Anna"}}) {
        dbe::DBSELECTAREA(set.UD);  // stands on Anna Berg, as the report set opened it
        ASSERT_TRUE(dbe::RLOCK());
        dbe::fieldPut("VORNAME", xb::Value(c.first));
        // Each case writes both fields, so nothing of the case before it remains; a default Date
        // stands for no birth date.
        dbe::fieldPut("GEBOREN", xb::Value(c.born ? ymd(1980, 2, 29) : xb::Date{}));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        reports::WMBVARSTR(reports::KIND_WEEK, set.UD, ymd(2024, 5, 13));
        EXPECT_EQ(str("BerichtTitel1"), c.title) << "first name '" << c.first << "', born " << c.born;
    }
}

TEST_F(PrintValues, FieldsKeepRunningSumsPerEmployee) {
    DataDef def = reports::WMBFLDSTR(true, reports::KIND_MONTH, set.UD, nullptr, 0);
    ASSERT_EQ(def.size(), 16u);
    EXPECT_EQ(str("TgBetreff"), "C") << "without a row the dialog's defaults stay";
    EXPECT_EQ(var("Satztyp").num(), 1);
    EXPECT_EQ(str("Mitarbeitername"), "Berg Anna");
    // Without the first argument set no definitions come back, but the variables are still
    // written, as Satztyp moving from 1 to 2 shows.
    EXPECT_TRUE(reports::WMBFLDSTR(false, reports::KIND_MONTH, set.UD, nullptr, 0).empty());
    EXPECT_EQ(var("Satztyp").num(), 2) << "the same employee";

    // Emptying the remembered employee makes the next call count as a new one, so the first day
    // below gets Satztyp 1 again and the sums start at zero.
    xb::setVariable("AktKennung", xb::Value(""));
    const std::vector<DayRow> days = {{ymd(2024, 8, 5), "08:00 - 16:00", "8:00", "", ""},
                                      {ymd(2024, 8, 6), "08:00 - 15:30", "7:30", "", ""},
                                      {ymd(2024, 8, 7), "08:00 - 14:15", "", "6:15", "0:15"}};
    for (size_t i = 0; i < days.size(); ++i) {
        reports::WMBFLDSTR(false, reports::KIND_MONTH, set.UD, &days[i], 0);
        EXPECT_EQ(var("Satztyp").num(), i == 0 ? 1 : 2);
    }
    EXPECT_EQ(str("TgDauer"), "6:15");
    EXPECT_DOUBLE_EQ(var("TgDezimal").num(), 6.25);
    const DayRow sunday{ymd(2024, 8, 11), "", "", "", ""};
    // Type 3 prints the sums instead of the day: 8:00 + 7:30 = 15:30 productive, plus 6:15
    // unproductive, makes 21:45 or 21.75 hours.
    reports::WMBFLDSTR(false, reports::KIND_MONTH, set.UD, &sunday, 3);
    EXPECT_EQ(var("Satztyp").num(), 3);
    EXPECT_EQ(str("TgDauer"), "21:45");
    EXPECT_DOUBLE_EQ(var("TgDezimal").num(), 21.75);
    EXPECT_EQ(str("TgProduktiv"), "15:30");
    EXPECT_EQ(str("TgUnprod"), "6:15");
    // A day without bookings: empty times, but a duration of nothing.
    reports::WMBFLDSTR(false, reports::KIND_MONTH, set.UD, &sunday, 1);
    EXPECT_EQ(var("Satztyp").num(), 2) << "a type below 3 has no effect";
    EXPECT_EQ(str("TgDauer"), "0:00");
    EXPECT_EQ(str("UsrGesDauer"), "0:00") << "the subtotal emptied the sums";
    const DayRow late{ymd(2024, 8, 12), "", "-1:15", "", ""};
    reports::WMBFLDSTR(false, reports::KIND_MONTH, set.UD, &late, 0);
    // The sign covers the minutes too: -1:15 is -1.25, not -0.75.
    EXPECT_DOUBLE_EQ(var("TgDezimal").num(), -1.25);

    // Another employee starts the sums over.
    dbe::WorkArea& ud = dbe::workspace().area(set.UD);
    ud.goTop();
    while (!ud.eof() && ud.get("ID").str().substr(0, 4) != "BERT") ud.skip(1);
    ASSERT_FALSE(ud.eof());
    // The sum stood at -1:15 after the late row. Had it been carried over, this 8:00 would give
    // 6:45; type 4 still shows in Satztyp although the employee is new.
    reports::WMBFLDSTR(false, reports::KIND_MONTH, set.UD, &days[0], 4);
    EXPECT_EQ(var("Satztyp").num(), 4);
    EXPECT_EQ(str("AktKennung").substr(0, 4), "BERT");
    EXPECT_EQ(str("UsrGesDauer"), "8:00");
    EXPECT_EQ(str("Mitarbeitername"), "Adler Bert");
}

}  // namespace
}  // namespace pyx

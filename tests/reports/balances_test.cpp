// Month balances summed from seeded monthly wage-type tables.
#include "reports_env.h"

#include "reports/balances.h"
#include "tables/evaluation.h"

namespace pyx {
namespace {

using reports::Balance;
using test::ymd;

class Balances_ : public test::ReportsTest {
protected:
    struct Rec {
        double imn, la, kst;
        std::string dauer;
    };
    // Writes one month's table, named LBD plus the code, and closes it again, so seeding leaves no
    // area open. A failing ASSERT leaves only this helper; the calling test runs on.
    void month(const std::string& code, const std::vector<Rec>& recs) {
        int area = 0;
        ASSERT_GT(LB_USE(true, {.cBase = "LBD" + code, .lCreate = true, .nArea = &area, .cAlias = "LBS"}), 0);
        for (const Rec& r : recs) {
            dbe::DBAPPEND();
            dbe::fieldPut("IMN", xb::Value(r.imn));
            dbe::fieldPut("LA", xb::Value(r.la));
            dbe::fieldPut("KST", xb::Value(r.kst));
            dbe::fieldPut("DAUER", xb::Value(r.dauer));
        }
        dbe::DBCOMMIT();
        LB_USE(false, {.nArea = area});
    }
    // The preset "x" matches no expected result, so a row that MOSALDEN leaves unwritten fails its
    // test.
    std::vector<Balance> lists(std::vector<std::string> l) {
        std::vector<Balance> out;
        for (size_t i = 0; i < l.size(); ++i) out.push_back({"Saldo " + std::to_string(i + 1), l[i], "x"});
        return out;
    }
};

TEST_F(Balances_, SumsOverWageTypesAndFormats) {
    month("2405", {{7, 100, 1, "7.50"}, {7, 110, 1, "2.25"}, {7, 200, 1, "10:30"}, {7, 220, 1, "2:45"},
                   {7, 300, 1, "1:00"}, {7, 300, 2, "2:00"}, {7, 300, 3, "0:30"}, {8, 100, 1, "99.00"}});
    const int before = dbe::SELECT();
    // A minus sign subtracts a wage type: 7.50 - 2.25 gives 5.25, and 10:30 - 2:45 gives 7:45.
    // Type 300 adds up over its three KST values to 3:30. The 99.00 of employee 8 must not enter a
    // sum.
    auto rows = lists({"100,110", "100, -110", "200,-220", "-220", "300", "", "555", "200,100"});
    EXPECT_EQ(reports::MOSALDEN(7, rows, ymd(2024, 5, 20), ymd(2024, 4, 30)), ymd(2024, 5, 20));
    const std::vector<std::string> want = {"9.75", "5.25", "7:45", "-2:45", "3:30", "0:00", "0:00", "0:00"};
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(rows[i].value, want[i]) << rows[i].list;
    EXPECT_EQ(dbe::SELECT(), before);
}

TEST_F(Balances_, FallsBackToTheTimeAccountMonth) {
    month("2405", {{8, 100, 1, "1:00"}});
    month("2404", {{7, 100, 1, "4:00"}});
    auto rows = lists({"100"});
    // No record of the employee in May: April, the time-account month.
    EXPECT_EQ(reports::MOSALDEN(7, rows, ymd(2024, 5, 1), ymd(2024, 4, 30)), ymd(2024, 4, 30));
    EXPECT_EQ(rows[0].value, "4:00");
    // The report date is the time-account date: no switch.
    EXPECT_EQ(reports::MOSALDEN(7, rows, ymd(2024, 5, 1), ymd(2024, 5, 1)), ymd(2024, 5, 1));
    // May holds only employee 8, so the sum is zero, and it replaces the 4:00 left in the row by
    // the call before.
    EXPECT_EQ(rows[0].value, "0:00");
    // The report month is missing: the time-account month.
    EXPECT_EQ(reports::MOSALDEN(7, rows, ymd(2024, 6, 3), ymd(2024, 4, 2)), ymd(2024, 4, 2));
    EXPECT_EQ(rows[0].value, "4:00");
    // Neither can be used.
    EXPECT_TRUE(reports::MOSALDEN(7, rows, ymd(2024, 6, 3), xb::Date{}).empty());
    // Without a usable month the value is emptied, not set to zero.
    EXPECT_EQ(rows[0].value, "");
}

TEST_F(Balances_, MixedFormatsGiveZeroWithoutAWarning) {
    month("2405", {{7, 100, 1, "1:30"}, {7, 110, 1, "2.50"}});
    test::Boxes boxes;
    // Both lists name the same two records, so only the list order differs: the first wage type
    // named sets the format of the zero, 0:00 for 1:30 and 0.00 for 2.50.
    auto rows = lists({"100,110", "110,100"});
    reports::MOSALDEN(7, rows, ymd(2024, 5, 2), ymd(2024, 5, 2));
    EXPECT_EQ(rows[0].value, "0:00");
    EXPECT_EQ(rows[1].value, "0.00");
    EXPECT_TRUE(boxes.seen.empty());
}

}  // namespace
}  // namespace pyx

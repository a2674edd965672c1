// Day definition of a period on real UD, MO, MP and MK files: day types,
// variants and reference rows, marks, segments across assignments and the
// switch to next year's assignment file.
#include "models/daydef.h"

#include "models_env.h"

namespace pyx::test {
namespace {

using gui::test::BoxAnswerer;
using Def = std::vector<std::string>;

class DayDef : public ModelsTest {
protected:
    void SetUp() override {
        ModelsTest::SetUp();
        weekdayModel("W  ", "Woche");
        // Overnight Monday to Wednesday (22:00 to 06:00), the rest free.
        model("N  ", "Nacht");
        rule("N  ", "01", 3, "21:00", "22:00", "06:00");
        rule("N  ", "02", 4);
    }
    Def define(xb::Date first, xb::Date last, bool vary = false, bool messages = false) {
        onUser(current);
        dbe::DBSELECTAREA(mo);
        dbe::ordSetFocus(1);
        dbe::DBSELECTAREA(ud);
        Def d{"stale"};
        int area = mk;
        ok = MPP_DEF(first, last, d, vary, messages, ud, mo, mp, area);
        EXPECT_EQ(area, mk);
        EXPECT_EQ(dbe::SELECT(), ud);
        return d;
    }
    static std::string types(const Def& d) {
        std::string s;
        for (const auto& e : d) s += e.substr(5, 1);
        return s;
    }
    int usedAreas() {
        int n = 0;
        for (auto* a : dbe::workspace().usedAreas()) n += a->used();
        return n;
    }
    const char* current = "U1  ";
    bool ok = false;
};

TEST_F(DayDef, AWeekdayWeek) {
    user("U1  ", "W  ");
    const Def d = define(ymd(2024, 3, 11), ymd(2024, 3, 17));
    ASSERT_TRUE(ok);
    ASSERT_EQ(d.size(), 7u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d[i], "W  0111      ");
    EXPECT_EQ(d[5], "W  0201      ");
    EXPECT_EQ(d[6], "W  0201      ");
    EXPECT_EQ(define(ymd(2024, 3, 14), ymd(2024, 3, 14)).size(), 1u);
    const Def march = define(ymd(2024, 3, 1), ymd(2024, 3, 31));
    EXPECT_EQ(march.size(), 31u);
    EXPECT_EQ(types(march), "1001111100111110011111001111100");
}

TEST_F(DayDef, OvernightWork) {
    user("U1  ", "N  ");
    EXPECT_EQ(types(define(ymd(2024, 3, 11), ymd(2024, 3, 24))), "23300002330000");
    EXPECT_EQ(types(define(ymd(2024, 3, 12), ymd(2024, 3, 14))), "330");  // from Tuesday: no look back
    // A Monday after a Sunday of overnight work under the previous model.
    model("P  ", "Nacht immer");
    rule("P  ", "01", 7, "21:00", "22:00", "06:00");
    assign("U1  ", ymd(2024, 3, 4), ymd(2024, 3, 10), "P  ");
    const Def d = define(ymd(2024, 3, 11), ymd(2024, 3, 13), true);
    ASSERT_TRUE(ok);
    EXPECT_EQ(types(d), "333");
    EXPECT_EQ(d[0].substr(0, 5), "N  01");
    // Inside the period the previous day's element tells.
    EXPECT_EQ(types(define(ymd(2024, 3, 9), ymd(2024, 3, 12), true)), "3333");
}

TEST_F(DayDef, VariantsCarryTheReferenceModelsRow) {
    user("U1  ", "W  ");
    model("A  ", "Referenz");
    rule("A  ", "01", 5, "08:00");
    rule("A  ", "02", 2);
    model("B  ", "Variante");
    rule("B  ", "B1", 7, "09:00");
    assign("U1  ", ymd(2024, 3, 1), ymd(2024, 3, 10), "A  ", 1);
    assign("U1  ", ymd(2024, 3, 11), ymd(2024, 3, 31), "B  ", 2);
    const Def d = define(ymd(2024, 3, 11), ymd(2024, 3, 17));
    ASSERT_TRUE(ok);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d[i], "B  B112A  01 ") << i;
    EXPECT_EQ(d[5], "B  B112A  02 ");
    // Within a period: the variant-1 days before set the reference.
    const Def run = define(ymd(2024, 3, 9), ymd(2024, 3, 12), true);
    ASSERT_TRUE(ok);
    EXPECT_EQ(run[0], "A  0201      ");
    EXPECT_EQ(run[2], "B  B112A  01 ");
}

TEST_F(DayDef, MarksOfTheModel) {
    model("M1 ", "Sonder !1");
    rule("M1 ", "01", 7, "08:00");
    model("M2 ", "Klammer", 1, {}, 0, "{KV}");
    rule("M2 ", "01", 7, "08:00");
    user("U1  ", "M1 ");
    user("U2  ", "M2 ");
    EXPECT_EQ(define(ymd(2024, 3, 11), ymd(2024, 3, 11))[0].back(), '1');
    current = "U2  ";
    EXPECT_EQ(define(ymd(2024, 3, 11), ymd(2024, 3, 11))[0].back(), '2');
}

TEST_F(DayDef, AssignmentsReadDailyOnlyWhenTheyVary) {
    user("U1  ", "W  ");
    assign("U1  ", ymd(2024, 3, 13), ymd(2024, 3, 31), "N  ");
    EXPECT_EQ(define(ymd(2024, 3, 11), ymd(2024, 3, 17)).back().substr(0, 3), "W  ");
    const Def d = define(ymd(2024, 3, 11), ymd(2024, 3, 19), true);
    ASSERT_TRUE(ok);
    EXPECT_EQ(d[1].substr(0, 3), "W  ");
    EXPECT_EQ(d[2].substr(0, 6), "N  013");  // Wednesday is cycle day 3 of N: a further night
    EXPECT_EQ(d[7].substr(0, 6), "N  012");  // next Monday
}

TEST_F(DayDef, OverNewYearOneSwitchToNextYearsFile) {
    user("U1  ", "W  ");
    const int mk25 = mkYear(2025);
    assign("U1  ", ymd(2024, 12, 15), ymd(2025, 1, 15), "N  ");
    assign("U1  ", ymd(2024, 12, 15), ymd(2025, 1, 15), "N  ", 1, mk25);
    assign("U1  ", ymd(2025, 1, 16), ymd(2025, 1, 31), "W  ", 1, mk25);
    MK_USE(false, {.nArea = mk25});
    const int before = usedAreas();
    const Def d = define(ymd(2024, 12, 30), ymd(2025, 1, 20));
    ASSERT_TRUE(ok);
    ASSERT_EQ(d.size(), 22u);
    EXPECT_EQ(d[0].substr(0, 3), "N  ");
    EXPECT_EQ(d[16].substr(0, 3), "N  ");  // 15 January
    EXPECT_EQ(d[17].substr(0, 3), "W  ");  // 16 January, read from the 2025 file
    EXPECT_EQ(usedAreas(), before);
    // Without next year's file the days after New Year get the own model
    // when assignments are read daily.
    std::filesystem::remove(dbe::resolveFile(dir + "QVR2025.DBF"));
    const Def without = define(ymd(2024, 12, 30), ymd(2025, 1, 2), true);
    ASSERT_TRUE(ok);
    EXPECT_EQ(without[1].substr(0, 3), "N  ");
    EXPECT_EQ(without[2].substr(0, 3), "W  ");
    EXPECT_EQ(usedAreas(), before);
}

TEST_F(DayDef, FailuresGiveAnEmptyDefinition) {
    user("U1  ", "W  ");
    model("X  ", "Ohne Zeilen");
    assign("U1  ", ymd(2024, 3, 14), ymd(2024, 3, 31), "X  ");
    {
        BoxAnswerer boxes;
        const Def d = define(ymd(2024, 3, 11), ymd(2024, 3, 17), true, true);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(d.empty());
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].title.toStdString(), llr("IC_ERROR"));
        EXPECT_EQ(boxes.seen[0].text.toStdString(), llr("LUPZMOFEHL_I") + " X  :" + llr("LUPPERIFEHL_I"));
    }
    {
        BoxAnswerer boxes;
        EXPECT_TRUE(define(ymd(2024, 3, 17), ymd(2024, 3, 11)).empty());  // last before first
        EXPECT_FALSE(ok);
        user("U2  ", "Q  ");  // a model that does not exist
        current = "U2  ";
        EXPECT_TRUE(define(ymd(2024, 3, 11), ymd(2024, 3, 12), false, true).empty());
        EXPECT_FALSE(ok);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text.toStdString(), llr("LUPZMOFEHL_I") + " Q  :" + llr("IC_NIGELADEN"));
        model("S  ", "Ohne Start", 3, {}, 7);
        rule("S  ", "01", 7);
        user("U3  ", "S  ");
        current = "U3  ";
        EXPECT_TRUE(define(ymd(2024, 3, 11), ymd(2024, 3, 12)).empty());  // no message asked for
        EXPECT_EQ(boxes.seen.size(), 1u);
    }
}

}  // namespace
}  // namespace pyx::test

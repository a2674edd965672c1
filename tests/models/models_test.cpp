// Working-time model of a user on a date and the rule row of the day, on
// real UD, MO, MP, MK and UA files.
#include "models/models.h"

#include "models_env.h"
#include "tables/evaluation.h"

namespace pyx::test {
namespace {

using gui::test::BoxAnswerer;

// Checks which working-time model holds for a user on a date, and which rule row of that model
// covers the day. The first group reads the user record the UD area stands on, so onUser must come
// before the lookups; assignments in the MK year file override the user's own model for their
// days. The second group works from the model the MO area stands on, set with MODWAHL, and walks
// its rule rows in MP. Many lookups are followed by checks that the selected area and the record
// positions are as before, since callers share these work areas.
class ModelOnDate : public ModelsTest {};

TEST_F(ModelOnDate, WithoutAssignmentTheUsersOwnModel) {
    user("U1  ", "A  ");
    user("U2  ", "");
    onUser("U1  ");
    EXPECT_EQ(AusErMod(ymd(2024, 3, 4), false, ud, mk), "A  ");
    // The second argument appends the variant to the three-character number; without an assignment
    // it is 1.
    EXPECT_EQ(AusErMod(ymd(2024, 3, 4), true, ud, mk), "A  1");
    EXPECT_EQ(AusErMod(ymd(2024, 3, 4), true, ud, 0), "A  1");
    onUser("U2  ");
    // An empty model number comes back as three blanks, so the variant still stands in fourth
    // place.
    EXPECT_EQ(AusErMod(ymd(2024, 3, 4), false, ud, mk), "   ");
    EXPECT_EQ(AusErMod(ymd(2024, 3, 4), true, ud, mk), "   1");
}

TEST_F(ModelOnDate, AssignmentsVariantsAndGaps) {
    user("U1  ", "A  ");
    user("U3  ", "Z  ");
    // Stored with variant 0, which the lookup reports as 1.
    assign("U1  ", ymd(2024, 2, 1), ymd(2024, 2, 10), "B  ", 0);
    assign("U1  ", ymd(2024, 2, 20), ymd(2024, 2, 28), "C  ", 3);
    assign("U3  ", ymd(2024, 2, 11), ymd(2024, 2, 19), "X  ", 1);
    onUser("U1  ");
    dbe::DBSELECTAREA(mp);
    struct Case {
        xb::Date d;
        const char* want;
    } cases[] = {
        {ymd(2024, 1, 31), "A  1"}, {ymd(2024, 2, 1), "B  1"},  {ymd(2024, 2, 10), "B  1"},
        {ymd(2024, 2, 15), "A  1"},  // a gap (another user's row there) gives the own model
        {ymd(2024, 2, 20), "C  3"}, {ymd(2024, 2, 28), "C  3"}, {ymd(2024, 3, 1), "A  1"},
    };
    for (const Case& c : cases) EXPECT_EQ(AusErMod(c.d, true, ud, mk), c.want) << xb::dtos(c.d);
    EXPECT_EQ(dbe::SELECT(), mp);
}

TEST_F(ModelOnDate, AnAssignmentOverNewYearStandsInBothFiles) {
    user("U1  ", "A  ");
    const int mk25 = mkYear(2025);
    assign("U1  ", ymd(2024, 12, 15), ymd(2025, 1, 15), "N  ", 2);
    // A lookup reads the year file it is given, so the assignment has to be in both files for its
    // January days to be found.
    assign("U1  ", ymd(2024, 12, 15), ymd(2025, 1, 15), "N  ", 2, mk25);
    onUser("U1  ");
    EXPECT_EQ(AusErMod(ymd(2024, 12, 20), true, ud, mk), "N  2");
    EXPECT_EQ(AusErMod(ymd(2025, 1, 10), true, ud, mk25), "N  2");
    EXPECT_EQ(AusErMod(ymd(2025, 1, 16), true, ud, mk25), "A  1");
}

TEST_F(ModelOnDate, ReferenceModelOfARun) {
    user("U1  ", "O  ");
    // A(1) B(2) C(1) D(2) without gaps, then E(2) after a gap.
    assign("U1  ", ymd(2024, 1, 1), ymd(2024, 1, 31), "A  ", 1);
    assign("U1  ", ymd(2024, 2, 1), ymd(2024, 2, 29), "B  ", 2);
    assign("U1  ", ymd(2024, 3, 1), ymd(2024, 3, 31), "C  ", 1);
    assign("U1  ", ymd(2024, 4, 1), ymd(2024, 4, 30), "D  ", 2);
    assign("U1  ", ymd(2024, 5, 10), ymd(2024, 5, 31), "E  ", 2);
    onUser("U1  ");
    // The run reaches back from D over C and B to A without a gap. The answer is A, the earliest
    // variant 1 of the run, and not the nearer C.
    EXPECT_EQ(STDDMOD(ymd(2024, 4, 15), ud, mk), "A  ");
    EXPECT_EQ(STDDMOD(ymd(2024, 3, 15), ud, mk), "C  ");  // variant 1 itself
    // E starts on 10 May while D ends on 30 April, so the run is cut there and the user's own
    // model stands in.
    EXPECT_EQ(STDDMOD(ymd(2024, 5, 15), ud, mk), "O  ");  // run of E alone holds no variant 1
    EXPECT_EQ(STDDMOD(ymd(2024, 5, 5), ud, mk), "O  ");   // in the gap
}

TEST_F(ModelOnDate, AssignmentsInAPeriodLookIntoNextYearsFile) {
    user("U1  ", "A  ");
    onUser("U1  ");
    dbe::DBSELECTAREA(mo);
    EXPECT_FALSE(MEHRMOD(ymd(2024, 12, 15), ymd(2025, 1, 15), ud, mk));  // no 2025 file
    // Looking for next year's file must not create it.
    EXPECT_FALSE(exists("QVR2025.DBF"));
    const int mk25 = mkYear(2025);
    assign("U1  ", ymd(2025, 1, 5), ymd(2025, 1, 31), "B  ", 1, mk25);
    // Closed here, so MEHRMOD has to open the 2025 file itself.
    MK_USE(false, {.nArea = mk25});
    dbe::DBSELECTAREA(mo);
    EXPECT_TRUE(MEHRMOD(ymd(2024, 12, 15), ymd(2025, 1, 15), ud, mk));
    EXPECT_EQ(dbe::SELECT(), mo);
    // Now false: the only assignment begins on 5 January, and the 2024 file has none yet.
    EXPECT_FALSE(MEHRMOD(ymd(2024, 12, 15), ymd(2024, 12, 31), ud, mk));
    // The extra file is closed again: only the fixture's areas hold tables.
    int used = 0;
    for (auto* a : dbe::workspace().usedAreas()) used += a->used();
    // The four are UD, MO, MP and MK; a fifth would be a year file left open by MEHRMOD.
    EXPECT_EQ(used, 4);
    assign("U1  ", ymd(2024, 11, 20), ymd(2024, 12, 2), "B  ");
    EXPECT_TRUE(MEHRMOD(ymd(2024, 12, 1), ymd(2024, 12, 31), ud, mk));   // first day inside
    // The assignment ended on 2 December, one day before this period begins.
    EXPECT_FALSE(MEHRMOD(ymd(2024, 12, 3), ymd(2024, 12, 31), ud, mk));
    EXPECT_TRUE(MEHRMOD(ymd(2024, 11, 1), ymd(2024, 11, 30), ud, mk));   // begins inside
}

TEST_F(ModelOnDate, NumbersByName) {
    model("001", "Tagdienst");
    model("002", "Nachtdienst");
    dbe::DBSELECTAREA(mo);
    dbe::DBGOTOP();
    // Noted so the searches by name can be checked to leave MO on the same record and under the
    // same order.
    const int64_t rec = dbe::RECNO();
    dbe::DBSELECTAREA(ud);
    // Blanks around the name and upper or lower case make no difference.
    EXPECT_EQ(ModNr(" nachtdienst ", mo), "002");
    EXPECT_EQ(ModNr("Nacht", mo), "002");  // the first name beginning with it
    EXPECT_EQ(ModNr("Spät", mo), "");
    EXPECT_EQ(ModNr("", mo), "");
    EXPECT_EQ(dbe::SELECT(), ud);
    dbe::DBSELECTAREA(mo);
    EXPECT_EQ(dbe::RECNO(), rec);
    EXPECT_EQ(dbe::ordSetFocus(), 1);

    EXPECT_TRUE(MODWAHL("002", mo));
    EXPECT_EQ(dbe::fieldGet("Modell").str().substr(0, 11), "Nachtdienst");
    EXPECT_TRUE(MODWAHL("002", mo));  // already there
    // A failed search leaves MO at the end of the file, so its fields must not be read as those of
    // a model afterwards.
    EXPECT_FALSE(MODWAHL("009", mo));
    EXPECT_TRUE(dbe::Eof());

    int ua = 0;
    ASSERT_GT(UA_USE(true, {.nArea = &ua}), 0);
    add(ua, {{"UANr", Value(2)}, {"UrlAnspArt", Value("Schwerbehindert")}});
    add(ua, {{"UANr", Value(1)}, {"UrlAnspArt", Value("Standard")}});
    dbe::DBSELECTAREA(mo);
    EXPECT_EQ(UAANr(" standard ", ua), 1);
    EXPECT_EQ(UAANr("SCHWERBEHINDERT", ua), 2);
    // Unlike ModNr, a beginning of the name is not enough here; no match gives 0.
    EXPECT_EQ(UAANr("Stand", ua), 0);
    EXPECT_EQ(dbe::SELECT(), mo);
}

// Adds a reader for the slot code of the row MP_WAHL settles on. It works on the model MO stands
// on, so each test calls MODWAHL first.
class RuleRow : public ModelsTest {
protected:
    // Slot code of the row MP_WAHL finds for the current model, "" when none.
    std::string slot(xb::Date d, bool* flag = nullptr) {
        if (!MP_WAHL(d, flag, mo, mp, true)) return "";
        dbe::DBSELECTAREA(mp);
        return dbe::fieldGet("MPeri").str();
    }
};

TEST_F(RuleRow, DatedCycleCountsFromItsStartBothWays) {
    model("014", "Zwei Wochen", 3, ymd(2024, 1, 10), 14);
    // Fourteen rows of one day each, so the slot code found is the day of the cycle itself.
    for (int i = 1; i <= 14; ++i) rule("014", xb::str(i, 2, 0).c_str(), 1);
    ASSERT_TRUE(MODWAHL("014", mo));
    struct Case {
        xb::Date d;
        const char* day;
        bool flag;
    } cases[] = {
        {ymd(2024, 1, 10), " 1", true},  {ymd(2024, 1, 23), "14", false}, {ymd(2024, 1, 24), " 1", true},
        {ymd(2024, 1, 9), "14", false},  {ymd(2023, 12, 27), " 1", true}, {ymd(2023, 12, 26), "14", false},
        {ymd(2024, 1, 11), " 2", false},
    };
    for (const Case& c : cases) {
        // Preset to the opposite of what is expected, so a flag that is never written fails the
        // test.
        bool flag = !c.flag;
        EXPECT_EQ(slot(c.d, &flag), c.day) << xb::dtos(c.d);
        EXPECT_EQ(flag, c.flag) << xb::dtos(c.d);
        EXPECT_EQ(MODPERI(c.d, "014", mo, mp), c.day) << xb::dtos(c.d);
    }
}

TEST_F(RuleRow, MondaysStartACycleUnderTypesOneAndTwo) {
    model("W  ", "Woche", 1);
    rule("W  ", "01", 7);
    model("T2 ", "Dated, Mondays", 2, ymd(2024, 3, 13), 14);
    rule("T2 ", "01", 14);
    model("T3 ", "Dated", 3, ymd(2024, 3, 13), 14);
    rule("T3 ", "01", 14);
    struct Case {
        const char* nr;
        xb::Date d;
        bool flag;
    } cases[] = {
        {"W  ", ymd(2024, 3, 11), true},  {"W  ", ymd(2024, 3, 12), false}, {"W  ", ymd(2024, 3, 17), false},
        {"T2 ", ymd(2024, 3, 18), true},  {"T2 ", ymd(2024, 3, 19), false}, {"T2 ", ymd(2024, 3, 13), true},
        {"T3 ", ymd(2024, 3, 18), false}, {"T3 ", ymd(2024, 3, 13), true},  {"T3 ", ymd(2024, 3, 27), true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(MODWAHL(c.nr, mo));
        bool flag = !c.flag;
        EXPECT_TRUE(MP_WAHL(c.d, &flag, mo, mp));
        EXPECT_EQ(flag, c.flag) << c.nr << " " << xb::dtos(c.d);
        bool viaKey = !c.flag;
        // Reaching the row by its key, model number plus slot, must give the same flag as finding
        // it by date.
        EXPECT_TRUE(MPPWAHL(c.d, std::string(c.nr) + "01", &viaKey, mo, mp));
        EXPECT_EQ(viaKey, c.flag) << c.nr << " " << xb::dtos(c.d);
    }
}

TEST_F(RuleRow, RowsCoverTheirDaysInSlotOrder) {
    model("A  ", "Fünf plus zwei");
    rule("A  ", "02", 2);  // slot order, not append order, counts
    rule("A  ", "01", 5, "07:00");
    model("B  ", "Fünf plus eins");
    rule("B  ", "01", 5);
    rule("B  ", "02", 1);
    ASSERT_TRUE(MODWAHL("A  ", mo));
    // Days are summed over the rows: slot 01 covers cycle days 1 to 5, Monday the 11th to Friday
    // the 15th, and slot 02 days 6 and 7.
    for (int d = 11; d <= 17; ++d) EXPECT_EQ(slot(ymd(2024, 3, d)), d <= 15 ? "01" : "02") << d;
    ASSERT_TRUE(MODWAHL("B  ", mo));
    EXPECT_EQ(slot(ymd(2024, 3, 16)), "02");
    // The rows of B add up to 5 + 1 = 6 days, so the seventh day of the week falls behind the last
    // row.
    EXPECT_EQ(slot(ymd(2024, 3, 17)), "");  // Sunday: no row
    EXPECT_EQ(MODPERI(ymd(2024, 3, 17), "B  ", mo, mp), "  ");
    ASSERT_TRUE(MODWAHL("A  ", mo));
    // MO stands on A, which does have a row for this Sunday; the blanks show that the number
    // passed in decides.
    EXPECT_EQ(MODPERI(ymd(2024, 3, 17), "B  ", mo, mp), "  ");
    EXPECT_EQ(MODPERI(ymd(2024, 3, 16), "B  ", mo, mp), "02");
    dbe::DBSELECTAREA(mo);
    EXPECT_EQ(dbe::fieldGet("MNr").str(), "A  ");  // MODPERI leaves MO where it stood
}

TEST_F(RuleRow, ACycleWithoutLengthHasNoRow) {
    // With a length of 0 there is no cycle day to work out. The date search must give up without
    // dividing by it and without a box, and it clears the flag that was set to true beforehand.
    model("Z  ", "Ohne Länge", 3, ymd(2024, 1, 1), 0);
    rule("Z  ", "01", 7);
    BoxAnswerer boxes;
    ASSERT_TRUE(MODWAHL("Z  ", mo));
    bool flag = true;
    EXPECT_FALSE(MP_WAHL(ymd(2024, 3, 1), &flag, mo, mp));
    EXPECT_FALSE(flag);
    EXPECT_EQ(MODPERI(ymd(2024, 3, 1), "Z  ", mo, mp), "  ");
    EXPECT_FALSE(MPPWAHL(ymd(2024, 3, 1), "Z  02", &flag, mo, mp));
    // The key names the row directly, so it is found although no cycle day exists; just the flag
    // stays false.
    EXPECT_TRUE(MPPWAHL(ymd(2024, 3, 1), "Z  01", &flag, mo, mp));
    EXPECT_FALSE(flag);
    EXPECT_TRUE(boxes.seen.empty());
}

TEST_F(RuleRow, AMissingStartDateWarnsOnceAndRestoresTheSelectionAndRuleRow) {
    model("S  ", "Ohne Start", 3, {}, 14);
    rule("S  ", "01", 14);
    weekdayModel("W  ");
    ASSERT_TRUE(MODWAHL("S  ", mo));
    dbe::DBSELECTAREA(mp);
    // Parks MP on its last row as a known position to compare with after the search.
    dbe::DBGOBOTTOM();
    const int64_t rec = dbe::RECNO();
    dbe::DBSELECTAREA(ud);
    {
        BoxAnswerer boxes;
        EXPECT_FALSE(MP_WAHL(ymd(2024, 3, 1), nullptr, mo, mp));
        EXPECT_EQ(dbe::SELECT(), ud);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text.toStdString(), "S  : " + llr("LUPZMOSTDT_I"));
        EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Information);  // f_warn is nil here
    }
    {
        BoxAnswerer boxes;
        ASSERT_TRUE(MODWAHL("W  ", mo));
        dbe::DBSELECTAREA(mp);
        // Set again, because the search in the block above may have moved MP.
        dbe::DBGOTO(rec);
        dbe::DBSELECTAREA(ud);
        // The model asked for is S while MO stands on W. The search fails and warns once, yet MO,
        // MP and the selection must all come back.
        EXPECT_EQ(MODPERI(ymd(2024, 3, 1), "S  ", mo, mp, true, false), "  ");
        EXPECT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(dbe::SELECT(), ud);
        dbe::DBSELECTAREA(mp);
        EXPECT_EQ(dbe::RECNO(), rec);
        dbe::DBSELECTAREA(mo);
        EXPECT_EQ(dbe::fieldGet("MNr").str(), "W  ");
        ASSERT_TRUE(MODWAHL("S  ", mo));
        EXPECT_FALSE(MP_WAHL(ymd(2024, 3, 1), nullptr, mo, mp, false));
        // Still the one box from MODPERI above, not a new one.
        EXPECT_EQ(boxes.seen.size(), 1u);  // no warning when not asked for
    }
}

TEST_F(RuleRow, WorkingDayByEitherArrivalTime) {
    struct Case {
        const char* kvon;
        const char* kbis;
        bool want;
    } cases[] = {
        {"", "09:00", true}, {"07:00", "", true}, {"", "", false}, {" 7: ", "9:0", false}, {"7:00", "", true},
    };
    for (const Case& c : cases) {
        dbe::DBSELECTAREA(mp);
        ASSERT_TRUE(ADD_REC(1));
        dbe::fieldPut("KVon", Value(c.kvon));
        dbe::fieldPut("KBis", Value(c.kbis));
        DBCU();
        // Selecting another area first shows that ARBTAG reads the row of the area it is given,
        // the record just appended.
        dbe::DBSELECTAREA(ud);
        EXPECT_EQ(ARBTAG(mp), c.want) << c.kvon << "/" << c.kbis;
    }
}

}  // namespace
}  // namespace pyx::test

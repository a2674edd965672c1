// Holidays by religion over a real FT file: the single test, and the
// period loaded once with half holidays and frames.
#include "models/feiertag.h"

#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "tables/tables_env.h"

namespace pyx::test {
namespace {

using xb::Value;

// Fills a fresh FT table and asks it in two ways. Feiertag looks up a single day in the table
// itself, given by area or, with area 0, by the alias FT. LbFeiertag first loads a period with
// lade, then finde sets its fields for one day and the day after, and only then do pruefe and
// imRahmen answer for a time of day. Results therefore depend on the last period loaded and the
// last day looked up.
class Holidays : public TablesTest {
protected:
    void SetUp() override {
        TablesTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on ft
        // being an open area.
        ASSERT_GT(FT_USE(true, {.lCreate = true, .nArea = &ft}), 0);
    }
    // A blank religion makes the holiday count for everyone. The frame is a duration that runs
    // from the start time, not a clock time; an empty start means the whole day.
    void day(xb::Date d, const char* religion, const char* name, const char* start = "", const char* frame = "",
             int typ = 1) {
        dbe::DBSELECTAREA(ft);
        ASSERT_TRUE(ADD_REC(1));
        dbe::fieldPut("Datum", Value(d));
        dbe::fieldPut("Religion", Value(religion));
        dbe::fieldPut("Feiertag", Value(name));
        dbe::fieldPut("StartZ", Value(start));
        dbe::fieldPut("RahmenD", Value(frame));
        dbe::fieldPut("FtgTyp", Value(typ));
        DBCU();
    }
    int ft = 0;
};

TEST_F(Holidays, ByReligionCode) {
    day(ymd(2024, 12, 25), "  ", "1. Weihnachtstag");
    day(ymd(2025, 1, 6), "c ", "Heilige Drei Könige");
    // Two rows share this date, so a lookup must not settle for the first one: both a and b have
    // to find their own, and an empty religion finds neither.
    day(ymd(2024, 11, 1), "b ", "Allerheiligen B");
    day(ymd(2024, 11, 1), "a ", "Allerheiligen A");
    struct Case {
        xb::Date d;
        const char* religion;
        bool want;
    } cases[] = {
        {ymd(2024, 12, 25), "x", true}, {ymd(2024, 12, 25), "", true},  {ymd(2025, 1, 6), "c", true},
        {ymd(2025, 1, 6), "d", false},  {ymd(2025, 1, 6), "", false},   {ymd(2024, 11, 1), "b", true},
        {ymd(2024, 11, 1), "a", true},  {ymd(2024, 11, 1), "", false},  {ymd(2024, 12, 24), "c", false},
    };
    dbe::DBSELECTAREA(3);
    for (const Case& c : cases) {
        EXPECT_EQ(Feiertag(c.d, c.religion, ft), c.want) << xb::dtos(c.d) << " " << c.religion;
        EXPECT_EQ(Feiertag(c.d, c.religion, 0), c.want);  // by the alias FT
    }
    // Eighteen lookups, nine by area and nine by alias, must leave the selected area as it was.
    EXPECT_EQ(dbe::SELECT(), 3);
    FT_USE(false, {.nArea = ft});
    EXPECT_FALSE(Feiertag(ymd(2024, 12, 25), "", 0));  // no FT open anywhere
}

TEST_F(Holidays, APeriodLoadedOnce) {
    day(ymd(2024, 12, 24), "  ", "Heiligabend", "12:00", "4:00", 2);
    day(ymd(2024, 12, 25), "  ", "1. Weihnachtstag", "", "", 3);
    day(ymd(2024, 12, 31), "  ", "Silvester", "20:00", "6:00");
    day(ymd(2025, 1, 1), "  ", "Neujahr");
    LbFeiertag h;
    EXPECT_FALSE(h.lade(0, ymd(2024, 12, 1), ymd(2024, 12, 31)));
    EXPECT_TRUE(h.lade(ft, ymd(2024, 12, 1), ymd(2024, 12, 31)));

    h.finde(ymd(2024, 12, 24), "a");
    EXPECT_TRUE(h.lIstFeiertag);
    EXPECT_EQ(h.cBezeichnung, "Heiligabend");
    EXPECT_EQ(h.cStartZ, "12:00");
    // Start plus frame: 12:00 + 4:00 = 16:00. The start belongs to the frame and the end does not,
    // as the checks at 15:59 and 16:00 show.
    EXPECT_EQ(h.cRahmenZ, "16:00");
    EXPECT_TRUE(h.lHalberFTg);
    EXPECT_EQ(h.nLATyp, 2);
    // pruefe has no upper end to check here, only the start: false one minute before 12:00, true
    // from 12:00 on.
    EXPECT_FALSE(h.pruefe("11:59"));
    EXPECT_TRUE(h.pruefe("12:00"));
    EXPECT_TRUE(h.imRahmen("15:59"));
    EXPECT_FALSE(h.imRahmen("16:00"));
    EXPECT_FALSE(h.imRahmen("11:59"));
    // The following day: a whole-day holiday.
    EXPECT_TRUE(h.lFolgIstFeiertag);
    EXPECT_EQ(h.cFolgBezeichnung, "1. Weihnachtstag");
    EXPECT_FALSE(h.lFolgHalberFTg);
    EXPECT_EQ(h.cFolgRahmenZ, "");
    // With true as the second argument the question is about the following day, which as a
    // whole-day holiday counts from midnight.
    EXPECT_TRUE(h.pruefe("00:00", true));
    // A holiday without a frame has no time inside it, even though the whole day is a holiday.
    EXPECT_FALSE(h.imRahmen("10:00", true));

    h.finde(ymd(2024, 12, 31), "a");
    EXPECT_EQ(h.cRahmenZ, "26:00");  // not wrapped at midnight
    EXPECT_FALSE(h.lFolgIstFeiertag);  // 1 January is not in the loaded period
    EXPECT_TRUE(h.lade(ft, ymd(2024, 12, 1), ymd(2025, 1, 31)));
    h.finde(ymd(2024, 12, 31), "a");
    EXPECT_TRUE(h.lFolgIstFeiertag);
    EXPECT_EQ(h.cFolgBezeichnung, "Neujahr");

    // With false the following day is not looked up. Its name is then left over from the last
    // lookup, so lFolgIstFeiertag has to be checked before the other following-day fields are
    // used.
    h.finde(ymd(2024, 12, 27), "a", false);
    EXPECT_FALSE(h.lIstFeiertag);
    EXPECT_EQ(h.nLATyp, 1);
    EXPECT_FALSE(h.lFolgIstFeiertag);  // takes the day's value
    EXPECT_EQ(h.cFolgBezeichnung, "Neujahr");  // the others stay

    // A period without holidays keeps what was loaded.
    EXPECT_TRUE(h.lade(ft, ymd(2024, 6, 1), ymd(2024, 6, 30)));
    h.finde(ymd(2024, 12, 25), "a");
    EXPECT_TRUE(h.lIstFeiertag);
    LbFeiertag empty;
    // A usable area is enough for true, even when the period holds no holiday; a new object simply
    // has nothing older to fall back on.
    EXPECT_TRUE(empty.lade(ft, ymd(2024, 6, 1), ymd(2024, 6, 30)));
    empty.finde(ymd(2024, 12, 25), "a");
    EXPECT_FALSE(empty.lIstFeiertag);
}

TEST_F(Holidays, ReligionRuleInsideTheLoadedPeriod) {
    day(ymd(2024, 11, 1), "a ", "A");
    day(ymd(2024, 11, 1), "b ", "B");
    day(ymd(2024, 11, 2), "b ", "B2");
    LbFeiertag h;
    ASSERT_TRUE(h.lade(ft, ymd(2024, 11, 1), ymd(2024, 11, 30)));
    h.finde(ymd(2024, 11, 1), "b");
    EXPECT_EQ(h.cBezeichnung, "B");
    EXPECT_EQ(h.cFolgBezeichnung, "B2");
    // No row carries c or a blank code, so both flags set by the lookup for b have to be cleared
    // again.
    h.finde(ymd(2024, 11, 1), "c");
    EXPECT_FALSE(h.lIstFeiertag);
    EXPECT_FALSE(h.lFolgIstFeiertag);
}

}  // namespace
}  // namespace pyx::test

// Saving one part of a split: which of end, duration and percentage
// decides, how a part is kept inside the booking, and what comes next.
#include "bookings/splitpart.h"
#include "platform/xbase/rtl.h"
#include "support/bookings_env.h"

namespace pyx {
namespace {

// Calls the save of a part without a dialog. The booking is 08:00 to 17:00, nine hours, so one per
// cent is 5.4 minutes; the percentages expected in the tests come from these 540 minutes.
class SplitPartSave : public test::BookingsTest {
protected:
    void SetUp() override {
        BookingsTest::SetUp();
        openUD();
        openBZ({{1, "Projekt X"}, {2, "Projekt Y"}});
        for (const char* n : {"u_ZBT_uD", "u_ZBT_uE", "u_ZBT_uB"}) xb::declarePublic(n, xb::Value(false));
        // The untouched first row written out by hand: start, blank end, subject, empty duration
        // with percentage 0, subject 1, wage type 0.
        parts.rows.push_back("08:00     " + xb::padr("Projekt X", 48) + "       0       1   0");
        bz = dbe::SELECT("BZ");
        onSubject(1);
    }
    // The save takes the subject from the current record of BZ, so a test places it here before
    // the call.
    void onSubject(double nr) {
        dbe::DBSELECTAREA("BZ");
        dbe::ordSetFocus(1);
        ASSERT_TRUE(dbe::DBSEEK(xb::Value(nr), false));
    }
    // One press of OK with the fields as given: start, duration, end, percentage.
    bool ok(const std::string& start, const std::string& dur, const std::string& end, const std::string& pct) {
        // The fields are start, subject, duration, end, percentage and info text. They go in and
        // out: after a part is taken they hold the proposal for the next one. Passing f[0] as the
        // start is possible because the list is built completely before it is assigned.
        f = {start, "", dur, end, pct, ""};
        return ZBT1gSave(nullptr, lNeu, parts, nBrwZe, f, "08:00", "17:00", "9:00", cRestD, "08:00",
                         dbe::SELECT("UD"), bz, OrigSubject{});
    }
    std::vector<std::string> row(int n) {
        std::string s, e, dur, pct;
        LIESZBTARDS(parts.rows, n, &s, &e, nullptr, &dur, &pct, nullptr, nullptr, nullptr);
        return {s, e, dur, xb::alltrim(pct)};
    }

    // These values live on between calls, so several presses of OK in a test continue one split. A
    // true result means the booking's end is reached; false means a next part follows or the part
    // was refused.
    PartsList parts;
    bool lNeu = false;
    int nBrwZe = 1;
    std::array<std::string, 6> f;
    std::string cRestD = "9:00";
    int bz = 0;
};

TEST_F(SplitPartSave, EndThenPercentageThenTheBookingsEnd) {
    test::Boxes boxes;
    // A typed 02:00 has filled in the end 10:00: the end decides.
    EXPECT_FALSE(ok("08:00", "02:00", "10:00", "22"));
    // From 08:00 to 10:00 are 120 of 540 minutes, 22.2, kept as 22. That leaves 7:00.
    EXPECT_EQ(row(1), (std::vector<std::string>{"08:00", "10:00", "2:00", "22"}));
    EXPECT_TRUE(lNeu);
    EXPECT_EQ(f[0], "10:00") << "the next part starts where this one ended";
    EXPECT_EQ(cRestD, "7:00");

    onSubject(2);
    EXPECT_FALSE(ok(f[0], "", "", "50"));
    ASSERT_EQ(parts.rows.size(), 2u);
    // The share refers to the whole booking, not to the 7:00 left: half of 9:00 is 4:30, and 10:00
    // + 4:30 = 14:30.
    EXPECT_EQ(row(2), (std::vector<std::string>{"10:00", "14:30", "4:30", "50"}));
    EXPECT_EQ(parts.current, 2);
    EXPECT_EQ(cRestD, "2:30");

    // Ctrl+S: the booking's end.
    EXPECT_TRUE(ok(f[0], "", "17:00", ""));
    ASSERT_EQ(parts.rows.size(), 3u);
    // 150 of 540 minutes are 27.8, rounded to 28.
    EXPECT_EQ(row(3), (std::vector<std::string>{"14:30", "17:00", "2:30", "28"}));
    EXPECT_TRUE(boxes.seen.empty());
}

TEST_F(SplitPartSave, ARowsShortDurationDoesNotCountSoThePercentageDecides) {
    // With this flag set the end given is not used either. What remains is 28 per cent of 540
    // minutes, 151.2, so 2:31 and an end of 10:31 instead of 10:30.
    xb::setPublic("u_ZBT_uE", xb::Value(true));
    EXPECT_FALSE(ok("08:00", "2:30", "10:30", "28"));
    EXPECT_EQ(row(1), (std::vector<std::string>{"08:00", "10:31", "2:31", "28"}));
}

// An end of 18:00 becomes 17:00. As no time is left after that, the two rows behind are removed
// and the split is finished.
TEST_F(SplitPartSave, EndPastTheBookingIsCutBackAndDropsTheRowsBehind) {
    parts.rows.push_back(parts.rows[0]);
    parts.rows.push_back(parts.rows[0]);
    EXPECT_TRUE(ok("08:00", "", "18:00", ""));
    ASSERT_EQ(parts.rows.size(), 1u);
    EXPECT_EQ(row(1), (std::vector<std::string>{"08:00", "17:00", "9:00", "100"}));
}

TEST_F(SplitPartSave, AStartBeforeTheRowIsRaisedAndAnEndAtTheStartIsNotUsed) {
    EXPECT_FALSE(ok("07:00", "01:00", "08:00", ""));
    // The start moves to 08:00, the end of 08:00 then gives no length, and the duration decides:
    // 09:00, with 60 of 540 minutes as 11 per cent.
    EXPECT_EQ(row(1), (std::vector<std::string>{"08:00", "09:00", "01:00", "11"})) << "the typed duration as it stands";
}

// The cases run one after the other on the same fixture, which works only because a refusal leaves
// list, row number and new-row flag as they were. A start at the booking's end has a message of
// its own.
TEST_F(SplitPartSave, RefusedPartsChangeNothing) {
    struct Case {
        const char* what;
        std::string start, dur, end, pct;
        const char* key;
    };
    const std::vector<Case> cases = {
        {"untouched first row", "08:00", "", "", "0", "BUTEDATUNV"},
        {"nothing at all", "08:00", "", "", "", "BUTEDATUNV"},
        {"negative share", "08:00", "", "", "-10", "BUTEDATUNV"},
        {"share above the whole", "08:00", "", "", "101", "BUTEDATUNV"},
        {"duration of nothing", "08:00", "00:00", "", "", "BUTEDATUNV"},
        {"start at the end", "17:00", "01:00", "", "", "BUTEANFUNG"},
    };
    const std::string before = parts.rows[0];
    for (const Case& c : cases) {
        test::Boxes boxes;
        EXPECT_FALSE(ok(c.start, c.dur, c.end, c.pct)) << c.what;
        ASSERT_EQ(boxes.seen.size(), 1u) << c.what;
        EXPECT_EQ(boxes.seen[0].text, test::qtext(llr(c.key))) << c.what;
        EXPECT_EQ(parts.rows, std::vector<std::string>{before}) << c.what;
        EXPECT_FALSE(lNeu);
        EXPECT_EQ(nBrwZe, 1);
    }
}

// The first part now reaches to 12:30, beyond the second row's old end. That row is not removed
// but offered for editing, with the new start, its own text and an empty end to be filled in.
TEST_F(SplitPartSave, EditingAMiddleRowLoadsTheNextWithItsEndEmptiedWhenOvertaken) {
    parts.rows.clear();
    SPDETSATZ(parts.rows, "08:00", "10:00", "Projekt X", " 2:00", " 22", 1, 0, "a");
    SPDETSATZ(parts.rows, "10:00", "12:00", "Projekt Y", " 2:00", " 22", 2, 0, "b");
    SPDETSATZ(parts.rows, "12:00", "17:00", "Projekt X", " 5:00", " 56", 1, 0, "c");
    EXPECT_FALSE(ok("08:00", "", "12:30", ""));
    EXPECT_FALSE(lNeu);
    EXPECT_EQ(nBrwZe, 2);
    EXPECT_EQ(parts.current, 2);
    EXPECT_EQ(f[0], "12:30");
    EXPECT_EQ(f[3], "") << "12:00 lies before the new end";
    EXPECT_EQ(f[5], "b");
    // BZ stood on subject 1 before the call; the save moved it to the subject of the row it
    // loaded.
    EXPECT_EQ(dbe::workspace().findArea(bz)->get("NR").num(), 2) << "the row's subject is proposed";
}

}  // namespace
}  // namespace pyx

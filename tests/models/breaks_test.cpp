// Break time of a model day, called by name as stored expressions call it,
// on rule rows of a real MP file.
#include "models/breaks.h"

#include "models/register.h"
#include "models_env.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/functions.h"

namespace pyx::test {
namespace {

struct Win {
    const char* from = "";
    const char* to = "";
};

// The defaults are a day model from 08:00 to 16:30, so a case names just what differs. Designated
// initializers must follow the order of the fields here, so moving a field breaks the cases.
struct RowSpec {
    const char* kbis = "08:00";
    const char* gvon = "16:30";
    // Picks the rule: with 6 and no window 1, windows 2 and 3 give the lengths of a work and break
    // cycle instead of times of day.
    int type = 0;
    Win w1, w2, w3;
    // One flag per window; the cases below show window 1's flag taking effect with type 1 and
    // ignored with type 0.
    bool b1 = false, b2 = false, b3 = false;
    // Added to the span from kbis to gvon when the periodic rule gets no worked duration.
    const char* frame = "";
};

class BreakTime : public ModelsTest {
protected:
    // This override replaces the base's SetUp, so it has to call it itself before registering.
    void SetUp() override {
        ModelsTest::SetUp();
        models::registerFolder();
    }
    // Makes the row the current record of MP.
    void row(const RowSpec& r) {
        // Every row carries the same MNR and MPeri, so the tests rely on the current record, not
        // on a key, to tell them apart.
        add(mp, {{"MNR", Value("B  ")},
                 {"MPeri", Value("01")},
                 {"KBis", Value(r.kbis)},
                 {"GVon", Value(r.gvon)},
                 {"PauseTyp", Value(r.type)},
                 {"P1Von", Value(r.w1.from)},
                 {"P1Bis", Value(r.w1.to)},
                 {"P2Von", Value(r.w2.from)},
                 {"P2Bis", Value(r.w2.to)},
                 {"P3Von", Value(r.w3.from)},
                 {"P3Bis", Value(r.w3.to)},
                 {"P1bez", Value(r.b1)},
                 {"P2bez", Value(r.b2)},
                 {"P3bez", Value(r.b3)},
                 {"Rahmen", Value(r.frame)}});
    }
    std::string byName(const std::string& expr) { return xb::evalText(expr).str(); }
};

TEST_F(BreakTime, DayModelWithAndWithoutLimit) {
    row({.w1 = {"12:00", "12:30"}});
    // Another area is selected on purpose: the call without arguments must still find the row
    // through the alias, and the last check wants this selection unchanged.
    dbe::DBSELECTAREA(ud);
    EXPECT_EQ(byName("PASOLLD()"), "00:30");  // alias MP
    // The fourth argument cuts the window off: 12:00 to 12:15 leaves 15 minutes, a limit before
    // 12:00 leaves none, and one after 12:30 changes nothing.
    EXPECT_EQ(byName("PASOLLD(.F., " + std::to_string(mp) + ", NIL, '12:15')"), "00:15");
    EXPECT_EQ(byName("PASOLLD(.F., " + std::to_string(mp) + ", NIL, '11:00')"), "00:00");
    EXPECT_EQ(byName("PASOLLD(.F., " + std::to_string(mp) + ", NIL, '18:00')"), "00:30");
    EXPECT_EQ(byName("PASOLLDVM(.T., " + std::to_string(mp) + ")"), "00:30");
    EXPECT_EQ(dbe::SELECT(), ud);
}

// Windows count in a chain: window 2 without window 1 gives nothing, and window 3 without window 2
// is left out. With type 1 a flagged window 1 adds zero but keeps the chain going, so 0 + 15 gives
// 00:15; with type 0 the same windows give 30 + 15 = 00:45.
TEST_F(BreakTime, WindowRulesByBreakType) {
    struct Case {
        const char* what;
        RowSpec r;
        const char* want;
    } cases[] = {
        {"window 2 alone, type 0", {.type = 0, .w2 = {"12:00", "12:30"}}, "00:00"},
        {"window 2 alone, type 4", {.type = 4, .w2 = {"12:00", "12:30"}}, "00:00"},
        {"window 2 alone, type 10", {.type = 10, .w2 = {"12:00", "12:30"}}, "00:00"},
        {"window 2 alone, type 1", {.type = 1, .w2 = {"12:00", "12:30"}}, "00:00"},
        {"type 1 flagged window counts zero but applies",
         {.type = 1, .w1 = {"12:00", "12:30"}, .w2 = {"15:00", "15:15"}, .b1 = true}, "00:15"},
        {"flag without type 1 is ignored",
         {.type = 0, .w1 = {"12:00", "12:30"}, .w2 = {"15:00", "15:15"}, .b1 = true}, "00:45"},
        {"type 4", {.type = 4, .w1 = {"09:00", "09:30"}, .w2 = {"12:00", "12:15"}, .w3 = {"14:00", "14:15"}}, "00:30"},
        {"type 10", {.type = 10, .w1 = {"09:00", "09:30"}, .w2 = {"12:00", "12:15"}, .w3 = {"14:00", "14:15"}}, "00:30"},
        {"all three", {.type = 0, .w1 = {"09:00", "09:30"}, .w2 = {"12:00", "12:15"}, .w3 = {"14:00", "14:15"}}, "01:00"},
        {"window 3 needs window 2", {.type = 0, .w1 = {"09:00", "09:30"}, .w3 = {"14:00", "14:15"}}, "00:30"},
        {"window over midnight", {.gvon = "16:30", .w1 = {"23:30", "00:30"}}, "01:00"},
        {"night model moves early windows", {.kbis = "22:00", .gvon = "06:00", .w1 = {"02:00", "02:30"}}, "00:30"},
    };
    for (const Case& c : cases) {
        row(c.r);
        // All cases share this one check, so the text names the case that failed.
        EXPECT_EQ(byName("PASOLLD(.F., " + std::to_string(mp) + ")"), c.want) << c.what;
    }
}

TEST_F(BreakTime, BeforeMidnight) {
    row({.kbis = "22:00", .gvon = "06:00", .w1 = {"02:00", "02:30"}});
    // The model runs from 22:00 to 06:00 and its window starts at 02:00, past midnight, so the
    // part before midnight holds no break.
    EXPECT_EQ(PASOLLDVM(true, mp), "00:00");
    EXPECT_EQ(PASOLLDVM(false, mp), "00:30");
    // A day model clipped at its own end, as PASOLLD with that limit.
    row({.w1 = {"16:00", "17:00"}});
    EXPECT_EQ(PASOLLDVM(true, mp), "00:30");
    EXPECT_EQ(PASOLLD(Value(false), mp, {}, "16:30"), "00:30");
    EXPECT_EQ(PASOLLDVM(false, mp), "01:00");
}

TEST_F(BreakTime, PeriodicRule) {
    const RowSpec periodic{.type = 6, .w2 = {"08:00", "12:00"}, .w3 = {"12:00", "12:30"}};
    row(periodic);
    const std::string a = std::to_string(mp);
    // Work is 240 minutes and break 30, a cycle of 270. 8:40 is 520 minutes: one full cycle gives
    // 30, and the remaining 250 run 10 into the next break, so 40. 10:00 is two cycles and 60
    // minutes of work; 3:00 never reaches a break.
    EXPECT_EQ(byName("PASOLLD(.F., " + a + ", '8:40')"), "00:40");
    EXPECT_EQ(byName("PASOLLD(.F., " + a + ", '10:00')"), "01:00");
    EXPECT_EQ(byName("PASOLLD(.F., " + a + ", '3:00')"), "00:00");
    // Without a worked duration: the span 08:00 to 16:30 plus the frame 0:10 (T = 520).
    RowSpec withFrame = periodic;
    withFrame.frame = "00:10";
    row(withFrame);
    EXPECT_EQ(byName("PASOLLD(.F., " + a + ")"), "00:40");
    // Window 1 there: the three windows count as windows, not as the rule.
    RowSpec both = periodic;
    both.w1 = {"10:00", "10:20"};
    row(both);
    // The sum is 20 + 240 + 30 = 290 minutes, whatever the worked duration.
    EXPECT_EQ(byName("PASOLLD(.F., " + a + ", '8:40')"), "04:50");
    // W + B of no length, or negative: no division, nothing counts.
    row({.type = 6, .w2 = {"08:00", "08:00"}, .w3 = {"12:00", "12:00"}});
    EXPECT_EQ(byName("PASOLLD(.F., " + a + ", '8:40')"), "00:00");
    // Window 2 is not carried over midnight here, unlike in the window rule: its length is -1320
    // minutes, and with the break the cycle is -1290.
    row({.type = 6, .w2 = {"23:00", "01:00"}, .w3 = {"12:00", "12:30"}});
    EXPECT_EQ(byName("PASOLLD(.F., " + a + ", '8:40')"), "00:00");
}

TEST_F(BreakTime, EngineByNameTakesItsFifteenArguments) {
    // The same 520 minutes as in PeriodicRule, but with the row's values passed in as arguments.
    EXPECT_EQ(byName("PASODBER(.F., '8:40', '08:00', '16:30', '', '', '', '08:00', '12:00', '12:00', '12:30', 6, "
                     ".F., .F., .F.)"),
              "00:40");
    // With true first, the end of 12:15 cuts the window to 15 minutes.
    EXPECT_EQ(byName("PASODBER(.T., NIL, '08:00', '12:15', '', '12:00', '12:30', '', '', '', '', 0, .F., .F., .F.)"),
              "00:15");
    EXPECT_EQ(PASODBER(false, {}, "08:00", "16:30", "", "12:00", "12:30", "15:00", "15:15", "", "", 1, true, false,
                       false),
              "00:15");
}

}  // namespace
}  // namespace pyx::test

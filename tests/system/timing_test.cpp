/*
 * Checks the protocol text that SpeedTracker collects and the beep, title and text it puts out. A
 * fake clock is set before the calls, so every duration is known exactly. track() and zaehle() add
 * to the current period; show() closes it, delivers the text and begins the next one.
 */
#include "system/timing.h"

#include <gtest/gtest.h>

#include "platform/xbase/dates.h"
#include "system/fake_clock.h"

using pyx::SpeedTracker;
using pyx::xb::Value;

namespace {

class TimingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The callbacks write into this fixture, so TearDown() has to remove them before it is
        // destroyed.
        pyx::setSpeedTrackerOutput({[this](int kind) { beeps.push_back(kind); },
                                            [this](const std::string& title, const std::string& text) {
                                                titles.push_back(title);
                                                shown.push_back(text);
                                            }});
    }
    void TearDown() override { pyx::setSpeedTrackerOutput({}); }

    pyx::test::FakeClock clock_;
    std::vector<int> beeps;
    std::vector<std::string> titles, shown;
};

TEST_F(TimingTest, ProtocolOfOnePeriod) {
    clock_.seconds = 3600.25;
    SpeedTracker st{Value("Import")};
    std::string head = "  3600.25 > " + pyx::programPath() + " " + pyx::xb::dtoc(clock_.day) +
                       "\r\n\r\nZeitpunkt/Sek. - Beschreibung (Dauer/Sek.)\r\n";
    EXPECT_EQ(st.cProtokoll, head);
    EXPECT_EQ(st.cTitel, "Import");

    clock_.seconds = 3601.75;
    EXPECT_TRUE(st.track("read"));
    clock_.seconds = 3612.5;
    st.track("");
    EXPECT_EQ(st.zaehle(), 1);
    st.zaehle();
    EXPECT_EQ(st.zaehle(), 3);
    clock_.seconds = 3700;
    st.show();

    // The total runs from creation to the last tracked point, 3612.50 - 3600.25 = 12.25; the
    // moment of show() does not count.
    std::string expected = head + "  3601.75 - read (   1.50)\r\n" + "  3612.50 -  (  10.75)\r\n" +
                           "  3700.00 < Gesamtdauer: 12.25 Sekunden\r\n" + "Anzahl der Aufrufe: 3\r\n";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], expected);
    EXPECT_EQ(titles[0], "VYK SpeedTracker - Import");
    EXPECT_EQ(beeps, std::vector<int>{8});
    // The next period: headed by the title, no count, first duration 0.
    EXPECT_EQ(st.cProtokoll, "Import\r\n\r\n");
    EXPECT_EQ(st.nHauefigkeit, 0);
    EXPECT_EQ(st.nLastTime, 0);

    clock_.seconds = 3800;
    st.track("again");
    clock_.seconds = 3810;
    st.show();
    ASSERT_EQ(shown.size(), 2u);
    // The start of the first period is kept, so the total is 3800 - 3600.25 = 199.75. Without
    // zaehle() there is no count line.
    EXPECT_EQ(shown[1], "Import\r\n\r\n  3800.00 - again (   0.00)\r\n  3810.00 < Gesamtdauer: 199.75 Sekunden\r\n");
}

TEST_F(TimingTest, WithoutTitleTheProgramNames) {
    // A title that is not text is ignored and the program name used. The test depends on the name
    // of its own executable.
    SpeedTracker st{Value(12)};
    EXPECT_EQ(st.cTitel, pyx::programName());
    EXPECT_EQ(st.cTitel, "test_system");
    st.show();
    EXPECT_EQ(titles.at(0), "VYK SpeedTracker - test_system");
}

TEST_F(TimingTest, StartAtMidnightTakesTheFirstPoint) {
    clock_.seconds = 0;
    SpeedTracker st;
    clock_.seconds = 5;
    st.track("first");
    // A time of 0 counts as not yet set, so the first point becomes the start.
    EXPECT_EQ(st.nFirstTime, 5);
    EXPECT_NE(st.cProtokoll.find("     5.00 - first (   0.00)"), std::string::npos) << st.cProtokoll;
}

}  // namespace

/*
 * Checks how monitors are enumerated and described, with the list taken from the built-in default,
 * the PYX_MONITORS variable or an installed source. enumerate() hands collect() a Seen, which
 * gathers the answer for each monitor that the tests then compare. The source is shared by the
 * whole process, so the tests set it back to null.
 */
#include "platform/win/monitors.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/win/win_env.h"

using namespace pyx::win;
using pyx::test::EnvVar;

namespace {

struct Seen {
    std::vector<MONITORINFOEX> infos;
    std::vector<bool> ok;
    // collect() ends the enumeration after this many monitors; 100 is more than the tests ever set
    // up.
    int stopAfter = 100;
};

bool collect(HMONITOR h, HDC, const RECT*, void* data) {
    auto* s = static_cast<Seen*>(data);
    MONITORINFOEX mi;
    // The size must be filled in before the query, which otherwise fails.
    mi.cbSize = MONITORINFOEX::size();
    s->ok.push_back(GETMONITORINFOA(h, mi));
    s->infos.push_back(mi);
    return int(s->ok.size()) < s->stopAfter;
}

Seen enumerate(int stopAfter = 100) {
    Seen s;
    s.stopAfter = stopAfter;
    EXPECT_TRUE(ENUMDISPLAYMONITORS(0, nullptr, collect, &s));
    return s;
}

TEST(Monitors, DefaultIsOneFullHdMonitorOrTheEnvironmentsList) {
    setMonitorSource(nullptr);
    {
        EnvVar e("PYX_MONITORS", nullptr);
        Seen s = enumerate();
        ASSERT_EQ(s.ok.size(), 1u);
        EXPECT_TRUE(s.ok[0]);
        EXPECT_EQ(s.infos[0].rcWork.right, 1920);
        EXPECT_EQ(s.infos[0].rcWork.bottom, 1080);
        EXPECT_EQ(s.infos[0].dwFlags, MONITORINFOF_PRIMARY);
        EXPECT_STREQ(s.infos[0].szDevice, "\\\\.\\DISPLAY1");
    }
    {
        EnvVar e("PYX_MONITORS", "1920x1080,1280x1024,800x600+-800+100");
        Seen s = enumerate();
        ASSERT_EQ(s.infos.size(), 3u);
        // Without a position a monitor stands to the right of the one before: 1920 + 1280 = 3200.
        EXPECT_EQ(s.infos[1].rcMonitor.left, 1920);
        EXPECT_EQ(s.infos[1].rcMonitor.right, 3200);
        EXPECT_EQ(s.infos[1].rcMonitor.bottom, 1024);
        EXPECT_EQ(s.infos[1].dwFlags, 0u);
        // "+-800+100" places it at left -800 and top 100, so its bottom is 100 + 600 = 700.
        EXPECT_EQ(s.infos[2].rcMonitor.left, -800);
        EXPECT_EQ(s.infos[2].rcMonitor.top, 100);
        EXPECT_EQ(s.infos[2].rcMonitor.bottom, 700);
    }
    {
        EnvVar e("PYX_MONITORS", "1920x1080,wide");
        EXPECT_EQ(enumerate().infos.size(), 1u);  // misspelt: the default
    }
}

TEST(Monitors, InstalledSourceDecidesAndMissingInformationFailsTheQuery) {
    setMonitorSource([] {
        MonitorDesc a{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true, "A"};
        // The last false means that there is no information about this monitor: it is enumerated,
        // but its query fails.
        MonitorDesc b{{1920, 0, 3840, 1080}, {1920, 0, 3840, 1080}, false, "B", false};
        return std::vector<MonitorDesc>{a, b};
    });
    Seen s = enumerate();
    ASSERT_EQ(s.ok.size(), 2u);
    EXPECT_TRUE(s.ok[0]);
    EXPECT_EQ(s.infos[0].rcWork.bottom, 1040);
    EXPECT_FALSE(s.ok[1]);
    EXPECT_EQ(enumerate(1).ok.size(), 1u);  // a false result ends the enumeration

    MONITORINFOEX bad;
    bad.cbSize = 10;
    // Handle 1 exists, so the wrong size alone makes this fail.
    EXPECT_FALSE(GETMONITORINFOA(1, bad));
    MONITORINFOEX none;
    none.cbSize = MONITORINFOEX::size();
    // Handles count from 1 and the source has two monitors, so 3 belongs to none.
    EXPECT_FALSE(GETMONITORINFOA(3, none));
    EXPECT_FALSE(ENUMDISPLAYMONITORS(0, nullptr, nullptr, nullptr));
    setMonitorSource(nullptr);
}

}  // namespace

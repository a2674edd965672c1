/*
 * Checks how a point in time becomes a TIME_OF_DAY_INFO and where that time comes from: a given
 * timespec, a file server directory or, when that directory fails, the local clock. The first test
 * pins the zone and compares fixed instants field by field. The others bracket each call between
 * two clock readings, since its exact second is not known beforehand.
 */
#include "platform/win/timeofday.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "platform/win/win_env.h"

using namespace pyx::win;
using pyx::test::EnvVar;
using pyx::test::TempDir;
namespace fs = std::filesystem;

namespace {

class TzGuard {
public:
    // tzset makes the C library read TZ again; setting the variable alone need not reach a zone
    // already loaded.
    explicit TzGuard(const char* tz) : e_("TZ", tz) { tzset(); }
    ~TzGuard() { tzset(); }

private:
    EnvVar e_;
};

// 2024-01-15 23:34:56.78 UTC (a Monday) and 2024-07-15 00:05:00 UTC.
constexpr time_t kWinter = 1705361696;
constexpr time_t kSummer = 1721001900;

TEST(TimeOfDay, RecordHoldsUtcFieldsAndTheLocalOffsetWestPositive) {
    // The offset in a TZ string counts west as positive, so CET-1 lies one hour east: -60 in
    // January, -120 in July. At the winter instant it is already Tuesday 00:34 there, so local
    // fields would show.
    TzGuard tz("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        timespec at;
        uint32_t h, m, s, hunds, day, month, year, wday;
        int32_t zone;
    } cases[] = {
        {{kWinter, 780000000}, 23, 34, 56, 78, 15, 1, 2024, 1, -60},
        {{kSummer, 0}, 0, 5, 0, 0, 15, 7, 2024, 1, -120},
    };
    for (const auto& c : cases) {
        TIME_OF_DAY_INFO t = timeOfDayFrom(c.at);
        EXPECT_EQ(t.nElapsedT, uint32_t(c.at.tv_sec));
        EXPECT_EQ(t.nHours, c.h);
        EXPECT_EQ(t.nMins, c.m);
        EXPECT_EQ(t.nSecs, c.s);
        EXPECT_EQ(t.nHunds, c.hunds);
        EXPECT_EQ(t.nDay, c.day);
        EXPECT_EQ(t.nMonth, c.month);
        EXPECT_EQ(t.nYear, c.year);
        EXPECT_EQ(t.nWeekday, c.wday);
        EXPECT_EQ(t.nTimeZone, c.zone);
    }
    TzGuard west("EST5");
    EXPECT_EQ(timeOfDayFrom({kWinter, 0}).nTimeZone, 300);
}

TEST(TimeOfDay, FileServerTimeIsTheStampOfAFileWrittenThereAndLeavesNothing) {
    TempDir data;
    timespec before{};
    // File stamps on Linux come from the coarse clock, which may lag the fine one by a tick; a
    // fine lower bound read just after a new second could exceed the stamp.
    clock_gettime(CLOCK_REALTIME_COARSE, &before);
    TIME_OF_DAY_INFO t;
    ASSERT_TRUE(fileServerTime(data.path(), t));
    timespec after{};
    clock_gettime(CLOCK_REALTIME, &after);
    EXPECT_GE(t.nElapsedT, uint32_t(before.tv_sec));
    EXPECT_LE(t.nElapsedT, uint32_t(after.tv_sec));
    EXPECT_TRUE(fs::is_empty(data.path()));

    // A directory given with backslashes is the same directory.
    std::string win = data.path();
    for (char& c : win)
        if (c == '/') c = '\\';
    EXPECT_TRUE(fileServerTime(win, t));
    EXPECT_TRUE(fs::is_empty(data.path()));

    TIME_OF_DAY_INFO untouched;
    untouched.nYear = 1999;
    EXPECT_FALSE(fileServerTime(data / "missing/", untouched));
    EXPECT_EQ(untouched.nYear, 1999u);
}

TEST(TimeOfDay, RemoteTodAlwaysAnswersFromTheDataDirectoryOrTheLocalClock) {
    TempDir data;
    for (const std::string& dir : {data.path(), data / "missing/"}) {
        // The second directory does not exist, so there the local clock has to answer, still with
        // NERR_Success.
        setFileServerDirectory(dir);
        EXPECT_EQ(fileServerDirectory(), dir);
        timespec before{};
        clock_gettime(CLOCK_REALTIME_COARSE, &before);
        std::optional<TIME_OF_DAY_INFO> r;
        EXPECT_EQ(NETREMOTETOD("zeitserver", r), NERR_Success);
        timespec after{};
        clock_gettime(CLOCK_REALTIME, &after);
        ASSERT_TRUE(r.has_value());
        EXPECT_GE(r->nElapsedT, uint32_t(before.tv_sec));
        EXPECT_LE(r->nElapsedT, uint32_t(after.tv_sec));
    }
    EXPECT_TRUE(fs::is_empty(data.path()));
    setFileServerDirectory("");
}

}  // namespace

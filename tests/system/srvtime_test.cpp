// Date and time of clock events from the time server or the workstation.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_clock.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/runtime.h"
#include "system/errorlog.h"
#include "system/srvtime.h"

namespace pyx {
namespace {

using test::FakeClock;

// Builds a server record from UTC parts. The offset is in minutes and is subtracted to get local
// time: 23:30 with -60 is 00:30 on the next day. The value -1 means that no offset is defined.
TIME_OF_DAY_INFO utc(int y, int mo, int d, int h, int mi, int s, int offset) {
    TIME_OF_DAY_INFO t;
    t.nYear = uint32_t(y);
    t.nMonth = uint32_t(mo);
    t.nDay = uint32_t(d);
    t.nHours = uint32_t(h);
    t.nMins = uint32_t(mi);
    t.nSecs = uint32_t(s);
    t.nTimeZone = offset;
    return t;
}

// Reads by fixed positions, so it needs two digits in each place: "22:15:00" gives 80100. The
// blank time of a missing record would make std::stol throw.
long secondsOf(const std::string& hms) {
    return std::stol(hms.substr(0, 2)) * 3600 + std::stol(hms.substr(3, 2)) * 60 + std::stol(hms.substr(6, 2));
}

TEST(SrvTime, ServerLocalDateAndTime) {
    struct Case {
        TIME_OF_DAY_INFO rec;
        const char* time;
        xb::Date date;
    };
    // The rows cross midnight in both directions and also the ends of a year and of February, with
    // and without a leap day. Half hours count: 18:29:59 with -330 is 23:59:59, still the same
    // day.
    const std::vector<Case> cases = {
        {utc(2025, 3, 12, 23, 30, 0, -60), "00:30:00", xb::makeDate(2025, 3, 13)},
        {utc(2025, 3, 12, 0, 15, 0, 120), "22:15:00", xb::makeDate(2025, 3, 11)},
        // Midnight itself belongs to the new day, as its time 00:00:00 says.
        {utc(2025, 3, 12, 23, 0, 0, -60), "00:00:00", xb::makeDate(2025, 3, 13)},
        // The whole offset counts, half hours too.
        {utc(2025, 3, 12, 20, 0, 0, -330), "01:30:00", xb::makeDate(2025, 3, 13)},
        {utc(2025, 3, 12, 18, 29, 59, -330), "23:59:59", xb::makeDate(2025, 3, 12)},
        // An undefined offset moves neither the time nor the date.
        {utc(2025, 3, 12, 23, 59, 30, -1), "23:59:30", xb::makeDate(2025, 3, 12)},
        {utc(2025, 3, 12, 0, 0, 0, 0), "00:00:00", xb::makeDate(2025, 3, 12)},
        {utc(2024, 12, 31, 23, 30, 0, -60), "00:30:00", xb::makeDate(2025, 1, 1)},
        {utc(2025, 3, 1, 0, 10, 0, 60), "23:10:00", xb::makeDate(2025, 2, 28)},
        {utc(2024, 3, 1, 0, 10, 0, 60), "23:10:00", xb::makeDate(2024, 2, 29)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rec.nHours) + ":" + std::to_string(c.rec.nMins) + " offset " +
                     std::to_string(c.rec.nTimeZone));
        EXPECT_EQ(SRVZEIT(c.rec), c.time);
        EXPECT_EQ(SRVDATUM(c.rec), c.date);
    }
}

TEST(SrvTime, DateAndTimeAreOneMomentAroundMidnight) {
    for (int offset : {-330, -60, -1, 0, 60, 120, 345}) {
        // Walks the UTC minutes from 22:00 to 01:59, with values from 1440 on belonging to day 13;
        // 1450 is 00:10 on the 13th. Local midnight lies inside this span for the offsets -60
        // (23:00 UTC) and 60 (01:00 UTC).
        for (int minute = 22 * 60; minute < 24 * 60 + 2 * 60; ++minute) {
            for (int sec : {0, 1, 59}) {
                const int m = minute % 1440;
                const int day = minute < 1440 ? 12 : 13;
                const TIME_OF_DAY_INFO rec = utc(2025, 3, day, m / 60, m % 60, sec, offset);
                const long utcMoment = long(xb::makeDate(2025, 3, day).jd) * 86400 + m * 60 + sec;
                // Date and time are joined into one count of seconds. If they changed day at
                // different moments, the sum would be off by 86400.
                const long local = long(SRVDATUM(rec).jd) * 86400 + secondsOf(SRVZEIT(rec));
                ASSERT_EQ(local, utcMoment - (offset == -1 ? 0 : offset) * 60L)
                    << "offset " << offset << " UTC " << m / 60 << ":" << m % 60 << ":" << sec;
            }
        }
    }
}

TEST(SrvTime, WithoutARecord) {
    EXPECT_EQ(SRVZEIT(std::nullopt), "  :  :  ");
    EXPECT_TRUE(SRVDATUM(std::nullopt).empty());
}

TEST(SrvTime, ServerDateDoesNotDependOnTheDateFormat) {
    const auto saved = xb::dateSettings();
    // Day and month are both small, so a date that went through text and was read in the wrong
    // order would come out as another valid date.
    const TIME_OF_DAY_INFO rec = utc(2025, 1, 2, 23, 30, 0, -60);
    for (const char* format : {"dd.mm.yy", "mm/dd/yyyy", "yyyy-mm-dd"}) {
        xb::setDateFormat(format);
        // A failed EXPECT goes on, so the process-wide date format is still restored below.
        EXPECT_EQ(SRVDATUM(rec), xb::makeDate(2025, 1, 3)) << format;
    }
    xb::setDateFormat(saved.format);
}

TEST(SrvTime, FileServerRecordIsAlwaysDelivered) {
    // The moment is the real one and unknown to the test, hence only the ranges are checked.
    const auto rec = SRVZINF("");
    ASSERT_TRUE(rec.has_value());
    EXPECT_LT(rec->nHours, 24u);
    EXPECT_LT(rec->nMins, 60u);
    EXPECT_GE(rec->nMonth, 1u);
    EXPECT_LE(rec->nMonth, 12u);
    EXPECT_FALSE(SRVDATUM(rec).empty());
}

// A clock that moves on a few milliseconds with every reading, so that
// midnight falls between the readings of one call.
class RunningClock : public xb::Clock {
public:
    // Installs itself as the process-wide clock, and the destructor takes it out again, so only
    // one such clock may live at a time.
    RunningClock(xb::Date day, double start) : day_(day), t_(start) { xb::setClock(this); }
    ~RunningClock() override { xb::setClock(nullptr); }
    double secondsSinceMidnight() override {
        // The old value is returned and the clock moves afterwards. Two readings in a row, of time
        // and date in either order, are thus 4 ms apart.
        double s = t_;
        step();
        return s;
    }
    xb::Date today() override {
        xb::Date d = day_;
        step();
        return d;
    }
    void sleepHundredths(int) override {}

private:
    void step() {
        t_ += 0.004;
        // Time and day change together: 86399.998 becomes 0.002 on the next day.
        if (t_ >= 86400) {
            t_ -= 86400;
            day_ = xb::addDays(day_, 1);
        }
    }
    xb::Date day_;
    double t_;
};

TEST(WorkstationNow, DateAndTimeNeverDisagreeAtMidnight) {
    const xb::Date day = xb::makeDate(2025, 3, 12);
    // Starting from 86399.975 the seventh step passes midnight, from the latest starts the first
    // one does. The loop so puts the change of day between different readings of one call.
    for (double start = 86399.975; start < 86400.0; start += 0.001) {
        SCOPED_TRACE(start);
        RunningClock clock(day, start);
        const DateTime now = workstationNow();
        // Just two answers are consistent. The old day with 00:00:00, or the new day with
        // 23:59:59, would be a whole day wrong.
        const bool before = now.date == day && now.time == "23:59:59";
        const bool after = now.date == xb::addDays(day, 1) && now.time == "00:00:00";
        EXPECT_TRUE(before || after) << xb::dtos(now.date) << " " << now.time;
    }
}

// Server records from a script in place of the file server.
class ServerScript {
public:
    // The source keeps a pointer to this object, so the destructor must remove it. An empty answer
    // plays a silent server, and names records each request so that tests can count them.
    ServerScript() {
        setTimeOfDaySource([this](std::string_view name) -> std::optional<TIME_OF_DAY_INFO> {
            names.emplace_back(name);
            return answer;
        });
    }
    ~ServerScript() { setTimeOfDaySource({}); }
    std::optional<TIME_OF_DAY_INFO> answer;
    std::vector<std::string> names;
};

class DatumZeitTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock.day = xb::makeDate(2025, 3, 12);
        clock.seconds = 10 * 3600 + 20 * 60 + 30.4;  // 10:20:30
    }
    // The record a server one hour east of Greenwich gives at local h:m:s.
    static TIME_OF_DAY_INFO eastOneHour(int h, int m, int s) { return utc(2025, 3, 12, h - 1, m, s, -60); }
    FakeClock clock;
    ServerScript server;
};

TEST_F(DatumZeitTest, WithoutServerTheWorkstationCounts) {
    // This answer differs from the workstation's 10:20:30, so using it by mistake would show.
    server.answer = eastOneHour(11, 0, 0);
    DatumZeit dz;
    EXPECT_FALSE(dz.mitZeitServer);
    EXPECT_FALSE(dz.lSynchron);
    EXPECT_EQ(dz.datum, xb::makeDate(2025, 3, 12));
    EXPECT_EQ(dz.zeit, "10:20:30");
    clock.seconds += 5;
    EXPECT_FALSE(dz.aktDtZ());
    EXPECT_EQ(dz.zeit, "10:20:35");
    EXPECT_TRUE(server.names.empty());  // never asked
}

TEST_F(DatumZeitTest, AgreeingServerMakesItSynchronous) {
    server.answer = eastOneHour(10, 20, 30);
    DatumZeit dz("fileserver");
    EXPECT_TRUE(dz.mitZeitServer);
    EXPECT_TRUE(dz.lSynchron);  // creation found nothing to correct
    EXPECT_EQ(dz.zeit, "10:20:30");
    EXPECT_EQ(server.names, (std::vector<std::string>{"fileserver"}));
}

TEST_F(DatumZeitTest, ServerTimeCountsWhenTheClocksDiffer) {
    // One second of difference is enough to lose synchronism, and the server's time is then taken
    // over.
    server.answer = eastOneHour(10, 20, 31);
    DatumZeit dz("fileserver");
    EXPECT_FALSE(dz.lSynchron);  // and the workstation clock was not set
    EXPECT_EQ(dz.datum, xb::makeDate(2025, 3, 12));
    EXPECT_EQ(dz.zeit, "10:20:31");
    // One request per call.
    server.answer = eastOneHour(10, 20, 30);
    EXPECT_TRUE(dz.aktDtZ());
    // One request came from the creation and one from aktDtZ().
    EXPECT_EQ(server.names.size(), 2u);
    // The server's date wins as well: shortly after its midnight.
    server.answer = utc(2025, 3, 12, 23, 0, 5, -60);
    EXPECT_FALSE(dz.aktDtZ());
    EXPECT_EQ(dz.datum, xb::makeDate(2025, 3, 13));
    EXPECT_EQ(dz.zeit, "00:00:05");
}

TEST_F(DatumZeitTest, SilentServerKeepsTheLastStateAndUsesTheWorkstation) {
    server.answer = eastOneHour(10, 20, 30);
    DatumZeit dz("fileserver");
    ASSERT_TRUE(dz.lSynchron);
    server.answer.reset();
    clock.seconds += 60;
    // The true result is the state left from creation, not a new comparison. The time is the
    // workstation's, 10:20:30 plus 60 seconds.
    EXPECT_TRUE(dz.aktDtZ());
    EXPECT_EQ(dz.zeit, "10:21:30");
}

TEST_F(DatumZeitTest, TheSystemClockIsNeverSet) {
    server.answer = eastOneHour(10, 20, 30);
    DatumZeit dz("fileserver");
    ASSERT_TRUE(dz.lSynchron);
    // Even with agreeing clocks the call reports failure and clears lSynchron, while date and time
    // stay filled.
    EXPECT_FALSE(dz.syncDtZ());
    EXPECT_FALSE(dz.lSynchron);
    EXPECT_EQ(dz.zeit, "10:20:30");
    EXPECT_EQ(dz.datum, xb::makeDate(2025, 3, 12));
}

TEST(SystemTime, RoundTripOfTheCurrentMoment) {
    FakeClock clock;
    clock.day = xb::makeDate(2025, 3, 12);  // a Wednesday
    clock.seconds = 7 * 3600 + 5 * 60 + 9.7;
    const std::string st = DTZ2SYST();
    ASSERT_EQ(st.size(), 16u);
    // The words are year, month, weekday, day, hour, minute, second and millisecond, low byte
    // first. The last is 0 although the clock stands at 9.7 seconds, as the fraction is dropped.
    const std::vector<int> words = {2025, 3, 3, 12, 7, 5, 9, 0};
    // The bytes go through uint8_t because char may be signed: 2025 is 0x07E9, and its low byte
    // 0xE9 would otherwise turn negative.
    for (size_t i = 0; i < words.size(); ++i)
        EXPECT_EQ(uint8_t(st[2 * i]) | uint8_t(st[2 * i + 1]) << 8, words[i]) << i;
    EXPECT_EQ(SYST2STR(st), "12.03.2025 07:05:09");
    EXPECT_EQ(SYST2STR(DTZ2SYST(xb::makeDate(1999, 12, 31), "23:59:58")), "31.12.1999 23:59:58");
    // A Sunday is day 0.
    EXPECT_EQ(uint8_t(DTZ2SYST(xb::makeDate(2025, 3, 16), "00:00:00")[4]), 0);
}

TEST(SystemTime, N2Bin8IsBigEndian) {
    EXPECT_EQ(N2BIN8(1), std::string("\0\0\0\0\0\0\0\x01", 8));
    EXPECT_EQ(N2BIN8(-1), std::string(8, '\xff'));
    // 258 is 1 * 256 + 2. The lengths are given explicitly since the literals begin with zero
    // bytes.
    EXPECT_EQ(N2BIN8(258.9), std::string("\0\0\0\0\0\0\x01\x02", 8));  // the fraction is cut off
    // The cut goes towards zero and gives -1; rounding down would give -2, whose last byte is
    // 0xFE.
    EXPECT_EQ(N2BIN8(-1.5), std::string(8, '\xff'));
    EXPECT_EQ(N2BIN8(0), std::string(8, '\0'));
}

TEST(SystemTime, CallableByName) {
    // The functions must be registered before they can be called by name. The calls below use
    // various spellings, so case does not matter.
    system::registerThreadAndLogFunctions();
    std::vector<xb::Value> args = {xb::Value(1)};
    EXPECT_EQ(xb::callFunction("n2bin8", args).str(), std::string("\0\0\0\0\0\0\0\x01", 8));
    std::vector<xb::Value> dt = {xb::Value(xb::makeDate(2024, 2, 29)), xb::Value("12:34:56")};
    // The result is handed on as an argument, so a value has to carry text with zero bytes in it
    // unshortened.
    std::vector<xb::Value> st = {xb::callFunction("DTZ2SYST", dt)};
    EXPECT_EQ(xb::callFunction("Syst2Str", st).str(), "29.02.2024 12:34:56");
}

}  // namespace
}  // namespace pyx

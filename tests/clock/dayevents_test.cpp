// Day events on real day files: the rows' packed layout, the header row, the
// engine's call by name, and two processes writing one day file at once.
#include "clockio_env.h"

#include "platform/xbase/dates.h"

namespace pyx::test {
namespace {

// Writes events through EZP into a day file and reads the raw records back to check them. event()
// puts the user table on the wanted user and passes the work area numbers, while the fixture
// leaves the subject table on 4711; rows() then lists field A record by record. Record 1 repeats
// the latest event and the events themselves start at record 2, so a single event gives two rows.
class DayEventsTest : public ClockIoTest {
protected:
    void SetUp() override {
        ClockIoTest::SetUp();
        epDir = dir + "ep/";
        std::filesystem::create_directory(epDir);
    }
    bool event(const char* time, int type, const char* user = "ANNA") {
        onUser(user);
        return EZP(day, time, type, epDir, xb::Value(dbe::SELECT("UD")), xb::Value(dbe::SELECT("BZ")), {});
    }
    // Field A of every record of the day file, in record order.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        const int before = dbe::SELECT();
        dbe::DBUSEAREA(true, "", epDir + "20250115.DBF", "EPCHK", true, true);
        for (int64_t r = 1; r <= dbe::LASTREC(); ++r) {
            // Going by record number and not by index order puts the header at out[0] and record n
            // at out[n - 1].
            dbe::DBGOTO(r);
            out.push_back(dbe::fieldGet("A").str());
        }
        dbe::DBCLOSEAREA();
        dbe::DBSELECTAREA(before);
        return out;
    }
    std::string epDir;
};

TEST_F(DayEventsTest, FirstEventMakesTheFileAndIsRecordTwo) {
    dbe::DBSELECTAREA("BZ");
    EXPECT_TRUE(event("07:58", kEventArrival));
    EXPECT_EQ(dbe::ALIAS(), "BZ");  // the caller's selection is kept
    EXPECT_TRUE(fileThere(epDir + "20250115.DBF"));
    EXPECT_TRUE(fileThere(epDir + "20250115.NTX"));
    const auto r = rows();
    ASSERT_EQ(r.size(), 2u);
    const std::string& a = r[1];
    ASSERT_EQ(a.size(), 13u);
    EXPECT_EQ(a.substr(0, 3), "00H");
    EXPECT_EQ(a.substr(3, 2), "9[");
    EXPECT_EQ(a.substr(5, 1), "1");
    // Characters 6 to 8 hold the record's own number in packed form; the first event is record 2.
    EXPECT_EQ(a.substr(6, 3), std::string({char(28), char(28), char(30)}));
    EXPECT_EQ(a.substr(9, 4), CODBEZNR(4711));
    EXPECT_EQ(r[0], a);  // the header copies the latest event
}

TEST_F(DayEventsTest, LeaveRowsCarryNoSubjectAndTheHeaderNeverOverwritesAnEvent) {
    ASSERT_TRUE(event("07:58", kEventArrival));
    ASSERT_TRUE(event("08:00", kEventArrival, "BERT"));  // sorts before ANNA's rows
    ASSERT_TRUE(event("16:30", kEventLeave));
    const auto r = rows();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[1].substr(0, 3), "00H");
    // BERT has the number 5 and ANNA 17, so his rows begin with 005 and hers with 00H.
    EXPECT_EQ(r[2].substr(0, 3), "005");
    EXPECT_EQ(r[2].substr(5, 1), "1");
    EXPECT_EQ(r[3].substr(5, 1), "0");
    EXPECT_EQ(r[3].substr(9, 4), "    ");
    for (int64_t n = 2; n <= 4; ++n)
        EXPECT_EQ(r[size_t(n - 1)].substr(6, 3), INT2COD(xb::str(double(n), 6))) << n;
    EXPECT_EQ(r[0], r[3]);
}

TEST_F(DayEventsTest, NoDayFileWithoutItsDirectoryAndTheEngineCallsByName) {
    EXPECT_FALSE(EZP(day, "07:58", kEventArrival, dir + "nowhere", xb::Value(dbe::SELECT("UD")),
                     xb::Value(dbe::SELECT("BZ")), {}));
    EXPECT_FALSE(fileThere(dir + "nowhere"));

    // The directory as the settings give it, without its separator.
    app::EntryCall c;
    // This is epDir without its slash: the entry has to supply it to reach the same file that
    // rows() opens.
    c.args = {xb::Value(day), xb::Value("07:58"), xb::Value(2), xb::Value(dir + "ep"),
              xb::Value(dbe::SELECT("UD")), xb::Value(dbe::SELECT("BZ")), xb::Value()};
    EXPECT_TRUE(app::callEntry("EZP", c).logical());
    const auto r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].substr(5, 1), "2");
}

// Waits really, so the appends' retries give the other process time.
class SleepingClock : public BkClock {
public:
    void sleepHundredths(int n) override { ::usleep(useconds_t(n) * 10000); }
};

TEST_F(DayEventsTest, TwoWorkstationsAppendingAtOnceLoseNoRow) {
    SleepingClock sleeping;
    sleeping.day = clock.day;
    xb::setClock(&sleeping);
    // One event before the fork creates the file, so neither process has to; the header and this
    // row are the 2 in the size check below.
    ASSERT_TRUE(event("06:00", kEventArrival));
    constexpr int kEach = 15;
    const pid_t pid = ::fork();
    if (pid == 0) {
        bool ok = true;
        // event() stands before ok so that all 15 appends are tried even after one has failed.
        for (int i = 0; i < kEach; ++i) ok = event("07:00", kEventArrival, "BERT") && ok;
        ::_exit(ok ? 0 : 1);
    }
    bool ok = true;
    for (int i = 0; i < kEach; ++i) ok = event("07:30", kEventChange) && ok;
    int st = 0;
    // The rows can be counted only when the other process has finished writing its own.
    ASSERT_EQ(::waitpid(pid, &st, 0), pid);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    EXPECT_TRUE(ok);
    const auto r = rows();
    ASSERT_EQ(r.size(), size_t(2 + 2 * kEach));
    int bert = 0;
    // The header is left out because it may be a copy of one of BERT's rows. r[1] is record 2, so
    // index plus one must equal the packed number; a row written over another's record would break
    // that.
    for (size_t n = 1; n < r.size(); ++n) {
        EXPECT_EQ(r[n].substr(6, 3), INT2COD(xb::str(double(n + 1), 6))) << n + 1;
        bert += r[n].substr(0, 3) == "005";
    }
    EXPECT_EQ(bert, kEach);
}

}  // namespace
}  // namespace pyx::test

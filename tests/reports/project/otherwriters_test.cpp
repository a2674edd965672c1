// The project report of a desktop that has had the booking table open with
// both its indexes all along, while another process appends a booking: the
// card log-off closing a night shift (the real program, as a terminal
// starts it) or a program that keeps only the table's first index. The
// report walks the second index (subject, then date) and counts the new
// booking; the table is read back without an index.
#include <sys/stat.h>

#include <ctime>

#include "project_env.h"

#include "records/zebook.h"
#include "support/child_holder.h"
#include "support/program_start.h"
#include "support/settings_store.h"
#include "support/startup_env.h"
#include "tables/access.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;

// The machine's date, which the program started below books by.
xb::Date realToday() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return xb::makeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

int minutesOf(const std::string& hhmm) { return std::stoi(hhmm.substr(0, 2)) * 60 + std::stoi(hhmm.substr(3, 2)); }

std::string hoursText(int minutes) {
    const int m = minutes % 60;
    return std::to_string(minutes / 60) + ":" + (m < 10 ? "0" : "") + std::to_string(m);
}

enum class Writer { CardLogOff, FirstIndexOnly };

struct Case {
    Writer writer;
    const char* name;
};

class OtherWriters : public test::ProjectTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        test::ProjectTest::SetUp();
        today = realToday();
        if (xb::dateYear(xb::addDays(today, -1)) != xb::dateYear(today))
            GTEST_SKIP() << "on the first day of the year the night shift began in last year's table";
        dbe::DBCLOSEALL();
        data = test::makeDataDir("pyx_prjwriters");
        ASSERT_FALSE(data.empty());
        c_DatP = data;
        year = std::to_string(xb::dateYear(today));
        PeriName = year;
        PeriADat = xb::makeDate(xb::dateYear(today), 1, 1);
        PeriEDat = xb::makeDate(xb::dateYear(today), 12, 31);
        clock.day = today;
        clock.seconds = 23 * 3600 + 59 * 60;
        // A terminal's settings: the log-off by card, and a night window
        // that the program's time of day always lies in.
        test::writeSettingsStore(data, "[TRM_INIT]\r\nCardLog := .T.\r\nz_NPAnfZ := \"00:00\"\r\n"
                                       "z_NPEndZ := \"24:00\"\r\n");
        ASSERT_GT(UD_USE(true), 0);
        dbe::ordSetFocus(1);
        ASSERT_TRUE(dbe::DBSEEK(xb::Value("SUPV"), false));
        supervisor = dbe::fieldGet("B").num();
        ASSERT_GT(BZ_USE(true, {.cBase = year, .lCreate = true}), 0);
        subject(300, "NACHTDIENST", "", 60, 2);
        ASSERT_GT(ZE_USE(true, {.cBase = year, .lCreate = true}), 0);
        // Yesterday's night shift, still open: both indexes know it.
        book(supervisor, xb::addDays(today, -1), "22:00", "", 300);
        rights({{41, '3'}, {42, '3'}, {48, '1'}, {51, '3'}, {52, '3'}}, true);
    }
    void TearDown() override {
        test::ProjectTest::TearDown();
        if (!data.empty()) fs::remove_all(data);
    }
    // Another process closes the night shift at midnight and appends
    // today's part 00:00 to 06:00 through the first index only, as a
    // program that does not know the second.
    bool appendThroughFirstIndex() {
        test::ChildHolder other([&] {
            dbe::Workspace ws;
            dbe::WorkspaceSwitch sw(ws);
            int area = 0;
            if (ZE_USE(true, {.cBase = year, .cSelect = "1", .lCreate = false, .nArea = &area}) <= 0) return false;
            dbe::DBGOTO(1);
            if (!REC_LOCK(5)) return false;
            TimeBookingParts end;
            end.end = xb::Value("24:00");
            if (!ZE_WRREC(true, end)) return false;
            DBCU();
            if (!ERZEUGZE(0)) return false;
            TimeBookingParts p{xb::Value(supervisor), xb::Value(today), xb::Value("00:00"), xb::Value("06:00"),
                               xb::Value(300.0)};
            if (!ZE_WRREC(true, p)) return false;
            DBCU();
            dbe::DBCLOSEALL();
            return true;
        });
        return other.ok();
    }
    // The bookings of subject 300 as the table holds them, read in record
    // order without an index by a workspace of its own: count and minutes.
    std::pair<int, int> bookingsOnTheSubject() {
        dbe::Workspace ws;
        dbe::WorkspaceSwitch sw(ws);
        int count = 0, minutes = 0;
        dbe::DBUSEAREA(true, "", dbe::resolveFile(data + "QVA" + year + ".DBF"), "ZECHK", true, true);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
            if (ZBUBEZCODAN() != CODBEZNR(300) || ZBuEndZAn() == "  :  ") continue;
            ++count;
            minutes += minutesOf(ZBuEndZAn()) - minutesOf(ZBuAnfZAn());
        }
        dbe::DBCLOSEAREA();
        return {count, minutes};
    }
    xb::Date today;
    std::string data, year;
    double supervisor = 0;
};

TEST_P(OtherWriters, TheReportOfAProgramThatKeptTheTableOpenCountsTheirBooking) {
    const std::string second = dbe::resolveFile(data + "QVG" + year + ".NTX");
    struct stat before {};
    ASSERT_EQ(::stat(second.c_str(), &before), 0);
    if (GetParam().writer == Writer::CardLogOff) {
        const test::ProgramRun r = test::startProgram(data, {"supv"});
        ASSERT_EQ(r.status, 0) << r.err;
    } else {
        ASSERT_TRUE(appendThroughFirstIndex());
    }
    const auto [count, minutes] = bookingsOnTheSubject();
    ASSERT_EQ(count, 2) << "yesterday's part closed at 24:00 and today's";

    ASSERT_TRUE(evaluate("NACHT*", {}, false, 1, 1, xb::addDays(today, -1), today));
    const auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].count, 2);
    EXPECT_EQ(r[0].dauer, hoursText(minutes));

    // The log-off kept the second index itself: nobody had to build it anew.
    struct stat after {};
    ASSERT_EQ(::stat(second.c_str(), &after), 0);
    if (GetParam().writer == Writer::CardLogOff) EXPECT_EQ(after.st_ino, before.st_ino) << "the index was rebuilt";
    dbe::DBCLOSEALL();
    dbe::Workspace ws;
    dbe::WorkspaceSwitch sw(ws);
    ASSERT_GT(ZE_USE(true, {.cBase = year, .lCreate = false}), 0);
    const dbe::IndexCheck c = dbe::ordCheck(2);
    EXPECT_TRUE(c.ok) << c.problem;
    dbe::DBCLOSEALL();
}

INSTANTIATE_TEST_SUITE_P(Writers, OtherWriters,
                         ::testing::Values(Case{Writer::CardLogOff, "CardLogOff"},
                                           Case{Writer::FirstIndexOnly, "FirstIndexOnly"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pyx

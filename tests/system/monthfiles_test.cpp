/*
 * Checks how table files named by year, month or day are named, matched and listed. The searches
 * run in a temporary directory with two globals changed: c_DatP says where to look and c_DCType
 * how. Types 0 and 1 list the directory and match names against a mask; types 2 and 3 open one
 * period after another, going back from the start date, until too many in a row are missing or a
 * block says stop. The fixture sets clock and globals before each search test and puts them back
 * afterwards.
 */
#include "system/monthfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/dbe/dbe.h"
#include "platform/win/win_env.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/runtime.h"
#include "tables/globals.h"

using namespace pyx;
using pyx::test::spit;
using pyx::test::TempDir;
using xb::Value;
namespace fs = std::filesystem;

namespace {

// The year takes its last 2 or all 4 digits, month and day always two, so 2009 with 2 digits is
// "09". Without either flag the name stops after the year.
TEST(MonthFiles, FileNameOfOnePeriod) {
    struct Case {
        const char* prefix;
        int digits;
        bool month, day;
        int y, m, d;
        const char* want;
    } cases[] = {
        {"LD", 4, true, false, 2024, 3, 1, "LD202403.DBF"},
        {"LD", 2, false, true, 2024, 3, 5, "LD240305.DBF"},
        {"EP", 4, false, true, 2024, 12, 31, "EP20241231.DBF"},  // a day without the month flag still has its month
        {"QVA", 4, false, false, 2024, 7, 9, "QVA2024.DBF"},
        {"FU", 2, false, false, 2009, 1, 1, "FU09.DBF"},
        {"", 4, true, false, 2024, 11, 1, "202411.DBF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSDIRDTFNAME(c.prefix, c.digits, c.month, c.day, c.y, c.m, c.d), c.want) << c.want;
}

TEST(MonthFiles, WildcardMatchingAsTheFileSystemOfOld) {
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    } cases[] = {
        {"LD??????.DBF", "LD202401.DBF", true},
        {"LD??????.DBF", "ld202401.dbf", true},   // without case
        {"LD??????.DBF", "LD2024.DBF", true},     // trailing "?" may stand for nothing
        {"LD??????.DBF", "LD20240101.DBF", false},
        {"LD??????.DBF", "LD202401.NTX", false},
        {"LD??????.DBF", "XLD202401.DBF", false},
        {"LD??????.DBF", "LD202401.DBF.BAK", false},
        {"2024??.DBF", "202403.DBF", true},
        {"2024??.DBF", "2023.DBF", false},
        {"QVA????", "QVA2024", true},
        {"QVA????", "QVA20245", false},
    };
    for (const auto& c : cases) EXPECT_EQ(dosNameMatch(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

// Retries of the table opens wait on this clock, which only counts.
class NoWaitClock : public xb::Clock {
public:
    // Starts at 10:00:00 and moves on by the waits asked for, so a retry loop that watches the
    // time comes to its end without really waiting.
    double secondsSinceMidnight() override { return 36000 + waited / 100.0; }
    xb::Date today() override { return xb::makeDate(2024, 6, 15); }
    void sleepHundredths(int h) override { waited += h; }
    long waited = 0;
};

// Points the program at an empty temporary directory and starts with search type 0. Unlike
// FakeClock, this clock does not install itself, so SetUp and TearDown do it.
class MonthFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        xb::setClock(&clock_);
        oldDatP_ = c_DatP;
        oldType_ = c_DCType;
        c_DatP = dir_.path();
        c_DCType = 0;
    }
    void TearDown() override {
        xb::setClock(nullptr);
        // Tables a test left open are closed here, while the directory member still exists.
        dbe::DBCLOSEALL();
        c_DatP = oldDatP_;
        c_DCType = oldType_;
    }
    // Makes a real table that can be opened. The searches that only list names get by with spit,
    // which writes plain bytes.
    void table(const std::string& name) {
        dbe::DBCREATE(dir_ / name, dbe::Structure{{"A", 'C', 4, 0}});
    }
    // A directory listing comes in no fixed order, so both sides are compared sorted. Capitals
    // sort before small letters, which puts "ld202405.dbf" last.
    static std::vector<std::string> sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }

    NoWaitClock clock_;
    TempDir dir_;
    std::string oldDatP_;
    int oldType_ = 0;
};

TEST_F(MonthFilesTest, ListableDirectoryGivesEveryFileOfTheFamilyWhateverTheDate) {
    // Three of these belong to the family. LD20240101 has two digits too many, LD202401.NTX
    // another extension and LB202401 another prefix.
    for (const char* f : {"LD202401.DBF", "LD202402.DBF", "ld202405.dbf", "LD20240101.DBF", "LD202401.NTX", "LB202401.DBF"})
        spit(dir_ / f, "x");
    fs::create_directory(dir_ / "LD202406.DBF");  // a directory is no table
    for (int type : {0, 1}) {
        c_DCType = type;
        // One start date lies after the files and one long before them; the result is the same, so
        // listing takes no account of the date.
        for (xb::Date start : {xb::makeDate(2024, 6, 1), xb::makeDate(1999, 1, 1)}) {
            // Starts at a value no search can give, which shows that the count is really set.
            int count = -1;
            auto names = csDirDtFiles("LD", 4, true, false, start, count);
            EXPECT_EQ(sorted(names), (std::vector<std::string>{"LD202401.DBF", "LD202402.DBF", "ld202405.dbf"}));
            EXPECT_EQ(count, 3);
        }
    }
}

TEST_F(MonthFilesTest, EmptyPrefixListsTheFilesOfTheStartYear) {
    // With no prefix a mask of question marks alone would take in files of other years, so the
    // start year goes into it: 2024 with 4 digits finds 202401 and 202412, but neither 202301 nor
    // 2401.
    for (const char* f : {"202401.DBF", "202412.DBF", "202301.DBF", "2401.DBF"}) spit(dir_ / f, "x");
    int count = 0;
    EXPECT_EQ(sorted(csDirDtFiles("", 4, true, false, xb::makeDate(2024, 5, 5), count)),
              (std::vector<std::string>{"202401.DBF", "202412.DBF"}));
    EXPECT_EQ(count, 2);
    // With 2 digits the name starts with "24" and has four digits, so only 2401.DBF fits.
    EXPECT_EQ(csDirDtFiles("", 2, true, false, xb::makeDate(2024, 5, 5), count), std::vector<std::string>{"2401.DBF"});
    EXPECT_EQ(count, 1);
}

TEST_F(MonthFilesTest, MissingDirectoryGivesNothing) {
    c_DatP = dir_ / "missing/";
    // Not 0 beforehand, so the check shows that the count is reset even when the directory is
    // missing.
    int count = 7;
    EXPECT_TRUE(csDirDtFiles("LD", 4, true, false, xb::makeDate(2024, 6, 1), count).empty());
    EXPECT_EQ(count, 0);
}

// Starting in June the misses run: 06 one, 05 found, 04 and 03 two, 02 and 01 found, then 12, 11,
// 10 and 09 four in a row. A file that opens sets the count back to zero; without that, December
// would have been the fourth miss. August 2023 exists but lies beyond the end.
TEST_F(MonthFilesTest, ServerSearchOpensBackInTimeAndStopsAfterFourMisses) {
    for (const char* f : {"LD202401.DBF", "LD202402.DBF", "LD202405.DBF", "LD202308.DBF"}) table(f);
    spit(dir_ / "LD202404.DBF", "not a table");  // there but not openable: a miss
    c_DCType = 2;

    // The current area stays current.
    dbe::DBSELECTAREA(1);
    // An open table in area 1 makes it visible if the search moves the current area or closes what
    // is not its own.
    dbe::DBUSEAREA(false, "", dir_ / "LD202308.DBF", "KEEP", true);

    std::vector<std::string> tried;
    // The block gets year, month and day of the next period before it is tried, and true lets the
    // search go on. Recording the names gives the exact order of the attempts, misses included.
    Value onEach = Value::block([&](std::vector<Value>& a) {
        tried.push_back(CSDIRDTFNAME("LD", 4, true, false, int(a[0].num()), int(a[1].num()), int(a[2].num())));
        return Value(true);
    });
    int count = 0;
    // The empty Value stands for no tolerance given, so the default applies.
    auto names = csDirDtFiles("LD", 4, true, false, xb::makeDate(2024, 6, 15), count, Value(), onEach);
    EXPECT_EQ(names, (std::vector<std::string>{"LD202405.DBF", "LD202402.DBF", "LD202401.DBF"}));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(tried, (std::vector<std::string>{"LD202406.DBF", "LD202405.DBF", "LD202404.DBF", "LD202403.DBF",
                                               "LD202402.DBF", "LD202401.DBF", "LD202312.DBF", "LD202311.DBF",
                                               "LD202310.DBF", "LD202309.DBF"}));
    EXPECT_EQ(dbe::SELECT(), 1);
    EXPECT_EQ(dbe::ALIAS(), "KEEP");
    EXPECT_EQ(dbe::ALIAS(2), "");  // every probed file closed again
}

// The tolerance is the number of misses in a row that are passed over; one more ends the search.
// From June the months 06 to 03 are four misses: too many for the default, just enough for 4,
// which then reaches February.
TEST_F(MonthFilesTest, ServerSearchLimits) {
    for (const char* f : {"LD202401.DBF", "LD202402.DBF"}) table(f);
    c_DCType = 3;
    int count = 0;
    // The start month and the three before it missing: nothing, though older files exist.
    EXPECT_TRUE(csDirDtFiles("LD", 4, true, false, xb::makeDate(2024, 6, 1), count).empty());
    EXPECT_EQ(count, 0);
    // A larger tolerance reaches them.
    EXPECT_EQ(csDirDtFiles("LD", 4, true, false, xb::makeDate(2024, 6, 1), count, Value(4)),
              (std::vector<std::string>{"LD202402.DBF", "LD202401.DBF"}));
    EXPECT_EQ(count, 2);
    // Tolerance 0: the first miss ends the search; a text counts as no tolerance given.
    EXPECT_EQ(csDirDtFiles("LD", 4, true, false, xb::makeDate(2024, 2, 1), count, Value(0)),
              (std::vector<std::string>{"LD202402.DBF", "LD202401.DBF"}));
    // The start month itself is missing, and with tolerance 0 nothing further back is tried.
    EXPECT_TRUE(csDirDtFiles("LD", 4, true, false, xb::makeDate(2024, 3, 1), count, Value(0)).empty());
    EXPECT_EQ(csDirDtFiles("LD", 4, true, false, xb::makeDate(2024, 3, 1), count, Value("9")),
              (std::vector<std::string>{"LD202402.DBF", "LD202401.DBF"}));
    // The block ends the search.
    Value fromFebruary = Value::block([](std::vector<Value>& a) { return Value(a[1].num() >= 2); });
    // For January the block returns false, so its file is not opened or counted although it
    // exists.
    EXPECT_EQ(csDirDtFiles("LD", 4, true, false, xb::makeDate(2024, 2, 1), count, Value(), fromFebruary),
              std::vector<std::string>{"LD202402.DBF"});
    EXPECT_EQ(count, 1);
}

TEST_F(MonthFilesTest, ServerSearchStepsDaysAndYears) {
    // From 2 March 2024 the days run 03-02 missing, 03-01 found, 02-29 found, 02-28 missing, 02-27
    // found. The step back over the month's start has to know the leap year.
    for (const char* f : {"EP240301.DBF", "EP240229.DBF", "EP240227.DBF"}) table(f);
    c_DCType = 2;
    int count = 0;
    EXPECT_EQ(csDirDtFiles("EP", 2, false, true, xb::makeDate(2024, 3, 2), count),
              (std::vector<std::string>{"EP240301.DBF", "EP240229.DBF", "EP240227.DBF"}));
    EXPECT_EQ(count, 3);

    // Without month and day the step is a year: 2025 and 2023 are single misses, 2024 and 2022 are
    // found.
    for (const char* f : {"QVA2024.DBF", "QVA2022.DBF"}) table(f);
    EXPECT_EQ(csDirDtFiles("QVA", 4, false, false, xb::makeDate(2025, 1, 1), count),
              (std::vector<std::string>{"QVA2024.DBF", "QVA2022.DBF"}));
}

}  // namespace

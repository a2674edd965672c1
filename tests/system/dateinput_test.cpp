/*
 * Pins how DatumInt derives a layout from a date format and turns typed text into a date. The
 * constructor also sets the format of the running thread, which c2d and xc2d share with the rest
 * of that thread. c2d accepts complete dates and gives an empty date otherwise, while xc2d also
 * understands short words, weekday names and incomplete dates, which it works out from today.
 * Today comes from a fake clock, so the expected dates stay fixed.
 */
#include "system/dateinput.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "system/fake_clock.h"

using pyx::DatumInt;
using pyx::xb::Date;
using pyx::xb::makeDate;
using pyx::xb::T;
using pyx::xb::Value;

namespace {

// Turns a date into text so that a failed comparison prints something readable. The empty date is
// caught first, as it has no year, month or day to split.
std::string show(Date d) {
    if (d.empty()) return "empty";
    auto c = pyx::xb::civil(d);
    return std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day);
}

class DateInputTest : public ::testing::Test {
protected:
    // The tests change the format and the epoch of the thread, and both would carry over into the
    // next test. Constructing a DatumInt with a format is enough to change the former.
    void TearDown() override {
        pyx::xb::setDateFormat("dd.mm.yy");
        pyx::xb::setEpoch(1935);
    }
    // Supplies the current day to the conversions; a test moves it by assigning clock_.day.
    pyx::test::FakeClock clock_;
};

TEST_F(DateInputTest, LayoutOfTheFormat) {
    struct Case {
        const char* format;
        // Columns where day, month and year start in the format, counted from 1: in "yyyy-mm-dd"
        // the year starts at 1, the month at 6 and the day at 9.
        int d, m, y;
        // A format without any separator, such as "ddmmyy", falls back to the dot.
        const char* sep;
        // True when the format has a four-digit year. mkStr does not depend on it: "dd.mm.yy"
        // still gives "24.12.2023", as the parts are joined as passed.
        bool isLong;
        const char* made;  // mkStr("24", "12", "2023")
    } cases[] = {
        {"dd.mm.yy", 1, 4, 7, ".", false, "24.12.2023"},
        {"dd.mm.yyyy", 1, 4, 7, ".", true, "24.12.2023"},
        {"mm/dd/yyyy", 4, 1, 7, "/", true, "12/24/2023"},
        {"yyyy-mm-dd", 9, 6, 1, "-", true, "2023-12-24"},
        {"ddmmyy", 1, 3, 5, ".", false, "24.12.2023"},
        {"DD.MM.YY", 1, 4, 7, ".", false, "24.12.2023"},
        {"yy/dd/mm", 4, 7, 1, "/", false, "2023/24/12"},
    };
    for (const auto& c : cases) {
        DatumInt di{Value(c.format)};
        EXPECT_EQ(di.nDPos, c.d) << c.format;
        EXPECT_EQ(di.nMPos, c.m) << c.format;
        EXPECT_EQ(di.nYPos, c.y) << c.format;
        EXPECT_EQ(di.cSep, c.sep) << c.format;
        EXPECT_EQ(di.lLong, c.isLong) << c.format;
        EXPECT_EQ(di.mkStr("24", "12", "2023"), c.made) << c.format;
        EXPECT_EQ(pyx::xb::dateSettings().format, c.format);  // became the thread's format
    }
    DatumInt di{Value("dd.mm.yy")};
    EXPECT_EQ(di.mkStr("5", " 3", "2024"), "5. 3.2024");  // joined unchanged
}

TEST_F(DateInputTest, FormatBelongsToTheConstructingThread) {
    pyx::xb::setDateFormat("dd.mm.yy");
    std::string inWorker;
    // The worker builds its own DatumInt, and join() comes before inWorker is read, so the two
    // threads never touch the string at the same time. The main thread must still have its old
    // format afterwards.
    std::thread([&] {
        DatumInt di{Value("yyyy-mm-dd")};
        inWorker = pyx::xb::dateSettings().format;
    }).join();
    EXPECT_EQ(inWorker, "yyyy-mm-dd");
    EXPECT_EQ(pyx::xb::dateSettings().format, "dd.mm.yy");

    // No format (or one that is no text) keeps the thread's format.
    pyx::xb::setDateFormat("mm/dd/yyyy");
    // With the format taken from the thread, the layout must follow "mm/dd/yyyy": the month starts
    // at column 1 and the separator is a slash.
    DatumInt keep;
    DatumInt keep2{Value(42)};
    EXPECT_EQ(pyx::xb::dateSettings().format, "mm/dd/yyyy");
    EXPECT_EQ(keep.nMPos, 1);
    EXPECT_EQ(keep2.cSep, "/");
}

// Text with the separator of the format is split there, so "1.1.2000" needs no leading zeros; six
// or eight digits are split by position in the order of the format. Two-digit years fall into the
// hundred years that start at the epoch: with 1935, "35" is 1935 and "34" is 2034. Six digits are
// accepted for long formats too, so "231224" under "yyyy-mm-dd" is 24 December 2023.
TEST_F(DateInputTest, StrictConversion) {
    struct Case {
        const char* format;
        std::string text;
        // An empty date stands for rejected input. Days and months out of range are not carried
        // over, so 31 February does not become a day in March.
        Date expected;
    } cases[] = {
        {"dd.mm.yy", "241223", makeDate(2023, 12, 24)},
        {"dd.mm.yy", "24.12.23", makeDate(2023, 12, 24)},
        {"dd.mm.yy", "24122023", makeDate(2023, 12, 24)},
        {"dd.mm.yy", "010135", makeDate(1935, 1, 1)},
        {"dd.mm.yy", "010134", makeDate(2034, 1, 1)},
        {"dd.mm.yy", "24.12.99", makeDate(1999, 12, 24)},
        {"dd.mm.yy", "1.1.2000", makeDate(2000, 1, 1)},
        {"dd.mm.yy", " 1. 1.00", makeDate(2000, 1, 1)},
        {"dd.mm.yy", "011335", Date{}},    // month 13
        {"dd.mm.yy", "31022023", Date{}},  // 31 February
        {"dd.mm.yy", "29022023", Date{}},
        {"dd.mm.yy", "29022024", makeDate(2024, 2, 29)},
        {"dd.mm.yy", "  .  .  ", Date{}},  // untouched field
        {"dd.mm.yy", "", Date{}},
        {"dd.mm.yy", "   ", Date{}},
        {"dd.mm.yy", "24/12/23", Date{}},  // no dot, 8 characters: split by position
        {"dd.mm.yy", "ab1223", Date{}},
        {"dd.mm.yy", "2412", Date{}},      // nothing is completed here
        {"dd.mm.yy", "h", Date{}},
        {"mm/dd/yyyy", "12242023", makeDate(2023, 12, 24)},
        {"mm/dd/yyyy", "122423", makeDate(2023, 12, 24)},
        {"mm/dd/yyyy", "12/24/2023", makeDate(2023, 12, 24)},
        {"mm/dd/yyyy", "  /  /    ", Date{}},
        {"yyyy-mm-dd", "20231224", makeDate(2023, 12, 24)},
        {"yyyy-mm-dd", "231224", makeDate(2023, 12, 24)},
        {"yyyy-mm-dd", "2023-12-24", makeDate(2023, 12, 24)},
    };
    for (const auto& c : cases) {
        DatumInt di{Value(c.format)};
        EXPECT_EQ(show(di.c2d(c.text)), show(c.expected)) << c.format << " \"" << c.text << "\"";
    }
}

// One input for xc2d together with the day it is typed on. Carrying the day in each row lets the
// same word be tried at the edges of a week, a month and a year.
struct Relative {
    Date today;
    std::string text;
    Date expected;
};

// Default words, "dd.mm.yy", epoch 1935. 12 March 2025 is a Wednesday.
TEST_F(DateInputTest, RelativeWords) {
    const Date wed = makeDate(2025, 3, 12);
    // One letter moves by days: "v" and "g" go back two and one, "m" and "ü" go ahead one and two,
    // and "l" is the last day of this month. Before "1" or "l" a letter picks the month: "w" and
    // "v" are two and one back, "n" and "ü" one and two ahead. Before a weekday the same letters
    // pick the week, with "x" equal to "n". Weeks run from Monday to Sunday, so "mo" typed on
    // Sunday 16 March gives 10 March. Unknown words give today.
    const Relative cases[] = {
        {wed, "", wed},
        {wed, "  .  .  ", wed},
        {wed, "   ", wed},
        {wed, "h", wed}, {wed, "d", wed}, {wed, "H", wed},
        {wed, "m", makeDate(2025, 3, 13)}, {wed, "j", makeDate(2025, 3, 13)}, {wed, "t", makeDate(2025, 3, 13)},
        {wed, T("ü"), makeDate(2025, 3, 14)}, {wed, T("Ü"), makeDate(2025, 3, 14)},
        {wed, "g", makeDate(2025, 3, 11)}, {wed, "c", makeDate(2025, 3, 11)}, {wed, "y", makeDate(2025, 3, 11)},
        {wed, "v", makeDate(2025, 3, 10)},
        {wed, "l", makeDate(2025, 3, 31)},
        {wed, "x", wed},
        {wed, "0", wed},
        {wed, " h", wed},  // a leading blank counts: two characters, no code
        {wed, "h  ", wed},
        // months around this one
        {wed, "v1", makeDate(2025, 2, 1)}, {wed, "vl", makeDate(2025, 2, 28)},
        {wed, "w1", makeDate(2025, 1, 1)}, {wed, "wl", makeDate(2025, 1, 31)},
        {wed, "n1", makeDate(2025, 4, 1)}, {wed, "nl", makeDate(2025, 4, 30)},
        {wed, T("ü1"), makeDate(2025, 5, 1)}, {wed, T("ül"), makeDate(2025, 5, 31)},
        {wed, "VL", makeDate(2025, 2, 28)},
        {makeDate(2025, 1, 15), "v1", makeDate(2024, 12, 1)},
        {makeDate(2025, 1, 15), "vl", makeDate(2024, 12, 31)},
        {makeDate(2025, 1, 15), "w1", makeDate(2024, 11, 1)},
        {makeDate(2025, 1, 15), "wl", makeDate(2024, 11, 30)},
        {makeDate(2025, 1, 31), "nl", makeDate(2025, 2, 28)},
        {makeDate(2024, 1, 31), "nl", makeDate(2024, 2, 29)},
        {makeDate(2025, 1, 31), "n1", makeDate(2025, 2, 1)},
        {makeDate(2025, 12, 31), "m", makeDate(2026, 1, 1)},
        {makeDate(2025, 12, 31), "n1", makeDate(2026, 1, 1)},
        {makeDate(2025, 12, 31), T("ül"), makeDate(2026, 2, 28)},
        // weekdays of this and other weeks
        {wed, "mo", makeDate(2025, 3, 10)}, {wed, "di", makeDate(2025, 3, 11)}, {wed, "mi", wed},
        {wed, "do", makeDate(2025, 3, 13)}, {wed, "fr", makeDate(2025, 3, 14)}, {wed, "sa", makeDate(2025, 3, 15)},
        {wed, "so", makeDate(2025, 3, 16)}, {wed, "Fr", makeDate(2025, 3, 14)},
        {makeDate(2025, 3, 16), "mo", makeDate(2025, 3, 10)},  // on a Sunday
        {makeDate(2025, 3, 16), "so", makeDate(2025, 3, 16)},
        {makeDate(2025, 3, 10), "so", makeDate(2025, 3, 16)},  // on a Monday
        {wed, "vmo", makeDate(2025, 3, 3)}, {wed, "wmo", makeDate(2025, 2, 24)},
        {wed, "nfr", makeDate(2025, 3, 21)}, {wed, T("ümo"), makeDate(2025, 3, 24)},
        {wed, "xmo", makeDate(2025, 3, 17)}, {wed, "nmo", makeDate(2025, 3, 17)},
        {wed, "vxx", wed}, {wed, "xx", wed},
        // incomplete dates
        {wed, "5", makeDate(2025, 3, 5)},
        {wed, "2412", makeDate(2025, 12, 24)},
        {wed, "1532024", makeDate(2024, 3, 15)},
        {wed, "350", makeDate(2000, 5, 3)},
        {wed, "241224", makeDate(2024, 12, 24)},
        {wed, "000000", makeDate(2000, 3, 12)},
        {wed, "3112", makeDate(2025, 12, 31)},
        {wed, "3102", Date{}},      // 31 February
        {wed, "15.3", makeDate(2025, 3, 15)},
        {wed, "15.3.", makeDate(2025, 3, 15)},
        {wed, "15..24", makeDate(2024, 3, 15)},
        {wed, "15.3.24", makeDate(2024, 3, 15)},
        {wed, "15.13", makeDate(2025, 1, 15)},   // 13 is no month: 1, then the year
        {wed, "32.1", Date{}},
        {wed, ".4", Date{}},                      // a day left out is not filled in
        {wed, "29.2", Date{}},
        {makeDate(2024, 3, 12), "29.2", makeDate(2024, 2, 29)},
    };
    // In the rows with incomplete dates, parts left out are taken from today: "2412" gets the year
    // 2025 and "15..24" the month March. Digits without dots are divided so that they fit:
    // "1532024" is read as 15, 3, 2024 and "350" as 3, 5, 0, which is 3 May 2000. In "000000" the
    // zero day and month also come from today, while the year 00 becomes 2000.
    for (const auto& c : cases) {
        // The day is set before the DatumInt is built, so the result does not depend on whether
        // the constructor or xc2d asks for it.
        clock_.day = c.today;
        DatumInt di{Value("dd.mm.yy")};
        EXPECT_EQ(show(di.xc2d(c.text)), show(c.expected)) << "\"" << c.text << "\" on " << show(c.today);
    }
}

// The same forms under other layouts of the date format.
TEST_F(DateInputTest, RelativeFormsInOtherFormats) {
    const Date wed = makeDate(2025, 3, 12);
    // The first number belongs to the part that the format puts first. Under "mm/dd/yyyy" a lone
    // "3" is March, with day 12 and year 2025 taken from today, whereas "5" under "dd.mm.yy" is
    // the fifth of the month. A trailing separator, as in "12/", changes nothing.
    struct Case {
        const char* format;
        std::string text;
        Date expected;
    } cases[] = {
        {"mm/dd/yyyy", "12/24", makeDate(2025, 12, 24)},
        {"mm/dd/yyyy", "12/", makeDate(2025, 12, 12)},
        {"mm/dd/yyyy", "12/24/", makeDate(2025, 12, 24)},
        {"mm/dd/yyyy", "12/24/24", makeDate(2024, 12, 24)},
        {"mm/dd/yyyy", "1224", makeDate(2025, 12, 24)},
        {"mm/dd/yyyy", "3", makeDate(2025, 3, 12)},
        {"mm/dd/yyyy", "12242024", makeDate(2024, 12, 24)},
        {"mm/dd/yyyy", "h", wed},
        {"yyyy-mm-dd", "2024-12", makeDate(2024, 12, 12)},
        {"yyyy-mm-dd", "2024-12-", makeDate(2024, 12, 12)},
        {"yyyy-mm-dd", "2024-12-24", makeDate(2024, 12, 24)},
        {"yyyy-mm-dd", "20241224", makeDate(2024, 12, 24)},
        {"yyyy-mm-dd", "241224", makeDate(2024, 12, 24)},
        {"yyyy-mm-dd", "n1", makeDate(2025, 4, 1)},
        {"dd.mm.yyyy", "1532024", makeDate(2024, 3, 15)},
        {"dd.mm.yyyy", "15.3", makeDate(2025, 3, 15)},
    };
    for (const auto& c : cases) {
        clock_.day = wed;
        DatumInt di{Value(c.format)};
        EXPECT_EQ(show(di.xc2d(c.text)), show(c.expected)) << c.format << " \"" << c.text << "\"";
    }
}

TEST_F(DateInputTest, WordsOfTheLanguage) {
    // Builds the xbase array of texts that the constructor takes for each of its word lists.
    auto arr = [](std::vector<const char*> v) {
        pyx::xb::Array a;
        for (auto* s : v) a.push_back(Value(s));
        return Value::array(a);
    };
    // The position in the list gives a word its meaning, not the letter: "b" is two days back, "y"
    // yesterday, "t" today, "o" tomorrow, "a" the day after tomorrow and "e" the last day of the
    // month.
    Value shortWords = arr({"", "b", "y", "t", "o", "", "a", "e"});
    // Full names are passed but two letters are typed: "tu" finds Tuesday regardless of case. "di"
    // matches no name in this list and so gives today.
    Value weekdays = arr({"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"});
    // In order: two back, one back, one ahead, two ahead. The letters serve months and weeks
    // alike, so "s1" is 1 January and "sfr" is Friday 28 February.
    Value directions = arr({"s", "l", "n", "f"});
    const Date wed = makeDate(2025, 3, 12);
    // clock_.day is not assigned in this test, so the expected dates rely on the fake clock
    // starting at 12 March 2025.
    DatumInt di{Value("dd.mm.yy"), shortWords, weekdays, directions};
    struct Case {
        const char* text;
        Date expected;
    } cases[] = {
        {"t", wed},
        {"o", makeDate(2025, 3, 13)},
        {"a", makeDate(2025, 3, 14)},
        {"y", makeDate(2025, 3, 11)},
        {"b", makeDate(2025, 3, 10)},
        {"e", makeDate(2025, 3, 31)},
        {"h", wed},  // the German letters no longer count
        {"m", wed},
        {"tu", makeDate(2025, 3, 11)},
        {"su", makeDate(2025, 3, 16)},
        {"mo", makeDate(2025, 3, 10)},
        {"di", wed},
        {"l1", makeDate(2025, 2, 1)},
        {"le", makeDate(2025, 2, 28)},
        {"s1", makeDate(2025, 1, 1)},
        {"fe", makeDate(2025, 5, 31)},
        {"vl", wed},
        {"lfr", makeDate(2025, 3, 7)},
        {"sfr", makeDate(2025, 2, 28)},
        {"ffr", makeDate(2025, 3, 28)},
        {"nfr", makeDate(2025, 3, 21)},
    };
    for (const auto& c : cases) EXPECT_EQ(show(di.xc2d(c.text)), show(c.expected)) << c.text;

    // A list that is not whole takes the built-in words.
    DatumInt shortList{Value("dd.mm.yy"), arr({"", "b"}), arr({"Monday"}), arr({"s"})};
    // Each line needs a different built-in list: "m" the short words, "vmo" also the weekdays, and
    // "wl" the directions. The last would fail if the single "s" had been kept as a direction
    // list.
    EXPECT_EQ(show(shortList.xc2d("m")), show(makeDate(2025, 3, 13)));
    EXPECT_EQ(show(shortList.xc2d("vmo")), show(makeDate(2025, 3, 3)));
    EXPECT_EQ(show(shortList.xc2d("wl")), show(makeDate(2025, 1, 31)));
}

TEST_F(DateInputTest, EpochOfTheThreadPlacesTwoDigitYears) {
    // Moving the epoch to 1950 moves the border between the centuries: 49 becomes 2049 and 50
    // becomes 1950. c2d and xc2d must agree on it. TearDown puts 1935 back.
    pyx::xb::setEpoch(1950);
    DatumInt di{Value("dd.mm.yy")};
    EXPECT_EQ(show(di.c2d("010149")), show(makeDate(2049, 1, 1)));
    EXPECT_EQ(show(di.c2d("010150")), show(makeDate(1950, 1, 1)));
    EXPECT_EQ(show(di.xc2d("1.1.50")), show(makeDate(1950, 1, 1)));
}

}  // namespace

// The 121-character line and its reading by fixed widths.
#include <gtest/gtest.h>

#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "records/names.h"
#include "timesheets/timesheetlines.h"

namespace pyx {
namespace {

// The row number counts from 1, so 2 picks the second element and not the "x". The widths are 36,
// 11, 5, 5, 5, 48, 3 and 8, together 121.
TEST(StzLines, ReadsTheEightPartsAtTheirWidths) {
    const std::string line = std::string(36, 'N') + "Mo 17.03.25" + "08:00" + " 4:00" + "12:00" +
                             std::string(48, 'B') + "  7" + "12345678";
    ASSERT_EQ(line.size(), 121u);
    std::string e, d, f, du, t, s, u, n;
    LIESSTZARDS({"x", line}, 2, e, d, f, du, t, s, u, n);
    EXPECT_EQ(e, std::string(36, 'N'));
    EXPECT_EQ(d, "Mo 17.03.25");
    EXPECT_EQ(f, "08:00");
    EXPECT_EQ(du, " 4:00");
    EXPECT_EQ(t, "12:00");
    EXPECT_EQ(s, std::string(48, 'B'));
    EXPECT_EQ(u, "  7");
    EXPECT_EQ(n, "12345678");
}

TEST(StzLines, AShortElementGivesShortOrEmptyParts) {
    // The "?" marks show that parts beyond the end of the text are really emptied and not left as
    // they were. The text has 41 characters, so it ends inside the date part.
    std::string e = "?", d = "?", f = "?", du = "?", t = "?", s = "?", u = "?", n = "?";
    LIESSTZARDS({std::string(36, 'N') + "Mo 17"}, 1, e, d, f, du, t, s, u, n);
    EXPECT_EQ(e, std::string(36, 'N'));
    EXPECT_EQ(d, "Mo 17");
    for (const std::string* p : {&f, &du, &t, &s, &u, &n}) EXPECT_EQ(*p, "");
    LIESSTZARDS({""}, 1, e, d, f, du, t, s, u, n);
    EXPECT_EQ(e, "");
    EXPECT_EQ(d, "");
}

TEST(StzLines, TheRenderedLineHasTheFixedLayout) {
    // The format must be set before the line is rendered: weekday, blank and a date with a
    // two-digit year fill the 11 characters exactly.
    xb::setDateFormat("dd.mm.yy");
    const TimesheetLine l = makeTimesheetLine("Meier Eva", xb::makeDate(2025, 3, 17), "08:00", "12:30", "PROJEKT A", 7, 42);
    const std::string t = l.text();
    ASSERT_EQ(t.size(), 121u);
    std::string e, d, f, du, to, s, u, n;
    LIESSTZARDS({t}, 1, e, d, f, du, to, s, u, n);
    EXPECT_EQ(xb::rtrim(e), "Meier Eva");
    EXPECT_EQ(d, xb::left(vykDOW(xb::makeDate(2025, 3, 17)), 2) + " 17.03.25");
    EXPECT_EQ(du, " 4:30");
    EXPECT_EQ(u, "  7");
    EXPECT_EQ(n, "      42");
    EXPECT_EQ(l.date(), xb::makeDate(2025, 3, 17));
    EXPECT_EQ(TimesheetLine{}.text(), "") << "an element without a date is no line";
}

// The result is the number of rows really moved: from row 1 a skip of 5 stops at row 3 and returns
// 2, and -10 returns -2.
TEST(StzLines, SkipStaysWithinTheList) {
    TimesheetList l;
    l.lines.resize(3);
    EXPECT_EQ(l.skip(5), 2);
    EXPECT_EQ(l.row, 3);
    EXPECT_EQ(l.skip(-10), -2);
    EXPECT_EQ(l.row, 1);
}

}  // namespace
}  // namespace pyx

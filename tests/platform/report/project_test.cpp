// Project files: the stamp, the fixed order and the round trip.
#include <gtest/gtest.h>

#include "platform/report/internal.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/runtime.h"
#include "support/report_env.h"

namespace pyx::ll::test {
namespace {

using namespace detail;

// Gives a fixed moment, 7 March 2015 at 13:05:09 and a quarter second. The fraction shows that the
// stamp cuts to whole seconds.
class FixedClock : public xb::Clock {
public:
    double secondsSinceMidnight() override { return 13 * 3600 + 5 * 60 + 9.25; }
    xb::Date today() override { return xb::makeDate(2015, 3, 7); }
    void sleepHundredths(int) override {}
};

// Written exactly as the writer would put it, key order, CR LF and number format included, so it
// can be compared byte for byte. The columns before [Line] belong to the first line of the table;
// [Line] opens the second with its own condition and font.
const char* kSample =
    "[Project]\r\nKind=List\r\nLastModified=01.01.2000, 00:00:00\r\nPage=A4,Landscape,15,12.5,15,15\r\n"
    "[Text]\r\nBand=Header\r\nRect=0,0,180,7\r\nValue=DbaBn\r\nFont=Liberation Sans,14,1\r\nAlign=Center\r\n"
    "[Text]\r\nBand=TableEnd\r\nRect=0,1,100,5\r\nValue=\"Summe\"\r\n"
    "[Column]\r\nHeading=SpTitBetreff\r\nWidth=60\r\nValue=EBZ->BEZ\r\nWrap=1\r\n"
    "[Column]\r\nHeading=\r\nWidth=20.5\r\nValue=Std\r\nAlign=Right\r\n"
    "[Line]\r\nWhen=IstSumme\r\nFont=Liberation Sans,10,1\r\n"
    "[Column]\r\nHeading=\r\nWidth=80.5\r\nValue=Summe\r\n";

TEST_F(ReportTest, SaveWritesTheStampOfTheClockAndTheFileRoundTrips) {
    Project p;
    ASSERT_TRUE(parseProject(kSample, p));
    ASSERT_EQ(p.lines.size(), 2u);
    EXPECT_EQ(p.lines[1].when, "IstSumme");
    EXPECT_TRUE(p.lines[0].columns[0].wrap);
    // Wrap is missing from the second column and reads as false. The writer leaves it out again,
    // as the comparison below requires.
    EXPECT_FALSE(p.lines[0].columns[1].wrap);
    EXPECT_EQ(writeProjectText(p), kSample);  // fixed order, CR LF
    FixedClock clock;
    xb::setClock(&clock);
    ASSERT_TRUE(saveProject(path("KUL.LST"), p));
    // The clock is a local object, so it is taken out as soon as the save is done.
    xb::setClock(nullptr);
    std::string text = slurp(path("KUL.LST"));
    EXPECT_NE(text.find("\r\nLastModified=07.03.2015, 13:05:09\r\n"), std::string::npos);
    // The stamp's fixed positions: day 1-2, month 4-5, year 7-10, time 13-20.
    std::string stamp = p.lastModified;
    // substr counts from 0, so position 4 of the stamp is offset 3 and position 13 is offset 12.
    EXPECT_EQ(stamp.substr(0, 2) + stamp.substr(3, 2) + stamp.substr(6, 4), "07032015");
    EXPECT_EQ(stamp.substr(12, 2) + stamp.substr(15, 2) + stamp.substr(18, 2), "130509");
    Project back;
    ASSERT_EQ(readProject(path("KUL.LST"), back), ReadResult::Ok);
    EXPECT_EQ(back, p);
}

TEST_F(ReportTest, LabelProjectRoundTripsWithItsGrid) {
    const char* label =
        "[Project]\r\nKind=Label\r\nLastModified=07.03.2015, 13:05:09\r\nPage=A4,Portrait,10,10,10,10\r\n"
        "[Grid]\r\nCells=3,8,63.5,33.9,2.5\r\n"
        "[Text]\r\nBand=Label\r\nRect=2,2,55,6\r\nValue=SubjName\r\n";
    Project p;
    ASSERT_TRUE(parseProject(label, p));
    // 3 columns times 8 rows.
    EXPECT_EQ(p.places(), 24);
    EXPECT_EQ(writeProjectText(p), label);
}

TEST_F(ReportTest, MissingEmptyAndForeignFilesAreToldApart) {
    Project p;
    EXPECT_EQ(readProject(path("NONE.LST"), p), ReadResult::Missing);
    // A file of blank lines counts as empty, not as foreign.
    write("EMPTY.LST", "\n\n");
    EXPECT_EQ(readProject(path("EMPTY.LST"), p), ReadResult::Empty);
    struct Case {
        const char* text;
    };
    // Each text breaks one thing: a control byte, an unknown kind, an unknown paper size, a width
    // that is no number, a label without its grid, and an unknown section.
    for (const char* t : {"binary\x01stuff", "[Project]\nKind=Chart\n", "[Project]\nKind=List\nPage=B9,Portrait,1,1,1,1\n",
                          "[Project]\nKind=List\n[Column]\nWidth=abc\n", "[Project]\nKind=Label\n",
                          "[Project]\nKind=List\n[Picture]\n"}) {
        SCOPED_TRACE(t);
        write("F.LST", t);
        std::string why;
        EXPECT_EQ(readProject(path("F.LST"), p, &why), ReadResult::Foreign);
        // A foreign file must come with a reason, whichever way it was refused.
        EXPECT_FALSE(why.empty());
    }
}

}  // namespace
}  // namespace pyx::ll::test

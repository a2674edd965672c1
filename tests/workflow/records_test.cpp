// The shared helpers of the workflow on real tables: the period and send-time
// texts, the row pictures, the request-subject texts and the context's tables.
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"
#include "workflow_env.h"

namespace pyx {
namespace {

using test::ymd;
using test::kUrlaub;
using test::kUrlaubBooking;
using test::kInfo;
using workflow::ZROPT;
using xb::Value;

class Records : public test::WorkflowTest {};

TEST_F(Records, PeriodTextsFollowTheWorkedExamples) {
    // The start of a period drops what it shares with its end: 14.12. to 18.12.2026 loses month
    // and year, 28.11. to 3.12.2026 just the year, 28.12.2026 to 4.1.2027 nothing. A one-digit day
    // or month is padded with a blank in the start ("15. 6.") but not in the end ("20.7."), and a
    // single day is still written as a range.
    struct Case {
        const char* format;
        xb::Date from, to;
        bool dow;
        const char* text;
    } cases[] = {
        {"dd.mm.yyyy", ymd(2026, 12, 14), ymd(2026, 12, 18), false, "14. - 18.12.2026"},
        {"dd.mm.yyyy", ymd(2026, 11, 28), ymd(2026, 12, 3), false, "28.11. - 3.12.2026"},
        {"dd.mm.yyyy", ymd(2026, 6, 15), ymd(2026, 7, 20), false, "15. 6. - 20.7.2026"},
        {"dd.mm.yyyy", ymd(2026, 12, 28), ymd(2027, 1, 4), false, "28.12.2026 - 4.1.2027"},
        {"dd.mm.yyyy", ymd(2026, 12, 5), ymd(2026, 12, 8), false, " 5. - 8.12.2026"},
        {"mm/dd/yyyy", ymd(2026, 12, 14), ymd(2026, 12, 18), false, "/14 - 12/18/2026"},
        // Two-digit years keep their zero: only day and month lose theirs.
        {"dd.mm.yy", ymd(2005, 12, 28), ymd(2006, 1, 4), false, "28.12.05 - 4.1.06"},
        {"dd.mm.yy", ymd(2024, 7, 1), ymd(2024, 7, 12), true, "Mo  1. - Fr 12.7.24"},
        {"dd.mm.yy", ymd(2024, 7, 3), ymd(2024, 7, 3), false, " 3. - 3.7.24"},
    };
    // ZROPT takes no format argument; it follows the global date format, which therefore has to be
    // set before each call.
    for (const Case& c : cases) {
        xb::setDateFormat(c.format);
        EXPECT_EQ(ZROPT(c.from, c.to, c.dow), c.text) << c.format << " " << c.text;
    }
    // The English texts read as running text: no day or month padded.
    const std::string german = c_LangDll;
    c_LangDll = "ZELng_EN.DLL";
    ASSERT_TRUE(LangDllLoad());
    // Two of these periods also stand in the table above: "Mo  1." shrinks to "Mo 1." and "15. 6."
    // to "15.6.", while the weekday abbreviations stay as they were.
    const Case english[] = {
        {"dd.mm.yy", ymd(2024, 7, 1), ymd(2024, 7, 12), true, "Mo 1. - Fr 12.7.24"},
        {"dd.mm.yyyy", ymd(2026, 12, 5), ymd(2026, 12, 8), false, "5. - 8.12.2026"},
        {"dd.mm.yyyy", ymd(2026, 6, 15), ymd(2026, 7, 20), false, "15.6. - 20.7.2026"},
    };
    for (const Case& c : english) {
        xb::setDateFormat(c.format);
        EXPECT_EQ(ZROPT(c.from, c.to, c.dow), c.text) << "EN " << c.format << " " << c.text;
    }
    // Language and date format are globals that outlive this test, so both are set back for the
    // tests that compare German texts.
    c_LangDll = german;
    ASSERT_TRUE(LangDllLoad());
    xb::setDateFormat("dd.mm.yy");
}

TEST_F(Records, SendTimeIsCallableByNameAndEmptyWithoutDate) {
    // Both flags true give the short weekday and no seconds, both false the full weekday with
    // seconds. Eight blanks as the date give an empty text although a time is passed.
    EXPECT_EQ(xb::evalText("VDZ2S('20240612','140501',.t.,.t.)").str(), "Mi 12.06.24 14:05");
    EXPECT_EQ(xb::evalText("VDZ2S('20240612','140501',.f.,.f.)").str(), "Mittwoch 12.06.24 14:05:01");
    EXPECT_EQ(xb::evalText("VDZ2S('        ','140501',.t.,.t.)").str(), "");
    // As the mailbox's date column builds it: the area number put in.
    const int na = dbe::SELECT("NA");
    naRow({7, "R", " ", "20240611", "093000", 8, 0, "Hallo"});
    // MsgDate and MsgTime in the expression are fields of the selected area, so area and record
    // must be set before it is evaluated.
    dbe::DBSELECTAREA(na);
    dbe::DBGOTOP();
    EXPECT_EQ(xb::evalText("VDZ2S(MsgDate,MsgTime,.t.,.t.)").str(), "Di 11.06.24 09:30");
}

TEST_F(Records, RowPictures) {
    // The request flag is what separates 324 from 325 for status "4". A blank and the unknown "9"
    // both end at 320.
    struct Case {
        const char* status;
        bool request;
        int bitmap;
    } cases[] = {{"1", false, 321}, {"2", true, 322}, {"3", false, 323}, {"4", true, 324},
                 {"4", false, 325}, {"5", false, 326}, {" ", true, 320},  {"9", false, 320}};
    for (const Case& c : cases) EXPECT_EQ(workflow::NaStat(c.status, c.request), c.bitmap) << c.status;
    EXPECT_EQ(workflow::NaArt("S"), 328);
    EXPECT_EQ(workflow::NaArt("A"), 329);
    EXPECT_EQ(workflow::NaArt("R"), 329);
    EXPECT_EQ(xb::evalText("NaStat('4',.t.)").num(), 324);
}

TEST_F(Records, RequestSubjectsGetTheirNamesOnceAndSkipBadLines) {
    // Three kinds of entry: a valid pair, a text that is no pair and is dropped, and number 77,
    // which has no subject row and stays with an error text as its name. That leaves two entries,
    // each with its name added as a third element.
    WFL_Antraege = Value::array({Value::array({Value(kUrlaub), Value(kUrlaubBooking)}), Value("kaputt"),
                                 Value::array({Value(77), Value(0)})});
    workflow::Workflow w;
    ASSERT_TRUE(w.InitOK);
    workflow::WflFillA(w.BZ_);
    ASSERT_EQ(WFL_Antraege.arr()->size(), 2u);
    EXPECT_EQ((*(*WFL_Antraege.arr())[0].arr())[2].str(), "Urlaubsantrag");
    const std::string missing = (*(*WFL_Antraege.arr())[1].arr())[2].str();
    EXPECT_EQ(missing, llr("IC_ERROR") + " : " + llr("BZSDALLGRT_I") + llr("IC_NIGELADEN"));
    // Completed once: a renamed subject shows only after a restart.
    workflow::WflFillA(w.BZ_);
    EXPECT_EQ((*(*WFL_Antraege.arr())[0].arr())[2].str(), "Urlaubsantrag");
    // The lookup goes from the request's number to the booking number beside it in WFL_Antraege; a
    // number that is not listed gives -1.
    EXPECT_EQ(workflow::bookingSubjectOf(kUrlaub), kUrlaubBooking);
    EXPECT_EQ(workflow::bookingSubjectOf(12345), -1);
}

TEST_F(Records, ContextOpensFourAreasAndClosesThemOnce) {
    const int before = dbe::SELECT();
    workflow::Workflow w;
    ASSERT_TRUE(w.InitOK);
    for (int a : {w.UD_, w.BZ_, w.NA_, w.SE_}) EXPECT_FALSE(dbe::ALIAS(a).empty()) << a;
    EXPECT_EQ(dbe::SELECT(), before);
    // The area number is kept in a local so that the check after close() asks for the area that
    // was really open.
    const int na = w.NA_;
    w.close();
    EXPECT_TRUE(dbe::ALIAS(na).empty());
    w.close();  // a second close closes nothing
    EXPECT_EQ(dbe::SELECT(), before);
}

TEST_F(Records, ContextWithoutSubjectTableOpensNothing) {
    // The subject file of the period cannot be opened: the user table goes again.
    PeriName = "../2099";
    gui::test::BoxAnswerer boxes;
    int ud = 0, bz = 0, na = 0, se = 0;
    // An XbError raised while opening is turned into false. The result is ignored, because the
    // test is about what is left behind: four zero numbers and no open area.
    xb::guarded([&] { return workflow::WFL_USE(true, ud, bz, na, se); }, [](const xb::XbError&) { return false; });
    EXPECT_EQ(ud + bz + na + se, 0);
    // rfind with position 0 matches at the start of the alias alone, so this fails for an alias
    // beginning with "WF"; an unused area has an empty alias and passes.
    for (int a = 1; a < 200; ++a) EXPECT_NE(dbe::ALIAS(a).rfind("WF", 0), 0u) << dbe::ALIAS(a);
    PeriName = "2024";
}

}  // namespace
}  // namespace pyx

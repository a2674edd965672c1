// The booking journal: the search for an employee's first matching booking,
// the row fields of each booking and sum line, the print run into the
// preview (PDF read back), and the dialog offscreen.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <map>
#include <regex>

#include "journals_env.h"

#include "common/texts.h"
#include "platform/gui/app.h"
#include "platform/gui/window.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "reports/journals/journal.h"
#include "reports/journals/journaldlg.h"
#include "reports/journals/selection.h"
#include "tables/catalogue.h"
#include "ui/datesle.h"
#include "ui/tabpgctrl.h"
#include "users/selection.h"

namespace pyx::test {
namespace {

using reports::Condition;

// Holds the areas of one opened table set for the tests below. The order is bookings first, then
// openSet(), then find(), which needs the open areas; at() makes sense only after a find() that
// answered true.
class JournalTest : public JournalsTest {
protected:
    // With the default empty id the set is opened for all employees; with an id the user area
    // stands on that employee afterwards. BuPt_use fills the three area numbers, and an area
    // number above zero is what TearDown takes as the sign that there is something to close.
    void openSet(const std::string& id = "") {
        dbe::DBCLOSEALL();
        ASSERT_TRUE(reports::BuPt_use(true, id, UD_, BZ_, ZE_));
    }
    // The booking-info area and the table set are closed before the base class tears down its own
    // part. A test that closes the set itself has to set UD_ to 0, or it would be closed a second
    // time here.
    void TearDown() override {
        if (nBI > 0) BI_USE(false, {.nArea = nBI});
        if (UD_ > 0) reports::BuPt_use(false, "", UD_, BZ_, ZE_);
        JournalsTest::TearDown();
    }
    // Puts the user area on the employee, takes his number from field B and searches with the
    // number and both dates in their coded form. On true the booking area stands on the booking
    // found, which at() and walk() rely on. A failed USELID is reported but does not stop the
    // search.
    bool find(const std::string& id, xb::Date from, xb::Date to, const std::string& cond = ".t.") {
        EXPECT_TRUE(users::USELID(UD_, id));
        Condition c(cond);
        const double nr = dbe::workspace().area(UD_).get("B").num();
        return reports::ZBuGefu(UD_, ZE_, BZ_, nBI, UCod(nr), DCOD(from), DCOD(to), c);
    }
    // Start time and date of the booking the booking area stands on.
    std::pair<xb::Date, std::string> at() {
        // ZBuDatumAn and ZBuAnfZAn take no area and read the selected one, so the booking area has
        // to be selected first.
        dbe::DBSELECTAREA(ZE_);
        return {ZBuDatumAn(), ZBuAnfZAn()};
    }
    // Zero means not open. nBI is handed to the search and to the row fields along with the other
    // areas and stays 0 where there is no booking-info table.
    int UD_ = 0, BZ_ = 0, ZE_ = 0, nBI = 0;
};

// Employee 7 is ANNA and 8 is BERT. ANNA's bookings are laid so that date and subject number pull
// apart: subject 2 occurs on the 13th at 10:00 and on the 14th at 07:00, subject 1 on the 13th and
// then not before the 16th.
TEST_F(JournalTest, TheSearchLandsOnTheEarliestMatchingBookingInRange) {
    book(7, ymd(2024, 5, 13), "08:00", "09:00", 1);
    book(7, ymd(2024, 5, 13), "10:00", "11:00", 2);
    book(7, ymd(2024, 5, 14), "07:00", "08:00", 2);
    book(7, ymd(2024, 5, 16), "07:00", "08:00", 1);
    book(8, ymd(2024, 5, 20), "07:00", "08:00", 1);
    openSet();
    struct Case {
        const char* what;
        xb::Date from, to;
        const char* cond;
        bool found;
        xb::Date day;
        const char* start;
    };
    // Two cases traced: "NR == 2" from the 13th passes over 08:00, which has subject 1, and lands
    // on 10:00 the same day, not on 07:00 of the 14th. "NR == 1" from the 14th passes over that
    // day's subject 2 and lands on the 16th.
    const Case cases[] = {
        {"bookings on the from date: the earliest of them", ymd(2024, 5, 13), ymd(2024, 5, 13), ".t.", true,
         ymd(2024, 5, 13), "08:00"},
        {"none on the from date: the earliest later one", ymd(2024, 5, 12), ymd(2024, 5, 31), ".t.", true,
         ymd(2024, 5, 13), "08:00"},
        {"the first match is not the first in range", ymd(2024, 5, 13), ymd(2024, 5, 31), "NR == 2", true,
         ymd(2024, 5, 13), "10:00"},
        {"a match only on a later day", ymd(2024, 5, 14), ymd(2024, 5, 31), "NR == 1", true, ymd(2024, 5, 16),
         "07:00"},
        {"from after to", ymd(2024, 5, 16), ymd(2024, 5, 13), ".t.", false, {}, ""},
        {"none matches", ymd(2024, 5, 13), ymd(2024, 5, 31), "NR == 3", false, {}, ""},
        {"nothing after the range start", ymd(2024, 5, 17), ymd(2024, 12, 31), ".t.", false, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(find("ANNA", c.from, c.to, c.cond), c.found);
        // Only a hit says where the booking area stands; after a miss its position is not checked,
        // and callers should not count on it.
        if (c.found) {
            EXPECT_EQ(at().first, c.day);
            EXPECT_EQ(at().second, c.start);
        }
        EXPECT_EQ(nBI, 0) << "no booking-info table exists";
    }
    // The last employee in index order: the seek runs past the end.
    EXPECT_TRUE(find("BERT", ymd(2024, 5, 1), ymd(2024, 5, 31)));
    // Only BERT has a booking on the 20th, so this day also proves that the search did not stop on
    // one of ANNA's.
    EXPECT_EQ(at().first, ymd(2024, 5, 20));
}

// The first half asks the range check directly about the current booking, the second half goes
// through the search. Subject number 77 stands for a booking whose subject cannot be looked up.
TEST_F(JournalTest, UserCodesCompareExactlyAndAMissingSubjectOnlyPassesTrue) {
    book(7, ymd(2024, 5, 13), "08:00", "09:00", 77);
    openSet();
    dbe::DBSELECTAREA(ZE_);
    // USRZBUIMZR gets no record, only the user code and the two dates, so the selected booking
    // area must stand on a booking before it is asked.
    dbe::DBGOTOP();
    EXPECT_TRUE(reports::USRZBUIMZR(UCod(7), DCOD(ymd(2024, 5, 1)), DCOD(ymd(2024, 5, 31))));
    // The plain xBase comparison of strings accepts a shorter right side as a match, and an empty
    // one matches everything. A shortened code and an empty code must both be refused here, or
    // bookings of other employees would pass as this one's.
    EXPECT_FALSE(reports::USRZBUIMZR(UCod(7).substr(0, 2), DCOD(ymd(2024, 5, 1)), DCOD(ymd(2024, 5, 31))));
    EXPECT_FALSE(reports::USRZBUIMZR("", DCOD(ymd(2024, 5, 1)), DCOD(ymd(2024, 5, 31))));
    EXPECT_TRUE(find("ANNA", ymd(2024, 5, 1), ymd(2024, 5, 31)));
    // A condition on the subject's text has nothing to look at when the subject is missing, so the
    // booking counts as not matching; the plain .t. of the line before needs no subject and
    // passes.
    EXPECT_FALSE(find("ANNA", ymd(2024, 5, 1), ymd(2024, 5, 31), "'Projekt' $ BEZ"));
}

// Two bookings lie in the range, so a message for each booking tested would give two boxes instead
// of one.
TEST_F(JournalTest, ABrokenConditionCountsAsFalseWithOneBox) {
    book(7, ymd(2024, 5, 13), "08:00", "09:00", 1);
    book(7, ymd(2024, 5, 14), "08:00", "09:00", 1);
    openSet();
    Robot robot(pdfDir);
    // Three ways to fail: an expression that breaks off, a function that does not exist, and one
    // that evaluates well but gives a number instead of a logical value.
    for (const char* cond : {"NR ==", "NOSUCHFN(NR)", "NR"}) {
        SCOPED_TRACE(cond);
        // The robot lives across all three conditions, so its list is emptied to count the boxes
        // of one condition only.
        robot.boxes.clear();
        EXPECT_FALSE(find("ANNA", ymd(2024, 5, 1), ymd(2024, 5, 31), cond));
        EXPECT_EQ(robot.boxes.size(), 1u);
    }
}

TEST_F(JournalTest, OpeningForAllEmployeesLeavesTheUserAreaAndClosingAnswersTrue) {
    openSet("ANNA");
    EXPECT_EQ(dbe::workspace().area(UD_).get("ID").str(), "ANNA");
    // The set is closed through copies, so UD_ keeps the area number and can still be used to ask
    // whether that area is in use.
    int ud = UD_, bz = BZ_, ze = ZE_;
    EXPECT_TRUE(reports::BuPt_use(false, "", ud, bz, ze));
    EXPECT_FALSE(dbe::workspace().area(UD_).used());
    // Tells TearDown that nothing is open, should the test end before the next opening fills the
    // number again.
    UD_ = 0;
    // An id no user has: a message, then the logged-in user.
    Robot robot(pdfDir);
    dbe::DBCLOSEALL();
    ASSERT_TRUE(reports::BuPt_use(true, "ZZZZ", UD_, BZ_, ZE_));
    EXPECT_EQ(dbe::workspace().area(UD_).get("ID").str(), "ANNA");
    ASSERT_EQ(robot.boxes.size(), 1u);
    EXPECT_EQ(robot.boxes[0].text, xb::cp850ToUtf8(llr("WOBAKTUSER_I")));
}

// The row fields as the print loop sets them, booking by booking.
class JournalFields : public JournalTest {
protected:
    // One printed row as text and numbers. In the tests below type 1 is the first booking of an
    // employee, 2 a further booking and 3 the sum line; the sum line is the last row.
    struct Row {
        double type;
        std::string start, end, dauer, pause, tag;
        double dezimal, kst, satz;
    };
    // Repeats the print loop without printing: search, then fill and read the fields for each
    // booking, then once more for the sum line. The result has one row more than there are
    // bookings in the range, or none at all when the search finds nothing.
    std::vector<Row> walk(const std::string& id, xb::Date from, xb::Date to, int page,
                          const reports::JournalChoices& c = {}) {
        std::vector<Row> out;
        // The row values are xBase variables reached by name. They are declared inside this scope
        // so that a second walk in the same test starts with new ones.
        xb::PrivateScope scope;
        reports::declareJournalValues();
        if (!find(id, from, to)) return out;
        const double nr = dbe::workspace().area(UD_).get("B").num();
        // Copies the values out at once, because the next call of BUPFLDSTR sets the same
        // variables again.
        auto read = [&] {
            auto v = [](const char* n) {
                xb::Value x;
                xb::getVariable(n, x);
                return x;
            };
            out.push_back({v("Satztyp").num(), v("BuStart").str(), v("BuEnde").str(), v("BuDauer").str(),
                           v("PausenDauer").str(), v("TagDauer").str(), v("DauerDezimal").num(),
                           v("Kostenstelle").num(), v("StdSatz1").num()});
        };
        dbe::DBSELECTAREA(ZE_);
        // Skipping by -1 goes forward in time: the search lands on the earliest booking and the
        // rows come out in date order, so the loop ends at the beginning of the file or at the
        // first booking outside the employee or the range.
        while (!dbe::Bof() && reports::USRZBUIMZR(UCod(nr), DCOD(from), DCOD(to))) {
            // Pause and day total depend on the bookings before, so the calls must follow the
            // bookings in time order without leaving one out.
            reports::BUPFLDSTR(c, false, page, UD_, ZE_, BZ_, nBI, false);
            read();
            dbe::DBSKIP(-1);
        }
        // The last argument asks for the sum line instead of a booking. It comes after the loop,
        // when all bookings have been added up.
        reports::BUPFLDSTR(c, false, page, UD_, ZE_, BZ_, nBI, true);
        read();
        return out;
    }
};

// Three bookings and the sum line make four rows. On the 15th, 4:00 and 4:30 add up to the day
// total 8:30, and the gap from 12:00 to 12:30 gives the pause 0:30. The open booking of the 14th
// adds nothing, so the sum is 8:30 as well, or 8.5 in decimal hours.
TEST_F(JournalFields, DurationsPausesAndDayTotals) {
    book(7, ymd(2024, 5, 14), "08:00", "", 1);  // open since an earlier day
    book(7, ymd(2024, 5, 15), "08:00", "12:00", 1);
    book(7, ymd(2024, 5, 15), "12:30", "17:00", 2);
    openSet();
    const auto r = walk("ANNA", ymd(2024, 5, 14), ymd(2024, 5, 15), 1);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].type, 1);
    // A missing end keeps the blank time mask, and its duration is padded to five places, unlike
    // the 4:00 of a finished booking.
    EXPECT_EQ(r[0].end, "  :  ");
    EXPECT_EQ(r[0].dauer, " 0:00");
    EXPECT_EQ(r[1].type, 2);
    EXPECT_EQ(r[1].dauer, "4:00");
    // The first booking of a new day has no pause, even though another booking comes before it in
    // the list.
    EXPECT_EQ(r[1].pause, "");
    EXPECT_EQ(r[1].tag, "4:00");
    EXPECT_EQ(r[2].type, 2);
    EXPECT_EQ(r[2].dauer, "4:30");
    EXPECT_EQ(r[2].pause, "0:30");
    EXPECT_EQ(r[2].tag, "8:30");
    EXPECT_EQ(r[3].type, 3);
    EXPECT_EQ(r[3].dauer, "8:30");
    EXPECT_DOUBLE_EQ(r[3].dezimal, 8.5);
    // Page 1 zeroes the commercial values whatever the boxes say.
    EXPECT_EQ(r[1].kst, 0);
    EXPECT_EQ(r[1].satz, 0);
}

// A booking left open has no end to measure a gap from: the booking after
// it, on the same day or the next, gets no pause.
TEST_F(JournalFields, NoPauseAfterABookingLeftOpen) {
    book(7, ymd(2024, 5, 13), "08:00", "", 1);
    book(7, ymd(2024, 5, 13), "13:00", "14:00", 2);
    book(7, ymd(2024, 5, 14), "08:00", "", 1);
    book(7, ymd(2024, 5, 15), "09:00", "12:00", 1);
    book(7, ymd(2024, 5, 15), "12:30", "13:00", 2);
    openSet();
    const auto r = walk("ANNA", ymd(2024, 5, 13), ymd(2024, 5, 15), 1);
    ASSERT_EQ(r.size(), 6u);
    const std::vector<std::string> pauses = {r[0].pause, r[1].pause, r[2].pause, r[3].pause, r[4].pause};
    // Only the last booking follows a finished one on the same day: 12:00 to 12:30 gives 0:30. Its
    // day total is 3:00 plus 0:30, which the last check of this test expects.
    EXPECT_EQ(pauses, (std::vector<std::string>{"", "", "", "", "0:30"}));
    EXPECT_EQ(r[1].tag, "1:00") << "the open booking counts no time";
    EXPECT_EQ(r[4].tag, "3:30");
}

// On page 2 the cost centre and the rate come from the subject: 5 and 90 for subject 1, cost
// centre 9 for subject 2. A gap of zero minutes leaves the pause empty, not 0:00.
TEST_F(JournalFields, TheFirstBookingStartsTheBlockAndPageTwoFillsTheValues) {
    book(7, ymd(2024, 5, 15), "08:00", "12:00", 1);
    book(7, ymd(2024, 5, 15), "12:00", "13:00", 2);
    openSet();
    const auto r = walk("ANNA", ymd(2024, 5, 15), ymd(2024, 5, 15), 2);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].type, 1);
    EXPECT_EQ(r[0].pause, "");
    EXPECT_EQ(r[0].tag, "4:00");
    EXPECT_EQ(r[1].pause, "") << "touching bookings";
    EXPECT_EQ(r[0].kst, 5);
    EXPECT_EQ(r[0].satz, 90);
    EXPECT_EQ(r[1].kst, 9);
    reports::JournalChoices none;
    // With both choices off, page 2 gives the same zeros as page 1, so the page alone does not
    // decide about these values.
    none.mitKST = none.mitWert = false;
    const auto q = walk("ANNA", ymd(2024, 5, 15), ymd(2024, 5, 15), 2, none);
    EXPECT_EQ(q[0].kst, 0);
    EXPECT_EQ(q[0].satz, 0);
}

// The print run into the preview, saved as PDF.
class JournalPrint : public JournalTest {
protected:
    // Does one whole print run and returns the paths of the PDFs saved from the preview. The robot
    // has to exist before the run starts, as it collects both the message boxes and the PDFs; it
    // ends with this call, so the boxes are copied into the member for the test to look at.
    std::vector<std::string> print(reports::JournalChoices c, int page, const std::string& userCond, bool one,
                                   reports::JournalRun* result = nullptr) {
        Robot robot(pdfDir);
        xb::PrivateScope scope;
        reports::declareJournalValues();
        const reports::JournalRun r =
            reports::BuPDrucken(nullptr, c, page, true, false, UD_, ZE_, BZ_, userCond, ".t.", llr("IC_ALLEPRO"), one);
        if (result) *result = r;
        boxes = robot.boxes;
        return robot.pdfs;
    }
    // The choices hold the period as the text of the date fields, not as dates, hence the
    // conversion.
    static reports::JournalChoices period(xb::Date a, xb::Date b) {
        reports::JournalChoices c;
        c.from = xb::dtoc(a);
        c.to = xb::dtoc(b);
        return c;
    }
    std::vector<Robot::Box> boxes;
};

TEST_F(JournalPrint, EachEmployeeGetsHisBlockWithASumLine) {
    book(7, ymd(2024, 5, 15), "08:00", "12:00", 1);
    book(7, ymd(2024, 5, 15), "12:30", "17:00", 2);
    book(8, ymd(2024, 5, 14), "09:00", "10:15", 1);
    openSet();
    reports::JournalRun r{};
    const auto pdfs = print(period(ymd(2024, 5, 13), ymd(2024, 5, 15)), 1, ".t.", false, &r);
    EXPECT_EQ(r, reports::JournalRun::Printed);
    ASSERT_EQ(pdfs.size(), 1u);
    const std::string text = pdfText(pdfs[0]);
    keepPage(pdfs[0], "journal_page1");
    EXPECT_NE(text.find("Berg Anna"), std::string::npos) << text;
    EXPECT_NE(text.find("Adler Bert"), std::string::npos) << text;
    const auto lines = linesOf(text);
    // Gives the first line of the text that has both parts, or an empty string, so a comparison
    // with "" tells whether such a line was printed.
    auto lineWith = [&](const std::string& a, const std::string& b) {
        for (const auto& l : lines)
            if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return l;
        return std::string();
    };
    EXPECT_NE(lineWith("08:00", "Projektarbeit"), "") << text;
    const std::string second = lineWith("12:30", "Verwaltung");
    EXPECT_NE(second.find("4:30"), std::string::npos) << second;
    EXPECT_NE(second.find("0:30"), std::string::npos) << second;
    EXPECT_NE(second.find("8:30"), std::string::npos) << second;
    // The sum lines show decimal hours with a comma: 8:30 is 8,50 for Berg, and 9:00 to 10:15 is
    // 1:15 or 1,25 for Adler.
    EXPECT_NE(lineWith("Summe", "8,50"), "") << text;
    EXPECT_NE(lineWith("Summe", "1,25"), "") << text;
    // Adler comes before Berg: the walk goes by name.
    EXPECT_LT(text.find("Adler Bert"), text.find("Berg Anna"));
}

// Both infos of a subject, long together, stay inside the page: the Info
// column goes on in further lines of the booking, on both pages.
TEST_F(JournalPrint, LongInfosWrapInsideTheirColumn) {
    const std::string info1 = "Kundenportal Anmeldung Fehlerliste Abstimmung";
    std::string info2;
    for (int i = 1; i <= 18; ++i) info2 += "Wortteil" + std::to_string(i) + " ";
    subject(1, {{"INFO1", xb::Value(info1)}, {"INFO2", xb::Value(info2)}});
    book(7, ymd(2024, 5, 15), "08:00", "12:00", 1);
    book(7, ymd(2024, 5, 15), "12:30", "17:00", 2);
    openSet();
    struct Case {
        int page;
        // Page 1 is 210 mm wide and page 2 is 297 mm, both with 15 mm kept free at the right.
        double rightMm;  // the page's right margin
    };
    for (Case c : {Case{1, 210 - 15}, Case{2, 297 - 15}}) {
        SCOPED_TRACE(c.page);
        const auto pdfs = print(period(ymd(2024, 5, 15), ymd(2024, 5, 15)), c.page, ".t.", false);
        ASSERT_EQ(pdfs.size(), 1u);
        keepPage(pdfs[0], "journal_wrapped_info" + std::to_string(c.page));
        const std::string html = ll::test::run("pdftotext -bbox '" + pdfs[0] + "' - 2>/dev/null");
        // The groups are left edge, top, right edge and the word itself; only the last three are
        // used. Heights count from the top of the page, so a larger value lies further down.
        std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)"[^>]*>([^<]*)</word>)re");
        std::map<std::string, std::pair<double, double>> seen;  // word: its right edge and top
        for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
            seen[(*it)[4].str()] = {std::stod((*it)[3].str()), std::stod((*it)[2].str())};
        // The tool reports points, 72 to the inch of 25.4 mm: 195 mm is about 552.8 points and 282
        // mm about 799.4. The comparison below allows half a point for rounding.
        const double right = c.rightMm / 25.4 * 72;
        std::vector<std::string> words;
        for (const char* w : {"Kundenportal", "Anmeldung", "Fehlerliste", "Abstimmung"}) words.push_back(w);
        for (int i = 1; i <= 18; ++i) words.push_back("Wortteil" + std::to_string(i));
        for (const std::string& w : words) {
            auto at = seen.find(w);
            ASSERT_NE(at, seen.end()) << w << " missing in:\n" << html;
            EXPECT_LE(at->second.first, right + 0.5) << w << " runs past the margin";
        }
        // The booking after it starts below the last line of the info.
        ASSERT_TRUE(seen.count("Verwaltung"));
        EXPECT_GT(seen["Verwaltung"].second, seen["Wortteil18"].second);
    }
}

TEST_F(JournalPrint, TheSecondPageListsTheSameBookings) {
    book(7, ymd(2024, 5, 15), "08:00", "12:00", 1);
    openSet();
    reports::JournalRun r{};
    const auto pdfs = print(period(ymd(2024, 5, 15), ymd(2024, 5, 15)), 2, ".t.", false, &r);
    EXPECT_EQ(r, reports::JournalRun::Printed);
    ASSERT_EQ(pdfs.size(), 1u);
    keepPage(pdfs[0], "journal_page2");
    const std::string text = pdfText(pdfs[0]);
    EXPECT_NE(text.find("Berg Anna"), std::string::npos) << text;
    EXPECT_NE(text.find("08:00"), std::string::npos) << text;
    // The commercial columns of the booking: cost centre 5 of the subject,
    // its price 90.00 and the value 4 x 90.
    std::string line;
    for (const auto& l : linesOf(text))
        if (l.find("08:00") != std::string::npos && l.find("Projektarbeit") != std::string::npos) line = l;
    ASSERT_FALSE(line.empty()) << text;
    // The blanks around the 5 keep it from matching a digit inside a time or an amount.
    for (const char* v : {" 5 ", "90,00", "360,00"})
        EXPECT_NE(line.find(v), std::string::npos) << v << " in: " << line;
}

// The booking of the 14th tells the two readings apart: swapping the dates would give 1 to 15 May
// and print its 08:00 too. The bare search finds nothing for such a period, as its case "from
// after to" shows.
TEST_F(JournalPrint, AToDateBeforeTheFromDatePrintsTheFromDateOnly) {
    book(7, ymd(2024, 5, 14), "08:00", "09:00", 1);
    book(7, ymd(2024, 5, 15), "10:00", "11:00", 2);
    openSet();
    const auto pdfs = print(period(ymd(2024, 5, 15), ymd(2024, 5, 1)), 1, ".t.", false);
    ASSERT_EQ(pdfs.size(), 1u);
    const std::string text = pdfText(pdfs[0]);
    EXPECT_NE(text.find("10:00"), std::string::npos) << text;
    EXPECT_EQ(text.find("08:00"), std::string::npos) << text;
}

// Field E set to false makes BERT inactive. The same period gives NoData in a run over all
// employees, and his block when the condition names him and the last argument of print() is true.
TEST_F(JournalPrint, AnInactiveEmployeeIsPrintedOnlyWhenPickedAlone) {
    book(8, ymd(2024, 5, 15), "08:00", "09:00", 1);
    put("UD", "BERT", {{"E", xb::Value(false)}});
    openSet();
    reports::JournalRun r{};
    EXPECT_TRUE(print(period(ymd(2024, 5, 15), ymd(2024, 5, 15)), 1, ".t.", false, &r).empty());
    EXPECT_EQ(r, reports::JournalRun::NoData);
    const auto pdfs = print(period(ymd(2024, 5, 15), ymd(2024, 5, 15)), 1, "ID == \"BERT\"", true, &r);
    ASSERT_EQ(pdfs.size(), 1u);
    EXPECT_NE(pdfText(pdfs[0]).find("Adler Bert"), std::string::npos);
}

TEST_F(JournalPrint, AFullPageCarriesItsBookingOnAndTheSumLineFollows) {
    // Enough bookings for a second page; every one printed once, one sum line last.
    for (int i = 0; i < 70; ++i) {
        char s[6], e[6];
        // Six bookings an hour, each five minutes long: the first is 06:00 to 06:05, the last (i =
        // 69) 17:30 to 17:35. The buffers hold exactly five characters and the closing zero.
        std::snprintf(s, sizeof s, "%02d:%02d", 6 + i / 6, (i % 6) * 10);
        std::snprintf(e, sizeof e, "%02d:%02d", 6 + i / 6, (i % 6) * 10 + 5);
        book(7, ymd(2024, 5, 15), s, e, 1);
    }
    openSet();
    const auto pdfs = print(period(ymd(2024, 5, 15), ymd(2024, 5, 15)), 1, ".t.", false);
    ASSERT_EQ(pdfs.size(), 1u);
    const std::string text = pdfText(pdfs[0]);
    size_t count = 0;
    for (size_t p = text.find("Projektarbeit"); p != std::string::npos; p = text.find("Projektarbeit", p + 1)) ++count;
    EXPECT_EQ(count, 70u);
    EXPECT_NE(text.find("Seite 2"), std::string::npos);
    // Searching from the end compares the last sum line with the last booking, so a sum printed
    // before the page break alone would not do.
    EXPECT_GT(text.rfind("Summe"), text.rfind("Projektarbeit"));
    EXPECT_NE(text.find("5:50"), std::string::npos) << "70 x 5 minutes";
}

TEST_F(JournalPrint, NoPrinterShowsOneMessageAndNoNoDataBox) {
    book(7, ymd(2024, 5, 15), "08:00", "09:00", 1);
    openSet();
    ::setenv("PYX_NO_PDF_PRINTER", "1", 1);
    reports::JournalRun r{};
    // Where the system has a printer of its own the case cannot be produced, so the test is
    // skipped and not failed.
    if (ll::llHasDefaultPrinter()) GTEST_SKIP() << "a system printer is installed";
    print(period(ymd(2024, 5, 15), ymd(2024, 5, 15)), 1, ".t.", false, &r);
    EXPECT_EQ(r, reports::JournalRun::NoPrinter);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, xb::cp850ToUtf8(llr("A00TD1")));
}

// The dialog offscreen: opened for all employees by a user with right 41,
// both pages shown, OK previews the journal.
TEST_F(JournalPrint, TheDialogPreviewsTheActivePage) {
    book(7, ymd(2024, 5, 15), "08:00", "12:00", 1);
    dbe::DBCLOSEALL();
    xb::setPublic("vUserZR", xb::Value(rightsOf("ANNA", {{41, '1'}, {51, '3'}, {52, '3'}})));
    Robot robot(pdfDir);
    std::vector<std::string> seen;
    int step = 0;
    QTimer t;
    t.setInterval(30);
    const std::string out = std::string(PYX_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(out);
    // BuchgPtk returns only when the dialog is closed, so the test works from a timer that ticks
    // meanwhile and takes one step per tick.
    QObject::connect(&t, &QTimer::timeout, [&] {
        reports::BUCHUNGSPROTOKOLL* d = reports::shownJournalDialog();
        if (!d) return;
        // While another modal window such as the preview is in front, the tick ends before the
        // step is counted, so no step is lost.
        if (QWidget* m = QApplication::activeModalWidget(); m && m != d->widget()->window()) return;
        switch (step++) {
        case 0:
            seen.push_back(d->Mitarbeiter->caption.str());
            seen.push_back(d->vonDt->editBuffer());
            d->widget()->window()->grab().save(QString::fromStdString(out + "/journal_dialog_page1.png"));
            d->oTPgGrp->activate(d->TPgKommerz);
            break;
        case 1:
            d->widget()->window()->grab().save(QString::fromStdString(out + "/journal_dialog_page2.png"));
            d->vonDt->setData(xb::Value(xb::dtoc(ymd(2024, 5, 15))));
            // The press is queued, not carried out here, so the handler returns and the timer goes
            // on while the dialog works on it.
            gui::PostAppEvent(gui::xbeP_Activate, {}, {}, d->BtnOK);
            break;
        default:
            gui::PostAppEvent(gui::xbeP_Activate, {}, {}, d->BtnCancel);
            t.stop();
        }
    });
    t.start();
    reports::BuchgPtk("", {}, {});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], " " + llr("IC_ALLEMA"));
    EXPECT_EQ(xb::alltrim(seen[1]), xb::dtoc(ymd(2024, 5, 13))) << "the Monday of this week";
    ASSERT_EQ(robot.pdfs.size(), 1u);
    const std::string text = pdfText(robot.pdfs[0]);
    EXPECT_NE(text.find(xb::cp850ToUtf8(llr("BUPKOMMKL"))), std::string::npos) << text;
    EXPECT_NE(text.find("90,00"), std::string::npos) << text;
}

// The value of a booking is its minutes times the rate: 0:23 at 60,00
// is 23,00, not 0,38 hours times 60. Opened from the main menu, page two.
TEST_F(JournalPrint, TheCommercialPageComputesWithTheWholeMinutes) {
    // Gives subject 3 the rate 85. Two minutes at that rate are 2 x 85 / 60 = 2,83, while hours
    // rounded to 0,03 first would give 2,55.
    subject(3, {{"PW1", xb::Value(85)}});
    book(7, ymd(2024, 5, 15), "08:00", "08:23", 2);
    book(7, ymd(2024, 5, 15), "09:00", "09:02", 3);
    dbe::DBCLOSEALL();
    xb::setPublic("vUserZR", xb::Value(rightsOf("ANNA", {{20, '1'}, {41, '1'}, {51, '3'}, {52, '3'}})));
    Robot robot(pdfDir);
    int step = 0;
    QTimer t;
    t.setInterval(30);
    QObject::connect(&t, &QTimer::timeout, [&] {
        reports::BUCHUNGSPROTOKOLL* d = reports::shownJournalDialog();
        if (!d) return;
        if (QWidget* m = QApplication::activeModalWidget(); m && m != d->widget()->window()) return;
        switch (step++) {
        case 0:
            d->oTPgGrp->activate(d->TPgKommerz);
            d->vonDt->setData(xb::Value(xb::dtoc(ymd(2024, 5, 15))));
            gui::PostAppEvent(gui::xbeP_Activate, {}, {}, d->BtnOK);
            break;
        default:
            gui::PostAppEvent(gui::xbeP_Activate, {}, {}, d->BtnCancel);
            t.stop();
        }
    });
    t.start();
    ASSERT_TRUE(runMenuEntry(llr("ZE02MP07_I")));
    // Needed when the dialog never reached its last step; the handler uses variables of this test.
    t.stop();
    ASSERT_EQ(robot.pdfs.size(), 1u);
    keepPage(robot.pdfs[0], "journal_whole_minutes");
    const std::string text = pdfText(robot.pdfs[0]);
    auto line = [&](const char* start, const char* subject) {
        for (const auto& l : linesOf(text))
            if (l.find(start) != std::string::npos && l.find(subject) != std::string::npos) return l;
        return std::string();
    };
    struct Case {
        const char* start;
        const char* subject;
        const char* rate;
        const char* value;  // minutes / 60 x the subject's rate, rounded once
    };
    for (const Case& c : {Case{"08:00", "Verwaltung", "60,00", "23,00"}, Case{"09:00", "Schulung", "85,00", "2,83"}}) {
        const std::string l = line(c.start, c.subject);
        ASSERT_FALSE(l.empty()) << c.start << " in:\n" << text;
        for (const char* v : {c.rate, c.value}) EXPECT_NE(l.find(v), std::string::npos) << v << " in: " << l;
    }
}

// The commercial page in the English program: its headings, its sum line
// and its page footer in English.
TEST_F(JournalPrint, InEnglishTheCommercialPageSpeaksEnglish) {
    book(7, ymd(2024, 5, 15), "08:00", "12:00", 1);
    book(7, ymd(2024, 5, 15), "12:30", "13:00", 2);
    openSet();
    const std::string was = c_LangDll;
    c_LangDll = "ZELng_EN.DLL";
    ASSERT_TRUE(LangDllLoad());
    const auto pdfs = print(period(ymd(2024, 5, 15), ymd(2024, 5, 15)), 2, ".t.", false);
    // The language is set back before the first check of the result, so a failing check cannot
    // leave the later tests in English.
    c_LangDll = was;
    LangDllLoad();
    ASSERT_EQ(pdfs.size(), 1u);
    keepPage(pdfs[0], "journal_page2_en");
    const std::string text = pdfText(pdfs[0]);
    for (const char* en : {"Page 1", "Break", "Cost rate", "Total Berg Anna", "Day"})
        EXPECT_NE(text.find(en), std::string::npos) << en << " in:\n" << text;
    for (const char* de : {"Seite", "Pause", "Kostensatz", "Summe", "Tag"})
        EXPECT_EQ(text.find(de), std::string::npos) << de << " in:\n" << text;
}

// The keys as the dialog's handler has them: Enter typed in a field previews
// the journal, Esc then closes the dialog.
TEST_F(JournalPrint, EnterInAFieldPreviewsAndEscClosesTheDialog) {
    book(7, ymd(2024, 5, 15), "08:00", "12:00", 1);
    dbe::DBCLOSEALL();
    xb::setPublic("vUserZR", xb::Value(rightsOf("ANNA", {{41, '1'}})));
    Robot robot(pdfDir);
    int step = 0;
    bool escTyped = false;
    QTimer t;
    t.setInterval(30);
    QObject::connect(&t, &QTimer::timeout, [&] {
        reports::BUCHUNGSPROTOKOLL* d = reports::shownJournalDialog();
        if (!d) return;
        if (QWidget* m = QApplication::activeModalWidget(); m && m != d->widget()->window()) return;
        QWidget* f = QApplication::focusWidget();
        switch (step++) {
        case 0:
            d->vonDt->setData(xb::Value(xb::dtoc(ymd(2024, 5, 15))));
            gui::SetAppFocus(d->vonDt);
            break;
        case 1:
            // The field got the focus one tick earlier, so the key reaches it through the normal
            // event handling.
            if (f) QTest::keyClick(f, Qt::Key_Return);
            break;
        case 2:
            break;
        case 3:
            if (f) QTest::keyClick(f, Qt::Key_Escape);
            escTyped = f != nullptr;
            break;
        default:
            // Esc left the dialog open: Cancel ends the test's wait.
            if (step > 100) {
                gui::PostAppEvent(gui::xbeP_Activate, {}, {}, d->BtnCancel);
                t.stop();
            }
        }
    });
    t.start();
    reports::BuchgPtk("", {}, {});
    t.stop();
    EXPECT_TRUE(escTyped);
    EXPECT_LE(step, 100) << "Esc closes the dialog";
    ASSERT_EQ(robot.pdfs.size(), 1u) << "Enter previews the journal";
    const std::string text = pdfText(robot.pdfs[0]);
    EXPECT_NE(text.find("08:00"), std::string::npos) << text;
}

TEST_F(JournalPrint, AnotherWindowsCloseLeavesTheDialogOpen) {
    dbe::DBCLOSEALL();
    // The dialog is passed as a way to look it up, since it exists only after the second function
    // has opened it.
    expectOnlyItsOwnCloseEndsIt(reports::shownJournalDialog, [] { reports::BuchgPtk("", {}, {}); });
}

}  // namespace
}  // namespace pyx::test

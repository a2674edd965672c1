// Week and month reports printed through the report generator's real
// preview on Qt's offscreen platform, saved as PDF and read with pdftotext.
#include <fstream>
#include <regex>

#include "reports_env.h"

#include "app/entries.h"
#include "common/texts.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "print/copies.h"
#include "print/filestore.h"
#include "reports/monthwin.h"
#include "reports/printdlg.h"
#include "reports/printjobs.h"
#include "reports/weekwin.h"
#include "support/printing.h"
#include "support/report_env.h"
#include "support/robot.h"
#include "tables/dirs.h"
#include "tables/evaluation.h"
#include "tables/store.h"

namespace pyx {
namespace {

using test::ymd;

// Prints week and month reports for prepared bookings, saves the preview as PDF and checks the
// text read back from it. A test books its data, opens the table set with openSet, and prints
// either through the fixture's print, by a direct call with balances, or through the choice dialog
// and the windows. A test::Robot answers the dialogs and gathers PDFs, boxes and button captions,
// so it has to exist before the call that opens them. The program's global settings are shared by
// all of this, which is why tests that change the language or workstation put them back.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The user directory equals the data directory here, so a project file fetched for printing lands
// beside the tables. Supervisor starts as true; tests about rights turn it off.
class ReportPrint : public test::ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        c_UsrP = dir;
        pdfDir = dir + "pdf/";
        std::filesystem::create_directory(pdfDir);
        test::printWithShippedReports();
        // Off means that a month prints its own days only; the subtotal test switches it on for
        // whole weeks.
        xb::declarePublic("xz_MoBrGWo", xb::Value(false));
        xb::declarePublic("Supervisor", xb::Value(true));
    }
    void TearDown() override {
        // The reports directory and the environment variable belong to the whole process.
        // Resetting them here also covers a test that stopped at a failed ASSERT.
        ll::llSetReportsDir({});
        ::unsetenv("PYX_NO_PDF_PRINTER");
        ReportsTest::TearDown();
    }
    // Prints as the print dialog would, for the employee the user area stands on
    // (single) or for everyone the selection holds; the PDFs of the previews.
    std::vector<std::string> print(int kind, xb::Date datum, bool single, const std::string& sel = {},
                                   bool* result = nullptr) {
        // Must be in place before the print starts, since it handles the preview that opens during
        // the call.
        test::Robot robot(pdfDir);
        // Holds the values that declarePrintValues sets up for this one print; they go with the
        // scope.
        xb::PrivateScope scope;
        reports::declarePrintValues(kind, set.UD);
        const std::string id = dbe::workspace().area(set.UD).get("ID").str();
        // Without a selection the ID of the current user record is put into a filter in single
        // quotes, which suits the plain IDs used through this helper.
        const bool r = reports::WMBDRUCKEN(nullptr, kind, set, sel.empty() ? "ID == '" + id + "'" : sel, datum,
                                           single);
        if (result) *result = r;
        // The robot ends with this function, so its boxes are copied into the fixture for the test
        // to read.
        boxes = robot.boxes;
        return robot.pdfs;
    }
    std::string pdfDir;
    std::vector<test::Robot::Box> boxes;
};

// A selection the evaluator refuses, when compiled or on the first
// employee: nothing printed, one box, no end of the program.
TEST_F(ReportPrint, ASelectionThatFailsPrintsNothingAndSaysSoOnce) {
    bookSampleWeek();
    openSet();
    // The first expression breaks off after the operator and cannot be compiled; the second is
    // well formed but calls a function that does not exist.
    for (const char* sel : {"ID == ", "NOSUCHFN(ID)"}) {
        SCOPED_TRACE(sel);
        // Starts as true so that the false checked below must come from the print itself.
        bool result = true;
        const auto pdfs = print(reports::KIND_WEEK, ymd(2024, 5, 13), false, sel, &result);
        EXPECT_FALSE(result);
        EXPECT_TRUE(pdfs.empty());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, xb::cp850ToUtf8(llr("IC_ERROR")));
    }
}

// A project the layer cannot read: its message, and no word of a cancel.
TEST_F(ReportPrint, AStartThatFailsShowsTheLayersMessageNotACancel) {
    bookSampleWeek();
    openSet();
    print(reports::KIND_WEEK, ymd(2024, 5, 13), true);  // puts the default project in place
    boxes.clear();
    ASSERT_TRUE(std::filesystem::exists(c_UsrP + "WOB.LST"));
    // Replaces the valid project with plain text. The file exists, so the print takes it instead
    // of fetching the default again.
    std::ofstream(c_UsrP + "WOB.LST", std::ios::trunc) << "kein Projekt\n";
    bool result = true;
    const auto pdfs = print(reports::KIND_WEEK, ymd(2024, 5, 13), true, {}, &result);
    EXPECT_FALSE(result);
    EXPECT_TRUE(pdfs.empty());
    std::string seen;
    // All boxes joined into one text, so a failure shows what appeared.
    for (const auto& b : boxes) seen += b.title + ": " + b.text + "\n";
    ASSERT_EQ(boxes.size(), 1u) << seen;
    EXPECT_NE(boxes[0].text.find("nicht lesbar"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("abgebrochen"), std::string::npos) << seen;
}

// Checks the printed week against the sample bookings: column heads, time account, single days and
// the closing line.
TEST_F(ReportPrint, WeekOfOneEmployee) {
    bookSampleWeek();
    openSet();
    const auto pdfs = print(reports::KIND_WEEK, ymd(2024, 5, 13), true);
    ASSERT_EQ(pdfs.size(), 1u);
    const std::string text = ll::test::pdfText(pdfs[0]);
    const auto lines = ll::test::reportLines(pdfs[0]);
    // Seven day lines and the closing line; index 0 is Monday the 13th, index 3 Thursday the 16th,
    // index 7 the sum.
    ASSERT_EQ(lines.size(), 8u) << text;
    EXPECT_NE(text.find("20/2024"), std::string::npos) << text;
    EXPECT_NE(text.find("Berg Anna, " + xb::dtoc(ymd(1980, 2, 29))), std::string::npos) << text;
    EXPECT_NE(text.find("Zeitkonto 12:30 (" + xb::dtoc(ymd(2024, 4, 30)) + ")"), std::string::npos) << text;
    EXPECT_NE(text.find("Produktiv"), std::string::npos) << "column heads: " << text;
    EXPECT_NE(lines[0].find("08:00 - 17:00"), std::string::npos) << lines[0];
    // The span 08:00 to 17:00 is nine hours, the worked time 8:30, printed in decimals as 8,50.
    EXPECT_NE(lines[0].find("8,50"), std::string::npos) << lines[0];
    EXPECT_NE(lines[3].find("Urlaub"), std::string::npos) << lines[3];
    EXPECT_NE(lines[7].find("20:15"), std::string::npos) << lines[7];
    EXPECT_NE(lines[7].find("20,25"), std::string::npos) << lines[7];
    // The difference to the target: 20:15 worked against 40:00 gives -19:45. The same sum in
    // decimals is 20,25.
    EXPECT_NE(lines[7].find("-19:45"), std::string::npos) << lines[7];
    EXPECT_TRUE(std::filesystem::exists(c_UsrP + "WOB.LST")) << "the default project was put in place";
}

// In the English program the shipped week project prints its fixed words in
// English; a project the user keeps in his directory prints what it says.
TEST_F(ReportPrint, TheWeeksFixedWordsComeInTheProgramsLanguage) {
    bookSampleWeek();
    openSet();
    // The language is global to the program, so the old name is kept to load it again after the
    // prints.
    const std::string was = c_LangDll;
    c_LangDll = "ZELng_EN.DLL";
    ASSERT_TRUE(LangDllLoad());
    auto pdfs = print(reports::KIND_WEEK, ymd(2024, 5, 13), true);
    ASSERT_EQ(pdfs.size(), 1u);
    std::string text = ll::test::pdfText(pdfs[0]);
    if (const char* dir = std::getenv("PYX_REPORT_SHOTS"); dir && *dir)
        std::filesystem::copy_file(pdfs[0], std::string(dir) + "/week_report_en.pdf",
                                   std::filesystem::copy_options::overwrite_existing);
    // Both lists are needed: the English words must be there and the German ones gone, or a half
    // translated page would pass.
    for (const char* en : {"Total", "to target -19:45", "Page 1", "Time account 12:30"})
        EXPECT_NE(text.find(en), std::string::npos) << en << " in:\n" << text;
    for (const char* de : {"Gesamt", "zum Soll", "Seite", "Zeitkonto"})
        EXPECT_EQ(text.find(de), std::string::npos) << de << " in:\n" << text;
    // A stored project keeps its own words.
    std::string project = slurp(c_UsrP + "WOB.LST");
    // The project asks for this word by a text key when it prints. Replacing the call by a literal
    // makes the word independent of the language.
    const std::string call = "llr(\"LST_ZUMSOLL\")";
    ASSERT_NE(project.find(call), std::string::npos);
    project.replace(project.find(call), call.size(), "\"Abstand zum Soll\"");
    std::ofstream(c_UsrP + "WOB.LST", std::ios::binary) << project;
    // The file in the user directory is now the changed one and is used as it stands.
    pdfs = print(reports::KIND_WEEK, ymd(2024, 5, 13), true);
    // The language goes back before the checks, because a failed ASSERT leaves the test at once.
    c_LangDll = was;
    LangDllLoad();
    ASSERT_EQ(pdfs.size(), 1u);
    text = ll::test::pdfText(pdfs[0]);
    EXPECT_NE(text.find("Abstand zum Soll -19:45"), std::string::npos) << text;
    // Only one call was replaced, so the other words still follow the language.
    EXPECT_NE(text.find("Page 1"), std::string::npos) << text;
}

// What the week's paper says carries its label: the span column is headed
// as such, the closing line names the difference to the target, and a time
// account without its date prints without an empty date.
TEST_F(ReportPrint, TheWeeksFiguresCarryTheirLabels) {
    bookSampleWeek();
    dbe::DBSELECTAREA("UD");
    onUser("ANNA");
    // A shared record must be locked before its fields are written; commit and unlock follow
    // before the report set is opened.
    ASSERT_TRUE(dbe::RLOCK());
    // Clears the date of the time account and leaves its value of 12:30.
    dbe::fieldPut("ZASTDSTT", xb::Value(xb::Date{}));
    dbe::DBCOMMIT();
    dbe::DBUNLOCK();
    openSet();
    const auto pdfs = print(reports::KIND_WEEK, ymd(2024, 5, 13), true);
    ASSERT_EQ(pdfs.size(), 1u);
    const std::string text = ll::test::pdfText(pdfs[0]);
    const auto lines = ll::test::reportLines(pdfs[0]);
    ASSERT_EQ(lines.size(), 8u) << text;
    EXPECT_NE(text.find(llr("WOBEKOMMVN_I")), std::string::npos) << text;
    EXPECT_NE(text.find("Zeitkonto 12:30"), std::string::npos) << text;
    // The bracket appears only together with a date, so its absence shows that the whole date part
    // was dropped.
    EXPECT_EQ(text.find("Zeitkonto 12:30 ("), std::string::npos) << "no empty date: " << text;
    EXPECT_NE(lines[7].find("Gesamt"), std::string::npos) << lines[7];
    EXPECT_NE(lines[7].find("zum Soll -19:45"), std::string::npos) << lines[7];
}

// A month whose balances have no title prints no balance heading.
TEST_F(ReportPrint, AMonthWithoutTitledBalancesPrintsNoBalanceHeading) {
    book(7, ymd(2024, 8, 5), "08:00", "16:00", test::kProductive);
    openSet();
    // Four balances, title first and wage types second. Two have wage types but no title, so the
    // missing title alone must suppress the heading.
    reports::Balances bal = std::vector<reports::Balance>{{"", "100", ""}, {"", "110", ""}, {"", "", ""}, {"", "", ""}};
    test::Robot robot(pdfDir);
    {
        xb::PrivateScope scope;
        reports::declarePrintValues(reports::KIND_MONTH, set.UD);
        // Called directly rather than through print, because that helper passes no balances.
        reports::WMBDRUCKEN(nullptr, reports::KIND_MONTH, set, "ID == 'ANNA'", ymd(2024, 8, 1), true, &bal);
    }
    ASSERT_EQ(robot.pdfs.size(), 1u);
    const std::string text = ll::test::pdfText(robot.pdfs[0]);
    // The time account does not depend on the balances and must still be in the header.
    EXPECT_NE(text.find("Zeitkonto 12:30 (" + xb::dtoc(ymd(2024, 4, 30)) + ")"), std::string::npos) << text;
    EXPECT_EQ(text.find(llr("MOBSALDEN")), std::string::npos) << text;
}

// 1 August 2024 is a Thursday, so the month starts and ends within a week and both short weeks
// need a subtotal.
TEST_F(ReportPrint, MonthSubtotalsAfterEachSunday) {
    book(7, ymd(2024, 8, 5), "08:00", "16:00", test::kProductive);
    book(7, ymd(2024, 8, 6), "08:00", "15:30", test::kProductive);
    book(7, ymd(2024, 8, 7), "08:00", "14:15", test::kUnproductive);
    book(7, ymd(2024, 8, 14), "08:00", "09:00", test::kProductive);
    openSet();
    auto pdfs = print(reports::KIND_MONTH, ymd(2024, 8, 1), true);
    ASSERT_EQ(pdfs.size(), 1u);
    auto lines = ll::test::reportLines(pdfs[0]);
    // 31 days, five subtotals (after the 4th, 11th, 18th, 25th and 31st) and the total make 37
    // lines.
    ASSERT_EQ(lines.size(), 37u) << ll::test::pdfText(pdfs[0]);
    // 1-4 August, the subtotal, then the week of 5 August and its subtotal.
    EXPECT_NE(lines[4].find("Wochensumme"), std::string::npos) << lines[4];
    EXPECT_NE(lines[12].find("Wochensumme"), std::string::npos) << lines[12];
    // 8:00 + 7:30 + 6:15 = 21:45. The unproductive booking of the 7th counts towards the sum as
    // well.
    EXPECT_NE(lines[12].find("21:45"), std::string::npos) << lines[12];
    EXPECT_NE(lines[12].find("21,75"), std::string::npos) << lines[12];
    // Index 13 is Monday the 12th; the running sum must not carry over the week before.
    EXPECT_NE(lines[13].find(" 0,00"), std::string::npos) << "the next day starts from nothing: " << lines[13];
    EXPECT_NE(lines[35].find("Wochensumme"), std::string::npos) << "after Saturday 31: " << lines[35];
    // The total adds the hour of the 14th: 21:45 + 1:00 = 22:45. The subtotals themselves are not
    // added in again.
    EXPECT_NE(lines[36].find("22:45"), std::string::npos) << lines[36];

    xb::setVariable("xz_MoBrGWo", xb::Value(true));
    pdfs = print(reports::KIND_MONTH, ymd(2024, 8, 1), true);
    ASSERT_EQ(pdfs.size(), 1u);
    // 49 lines are what six full weeks give: 42 days, six subtotals and the total.
    EXPECT_EQ(ll::test::reportLines(pdfs[0]).size(), 49u) << ll::test::pdfText(pdfs[0]);
}

TEST_F(ReportPrint, MonthOfEveryEmployeeTheUserMaySee) {
    // Anna sees the employees of her own employer only.
    xb::setPublic("Supervisor", xb::Value(false));
    // The rights are written for ANNA as the current user, and z_UsrDGNr below gives her employer
    // as 1.
    xb::setPublic("vUserZR", xb::Value(test::rightsOf("ANNA", {{41, '3'}})));
    xb::declarePublic("z_UsrDGNr", xb::Value(1.0));
    addUser("DORA", 10, "Dora", "Dahl");
    addUser("EMIL", 11, "Emil", "Ernst");
    // Writes one field of one employee. It selects UD and moves to the record first, so the calls
    // may come in any order.
    auto put = [&](const std::string& id, const char* field, const xb::Value& v) {
        dbe::DBSELECTAREA("UD");
        onUser(id);
        ASSERT_TRUE(dbe::RLOCK());
        dbe::fieldPut(field, v);
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
    };
    for (const char* id : {"ANNA", "BERT", "CARL", "DORA"}) put(id, "DGNR", xb::Value(1.0));
    // Each of the three left out fails on one point alone: EMIL has another employer, CARL has E
    // set to false, and DORA gets no booking.
    put("EMIL", "DGNR", xb::Value(2.0));
    put("CARL", "E", xb::Value(false));
    // EMIL and CARL do have bookings, so their absence from the paper cannot come from missing
    // data.
    for (double nr : {7.0, 8.0, 9.0, 11.0}) book(nr, ymd(2024, 5, 6), "08:00", "12:00", test::kProductive);
    openSet();
    bool result = false;
    // The selection .T. accepts everyone, so whatever narrows the list must come from the print
    // itself.
    const auto pdfs = print(reports::KIND_MONTH_ALL, ymd(2024, 5, 1), false, ".T.", &result);
    EXPECT_TRUE(result);
    ASSERT_EQ(pdfs.size(), 1u);
    const std::string text = ll::test::pdfText(pdfs[0]);
    const auto bert = text.find("Adler Bert"), anna = text.find("Berg Anna");
    ASSERT_NE(bert, std::string::npos) << text;
    ASSERT_NE(anna, std::string::npos) << text;
    // Adler stands before Berg although Anna has the lower number, 7 against 8.
    EXPECT_LT(bert, anna) << "surname order";
    for (const char* absent : {"Zorn", "Dahl", "Ernst"}) EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    // Two employees on two pages: each month starts on a page of its own.
    EXPECT_EQ(ll::test::pdfPages(pdfs[0]), 2);
}

// Runs the choice dialog for each kind of report with and without Supervisor, and checks the
// buttons offered, who is printed and that the current employee stays selected.
TEST_F(ReportPrint, DialogButtonsByRightsAndTheEmployeeShownStays) {
    xb::setPublic("Supervisor", xb::Value(false));
    xb::setPublic("vUserZR", xb::Value(test::rightsOf("ANNA", {{41, '3'}, {48, '1'}})));
    // An id that is no plain literal still selects its own employee only.
    addUser("O'KE", 12, "Otto", "Kern");
    for (double nr : {7.0, 8.0, 12.0}) book(nr, ymd(2024, 5, 6), "08:00", "12:00", test::kProductive);
    openSet("O'KE");
    // The record the set stands on; a print for everyone walks through the table and has to come
    // back to it.
    const int64_t shown = dbe::workspace().area(set.UD).recNo();
    struct Case {
        int kind;
        bool supervisor;
        std::vector<std::string> buttons;
        std::vector<std::string> printed, absent;
    };
    // Supervisor adds the design button, and the print for everyone adds the choice of employees.
    // The design button stays last in either case.
    const std::vector<Case> cases = {
        {reports::KIND_WEEK, false, {"Drucken", "Abbruch"}, {"Kern Otto"}, {"Berg", "Adler"}},
        {reports::KIND_MONTH, true, {"Drucken", "Abbruch", "Gestalten"}, {"Kern Otto"}, {"Berg", "Adler"}},
        {reports::KIND_MONTH_ALL, false, {"Drucken", "Abbruch", "Mitarbeiterwahl"}, {"Adler", "Berg", "Kern"}, {}},
        {reports::KIND_MONTH_ALL, true, {"Drucken", "Abbruch", "Mitarbeiterwahl", "Gestalten"}, {"Adler"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        xb::setPublic("Supervisor", xb::Value(c.supervisor));
        test::Robot robot(pdfDir);
        // Answers count from 1 in the order of the buttons, so this presses the print button.
        robot.answers = {1};
        // The week takes its Monday, the months their first day.
        reports::WMBerDruDlg(nullptr, c.kind, c.kind == 1 ? ymd(2024, 5, 6) : ymd(2024, 5, 1), set);
        ASSERT_EQ(robot.choices.size(), 1u);
        EXPECT_EQ(robot.choices[0], c.buttons);
        ASSERT_EQ(robot.pdfs.size(), 1u);
        const std::string text = ll::test::pdfText(robot.pdfs[0]);
        for (const auto& s : c.printed) EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
        for (const auto& s : c.absent) EXPECT_EQ(text.find(s), std::string::npos) << s << "\n" << text;
        // The dialog must leave the user area on the same employee, or the window behind it would
        // show someone else.
        EXPECT_EQ(dbe::workspace().area(set.UD).recNo(), shown);
    }
}

// The choice window as the user meets it, over the week and the month
// window: the report's name as its title, every part inside the window,
// every caption whole on its button, and Cancel prints nothing. Grabbed
// with the other report shots.
TEST_F(ReportPrint, ChoiceWindowOverTheReportWindowsIsWholeAndCancelPrintsNothing) {
    bookSampleWeek();
    // The windows open their own tables, so the areas used for booking are closed first.
    dbe::DBCLOSEALL();
    clock.day = ymd(2024, 5, 15);
    xb::declarePublic("u_WoB_Pos", xb::Value::array({xb::Value(), xb::Value()}));
    xb::declarePublic("u_MoB_Pos", xb::Value::array({xb::Value(), xb::Value()}));
    struct Case {
        const char* shot;
        std::string title;
        std::function<gui::XbpDialog*()> open;
        // Takes the common base type, so one loop serves both windows; the cast back fits because
        // open made that very type.
        std::function<void(gui::XbpDialog*)> ctrlP;
        std::string who, when;
    };
    const std::vector<Case> cases = {
        {"print_choice_week", "Wochenbericht", [] { return reports::WochenBer("ANNA"); },
         [](gui::XbpDialog* w) { reports::WoB_TA(static_cast<reports::WOCHENBERICHT*>(w), gui::xbeK_CTRL_P); },
         "Anna Berg", "13.05.24 - 19.05.24"},
        {"print_choice_month", "Monatsbericht", [] { return reports::MonatsBer("ANNA"); },
         [](gui::XbpDialog* w) { reports::MoB_TA(static_cast<reports::MONATSBERICHT*>(w), gui::xbeK_CTRL_P); },
         "Anna Berg", "Mai 2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        gui::XbpDialog* win = c.open();
        ASSERT_NE(win, nullptr);
        test::Robot robot(pdfDir);
        std::vector<std::string> captions;
        std::string title, text;
        // Runs while the box is open and receives its buttons. What it finds goes into the
        // variables outside, which are checked once the box is gone.
        setSicherHook([&](const std::vector<gui::XbpPushButton*>& bs) {
            if (bs.empty()) return;
            // Lets pending layout and paint events run first, as sizes and places are measured
            // next.
            gui::test::processQtEvents();
            // The hook gets no handle to the box itself, so it is reached from the first button.
            QWidget* box = bs[0]->widget()->window();
            title = box->windowTitle().toStdString();
            for (QWidget* part : box->findChildren<QWidget*>())
                if (auto* st = dynamic_cast<gui::XbpStatic*>(gui::XbpWindow::fromWidget(part));
                    st && part->isVisible() && st->caption.isText())
                    text += xb::cp850ToUtf8(st->caption.str()) + "|";
            for (QWidget* part : box->findChildren<QWidget*>()) {
                if (!part->isVisible()) continue;
                // Each part's place is taken relative to the box, since parts may be nested in
                // other parts.
                const QRect r(part->mapTo(box, QPoint(0, 0)), part->size());
                EXPECT_TRUE(box->rect().contains(r)) << part->metaObject()->className() << " at " << r.x() << ","
                                                     << r.y() << " outside " << box->width() << "x" << box->height();
            }
            for (gui::XbpPushButton* b : bs) {
                auto* q = static_cast<QPushButton*>(b->widget());
                // The ampersand marks the shortcut key and is not drawn, so it must not count
                // towards the width.
                const QString text = q->text().remove('&');
                captions.push_back(text.toStdString());
                // Eight pixels are left over for the button's edges; less room would cut the
                // caption.
                EXPECT_LE(q->fontMetrics().horizontalAdvance(text) + 8, q->width()) << "clipped: " << captions.back();
            }
            if (const char* dir = std::getenv("PYX_REPORT_SHOTS"); dir && *dir)
                box->grab().save(QString::fromStdString(std::string(dir) + "/" + c.shot + ".png"));
            // Presses the second button, Abbruch. The event is queued, so the hook ends before the
            // box reacts to it.
            if (bs.size() > 1) gui::PostAppEvent(gui::xbeP_Activate, {}, {}, bs[1]);
        });
        c.ctrlP(win);
        // Title and texts stay empty if the box did not open, so these checks also prove that it
        // did.
        EXPECT_EQ(title, c.title);
        // The box says whose report of which week or month it prints.
        EXPECT_NE(text.find(c.when), std::string::npos) << text;
        EXPECT_NE(text.find(c.who), std::string::npos) << text;
        EXPECT_EQ(captions, (std::vector<std::string>{"Drucken", "Abbruch", "Gestalten"}));
        EXPECT_TRUE(robot.pdfs.empty());
        // A missing PDF alone would not show that no preview opened, so the list of windows is
        // searched too.
        EXPECT_EQ(std::find(robot.windows.begin(), robot.windows.end(), "llPreview"), robot.windows.end());
        win->close(xb::Value(), xb::Value(), win);
        gui::test::discard();
    }
}

// Leaves the choice for the designer first and prints from the choice that follows.
TEST_F(ReportPrint, DesignThenPrint) {
    book(7, ymd(2024, 5, 6), "08:00", "12:00", test::kProductive);
    openSet();
    test::Robot robot(pdfDir);
    // The third button is the design, the first the print; each answer serves one showing of the
    // choice.
    robot.answers = {3, 1};
    reports::WMBerDruDlg(nullptr, reports::KIND_WEEK, ymd(2024, 5, 6), set);
    EXPECT_EQ(robot.choices.size(), 2u) << "the choice comes back after the designer";
    EXPECT_NE(std::find(robot.windows.begin(), robot.windows.end(), "llDesigner"), robot.windows.end());
    ASSERT_EQ(robot.pdfs.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(c_UsrP + "WOB.LST"));
}

// A workstation whose user directory is not the data directory keeps its
// projects in the store; a design goes there only when the designer saved
// it, so a design closed without saving changes nothing for anyone.
TEST_F(ReportPrint, ADesignReachesTheStoreOnlyWhenSaved) {
    const std::string usr = dir + "usr/", noDefaults = dir + "nodefaults/";
    std::filesystem::create_directory(usr);
    std::filesystem::create_directory(noDefaults);
    // User and data directory now differ, which is the condition for keeping projects in the
    // store.
    c_UsrP = usr;
    const std::string hostBefore = c_HwID;
    // The store notes versions per workstation, so this one needs a name that can be recognised in
    // the rows.
    c_HwID = "WS1";
    book(7, ymd(2024, 5, 6), "08:00", "12:00", test::kProductive);
    std::string stored = slurp(std::string(PYX_SOURCE_DIR) + "/resources/reports/WOB.LST");
    const std::string tag = "LastModified=17.05.2024, 08:00:00";
    ASSERT_NE(stored.find(tag), std::string::npos);
    // Another date makes this copy differ from the shipped project and match version
    // 20200201100000, under which it is saved below.
    stored.replace(stored.find(tag), tag.size(), "LastModified=01.02.2020, 10:00:00");
    // IN rows as "id=version:content", VC rows as "host|id|version".
    auto store = [&] {
        std::vector<std::string> rows;
        auto trim = [](std::string v) {
            while (!v.empty() && v.back() == ' ') v.pop_back();
            return v;
        };
        // Reading opens areas of its own, so the caller's selection is noted here and put back at
        // the end.
        const int before = dbe::SELECT();
        // Opened shared and read only, so looking at the store cannot change it.
        dbe::DBUSEAREA(true, "", dir + "QVI.DBF", "INCHK", true, true);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            if (!dbe::Deleted())
                rows.push_back(trim(dbe::fieldGet("IID").str()) + "=" + trim(dbe::fieldGet("IVersion").str()) + ":" +
                               dbe::fieldGet("IInhalt").str());
        dbe::DBCLOSEAREA();
        dbe::DBUSEAREA(true, "", dir + "QVV.DBF", "VCCHK", true, true);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
            if (!dbe::Deleted())
                rows.push_back(trim(dbe::fieldGet("ArbPlatz").str()) + "|" + trim(dbe::fieldGet("IID").str()) + "|" +
                               trim(dbe::fieldGet("IVersion").str()));
        dbe::DBCLOSEAREA();
        dbe::DBSELECTAREA(before);
        return rows;
    };
    struct Case {
        const char* name;
        int kind;
        // Whether the store holds the project, whether a default is shipped, and whether the
        // designer saves.
        bool inStore, shipped, save;
    };
    const std::vector<Case> cases = {
        {"stored, closed unsaved", reports::KIND_WEEK, true, true, false},
        {"only the shipped default, closed unsaved", reports::KIND_MONTH, false, true, false},
        {"nothing at all, closed unsaved", reports::KIND_WEEK, false, false, false},
        {"stored, saved", reports::KIND_MONTH, true, true, true},
        {"nothing at all, saved", reports::KIND_WEEK, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = reports::projectFile(c.kind), path = usr + file;
        // The files can be replaced only once no area has them open, and the loop leaves areas
        // behind from the case before.
        dbe::DBCLOSEALL();
        std::filesystem::remove(path);
        // Removes everything that belongs to the two tables, whatever the extension, so each case
        // starts from an empty store.
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            const std::string n = e.path().filename().string();
            if (n.starts_with("QVI.") || n.starts_with("QVV.")) std::filesystem::remove(e.path());
        }
        // TOR_CREATED confirms that the table is really new and holds no rows of the case before.
        ASSERT_EQ(IN_USE(true, {.lCreate = true}), TOR_CREATED);
        IN_USE(false);
        ASSERT_EQ(VC_USE(true, {.lCreate = true}), TOR_CREATED);
        VC_USE(false);
        if (c.inStore) {
            // Both parts are needed for a known project: its content with the version, and the
            // note that WS1 has that version.
            ASSERT_TRUE(IN_SAVE(file, stored, "", "20200201100000"));
            ASSERT_TRUE(VC_SAVE(file, "WS1", "20200201100000"));
        }
        // Without a shipped project the search is pointed at an empty directory.
        ll::llSetReportsDir(c.shipped ? test::shippedReportsDir() : noDefaults);
        // Taken before the dialog runs; a design closed without saving must leave exactly these
        // rows.
        const auto before = store();
        openSet();
        {
            test::Robot robot(pdfDir);
            robot.saveDesign = c.save;
            robot.answers = {3, 2};  // design, then cancel the choice
            reports::WMBerDruDlg(nullptr, c.kind, c.kind == reports::KIND_WEEK ? ymd(2024, 5, 6) : ymd(2024, 5, 1),
                                 set);
            EXPECT_EQ(std::count(robot.windows.begin(), robot.windows.end(), "llDesigner"), 1);
            EXPECT_TRUE(robot.boxes.empty()) << robot.boxes[0].text;
        }
        // Closes the set by hand because the next round opens another one, and empties the handle
        // so it is not used again.
        reports::WoBe_close(set);
        set = {};
        if (!c.save) {
            EXPECT_EQ(store(), before);
            // The stored copy was fetched for the designer, and it must be the store's text and
            // not the shipped one.
            if (c.inStore) EXPECT_EQ(slurp(path), stored) << "the store's copy, fetched";
            if (!c.inStore && !c.shipped) EXPECT_FALSE(std::filesystem::exists(path)) << "no project was written";
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(path));
        const std::string designed = slurp(path);
        // Saving must have changed the project, or the comparison with the store would prove
        // nothing.
        EXPECT_NE(designed, stored);
        const std::string version = LLVERSION(designed);
        // Exactly one content row and one workstation row: a project that was stored before is
        // replaced and not added a second time.
        EXPECT_EQ(store(), (std::vector<std::string>{file + "=" + version + ":" + designed,
                                                     "WS1|" + file + "|" + version}));
    }
    // The workstation name is global, so later tests get the old one back.
    c_HwID = hostBefore;
}

// Checks how balances are worked out from the wage types and which of them reach the header.
TEST_F(ReportPrint, MonthBalancesInTheHeader) {
    int area = 0;
    ASSERT_GT(LB_USE(true, {.cBase = "LBD2408", .lCreate = true, .nArea = &area, .cAlias = "LBS"}), 0);
    // Two wage types of employee 7 for August 2024: 4:00 on 100 and 1:15 on 110.
    for (auto [la, d] : {std::pair{100.0, "4:00"}, std::pair{110.0, "1:15"}}) {
        dbe::DBAPPEND();
        dbe::fieldPut("IMN", xb::Value(7.0));
        dbe::fieldPut("LA", xb::Value(la));
        dbe::fieldPut("DAUER", xb::Value(d));
    }
    dbe::DBCOMMIT();
    LB_USE(false, {.nArea = area});
    book(7, ymd(2024, 8, 5), "08:00", "16:00", test::kProductive);
    openSet();
    // A balance lists its wage types with commas, and a minus subtracts one: 100,-110 gives 4:00 -
    // 1:15 = 2:45.
    reports::Balances bal = std::vector<reports::Balance>{
        {"Urlaub", "100", ""}, {"", "110", ""}, {"Gleitzeit", "100,-110", ""}, {"", "", ""}};
    test::Robot robot(pdfDir);
    {
        xb::PrivateScope scope;
        reports::declarePrintValues(reports::KIND_MONTH, set.UD);
        reports::WMBDRUCKEN(nullptr, reports::KIND_MONTH, set, "ID == 'ANNA'", ymd(2024, 8, 1), true, &bal);
    }
    ASSERT_EQ(robot.pdfs.size(), 1u);
    const std::string text = ll::test::pdfText(robot.pdfs[0]);
    EXPECT_NE(text.find("Salden August 2024"), std::string::npos) << text;
    EXPECT_NE(text.find("Urlaub 4:00"), std::string::npos) << text;
    EXPECT_NE(text.find("Gleitzeit 2:45"), std::string::npos) << text;
    // The second balance would be 1:15; no other figure in this report has that value, so finding
    // it would mean the untitled balance was printed.
    EXPECT_EQ(text.find("1:15"), std::string::npos) << "a balance without title is not shown";
}

// Follows the whole way from the entry name to the paper for a user who has no project file yet.
TEST_F(ReportPrint, NewUserOpensTheWeekByItsEntryAndPrintsIt) {
    bookSampleWeek();
    dbe::DBCLOSEALL();
    clock.day = ymd(2024, 5, 15);
    xb::declarePublic("u_WoB_Pos", xb::Value::array({xb::Value(), xb::Value()}));
    ASSERT_FALSE(std::filesystem::exists(c_UsrP + "WOB.LST"));
    // Makes sure the name leads to the real window and not to the default entry.
    ASSERT_FALSE(app::isDefaultEntry("WochenBer"));
    app::callEntry("WochenBer", {xb::Value("ANNA")});
    reports::WOCHENBERICHT* win = nullptr;
    // The entry call hands back no window, so it is looked up among the visible top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<reports::WOCHENBERICHT*>(gui::XbpWindow::fromWidget(w)); d && w->isVisible())
            win = d;
    ASSERT_NE(win, nullptr);
    test::Robot robot(pdfDir);
    robot.answers = {1};
    reports::WoB_TA(win, gui::xbeK_CTRL_P);
    // The print has to fetch the project by itself, as the file was missing at the start.
    ASSERT_EQ(robot.pdfs.size(), 1u);
    const std::string text = ll::test::pdfText(robot.pdfs[0]);
    EXPECT_NE(text.find("Wochenbericht"), std::string::npos) << text;
    EXPECT_NE(text.find("20,25"), std::string::npos) << text;
    EXPECT_EQ(ll::test::reportLines(robot.pdfs[0]).size(), 8u) << text;
    if (const char* dir = std::getenv("PYX_REPORT_SHOTS"); dir && *dir)
        std::filesystem::copy_file(robot.pdfs[0], std::string(dir) + "/week_report.pdf",
                                   std::filesystem::copy_options::overwrite_existing);
    win->close(xb::Value(), xb::Value(), win);
    gui::test::discard();
}

// A week without bookings printed from the week window: no preview, and a
// box that says there is nothing to print.
TEST_F(ReportPrint, AnEmptyWeekPrintedFromItsWindowSaysThereIsNoData) {
    dbe::DBCLOSEALL();
    clock.day = ymd(2024, 5, 15);
    xb::declarePublic("u_WoB_Pos", xb::Value::array({xb::Value(), xb::Value()}));
    // Set up before the window opens, because opening it without bookings already raises a box.
    test::Robot robot(pdfDir);
    // No booking at all: the window says so and shows this week empty.
    app::callEntry("WochenBer", {xb::Value("ANNA")});
    reports::WOCHENBERICHT* win = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<reports::WOCHENBERICHT*>(gui::XbpWindow::fromWidget(w)); d && w->isVisible())
            win = d;
    ASSERT_NE(win, nullptr);
    // The box from opening is counted here, so the check below sees only what the print adds.
    const size_t before = robot.boxes.size();
    robot.answers = {1};
    reports::WoB_TA(win, gui::xbeK_CTRL_P);
    EXPECT_TRUE(robot.pdfs.empty());
    // One box more and no PDF: the print ends with its message and without a preview.
    ASSERT_EQ(robot.boxes.size(), before + 1);
    EXPECT_EQ(robot.boxes.back().text, xb::cp850ToUtf8(llr("IC_KEINEDATEN")));
    win->close(xb::Value(), xb::Value(), win);
    gui::test::discard();
}

// Night shifts from 22:00 to about 06:00, stored as 22:00-24:00 and
// 00:00-06:xx: a day that ends one shift and begins the next shows the span
// of the shift begun on it, and the time off between the two is no pause. A
// break within the shift stays a pause. Printed from the windows by Ctrl+P.
TEST_F(ReportPrint, NightShiftDaysShowTheShiftsSpanAndNoPauseBetweenShifts) {
    // Sunday evening belongs to the week before; it makes Monday begin in the middle of a shift.
    book(7, ymd(2024, 5, 12), "22:00", "24:00", test::kProductive);
    book(7, ymd(2024, 5, 13), "00:00", "06:00", test::kProductive);
    book(7, ymd(2024, 5, 13), "22:00", "24:00", test::kProductive);
    // The shift into Tuesday is split by a break from 02:00 to 02:30, the one real pause in the
    // data.
    book(7, ymd(2024, 5, 14), "00:00", "02:00", test::kProductive);
    book(7, ymd(2024, 5, 14), "02:30", "06:10", test::kProductive);
    book(7, ymd(2024, 5, 14), "22:00", "24:00", test::kProductive);
    book(7, ymd(2024, 5, 15), "00:00", "05:54", test::kProductive);
    dbe::DBCLOSEALL();
    clock.day = ymd(2024, 5, 15);
    xb::declarePublic("u_WoB_Pos", xb::Value::array({xb::Value(), xb::Value()}));
    xb::declarePublic("u_MoB_Pos", xb::Value::array({xb::Value(), xb::Value()}));
    struct Case {
        const char* entry;
        std::function<void(gui::XbpDialog*)> ctrlP;
    };
    const Case cases[] = {
        {"WochenBer",
         [](gui::XbpDialog* w) { reports::WoB_TA(static_cast<reports::WOCHENBERICHT*>(w), gui::xbeK_CTRL_P); }},
        {"MonatsBer",
         [](gui::XbpDialog* w) { reports::MoB_TA(static_cast<reports::MONATSBERICHT*>(w), gui::xbeK_CTRL_P); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        app::callEntry(c.entry, {xb::Value("ANNA")});
        // The base type holds either window; the search below accepts both report classes.
        gui::XbpDialog* win = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<gui::XbpDialog*>(gui::XbpWindow::fromWidget(w));
                d && w->isVisible() && (dynamic_cast<reports::WOCHENBERICHT*>(d) || dynamic_cast<reports::MONATSBERICHT*>(d)))
                win = d;
        ASSERT_NE(win, nullptr);
        test::Robot robot(pdfDir);
        robot.answers = {1};
        c.ctrlP(win);
        ASSERT_EQ(robot.pdfs.size(), 1u);
        const std::string text = ll::test::pdfText(robot.pdfs[0]);
        // Finds a day by the date its line starts with and cuts trailing blanks, so the end of the
        // line can be compared.
        auto line = [&text](xb::Date d) {
            std::istringstream in(text);
            std::string l;
            while (std::getline(in, l))
                if (l.rfind(xb::dtoc(d), 0) == 0) return xb::rtrim(l);
            return std::string("<no line>");
        };
        auto endsWith = [](const std::string& l, const std::string& tail) {
            return l.size() >= tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0;
        };
        const std::string mon = line(ymd(2024, 5, 13)), tue = line(ymd(2024, 5, 14)), wed = line(ymd(2024, 5, 15));
        // Monday holds 00:00-06:00 and 22:00-24:00. The printed span starts with the evening part
        // and ends with the morning part of the same day.
        EXPECT_NE(mon.find("22:00 - 06:00"), std::string::npos) << mon;
        // 6:00 + 2:00 = 8:00. The pause is the last column, so a line ending in the hours has
        // none; the 16 hours between the parts must not appear.
        EXPECT_TRUE(endsWith(mon, "8,00")) << "no pause: " << mon;
        EXPECT_NE(tue.find("22:00 - 06:10"), std::string::npos) << tue;
        // 2:00 + 3:40 + 2:00 = 7:40, or 7,67 in decimals, followed by the half hour of the break.
        EXPECT_TRUE(std::regex_search(tue, std::regex(R"(7,67\s+0:30$)"))) << "the break only: " << tue;
        // No shift begins on Wednesday, so the span is simply that of its one booking: 5:54, or
        // 5,90.
        EXPECT_NE(wed.find("00:00 - 05:54"), std::string::npos) << wed;
        EXPECT_TRUE(endsWith(wed, "5,90")) << wed;
        // Taking the earliest start and the latest end of a day would give this span on Monday and
        // Tuesday.
        EXPECT_EQ(text.find("00:00 - 24:00"), std::string::npos) << text;
        if (const char* dir = std::getenv("PYX_REPORT_SHOTS"); dir && *dir)
            std::filesystem::copy_file(robot.pdfs[0], std::string(dir) + "/night_" + c.entry + ".pdf",
                                       std::filesystem::copy_options::overwrite_existing);
        // Closed before the next round, so the search there cannot find this window again.
        win->close(xb::Value(), xb::Value(), win);
        gui::test::discard();
    }
}

// Cancels a print for three employees early and checks the box, the result and that the last one
// was not reached.
TEST_F(ReportPrint, ProgressAndCancel) {
    for (double nr : {7.0, 8.0, 9.0}) book(nr, ymd(2024, 5, 6), "08:00", "12:00", test::kProductive);
    openSet();
    test::Robot robot(pdfDir);
    // Set before the call, as the robot cancels while the print is running.
    robot.cancelAt = 1;
    bool result = false;
    {
        xb::PrivateScope scope;
        reports::declarePrintValues(reports::KIND_MONTH_ALL, set.UD);
        result = reports::WMBDRUCKEN(nullptr, reports::KIND_MONTH_ALL, set, ".T.", ymd(2024, 5, 1), false);
    }
    // A cancel by the user still returns true; false is what the failing prints in the other tests
    // return.
    EXPECT_TRUE(result);
    ASSERT_FALSE(robot.progress.empty()) << "the progress box showed the run";
    ASSERT_EQ(robot.boxes.size(), 1u);
    EXPECT_EQ(robot.boxes[0].title, "Abbruch");
    EXPECT_EQ(robot.boxes[0].text, "Der Druck wurde abgebrochen.");
    // Pages finished before the cancel may still come out as a PDF. If there is none, the loop has
    // nothing to check.
    for (const std::string& pdf : robot.pdfs)
        EXPECT_EQ(ll::test::pdfText(pdf).find("Zorn"), std::string::npos) << "the last employee was not reached";
}

// Without a printer the print must stop before it touches the project file.
TEST_F(ReportPrint, NoPrinterNoJob) {
    bookSampleWeek();
    openSet();
    ::setenv("PYX_NO_PDF_PRINTER", "1", 1);
    // The variable takes away only the PDF printer; with another printer on the system the case
    // cannot be produced.
    if (ll::llHasDefaultPrinter()) GTEST_SKIP() << "the system has a printer of its own";
    bool result = true;
    const auto pdfs = print(reports::KIND_WEEK, ymd(2024, 5, 13), true, {}, &result);
    EXPECT_FALSE(result);
    EXPECT_TRUE(pdfs.empty());
    // One box tells the user, and the call returns false without a preview.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(c_UsrP + "WOB.LST")) << "nothing was fetched";
}

}  // namespace
}  // namespace pyx

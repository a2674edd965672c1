// The generic list and text prints through the real windows of the report
// generator on Qt's offscreen platform, the PDFs read with pdftotext.
#include "print_env.h"

#include "dialogs/filenames.h"
#include "platform/xbase/memvar.h"
#include "print/genericprint.h"
#include "support/report_env.h"
#include "support/robot.h"

namespace pyx::test {
namespace {

using ll::test::pdfText;
using ll::test::pdfWords;

// A list project: CR LF lines, header 'headerMm' high (A4, 15 mm margins,
// 5 mm lines), one column per value.
std::string listProject(const std::vector<std::string>& columns, int headerMm = 20,
                        const std::string& stamp = "07.03.2015, 13:05:09") {
    // Rect is in millimetres inside the margins: A4 is 210 wide, less 2 x 15 gives the 180 used
    // here. The header prints DbaBn and DbaT1, so a test can look for the report's name in the PDF
    // text.
    std::string p = "[Project]\nKind=List\nLastModified=" + stamp + "\nPage=A4,Portrait,15,15,15,15\n"
                    "[Text]\nBand=Header\nRect=0,0,180," + std::to_string(headerMm) + "\nValue=DbaBn + \" / \" + DbaT1\n"
                    "[Text]\nBand=Footer\nRect=0,0,180,5\nValue=\"Seite \" + LTrim(Str(Page()))\n";
    // The name serves as heading text and, unquoted, as the expression of the column. It must
    // therefore be a field or a variable the print declares, such as NAME or Wechsel1.
    for (const std::string& c : columns) p += "[Column]\nHeading=\"" + c + "\"\nWidth=40\nValue=" + c + "\n";
    std::string out;
    // The project is put together with plain LF and converted once at the end, so the parts above
    // must not contain a CR of their own.
    for (char ch : p) {
        if (ch == '\n') out += '\r';
        out += ch;
    }
    return out;
}

// Gives each test a table D as the current work area, arguments that print it and a directory for
// the PDFs its Robot collects. A test builds the table first, writes or omits the template, then
// calls DBAUSGABE while a Robot is alive to answer the windows.
class GenericPrintTest : public PrintTest {
protected:
    void SetUp() override {
        PrintTest::SetUp();
        pdfDir = dir + "pdf/";
        std::filesystem::create_directory(pdfDir);
        ::unsetenv("PYX_NO_PDF_PRINTER");
    }
    // The variable belongs to the whole process. A failed ASSERT leaves a test before its own
    // unsetenv, so it is cleared here as well, or later tests would find no printer.
    void TearDown() override {
        ::unsetenv("PYX_NO_PDF_PRINTER");
        PrintTest::TearDown();
    }
    // Table D with n records NR 1..n, NAME "Name<nr>", GRP from groups.
    void table(int n, std::vector<int> groups = {}) {
        dbe::DBCREATE(dir + "D.DBF", dbe::Structure{{"NR", 'N', 4, 0}, {"NAME", 'C', 12, 0}, {"GRP", 'N', 2, 0}});
        dbe::DBUSEAREA(true, "", dir + "D.DBF", "D", false);
        for (int i = 1; i <= n; ++i) {
            dbe::DBAPPEND();
            dbe::fieldPut("NR", xb::Value(double(i)));
            dbe::fieldPut("NAME", xb::Value("Name" + std::to_string(i)));
            // A groups list shorter than n leaves the remaining records in group 0; table(3) puts
            // all three there.
            dbe::fieldPut("GRP", xb::Value(double(size_t(i) <= groups.size() ? groups[size_t(i - 1)] : 0)));
        }
        dbe::DBCOMMIT();
        // Appending leaves the pointer on the last record. The first print needs it back on NR 1;
        // a test that prints again has to rewind by itself, because a print leaves the pointer
        // where it stopped.
        dbe::DBGOTOP();
    }
    // The common starting point is a preview of a report that may be designed. Each test changes
    // only the fields it is about.
    TablePrintArgs args(const std::string& file) {
        TablePrintArgs a;
        a.oOwner = mainWin.get();
        a.lVorschau = xb::Value(true);
        a.cVorlage = file;
        a.cBerichtname = "Liste";
        a.cTitel = "Alle";
        return a;
    }
    // Words of the PDF's lines that begin with "Name", page by page.
    std::vector<std::vector<std::string>> names(const std::string& pdf) {
        std::vector<std::vector<std::string>> out;
        for (const auto& page : pdfWords(pdf)) {
            // Every page gets an entry, even one without names, so comparing the result also
            // checks the number of pages.
            out.emplace_back();
            // The search is case-sensitive, so the column heading NAME is not taken for a record.
            // A run-together word such as "3Name3" yields "Name3".
            for (const auto& w : page)  // a right-aligned number may run into the next column
                if (auto at = w.text.find("Name"); at != std::string::npos) out.back().push_back(w.text.substr(at));
        }
        return out;
    }
    std::string pdfDir;
};

// The result tells what happened before printing: -1 for no template name, -2 for a missing file
// that may not be designed, 1 once the designer was opened, otherwise 0, even when the user
// cancels.
TEST_F(GenericPrintTest, AnswersOfTheTableListAndItsChoiceBox) {
    table(3);
    const std::string file = usr + "LISTE.LST";
    {
        Robot robot(pdfDir);
        EXPECT_EQ(DBAUSGABE(args("")), -1);
        TablePrintArgs a = args(file);
        a.lGestaltbar = false;
        EXPECT_EQ(DBAUSGABE(a), -2);  // missing, may not be designed
        // Both refusals come before any window is opened.
        EXPECT_TRUE(robot.windows.empty());
        EXPECT_TRUE(robot.choices.empty());
    }
    spit(file, listProject({"NAME"}));
    {
        // Not designable: printed at once, no choice box.
        Robot robot(pdfDir);
        TablePrintArgs a = args(file);
        a.lGestaltbar = false;
        EXPECT_EQ(DBAUSGABE(a), 0);
        EXPECT_TRUE(robot.choices.empty());
        ASSERT_EQ(robot.pdfs.size(), 1u);
        EXPECT_EQ(names(robot.pdfs[0]), (std::vector<std::vector<std::string>>{{"Name1", "Name2", "Name3"}}));
        EXPECT_TRUE(dbe::Eof());  // the pointer stays where printing stopped
    }
    // The answers are button numbers: 1 prints, 2 designs, 3 cancels. After a design the box comes
    // up again, hence two answers. {2, 3} gives 1 although nothing is printed, so the 1 stands for
    // the design and not for a print.
    struct Case {
        std::deque<int> answers;
        int result;
        int designs, previews;
    } cases[] = {{{3}, 0, 0, 0}, {{1}, 0, 0, 1}, {{2, 1}, 1, 1, 1}, {{2, 3}, 1, 1, 0}};
    for (const auto& c : cases) {
        dbe::DBGOTOP();
        // A new Robot for each case starts its lists empty, so the counts below belong to this
        // case alone.
        Robot robot(pdfDir);
        robot.answers = c.answers;
        EXPECT_EQ(DBAUSGABE(args(file)), c.result);
        EXPECT_EQ(std::count(robot.windows.begin(), robot.windows.end(), "llDesigner"), c.designs);
        EXPECT_EQ(robot.pdfs.size(), size_t(c.previews));
        ASSERT_FALSE(robot.choices.empty());
        EXPECT_EQ(robot.choices[0], (std::vector<std::string>{"Vorschau", "Gestalten", "Abbruch"}));
    }
    {
        // Captions: printing first, and the caller's own.
        Robot robot(pdfDir);
        // One cancel for each of the two calls; neither prints, so no rewind is needed between
        // them.
        robot.answers = {3, 3};
        TablePrintArgs a = args(file);
        a.lVorschau = xb::Value(false);
        EXPECT_EQ(DBAUSGABE(a), 0);
        // The order is preview, print, design, cancel. The box shows one of the first two,
        // depending on lVorschau: with false here "Ansehen" is dropped and three captions remain.
        a.acBtnTxt = xb::Value::array({xb::Value("Ansehen"), xb::Value("Ausgeben"), xb::Value("Entwurf"),
                                       xb::Value(xb::T("Zurück"))});
        EXPECT_EQ(DBAUSGABE(a), 0);
        ASSERT_EQ(robot.choices.size(), 2u);
        EXPECT_EQ(robot.choices[0], (std::vector<std::string>{"Drucken", "Gestalten", "Abbruch"}));
        EXPECT_EQ(robot.choices[1], (std::vector<std::string>{"Ausgeben", "Entwurf", "Zurück"}));
    }
}

TEST_F(GenericPrintTest, PrintingToTheDefaultPrinterAndADesignThatMovesTheCurrentDirectory) {
    table(2);
    const std::string file = usr + "LISTE.LST";
    std::filesystem::remove(file);
    const std::string cwd = AKTPFAD();
    Robot robot(pdfDir);
    // The single answer is for the choice box that follows the designer; the designer itself opens
    // without asking, as there is no template yet.
    robot.answers = {1};
    // Stands for a designer that changes the directory of the whole process. DBAUSGABE has to put
    // it back, or relative paths used afterwards would point elsewhere.
    robot.inDesigner = [] { (void)::chdir("/"); };
    TablePrintArgs a = args(file);
    a.lVorschau = xb::Value(false);
    // Missing: the designer proposes a project from the declarations.
    EXPECT_EQ(DBAUSGABE(a), 1);
    EXPECT_EQ(AKTPFAD(), cwd);
    EXPECT_TRUE(exists(file));
    EXPECT_EQ(robot.windows.front(), "llDesigner");
    // Printed on the layer's PDF printer, the system having none.
    ASSERT_EQ(robot.pdfs.size(), 1u);
    EXPECT_EQ(names(robot.pdfs[0]), (std::vector<std::vector<std::string>>{{"Name1", "Name2"}}));
    const std::string text = pdfText(robot.pdfs[0]);
    // "Liste" is the cBerichtname set in args. The file is named LISTE.LST, so the mixed-case text
    // can only match the report's name.
    EXPECT_NE(text.find("Liste"), std::string::npos);
}

TEST_F(GenericPrintTest, ARunThatPrintsNoRecordSaysSoAndUsesNoSheet) {
    table(3);
    const std::string file = usr + "LISTE.LST";
    spit(file, listProject({"NAME"}));
    TablePrintArgs a = args(file);
    a.lVorschau = xb::Value(false);
    // The table ends at NR 3, so each record is read and none passes.
    a.cDruckbedingung = "NR > 10";
    {
        // The inner block ends this Robot before the preview's Robot is built, so that two never
        // answer the same windows.
        Robot robot(pdfDir);
        robot.answers = {1};
        EXPECT_EQ(DBAUSGABE(a), 0);
        // The printer (here the layer's PDF printer) is never asked for a page.
        EXPECT_TRUE(robot.pdfs.empty());
        ASSERT_EQ(robot.boxes.size(), 1u);
        EXPECT_EQ(robot.boxes[0].text, "Es gibt nichts zu drucken.");
    }

    // The preview of the same run still opens, on its one empty page.
    Robot preview(pdfDir);
    preview.answers = {1};
    a.lVorschau = xb::Value(true);
    dbe::DBGOTOP();
    EXPECT_EQ(DBAUSGABE(a), 0);
    EXPECT_EQ(preview.pdfs.size(), 1u);
    EXPECT_TRUE(preview.boxes.empty());
}

TEST_F(GenericPrintTest, PrintConditionProgressAndAPageThatIsFull) {
    table(10);
    // Header 232 mm: 267 - 232 - heading 5 - footer 5 leaves 5 lines a page.
    const std::string file = usr + "LISTE.LST";
    spit(file, listProject({"NAME"}, 232));
    Robot robot(pdfDir);
    robot.answers = {1, 1};
    TablePrintArgs a = args(file);
    // NR 2, 4, 6, 8 and 10 are exactly the five lines that fit. A full page at the end of the
    // table must not bring an empty second one.
    a.cDruckbedingung = "NR % 2 = 0";
    EXPECT_EQ(DBAUSGABE(a), 0);
    ASSERT_EQ(robot.pdfs.size(), 1u);
    EXPECT_EQ(names(robot.pdfs[0]),
              (std::vector<std::vector<std::string>>{{"Name2", "Name4", "Name6", "Name8", "Name10"}}));
    ASSERT_FALSE(robot.progress.empty());
    // Five of ten records are printed, yet the progress ends at 100 and not at 50: records the
    // print condition skips are counted too.
    EXPECT_EQ(robot.progress.back(), 100);

    // Seven records at five a page: the sixth goes to the top of page 2, once.
    dbe::DBGOTOP();
    a.cDruckbedingung = "NR <= 7";
    EXPECT_EQ(DBAUSGABE(a), 0);
    ASSERT_EQ(robot.pdfs.size(), 2u);
    EXPECT_EQ(names(robot.pdfs[1]), (std::vector<std::vector<std::string>>{
                                        {"Name1", "Name2", "Name3", "Name4", "Name5"}, {"Name6", "Name7"}}));

    // A run condition that turns false stops at that record: neither printed nor counted.
    dbe::DBGOTOP();
    a.cDruckbedingung = "";
    a.cLaufbedingung = "NR < 4";
    // The same Robot serves all three runs. Without clearing, back() could still read the 100 of
    // an earlier run; the PDFs are kept, which is why the third is pdfs[2].
    robot.progress.clear();
    robot.answers = {1};
    EXPECT_EQ(DBAUSGABE(a), 0);
    ASSERT_EQ(robot.pdfs.size(), 3u);
    EXPECT_EQ(names(robot.pdfs[2]), (std::vector<std::vector<std::string>>{{"Name1", "Name2", "Name3"}}));
    // The pointer rests on the record that failed the run condition. Three of ten records were
    // done before it, which gives the 30 below.
    EXPECT_EQ(dbe::fieldGet("NR").num(), 4);
    EXPECT_EQ(robot.progress.back(), 30);
}

TEST_F(GenericPrintTest, AMalformedConditionIsReportedAndPrintsNothing) {
    table(3);
    const std::string file = usr + "LISTE.LST";
    spit(file, listProject({"NAME"}));
    // The same broken text is tried first as print condition, then as run condition; both must
    // lead to the same message.
    for (const bool printCondition : {true, false}) {
        Robot robot(pdfDir);
        robot.answers = {1};
        TablePrintArgs a = args(file);
        (printCondition ? a.cDruckbedingung : a.cLaufbedingung) = "NR <= (";
        dbe::DBGOTOP();
        EXPECT_EQ(DBAUSGABE(a), 0);
        EXPECT_TRUE(robot.pdfs.empty());
        ASSERT_EQ(robot.boxes.size(), 1u) << printCondition;
        EXPECT_EQ(robot.boxes[0].title, "Fehler");
        // rfind with position 0 tests for a prefix, so whatever detail follows the condition in
        // the message is left open.
        EXPECT_EQ(robot.boxes[0].text.rfind("Die Bedingung ist fehlerhaft: NR <= (", 0), 0u) << robot.boxes[0].text;
    }
}

TEST_F(GenericPrintTest, GroupChangeFlags) {
    table(4, {1, 1, 1, 2});
    const std::string file = usr + "LISTE.LST";
    spit(file, listProject({"NAME", "Wechsel1"}));
    Robot robot(pdfDir);
    robot.answers = {1};
    TablePrintArgs a = args(file);
    // Wechsel1 belongs to the first expression in this array. The groups 1, 1, 1, 2 set it on NR
    // 4, and also on NR 1, as the first record counts as a change.
    a.aWechsel = xb::Value::array({xb::Value("GRP")});
    EXPECT_EQ(DBAUSGABE(a), 0);
    ASSERT_EQ(robot.pdfs.size(), 1u);
    std::vector<std::string> flags;
    const auto pages = pdfWords(robot.pdfs[0]);
    ASSERT_EQ(pages.size(), 1u);
    for (const auto& w : pages[0])
        if (w.text == "TRUE" || w.text == "FALSE") flags.push_back(w.text);
    EXPECT_EQ(flags, (std::vector<std::string>{"TRUE", "FALSE", "FALSE", "TRUE"}));
}

TEST_F(GenericPrintTest, CancelInTheProgressBoxEndsThePrint) {
    // With a 20 mm header a page holds (267 - 20 - 5 - 5) / 5 = 47 lines, so 400 records need nine
    // pages and plenty is left when the cancel comes.
    table(400);
    const std::string file = usr + "LISTE.LST";
    spit(file, listProject({"NAME"}));
    Robot robot(pdfDir);
    robot.answers = {1};
    robot.cancelAt = 10;
    EXPECT_EQ(DBAUSGABE(args(file)), 0);
    ASSERT_EQ(robot.boxes.size(), 1u);
    EXPECT_EQ(robot.boxes[0].title, "Abbruch");
    EXPECT_EQ(robot.boxes[0].text, "Der Druck wurde vom Anwender abgebrochen!");
    // Checked together with the number: past the end a numeric field reads as 0, which would pass
    // the comparison with 400 by itself.
    EXPECT_FALSE(dbe::Eof());
    EXPECT_LT(dbe::fieldGet("NR").num(), 400);
}

TEST_F(GenericPrintTest, WithoutADefaultPrinterNothingStarts) {
    ::setenv("PYX_NO_PDF_PRINTER", "1", 1);
    // With a printer of its own the machine cannot show this case, so the test stops here with a
    // reason.
    ASSERT_FALSE(ll::llHasDefaultPrinter()) << "this machine has a printer";
    table(2);
    const std::string file = usr + "LISTE.LST";
    spit(file, listProject({"NAME"}));
    {
        Robot robot(pdfDir);
        robot.answers = {1};
        EXPECT_EQ(DBAUSGABE(args(file)), 0);
        // The message is the only window: the check comes before the choice box, and the answer 1
        // is never used.
        EXPECT_EQ(robot.windows, (std::vector<std::string>{"QMessageBox"}));
        ASSERT_EQ(robot.boxes.size(), 1u);
        EXPECT_EQ(robot.boxes[0].title, "Druck nicht möglich!");
        EXPECT_EQ(robot.boxes[0].text, "Es ist kein Standarddrucker definiert!");
        EXPECT_TRUE(robot.progress.empty());
    }
    // Other reports pass their own texts.
    Robot other(pdfDir);
    EXPECT_TRUE(NOSTDDPRINTER(xb::Value("Titel"), xb::Value("Text")));
    ASSERT_EQ(other.boxes.size(), 1u);
    EXPECT_EQ(other.boxes[0].title, "Titel");
    ::unsetenv("PYX_NO_PDF_PRINTER");
    // With the variable gone the layer's PDF printer counts as the default printer again, so the
    // answer turns to false.
    EXPECT_FALSE(NOSTDDPRINTER());
}

TEST_F(GenericPrintTest, TheUserChoosesTheDestinationAndAnUnreadableProjectIsReportedOnce) {
    table(3);
    const std::string file = usr + "LISTE.LST";
    spit(file, listProject({"NAME"}));
    {
        // The print options dialog: the preview chosen there is shown.
        Robot robot(pdfDir);
        robot.answers = {1};
        robot.destination = 1;
        TablePrintArgs a = args(file);
        // The arguments ask for the printer, but the destination picked in the dialog takes
        // precedence.
        a.lVorschau = xb::Value(false);
        a.lAusgabewahl = true;
        a.nKopien = xb::Value(2);
        EXPECT_EQ(DBAUSGABE(a), 0);
        EXPECT_NE(std::find(robot.windows.begin(), robot.windows.end(), "llPrintOptions"), robot.windows.end());
        EXPECT_NE(std::find(robot.windows.begin(), robot.windows.end(), "llPreview"), robot.windows.end());
        ASSERT_EQ(robot.pdfs.size(), 1u);
        // Two copies are requested, yet the preview holds the records once.
        EXPECT_EQ(names(robot.pdfs[0]), (std::vector<std::vector<std::string>>{{"Name1", "Name2", "Name3"}}));
    }
    {
        // A file that is no project: the report generator's message, naming it, and no other.
        spit(file, "this is no project");
        dbe::DBGOTOP();
        Robot robot(pdfDir);
        TablePrintArgs a = args(file);
        // Keeps the choice box out of the way, so that opening the project is the first thing that
        // can go wrong.
        a.lGestaltbar = false;
        EXPECT_EQ(DBAUSGABE(a), 0);
        ASSERT_EQ(robot.boxes.size(), 1u);
        EXPECT_NE(robot.boxes[0].text.find(file), std::string::npos);
        EXPECT_TRUE(robot.pdfs.empty());
        // The unreadable file stays as it was; no proposed project is written over it, unlike the
        // case of a missing file.
        EXPECT_EQ(slurp(file), "this is no project");
    }
}

}  // namespace
}  // namespace pyx::test

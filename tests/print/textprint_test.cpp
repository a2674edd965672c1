// The generic text-line print, and both generic prints with their projects
// kept in the file store, as a new user whose directory is not the data
// directory.
#include "print_env.h"

#include "dialogs/filenames.h"
#include "platform/xbase/memvar.h"
#include "print/copies.h"
#include "print/filestore.h"
#include "print/genericprint.h"
#include "support/report_env.h"
#include "support/robot.h"

namespace pyx::test {
namespace {

using ll::test::pdfWords;

std::string crlf(const std::string& p) {
    std::string out;
    for (char ch : p) {
        if (ch == '\n') out += '\r';
        out += ch;
    }
    return out;
}

const std::string kTextProject = crlf(
    "[Project]\nKind=List\nLastModified=07.03.2015, 13:05:09\nPage=A4,Portrait,15,15,15,15\n"
    "[Text]\nBand=Header\nRect=0,0,180,10\nValue=TxaBn\n"
    "[Column]\nHeading=\"Text\"\nWidth=180\nValue=TxaZeile\n"
    "[Line]\nFont=Liberation Sans,5,0\n");

class TextPrintTest : public PrintTest {
protected:
    void SetUp() override {
        PrintTest::SetUp();
        pdfDir = dir + "pdf/";
        std::filesystem::create_directory(pdfDir);
        xb::declarePublic("AusgabeTxt", xb::Value(""));
    }
    void TearDown() override {
        xb::releasePublic("AusgabeTxt");
        PrintTest::TearDown();
    }
    void text(const std::string& t) { xb::setPublic("AusgabeTxt", xb::Value(t)); }
    TextPrintArgs args(const std::string& file) {
        TextPrintArgs a;
        a.oOwner = mainWin.get();
        a.lVorschau = xb::Value(true);
        a.cVorlage = file;
        a.cBerichtname = "Anwesenheit";
        return a;
    }
    // Per page, the words that begin with prefix.
    static std::vector<std::vector<std::string>> words(const std::string& pdf, const std::string& prefix) {
        std::vector<std::vector<std::string>> out;
        for (const auto& page : pdfWords(pdf)) {
            out.emplace_back();
            for (const auto& w : page)  // a right-aligned number may run into the next column
                if (auto at = w.text.find(prefix); at != std::string::npos) out.back().push_back(w.text.substr(at));
        }
        return out;
    }
    std::string pdfDir;
};

TEST_F(TextPrintTest, AnswersOfTheTextPrint) {
    text("Zeile1\r\nZeile2");
    const std::string file = usr + "ALI.LST";
    {
        Robot robot(pdfDir);
        EXPECT_EQ(TXTAUSGABE(args("")), -1);
        TextPrintArgs a = args(file);
        a.lGestaltbar = false;
        EXPECT_EQ(TXTAUSGABE(a), 2);  // positive, unlike the table list
        EXPECT_TRUE(robot.windows.empty());
    }
    {
        // Missing: designed first; the designer left a file, so 1.
        Robot robot(pdfDir);
        robot.answers = {3};
        EXPECT_EQ(TXTAUSGABE(args(file)), 1);
        EXPECT_EQ(robot.windows.front(), "llDesigner");
        EXPECT_TRUE(exists(file));
        ASSERT_EQ(robot.choices.size(), 1u);
        EXPECT_EQ(robot.choices[0], (std::vector<std::string>{"Vorschau", "Gestalten", "Abbrechen"}));
    }
    spit(file, kTextProject);
    struct Case {
        std::deque<int> answers;
        int result;
        size_t previews;
    } cases[] = {{{3}, 0, 0}, {{1}, 0, 1}, {{2, 1}, 1, 1}};
    for (const auto& c : cases) {
        Robot robot(pdfDir);
        robot.answers = c.answers;
        EXPECT_EQ(TXTAUSGABE(args(file)), c.result);
        EXPECT_EQ(robot.pdfs.size(), c.previews);
    }
    {
        // A mask: designed through the file dialog, then the dialog cancelled.
        Robot robot(pdfDir);
        robot.answers = {2, 2, 3};
        robot.fileChoice = usr + "NEU.LST";
        robot.inDesigner = [&robot] { robot.fileChoice.clear(); };
        TextPrintArgs a = args(usr + "*.LST");
        a.acBtnTxt = xb::Value::array({xb::Value("Ansehen"), xb::Value("Ausgeben"), xb::Value("Entwurf"),
                                       xb::Value("Schluss")});
        EXPECT_EQ(TXTAUSGABE(a), 0);
        EXPECT_TRUE(exists(usr + "NEU.LST"));
        EXPECT_EQ(std::count(robot.windows.begin(), robot.windows.end(), "llFileDialog"), 2);
        EXPECT_EQ(robot.choices.at(0), (std::vector<std::string>{"Ansehen", "Entwurf", "Schluss"}));
    }
}

TEST_F(TextPrintTest, LinesLongLinesAndFormFeeds) {
    std::string longLine;
    for (int i = 1; i <= 40; ++i) {
        char w[16];
        std::snprintf(w, sizeof w, "wort%03d ", i);
        longLine += w;
    }
    longLine.pop_back();  // 319 characters
    ASSERT_EQ(print::textLines(longLine).size(), 2u);
    EXPECT_LE(print::textLines(longLine)[0].size(), 255u);
    EXPECT_EQ(print::textLines("a\r\nb\r\n").size(), 2u);
    EXPECT_TRUE(print::textLines("").empty());

    const std::string file = usr + "ALI.LST";
    spit(file, kTextProject);
    text("Zeile1\r\n" + longLine + "\r\n\fZeile3\r\nZeile4");
    Robot robot(pdfDir);
    robot.answers = {1, 1, 1, 1};
    EXPECT_EQ(TXTAUSGABE(args(file)), 0);
    ASSERT_EQ(robot.pdfs.size(), 1u);
    const auto pages = pdfWords(robot.pdfs[0]);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(words(robot.pdfs[0], "Zeile"), (std::vector<std::vector<std::string>>{{"Zeile1"}, {"Zeile3", "Zeile4"}}));
    // The long line as two lines: its first and last words on different rows.
    double yFirst = -1, yLast = -1;
    for (const auto& w : pages[0]) {
        if (w.text == "wort001") yFirst = w.y;
        if (w.text == "wort040") yLast = w.y;
    }
    EXPECT_GT(yFirst, 0);
    EXPECT_GT(yLast, yFirst);
    EXPECT_EQ(robot.progress.back(), 100);

    // A form feed in the very first line starts no page of its own.
    text("\fErste\r\nZweite");
    EXPECT_EQ(TXTAUSGABE(args(file)), 0);
    ASSERT_EQ(robot.pdfs.size(), 2u);
    EXPECT_EQ(pdfWords(robot.pdfs[1]).size(), 1u);
    EXPECT_EQ(words(robot.pdfs[1], "Erste").at(0).size(), 1u);

    // Empty lines left out by the print condition still count for the progress.
    text("Eins\r\n\r\nZwei\r\n");
    TextPrintArgs a = args(file);
    a.cDruckbedingung = "!Empty(TxaZeile)";
    robot.progress.clear();
    EXPECT_EQ(TXTAUSGABE(a), 0);
    ASSERT_EQ(robot.pdfs.size(), 3u);
    EXPECT_EQ(robot.progress.back(), 100);

    // An empty text prints no line and never moves the progress.
    text("");
    robot.progress.clear();
    EXPECT_EQ(TXTAUSGABE(args(file)), 0);
    for (int p : robot.progress) EXPECT_EQ(p, -1);  // the bar was never set
}

TEST_F(TextPrintTest, TheTextProjectIsStoredBackOnlyAfterADesign) {
    text("Zeile1");
    ASSERT_TRUE(IN_SAVE("ALI.LST", kTextProject, "", "20150307130509"));
    {
        Robot robot(pdfDir);
        robot.answers = {1};
        EXPECT_EQ(ZTXTAUSGABE(args("ALI.LST")), 0);
        EXPECT_EQ(slurp(usr + "ALI.LST"), kTextProject);  // fetched
        EXPECT_EQ(robot.pdfs.size(), 1u);
    }
    {
        Robot robot(pdfDir);
        robot.answers = {2, 3};
        clock.at(14, 0, 0);
        EXPECT_EQ(ZTXTAUSGABE(args("ALI.LST")), 1);
    }
    std::string stored;
    ASSERT_EQ(IN_READ("ALI.LST", stored), 1);
    EXPECT_EQ(stored, slurp(usr + "ALI.LST"));
    EXPECT_NE(stored, kTextProject);
    EXPECT_EQ(versionRows(), (std::vector<std::string>{"WS1|ALI.LST|" + LLVERSION(stored)}));
}

// A designer closed without saving leaves no project file, so nothing goes
// to the store: every workstation would fetch an empty project otherwise.
TEST_F(TextPrintTest, ADesignClosedWithoutSavingLeavesTheStoreAsItWas) {
    ASSERT_TRUE(IN_SAVE("ALM1.LST", kTextProject, "", "20150307130509"));
    ASSERT_TRUE(VC_SAVE("ALM1.LST", "WS1", "20150307130509"));
    const auto storeBefore = storeRows();
    const auto versionsBefore = versionRows();
    ASSERT_EQ(storeBefore.size(), 1u);
    ASSERT_EQ(versionsBefore.size(), 1u);
    dbe::DBCREATE(dir + "D.DBF", dbe::Structure{{"NAME", 'C', 12, 0}});
    dbe::DBUSEAREA(true, "", dir + "D.DBF", "D", false);
    dbe::DBAPPEND();
    dbe::fieldPut("NAME", xb::Value("Name1"));
    dbe::DBCOMMIT();
    text("Zeile1");
    struct Case {
        const char* name;
        const char* id;
        std::function<int(const std::string&)> print;
        int answer;
    };
    const std::vector<Case> cases = {
        {"table list", "OBU1.LST",
         [&](const std::string& id) {
             TablePrintArgs a;
             a.oOwner = mainWin.get();
             a.lVorschau = xb::Value(true);
             a.cVorlage = id;
             a.cBerichtname = "Offene Buchungen";
             dbe::DBGOTOP();
             return ZDBAUSGABE(a);
         },
         1},  // the designer was opened
        {"text lines", "ALI.LST", [&](const std::string& id) { return ZTXTAUSGABE(args(id)); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Robot robot(pdfDir);
        robot.saveDesign = false;
        robot.answers = {2, 3};  // design again from the choice box, then cancel
        EXPECT_EQ(c.print(c.id), c.answer);
        EXPECT_EQ(std::count(robot.windows.begin(), robot.windows.end(), "llDesigner"), 2);
        EXPECT_FALSE(exists(usr + c.id));
        EXPECT_EQ(storeRows(), storeBefore);
        EXPECT_EQ(versionRows(), versionsBefore);
        std::string stored;
        EXPECT_EQ(IN_READ(c.id, stored), 0);
    }
}

// A new user: projects come from the store or the shipped defaults, else the
// designer proposes one from the declarations, and the design is stored.
TEST_F(TextPrintTest, ANewUserPrintsWithoutAProjectOfHisOwn) {
    ASSERT_NE(c_UsrP, c_DatP);
    dbe::DBCREATE(dir + "EBZ.DBF", dbe::Structure{{"NR", 'N', 4, 0}, {"BEZ", 'C', 12, 0}});
    dbe::DBUSEAREA(true, "", dir + "EBZ.DBF", "EBZ", false);
    for (int i = 1; i <= 3; ++i) {
        dbe::DBAPPEND();
        dbe::fieldPut("NR", xb::Value(double(i)));
        dbe::fieldPut("BEZ", xb::Value("Projekt" + std::to_string(i)));
    }
    dbe::DBCREATEINDEX(dir + "EBZ.NTX", "NR");
    dbe::DBCREATE(dir + "D.DBF", dbe::Structure{{"NAME", 'C', 12, 0}, {"PNR", 'N', 4, 0}});
    dbe::DBUSEAREA(true, "", dir + "D.DBF", "D", false);
    for (int i = 1; i <= 12; ++i) {
        dbe::DBAPPEND();
        dbe::fieldPut("NAME", xb::Value("Name" + std::to_string(i)));
        dbe::fieldPut("PNR", xb::Value(double(i % 3 + 1)));
    }
    dbe::DBCOMMIT();
    dbe::DBSETRELATION("EBZ", xb::compile("PNR"), "PNR");
    dbe::DBGOTOP();
    auto dba = [&](const std::string& id) {
        TablePrintArgs a;
        a.oOwner = mainWin.get();
        a.lVorschau = xb::Value(true);
        a.cVorlage = id;
        a.cBerichtname = "Offene Buchungen";
        return a;
    };
    {
        Robot robot(pdfDir);
        robot.answers = {1};
        EXPECT_EQ(ZDBAUSGABE(dba("OBU1.LST")), 1);
        EXPECT_EQ(robot.windows.front(), "llDesigner");
        ASSERT_EQ(robot.pdfs.size(), 1u);
        EXPECT_EQ(words(robot.pdfs[0], "Name").at(0).size(), 12u);
        EXPECT_FALSE(words(robot.pdfs[0], "Projekt").at(0).empty());  // the related table's field
    }
    std::string stored;
    ASSERT_EQ(IN_READ("OBU1.LST", stored), 1);
    EXPECT_EQ(stored, slurp(usr + "OBU1.LST"));
    EXPECT_EQ(versionRows(), (std::vector<std::string>{"WS1|OBU1.LST|" + LLVERSION(stored)}));

    // Shipped under its name: printed from the default, nothing designed.
    spit(dir + "defaults/ALM1.LST", crlf("[Project]\nKind=List\nLastModified=01.01.2015, 00:00:00\n"
                                         "Page=A4,Portrait,15,15,15,15\n[Column]\nHeading=\"Wer\"\nWidth=60\nValue=NAME\n"));
    dbe::DBGOTOP();
    {
        Robot robot(pdfDir);
        robot.answers = {1};
        EXPECT_EQ(ZDBAUSGABE(dba("ALM1.LST")), 0);
        EXPECT_EQ(std::count(robot.windows.begin(), robot.windows.end(), "llDesigner"), 0);
        ASSERT_EQ(robot.pdfs.size(), 1u);
        EXPECT_EQ(words(robot.pdfs[0], "Name").at(0).size(), 12u);
    }
    EXPECT_EQ(IN_READ("ALM1.LST", stored), 0);
    // Never over a file the user has.
    spit(usr + "ALM1.LST", "mine");
    EXPECT_EQ(VCTRL("ALM1.LST"), "*");
    EXPECT_EQ(slurp(usr + "ALM1.LST"), "mine");
}

}  // namespace
}  // namespace pyx::test

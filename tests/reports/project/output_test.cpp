// The project report's output: the print job through the report generator's
// real preview saved as PDF (read with pdftotext), its row values, and the
// text export laid out by PRJBER.EDD from the template store.
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "project_env.h"

#include "common/sections.h"
#include "platform/gui/window.h"
#include "platform/report/ll.h"
#include "platform/xbase/codepage.h"
#include "print/filestore.h"
#include "reports/project/export.h"
#include "reports/project/printjob.h"
#include "support/printing.h"
#include "support/report_env.h"
#include "support/robot.h"
#include "tables/dirs.h"
#include "tables/store.h"

namespace pyx {
namespace {

using namespace reports::project;

// Binary mode keeps the \r\n pairs, which the expected texts below compare literally. A file that
// cannot be opened gives an empty string, not an error.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Tests call evaluate() first to fill UG and then turn it into output with print() or
// exportWith(). Both helpers run under a Robot that lives only for the call, so the message boxes
// are copied to boxes before it goes.
class ProjectOutput : public test::ProjectTest {
protected:
    void SetUp() override {
        // The base comes first because it provides dir, from which the paths below are built.
        ProjectTest::SetUp();
        c_UsrP = dir;
        pdfDir = dir + "pdf/";
        std::filesystem::create_directory(pdfDir);
        cwd = std::filesystem::current_path();
        // An export without a chosen path writes to the current directory, so the process moves
        // into dir. The old directory is kept in cwd and must be restored, as it belongs to the
        // whole process and not to this test.
        std::filesystem::current_path(dir);
        ASSERT_NO_FATAL_FAILURE(test::preparePrinting());
        dbe::DBSELECTAREA("UD");
    }
    void TearDown() override {
        std::filesystem::current_path(cwd);
        // These hooks outlive the fixture object, while the lambdas the tests install capture
        // locals and this by reference. Left in place they would be called with dangling
        // references in a later test.
        setExportFileChooser({});
        ll::llSetReportsDir({});
        sections::setRefusedEntryLog({});
        ProjectTest::TearDown();
    }
    // Prints the evaluated rows with the project of the given kind, 1 for PBE1 and 2 for PBE2, and
    // returns the text of the last PDF the robot saved. An empty string means that no PDF came
    // out, so a caller checking that something is absent must first check that something is
    // present.
    std::string print(int kind) {
        test::Robot robot(pdfDir);
        PBeDrucken(state, true, false, false, kind);
        boxes = robot.boxes;
        if (robot.pdfs.empty()) return {};
        return ll::test::pdfText(robot.pdfs.back());
    }
    // Puts edd into the store as PRJBER.EDD and exports by it. The definition stays stored
    // afterwards, so a later direct call of UgaXport works with it too. The answers are button
    // numbers for the questions the export asks; choose lets the file chooser hook name the
    // target.
    ExportResult exportWith(const std::string& edd, bool choose = false, std::deque<int> answers = {}) {
        EXPECT_TRUE(IN_SAVE("PRJBER.EDD", edd));
        test::Robot robot(pdfDir);
        robot.answers = std::move(answers);
        const ExportResult r = UgaXport(state, PeriADat, PeriEDat, choose);
        boxes = robot.boxes;
        return r;
    }
    std::string pdfDir;
    std::filesystem::path cwd;
    std::vector<test::Robot::Box> boxes;
};

TEST_F(ProjectOutput, DetailPrintShowsTheRowsWithNamesDurationsAndStatus) {
    ASSERT_TRUE(evaluate("ALPHA*"));
    // The heading texts are composed before the print; print() does not do this itself.
    composeReportTexts(llr("PRBDETAIL"), "ALPHA*", 3);
    const std::string text = print(1);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find("PBE1"), std::string::npos) << text;
    // Adler's 2:30 and 3:00 on ALPHA BAU make 5:30, or 5,50 as a decimal, and at the rate of 40
    // cost 220,00. The 30:00 is the sum of 10:00 and 20:00 of the two ALPHA subjects.
    for (const char* s : {"ALPHA BAU", "ALPHA PLAN", "Adler Anna", "Berg Bernd", "5:30", "1:30", "1:00", "5,50",
                          "offen", "laufend", "220,00", "30:00"})
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    // Satztyp 1, 2, 1: the subject's name stands on its first row only.
    size_t count = 0;
    // ALPHA BAU has two rows, Adler's and Berg's, so a name repeated on each row would be counted
    // twice.
    for (size_t p = text.find("ALPHA BAU"); p != std::string::npos; p = text.find("ALPHA BAU", p + 1)) ++count;
    EXPECT_EQ(count, 1u) << text;
    EXPECT_NE(print(2).find("PBE2"), std::string::npos);
}

TEST_F(ProjectOutput, RowValuesFollowTheRightsAndTheStatusList) {
    ASSERT_TRUE(evaluate("*"));
    dbe::WorkArea& ug = dbe::workspace().area(state.UG);
    ug.ordSetFocus(2);
    ug.goTop();
    // AktBetreff is a named value that outlasts a single row, so it is set to a known state before
    // the walk starts.
    xb::setVariable("AktBetreff", xb::Value(""));
    std::vector<double> types;
    for (; !ug.eof(); ug.skip(1)) {
        PBEFLDSTR(state);
        xb::Value v;
        xb::getVariable("Satztyp", v);
        types.push_back(v.num());
    }
    // Four rows come from three subjects: ALPHA BAU has two, of which the second gets type 2,
    // while ALPHA PLAN and BETA have one each.
    EXPECT_EQ(types, (std::vector<double>{1, 2, 1, 1}));
    // Both sizes are fixed here, so a change to what either function returns must be matched by
    // new numbers.
    EXPECT_EQ(PBEFLDSTR(state, true).size(), 32u);
    EXPECT_EQ(PBEVARSTR().size(), 30u);
    auto value = [](const char* n) {
        xb::Value v;
        xb::getVariable(n, v);
        return v;
    };
    ug.goTop();
    PBEFLDSTR(state);
    EXPECT_EQ(value("StdSatz1").num(), 100);
    // Rights 51 and 52 are now missing. The table is not evaluated again: PBEFLDSTR looks at the
    // rights when it fills the values, so the same row that gave 100 now gives 0, while the status
    // stays readable.
    rights({{41, '3'}, {42, '3'}, {48, '1'}});
    PBEFLDSTR(state);
    for (const char* n : {"StdSatz1", "KostSatz1", "Rohertrag"}) EXPECT_EQ(value(n).num(), 0) << n;
    EXPECT_EQ(value("Status").str(), "offen");
    // Edge ranks of the status list: 0 still shows the first text, and 6 lies beyond the five
    // texts and shows the error text instead of reading past the end.
    for (auto [rank, text] : {std::pair{0.0, std::string("geplant")}, std::pair{6.0, llr("IC_ERROR")}}) {
        // The record must be locked before put may change it in the shared table.
        ASSERT_TRUE(ug.rlock());
        ug.put("REIHUNG", xb::Value(rank));
        PBEFLDSTR(state);
        EXPECT_EQ(value("Status").str(), text);
    }
}

TEST_F(ProjectOutput, APageFullLosesNoRow) {
    // Together with the three ALPHA rows of the fixture this gives 73 rows. The numbers 1000 to
    // 1069 all have four digits, so no name is the beginning of another and each search below can
    // match only its own row.
    for (int i = 0; i < 70; ++i) {
        addSubject({double(1000 + i), "ALPHA ZEILE " + std::to_string(1000 + i), 1});
        book(2, test::ymd(2024, 4, 1), "08:00", "08:30", 1000 + i);
    }
    ASSERT_TRUE(evaluate("ALPHA*"));
    composeReportTexts(llr("PRBDETAIL"), "ALPHA*", 3);
    const std::string text = print(1);
    for (int i = 0; i < 70; ++i)
        EXPECT_NE(text.find("ALPHA ZEILE " + std::to_string(1000 + i)), std::string::npos) << i;
}

TEST_F(ProjectOutput, ExportWithTheDefaultFields) {
    ASSERT_TRUE(evaluate("ALPHA*"));
    ASSERT_EQ(exportWith(slurp(std::string(PYX_SOURCE_DIR) + "/resources/store/PRJBER.EDD")), ExportResult::Written);
    // The hours carry a decimal point here, unlike the comma on paper. 11 and 22 are the DNNR
    // values given to employee(), and 10 matches the UGNR that subject() writes for each subject.
    EXPECT_EQ(slurp(dir + "PROJEKT.TXT"), "11;Adler Anna;5.50;10\r\n22;Berg Bernd;1.50;10\r\n11;Adler Anna;1.00;10\r\n");
}

TEST_F(ProjectOutput, TheHeaderGoesOnlyIntoANewFileAndCsvForcesTheSemicolon) {
    ASSERT_TRUE(evaluate("ALPHA PLAN"));
    // Each line under FELDER is a quoted expression whose result becomes one field, so 'A' gives
    // A. ALPHA PLAN has a single row, hence one line A|B per export.
    const std::string edd = "[STEUERUNG]\nix_Kennsatz := \"KOPF\"\nix_Separator := \"|\"\n\n[FELDER]\n\"'A'\"\n\"'B'\"\n";
    ASSERT_EQ(exportWith(edd), ExportResult::Written) << (boxes.empty() ? "" : boxes.back().text);
    EXPECT_EQ(slurp(dir + "PROJEKT.TXT"), "KOPF\r\nA|B\r\n");
    // The file exists by now, so the export asks; button 2 appends, and the header is not written
    // again.
    ASSERT_EQ(exportWith(edd, false, {2}), ExportResult::Written);
    EXPECT_EQ(slurp(dir + "PROJEKT.TXT"), "KOPF\r\nA|B\r\nA|B\r\n");
    // Cancel at the question: nothing written.
    EXPECT_EQ(exportWith(edd, false, {3}), ExportResult::Cancelled);
    EXPECT_EQ(slurp(dir + "PROJEKT.TXT"), "KOPF\r\nA|B\r\nA|B\r\n");
    // Esc or the close box at the question: cancelled as well.
    {
        test::Robot robot(pdfDir);
        // The hook is set after the robot is built and closes the question's window instead of
        // pressing a button. The export uses the definition that the last exportWith left in the
        // store.
        setSicherHook([](const std::vector<gui::XbpPushButton*>& bs) {
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, gui::XbpWindow::fromWidget(bs[0]->widget()->window()));
        });
        EXPECT_EQ(UgaXport(state, PeriADat, PeriEDat, false), ExportResult::Cancelled);
    }
    EXPECT_EQ(slurp(dir + "PROJEKT.TXT"), "KOPF\r\nA|B\r\nA|B\r\n");
    // The mixed case of the extension shows that it is compared without regard to case. The
    // semicolon then replaces the separator | of the definition, and the header appears because
    // the file is new.
    setExportFileChooser([&](const std::string&) { return std::optional<std::string>(dir + "out.CsV"); });
    ASSERT_EQ(exportWith(edd, true), ExportResult::Written);
    EXPECT_EQ(slurp(dir + "out.CsV"), "KOPF\r\nA;B\r\n");
}

TEST_F(ProjectOutput, ADesignClosedWithoutSavingStoresNothing) {
    ASSERT_TRUE(evaluate("ALPHA*"));
    std::string stored;
    {
        test::Robot robot(pdfDir);
        robot.saveDesign = false;
        PBeGestalten(state, 2);
    }
    // A result of 0 means the store holds no such entry. The design does leave a working copy in
    // the user directory, so that file alone does not prove a saved design.
    EXPECT_EQ(IN_READ("PBE2.LST", stored), 0);
    EXPECT_TRUE(std::filesystem::exists(dir + "PBE2.LST")) << "the default in the user directory";
    EXPECT_EQ(projectFileOf(0), "PBE1.LST");
    EXPECT_EQ(projectFileOf(4), "PBE1.LST");
}

TEST_F(ProjectOutput, AFailedWriteIsReportedWithTheFileName) {
    ASSERT_TRUE(evaluate("ALPHA*"));
    // /dev/full can be opened, but writing to it fails for lack of space, so this failure shows
    // only once data is written. The path under none/ below fails earlier, at opening, because the
    // directory does not exist.
    setExportFileChooser([](const std::string&) { return std::optional<std::string>("/dev/full"); });
    EXPECT_EQ(exportWith("[STEUERUNG]\n\n[FELDER]\n", true, {1}), ExportResult::Failed);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().text.find("/dev/full"), std::string::npos) << boxes.back().text;
    setExportFileChooser([&](const std::string&) { return std::optional<std::string>(dir + "none/x.txt"); });
    EXPECT_EQ(exportWith("[STEUERUNG]\n\n[FELDER]\n", true), ExportResult::Failed);
}

TEST_F(ProjectOutput, TheDefinitionRunsInTheSandboxAndStaysInTheCurrentDirectory) {
    ASSERT_TRUE(evaluate("ALPHA*"));
    std::vector<std::string> refused;
    sections::setRefusedEntryLog([&](const std::string& entry, const xb::XbError&) { refused.push_back(entry); });
    EXPECT_EQ(exportWith("[STEUERUNG]\nix_Dateiname := \"../escape.txt\"\n\n[FELDER]\n"), ExportResult::Failed);
    EXPECT_FALSE(std::filesystem::exists(dir + "../escape.txt"));
    // Both entries are refused, yet the export goes on with the rest of the definition and writes
    // PROJEKT.TXT, its default name.
    EXPECT_EQ(exportWith("[STEUERUNG]\nc_UsrP := \"/\"\nFERASE(\"PROJEKT.TXT\")\n\n[FELDER]\n", false, {1}),
              ExportResult::Written);
    // The list gathers entries from both exports. Exactly two means that the path in the first one
    // was not refused as an entry: the assignment ran, and the export itself failed on the name.
    EXPECT_EQ(refused.size(), 2u);
    EXPECT_EQ(c_UsrP, dir);
    EXPECT_TRUE(std::filesystem::exists(dir + "PROJEKT.TXT"));
}

// Money the dialog hides from a user without rights 51 and 52 stays off the
// paper: in the shipped detail and overview projects, and in a project of
// the user's own that prints the money fields plainly.
TEST_F(ProjectOutput, ARefusedUserSeesNoMoneyOnPaper) {
    ASSERT_TRUE(evaluate("ALPHA*"));
    // Cost (hours x rate) 220,00, 45,00, 40,00; value (hours x price) 550,00,
    // 150,00, 50,00; the price 100,00 of ALPHA BAU.
    const std::vector<std::string> money = {"220,00", "45,00", "40,00", "550,00", "150,00", "100,00"};
    // Returns the amounts found instead of a flag, so a failed comparison names what was printed.
    auto shown = [&](const std::string& text) {
        std::vector<std::string> out;
        for (const std::string& m : money)
            if (text.find(m) != std::string::npos) out.push_back(m);
        return out;
    };
    // The third column computes its amount itself, 5,50 x 100,00 = 550,00 for Adler, so hiding
    // only the finished cost field would not be enough. The last column prints Lohnkosten without
    // Str, leaving the formatting to the generator.
    const std::string own = "[Project]\r\nKind=List\r\nLastModified=\r\nPage=A4,Portrait,15,15,15,15\r\n[Line]\r\n"
                            "[Column]\r\nHeading=\r\nWidth=40\r\nValue=Betreff\r\n"
                            "[Column]\r\nHeading=\r\nWidth=30\r\nValue=Str(Lohnkosten,10,2)\r\n"
                            "[Column]\r\nHeading=\r\nWidth=30\r\nValue=Str(DauerDezimal * StdSatz1,10,2)\r\n"
                            "[Column]\r\nHeading=\r\nWidth=30\r\nValue=Str(StdSatz1,8,2) + Str(KostSatz1,8,2)\r\n"
                            "[Column]\r\nHeading=\r\nWidth=30\r\nValue=Lohnkosten\r\n";
    struct Case {
        const char* who;
        std::map<int, char> levels;
        bool sees;
    } cases[] = {{"rights 51 and 52", {{41, '3'}, {42, '3'}, {48, '1'}, {51, '3'}, {52, '3'}}, true},
                 {"neither right", {{41, '3'}, {42, '3'}, {48, '1'}}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        rights(c.levels);
        composeReportTexts(llr("PRBDETAIL"), "ALPHA*", rightsValue());
        // Without a PBE1.LST in the user directory the shipped detail project is used, not the one
        // written further down in the previous round.
        std::filesystem::remove(dir + "PBE1.LST");
        const std::string detail = print(1), overview = print(2);
        ASSERT_NE(detail.find("ALPHA BAU"), std::string::npos) << detail;
        ASSERT_NE(overview.find("ALPHA BAU"), std::string::npos) << overview;
        // The temporary stream closes at the end of this statement, so the project is complete on
        // disk before print() reads it.
        std::ofstream(dir + "PBE1.LST", std::ios::binary) << own;
        const std::string designed = print(1);
        ASSERT_NE(designed.find("ALPHA BAU"), std::string::npos) << designed;
        // This branch is the counterpart of the other: it shows that the amounts do appear in this
        // spelling when allowed, without which their absence below would prove nothing.
        if (c.sees) {
            EXPECT_NE(detail.find("220,00"), std::string::npos) << detail;
            EXPECT_NE(overview.find("550,00"), std::string::npos) << overview;
            EXPECT_NE(designed.find("220,00"), std::string::npos) << designed;
            EXPECT_NE(designed.find("550,00"), std::string::npos) << designed;
        } else {
            EXPECT_EQ(shown(detail), std::vector<std::string>{}) << detail;
            EXPECT_EQ(shown(overview), std::vector<std::string>{}) << overview;
            EXPECT_EQ(shown(designed), std::vector<std::string>{}) << designed;
        }
        std::filesystem::remove(dir + "PBE1.LST");
    }
}

// A definition that names a path for the export file is refused with a box
// that names the file, says where the export may write and how to choose
// another place; nothing is written there.
TEST_F(ProjectOutput, ADefinitionNamingAPathSaysWhereTheExportMayWrite) {
    ASSERT_TRUE(evaluate("ALPHA*"));
    const std::string outside = dir + "elsewhere/PROJEKT.TXT";
    // The directory exists, so a failed export cannot be explained by a missing folder.
    std::filesystem::create_directories(dir + "elsewhere");
    // An absolute path, a relative one with a subdirectory and one with a drive letter and
    // backslashes must all be refused, the last one also where a backslash is an ordinary
    // character in a file name.
    for (const std::string& name : {outside, std::string("export/PROJEKT.TXT"), std::string("C:\\EXPORT\\P.TXT")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(exportWith("[STEUERUNG]\nix_Dateiname := \"" + name + "\"\n\n[FELDER]\n"), ExportResult::Failed);
        ASSERT_EQ(boxes.size(), 1u);
        const std::string& text = boxes[0].text;
        // The texts from llr are in code page 850 and the box text is UTF-8, so they are converted
        // before the search. ZEEX5DT_I must not appear: the box carries a message of its own for
        // this case.
        EXPECT_EQ(text.find(xb::cp850ToUtf8(llr("ZEEX5DT_I"))), std::string::npos) << text;
        EXPECT_NE(text.find("PRJBER.EDD"), std::string::npos) << text;
        EXPECT_NE(text.find(xb::cp850ToUtf8(llr("PRJXPFAD2_I"))), std::string::npos) << text;
        EXPECT_NE(text.find(std::filesystem::current_path().string()), std::string::npos) << text;
    }
    EXPECT_FALSE(std::filesystem::exists(outside));
}

}  // namespace
}  // namespace pyx

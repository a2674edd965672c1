// Export of a work area to text: default field lists, definitions with
// [STEUERUNG] and [FELDER], headers, terminators, conditions, the sandbox of
// the definition's entries, and failures reported as failures.
#include "dialogs/txtexport.h"
#include "files_env.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"

namespace pyx::test {
namespace {

using xb::Value;

// Tests of DBFINTXT on a small work area, EXP, with the records 12 Meier, 7 Huber and 3 Abel in
// that order. The definition text is passed in directly, and the exported files are compared byte
// by byte.
class Export : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        dbe::DBCREATE(dir + "EXP.DBF", Structure{{"NR", 'N', 5, 0}, {"NAME", 'C', 20, 0}, {"AKTIV", 'L', 1, 0}});
        dbe::DBUSEAREA(true, "", dir + "EXP.DBF", "EXP", false, false);
        add(12, "Meier", true);
        add(7, "Huber", false);
        add(3, "Abel", true);
    }
    void add(int nr, const std::string& name, bool aktiv) {
        ASSERT_TRUE(ADD_REC(0));
        dbe::fieldPut("NR", Value(nr));
        dbe::fieldPut("NAME", Value(name));
        dbe::fieldPut("AKTIV", Value(aktiv));
        DBCU();
    }
    // Runs the export without questions or messages. The result is the number of records written.
    int run(const std::string& def, const Value& fixed = {}, const Value& cond = {}, ExportOutcome* out = nullptr) {
        return DBFINTXT(def, {}, cond, fixed, nullptr, {}, Value(false), out);
    }
};

// The export walks through all records, so starting on record 2 shows two things: it begins at the
// top, and it returns to the record where the caller stood.
TEST_F(Export, WithoutDefinitionDelimitedWithHeader) {
    dbe::DBGOTO(2);
    EXPECT_EQ(run(""), 3);
    EXPECT_EQ(read("QVExport.TXT"), "NR;NAME;AKTIV\r\n12;Meier;1\r\n7;Huber;0\r\n3;Abel;1\r\n");
    EXPECT_EQ(dbe::RECNO(), 2);
    EXPECT_TRUE(shown().empty());  // not interactive: no message
}

// The header puts a blank between the names, but the columns follow each other without one: 5 for
// NR, 20 for NAME and 1 for AKTIV.
TEST_F(Export, WithoutDefinitionFixedWidth) {
    EXPECT_EQ(run("", Value(true)), 3);
    EXPECT_EQ(read("QVExport.TXT"), "NR NAME AKTIV\r\n"
                                    "   12Meier               1\r\n"
                                    "    7Huber               0\r\n"
                                    "    3Abel                1\r\n");
}

TEST_F(Export, DefaultFieldLists) {
    dbe::DBCREATE(dir + "ALL.DBF", Structure{{"DNNR", 'N', 5, 0}, {"BETRAG", 'N', 10, 2}, {"NAME", 'C', 8, 0},
                                             {"AB", 'D', 8, 0}, {"OK", 'L', 1, 0}, {"NOTE", 'M', 10, 0}});
    dbe::DBUSEAREA(true, "", dir + "ALL.DBF", "ALL", false, false);
    auto texts = [](const Value& v) {
        std::vector<std::string> out;
        for (const Value& e : *v.arr()) out.push_back(e.str());
        return out;
    };
    // Without the flag the expressions trim numbers and texts for a delimited file; with it they
    // keep the full field width. Dates and logicals are the same in both lists, and the memo is an
    // empty expression, so the column count still matches the header.
    EXPECT_EQ(texts(EXFLDDEF()), (std::vector<std::string>{"ltrim(str(DNNR,  5, 0))", "ltrim(str(BETRAG, 10, 2))",
                                                           "alltrim(NAME)", "dtoc(AB)", "iif(OK,'1','0')", ""}));
    EXPECT_EQ(texts(EXFLDDEF(Value(true))), (std::vector<std::string>{"str(DNNR,  5, 0)", "str(BETRAG, 10, 2)", "NAME",
                                                                      "dtoc(AB)", "iif(OK,'1','0')", ""}));
    // A memo column contributes an empty value.
    ASSERT_TRUE(ADD_REC(0));
    dbe::fieldPut("DNNR", Value(42));
    dbe::fieldPut("BETRAG", Value(-1.5));
    dbe::fieldPut("NAME", Value("x"));
    dbe::fieldPut("AB", Value(ymd(2024, 3, 5)));
    dbe::fieldPut("NOTE", Value("memo text"));
    DBCU();
    // OK was not filled, so it exports as 0, and the empty memo leaves the line ending in a
    // separator.
    EXPECT_EQ(run(""), 1);
    EXPECT_EQ(read("QVExport.TXT"), "DNNR;BETRAG;NAME;AB;OK;NOTE\r\n42;-1.50;x;05.03.24;0;\r\n");
}

// The terminator from the definition applies to the records only: the header line still ends with
// CR LF, while the records end with a lone CR. The fields are calculated per record, so NR 12
// gives 24.
TEST_F(Export, DefinitionWithTabHeaderAndFields) {
    const std::string def =
        "[STEUERUNG]\r\nix_Separator := chr(9)\r\nix_KennSatz := \"Kopf der Datei\"\r\nix_Dateiname := \"OUT.TXT\"\r\n"
        "ix_Terminator := chr(13)\r\n\r\n"
        "[FELDER]\r\n\"alltrim(NAME)\"\r\n\"ltrim(str(NR * 2))\"\r\n";
    EXPECT_EQ(run(def), 3);
    EXPECT_EQ(read("OUT.TXT"), "Kopf der Datei\r\nMeier\t24\rHuber\t14\rAbel\t6\r");
}

TEST_F(Export, ControlSectionWithoutFieldsUsesTheDefaultList) {
    EXPECT_EQ(run("[STEUERUNG]\r\nix_Dateiname := 'A.TXT'\r\n"), 3);
    EXPECT_EQ(read("A.TXT"), "12;Meier;1\r\n7;Huber;0\r\n3;Abel;1\r\n");  // ix_KennZeilen 0: no header
    // An empty separator switches to fixed width by itself, although the caller didn't ask for it.
    EXPECT_EQ(run("[STEUERUNG]\r\nix_Dateiname := 'B.TXT'\r\nix_Separator := ''\r\nix_KennZeilen := 1\r\n"), 3);
    // The header takes 13 characters and 2 for its line end, the first record 5 + 20 + 1 = 26.
    EXPECT_EQ(read("B.TXT").substr(0, 15 + 26), "NR NAME AKTIV\r\n   12Meier               1");
}

// The header looks as if each name had the separator before it and a single character were cut off
// the front. With ";" nothing would be left over; with "||" one bar stays, giving 18 characters
// with the line end.
TEST_F(Export, TwoCharacterSeparatorInTheNameHeader) {
    EXPECT_EQ(run("[STEUERUNG]\r\nix_Separator := '||'\r\nix_KennZeilen := 1\r\n"), 3);
    EXPECT_EQ(read("QVExport.TXT").substr(0, 18), "|NR||NAME||AKTIV\r\n");
}

// The conditions add up. NR > 5 leaves Meier and Huber; the caller's text brings its own operator,
// and AKTIV then leaves Meier. The filter NR < 10 works on top of the definition and leaves Huber
// alone.
TEST_F(Export, ConditionsOfTheDefinitionAndTheCaller) {
    const std::string def = "[STEUERUNG]\r\nix_Bedingung := 'NR > 5'\r\n[FELDER]\r\n\"alltrim(NAME)\"\r\n";
    EXPECT_EQ(run(def), 2);
    EXPECT_EQ(read("QVExport.TXT"), "Meier\r\nHuber\r\n");
    EXPECT_EQ(run(def, {}, Value(".and. AKTIV")), 1);
    EXPECT_EQ(read("QVExport.TXT"), "Meier\r\n");  // overwritten without a question: not interactive
    dbe::DBSETFILTER("NR < 10");
    EXPECT_EQ(run(def), 1);
    EXPECT_EQ(read("QVExport.TXT"), "Huber\r\n");
}

// While a record is evaluated, DATENSATZ still holds the previous line with its terminator. It is
// empty at first; "Meier;0;QVExport.TXT" has 20 characters and 2 for the line end, so Huber sees
// 22, and his line, one digit longer, gives Abel 23.
TEST_F(Export, TheExpressionsSeeTheExportsVariables) {
    const std::string def = "[FELDER]\r\n\"alltrim(NAME)\"\r\n\"ltrim(str(len(DATENSATZ)))\"\r\n\"ix_Dateiname\"\r\n";
    EXPECT_EQ(run(def), 3);
    EXPECT_EQ(read("QVExport.TXT"), "Meier;0;QVExport.TXT\r\nHuber;22;QVExport.TXT\r\nAbel;23;QVExport.TXT\r\n");
}

TEST_F(Export, InteractiveAsksAndReportsTheCount) {
    write("QVExport.TXT", "old");
    question.answers = {1};
    EXPECT_EQ(DBFINTXT("", Value("Mitarbeiter")), 3);
    ASSERT_EQ(question.asked.size(), 1u);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(utf8(shown()[0].title), "Mitarbeiter");
    EXPECT_EQ(utf8(shown()[0].text), "3 Datensätze wurden in die Datei QVExport.TXT exportiert!");
    EXPECT_EQ(shown()[0].icon, QMessageBox::Information);
    // Cancelled at the question: nothing written, no record moved.
    question.answers = {3};
    dbe::DBGOTO(3);
    EXPECT_EQ(DBFINTXT("", Value("Mitarbeiter")), 0);
    EXPECT_EQ(dbe::RECNO(), 3);
    EXPECT_EQ(shown().size(), 1u);
}

TEST_F(Export, AFailedWriteIsAFailureNotASuccess) {
    // The added lines have at least 14 bytes each, 2800 together, several times a block of 512.
    for (int i = 0; i < 200; ++i) add(100 + i, "Name " + std::to_string(i), true);
    question.answers = {2};  // append to the existing /dev/full
    ExportOutcome out;
    const int n = DBFINTXT("[STEUERUNG]\r\nix_Dateiname := '/dev/full'\r\n", Value("Export"), {}, {}, nullptr, {},
                           Value(true), &out);
    // Once writing has failed the count is 0, not the number of records handled so far, so no
    // caller can take it for a success.
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(out.ok);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(utf8(shown()[0].text), "Fehler beim Schreiben der Datei /dev/full");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("/dev/full"), std::string::npos);
}

// Unlike a failed write, a failing expression keeps what was done: the count is 1 for the finished
// line of Meier, and only the outcome and the log tell that the export broke off.
TEST_F(Export, AFailingExpressionStopsWithTheCompleteLinesWritten) {
    // Record 2 makes the field expression fail (a number where a text is needed).
    const std::string def = "[FELDER]\r\n\"iif(NR == 7, 7, alltrim(NAME))\"\r\n";
    ExportOutcome out;
    EXPECT_EQ(run(def, {}, {}, &out), 1);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(read("QVExport.TXT"), "Meier\r\n");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("Datensatz 2"), std::string::npos);
}

TEST_F(Export, RefusedEntriesAreSkippedAndLogged) {
    std::string datP = c_DatP;
    // Makes c_DatP reachable by name, so that the assignment in the definition is refused by the
    // sandbox rather than failing on an unknown variable.
    tables::registerVariables();
    const std::string def =
        "[STEUERUNG]\r\nc_DatP := '/tmp/'\r\nix_Separator := ','\r\nFERASE('EXP.DBF')\r\n[FELDER]\r\n\"alltrim(NAME)\"\r\n"
        "\"ltrim(str(NR))\"\r\n";
    EXPECT_EQ(run(def), 3);
    EXPECT_EQ(read("QVExport.TXT"), "Meier,12\r\nHuber,7\r\nAbel,3\r\n");
    EXPECT_EQ(c_DatP, datP);
    EXPECT_TRUE(exists("EXP.DBF"));
    // The assignment to c_DatP and the FERASE call. The separator set between them still takes
    // effect, so a refused entry doesn't end the section.
    EXPECT_EQ(refused.size(), 2u);
}

// A refused entry in the control section is skipped, but in a field expression it fails the
// export, here before the first line is complete.
TEST_F(Export, AFieldExpressionCannotAssignWhatIsNotTheExports) {
    tables::registerVariables();
    const std::string before = c_DatP;
    ExportOutcome out;
    EXPECT_EQ(run("[FELDER]\r\n\"c_DatP := 'x'\"\r\n", {}, {}, &out), 0);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(c_DatP, before);
}

TEST_F(Export, AFileNameFromTheDefinitionIsChecked) {
    ExportOutcome out;
    EXPECT_EQ(run("[STEUERUNG]\r\nix_Dateiname := '../outside.txt'\r\n", {}, {}, &out), 0);
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(std::filesystem::exists(dir + "../outside.txt"));
}

// With the three from SetUp there are 250 records. Progress is reported at 100 and 200; the
// remaining 50 bring no further step, only the end.
TEST_F(Export, ProgressOfManyRecords) {
    for (int i = 0; i < 247; ++i) add(i, "n", true);
    EXPECT_EQ(run(""), 250);
    ASSERT_EQ(progress.runs.size(), 1u);
    EXPECT_EQ(progress.runs[0].steps, (std::vector<std::string>{"100", "200"}));
    EXPECT_TRUE(progress.runs[0].finished);
}

TEST_F(Export, CallableByName) {
    // The condition may start with .and. even though the definition gives none to join it to.
    EXPECT_EQ(xb::evalText("DBFINTXT('', 'T', '.and. AKTIV', .f., NIL, NIL, .f.)").num(), 2);
    EXPECT_EQ(read("QVExport.TXT"), "NR;NAME;AKTIV\r\n12;Meier;1\r\n3;Abel;1\r\n");
    // From stored text an existing file is not overwritten without a question.
    EXPECT_EQ(xb::evalText("DBFINTXT('', 'T', NIL, .f., NIL, NIL, .f.)").num(), 0);
    EXPECT_EQ(read("QVExport.TXT"), "NR;NAME;AKTIV\r\n12;Meier;1\r\n3;Abel;1\r\n");
    EXPECT_EQ(xb::evalText("len(EXFLDDEF(.t.))").num(), 3);
}

}  // namespace
}  // namespace pyx::test

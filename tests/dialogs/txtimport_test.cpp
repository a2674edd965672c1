// Import of text files into a work area: a round trip through export and
// import, faulty lines in the error log, records kept when a check fails,
// backups, header lines, conditions, an unterminated last line, cancelling,
// protected fields and the functions the definitions call.
#include <filesystem>
#include <random>

#include "dialogs/txtexport.h"
#include "dialogs/txtimport.h"
#include "files_env.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"

namespace pyx::test {
namespace {

using xb::Value;
namespace fs = std::filesystem;

// One field of each type N, C, D, L and M, so the round trip covers each conversion. The order
// counts: the comparison there takes kLayout[f].name as the label of value f. HatfeldAndPosds
// checks the widths and decimals of NR, NAME and BETRAG, so a change here has to be made there
// too.
const Structure kLayout = {{"NR", 'N', 5, 0},     {"NAME", 'C', 30, 0},   {"SEIT", 'D', 8, 0},
                           {"AKTIV", 'L', 1, 0},  {"BETRAG", 'N', 10, 2}, {"NOTIZ", 'M', 10, 0}};

// Field values of the current record.
std::vector<Value> record() { return dbe::workspace().area().record(); }

// Each test starts with an empty table IMP as the current work area, which is where the import
// writes. A test that opens a second table has to mind the selection, because open() leaves the
// new area selected.
class Import : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        // The day is fixed because it is part of the backup names: 5 March 2024 gives
        // IZ240305.001.
        clock.day = ymd(2024, 3, 5);
        area = open("IMP");
    }
    // A new table of the layout, opened shared with its index on NR (and a
    // second order when asked).
    int open(const std::string& base, const std::string& secondKey = "") {
        dbe::DBCREATE(dir + base + ".DBF", kLayout);
        dbe::DBUSEAREA(true, "", dir + base + ".DBF", base, false, false);
        dbe::DBCREATEINDEX(dir + base + "1.NTX", "NR");
        if (!secondKey.empty()) dbe::DBCREATEINDEX(dir + base + "2.NTX", secondKey);
        dbe::DBCLOSEAREA();
        // Closed after indexing and opened again shared, so that the Holder in
        // ALockedRecordIsReportedNotCountedAsDone can open the same table and lock a record in it.
        dbe::DBUSEAREA(true, "", dir + base + ".DBF", base, true, false);
        // The index on NR goes on the list first and so is order 1, the number the POSDS calls
        // use. The second key becomes order 2.
        dbe::ORDLISTADD(dir + base + "1.NTX");
        if (!secondKey.empty()) dbe::ORDLISTADD(dir + base + "2.NTX");
        return dbe::SELECT();
    }
    // Returns nothing because ASSERT_TRUE can only be used in a void function. If it fails, only
    // add() is left and the calling test goes on. Fields other than NR and NAME stay empty.
    void add(int nr, const std::string& name) {
        ASSERT_TRUE(ADD_REC(0));
        dbe::fieldPut("NR", Value(nr));
        dbe::fieldPut("NAME", Value(name));
        DBCU();
    }
    // Finds the line's number in the index of the target area.
    ImportFind byNumber() {
        // The first entry of the passed array is itself an array, and its second element is the
        // value searched for. That value is the record number only while ixNR is the first field
        // of the definition, as in kSimple.
        return [this](const Value& aDbS) { return POSDS(Value(area), Value(1), (*(*aDbS.arr())[0].arr())[1]); };
    }
    // Looks at the last box alone, in UTF-8 so that umlauts compare with the literals here.
    // Without a box it gives an empty string, since back() on an empty list is undefined.
    std::string summary() { return shown().empty() ? std::string() : utf8(shown().back().text); }
    // Number of the IMP area. open() returns its number without storing it, so this one stays
    // valid when further tables are opened.
    int area = 0;
};

const std::string kSimple =
    "[IMPORT]\r\nix_Separator := ','\r\nixNR := \"FELD(1)\"\r\nixNAME := \"alltrim(FELD(2))\"\r\n";

TEST_F(Import, RoundTripOfEveryFieldType) {
    // A fixed seed gives the same records in each run, so a failing record number can be looked up
    // again.
    std::mt19937 rng(7);
    // The values hold what can upset a text line: the separator, quotes, an empty text, leading
    // blanks, umlauts and the full width of 30. With nine names, record 1 gets index 1 (O'Brien)
    // and record 9 wraps round to Meier.
    const std::vector<std::string> names = {"Meier", "O'Brien", "Huber; Hans", "\"Zorn\"", "", "  eingerückt",
                                            xb::T("Müller-Lüdenscheidt"), "a;\"b\";c", std::string(30, 'x')};
    for (int i = 1; i <= 300; ++i) {
        ASSERT_TRUE(ADD_REC(0));
        dbe::fieldPut("NR", Value(i));
        dbe::fieldPut("NAME", Value(names[size_t(i) % names.size()]));
        // Records 7, 14 and so on have an empty date. The others lie up to 59999 days after
        // 1901-01-01, that is into 2065, so the century has to survive the round trip as well.
        dbe::fieldPut("SEIT", Value(i % 7 == 0 ? xb::Date{} : xb::addDays(ymd(1901, 1, 1), double(rng() % 60000))));
        dbe::fieldPut("AKTIV", Value(i % 3 == 0));
        // Gives -10000.00 to 9999.99, negative amounts included. The longest text has nine
        // characters and fits the width of 10.
        dbe::fieldPut("BETRAG", Value(double(int(rng() % 2000000) - 1000000) / 100.0));
        dbe::fieldPut("NOTIZ", Value(i % 5 == 0 ? std::string() : "Notiz " + std::to_string(i) + "; \"zitiert\""));
        DBCU();
    }
    // NAME and NOTIZ are put in quotes with inner quotes doubled: a;"b";c goes out as "a;""b"";c".
    // Without that the semicolons inside the texts would split the fields on import.
    const std::string exportDef =
        "[STEUERUNG]\r\nix_Dateiname := \"RUND.TXT\"\r\n\r\n[FELDER]\r\n\"ltrim(str(NR))\"\r\n"
        "\"chr(34) + strtran(rtrim(NAME), chr(34), chr(34) + chr(34)) + chr(34)\"\r\n\"dtos(SEIT)\"\r\n"
        "\"iif(AKTIV, '1', '0')\"\r\n\"ltrim(str(BETRAG, 10, 2))\"\r\n"
        "\"chr(34) + strtran(NOTIZ, chr(34), chr(34) + chr(34)) + chr(34)\"\r\n";
    ExportOutcome out;
    // Exports the current area, so it has to run before open("RUND") selects the target table.
    ASSERT_EQ(DBFINTXT(exportDef, {}, {}, {}, nullptr, {}, Value(false), &out), 300);
    ASSERT_TRUE(out.ok) << out.message;

    const int source = area;
    const int target = open("RUND");
    // Modus 0 leaves RUND.TXT under its name. SEIT needs stod because dtos wrote eight digits
    // without separators, while the 1 and 0 of AKTIV are taken as they are.
    const std::string importDef =
        "[IMPORT]\r\nix_Dateiname := \"RUND.TXT\"\r\nix_Modus := 0\r\nixNR := \"FELD(1)\"\r\nixNAME := \"FELD(2)\"\r\n"
        "ixSEIT := \"stod(FELD(3))\"\r\nixAKTIV := \"FELD(4)\"\r\nixBETRAG := \"FELD(5)\"\r\nixNOTIZ := \"FELD(6)\"\r\n";
    ImportCounts counts;
    ImportOptions opts;
    opts.counts = &counts;
    EXPECT_EQ(TXTINDBF(importDef, {}, {}, {}, {}, nullptr, {}, opts), 0);
    // The return value counts faulty lines, and 0 also comes back when nothing was imported at
    // all. The counters are what shows that the 300 records arrived.
    EXPECT_EQ(counts.added, 300);
    EXPECT_EQ(counts.skipped, 0);
    EXPECT_TRUE(logged.empty()) << logged.front();

    ASSERT_EQ(dbe::LASTREC(), 300);
    // Both tables were filled in the same order, so equal record numbers belong together. record()
    // reads the selected area, hence the switch before each of the two reads.
    for (int64_t r = 1; r <= 300; ++r) {
        dbe::DBSELECTAREA(source);
        dbe::DBGOTO(r);
        const std::vector<Value> a = record();
        dbe::DBSELECTAREA(target);
        dbe::DBGOTO(r);
        const std::vector<Value> b = record();
        for (size_t f = 0; f < a.size(); ++f) {
            ASSERT_EQ(a[f].typeLetter(), b[f].typeLetter()) << r << " " << kLayout[f].name;
            EXPECT_TRUE(xb::valuesEqual(a[f], b[f], true))
                << r << " " << kLayout[f].name << ": " << xb::toText(a[f]) << " / " << xb::toText(b[f]);
        }
    }
}

TEST_F(Import, GoodLinesGoInAndBadLinesToTheErrorLog) {
    write("IMPORT.TXT",
          "1;\"Huber; Hans\";01.02.24;1\r\n"
          "2;Meier\r\n"
          "3;Abel;31.02.24;0\r\n"
          "4;\"Zorn \"\"Z\"\"\";15.03.24;T\r\n"
          "5;Kurz;1.1.24;nein\r\n");
    const std::string def =
        "[IMPORT]\r\nixNR := \"FELD(1)\"\r\nixNAME := \"FELD(2)\"\r\nixSEIT := \"FELD(3)\"\r\nixAKTIV := \"FELD(4)\"\r\n";
    ImportCounts counts;
    ImportOptions opts;
    opts.counts = &counts;
    EXPECT_EQ(TXTINDBF(def, {}, {}, {}, {}, nullptr, {}, opts), 3);
    EXPECT_EQ(counts.added, 2);
    EXPECT_EQ(counts.faulty, 3);

    // A faulty line leaves no record behind, not even a deleted one: the table has exactly the two
    // good lines.
    ASSERT_EQ(dbe::LASTREC(), 2);
    dbe::ordSetFocus(0);
    dbe::DBGOTO(1);
    EXPECT_EQ(dbe::fieldGet("NR").num(), 1);
    EXPECT_EQ(xb::rtrim(dbe::fieldGet("NAME").str()), "Huber; Hans");
    // 01.02.24 is read day first and with the year in this century.
    EXPECT_EQ(dbe::fieldGet("SEIT").date(), ymd(2024, 2, 1));
    EXPECT_TRUE(dbe::fieldGet("AKTIV").logical());
    dbe::DBGOTO(2);
    EXPECT_EQ(dbe::fieldGet("NR").num(), 4);
    EXPECT_EQ(xb::rtrim(dbe::fieldGet("NAME").str()), "Zorn \"Z\"");

    ASSERT_EQ(logged.size(), 3u);
    // The entries come in the order of the lines, with the line number, the reason and the line
    // itself in brackets.
    EXPECT_NE(logged[0].find("Zeile 2: zu wenige Felder"), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find("[2;Meier]"), std::string::npos);
    EXPECT_NE(logged[1].find("Zeile 3: kein g"), std::string::npos) << logged[1];
    EXPECT_NE(logged[1].find("SEIT"), std::string::npos);
    EXPECT_NE(logged[2].find("Zeile 5: kein Wahrheitswert"), std::string::npos) << logged[2];
    // Each entry starts with its line break, so the file begins with one and ends without.
    EXPECT_EQ(read("VYK_DBG.TXT"), "\r\nF1: Import DS:         2\r\nF1: Import DS:         3\r\nF1: Import DS:         5");
    EXPECT_EQ(summary(), " Datensätze NEU:2  GEÄNDERT:0  3: FEHLER");
    EXPECT_EQ(utf8(shown().back().title), "Import");
}

TEST_F(Import, AFailedCheckLeavesTheStoredRecordAsItWas) {
    add(7, "Huber");
    dbe::DBGOTO(1);
    ASSERT_TRUE(REC_LOCK(0));
    dbe::fieldPut("BETRAG", Value(12.5));
    dbe::fieldPut("NOTIZ", Value("alte Notiz"));
    DBCU();
    write("IMPORT.TXT", "7,Neuer Name\r\n8,Neu\r\n");
    int checks = 0;
    // The check writes to the record before it refuses. Going back therefore has to undo the
    // change made by the check, memo included, and not just the fields from the line.
    ImportCheck refuse = [&](const Value&, bool isNew) {
        ++checks;
        dbe::fieldPut("NOTIZ", Value("vom Check geändert"));  // the check may change the record further
        return false;
    };
    ImportCounts counts;
    ImportOptions opts;
    opts.counts = &counts;
    EXPECT_EQ(TXTINDBF(kSimple, {}, byNumber(), refuse, {}, nullptr, {}, opts), 2);
    EXPECT_EQ(checks, 2);
    // A refused line counts twice: as changed or added, and as faulty. Two lines thus give 1
    // changed, 1 added and 2 faulty.
    EXPECT_EQ(counts.changed, 1);
    EXPECT_EQ(counts.added, 1);
    EXPECT_EQ(counts.faulty, 2);
    // The existing record keeps every value, the appended one is gone.
    dbe::ordSetFocus(0);
    dbe::DBGOTO(1);
    EXPECT_FALSE(dbe::Deleted());
    EXPECT_EQ(xb::rtrim(dbe::fieldGet("NAME").str()), "Huber");
    EXPECT_EQ(dbe::fieldGet("BETRAG").num(), 12.5);
    EXPECT_EQ(dbe::fieldGet("NOTIZ").str(), "alte Notiz");
    int visible = 0;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1)) ++visible;
    EXPECT_EQ(visible, 1);
    // The appended record is deleted but still takes its place in the file, so LASTREC is 2 while
    // the walk above meets one record.
    EXPECT_EQ(dbe::LASTREC(), 2);
}

TEST_F(Import, FindBlockChangesExistingRecordsAndKeepsUnsetFields) {
    add(7, "Huber");
    dbe::DBGOTO(1);
    ASSERT_TRUE(REC_LOCK(0));
    dbe::fieldPut("BETRAG", Value(99.0));
    DBCU();
    write("IMPORT.TXT", "7,Huber neu\r\n9,Abel\r\n");
    bool sawNew = false, sawOld = false;
    // Returning true accepts the line. isNew tells the two cases apart: number 7 is found and
    // changed, number 9 is not found and appended.
    ImportCheck note = [&](const Value&, bool isNew) {
        (isNew ? sawNew : sawOld) = true;
        return true;
    };
    EXPECT_EQ(TXTINDBF(kSimple, {}, byNumber(), note), 0);
    EXPECT_TRUE(sawNew && sawOld);
    EXPECT_EQ(summary(), " Datensätze NEU:1  GEÄNDERT:1  KEINE FEHLER");
    EXPECT_TRUE(POSDS(Value(area), Value(1), Value(7)));
    EXPECT_EQ(xb::rtrim(dbe::fieldGet("NAME").str()), "Huber neu");
    EXPECT_EQ(dbe::fieldGet("BETRAG").num(), 99);  // not in the definition: kept
    EXPECT_TRUE(POSDS(Value(area), Value(1), Value(9)));
    EXPECT_EQ(dbe::fieldGet("BETRAG").num(), 0);  // and empty in a new record
}

TEST_F(Import, ALockedRecordIsReportedNotCountedAsDone) {
    add(7, "Huber");
    Holder other(dir + "IMP.DBF", Holder::Mode::RecordLock, 1);
    ASSERT_TRUE(other.ok());
    write("IMPORT.TXT", "7,Anders\r\n");
    // The scripted answer is No, after which the line counts as faulty and the import ends
    // normally.
    box.answers = {XBPMB_RET_NO};
    EXPECT_EQ(TXTINDBF(kSimple, {}, byNumber()), 1);
    // The lock is given up before the record is read back.
    other.release();
    dbe::DBGOTO(1);
    EXPECT_EQ(xb::rtrim(dbe::fieldGet("NAME").str()), "Huber");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("gesperrt"), std::string::npos);
}

TEST_F(Import, BackupNamesPerDayAndModus) {
    write("IMPORT.TXT", "1,a\r\n");
    EXPECT_EQ(TXTINDBF(kSimple), 0);
    // The file is renamed before it is read, so the old name is gone and the backup holds the full
    // content.
    EXPECT_FALSE(exists("IMPORT.TXT"));
    EXPECT_EQ(read("IZ240305.001"), "1,a\r\n");
    write("IMPORT.TXT", "2,b\r\n");
    TXTINDBF(kSimple);
    // The second import of the same day takes the next free number.
    EXPECT_TRUE(exists("IZ240305.002"));
    // Modus 0: read where it is.
    write("IMPORT.TXT", "3,c\r\n");
    TXTINDBF(kSimple + "ix_Modus := 0\r\n");
    EXPECT_EQ(read("IMPORT.TXT"), "3,c\r\n");
    EXPECT_FALSE(exists("IZ240305.003"));
    // Modus 1: the backup goes after a clean run ...
    TXTINDBF(kSimple + "ix_Modus := 1\r\nix_BackupID := 'BK'\r\n");
    // This run read the IMPORT.TXT that Modus 0 had left in place above.
    EXPECT_FALSE(exists("IMPORT.TXT"));
    EXPECT_FALSE(exists("BK240305.001"));
    // ... and stays when a line failed.
    write("IMPORT.TXT", "4,d\r\nx,e\r\n");
    EXPECT_EQ(TXTINDBF(kSimple + "ix_Modus := 1\r\nix_BackupID := 'BK'\r\n"), 1);
    EXPECT_EQ(read("BK240305.001"), "4,d\r\nx,e\r\n");
    EXPECT_EQ(importBackupName("/in/IMPORT.TXT", "IZ", ymd(2024, 3, 5), 7), "/in/IZ240305.007");
}

TEST_F(Import, ABackupIdThatLeavesTheDirectoryIsRefused) {
    write("IMPORT.TXT", "1,a\r\n");
    EXPECT_EQ(TXTINDBF(kSimple + "ix_BackupID := '../x'\r\n"), 0);
    // The refusal comes before the file is renamed or read. As no line was faulty the call returns
    // 0, and the log entry is what tells of the error.
    EXPECT_EQ(read("IMPORT.TXT"), "1,a\r\n");
    EXPECT_EQ(dbe::LASTREC(), 0);
    ASSERT_EQ(logged.size(), 1u);
}

TEST_F(Import, AFileThatDoesNotOpenGetsItsNameBack) {
    write("IMPORT.TXT", "1,a\r\n");
    const int holder = OIDATEI(dir + "IMPORT.TXT");  // read exclusively elsewhere
    ASSERT_GT(holder, 0);
    EXPECT_EQ(TXTINDBF(kSimple), 0);
    // Closed before the content is checked, since the file is held exclusively until then.
    FCLOSE(holder);
    EXPECT_EQ(read("IMPORT.TXT"), "1,a\r\n");
    EXPECT_FALSE(exists("IZ240305.001"));
    ASSERT_EQ(question.asked.size(), 1u);
    // 32 is the Windows code for a sharing violation, a file in use by another process.
    EXPECT_NE(question.asked[0].text.find("OS-Fehler 32"), std::string::npos);
    EXPECT_EQ(dbe::LASTREC(), 0);
}

TEST_F(Import, HeaderLinesConditionsAndSkippedLines) {
    write("IMPORT.TXT", "NR,NAME\r\n1,a\r\n#2,b\r\n3,c\r\n   \r\n");
    const std::string def = kSimple + "ix_KennZeilen := 1\r\nix_Bedingung := \"left(DATENSATZ, 1) <> '#'\"\r\n"
                                      "ix_BedInfo := 'ohne Kommentare'\r\n";
    xb::Array msgs;
    for (int i = 1; i <= 22; ++i) msgs.push_back(Value(fileMessage(Value(), i)));
    // Element 0 here is message 1 of the 22. The new text turns up at the start of the progress
    // text below, which shows that the passed messages are used.
    msgs[0] = Value("Datenaustausch");
    ImportCounts counts;
    ImportOptions opts;
    opts.counts = &counts;
    EXPECT_EQ(TXTINDBF(def, {}, {}, {}, Value("Mitarbeiter"), nullptr, Value::array(msgs), opts), 0);
    EXPECT_EQ(counts.added, 2);
    EXPECT_EQ(counts.skipped, 2);
    EXPECT_EQ(summary(), " Datensätze NEU:2  GEÄNDERT:0  KEINE FEHLER\r\nFEHLER: 2 (ohne Kommentare)\r\n#2,b\r\n   \r\n");
    EXPECT_EQ(utf8(shown().back().title), "Mitarbeiter");
    ASSERT_EQ(progress.runs.size(), 1u);
    EXPECT_EQ(progress.runs[0].text, "DatenaustauschIZ240305.001 ...");  // the name as the definition gave it
    // Progress goes by lines read, so the header and the skipped lines take a step too.
    EXPECT_EQ(progress.runs[0].steps, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}

TEST_F(Import, AnUnterminatedLastLineIsReportedNotLost) {
    // The last line has no CR LF. It may be the rest of a file cut off in the middle, so it is
    // counted as skipped and not as faulty, and the call still returns 0.
    write("IMPORT.TXT", "1,a\r\n2,b");
    ImportCounts counts;
    ImportOptions opts;
    opts.counts = &counts;
    EXPECT_EQ(TXTINDBF(kSimple + "ix_Modus := 1\r\n", {}, {}, {}, {}, nullptr, {}, opts), 0);
    EXPECT_EQ(counts.added, 1);
    EXPECT_EQ(counts.skipped, 1);
    EXPECT_NE(summary().find("2,b (ohne Zeilenende)"), std::string::npos) << summary();
    EXPECT_EQ(read("IZ240305.001"), "1,a\r\n2,b");  // the backup keeps the line not read
    ASSERT_EQ(logged.size(), 1u);
}

TEST_F(Import, CancelKeepsWhatWasImported) {
    std::string lines;
    for (int i = 1; i <= 10; ++i) lines += std::to_string(i) + ",n\r\n";
    write("IMPORT.TXT", lines);
    progress.cancelAt = 4;
    ImportCounts counts;
    ImportOptions opts;
    opts.counts = &counts;
    EXPECT_EQ(TXTINDBF(kSimple, {}, {}, {}, {}, nullptr, {}, opts), 0);
    // The return value and the summary look the same as after a complete run; the cancelled flag
    // makes the difference.
    EXPECT_TRUE(counts.cancelled);
    EXPECT_EQ(counts.added, 3);
    EXPECT_EQ(dbe::LASTREC(), 3);
    // The backup has all ten lines, including the seven not imported.
    EXPECT_EQ(read("IZ240305.001"), lines);
    EXPECT_TRUE(progress.runs[0].finished);
    EXPECT_EQ(summary(), " Datensätze NEU:3  GEÄNDERT:0  KEINE FEHLER");
}

TEST_F(Import, ProtectedFieldsAreNeverWritten) {
    write("IMPORT.TXT", "1,a,999\r\n");
    ImportOptions opts;
    // The name matches BETRAG despite small letters and the blank at the end. The line is not
    // faulty for it; the field is simply left out.
    opts.protectedFields = {"betrag "};
    EXPECT_EQ(TXTINDBF(kSimple + "ixBETRAG := \"FELD(3)\"\r\n", {}, {}, {}, {}, nullptr, {}, opts), 0);
    dbe::DBGOTO(1);
    EXPECT_EQ(dbe::fieldGet("BETRAG").num(), 0);
    EXPECT_EQ(dbe::fieldGet("NR").num(), 1);
}

TEST_F(Import, TheSectionIsSandboxed) {
    tables::registerVariables();
    const std::string datP = c_DatP;
    write("IMPORT.TXT", "1,a\r\n");
    // The assignment to c_DatP and the FERASE call are the two refused lines, while the ix_
    // variable is accepted. The later ixNAME replaces the one in kSimple, so the name becomes
    // 'frei' + 'a'.
    const std::string def = kSimple + "c_DatP := '/tmp/'\r\nFERASE('IMP.DBF')\r\nix_Usr1 := 'frei'\r\n"
                                      "ixNAME := \"ix_Usr1 + FELD(2)\"\r\n";
    EXPECT_EQ(TXTINDBF(def), 0);
    EXPECT_EQ(c_DatP, datP);
    EXPECT_EQ(refused.size(), 2u);
    dbe::DBGOTO(1);
    EXPECT_EQ(xb::rtrim(dbe::fieldGet("NAME").str()), "freia");
    // A field expression that assigns outside the import is a faulty line.
    write("IMPORT.TXT", "2,b\r\n");
    // This assignment sits in a field expression and is evaluated with the line. It therefore
    // costs that line and returns 1, where the refused settings above returned 0.
    EXPECT_EQ(TXTINDBF(kSimple + "ixNAME := \"c_DatP := FELD(2)\"\r\n"), 1);
    EXPECT_EQ(c_DatP, datP);
}

TEST_F(Import, MissingDefinitionFileOrBadDefinition) {
    EXPECT_EQ(TXTINDBF(""), 0);
    ASSERT_EQ(question.asked.size(), 1u);
    EXPECT_EQ(question.asked[0].text, "Importdefinitionsdatei nicht gefunden!");
    EXPECT_EQ(question.asked[0].buttons, std::vector<std::string>{"     OK     "});
    EXPECT_EQ(question.asked[0].tone, 9);

    // No IMPORT.TXT has been written yet, so the missing data file is reported in a box.
    EXPECT_EQ(TXTINDBF(kSimple), 0);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(utf8(shown()[0].text), "Datei IMPORT.TXT nicht gefunden!");
    EXPECT_EQ(shown()[0].icon, QMessageBox::Warning);

    write("IMPORT.TXT", "1,a\r\n");
    // The expression is checked before the file is renamed, which is why IMPORT.TXT is still there
    // afterwards.
    EXPECT_EQ(TXTINDBF("[IMPORT]\r\nixNR := \"FELD(1) +* 2\"\r\n"), 0);
    EXPECT_EQ(read("IMPORT.TXT"), "1,a\r\n");  // nothing touched
    EXPECT_EQ(TXTINDBF("[IMPORT]\r\nix_Dateiname := '../IMPORT.TXT'\r\nixNR := \"FELD(1)\"\r\n"), 0);
    EXPECT_EQ(logged.size(), 2u);
}

TEST_F(Import, AnotherSectionOfTheDefinition) {
    write("TERMINE.TXT", "5;x\r\n");
    const std::string def = "[IMPORT]\r\nixNR := \"FELD(1)\"\r\n\r\n[TERMINE]\r\nix_Dateiname := 'TERMINE.TXT'\r\n"
                            "ixNR := \"val(FELD(1)) * 10\"\r\n";
    // The section is passed with its brackets. 5 * 10 gives 50; a value of 5 would mean that
    // [IMPORT] had been used.
    EXPECT_EQ(TXTINDBF(def, Value("[TERMINE]")), 0);
    dbe::DBGOTO(1);
    EXPECT_EQ(dbe::fieldGet("NR").num(), 50);
}

TEST_F(Import, FieldsOfALine) {
    xb::PrivateScope scope;
    // FELD reads these two variables by name. The references stay bound to them, so an assignment
    // in the loop sets the line for the next call.
    Value& line = scope.declare("DATENSATZ", Value(""));
    Value& sep = scope.declare("ix_Separator", Value(";"));
    struct Case {
        std::string line, sep;
        long n;
        std::string field;
    };
    // Quotes count only around a whole field: 5" disk and "a"b keep theirs, and an opening quote
    // that is never closed does not hide the separator. Inside a quoted field two quotes stand for
    // one. Field 0 and fields past the end are empty, and an empty separator makes the whole line
    // field 1.
    for (const Case& c : std::vector<Case>{{"a;b;c", ";", 2, "b"},
                                           {"a;;c", ";", 2, ""},
                                           {"a", ";", 2, ""},
                                           {"a;b", ";", 3, ""},
                                           {"abc", ";", 1, "abc"},
                                           {"a||b", "||", 2, "b"},
                                           {"a;b", ";", 0, ""},
                                           {" a ; b ", ";", 2, " b "},
                                           {"1;\"x;y\";z", ";", 2, "x;y"},
                                           {"1;\"x;y\";z", ";", 3, "z"},
                                           {"\"say \"\"hi\"\"\"", ";", 1, "say \"hi\""},
                                           {"5\" disk;x", ";", 1, "5\" disk"},
                                           {"\"open;x", ";", 2, "x"},
                                           {"\"a\"b;c", ";", 1, "\"a\"b"},
                                           {"a;b", "", 1, "a;b"}}) {
        line = Value(c.line);
        sep = Value(c.sep);
        EXPECT_EQ(FELD(c.n), c.field) << c.line << " " << c.n;
    }
    line = Value("7;Huber");
    sep = Value(";");
    // Called from an expression text, the way a definition does it.
    EXPECT_EQ(xb::evalText("FELD(2)").str(), "Huber");
}

TEST_F(Import, HatfeldAndPosds) {
    // Case and surrounding blanks of the name do not matter, nor the case of the type. Width and
    // decimals must match exactly, and a missing decimals value is not taken as 0.
    EXPECT_TRUE(HATFELD(Value(" name "), Value("c"), Value(30), Value(0)));
    EXPECT_FALSE(HATFELD(Value("NAME"), Value("C"), Value(31), Value(0)));
    EXPECT_FALSE(HATFELD(Value("NAME"), Value("C"), Value(30), Value()));
    EXPECT_TRUE(HATFELD(Value("BETRAG"), Value("N"), Value(10), Value(2)));
    EXPECT_TRUE(xb::evalText("HATFELD('nr', 'N', 5, 0)").logical());

    add(3, "drei");
    add(1, "eins");
    const int other = open("OTHER", "upper(NAME)");
    add(5, "fuenf");
    // Order 2 is made current so that POSDS, which searches order 1 here, has something to put
    // back.
    dbe::ordSetFocus(2);
    dbe::DBSELECTAREA(area);
    EXPECT_TRUE(POSDS(Value("OTHER"), Value(1), Value(5)));
    EXPECT_EQ(dbe::SELECT(), area);
    dbe::DBSELECTAREA(other);
    EXPECT_EQ(dbe::ordSetFocus(), 2);  // its order is as it was
    EXPECT_EQ(dbe::RECNO(), 1);        // on the found record
    dbe::DBSELECTAREA(area);
    // The area may be given by alias, as above, or by number. A search without success leaves the
    // area at its end, so a caller must not read fields after false.
    EXPECT_FALSE(POSDS(Value(other), Value(1), Value(6)));
    dbe::DBSELECTAREA(other);
    EXPECT_TRUE(dbe::Eof());
    dbe::DBSELECTAREA(area);
    // Number 1 was added second, so finding it shows that the search goes by key and not by record
    // number.
    EXPECT_TRUE(xb::evalText("POSDS('IMP', 1, 1)").logical());
    EXPECT_EQ(xb::rtrim(dbe::fieldGet("NAME").str()), "eins");
}

}  // namespace
}  // namespace pyx::test

// File names and paths: parts of names with "/" and "\", the file size, the
// current directory and the check of a typed file name.
#include <sys/stat.h>

#include "files_env.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"

namespace pyx::test {
namespace {

using xb::Value;

// Checks the functions that take file names apart, judge them, and ask the disk about them. The
// first two tests work on text alone; the others use the FilesTest fixture, where dir is a fresh
// directory and also the current one. CHKFNAME changes the name it is given and reports a refusal
// through the question window, which the fixture replaces by a recorder, so the tests compare the
// result, the name and the recorded questions. The last test reaches the same functions through
// evaluated text.
TEST(FileNames, PartsOfNames) {
    // The fields after name are the expected results, in the order of the calls in the loop below.
    struct Case {
        std::string name, pfad, dateiname, erw, ohneErw, laufwerk, iid;
    };
    // DATEINAME stops at the first point and DATEIERW starts after the last, so JAN.OLD.TXT gives
    // JAN and TXT. DATEIERW keeps at most three characters, TEXT becoming TEX, but ENTFERW removes
    // only an extension that is no longer than three: LIST.TEXT stays whole. Leading blanks are
    // dropped by PFAD and kept by ENTFERW, and they hide the drive from LAUFWERK.
    const std::vector<Case> cases = {
        {"C:\\DATA\\EXP.TXT", "C:/DATA/", "EXP", "TXT", "C:/DATA/EXP", "C:", "EXP.TXT"},
        {"/srv/data/exp.txt", "/srv/data/", "exp", "txt", "/srv/data/exp", "", "EXP.TXT"},
        {"EXPORT.TXT", "", "EXPORT", "TXT", "EXPORT", "", "EXPORT.TXT"},
        {"C:\\", "C:/", "", "", "C:/", "C:", ""},
        {"  C:\\A\\B.TXT", "C:/A/", "B", "TXT", "  C:/A/B", "", "B.TXT"},
        {"C:\\DATA\\JAN.OLD.TXT", "C:/DATA/", "JAN", "TXT", "C:/DATA/JAN.OLD", "C:", "JAN.OLD.TXT"},
        {"C:\\A\\B", "C:/A/", "B", "", "C:/A/B", "C:", "B"},
        {"C:\\A\\.PROFILE", "C:/A/", "", "PRO", "C:/A/.PROFILE", "C:", ".PROFILE"},
        // A point in a directory name is no extension.
        {"C:\\DIR.X\\FILE", "C:/DIR.X/", "FILE", "", "C:/DIR.X/FILE", "C:", "FILE"},
        {"/tmp/pyx.abc/F", "/tmp/pyx.abc/", "F", "", "/tmp/pyx.abc/F", "", "F"},
        {"LIST.TEXT", "", "LIST", "TEX", "LIST.TEXT", "", "LIST.TEXT"},
        {"TMP1.DBF", "", "TMP1", "DBF", "TMP1", "", "TMP1.DBF"},
        {"ARCHIV.2024", "", "ARCHIV", "202", "ARCHIV.2024", "", "ARCHIV.2024"},
        {"NAME.", "", "NAME", "", "NAME", "", "NAME."},
        {"AB", "", "AB", "", "AB", "", "AB"},
        {"A.TXT", "", "A", "TXT", "A", "", "A.TXT"},
        {"A.TEXT", "", "A", "TEX", "A.TEXT", "", "A.TEXT"},
        {"\\\\server\\share\\x.txt", "//server/share/", "x", "txt", "//server/share/x", "", "X.TXT"},
        {"d:x.txt", "", "d:x", "txt", "d:x", "d:", "D:X.TXT"},
        {"c:\\users\\wob.lst", "c:/users/", "wob", "lst", "c:/users/wob", "c:", "WOB.LST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PFAD(c.name), c.pfad);
        EXPECT_EQ(DATEINAME(c.name), c.dateiname);
        EXPECT_EQ(DATEIERW(c.name), c.erw);
        EXPECT_EQ(ENTFERW(c.name), c.ohneErw);
        EXPECT_EQ(LAUFWERK(c.name), c.laufwerk);
        EXPECT_EQ(FILE2IID(c.name), c.iid);
    }
}

TEST(FileNames, SafeParts) {
    for (const char* ok : {"IZ", "SUPV", "user_1", "A-B"}) EXPECT_TRUE(safeNamePart(ok)) << ok;
    // A name part may hold no point, blank, separator or control character, so even "a.b" is
    // refused here, though a full file name may contain points.
    for (const char* bad : {"", "..", "a/b", "a\\b", "a.b", "a b", "x\t", "\x84"}) EXPECT_FALSE(safeNamePart(bad)) << bad;
    // Two points inside a name, as in "a..b.txt", are accepted; as a directory step of their own
    // they are refused below, with either separator.
    for (const char* ok : {"IMPORT.TXT", "/srv/in/import.txt", "C:\\IN\\IMPORT.TXT", "a..b.txt"})
        EXPECT_TRUE(safeFileName(ok)) << ok;
    // These are std::string because the last one holds a zero byte: as a plain C string it would
    // end after "ab" and be accepted for the wrong reason.
    for (const std::string bad : {std::string(""), std::string("  "), std::string("../x.txt"), std::string("a\\..\\x"),
                                  std::string("a\nb"), std::string("ab\0c", 4)})
        EXPECT_FALSE(safeFileName(bad)) << bad;
}

class FileNamesOnDisk : public FilesTest {};

TEST_F(FileNamesOnDisk, SizeOfAFile) {
    write("DATA.TXT", std::string(1234, 'x'));
    write("EMPTY.TXT", "");
    EXPECT_EQ(FSIZE(dir + "DATA.TXT"), 1234);
    EXPECT_EQ(FSIZE(dir + "data.txt"), 1234);  // matched without case
    EXPECT_EQ(FSIZE("DATA.TXT"), 1234);        // relative to the current directory
    // An empty file and a missing one both give 0, so the result alone cannot tell them apart.
    EXPECT_EQ(FSIZE(dir + "EMPTY.TXT"), 0);
    EXPECT_EQ(FSIZE(dir + "MISSING.TXT"), 0);
}

TEST_F(FileNamesOnDisk, CurrentDirectoryEndsWithASeparator) {
    EXPECT_EQ(AKTPFAD(), dir);
    // The root already ends with a separator and must not get a second one. TearDown returns to
    // the saved directory, so the change does not outlast the test.
    ASSERT_EQ(::chdir("/"), 0);
    EXPECT_EQ(AKTPFAD(), "/");
}

TEST_F(FileNamesOnDisk, CheckOfATypedName) {
    ::mkdir((dir + "sub").c_str(), 0700);
    const Value txt = Value::array({Value("TXT")});
    // The mixed case is deliberate input: X.csv must match "CSV" and X.DOC must match neither
    // entry.
    const Value txtCsv = Value::array({Value("txt"), Value("CSV")});
    const Value tex = Value::array({Value("TEX")});
    const Value none;
    // A NIL in strict counts as true: BERICHT without an extension is refused with NIL and
    // accepted with false.
    struct Case {
        std::string name;
        Value forbidden, allowed, strict;
        bool ok;
        std::string refusal;  // "" when accepted
    };
    // The strict check wants an extension, a single point and an existing directory. Turning it
    // off lifts these three, but A-B.TXT is still refused for its character. An extension in both
    // lists is refused, so forbidden wins over allowed. X.TEXT is an invalid name even though TEX
    // is allowed. In the last row the lists are plain texts instead of arrays and have no effect.
    const std::vector<Case> cases = {
        {dir + "sub/bericht.txt", none, txt, none, true, ""},
        {dir + "sub\\Bericht.Txt", none, txt, Value(true), true, ""},
        {dir + "sub/BERICHT", none, none, none, false, "Ungültiger Dateiname!"},
        {dir + "sub/BERICHT", none, none, Value(false), true, ""},
        {dir + "sub/A B.TXT", none, none, none, false, "Ungültiges Zeichen im Namen!"},
        {dir + "sub/A-B.TXT", none, none, Value(false), false, "Ungültiges Zeichen im Namen!"},
        {dir + "sub/ÄRGER.TXT", none, none, none, false, "Ungültiges Zeichen im Namen!"},
        {dir + "sub/AB-.TXT", none, none, none, false, "Ungültiges Zeichen im Namen!"},
        {dir + "sub/A.B.TXT", none, none, none, false, "Ungültiger Dateiname!"},
        {dir + "sub/A.B.TXT", none, none, Value(false), true, ""},
        {dir + "sub/X.DOC", none, txtCsv, none, false, "Falsche Dateinamenserweiterung"},
        {dir + "sub/X.csv", none, txtCsv, none, true, ""},
        {dir + "sub/X.TXT", txt, txt, none, false, "Falsche Dateinamenserweiterung"},
        {dir + "sub/X.TEXT", none, tex, none, false, "Ungültiger Dateiname!"},
        {dir + "nosuchdir/X.TXT", none, none, none, false, "Verzeichnis NICHT gefunden!"},
        {dir + "nosuchdir/X.TXT", none, none, Value(false), true, ""},
        {"X.TXT", none, none, none, true, ""},
        {"X", Value("TXT"), Value("no list"), Value(false), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row runs without and with messages: the result must be the same, and a question may
        // appear only for a refusal with messages on.
        for (bool messages : {false, true}) {
            question.asked.clear();
            // A fresh copy is needed for each pass because CHKFNAME writes to its argument. The
            // name goes through xb::T just as the expected refusal text does, so umlauts are in
            // the same encoding on both sides.
            std::string name = xb::T(c.name);
            EXPECT_EQ(CHKFNAME(name, c.forbidden, c.allowed, Value(messages), c.strict), c.ok);
            if (messages && !c.ok) {
                // This has to be an ASSERT, as the lines below read the first entry, which would
                // not exist if no question had been asked.
                ASSERT_EQ(question.asked.size(), 1u);
                EXPECT_EQ(question.asked[0].title, "Fehler");
                EXPECT_EQ(question.asked[0].text, xb::T(c.refusal));
                EXPECT_EQ(question.asked[0].buttons, std::vector<std::string>{"    OK    "});
                EXPECT_EQ(question.asked[0].tone, 2);
            } else {
                EXPECT_TRUE(question.asked.empty());
            }
        }
    }
    // The caller's variable gets the trimmed name whose file part is in
    // upper case; the directory keeps its case.
    std::string name = "  " + dir + "sub\\bericht.txt ";
    ASSERT_TRUE(CHKFNAME(name, none, txt));
    EXPECT_EQ(name, dir + "sub/BERICHT.TXT");
}

TEST_F(FileNamesOnDisk, CallableByName) {
    // The results are joined: "C:/IN/" from PFAD, "JAN" from DATEINAME and "b" from DATEIERW.
    EXPECT_EQ(xb::evalText("PFAD('C:\\IN\\IMPORT.TXT') + DATEINAME('x\\JAN.OLD') + DATEIERW('a.b')").str(), "C:/IN/JANb");
    EXPECT_EQ(xb::evalText("ENTFERW('TMP1.DBF') + LAUFWERK('d:x') + FILE2IID('c:\\w.lst')").str(), "TMP1d:W.LST");
    write("SIZE.TXT", "12345");
    EXPECT_EQ(xb::evalText("FSIZE('SIZE.TXT')").num(), 5);
    EXPECT_EQ(xb::evalText("AKTPFAD()").str(), dir);
    xb::PrivateScope scope;
    // The @ passes the variable by reference and needs one that exists by name, hence the private
    // declared here. CHKFNAME writes the trimmed upper-case name back into it, and findPrivate
    // reads it while the scope is still open.
    scope.declare("cName", Value(" x.txt"));
    EXPECT_TRUE(xb::evalText("CHKFNAME(@cName, NIL, {'TXT'}, .f.)", {{"cName"}}).logical());
    EXPECT_EQ(xb::findPrivate("cName")->str(), "X.TXT");
}

}  // namespace
}  // namespace pyx::test

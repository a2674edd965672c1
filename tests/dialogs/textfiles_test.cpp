// Text files: the question when a file exists, lines from expressions, block
// writes through the caller's buffer, a write that fails, reading lines with
// their terminator, sharing between opens, and the debug file.
#include <thread>

#include "common/texts.h"
#include "dialogs/confirm.h"
#include "files_env.h"
#include "platform/lang/lang.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"

namespace pyx::test {
namespace {

using xb::Value;

// Tests of the text file functions on files in the fixture's folder. The write buffer is not part
// of the fixture, because INDATEI looks it up among the private variables and one test needs it to
// be absent.
class TextFiles : public FilesTest {
protected:
    // The caller's write buffer, as every writer declares it.
    struct Buffer {
        // Must stay the first member: the two references below are initialised from it in
        // declaration order, and they refer to variables that live only as long as this scope.
        xb::PrivateScope scope;
        Value& buffer = scope.declare("BUFFER", Value(std::string()));
        Value& size = scope.declare("BUFsize", Value(kBufSize));
    };
};

// Each array element is an expression whose text result becomes one column. The separator stands
// only between columns and the terminator always at the end, so 'A', 'B', 'C' with "||" give
// A||B||C and an empty list gives the bare terminator.
TEST_F(TextFiles, LinesFromFieldExpressions) {
    xb::PrivateScope scope;
    scope.declare("cSeen", Value(""));
    struct Case {
        std::vector<std::string> exprs;
        std::string sep, term, line;
    };
    for (const Case& c : std::vector<Case>{{{"'A'", "'B'"}, ";", "\r\n", "A;B\r\n"},
                                           {{"'A'", "'B'"}, "", "\r\n", "AB\r\n"},
                                           {{"'A'", "'B'", "'C'"}, "||", "\n", "A||B||C\n"},
                                           {{"'A'"}, ";", "\r\n", "A\r\n"},
                                           {{}, ";", "\r\n", "\r\n"}}) {
        xb::Array a;
        for (const auto& e : c.exprs) a.push_back(Value(e));
        EXPECT_EQ(EXSATZ(Value::array(a), c.sep, c.term), c.line);
    }
    // The expression being evaluated is known by name; a value that is no text is an error.
    EXPECT_EQ(EXSATZ(Value::array({Value("cFeldMakro")}), ";", ""), "cFeldMakro");
    EXPECT_THROW(EXSATZ(Value::array({Value("'A'"), Value("12")}), ";", ""), xb::XbError);
}

// A block goes out only when the buffer holds more than 512 bytes. After 512 bytes nothing is on
// disk; 88 more make 600, so 512 are written and 88 remain. An empty text writes the rest and
// closes the file, which is why it must be the last call for a handle.
TEST_F(TextFiles, BlockWritesThroughTheCallersBuffer) {
    Buffer b;
    const int h = EXDATEI(dir + "OUT.TXT");
    ASSERT_GT(h, 0);
    EXPECT_TRUE(INDATEI(h, std::string(512, 'a')));
    EXPECT_EQ(FSIZE(dir + "OUT.TXT"), 0);  // exactly one block is kept
    EXPECT_TRUE(INDATEI(h, std::string(88, 'b')));
    EXPECT_EQ(FSIZE(dir + "OUT.TXT"), 512);
    EXPECT_EQ(b.buffer.str(), std::string(88, 'b'));
    EXPECT_TRUE(INDATEI(h, ""));
    EXPECT_EQ(read("OUT.TXT"), std::string(512, 'a') + std::string(88, 'b'));
    EXPECT_FALSE(FCLOSE(h));  // the empty text closed it
    // A buffer of 600 bytes at once: one block out, 88 kept.
    const int h2 = EXDATEI(dir + "OUT2.TXT");
    // The second file starts with an empty buffer, so the 600 bytes below are all there is to
    // split.
    b.buffer = Value(std::string());
    EXPECT_TRUE(INDATEI(h2, std::string(600, 'c')));
    EXPECT_EQ(FSIZE(dir + "OUT2.TXT"), 512);
    EXPECT_EQ(b.buffer.str().size(), 88u);
    EXPECT_TRUE(INDATEI(h2, ""));
    EXPECT_EQ(FSIZE(dir + "OUT2.TXT"), 600);
}

// /dev/full is a Linux device that opens normally but fails writes with "no space left". The error
// therefore shows only when a block is due: 100 bytes are merely buffered and succeed, 500 more
// pass the 512 limit and fail.
TEST_F(TextFiles, AFailedWriteIsReportedAndTheTextStaysInTheBuffer) {
    Buffer b;
    question.answers = {2};  // "Hinzufügen": /dev/full exists
    const int h = EXDATEI("/dev/full");
    ASSERT_GT(h, 0);
    EXPECT_TRUE(INDATEI(h, std::string(100, 'x')));
    EXPECT_FALSE(INDATEI(h, std::string(500, 'y')));
    // The whole 600 bytes are still there, so a failed write loses no text from the buffer.
    EXPECT_EQ(b.buffer.str().size(), 600u);
    EXPECT_FALSE(INDATEI(h, "z"));  // later text only joins the buffer
    EXPECT_EQ(b.buffer.str().size(), 601u);
    // Closing reports the failure too, so a caller that checks only the last call still learns of
    // it.
    EXPECT_FALSE(INDATEI(h, ""));
    EXPECT_FALSE(INDATEI(h, "late"));  // closed: nothing more is written
}

TEST_F(TextFiles, WritingWithoutABufferIsAnError) {
    const int h = EXDATEI(dir + "OUT.TXT");
    ASSERT_GT(h, 0);
    EXPECT_THROW(INDATEI(h, "x"), xb::XbError);
    // The exception left the handle open, so the test closes it itself.
    FCLOSE(h);
}

// Each case gives the two flags, the button pressed (counted from 1, with 0 for Esc) and the
// expected outcome. The question appears only when both flags are unset. A true overwrite flag
// replaces the file without asking, even when interactive, while two false flags refuse silently.
TEST_F(TextFiles, AnExistingFileIsOverwrittenAppendedOrLeftAlone) {
    struct Case {
        Value overwrite, interactive;
        std::vector<int> answers;
        bool opened, created, asked;
        std::string after;
    };
    const std::vector<Case> cases = {
        {Value(false), Value(false), {}, false, false, false, "old"},
        {Value(true), Value(false), {}, true, true, false, "new"},
        {Value(true), Value(true), {}, true, true, false, "new"},
        {Value(), Value(), {1}, true, true, true, "new"},       // Enter: the first button
        {Value(), Value(), {2}, true, false, true, "oldnew"},   // "Hinzufügen"
        {Value(), Value(), {3}, false, false, true, "old"},     // "Abbrechen"
        {Value(), Value(), {0}, false, false, true, "old"},     // Esc
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.asked) + " " + std::to_string(c.answers.empty() ? -1 : c.answers[0]));
        // Written anew for each case, since the previous one may have replaced or extended it.
        write("EXIST.TXT", "old");
        question.asked.clear();
        question.answers.assign(c.answers.begin(), c.answers.end());
        // Preset to true so that the cases expecting false prove that EXDATEI sets it, even when
        // nothing is opened.
        bool created = true;
        // A buffer per case keeps text of one case out of the next file.
        Buffer b;
        const int h = EXDATEI(dir + "EXIST.TXT", &created, {}, c.overwrite, c.interactive);
        EXPECT_EQ(h > 0, c.opened);
        EXPECT_EQ(created, c.created);
        EXPECT_EQ(!question.asked.empty(), c.asked);
        if (c.asked) {
            const FileQuestion& q = question.asked[0];
            EXPECT_EQ(q.title, xb::T("Datei öffnen"));
            EXPECT_EQ(q.text, "Die Datei " + dir + "EXIST.TXT existiert bereits!");
            EXPECT_EQ(q.buttons, (std::vector<std::string>{xb::T("Überschreiben"), xb::T("Hinzufügen"), "Abbrechen"}));
            EXPECT_EQ(q.defaultButton, 1);
            EXPECT_EQ(q.tone, 1);
        }
        if (h > 0) {
            INDATEI(h, "new");
            INDATEI(h, "");
        }
        // Checked after the closing empty text, because "new" is shorter than a block and reaches
        // the disk only then.
        EXPECT_EQ(read("EXIST.TXT"), c.after);
    }
    // A new file is created without a question.
    bool created = false;
    const int h = EXDATEI(dir + "FRESH.TXT", &created);
    EXPECT_GT(h, 0);
    EXPECT_TRUE(created);
    FCLOSE(h);
}

TEST_F(TextFiles, WithoutAnInstalledWindowTheProgramsQuestionWindowAsks) {
    setFileQuestion({});
    std::vector<int> tones;
    setTonePlayer([&](int hz, int) { tones.push_back(hz); });
    std::vector<std::string> captions;
    setSicherHook([&](const std::vector<gui::XbpPushButton*>& bs) {
        for (auto* b : bs) captions.push_back(b->caption.str());
        // Index 1 is the second button; the list counts from 0, whereas the scripted answers
        // elsewhere count from 1.
        bs[1]->activate({}, {}, bs[1]);  // "Hinzufügen"
    });
    write("EXIST.TXT", "old");
    Buffer b;
    const int h = EXDATEI(dir + "EXIST.TXT");
    // Both hooks capture local vectors by reference, so they are removed before the ASSERT, which
    // could leave the test early.
    setSicherHook({});
    setTonePlayer({});
    ASSERT_GT(h, 0);
    INDATEI(h, "+");
    INDATEI(h, "");
    EXPECT_EQ(read("EXIST.TXT"), "old+");
    EXPECT_EQ(captions, (std::vector<std::string>{xb::T("~Überschreiben"), xb::T("~Hinzufügen"), "~Abbrechen"}));
    EXPECT_EQ(tones, (std::vector<int>{2000}));  // tone kind 1
}

// Each text carries its own number, so the expected strings show which element is used where.
// Numbers count from 1: 12 is the title, 13 and 14 enclose the path, and 15 to 17 are the buttons.
TEST_F(TextFiles, TheMessageArrayGivesTheTexts) {
    xb::Array msgs;
    for (int i = 1; i <= 22; ++i) msgs.push_back(Value("M" + std::to_string(i)));
    write("EXIST.TXT", "old");
    question.answers = {3};
    EXPECT_EQ(EXDATEI(dir + "EXIST.TXT", nullptr, {}, {}, {}, nullptr, Value::array(msgs)), 0);
    ASSERT_EQ(question.asked.size(), 1u);
    EXPECT_EQ(question.asked[0].title, "M12");
    EXPECT_EQ(question.asked[0].text, "M13" + dir + "EXIST.TXTM14");
    EXPECT_EQ(question.asked[0].buttons, (std::vector<std::string>{"M15", "M16", "M17"}));
    // An array whose first element is empty is not used.
    msgs[0] = Value("");
    EXPECT_EQ(fileMessage(Value::array(msgs), 12), xb::T("Datei öffnen"));
    EXPECT_EQ(fileMessage(Value(), 20), "OS-Fehler ");
}

TEST_F(TextFiles, TheMessageArrayComesFromTheLanguageTexts) {
    lang::unloadAll();
    lang::setLanguageDir(PYX_SOURCE_DIR "/resources/lang");
    // Nothing is unloaded between the two codes, so loading EN has to replace the German texts.
    for (const char* code : {"DE", "EN"}) {
        c_LangDll = std::string("ZELng_") + code + ".DLL";
        ASSERT_TRUE(LangDllLoad());
        const Value msgs = fileMessageArray();
        ASSERT_EQ(msgs.arr()->size(), 22u);
        for (int i = 1; i <= 22; ++i) EXPECT_FALSE((*msgs.arr())[size_t(i) - 1].str().empty()) << code << " " << i;
        // The German resource must agree with the built-in texts for numbers 1 to 21; number 22 is
        // only checked for not being empty.
        if (std::string(code) == "DE")
            for (int i = 1; i <= 21; ++i) EXPECT_EQ(fileMessage(msgs, i), fileMessage(Value(), i)) << i;
        else
            EXPECT_EQ(fileMessage(msgs, 12), "Open file");
    }
    // Language texts, folder and library name are process-wide and are put back for the tests that
    // follow.
    lang::unloadAll();
    lang::setLanguageDir({});
    c_LangDll.clear();
}

// The folder "nodir" is missing, so creating the file fails. The result is 0 both times; only the
// interactive call also shows a box.
TEST_F(TextFiles, AFileThatCannotBeCreatedShowsAnErrorWhenInteractive) {
    EXPECT_EQ(EXDATEI(dir + "nodir/X.TXT", nullptr, {}, {}, Value(false)), 0);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(EXDATEI(dir + "nodir/X.TXT"), 0);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(utf8(shown()[0].title), "Datei öffnen");
    EXPECT_EQ(utf8(shown()[0].text), "Fehler beim Erzeugen der Datei " + dir + "nodir/X.TXT");
}

// The result of LISATZ says whether a terminator was found, not whether there is text: the last
// read of "AB\r\nCD" gives "CD" with false. A loop that stops at false must still look at the line
// if an unterminated rest matters.
TEST_F(TextFiles, ReadingLines) {
    struct Case {
        std::string bytes, term;
        std::vector<std::pair<std::string, bool>> reads;
    };
    const std::vector<Case> cases = {
        {"AB\r\nCD\r\n", "\r\n", {{"AB", true}, {"CD", true}, {"", false}}},
        {"A\rB\r\n", "\r\n", {{"A\rB", true}, {"", false}}},
        {"AB\r\nCD", "\r\n", {{"AB", true}, {"CD", false}}},
        // A terminator right after a lone CR still ends the line.
        {"A\r\r\nB\r\n", "\r\n", {{"A\r", true}, {"B", true}, {"", false}}},
        {"a|b||c|", "|", {{"a", true}, {"b", true}, {"", true}, {"c", true}, {"", false}}},
        {"x\ny\n", "\n", {{"x", true}, {"y", true}, {"", false}}},
        {"", "\r\n", {{"", false}}},
        {std::string("\x00\xff\r\n", 4), "\r\n", {{std::string("\x00\xff", 2), true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        write("IN.TXT", c.bytes);
        const int h = OIDATEI(dir + "IN.TXT");
        ASSERT_GT(h, 0);
        for (const auto& [line, more] : c.reads) {
            // The preset text shows that the line is replaced on each read, also when the result
            // is false and nothing was left to read.
            std::string got = "junk";
            EXPECT_EQ(LISATZ(h, got, c.term), more);
            EXPECT_EQ(got, line);
        }
        EXPECT_TRUE(FCLOSE(h));
    }
    std::string line = "junk";
    // An unknown handle behaves like the end of a file: false, with the line emptied.
    EXPECT_FALSE(LISATZ(9999, line));
    EXPECT_EQ(line, "");
}

// The numbers have one to five digits, so line ends fall at shifting offsets in a file of 228,890
// bytes. Reading in pieces must neither lose nor split a line where two pieces meet.
TEST_F(TextFiles, LongFilesReadLineByLine) {
    std::string content;
    for (int i = 0; i < 20000; ++i) content += "line " + std::to_string(i) + "\r\n";
    write("BIG.TXT", content);
    const int h = OIDATEI("BIG.TXT");
    ASSERT_GT(h, 0);
    std::string line;
    int n = 0;
    // The file ends with a terminator, so the read that ends the loop has only an empty rest and
    // all 20000 lines are counted.
    while (LISATZ(h, line)) {
        ASSERT_EQ(line, "line " + std::to_string(n));
        ++n;
    }
    EXPECT_EQ(n, 20000);
    FCLOSE(h);
}

// Only trailing blanks are cut: the tab after "zwei" and the blank before "drei" stay. The last
// piece, "rest", has no terminator and is not part of the result.
TEST_F(TextFiles, WholeFileRightTrimmed) {
    write("LIST.TXT", "eins  \r\nzwei\t\r\n drei \r\nrest");
    EXPECT_EQ(LIDATEI(dir + "LIST.TXT"), "eins\r\nzwei\t\r\n drei\r\n");
    EXPECT_EQ(LIDATEI(dir + "NONE.TXT", kCRLF, Value(false)), "");
    EXPECT_TRUE(question.asked.empty());
    EXPECT_EQ(LIDATEI(dir + "NONE.TXT"), "");
    ASSERT_EQ(question.asked.size(), 1u);
    EXPECT_EQ(question.asked[0].text, xb::T("OS-Fehler 2 beim Öffnen der Datei ") + dir + "NONE.TXT");
    EXPECT_EQ(question.asked[0].tone, 8);
    // A missing folder gives error 3, unlike the 2 of a missing file, and FERROR keeps it after
    // the call has returned its empty text.
    EXPECT_EQ(LIDATEI(dir + "nodir/NONE.TXT", kCRLF, Value(false)), "");
    EXPECT_EQ(FERROR(), 3);
}

TEST_F(TextFiles, AnExclusiveReadKeepsOthersOut) {
    write("IMPORT.TXT", "a\r\n");
    const int h = OIDATEI(dir + "IMPORT.TXT");  // read and write, exclusive
    ASSERT_GT(h, 0);
    // Another thread (another workstation alike) cannot open it, nor empty it.
    std::thread([&] {
        // FERROR is read in the thread whose open failed, right after the failure.
        EXPECT_EQ(OIDATEI(dir + "IMPORT.TXT", Value(64), Value(false)), 0);
        EXPECT_EQ(FERROR(), 32);
        // Even the explicit permission to overwrite does not get past the exclusive open, and the
        // content must be untouched afterwards.
        EXPECT_EQ(EXDATEI(dir + "IMPORT.TXT", nullptr, {}, Value(true), Value(false)), 0);
    }).join();
    EXPECT_EQ(read("IMPORT.TXT"), "a\r\n");
    // The thread holding the file is refused as well; being interactive, this call reports error
    // 32 through the question.
    EXPECT_EQ(OIDATEI(dir + "IMPORT.TXT"), 0);
    ASSERT_EQ(question.asked.size(), 1u);
    EXPECT_EQ(question.asked[0].text, xb::T("OS-Fehler 32 beim Öffnen der Datei ") + dir + "IMPORT.TXT");
    FCLOSE(h);
    // Opens that share do not exclude each other.
    const int a = OIDATEI(dir + "IMPORT.TXT", Value(64));
    const int b = OIDATEI(dir + "IMPORT.TXT", Value(0));
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    FCLOSE(a);
    FCLOSE(b);
}

// The line break goes before an entry, not after it, so the file starts with one. A true second
// argument leaves it out and continues the line.
TEST_F(TextFiles, DebugFileEntries) {
    DBG2FILE("eins");
    DBG2FILE(" weiter", true);
    DBG2FILE("zwei");
    EXPECT_EQ(read("VYK_DBG.TXT"), "\r\neins weiter\r\nzwei");
}

TEST_F(TextFiles, CallableByName) {
    write("IN.TXT", "a;b\r\nc\r\n");
    xb::PrivateScope scope;
    scope.declare("nH", Value(0));
    scope.declare("cLine", Value(""));
    scope.declare("BUFFER", Value(""));
    scope.declare("BUFSIZE", Value(512));
    // The stored text may assign just these two variables; the handle and the line come back
    // through them.
    const xb::Sandbox sb{{"nH", "cLine"}};
    xb::evalText("nH := OIDATEI('IN.TXT', 64)", sb);
    EXPECT_GT(xb::findPrivate("nH")->num(), 0);
    // The @ passes cLine by reference, so the line read lands in the private variable.
    EXPECT_TRUE(xb::evalText("LISATZ(nH, @cLine)", sb).logical());
    EXPECT_EQ(xb::findPrivate("cLine")->str(), "a;b");
    FCLOSE(int(xb::findPrivate("nH")->num()));
    EXPECT_EQ(xb::evalText("LIDATEI('IN.TXT')").str(), "a;b\r\nc\r\n");
    EXPECT_EQ(xb::evalText("EXSATZ({\"'x'\", \"'y'\"}, ',', '!')").str(), "x,y!");
    // From stored text an existing file is never emptied without a question.
    write("KEEP.TXT", "precious");
    // The same flags, true and false, do overwrite when passed from C++, as the table of cases
    // above shows.
    EXPECT_EQ(xb::evalText("EXDATEI('KEEP.TXT', NIL, NIL, .t., .f.)").num(), 0);
    EXPECT_EQ(read("KEEP.TXT"), "precious");
    xb::evalText("nH := EXDATEI('NEW.TXT')", sb);
    const double h = xb::findPrivate("nH")->num();
    ASSERT_GT(h, 0);
    // The left side runs first, so the text is buffered before the empty text writes it and closes
    // the file.
    EXPECT_TRUE(xb::evalText("INDATEI(nH, 'text') .and. INDATEI(nH, '')").logical());
    EXPECT_EQ(read("NEW.TXT"), "text");
    xb::evalText("DBG2FILE('by name')");
    EXPECT_EQ(read("VYK_DBG.TXT"), "\r\nby name");
}

}  // namespace
}  // namespace pyx::test

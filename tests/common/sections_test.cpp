// Sections in settings texts: the layout rules of each operation, and entries
// that stay values when read back, whatever a user typed into them.
#include "common/sections.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/xbase/codepage.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"

namespace pyx {
namespace {

using xb::Value;

// Makes results comparable as plain strings. A value that is not text appears as its type letter
// in angle brackets, so a number cannot pass for the text with the same digits.
std::vector<std::string> texts(const xb::Array& a) {
    std::vector<std::string> v;
    for (const auto& e : a) v.push_back(e.isText() ? e.str() : "<" + std::string(1, e.typeLetter()) + ">");
    return v;
}

// A function whose call from a settings text would be the fault: it counts.
int gCalls = 0;

// Sets up what settings entries could reach: a counting function, the language variable, and a
// path variable that the tests expect to keep its value. Entries refused by a sandbox are
// collected in refused.
class SectionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        xb::registerStandardFunctions();
        common::registerSectionFunctions();
        xb::registerFunction("PYX_TEST_COUNT", [](std::vector<Value>&) {
            ++gCalls;
            return Value("counted");
        });
        // The counter is global because the function table outlives a single test, so it starts
        // from zero here.
        gCalls = 0;
        xb::declarePublic("xLng", Value("DE"));
        xb::declarePublic("c_DatP_Test", Value("/data/"));
        sections::setRefusedEntryLog([this](const std::string& entry, const xb::XbError&) { refused.push_back(entry); });
    }
    void TearDown() override {
        // The log handler holds a pointer to this fixture and must be removed before the fixture
        // is destroyed.
        sections::setRefusedEntryLog({});
        xb::releasePublic("xLng");
        xb::releasePublic("c_DatP_Test");
    }
    std::string var(const char* n) {
        Value v;
        xb::getPublic(n, v);
        return v.str();
    }
    std::vector<std::string> refused;
};

TEST_F(SectionsTest, StartSectionInLowerCaseSetsTheLanguage) {
    const std::string t = "[start]\r\nxLng := \"EN\"\r\n";
    EXPECT_TRUE(EXINISECT("[START]", t));
    EXPECT_FALSE(EXINISECT("[start]", t));  // the caller's header is upper case
    // Lines are evaluated as expressions, so an assignment both sets the variable and delivers its
    // value as an array element.
    EXPECT_EQ(texts(TXTINARR(t, "[START]", sections::startSandbox())), std::vector<std::string>{"EN"});
    EXPECT_EQ(var("xLng"), "EN");
}

TEST_F(SectionsTest, ReadersStopWhereTheirSectionEnds) {
    // The two readers end differently. TXTINARR skips a comment in the first column but stops at
    // an indented one, so "after" is not read; SECTCOPY copies on to the next header.
    const std::string t =
        "  [BETREFFSTATUS]  \r\n\"offen\"\r\n;comment\r\n\"aktiv\"\r\n ;indented comment\r\n\"after\"\r\n"
        "[BETREFFSTATUS]\r\n\"second\"\r\n";
    EXPECT_EQ(texts(TXTINARR(t, "[BETREFFSTATUS]")), (std::vector<std::string>{"offen", "aktiv"}));
    EXPECT_EQ(SECTCOPY("[BETREFFSTATUS]", t),
              "[BETREFFSTATUS]\r\n\"offen\"\r\n;comment\r\n\"aktiv\"\r\n ;indented comment\r\n\"after\"\r\n");
    EXPECT_EQ(SECTCOPY("[BETREFFSTATUS]", "[X]\r\n a\r\nb  \r\n\r\nc\r\n", false), "");
    // With false the header is left out. The copy ends at the blank line, so "c" is missing;
    // trailing blanks are removed while leading ones stay.
    EXPECT_EQ(SECTCOPY("[X]", "[X]\r\n a\r\nb  \r\n\r\nc\r\n", false), " a\r\nb\r\n");
    EXPECT_EQ(SECTCOPY("[MISSING]", t), "");
    EXPECT_TRUE(TXTINARR(t, "[MISSING]").empty());
    EXPECT_TRUE(TXTINARR("", "[X]").empty());
}

TEST_F(SectionsTest, WritersFindOnlyAHeaderWithoutLeadingBlanks) {
    const std::string t = "  [FELDER]\r\n\"a\"\r\n";
    // The indented header is invisible to the writer, so a second section is appended. Readers
    // accept the indented one, find it first, and therefore still return the old entry.
    const std::string saved = SECTSAVE(t, "[FELDER]", {Value("b")});
    EXPECT_EQ(saved, "  [FELDER]\r\n\"a\"\r\n[FELDER]\r\n\"b\"\r\n");
    EXPECT_EQ(texts(TXTINARR(saved, "[FELDER]")), std::vector<std::string>{"a"});  // the first counts
    EXPECT_EQ(SECTDEL(t, "[FELDER]"), t);
}

TEST_F(SectionsTest, SaveReplacesTheFirstSectionsBodyAndKeepsEverythingElse) {
    // The body being replaced ends at a blank line or the next header, and comments inside it go
    // as well. Everything after that stays, apart from trailing blanks and the splitting of long
    // lines: 300 characters become 250 and 50.
    struct Case {
        const char* what;
        std::string text;
        xb::Array entries;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"missing section, no final line end", "[A]\r\n1  ", {Value("Firma 1"), Value("Firma 2")},
         "[A]\r\n1\r\n[X]\r\n\"Firma 1\"\r\n\"Firma 2\"\r\n"},
        {"empty entries keep the line after", "[X]\r\n\"old\"\r\n;c\r\n\r\n[B]\r\n", {},
         "[X]\r\n\r\n[B]\r\n"},
        {"section to the end", "[B]\r\n2\r\n[x]\r\n\"old\"", {Value("new")}, "[B]\r\n2\r\n[x]\r\n\"new\"\r\n"},
        {"a duplicate stays in the tail", "[X]\r\n\"1\"\r\n[X]\r\n\"2\"\r\n", {Value("n")},
         "[X]\r\n\"n\"\r\n[X]\r\n\"2\"\r\n"},
        {"numbers and logicals as they read", "", {Value(12), Value(true), Value::number(-1.5, 5, 1)},
         "[X]\r\n12\r\n.T.\r\n-1.5\r\n"},
        {"a 300-character line is two lines", "[X]\r\n\"old\"\r\n[Y]\r\n" + std::string(300, 'q'), {Value("z")},
         "[X]\r\n\"z\"\r\n[Y]\r\n" + std::string(250, 'q') + "\r\n" + std::string(50, 'q') + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SECTSAVE(c.text, "[X]", c.entries), c.expected);
    }
    // Deleting takes the header and its entries but leaves the blank line that ended the section.
    EXPECT_EQ(SECTDEL("[A]\r\n1\r\n[X]\r\n\"a\"\r\n\"b\"\r\n\r\nrest  \r\n", "[X]"), "[A]\r\n1\r\n\r\nrest\r\n");
    // Without quotes the caller writes expressions of its own.
    EXPECT_EQ(SECTSAVE("", "[STEUERUNG]", {Value("ix_Modus := 1")}, false), "[STEUERUNG]\r\nix_Modus := 1\r\n");
}

TEST_F(SectionsTest, TypedTextsComeBackAsTheSameTextsAndNeverRunAsCode) {
    // Mixes both kinds of quote with calls to the counting function, so that a text closing its
    // own quotes early would run code when read. Others imitate headers, comments and operators.
    const std::vector<std::string> typed = {
        "Firma 1",
        "x\" + PYX_TEST_COUNT() + \"",
        "it's \"done\"",
        "[not a header]",
        "a]b[c",
        "'\"'\"",
        "x' + PYX_TEST_COUNT() + '\" + PYX_TEST_COUNT() + \"",
        ";not a comment",
        xb::T("Größe ½"),
        "",
        "+",
    };
    xb::Array entries;
    // The empty text must be written as an empty quoted value; a bare blank line would end the
    // section and lose the "+" after it.
    for (const auto& s : typed) entries.emplace_back(s);
    const std::string t = SECTSAVE("[START]\r\nxLng := \"DE\"\r\n\r\n", "[BETREFFSTATUS]", entries);
    EXPECT_EQ(texts(TXTINARR(t, "[BETREFFSTATUS]", sections::settingsSandbox())), typed);
    // Equal texts alone would not show that nothing ran, hence the counter. The empty refusal list
    // shows that no entry was taken for a forbidden expression.
    EXPECT_EQ(gCalls, 0);
    EXPECT_TRUE(refused.empty());
    // The same by name, as a stored text would call it.
    std::vector<Value> args{Value(t), Value("[BETREFFSTATUS]")};
    // Called by name there is no sandbox argument, so this covers the default one.
    EXPECT_EQ(texts(*xb::callFunction("TXTINARR", args).arr()), typed);
    EXPECT_EQ(gCalls, 0);
}

TEST_F(SectionsTest, AnEntryThatCannotBeWrittenSafelyChangesNothing) {
    const std::vector<Value> bad = {
        Value("line\r\nPYX_TEST_COUNT()"),
        Value("tab\tin it"),
        Value(std::string(249, 'a')),  // with its quotes beyond one line
        Value(xb::Date{2460000}),
        Value::array(),
    };
    for (const auto& v : bad) {
        SCOPED_TRACE(v.typeLetter());
        // The bad value follows a good one: the call throws as a whole and returns no partly
        // written text.
        EXPECT_THROW(SECTSAVE("[X]\r\n\"keep\"\r\n", "[X]", {Value("fine"), v}), xb::XbError);
    }
    // Unquoted entries that would read as something else are refused too.
    for (const char* e : {" indented", "[Y]", ";x", ""}) EXPECT_THROW(SECTSAVE("", "[X]", {Value(e)}, false), xb::XbError);
    // The longest text that fits: 248 characters and two quotes make 250, the length at which
    // lines are split. One more would be broken in two.
    EXPECT_NO_THROW(SECTSAVE("", "[X]", {Value(std::string(248, 'a'))}));
}

TEST_F(SectionsTest, EntriesMayAssignOnlyWhatTheirContextAllows) {
    const std::string t =
        "[START]\r\nc_DatP_Test := \"/tmp/\"\r\nPYX_TEST_COUNT()\r\nxLng := \"EN\"\r\n"
        "\"value\"\r\n";
    // [START] may set the language and nothing else; the refused entries are
    // logged and skipped, the others read.
    EXPECT_EQ(texts(TXTINARR(t, "[START]", sections::startSandbox())), (std::vector<std::string>{"counted", "EN", "value"}));
    EXPECT_EQ(var("c_DatP_Test"), "/data/");
    EXPECT_EQ(refused, std::vector<std::string>{"c_DatP_Test := \"/tmp/\""});
    EXPECT_EQ(gCalls, 1);  // a registered function is callable; an unregistered one is not

    refused.clear();
    xb::setPublic("xLng", Value("DE"));
    // Without a sandbox argument both the call to an unregistered function and the assignment are
    // refused, which makes two log entries.
    EXPECT_EQ(texts(TXTINARR("[S]\r\nQVEnde(1)\r\nxLng := \"FR\"\r\n", "[S]")), std::vector<std::string>{});
    EXPECT_EQ(var("xLng"), "DE");  // values only by default
    EXPECT_EQ(refused.size(), 2u);

    // Any other failure is the caller's, and stops the reading there.
    EXPECT_THROW(TXTINARR("[S]\r\n\"a\"\r\n1 +\r\n\"b\"\r\n", "[S]"), xb::XbError);
}

TEST_F(SectionsTest, SectevarEvaluatesTheOneEntryOfItsVariableInUpperCase) {
    // The variable name must match in full, so xLngX is passed over. The first real match is used
    // although it has different case and no blanks, and its value is stored in upper case; the
    // later "fr" is ignored.
    const std::string t = "[START]\r\nxLngX := \"no\"\r\nxlng:=\"en\"\r\nxLng := \"fr\"\r\n";
    EXPECT_TRUE(SECTEVAR("[START]", "XLNG", t, sections::startSandbox()));
    EXPECT_EQ(var("xLng"), "EN");
    // As with headers, the caller must give the name in upper case.
    EXPECT_FALSE(SECTEVAR("[START]", "xlng", t, sections::startSandbox()));
    // The blank line ends the section, so the entry behind it does not count.
    EXPECT_FALSE(SECTEVAR("[START]", "XLNG", "[START]\r\n\r\nxLng := \"it\"\r\n", sections::startSandbox()));
    EXPECT_FALSE(SECTEVAR("[OTHER]", "XLNG", t, sections::startSandbox()));
    // Only the named variable, and only where the context allows it.
    EXPECT_FALSE(SECTEVAR("[START]", "XLNG", t));
    EXPECT_FALSE(SECTEVAR("[START]", "C_DATP_TEST", "[START]\r\nc_DatP_Test := \"/\"\r\n", sections::settingsSandbox()));
    // The outer name matches, but the value contains an assignment to another variable. The call
    // fails, and the path variable keeps its value.
    EXPECT_FALSE(SECTEVAR("[START]", "XLNG", "[START]\r\nxLng := (c_DatP_Test := \"/\")\r\n",
                          sections::settingsSandbox()));
    EXPECT_EQ(var("c_DatP_Test"), "/data/");
}

}  // namespace
}  // namespace pyx

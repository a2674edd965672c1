// Jobs, declarations and formulas through the layer's calls.
#include <gtest/gtest.h>

#include <set>

#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"
#include "support/report_env.h"

namespace pyx::ll::test {
namespace {

// Lets a test prove that dangerous() was never entered, which a returned error alone would not
// show.
int gDangerCalls = 0;
xb::Value dangerous(std::vector<xb::Value>&) {
    ++gDangerCalls;
    return xb::Value("ran");
}

// Takes a formula through parse, evaluate and free. rc receives the parser's code if no handle
// came back, otherwise that of the evaluation. "<refused>" tells a formula that failed to parse
// from one with an empty result.
std::string evaluate(int h, const std::string& formula, int* rc = nullptr) {
    std::string buf(255, '\0');
    int e = LLEXPRPARSE(h, formula, false);
    if (e <= 0) {
        if (rc) *rc = e;
        return "<refused>";
    }
    int r = LLEXPREVALUATE(h, e, buf, 255);
    if (rc) *rc = r;
    EXPECT_EQ(LLEXPRFREE(h, e), LL_OK);
    // The layer has to write into the buffer without resizing it; the text ends at the first NUL.
    EXPECT_EQ(buf.size(), 255u);
    return buf.substr(0, buf.find('\0'));
}

TEST_F(ReportTest, UnknownJobGetsALayerErrorWithText) {
    // Filled with x so that a write by the file dialog call would show.
    std::string buf(10, 'x');
    for (int rc : {LLJOBCLOSE(4711), LLPRINT(4711), LLDEFINEFIELDEXT(4711, "A", "1", LL_TEXT, 0),
                   LLSELECTFILEDLGTITLEEX(4711, 0, "t", 2, buf, 10), LLPRINTFIELDSEND(4711), LLEXPRPARSE(-3, "1", false),
                   // A job not opened yet is handle 0: its end loop must not repeat.
                   LLPRINTFIELDSEND(0), LlPrintResetProjectState(0), LLPRINTSETBOXTEXT(0, "x", 5)}) {
        EXPECT_EQ(rc, LL_ERR_BAD_JOB);
    }
    // A print loop acts on the abort and repeat codes, so a bad handle must be negative and differ
    // from both.
    EXPECT_LT(LL_ERR_BAD_JOB, 0);
    EXPECT_NE(LL_ERR_BAD_JOB, LL_ERR_USER_ABORTED);
    EXPECT_NE(LL_ERR_BAD_JOB, LL_WRN_REPEAT_DATA);
    EXPECT_FALSE(llErrorText(LL_ERR_BAD_JOB).empty());
    EXPECT_EQ(buf, std::string(10, 'x'));  // untouched
    int h = open();
    EXPECT_GT(h, 0);
    EXPECT_EQ(LLJOBCLOSE(h), LL_OK);
    EXPECT_EQ(LLJOBCLOSE(h), LL_ERR_BAD_JOB);  // closed twice
    jobs.clear();
}

TEST_F(ReportTest, LaterDeclarationReplacesEarlierAndStartEmptiesOnlyItsList) {
    int h = open();
    LLDEFINEVARIABLESTART(h);
    LLDEFINEFIELDSTART(h);
    LLDEFINEVARIABLEEXT(h, "Titel", "erst", LL_TEXT, 0);
    LLDEFINEVARIABLEEXT(h, "Nr", "1", LL_NUMERIC, 0);
    // The length 10 carries the NUL and "rest" into the call. Names match without regard to case,
    // so this replaces "Titel" in its place and the list takes over the new spelling.
    LLDEFINEVARIABLEEXT(h, "TITEL", std::string("zweit\0rest", 10), LL_TEXT, 0);
    LLDEFINEFIELDEXT(h, "EBZ->BEZ", "Feld", LL_TEXT, 0);
    // The flag chooses the list: false for variables, true for fields.
    auto vars = llDeclarations(h, false);
    ASSERT_EQ(vars.size(), 2u);
    EXPECT_EQ(vars[0].name, "TITEL");
    EXPECT_EQ(vars[0].contents, "zweit");  // cut at the NUL
    EXPECT_EQ(evaluate(h, "Titel"), "zweit");
    EXPECT_EQ(evaluate(h, "Upper(EBZ->BEZ)"), "FELD");
    LLDEFINEVARIABLESTART(h);
    EXPECT_TRUE(llDeclarations(h, false).empty());
    // Starting the variables has left the field standing, and it is found in lower case too.
    ASSERT_TRUE(llDeclaration(h, true, "ebz->bez"));
}

// A print loop keeps where its declarations are and sets them for every
// record: the layer must never write through a stale place into another
// declaration, and must still see the newest value under every name.
TEST_F(ReportTest, AKeptDeclarationIsSetInPlaceAndDeclaredAnewOnceItsPlaceIsGone) {
    int h = open();
    LLDEFINEVARIABLESTART(h);
    LLDEFINEFIELDSTART(h);
    // One per name, kept by the caller from record to record. An empty one makes the first call
    // declare the name.
    KeptDeclaration nr, name;
    ASSERT_EQ(llDefineKept(h, true, nr, "Nr", "1", LL_NUMERIC), LL_OK);
    ASSERT_EQ(llDefineKept(h, true, name, "Name", "Anna", LL_TEXT), LL_OK);
    for (const char* n : {"2", "30", "4"}) ASSERT_EQ(llDefineKept(h, true, nr, "Nr", n, LL_NUMERIC), LL_OK);
    auto fields = llDeclarations(h, true);
    // Still two after five calls: the later values of "Nr" went into its first place.
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].contents, "4");
    EXPECT_EQ(evaluate(h, "Nr * 2"), "8");
    EXPECT_EQ(llDefineKept(h, true, name, "Name", std::string("Berg\0rest", 9), LL_TEXT), LL_OK);
    EXPECT_EQ(evaluate(h, "Name"), "Berg");  // cut at the NUL

    // Declared by name in between (another case): one declaration, the newest value.
    LLDEFINEFIELDEXT(h, "NAME", "Carl", LL_TEXT, 0);
    EXPECT_EQ(evaluate(h, "Name"), "Carl");
    // "NAME" and "Name" are the same declaration, so setting it through the kept place must not
    // add a third.
    llDefineKept(h, true, name, "Name", "Dora", LL_TEXT);
    EXPECT_EQ(evaluate(h, "Name"), "Dora");
    EXPECT_EQ(llDeclarations(h, true).size(), 2u);

    // The list started again and refilled in another order: each keeps its own value.
    LLDEFINEFIELDSTART(h);
    // Takes the first place, where "Nr" stood before. A write through the old place would turn
    // this 7 into 5.
    LLDEFINEFIELDEXT(h, "Betrag", "7", LL_NUMERIC, 0);
    llDefineKept(h, true, nr, "Nr", "5", LL_NUMERIC);
    fields = llDeclarations(h, true);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].name, "Betrag");
    EXPECT_EQ(fields[0].contents, "7");
    EXPECT_EQ(fields[1].name, "Nr");
    // 5 + 7: both fields hold their own values after the refill.
    EXPECT_EQ(evaluate(h, "Nr + Betrag"), "12");
    // Starting the variables leaves the fields' places as they are.
    LLDEFINEVARIABLESTART(h);
    llDefineKept(h, true, nr, "Nr", "6", LL_NUMERIC);
    EXPECT_EQ(evaluate(h, "Nr + Betrag"), "13");
    EXPECT_EQ(llDeclarations(h, true).size(), 2u);

    // A place of one job does not write into another job.
    int other = open();
    LLDEFINEFIELDSTART(other);
    LLDEFINEFIELDEXT(other, "Erst", "x", LL_TEXT, 0);
    // nr still refers to the first job here, so the call has to declare "Nr" anew in the other
    // one.
    EXPECT_EQ(llDefineKept(other, true, nr, "Nr", "9", LL_NUMERIC), LL_OK);
    EXPECT_EQ(llDeclaration(other, true, "Erst")->contents, "x");
    EXPECT_EQ(llDeclaration(other, true, "Nr")->contents, "9");
    EXPECT_EQ(llDeclaration(h, true, "Nr")->contents, "6");

    KeptDeclaration none;
    EXPECT_EQ(llDefineKept(h, true, none, "", "x", LL_TEXT), LL_ERR_PARAMETER);
    // A handle that was not opened gives the same code as in the calls by name.
    EXPECT_EQ(llDefineKept(h + 1000, true, none, "Nr", "1", LL_NUMERIC), LL_ERR_BAD_JOB);
}

TEST_F(ReportTest, DayNumberOfADateTextAndTypedValues) {
    int h = open();
    // Dates read day, month, two-digit year, with 01 meaning 2001. The result is the Julian day
    // number, the form in which "Tag" is declared below.
    EXPECT_EQ(evaluate(h, "DateToJulian(DATE(\"01.01.01\"))"), "2451911");
    LLDEFINEVARIABLEEXT(h, "Tag", "2451911", LL_DATE, 0);
    // Leading blanks don't disturb the number, and its two decimals carry over into the results:
    // 25.00 and 13.50.
    LLDEFINEVARIABLEEXT(h, "Betrag", "   12.50", LL_NUMERIC, 0);
    LLDEFINEVARIABLEEXT(h, "Aktiv", "TRUE", LL_BOOLEAN, 0);
    LLDEFINEVARIABLEEXT(h, "vonDatum", "07.03.15", LL_TEXT, 0);
    EXPECT_EQ(evaluate(h, "DtoS(Tag)"), "20010101");
    EXPECT_EQ(evaluate(h, "Betrag * 2"), "25.00");
    EXPECT_EQ(evaluate(h, "IIF(Aktiv, \"ja\", \"nein\")"), "ja");
    EXPECT_EQ(evaluate(h, "DtoS(CtoD(vonDatum))"), "20150307");
    EXPECT_EQ(evaluate(h, "Var(\"Betrag\") + 1"), "13.50");
    // A short buffer is cut and still NUL-terminated.
    std::string buf(4, 'x');
    int e = LLEXPRPARSE(h, "\"abcdef\"", false);
    ASSERT_GT(e, 0);
    // A cut result still counts as LL_OK: of "abcdef", three characters and the NUL fit into 4
    // bytes.
    EXPECT_EQ(LLEXPREVALUATE(h, e, buf, 4), LL_OK);
    EXPECT_EQ(buf, std::string("abc\0", 4));
    EXPECT_EQ(LLEXPREVALUATE(h, e + 99, buf, 4), LL_ERR_BAD_EXPR_HANDLE);
}

TEST_F(ReportTest, FormulasReachNothingButTheDeclarations) {
    xb::registerFunction("LLTESTDANGER", dangerous);
    std::ofstream(path("keep.txt")) << "x";
    xb::PrivateScope scope;
    // A memory variable that exists while the formulas run, so that their failure to read it is
    // not due to its absence.
    scope.declare("c_UsrID", xb::Value("SUPV"));
    int h = open();
    LLDEFINEVARIABLEEXT(h, "Name", "keep.txt", LL_TEXT, 0);
    struct Case {
        std::string formula;
    };
    // One way out of the declarations each: a function that deletes files, a registered function,
    // a macro, a memory variable with and without its alias, and an assignment.
    for (const std::string f : {"FErase(\"" + path("keep.txt") + "\")", std::string("LLTESTDANGER()"),
                                std::string("&Name"), std::string("c_UsrID"), std::string("M->c_UsrID"),
                                std::string("Name := \"x\"")}) {
        SCOPED_TRACE(f);
        int rc = 0;
        std::string out = evaluate(h, f, &rc);
        // Must be an error, but not one that a print loop would take for an abort or a repeat.
        EXPECT_TRUE(rc < 0 && rc != LL_ERR_USER_ABORTED && rc != LL_WRN_REPEAT_DATA) << rc;
        // A formula may be refused by the parser, giving "<refused>", or later in evaluation,
        // giving empty text.
        EXPECT_TRUE(out.empty() || out == "<refused>") << out;
        EXPECT_FALSE(llLastErrorText(h).empty());
    }
    // Codes and texts could look right after the damage was done, so the counter and the file are
    // checked as well.
    EXPECT_EQ(gDangerCalls, 0);
    EXPECT_TRUE(fs::exists(path("keep.txt")));
}

TEST_F(ReportTest, DefaultProjectIsFoundWithoutCaseAndCopiedOnlyOverAMissingFile) {
    std::ofstream(dir + "/defaults/KUL.LST") << "[Project]\r\nKind=List\r\n";
    // The directory of the request is ignored, and the answer carries the spelling found on disk.
    EXPECT_EQ(llDefaultProject("/somewhere/kul.lst"), dir + "/defaults/KUL.LST");
    EXPECT_EQ(llDefaultProject("NONE.LST"), "");
    EXPECT_EQ(llDefaultProject("../KUL.LST"), dir + "/defaults/KUL.LST");  // only the name counts
    EXPECT_TRUE(llCopyDefaultProject(path("KUL.LST")));
    EXPECT_EQ(slurp(path("KUL.LST")), "[Project]\r\nKind=List\r\n");
    std::ofstream(path("KUL.LST")) << "mine";
    // True means that the file is there, not that it was copied: "mine" has to survive.
    EXPECT_TRUE(llCopyDefaultProject(path("KUL.LST")));
    EXPECT_EQ(slurp(path("KUL.LST")), "mine");
    EXPECT_FALSE(llCopyDefaultProject(path("OTHER.LST")));
    // A failed copy must leave no empty file behind, which a later call would take for an existing
    // project.
    EXPECT_FALSE(fs::exists(path("OTHER.LST")));
}

TEST_F(ReportTest, PdfPrinterIsTheDefaultOnlyWithoutASystemPrinter) {
    // Removed first so that a value from the caller's environment can't decide the outcome.
    unsetenv("PYX_NO_PDF_PRINTER");
    auto names = llPrinterNames();
    ASSERT_FALSE(names.empty());
    // The PDF printer comes after any system printers. If it is alone there is no system printer,
    // and it must be the default.
    EXPECT_EQ(names.back(), LL_PDF_PRINTER);
    if (names.size() == 1) EXPECT_EQ(llDefaultPrinterName(), LL_PDF_PRINTER);
    setenv("PYX_NO_PDF_PRINTER", "1", 1);
    // Holds only if the layer looks at the variable on each call instead of keeping the first
    // answer.
    auto off = llPrinterNames();
    EXPECT_EQ(std::count(off.begin(), off.end(), std::string(LL_PDF_PRINTER)), 0);
    if (off.empty()) EXPECT_FALSE(llHasDefaultPrinter());
    unsetenv("PYX_NO_PDF_PRINTER");
}

TEST_F(ReportTest, EveryTextKeyOfTheLayerHasGermanAndEnglishTexts) {
    // Finds keys written directly in the call: llText("LL_X"), and both keys of llText(label ?
    // "LL_X" : "LL_Y"), the second in group 2. A key passed in another form is not seen.
    std::regex key(R"re(llText\((?:label \? )?"(LL_[A-Z_]+)"(?: : "(LL_[A-Z_]+)")?)re");
    std::set<std::string> keys;
    for (const auto& e : fs::directory_iterator(std::string(PYX_SOURCE_DIR) + "/src/platform/report")) {
        std::string src = slurp(e.path().string());
        // The matches point into src, so it has to stay unchanged during the loop.
        for (std::sregex_iterator it(src.begin(), src.end(), key), end; it != end; ++it) {
            keys.insert((*it)[1].str());
            if ((*it)[2].matched) keys.insert((*it)[2].str());
        }
    }
    // If the pattern stopped matching, keys would be empty and the loop below would pass without
    // checking a text.
    EXPECT_GT(keys.size(), 30u);
    for (const char* code : {"DE", "EN"}) {
        std::string text = slurp(std::string(PYX_SOURCE_DIR) + "/resources/lang/" + code + ".d/report.txt");
        auto parsed = lang::parseTexts(text);
        EXPECT_TRUE(parsed.errors.empty());
        for (const std::string& k : keys) EXPECT_TRUE(parsed.texts.count(k)) << code << " " << k;
    }
}

}  // namespace
}  // namespace pyx::ll::test

// Lists and labels laid out on pages, as the PDF shows them.
#include <gtest/gtest.h>

#include <map>

#include "platform/report/internal.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/runtime.h"
#include "support/report_env.h"

namespace pyx::ll::test {
namespace {

// A4, 15 mm margins: 267 mm; header 57, heading row 5, footer 5: 200 mm of
// lines at 5 mm (10 pt) make 40 lines a page.
std::string listProject(double endHeight) {
    return "[Project]\nKind=List\nLastModified=01.02.2020, 10:00:00\nPage=A4,Portrait,15,15,15,15\n"
           "[Text]\nBand=Header\nRect=0,0,180,57\nValue=\"First \" + No\n"
           "[Text]\nBand=Footer\nRect=0,0,180,5\nValue=\"Seite \" + LTrim(Str(Page())) + \" von \" + LTrim(Str(TotalPages()))\n"
           "[Text]\nBand=TableEnd\nRect=0,0,180," + std::to_string(endHeight) + "\nValue=\"Ende der Liste\"\n"
           "[Column]\nHeading=\"Zeile\"\nWidth=40\nValue=\"L\" + No\n"
           "[Column]\nHeading=Kopf\nWidth=60\nValue=Name\n";
}

// Counts the LL_WRN_REPEAT_DATA answers of one run. repeats counts lines that had to be sent again
// on a new page, endRepeats the extra calls that the end of the table needed.
struct ListRun {
    int repeats = 0;
    int endRepeats = 0;
};

// Prints n lines numbered 001 to n by the caller's protocol: LLPRINT opens a page, LLPRINTFIELDS
// sends a line, and the repeat answer means the line was not printed and must be sent again after
// another LLPRINT. It neither starts nor ends the print, so a test can call it twice within one
// job.
ListRun printLines(int h, int n) {
    ListRun r;
    EXPECT_EQ(LLPRINT(h), LL_OK);
    for (int i = 1; i <= n; ++i) {
        char no[8];
        std::snprintf(no, sizeof no, "%03d", i);
        // No is set before the line is sent and stays unchanged through a repeat. The page opened
        // by that repeat therefore sees the number of its own first line, which the header text
        // relies on.
        LLDEFINEFIELDEXT(h, "No", no, LL_TEXT, 0);
        int rc = LLPRINTFIELDS(h);
        while (rc == LL_WRN_REPEAT_DATA) {
            ++r.repeats;
            EXPECT_EQ(LLPRINT(h), LL_OK);
            rc = LLPRINTFIELDS(h);
        }
        EXPECT_EQ(rc, LL_OK);
    }
    // The end of the table needs no LLPRINT between the tries, unlike the lines above. The call is
    // simply repeated until it stops asking.
    int rc;
    while ((rc = LLPRINTFIELDSEND(h)) == LL_WRN_REPEAT_DATA) ++r.endRepeats;
    EXPECT_EQ(rc, LL_OK);
    return r;
}

// Prints 100 lines at 40 a page with a small and a large closing text, then checks the answers
// given to the caller and the words found on each page of the PDF.
TEST_F(ReportTest, HundredLinesAtFortyAPage) {
    struct Case {
        double endHeight;
        int pages;
        int endRepeats;
    };
    // 100 lines fill pages of 40, 40 and 20, so the last page has 200 - 20 * 5 = 100 mm left. An
    // end text of 5 mm fits there and gives 3 pages; one of 120 mm does not, so it asks for one
    // repeat and moves to page 4.
    for (Case c : {Case{5, 3, 0}, Case{120, 4, 1}}) {
        SCOPED_TRACE(c.endHeight);
        std::string proj = write("LIST.LST", listProject(c.endHeight));
        int h = open();
        // The second column's heading is the bare name Kopf, a formula and not a quoted text. The
        // paper must therefore show this variable's value, Name, above the column.
        LLDEFINEVARIABLEEXT(h, "Kopf", "Name", LL_TEXT, 0);
        LLDEFINEFIELDEXT(h, "No", "000", LL_TEXT, 0);
        // The byte FC is ü in code page 1252. The check further down looks for the UTF-8 spelling
        // in the text taken from the PDF.
        LLDEFINEFIELDEXT(h, "Name", "M\xFCller", LL_TEXT, 0);
        ASSERT_EQ(startPdf(h, LL_PROJECT_LIST, proj, "list.pdf"), LL_OK);
        ListRun r = printLines(h, 100);
        EXPECT_EQ(r.repeats, 2);
        EXPECT_EQ(r.endRepeats, c.endRepeats);
        ASSERT_EQ(LLPRINTEND(h, 0), LL_OK);
        auto pages = pdfWords(path("list.pdf"));
        ASSERT_EQ(int(pages.size()), c.pages);
        // seen counts how often each line number occurs, and pageOf keeps its page counted from 1.
        // Together they show a line lost at a page break, printed on both sides of it, or put on
        // the wrong page.
        std::map<std::string, int> seen;
        std::map<std::string, int> pageOf;
        for (size_t p = 0; p < pages.size(); ++p)
            for (const Word& w : pages[p])
                if (w.text.size() == 4 && w.text[0] == 'L') {
                    ++seen[w.text];
                    pageOf[w.text] = int(p) + 1;
                }
        EXPECT_EQ(seen.size(), 100u);
        for (auto& [k, n] : seen) EXPECT_EQ(n, 1) << k;
        EXPECT_EQ(pageOf["L040"], 1);
        EXPECT_EQ(pageOf["L041"], 2);
        EXPECT_EQ(pageOf["L081"], 3);
        std::string text = pdfText(path("list.pdf"));
        // Page texts: the declarations at the page's first line; the page count at the end.
        EXPECT_NE(text.find("First 041"), std::string::npos);
        EXPECT_NE(text.find("Seite 2 von " + std::to_string(c.pages)), std::string::npos);
        EXPECT_NE(text.find("Müller"), std::string::npos);
        EXPECT_NE(text.find("Name"), std::string::npos);  // heading from a variable
        // Zero stands for not found, as pages count from 1 here. Without the end text the
        // comparison with the page count then fails.
        size_t endAt = 0;
        for (size_t p = 0; p < pages.size(); ++p)
            for (const Word& w : pages[p])
                if (w.text == "Ende") endAt = p + 1;
        EXPECT_EQ(int(endAt), c.pages);
        LLJOBCLOSE(h);
        jobs.clear();
        // Both cases write to the same name. With the old PDF removed, the second case cannot pass
        // by reading the first one's pages.
        fs::remove(path("list.pdf"));
    }
}

// A line that no page can hold must still be accepted on a fresh page. If it were answered with a
// repeat there as well, a caller's loop like the one in printLines would never end.
TEST_F(ReportTest, ALineHigherThanThePagePrintsCut) {
    // A5 upright with 10 mm margins leaves 210 - 20 = 190 mm of height. At 5 mm for 10 pt, a line
    // of 400 pt needs about 200 mm.
    std::string proj = write("HIGH.LST",
                             "[Project]\nKind=List\nLastModified=\nPage=A5,Portrait,10,10,10,10\n"
                             "[Column]\nHeading=\nWidth=100\nValue=No\nFont=Liberation Sans,400,0\n"
                             "[Column]\nHeading=\nWidth=20\nValue=No\nFont=Liberation Sans,10,0\n");
    int h = open();
    LLDEFINEFIELDEXT(h, "No", "x", LL_TEXT, 0);
    ASSERT_EQ(startPdf(h, LL_PROJECT_LIST, proj, "high.pdf"), LL_OK);
    LLPRINT(h);
    EXPECT_EQ(LLPRINTFIELDS(h), LL_OK);
    // The page now holds a line, so the usual rule applies again and the next one asks for a new
    // page.
    EXPECT_EQ(LLPRINTFIELDS(h), LL_WRN_REPEAT_DATA);
    LLPRINT(h);
    EXPECT_EQ(LLPRINTFIELDS(h), LL_OK);
    LLPRINTFIELDSEND(h);
    ASSERT_EQ(LLPRINTEND(h, 0), LL_OK);
    // One page for each of the two accepted lines; the refused try in between adds none.
    EXPECT_EQ(pdfPages(path("high.pdf")), 2);
}

// Prints ten labels on sheets of eight places, starting at the third, and works out from the word
// positions in the PDF which place each label took.
TEST_F(ReportTest, LabelsFillTheGridFromTheChosenPlace) {
    // Cells gives 2 columns and 4 rows of 90 by 60 mm with 5 mm between them, so a place repeats
    // every 95 mm across and every 65 mm down.
    std::string proj = write("ADR.LBL",
                             "[Project]\nKind=Label\nLastModified=\nPage=A4,Portrait,10,10,10,10\n"
                             "[Grid]\nCells=2,4,90,60,5\n"
                             "[Text]\nBand=Label\nRect=2,2,80,6\nValue=\"Label\" + Nr\n");
    int h = open();
    ASSERT_EQ(startPdf(h, LL_PROJECT_LABEL, proj, "labels.pdf"), LL_OK);
    // The place the first-label dialog would give (place 3, counted from 1).
    detail::setFirstPlaceForTest(h, 2);
    // A full sheet answers the repeat and prints nothing; the caller's
    // repeat prints the label on the next sheet, once.
    int repeats = 0;
    for (int i = 1; i <= 10; ++i) {
        LLDEFINEVARIABLEEXT(h, "Nr", std::to_string(i), LL_TEXT, 0);
        int rc = LLPRINT(h);
        if (rc == LL_WRN_REPEAT_DATA) {
            ++repeats;
            // With two places skipped, the first sheet has 8 - 2 = 6 left. Label 7 is the first
            // that finds no room.
            EXPECT_EQ(i, 7);
            rc = LLPRINT(h);
        }
        EXPECT_EQ(rc, LL_OK);
    }
    EXPECT_EQ(repeats, 1);
    ASSERT_EQ(LLPRINTEND(h, 0), LL_OK);
    auto pages = pdfWords(path("labels.pdf"));
    ASSERT_EQ(pages.size(), 2u);
    // Place k (0-based) of a 2-column grid: x 10 + (k % 2) * 95, y 10 + (k / 2) * 65 mm.
    auto placeOf = [](const Word& w) {
        // Word positions come in PDF points, 72 to the inch of 25.4 mm.
        double xmm = w.x * 25.4 / 72, ymm = w.y * 25.4 / 72;
        int col = xmm > 10 + 95 ? 1 : 0;
        // The cast cuts off the position inside the label. Label 1 is on place index 2 and its
        // text starts about 12 mm across and 77 mm down: the column is 0, the row is int(67 / 65)
        // = 1, and the result is 1 * 2 + 0 = 2.
        int row = int((ymm - 10) / 65);
        return row * 2 + col;
    };
    std::map<std::string, std::pair<int, int>> where;
    std::map<std::string, int> times;
    for (size_t p = 0; p < pages.size(); ++p)
        for (const Word& w : pages[p]) {
            where[w.text] = {int(p) + 1, placeOf(w) + 1};
            // where keeps just the last place of a text, so a label printed twice would go
            // unnoticed there. The count catches it.
            ++times[w.text];
        }
    for (const auto& [text, n] : times) EXPECT_EQ(n, 1) << text;
    // Labels 1 to 6 take places 3 to 8 of sheet 1.
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(where["Label" + std::to_string(i)], std::make_pair(1, i + 2)) << i;
    // The places skipped at the start apply to the first sheet alone: labels 7 to 10 take places 1
    // to 4 of sheet 2.
    for (int i = 7; i <= 10; ++i) EXPECT_EQ(where["Label" + std::to_string(i)], std::make_pair(2, i - 6)) << i;
}

TEST_F(ReportTest, TextInCodePage1252ReadsAsSentAndTheQuietExportShowsNoWindow) {
    std::string proj = write("ONE.LST", "[Project]\nKind=List\nLastModified=\nPage=A4,Portrait,15,15,15,15\n"
                                        "[Column]\nHeading=\nWidth=80\nValue=Name\n"
                                        "[Column]\nHeading=\nWidth=80\nValue=Refused\n");
    // The conversion is checked by itself before anything is printed, so a wrong byte here is not
    // mistaken for a fault in the PDF's text.
    std::string mueller = xb::cp850ToCp1252(xb::T("Müller"));
    ASSERT_EQ(mueller, "M\xFCller");
    int h = open();
    LLDEFINEFIELDEXT(h, "Name", mueller, LL_TEXT, 0);
    LLDEFINEFIELDEXT(h, "Refused", "x", LL_TEXT, 0);
    ASSERT_EQ(startPdf(h, LL_PROJECT_LIST, proj, "one.pdf"), LL_OK);
    LLPRINT(h);
    EXPECT_EQ(LLPRINTFIELDS(h), LL_OK);
    // Looked at in the middle of the print and again after its end, because a progress window
    // would already be gone by the second look.
    EXPECT_TRUE(visibleWindows().empty());
    EXPECT_EQ(LLPRINTSETBOXTEXT(h, "läuft", 250), 0);  // over 100 is clamped, no box
    LLPRINTFIELDSEND(h);
    ASSERT_EQ(LLPRINTEND(h, 0), LL_OK);
    EXPECT_TRUE(visibleWindows().empty());
    EXPECT_NE(pdfText(path("one.pdf")).find("Müller"), std::string::npos);
}

// Numbers on paper take the program language's decimal sign, whether a
// column is a numeric field, Str() or Transform(); an expression evaluated
// for the program keeps the point.
TEST_F(ReportTest, NumbersOnPaperFollowTheLanguage) {
    // One language library and the whole line expected on paper, with the columns separated by
    // blanks.
    struct Case {
        const char* library;
        const char* printed;
    };
    // The columns in order are Str() alone, Str() with width 8 and 2 decimals, Transform() with a
    // grouping picture, Transform() with @E, a whole number, and the bare numeric field. The
    // English line shows 2.25 for the @E column, so on paper the language decides the sign and not
    // the picture's @E.
    const Case cases[] = {{"ZELng_DE.DLL", "F=1,5 S=1,50 T=1.234,50 E=2,25 I=7 1,5"},
                          {"ZELng_EN.DLL", "F=1.5 S=1.50 T=1,234.50 E=2.25 I=7 1.5"},
                          {"ZELng_FR.DLL", "F=1,5 S=1,50 T=1.234,50 E=2,25 I=7 1,5"}};
    std::string proj = write("NUM.LST", "[Project]\nKind=List\nLastModified=\nPage=A4,Portrait,15,15,15,15\n"
                                        "[Column]\nHeading=\nWidth=20\nValue=\"F=\" + LTrim(Str(Hours))\n"
                                        "[Column]\nHeading=\nWidth=20\nValue=\"S=\" + LTrim(Str(Hours,8,2))\n"
                                        "[Column]\nHeading=\nWidth=30\n"
                                        "Value=\"T=\" + LTrim(Transform(Worth, \"99,999.99\"))\n"
                                        "[Column]\nHeading=\nWidth=20\n"
                                        "Value=\"E=\" + LTrim(Transform(Rate, \"@E 99.99\"))\n"
                                        "[Column]\nHeading=\nWidth=20\nValue=\"I=\" + LTrim(Str(Count))\n"
                                        "[Column]\nHeading=\nWidth=20\nValue=Hours\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        lang::loadLibrary(c.library);
        lang::setCurrentLibrary(c.library);
        int h = open();
        // Numeric fields are handed over as text with a decimal point under all three libraries.
        // The comma appears only when the value is printed.
        LLDEFINEFIELDEXT(h, "Hours", "1.5", LL_NUMERIC, 0);
        LLDEFINEFIELDEXT(h, "Worth", "1234.5", LL_NUMERIC, 0);
        LLDEFINEFIELDEXT(h, "Rate", "2.25", LL_NUMERIC, 0);
        LLDEFINEFIELDEXT(h, "Count", "7", LL_NUMERIC, 0);
        const std::string pdf = std::string(c.library) + ".pdf";
        EXPECT_EQ(printOneLine(h, proj, pdf), c.printed);
        int e = LLEXPRPARSE(h, "Str(Hours,8,2) + \"/\" + LTrim(Transform(Worth, \"99,999.99\"))", false);
        ASSERT_GT(e, 0);
        std::string buffer;
        ASSERT_EQ(LLEXPREVALUATE(h, e, buffer, 40), LL_OK);
        // The same formulas now give 1.50 and 1,234.50 under the German and French libraries too.
        // Str() fills up to width 8, hence the four leading blanks, and the comma is the picture's
        // grouping sign. c_str() ends the comparison at the first zero byte of the buffer.
        EXPECT_EQ(std::string(buffer.c_str()), "    1.50/1,234.50");
        LLEXPRFREE(h, e);
    }
    // The loop ends with the French library current, and that setting is not part of the job.
    // German is put back for what runs afterwards.
    lang::setCurrentLibrary("ZELng_DE.DLL");
}

// Val() on paper reads back what Str() and Transform() print there, in the
// language's decimal sign; a text with a point still reads as before.
TEST_F(ReportTest, ValOnPaperReadsWhatStrPrints) {
    struct Case {
        const char* library;
        const char* printed;
    };
    // A: 1.5 prints as 1,50 in German, and Val() must read 1.5 from it to reach 3,00; stopping at
    // the comma would give 2,00. B does the same through Transform() with 1234,50. C reads a
    // constant with a point under both languages, and D reads a text field that carries the
    // language's own sign.
    const Case cases[] = {{"ZELng_DE.DLL", "A=3,00 B=1.234,50 C=7,50 D=0,25"},
                          {"ZELng_EN.DLL", "A=3.00 B=1,234.50 C=7.50 D=0.25"}};
    std::string proj = write("VAL.LST", "[Project]\nKind=List\nLastModified=\nPage=A4,Portrait,15,15,15,15\n"
                                        "[Column]\nHeading=\nWidth=30\n"
                                        "Value=\"A=\" + LTrim(Str(Val(Str(Hours,8,2)) * 2, 8, 2))\n"
                                        "[Column]\nHeading=\nWidth=40\n"
                                        "Value=\"B=\" + LTrim(Transform(Val(Transform(Worth, \"9999.99\")), \"99,999.99\"))\n"
                                        "[Column]\nHeading=\nWidth=30\n"
                                        "Value=\"C=\" + LTrim(Str(Val(\"7.50\"), 8, 2))\n"
                                        "[Column]\nHeading=\nWidth=30\n"
                                        "Value=\"D=\" + LTrim(Str(Val(Share), 8, 2))\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        lang::loadLibrary(c.library);
        lang::setCurrentLibrary(c.library);
        int h = open();
        LLDEFINEFIELDEXT(h, "Hours", "1.5", LL_NUMERIC, 0);
        LLDEFINEFIELDEXT(h, "Worth", "1234.5", LL_NUMERIC, 0);
        // Share is a text, so it is not converted on the way to paper. It has to be spelled in the
        // current language's sign, which is why the library is set before the fields are defined.
        LLDEFINEFIELDEXT(h, "Share", lang::decimalComma() ? "0,25" : "0.25", LL_TEXT, 0);
        const std::string pdf = std::string("val-") + c.library + ".pdf";
        EXPECT_EQ(printOneLine(h, proj, pdf), c.printed);
        // Evaluated for the program, both keep the point.
        int e = LLEXPRPARSE(h, "Str(Val(\"1,50\") + Val(\"1.50\"), 6, 2)", false);
        ASSERT_GT(e, 0);
        std::string buffer;
        ASSERT_EQ(LLEXPREVALUATE(h, e, buffer, 40), LL_OK);
        // For the program, Val() knows the point alone: 1,50 stops at the comma and gives 1, 1.50
        // gives 1.5, and the sum 2.50 is padded to width 6.
        EXPECT_EQ(std::string(buffer.c_str()), "  2.50");
        LLEXPRFREE(h, e);
    }
    lang::setCurrentLibrary("ZELng_DE.DLL");
}

// Two columns hold formulas the layer does not accept, a file function and a name that was never
// declared. Their cells stay empty while the third column prints as usual.
TEST_F(ReportTest, RefusedFormulaPrintsNothingAndIsReported) {
    std::string proj = write("BAD.LST", "[Project]\nKind=List\nLastModified=\nPage=A4,Portrait,15,15,15,15\n"
                                        "[Column]\nHeading=\nWidth=50\nValue=FErase(\"x\")\n"
                                        "[Column]\nHeading=\nWidth=50\nValue=c_UsrID\n"
                                        "[Column]\nHeading=\nWidth=50\nValue=\"ok\" + Name\n");
    int h = open();
    LLDEFINEFIELDEXT(h, "Name", "Zeile", LL_TEXT, 0);
    ASSERT_EQ(startPdf(h, LL_PROJECT_LIST, proj, "bad.pdf"), LL_OK);
    LLPRINT(h);
    // A refused formula does not fail the line, so the caller learns of it from the job's last
    // error and not from this answer.
    EXPECT_EQ(LLPRINTFIELDS(h), LL_OK);
    LLPRINTFIELDSEND(h);
    ASSERT_EQ(LLPRINTEND(h, 0), LL_OK);
    std::string text = pdfText(path("bad.pdf"));
    EXPECT_NE(text.find("okZeile"), std::string::npos);
    EXPECT_EQ(text.find("SUPV"), std::string::npos);
    // The error is still there after the print has ended successfully.
    EXPECT_EQ(llLastError(h), LL_ERR_EXPRESSION);
    EXPECT_NE(llLastErrorText(h).find("c_UsrID"), std::string::npos);
}

TEST_F(ReportTest, PrintingAMissingOrForeignProjectFails) {
    int h = open();
    EXPECT_EQ(LlPrintStart(h, LL_PROJECT_LIST, path("NONE.LST"), LL_PRINT_USERSELECT), LL_ERR_NO_PROJECT);
    EXPECT_NE(llLastErrorText(h).find("NONE.LST"), std::string::npos);
    write("FOREIGN.LST", "this is not ours\n");
    EXPECT_EQ(LlPrintStart(h, LL_PROJECT_LIST, path("FOREIGN.LST"), LL_PRINT_USERSELECT), LL_ERR_BAD_PROJECT);
    // The failed start left no print open in this job, so a page cannot be begun.
    EXPECT_EQ(LLPRINT(h), LL_ERR_BAD_STATE);
    // LlPrintStart reports through its answer and the error text. The message window belongs to
    // LLPRINTWITHBOXSTART.
    EXPECT_TRUE(visibleWindows().empty());
}

// Two lists go into one PDF with a reset between them, and each must count its pages by itself.
TEST_F(ReportTest, ResetStartsThePageCountAgain) {
    std::string proj = write("EMP.LST", "[Project]\nKind=List\nLastModified=\nPage=A4,Portrait,15,15,15,15\n"
                                        "[Text]\nBand=Footer\nRect=0,0,180,5\nValue=\"S\" + LTrim(Str(Page())) + \"/\" + LTrim(Str(TotalPages()))\n"
                                        "[Column]\nHeading=\nWidth=50\nValue=No\n");
    int h = open();
    ASSERT_EQ(startPdf(h, LL_PROJECT_LIST, proj, "emp.pdf"), LL_OK);
    // The page has 267 mm less 5 mm of footer, room for about 52 lines of 5 mm, so 60 lines break
    // once.
    printLines(h, 60);  // 2 pages
    EXPECT_EQ(LlPrintResetProjectState(h), LL_OK);
    printLines(h, 10);  // 1 page
    ASSERT_EQ(LLPRINTEND(h, 0), LL_OK);
    std::string text = pdfText(path("emp.pdf"));
    // Without the reset the footers would run on through all three pages, giving S2/3 and S3/3.
    // The total of the first list must be settled by its own two pages.
    EXPECT_NE(text.find("S2/2"), std::string::npos);
    EXPECT_NE(text.find("S1/1"), std::string::npos);
    EXPECT_EQ(pdfPages(path("emp.pdf")), 3);
}

}  // namespace
}  // namespace pyx::ll::test

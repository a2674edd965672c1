// Every shipped report project printed to PDF with the longest texts the
// demo data holds (status, subject, employee and department names): no text
// of one cell runs into the next. The pages are kept as pictures beside the
// screenshots (<build>/screenshots/shipped_*.png) to be looked at.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "platform/xbase/codepage.h"
#include "support/printing.h"
#include "support/report_env.h"

namespace pyx::ll::test {
namespace {

// Every value is text, whatever its type: LLDEFINEFIELDEXT is handed numbers and dates as strings,
// and the type tells how they are to be read.
struct Decl {
    int type;
    std::string value;  // UTF-8
};

// The names the shipped projects print, each with a long value of its kind.
const std::map<std::string, Decl>& values() {
    // The map is built by the lambda on the first call and shared from then on, so iterators that
    // callers take from it stay valid for the whole run. Keys are in upper case because namesOf()
    // turns every name it finds into upper case before the lookup.
    static const std::map<std::string, Decl> v = [] {
        std::map<std::string, Decl> m;
        auto text = [&](std::initializer_list<const char*> names, const char* value) {
            for (const char* n : names) m[n] = {LL_TEXT, value};
        };
        auto num = [&](std::initializer_list<const char*> names, const char* value) {
            for (const char* n : names) m[n] = {LL_NUMERIC, value};
        };
        auto date = [&](std::initializer_list<const char*> names) {
            // A date field takes its value as a Julian day number written as text, not as a
            // formatted date.
            for (const char* n : names) m[n] = {LL_DATE, "2461406"};  // 31.12.2026
        };
        const char* status = "abgeschlossen";
        const char* subject = "Kundenportal - Entwicklung";
        const char* employee = "Zimmermann Andreas";
        text({"STATUS", "BUSTATUS"}, status);
        text({"BETREFF", "TGBETREFF", "BEZ"}, subject);
        text({"MITARBEITERNAME", "PEA_PLEITER"}, employee);
        text({"TGNAME"}, "Donnerstag");
        text({"NAME", "ALM_UD->NAME"}, "Zimmermann");
        text({"VORNAME", "ALM_UD->VORNAME"}, "Andreas");
        text({"ABTEILUNG"}, "Produktion");
        text({"KENNUNG", "AKTUSER"}, "ZIAN");
        text({"BERICHTNAME", "TXABN", "DBABN"}, "Buchungsprotokoll");
        text({"BERICHTTITEL1", "TXAT1", "DBAT1"}, "Detailbericht");
        text({"BERICHTTITEL2"}, "Zimmermann Andreas, 1234");
        text({"DBAT2", "PROJEKTAUSWAHL", "MITARBAUSWAHL", "PROJEKTINFO", "PROJEKTSELEKTION"},
             "Alle Mitarbeiter");
        text({"BERICHTFUSSZEILE", "TXAFZ", "DBAFZ"}, "31.12.2026 17:45:12 gedruckt von ZIAN");
        text({"TXAZEILE"}, "Zimmermann Andreas      anwesend seit 07:45   Kundenportal - Entwicklung");
        text({"BUDATUM", "TGDATUM", "DATUM", "BUVONDATUM", "BUBISDATUM", "ZKTODATUM"}, "31.12.2026");
        text({"BUSTART", "BUENDE", "BEGINN", "KOMMTZEIT", "GEHTZEIT"}, "17:45");
        text({"BUDAUER", "TAGDAUER", "PAUSENDAUER", "ZEITDAUER", "TGDAUER", "TGPAUSE", "TGPRODUKTIV", "TGUNPROD",
              "STUNDENMIN", "PLANSOLLD", "SOLLDAUER", "BRUTTOD", "NETTOD", "NETSOLLDIF", "PAUSEND", "ZKTOALT",
              "ZKTOAEND", "ZKTONEU", "PLUSMINUS", "KUMPLUSMIN", "ZKTO", "SALDO1WERT", "SALDO2WERT", "SALDO3WERT",
              "SALDO4WERT"},
             "-123:45");
        text({"BUINFO", "BETREFFINFO", "INFO1", "INFO2", "TAGINFO"}, "Abnahme beim Kunden");
        text({"SALDO1TIT", "SALDO2TIT", "SALDO3TIT", "SALDO4TIT"}, "Gleitzeit");
        text({"SPTITBETREFF", "SPTITDATUM", "SPTITDAUER", "SPTITENDE", "SPTITSTART", "SPTITKOSTEN", "SPTITSTDSATZ",
              "SPTITWERT", "SPTITDEZIMAL", "SPTITPAUSE", "SPTITPROD", "SPTITUNPR", "SPTITSALDEN", "SPTITMITARBEITER",
              "SPTITKENNUNG", "SPTITBETRAG", "SPTITVONDATUM", "SPTITBISDATUM", "SPTITSTATUS", "ZETITSOLLZE",
              "GESTITSOLLWERT"},
             "Titel");
        // The day columns TAG7, TAG14, TAG21 and TAG28 get the one text and the other days the
        // other, so both forms stand side by side in one row.
        for (int d = 1; d <= 31; ++d) m["TAG" + std::to_string(d)] = {LL_TEXT, d % 7 == 0 ? "x 0000000" : "U 0000001"};
        num({"SATZTYP"}, "1");
        num({"DAUERDEZIMAL", "TGDEZIMAL", "STUNDEN", "PLANSOLLDDEZ"}, "-123.75");
        num({"KOSTSATZ1", "STDSATZ1"}, "125.50");
        num({"LOHNKOSTEN", "WERT", "KOSTEN", "PLANSOLLWERT"}, "1234567.89");
        num({"KOSTENSTELLE", "PROJEKTKST", "MITARBKST", "SONDERLOHNART", "FEHLER", "NR", "DNNR"}, "9999");
        num({"ANZBUCHUNGEN"}, "99999");
        // The two keys with CTOD(...) can only be met through Var(), whose quoted text namesOf()
        // keeps whole. In a bare formula the call would be dropped as a function and the argument
        // found alone.
        date({"STARTDATUM", "TAG", "WRTANFDAT", "WRTENDDAT", "CTOD(VONDATUM)", "CTOD(BISDATUM)"});
        return m;
    }();
    return v;
}

std::string upper(std::string s) {
    // The parameter is unsigned char because std::toupper is undefined for negative values, which
    // bytes above 127 would be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

// The names a project's formulas read: identifiers outside quotes that are
// no function, and the texts handed to Var().
std::set<std::string> namesOf(const std::string& project) {
    // A set, so that a name read by many formulas is declared and checked once.
    std::set<std::string> out;
    std::istringstream in(project);
    std::string line;
    // Group 1 is the whole name, with its alias if there is one (ALM_UD->NAME counts as one name).
    // Group 3 matches only if an opening bracket follows, which marks a function call.
    const std::regex ident(R"(([A-Za-z_][A-Za-z0-9_]*(->[A-Za-z_][A-Za-z0-9_]*)?)(\s*\()?)");
    const std::regex var(R"re(Var\("([^"]*)"\))re");
    while (std::getline(in, line)) {
        // std::getline cuts at the line feed only, so files with CRLF line ends leave a carriage
        // return that would become part of the formula.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The split is at the first equals sign, so a formula that compares with = keeps its right
        // side whole.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        // Only these four keys are searched for names. The comparison is exact, so an indented key
        // or one in other case is passed over.
        if (key != "Value" && key != "Heading" && key != "When" && key != "Fill") continue;
        std::string f = line.substr(eq + 1);
        // This scan has to use the formula as read: the names in Var("...") stand inside quotes,
        // which the loop below blanks out.
        for (std::sregex_iterator it(f.begin(), f.end(), var), end; it != end; ++it) out.insert(upper((*it)[1]));
        std::string bare;
        char quote = 0;
        // Quoted text is replaced blank for blank, so that words in literals are not taken for
        // names and the code on both sides does not join up. A quote ends only at the same sign
        // that began it: an apostrophe inside double quotes does not close the text.
        for (char c : f) {
            if (quote) {
                if (c == quote) quote = 0;
                bare += ' ';
            } else if (c == '"' || c == '\'') {
                quote = c;
                bare += ' ';
            } else {
                bare += c;
            }
        }
        for (std::sregex_iterator it(bare.begin(), bare.end(), ident), end; it != end; ++it) {
            const auto& m = *it;
            if (m[3].matched) continue;  // a function
            // The character before the match decides whether it is a real name, so its place in
            // the blanked formula is needed.
            const size_t at = size_t(m.position(0));
            if (at > 0 && bare[at - 1] == '.') continue;  // .T., .OR.
            // Letters directly behind a digit are the tail of a number or a mixed token, not the
            // start of a name.
            if (at > 0 && std::isdigit(static_cast<unsigned char>(bare[at - 1]))) continue;
            out.insert(upper(m[1]));
        }
    }
    return out;
}

// One printed word with its box as pdftotext reports it: x grows to the right and y downwards from
// the top of the page, so y0 is the upper edge.
struct Box {
    std::string text;
    double x0, y0, x1, y1;
};
std::vector<std::vector<Box>> boxesOf(const std::string& pdf) {
    // Error output is thrown away. If the tool fails or is not installed, no page is found, and
    // the test notices that by its check for an empty result.
    const std::string html = run("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
    std::vector<std::vector<Box>> pages;
    std::istringstream in(html);
    std::string line;
    const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    while (std::getline(in, line)) {
        // Each page element opens a new list, and the words after it go into that one. A page
        // without words still counts, which keeps the page numbers in the messages right.
        if (line.find("<page ") != std::string::npos) pages.emplace_back();
        std::smatch m;
        if (!pages.empty() && std::regex_search(line, m, word))
            pages.back().push_back({m[5].str(), std::stod(m[1].str()), std::stod(m[2].str()), std::stod(m[3].str()),
                                    std::stod(m[4].str())});
    }
    return pages;
}

// What runs together on one line: two words whose boxes overlap, or a word
// that holds a long value's word glued to other letters.
std::vector<std::string> collisions(const std::vector<std::vector<Box>>& pages) {
    // Words of five or more bytes from the text values of at least ten. "Kundenportal -
    // Entwicklung" gives both its names but not the dash, while "Gleitzeit", with nine letters,
    // gives nothing. Short words would turn up inside others by chance.
    std::set<std::string> longWords;
    for (const auto& [name, d] : values())
        if (d.type == LL_TEXT && d.value.size() >= 10) {
            std::istringstream in(d.value);
            std::string w;
            while (in >> w)
                if (w.size() >= 5) longWords.insert(w);
        }
    std::vector<std::string> out;
    for (size_t p = 0; p < pages.size(); ++p) {
        std::vector<Box> b = pages[p];
        // Sorting by upper edge lets the inner loop stop at the first word that starts below the
        // current one, instead of comparing every pair on the page.
        std::sort(b.begin(), b.end(), [](const Box& a, const Box& c) { return a.y0 != c.y0 ? a.y0 < c.y0 : a.x0 < c.x0; });
        for (size_t i = 0; i < b.size(); ++i) {
            // For a word from y 100 to 110 the search ends at the first one starting at 109 or
            // lower on the page.
            for (size_t j = i + 1; j < b.size() && b[j].y0 < b[i].y1 - 1; ++j) {
                const bool sameLine = std::abs(b[j].y0 - b[i].y0) < 2;
                // Boxes must overlap by more than half a unit, so cells that merely touch are not
                // reported. If one word ends at 200, a neighbour starting at 199.7 passes and one
                // starting at 199 is a collision.
                if (sameLine && b[j].x0 < b[i].x1 - 0.5 && b[i].x0 < b[j].x1 - 0.5)
                    out.push_back("page " + std::to_string(p + 1) + ": \"" + b[i].text + "\" over \"" + b[j].text +
                                  "\"");
            }
            // Punctuation is taken off for this comparison only: "Andreas," with its comma is
            // still the whole word "Andreas" and needs no further check.
            std::string bare = b[i].text;
            bare.erase(std::remove_if(bare.begin(), bare.end(),
                                      [](char c) { return std::string(",.;:()\"").find(c) != std::string::npos; }),
                       bare.end());
            if (longWords.count(bare)) continue;
            for (const std::string& w : longWords) {
                // Finds the long word inside a longer one. In "EntwicklungZimmermann" the word
                // "Entwicklung" starts at 0 and is followed by Z at position 11, so it is
                // reported. A position past the end counts as not glued.
                const size_t at = b[i].text.find(w);
                if (at == std::string::npos) continue;
                // Letters or digits right at the value's ends: the next cell's text.
                auto glued = [&](size_t pos) {
                    return pos < b[i].text.size() && std::isalnum(static_cast<unsigned char>(b[i].text[pos]));
                };
                if ((at > 0 && glued(at - 1)) || glued(at + w.size()))
                    out.push_back("page " + std::to_string(p + 1) + ": \"" + b[i].text + "\" runs into \"" + w + "\"");
            }
        }
    }
    return out;
}

class ShippedProjects : public ReportTest {
protected:
    // Hands over one set of values and is called again before each line or label, because the
    // values depend on the kind of line. Names without a value are skipped here; the test has
    // already reported them.
    void declareAll(int h, const std::string& project, const std::set<std::string>& names, int satztyp) {
        for (const std::string& n : names) {
            const auto it = values().find(n);
            if (it == values().end()) continue;
            // A copy, since the special cases below change it and the shared map must stay as it
            // is.
            Decl d = it->second;
            if (n == "SATZTYP") d.value = std::to_string(satztyp);
            // The week's closing line holds the difference to the target there.
            if (n == "TGBETREFF" && satztyp == 4) d.value = "-123:45";
            // The appointment lists hand the duration in days.
            if (n == "BUDAUER" && project.rfind("TBL", 0) == 0) d = {LL_NUMERIC, "365"};
            // The table holds UTF-8, and the text goes by way of code page 850 into Windows-1252.
            LLDEFINEFIELDEXT(h, n, xb::cp850ToCp1252(xb::utf8ToCp850(d.value)), d.type, 0);
        }
    }
};

TEST_F(ShippedProjects, LongNamesStayInTheirCells) {
    const std::string shipped = pyx::test::shippedReportsDir();
    const std::string shots = std::string(PYX_BINARY_DIR) + "/screenshots";
    fs::create_directories(shots);
    std::vector<fs::path> projects;
    for (const auto& e : fs::directory_iterator(shipped)) projects.push_back(e.path());
    // The directory is read in no fixed order. Sorting makes runs and their messages comparable.
    std::sort(projects.begin(), projects.end());
    // Guards against a wrong or empty directory, with which the loop below would check nothing and
    // the test would pass.
    ASSERT_GE(projects.size(), 16u);
    for (const fs::path& file : projects) {
        const std::string name = file.filename().string();
        SCOPED_TRACE(name);
        const std::string project = slurp(file.string());
        const std::set<std::string> names = namesOf(project);
        // EXPECT rather than ASSERT, so that one run lists all the names for which a value has to
        // be added.
        for (const std::string& n : names) EXPECT_TRUE(values().count(n)) << "no long value for " << n;
        // The kind is read from the project text itself. It decides the way of printing below and
        // the suffix of the picture.
        const bool label = project.find("Kind=Label") != std::string::npos;
        const std::string pdf = name + ".pdf";
        const int h = open();
        declareAll(h, name, names, 1);
        ASSERT_EQ(startPdf(h, label ? LL_PROJECT_LABEL : LL_PROJECT_LIST, file.string(), pdf), LL_OK);
        if (label) {
            for (int i = 0; i < 3; ++i) {
                declareAll(h, name, names, 1);
                // LL_WRN_REPEAT_DATA says that the page was full and the label was not printed, so
                // the same label is printed again on the new page.
                if (LLPRINT(h) == LL_WRN_REPEAT_DATA) LLPRINT(h);
            }
        } else {
            // A list needs this first LLPRINT to begin the page before any table line can be
            // printed.
            LLPRINT(h);
            // Every kind of line the projects know: first, next, sum, total.
            for (int type : {1, 2, 3, 4, 1, 2}) {
                declareAll(h, name, names, type);
                int rc = LLPRINTFIELDS(h);
                // When a line no longer fits, LLPRINT moves on to the next page and the same line
                // is tried again. Without the repeat it would be missing from the PDF.
                while (rc == LL_WRN_REPEAT_DATA) {
                    LLPRINT(h);
                    rc = LLPRINTFIELDS(h);
                }
            }
            // Closing the table can need a new page as well, and the call is repeated until it
            // reports that nothing is left.
            while (LLPRINTFIELDSEND(h) == LL_WRN_REPEAT_DATA) {
            }
        }
        // The job has to be ended before the PDF is read back.
        ASSERT_EQ(LLPRINTEND(h, 0), LL_OK);
        const auto pages = boxesOf(path(pdf));
        ASSERT_FALSE(pages.empty());
        for (const std::string& c : collisions(pages)) ADD_FAILURE() << c;
        // A picture of the first page at 60 dpi. The suffix keeps a label and a list of the same
        // file stem apart. The output is discarded and the result not checked, so a missing
        // picture does not fail the test.
        run("pdftoppm -r 60 -png -singlefile -f 1 -l 1 '" + path(pdf) + "' '" + shots + "/shipped_" +
            file.stem().string() + "_" + (label ? "LBL" : "LST") + "' >/dev/null 2>&1");
    }
}

}  // namespace
}  // namespace pyx::ll::test

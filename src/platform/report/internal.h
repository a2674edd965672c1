#pragma once
// Inside the report layer: project files, formulas, jobs and the page model.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/ll.h"
#include "platform/xbase/expr.h"

class QPainter;
class QWidget;

namespace pyx::ll::detail {

// ---- Project files ---------------------------------------------------------
struct Font {
    std::string family = "Liberation Sans";
    double size = 10;  // points
    bool bold = false;
    friend bool operator==(const Font&, const Font&) = default;
};
enum class Align { Left, Center, Right };
enum class Band { Header, Footer, TableEnd, Label };

struct TextItem {
    Band band = Band::Header;
    double x = 0, y = 0, w = 0, h = 0;  // mm, from the band's top left
    std::string value;                  // formula, UTF-8
    std::optional<Font> font;
    std::optional<Align> align;
    friend bool operator==(const TextItem&, const TextItem&) = default;
};

struct Column {
    std::string heading;  // formula
    double width = 30;    // mm
    std::string value;    // formula
    std::optional<Font> font;
    std::optional<Align> align;
    std::string fill;     // formula: the cell gets a light grey ground while it is true
    bool wrap = false;    // a text wider than the cell goes on in further lines of the cell
    friend bool operator==(const Column&, const Column&) = default;
};

// A line of the table: printed for a record when `when` is empty or true.
struct LineDef {
    bool explicitSection = false;  // written as a [Line] section
    std::string when;
    std::optional<Font> font;
    std::vector<Column> columns;
    friend bool operator==(const LineDef&, const LineDef&) = default;
};

struct Project {
    bool label = false;
    std::string lastModified;  // "dd.mm.yyyy, hh:mm:ss"
    std::string pageFormat = "A4";
    bool landscape = false;
    double ml = 15, mt = 15, mr = 15, mb = 15;
    int cols = 0, rows = 0;  // labels
    double cellW = 0, cellH = 0, gap = 0;
    std::vector<TextItem> texts;
    std::vector<LineDef> lines;
    friend bool operator==(const Project&, const Project&) = default;

    double pageWidth() const;   // mm, after orientation
    double pageHeight() const;
    int places() const { return cols * rows; }
};

enum class ReadResult { Ok, Missing, Empty, Foreign };
ReadResult readProject(const std::string& path, Project& out, std::string* why = nullptr);
bool parseProject(const std::string& utf8, Project& out, std::string* why = nullptr);
std::string writeProjectText(const Project& p);
// Writes with a new stamp from the run-time clock; false when the file cannot be written.
bool saveProject(const std::string& path, Project& p);
std::string stampNow();
// A page format's size in mm (portrait); nothing for an unknown format.
std::optional<std::pair<double, double>> pageFormatSize(const std::string& name);
std::vector<std::string> pageFormats();
// Line height in mm of a font.
double lineHeight(const Font& f);
// A cell's text broken at blanks into lines that fit widthMm in the font (a
// word wider than the cell is broken where it must); the text's leading
// blanks indent every line. One line for a text that fits.
std::vector<std::string> wrapLines(const Font& f, double widthMm, const std::string& utf8);

// ---- Declarations and formulas -----------------------------------------------
class Decls {
public:
    std::vector<Declaration> vars, fields;
    // Declares; a name declared before (without case) gets the new value in
    // place. Gives the declaration's position in its list.
    size_t set(bool field, Declaration d);
    void clear(bool field);
    // Fields first, then variables; key is the upper-case name.
    const Declaration* find(const std::string& key) const;
    // Counts the clears of a list: a position taken from set() holds the
    // same declaration while this count stays.
    unsigned generation(bool field) const { return field ? fieldGeneration_ : varGeneration_; }
    // New contents for the declaration at a position set() gave, without a
    // name lookup; false (and nothing changed) when the list was cleared
    // since, or the name there is not exactly this one.
    bool replaceAt(bool field, size_t index, unsigned generation, std::string_view name, std::string_view contents,
                   int type, std::optional<double> number = std::nullopt);

private:
    std::vector<std::string> varKeys_, fieldKeys_;
    unsigned varGeneration_ = 0, fieldGeneration_ = 0;
};
// The value a declaration stands for (code page 850 texts).
xb::Value declValue(const Declaration& d);
// Sample value (designer): declared contents as they stand.

struct EvalContext {
    const Decls* decls = nullptr;
    int page = 1;
    int totalPages = 1;
    // Printed for a person: numbers take the decimal sign of the program's
    // language. Results handed back to the program keep the point.
    bool reader = false;
};

// A compiled formula. Evaluation never throws: a refused or failing formula
// gives nothing and its message.
class Formula {
public:
    Formula() = default;
    // utf8: as the project holds it. A formula that is exactly a declared
    // name stands for that declaration.
    static Formula compile(const std::string& utf8, const Decls& decls);
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }  // UTF-8
    bool empty() const { return text_.empty(); }
    const std::string& text() const { return text_; }
    // The value; nil with msg set when it fails.
    xb::Value eval(const EvalContext& ctx, std::string* msg) const;

private:
    std::string text_;
    std::string key_;  // the text as a declared name would be looked up
    xb::ExprPtr expr_;
    std::string error_;
};
// A value as text (code page 850), numbers with a decimal point.
std::string displayText(const xb::Value& v);
// A value as a person reads it: numbers with the language's decimal sign.
std::string readerText(const xb::Value& v);
// Checks a formula as the designer does: "" when fine, else the message (UTF-8).
std::string checkFormula(const std::string& utf8, const Decls& decls);

// ---- Page model ------------------------------------------------------------
struct DrawText {
    double x = 0, y = 0, w = 0, h = 0;  // mm from the page's top left
    std::string utf8;
    Font font;
    Align align = Align::Left;
    bool fill = false;  // a light grey ground under the text's box
};
struct DrawRule {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
struct Page {
    double w = 210, h = 297;
    std::vector<DrawText> texts;
    std::vector<DrawRule> rules;
};
// Draws a page: the painter's coordinates are mm scaled by pxPerMm.
void paintPage(QPainter& p, const Page& page, double pxPerMm);
bool writePdf(const std::vector<Page>& pages, const std::string& path, const std::string& title);
// Prints on a system printer, or on the layer's PDF printer (asking for the
// file); an LL_ result.
int printPages(QWidget* owner, const std::vector<Page>& pages, const std::string& printer, int copies,
               const std::string& title, const std::string& pdfProposal);
// Preview page files in a temporary directory.
std::string previewFile(const std::string& projectFile, const std::string& tempDir);
bool savePages(const std::vector<Page>& pages, const std::string& path);
bool loadPages(const std::string& path, std::vector<Page>& pages);

// ---- Windows -----------------------------------------------------------------
QWidget* ownerWidget(int hWnd);
// Runs one of the layer's dialogs until it closes, modal to the whole
// program, which waits for it anyway. Modal to its owner only, the toolkit
// handed a focus that reached a window beside the dialog to the owner, a
// blocked window, and the keys were lost.
int runModal(QDialog& dlg);
// The project chooser; chosen path or nothing.
std::optional<std::string> chooseProject(QWidget* owner, const std::string& title, int kind,
                                         const std::string& proposal);
struct PrintChoice {
    int destination = LL_DESTINATION_PRN;
    std::string printer;
    int copies = 1;
};
bool printOptionsDialog(QWidget* owner, const std::string& title, PrintChoice& choice, bool label);
// Place (0-based) on the first sheet; nothing when cancelled.
std::optional<int> chooseFirstPlace(QWidget* owner, const Project& p, int current);
void showPreview(QWidget* owner, const std::string& title, const std::vector<Page>& pages,
                 const std::string& pdfProposal);
// The designer; true when the project was saved.
bool runDesigner(QWidget* owner, const std::string& title, const std::string& file, bool label,
                 const Decls& decls);
// A save-as dialog for PDF output; nothing when cancelled.
std::optional<std::string> askPdfFile(QWidget* owner, const std::string& proposal);
// Shows a message (UTF-8) owned by the window.
void message(QWidget* owner, const std::string& utf8, const std::string& title);
// Text of a language key in UTF-8, with a fallback.
std::string llText(const char* key, const char* fallback);

// ---- Test hooks ----------------------------------------------------------------
// The progress box of the job being printed (nullptr when none).
QWidget* progressBox(int job);
// The first label place as the first-label dialog would set it (0-based).
void setFirstPlaceForTest(int job, int place);

}  // namespace pyx::ll::detail

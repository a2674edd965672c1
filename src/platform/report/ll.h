#pragma once
// The report generator: jobs that declare variables and fields, list and
// label projects in our own text format, the designer, the preview, printing
// on the system printer and PDF export, all drawn with Qt.
//
// Every function takes and returns int (handles, numbers, results). Texts
// handed in are code page 1252 (the caller converts) and are cut at the first
// NUL; paths are used unchanged. A buffer handed back is filled up to the
// given length with NUL characters. An unknown job gets LL_ERR_BAD_JOB and a
// text from llErrorText().
//
// A job's windows are modal to the window whose handle is passed (a toolkit
// window handle, gui/handles.h; 0: the application window).
#include <optional>
#include <string>
#include <vector>

namespace pyx::ll {

// ---- Constants -------------------------------------------------------------
// Project kinds. The design kinds also accept a file that does not exist yet.
inline constexpr int LL_PROJECT_LABEL = 1;
inline constexpr int LL_PROJECT_LIST = 2;
inline constexpr int LL_PROJECT_DESIGN = 0x8000;
inline constexpr int LL_PROJECT_LABEL_NEW = LL_PROJECT_DESIGN | LL_PROJECT_LABEL;  // 32769
inline constexpr int LL_PROJECT_LIST_NEW = LL_PROJECT_DESIGN | LL_PROJECT_LIST;    // 32770

// Print destinations.
inline constexpr int LL_PRINT_NORMAL = 256;   // the printer
inline constexpr int LL_PRINT_PREVIEW = 512;
inline constexpr int LL_PRINT_USERSELECT = 2048;

// Declaration types (single bits).
inline constexpr int LL_BOOLEAN = 1 << 25;
inline constexpr int LL_DATE = 1 << 26;
inline constexpr int LL_NUMERIC = 1 << 27;
inline constexpr int LL_TEXT = 1 << 28;

// Job options (LLSETOPTION); accepted and kept, they change nothing here.
inline constexpr int LL_OPTION_10 = 10;
inline constexpr int LL_OPTION_20 = 20;

// Print options (LLPRINTSETOPTION / LLPRINTGETOPTION).
inline constexpr int LL_PRNOPT_COPIES = 0;
inline constexpr int LL_PRNOPT_PRINTDLG_DEST = 13;  // chosen destination, below
inline constexpr int LL_DESTINATION_PRN = 1;
inline constexpr int LL_DESTINATION_PRV = 2;
inline constexpr int LL_DESTINATION_PDF = 3;

// LlPrintSetOptionString: the export format ("PDF").
inline constexpr int LL_PRNOPTSTR_EXPORT = 2;
// LlXSetParameter: the kind of parameter that goes to an export.
inline constexpr int LL_PARAMETERFLAG_EXPORT = 1;

// Box type of LLPRINTWITHBOXSTART (a progress box with Cancel).
inline constexpr int LL_BOXTYPE_CANCEL = 0;

// Results.
inline constexpr int LL_OK = 0;
inline constexpr int LL_ERR_USER_ABORTED = -99;
inline constexpr int LL_WRN_REPEAT_DATA = -998;  // page full: the same data again after LLPRINT
// Layer errors: all negative, none of them -99 or -998.
inline constexpr int LL_ERR_BAD_JOB = -1;          // no such job handle
inline constexpr int LL_ERR_BAD_STATE = -2;        // call out of order (not printing, already printing)
inline constexpr int LL_ERR_NO_PROJECT = -3;       // the project file is missing or empty
inline constexpr int LL_ERR_BAD_PROJECT = -4;      // the project file cannot be read
inline constexpr int LL_ERR_OUTPUT = -5;           // no printer, or the output file cannot be written
inline constexpr int LL_ERR_EXPRESSION = -6;       // a formula cannot be parsed or is refused
inline constexpr int LL_ERR_PARAMETER = -7;        // an argument out of range (bad kind, buffer length)
inline constexpr int LL_ERR_BAD_EXPR_HANDLE = -8;  // no such expression handle

// ---- Library ---------------------------------------------------------------
// Counted: the layer stays ready until the last user leaves.
int LLMODULEINIT();
int LLMODULEEXIT();

// ---- Job -------------------------------------------------------------------
int LLJOBOPEN(int language);  // a job handle (> 0)
int LLJOBCLOSE(int job);
int LLSETOPTION(int job, int option, int value);
int LLSETPRINTERDEFAULTSDIR(int job, const std::string& dir);

// The project chooser: buffer holds the proposed path on entry and the chosen
// path (NUL-padded to bufferLen) on LL_OK; LL_ERR_USER_ABORTED when cancelled.
// The design kinds (32769, 32770) accept a new file name.
int LLSELECTFILEDLGTITLEEX(int job, int hWnd, const std::string& title, int kind, std::string& buffer,
                           int bufferLen);

// ---- Declarations ----------------------------------------------------------
int LLDEFINEVARIABLESTART(int job);
int LLDEFINEFIELDSTART(int job);
// A later declaration of the same name (without regard to case) replaces the
// earlier one. reserved: 0.
int LLDEFINEVARIABLEEXT(int job, const std::string& name, const std::string& contents, int type, int reserved);
int LLDEFINEFIELDEXT(int job, const std::string& name, const std::string& contents, int type, int reserved);

// ---- Designer --------------------------------------------------------------
// Opens the designer on the project file; returns when it closes (LL_OK, also
// when nothing was saved).
int LLDEFINELAYOUT(int job, int hWnd, const std::string& title, int kind, const std::string& file);

// ---- Printing --------------------------------------------------------------
// Starts output of the project to the destination with the progress box.
int LLPRINTWITHBOXSTART(int job, int kind, const std::string& file, int destination, int boxType, int hWnd,
                        const std::string& boxTitle);
// Starts output without a box; with LL_PRINT_USERSELECT and the export
// parameters set below, writes PDF without any window.
int LlPrintStart(int job, int kind, const std::string& file, int destination);
int LlPrintSetOptionString(int job, int option, const std::string& value);  // (2, "PDF")
// (1, "PDF", key, value): "Export.File", "Export.Path", "Export.Quiet" ("1").
int LlXSetParameter(int job, int kind, const std::string& extension, const std::string& key,
                    const std::string& value);

int LLPRINTSETOPTION(int job, int option, int value);
int LLPRINTGETOPTION(int job, int option);
// Destination, printer and copies; LL_OK confirmed, LL_ERR_USER_ABORTED cancelled.
int LLPRINTOPTIONSDIALOG(int job, int hWnd, const std::string& text);
// Labels: the place on the first sheet where printing begins.
int LLPRINTSELECTOFFSETEX(int job, int hWnd);
int LLPREVIEWSETTEMPPATH(int job, const std::string& path);

// Lists: the first call opens a page; later calls end the page (its lines
// and page texts) and open the next. Labels: fills the next place;
// LL_WRN_REPEAT_DATA when the sheet was full (the label is not printed; the
// next call prints it on a new sheet).
int LLPRINT(int job);
// A list line: LL_OK printed; LL_WRN_REPEAT_DATA when it does not fit (not
// printed). A line higher than a page prints cut on a page of its own. On a
// label project it prints the next label, as LLPRINT does.
int LLPRINTFIELDS(int job);
// The table end: LL_WRN_REPEAT_DATA when it does not fit on this page; the
// page is then closed and the next opened, and the caller calls again.
int LLPRINTFIELDSEND(int job);
// Progress text and percentage (clamped to 0..100); not 0 when the user cancelled.
int LLPRINTSETBOXTEXT(int job, const std::string& text, int percent);
// Starts the project over (page numbers and the page count) for the next
// person of one job; the next LLPRINT opens a page.
int LlPrintResetProjectState(int job);
int LLPRINTEND(int job, int reserved);

// ---- Preview ---------------------------------------------------------------
// Shows the pages the last preview job wrote to tempDir for the project file;
// returns when the window closes.
int LLPREVIEWDISPLAY(int job, const std::string& file, const std::string& tempDir, int hWnd);
int LLPREVIEWDELETEFILES(int job, const std::string& file, const std::string& tempDir);

// ---- Formulas --------------------------------------------------------------
// An expression handle (> 0) over the job's declarations, or a layer error.
int LLEXPRPARSE(int job, const std::string& expr, bool tableFields);
// The result as text, NUL-padded to bufferLen.
int LLEXPREVALUATE(int job, int expr, std::string& buffer, int bufferLen);
int LLEXPRFREE(int job, int expr);

// ---- Layer services (not part of the generator's call set) -----------------
// Text of a result code (UTF-8, the current language), "" for LL_OK.
std::string llErrorText(int code);
// The last layer error of a job and its text with details (the file, the
// formula); 0 and "" when none. An unknown job gives LL_ERR_BAD_JOB.
int llLastError(int job);
std::string llLastErrorText(int job);

// What a job holds declared, in first-declaration order.
struct Declaration {
    std::string name;      // code page 1252, as declared
    std::string contents;  // code page 1252
    int type = 0;
    // A number's full value where its contents show it rounded to the
    // decimals it is printed with; formulas compute with this one.
    std::optional<double> number;
};
std::vector<Declaration> llDeclarations(int job, bool fields);

// A declaration that a print loop sets again for every record. The first call
// declares by name as LLDEFINEVARIABLEEXT / LLDEFINEFIELDEXT do and keeps in
// the handle where the declaration is; later calls with the same job, list
// and name replace its contents there, without looking the name up. Once the
// list was started again (or for another job or name) the call declares by
// name again. Texts as for the other declarations: code page 1252, cut at
// the first NUL.
struct KeptDeclaration {
    int job = 0;
    size_t index = 0;
    unsigned generation = 0;
};
int llDefineKept(int job, bool field, KeptDeclaration& kept, const std::string& name, const std::string& contents,
                 int type, std::optional<double> number = std::nullopt);
std::optional<Declaration> llDeclaration(int job, bool field, const std::string& name);

// Default projects shipped in resources/reports/ ($PYX_RESOURCES/reports, else
// the first resources/reports found upwards from the program): the path of
// the default of that file name (matched without case), "" when none.
std::string llReportsDir();
void llSetReportsDir(std::string dir);  // for tests; empty restores the search
std::string llDefaultProject(const std::string& fileName);
// Copies the default of the target's file name to target when target is
// missing or empty; true when target then holds a project.
bool llCopyDefaultProject(const std::string& target);

// The layer's own PDF printer, the default printer when the system has none
// (off with PYX_NO_PDF_PRINTER=1).
inline constexpr const char* LL_PDF_PRINTER = "PYX PDF";
bool llHasDefaultPrinter();
std::string llDefaultPrinterName();
std::vector<std::string> llPrinterNames();

}  // namespace pyx::ll

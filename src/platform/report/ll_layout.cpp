// The report generator: list lines and labels laid out on pages, and where
// the pages go at the end of a run.
#include "platform/report/ll.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/gui/app.h"
#include "platform/report/internal.h"
#include "platform/report/ll_job.h"
#include "platform/xbase/codepage.h"

namespace fs = std::filesystem;

namespace pyx::ll::jobs {

// ---- list layout ---------------------------------------------------------------

double bandHeight(const std::vector<std::pair<const TextItem*, Formula>>& items) {
    // The height is the lowest bottom edge among the texts, measured from the band's top, so gaps
    // above a text count as well. Texts at y 2 with height 5 and at y 4 with height 4 give 8. A
    // band without texts gives 0 and takes no room on the page.
    double h = 0;
    for (const auto& [t, f] : items) h = std::max(h, t->y + t->h);
    return h;
}

// pages and info grow together here, because finishPages reads both with the same index. runFirst
// must already hold an entry, since the page is booked to the last run in it.
void openPage(Run& r) {
    Page p;
    p.w = r.proj.pageWidth();
    p.h = r.proj.pageHeight();
    r.pages.push_back(std::move(p));
    PageInfo info;
    info.run = int(r.runFirst.size()) - 1;
    r.info.push_back(std::move(info));
    r.pageOpen = true;
    r.linesOnPage = 0;
    // The body is what the margins, the bands and the heading row leave over, so their heights
    // must be set before the first page opens. With a top margin of 10, a header of 15 and
    // headings of 5, the first line starts at 30.
    r.bodyTop = r.proj.mt + r.headerH + r.headingH;
    r.bodyBottom = r.proj.pageHeight() - r.proj.mb - r.footerH;
    r.y = r.bodyTop;
}

// Keeps the declarations as they stand at the first call for a page; later calls change nothing.
// Header and footer are evaluated only at the end of the run, and through this they show the
// values of the page's first record, not those of the last record of the run.
void snapshot(Job& j, Run& r) {
    PageInfo& info = r.info.back();
    if (info.snapped) return;
    info.snapshot = j.decls;
    info.snapped = true;
}

// Does nothing when no page is open, so callers need not check. The snapshot here serves a page
// that got no line or label; on the others it was taken earlier and stays.
void closePage(Job& j, Run& r) {
    if (!r.pageOpen) return;
    snapshot(j, r);
    r.pageOpen = false;
}

// Header, headings and footer of every page, now that the page count is known.
void finishPages(Job& j, Run& r) {
    const Project& p = r.proj;
    for (size_t i = 0; i < r.pages.size(); ++i) {
        Page& page = r.pages[i];
        const PageInfo& info = r.info[i];
        // Page numbers and totals count within one run, which ends where the next one begins or at
        // the last page. With runFirst {0, 3} and 5 pages, page index 4 has first 3 and last 5,
        // and so prints as page 2 of 2.
        int first = r.runFirst[size_t(info.run)];
        int last = info.run + 1 < int(r.runFirst.size()) ? r.runFirst[size_t(info.run) + 1] : int(r.pages.size());
        int no = int(i) - first + 1, total = last - first;
        auto put = [&](const std::vector<std::pair<const TextItem*, Formula>>& items, double top) {
            for (const auto& [t, f] : items) {
                std::string s = evalText(j, f, info.snapshot, no, total);
                if (s.empty()) continue;
                page.texts.push_back({p.ml + t->x, top + t->y, t->w, t->h, s, fontOf(t->font),
                                      t->align.value_or(Align::Left)});
            }
        };
        put(r.header, p.mt);
        put(r.footer, p.pageHeight() - p.mb - r.footerH);
        // The headings come from the first line definition alone, and r.headings runs parallel to
        // its columns. Further line definitions share this heading row.
        if (!p.label && r.headingH > 0 && !p.lines.empty()) {
            double x = p.ml, y = p.mt + r.headerH;
            const LineDef& l = p.lines[0];
            for (size_t c = 0; c < l.columns.size(); ++c) {
                const Column& col = l.columns[c];
                Font f = fontOf(col.font, l.font);
                f.bold = true;
                std::string s = evalText(j, r.headings[c], info.snapshot, no, total);
                if (!s.empty())
                    page.texts.push_back({x, y, col.width, r.headingH, s, f, col.align.value_or(Align::Left)});
                // The position moves on even when a heading is empty, otherwise the headings after
                // it would no longer stand over their columns. After the loop x is the right end
                // of the table, where the rule below stops.
                x += col.width;
            }
            page.rules.push_back({p.ml, y + r.headingH - 0.3, x, y + r.headingH - 0.3});
        }
    }
}

// Builds the whole run aside and hands it to the job only at the end. A start that fails on the
// way leaves the job without a run, so the caller can start again.
int startRun(Job& j, int kind, const std::string& fileIn, int destination, bool boxed, int hWnd,
             const std::string& boxTitle) {
    if (j.run) return fail(j, LL_ERR_BAD_STATE, "already printing");
    // The design flag is masked off, so a kind with or without it is treated alike.
    int base = kind & ~LL_PROJECT_DESIGN;
    if (base != LL_PROJECT_LIST && base != LL_PROJECT_LABEL) return fail(j, LL_ERR_PARAMETER, "project kind");
    if (destination != LL_PRINT_NORMAL && destination != LL_PRINT_PREVIEW && destination != LL_PRINT_USERSELECT)
        return fail(j, LL_ERR_PARAMETER, "destination");
    std::string file = cut(fileIn);
    auto run = std::make_unique<Run>();
    std::string why;
    ReadResult rr = readProject(file, run->proj, &why);
    if (rr != ReadResult::Ok) {
        // Only a file recognised as foreign counts as a bad project; every other failure to read
        // is reported as a missing one.
        int code = rr == ReadResult::Foreign ? LL_ERR_BAD_PROJECT : LL_ERR_NO_PROJECT;
        fail(j, code, file + (why.empty() ? "" : " (" + why + ")"));
        if (boxed) {
            std::string msg = (code == LL_ERR_NO_PROJECT ? llText("LL_NOPROJECT", "Das Druckprojekt fehlt:")
                                                          : llText("LL_BADPROJECT", "Das Druckprojekt ist nicht lesbar:")) +
                              "\n" + file;
            gui::onGui([&] { message(ownerWidget(hWnd), msg, llText("LL_TITLE", "Druck")); });
        }
        return code;
    }
    if (run->proj.label != (base == LL_PROJECT_LABEL))
        return fail(j, LL_ERR_BAD_PROJECT, file + " (" + (run->proj.label ? "a label project" : "a list project") + ")");
    Run& r = *run;
    r.file = file;
    r.destination = destination;
    r.quietStart = !boxed;
    // The bands keep pointers into r.proj.texts, so that vector must not change once this loop has
    // run. Handing the unique_ptr to the job moves only the ownership; the Run and its texts stay
    // where they are.
    for (const TextItem& t : r.proj.texts) {
        auto item = std::make_pair(&t, Formula::compile(t.value, j.decls));
        switch (t.band) {
        case Band::Header: r.header.push_back(std::move(item)); break;
        case Band::Footer: r.footer.push_back(std::move(item)); break;
        case Band::TableEnd: r.tableEnd.push_back(std::move(item)); break;
        case Band::Label: r.label.push_back(std::move(item)); break;
        }
    }
    // r.lines matches proj.lines by index, and values and fills match the columns. A column
    // without a fill therefore still gets an empty formula as a placeholder; LLPRINTFIELDS checks
    // the column's fill text before it evaluates one.
    for (const LineDef& l : r.proj.lines) {
        LineF lf;
        lf.when = Formula::compile(l.when, j.decls);
        for (const Column& c : l.columns) lf.values.push_back(Formula::compile(c.value, j.decls));
        for (const Column& c : l.columns)
            lf.fills.push_back(c.fill.empty() ? Formula() : Formula::compile(c.fill, j.decls));
        r.lines.push_back(std::move(lf));
    }
    if (!r.proj.lines.empty()) {
        const LineDef& l = r.proj.lines[0];
        for (const Column& c : l.columns) {
            r.headings.push_back(Formula::compile(c.heading, j.decls));
            // Only a column that has a heading text can raise the height, and the tallest font
            // decides.
            if (!c.heading.empty()) r.headingH = std::max(r.headingH, lineHeight(fontOf(c.font, l.font)));
        }
    }
    r.headerH = bandHeight(r.header);
    r.footerH = bandHeight(r.footer);
    j.formulaErrors.clear();
    j.ownerHwnd = hWnd;
    j.run = std::move(run);
    if (boxed) openBox(*j.run, ownerWidget(hWnd), boxTitle);
    return LL_OK;
}

// place is the cell last used on the sheet, counted row by row, and negative before the first
// label of a run. A full sheet closes the page and leaves place past the end; the repeated call
// then finds no open page, opens one and starts at cell 0. Only the first sheet honours
// firstPlace.
int labelPrint(Job& j, Run& r) {
    const Project& p = r.proj;
    if (r.place < 0) {
        // A first place beyond the sheet falls back to the last cell.
        r.place = std::clamp(j.firstPlace, 0, p.places() - 1);
        openPage(r);
    } else if (!r.pageOpen) {
        // The label that found the last sheet full, asked for again.
        openPage(r);
        r.place = 0;
    } else if (++r.place >= p.places()) {
        // The sheet is full: it ends here, and the label goes on the next
        // sheet when the caller repeats it, as a list line that does not fit.
        closePage(j, r);
        return LL_WRN_REPEAT_DATA;
    }
    snapshot(j, r);
    r.contentPrinted = true;
    // With 3 columns, place 7 is column 1 in row 2, both counted from 0.
    int c = r.place % p.cols, row = r.place / p.cols;
    double x0 = p.ml + c * (p.cellW + p.gap), y0 = p.mt + row * (p.cellH + p.gap);
    for (const auto& [t, f] : r.label) {
        // The total is not known while labels are being printed, so the number of sheets so far
        // stands for both the page number and the total.
        std::string s = evalText(j, f, j.decls, int(r.pages.size()), int(r.pages.size()));
        if (s.empty()) continue;
        // A text is cut at the edge of its cell so that it does not run into the neighbouring
        // label. One that starts outside the cell ends up with no width or height and is left out.
        double w = std::min(t->w, p.cellW - t->x), h = std::min(t->h, p.cellH - t->y);
        if (w <= 0 || h <= 0) continue;
        r.pages.back().texts.push_back({x0 + t->x, y0 + t->y, w, h, s, fontOf(t->font), t->align.value_or(Align::Left)});
    }
    return LL_OK;
}

QWidget* owner(Job& j) { return ownerWidget(j.ownerHwnd); }

// Without a path of the caller's the PDF is proposed in the current directory,
// not beside the project: a session keeps its projects in a private folder.
std::string pdfProposal(Job& j, const std::string& projectFile) {
    fs::path p(projectFile);
    std::string dir = j.exportParams.count("EXPORT.PATH") ? j.exportParams["EXPORT.PATH"] : std::string();
    std::string name = j.exportParams.count("EXPORT.FILE") ? j.exportParams["EXPORT.FILE"] : p.stem().string() + ".pdf";
    // An absolute file name wins over the export path. With the path "out" and no file name, a
    // project "list.x" gives "out/list.pdf".
    if (fs::path(name).is_absolute() || dir.empty()) return name;
    return (fs::path(dir) / name).string();
}

int toPdf(Job& j, Run& r, bool quiet) {
    std::string path = pdfProposal(j, r.file);
    if (!quiet) {
        auto chosen = gui::onGui([&] { return askPdfFile(owner(j), path); });
        // Cancelling the file dialog is the user's decision and is returned without going through
        // fail.
        if (!chosen) return LL_ERR_USER_ABORTED;
        path = *chosen;
    }
    if (!writePdf(r.pages, path, fs::path(r.file).stem().string())) return fail(j, LL_ERR_OUTPUT, path);
    return LL_OK;
}

int toPrinter(Job& j, Run& r) {
    // The printer of the options dialog counts only once that dialog was confirmed; otherwise, or
    // when it named none, the default printer is used. The copies come from choice in either case,
    // as LLPRINTSETOPTION writes them there too.
    std::string printer = j.choiceMade && !j.choice.printer.empty() ? j.choice.printer : llDefaultPrinterName();
    if (printer.empty()) return fail(j, LL_ERR_OUTPUT, llText("LL_NOPRINTER", "Kein Drucker eingerichtet"));
    std::string title = fs::path(r.file).stem().string();
    int rc = gui::onGui([&] { return printPages(owner(j), r.pages, printer, j.choice.copies, title, pdfProposal(j, r.file)); });
    if (rc != LL_OK && rc != LL_ERR_USER_ABORTED) return fail(j, rc, printer);
    return rc;
}

// The dialog's choice and the export format matter only for a run started with
// LL_PRINT_USERSELECT, and a confirmed choice beats the format. A normal run goes to the printer
// and a preview run to the preview, whatever else is set.
int destinationOf(const Job& j, const Run& r) {
    int dest = LL_DESTINATION_PRN;
    if (r.destination == LL_PRINT_PREVIEW) dest = LL_DESTINATION_PRV;
    else if (r.destination == LL_PRINT_USERSELECT) {
        if (j.choiceMade) dest = j.choice.destination;
        else if (j.exportFormat == "PDF") dest = LL_DESTINATION_PDF;
    }
    return dest;
}

bool deliversToPrinter(const Job& j, const Run& r) { return destinationOf(j, r) == LL_DESTINATION_PRN; }

int deliver(Job& j, Run& r) {
    const int dest = destinationOf(j, r);
    if (dest == LL_DESTINATION_PRV) {
        // The directory is the caller's preview path, then the printer defaults directory, then
        // the system's temporary one. LLPREVIEWDISPLAY builds the name from the directory it is
        // given, so it must be given the same one to find this file.
        std::string dir = !j.previewTempPath.empty() ? j.previewTempPath : j.printerDefaultsDir;
        if (dir.empty()) dir = fs::temp_directory_path().string();
        std::string file = previewFile(r.file, dir);
        if (!savePages(r.pages, file)) return fail(j, LL_ERR_OUTPUT, file);
        return LL_OK;
    }
    if (dest == LL_DESTINATION_PDF) {
        bool quiet = j.exportParams.count("EXPORT.QUIET") && j.exportParams["EXPORT.QUIET"] == "1";
        return toPdf(j, r, quiet);
    }
    return toPrinter(j, r);
}

}  // namespace pyx::ll::jobs

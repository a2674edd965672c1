// The report generator: the print run of a job, its options and its preview.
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

namespace pyx::ll {

using namespace detail;
using namespace jobs;

// ---- printing ----------------------------------------------------------------------

int LLPRINTWITHBOXSTART(int h, int kind, const std::string& file, int destination, int, int hWnd,
                        const std::string& boxTitle) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    // The title is converted from code page 1252 by way of 850 to UTF-8. Starting with a box also
    // means that an unreadable project is shown to the user in a message.
    return startRun(*j, kind, file, destination, true, hWnd, xb::cp850ToUtf8(xb::cp1252ToCp850(cut(boxTitle))));
}

int LlPrintStart(int h, int kind, const std::string& file, int destination) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    // Without a box, a failed start shows no message and is seen only in the return code and the
    // job's last error.
    return startRun(*j, kind, file, destination, false, 0, {});
}

int LlPrintSetOptionString(int h, int option, const std::string& value) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    if (option != LL_PRNOPTSTR_EXPORT) return fail(*j, LL_ERR_PARAMETER, "option " + std::to_string(option));
    std::string v = xb::upperName(cut(value));
    if (v != "PDF") return fail(*j, LL_ERR_PARAMETER, "export format " + cut(value));
    // This alone does not send the run to a file: destinationOf looks at the format only for a
    // user-selected destination for which no dialog was confirmed.
    j->exportFormat = v;
    return LL_OK;
}

int LlXSetParameter(int h, int kind, const std::string& extension, const std::string& key, const std::string& value) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    if (kind != LL_PARAMETERFLAG_EXPORT || xb::upperName(cut(extension)) != "PDF")
        return fail(*j, LL_ERR_PARAMETER, "parameter kind");
    // Keys are stored in upper case because pdfProposal and deliver look them up in that spelling.
    // The value keeps its case, as it may be a path.
    std::string k = xb::upperName(cut(key));
    if (k != "EXPORT.FILE" && k != "EXPORT.PATH" && k != "EXPORT.QUIET")
        return fail(*j, LL_ERR_PARAMETER, "parameter " + cut(key));
    j->exportParams[k] = cut(value);
    return LL_OK;
}

int LLPRINTSETOPTION(int h, int option, int value) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    if (option == LL_PRNOPT_COPIES) {
        // Copies live in choice, not in printOptions, so that the dialog proposes them and
        // toPrinter uses them. A value of 0 becomes 1, and 5000 becomes 999.
        j->choice.copies = std::clamp(value, 1, 999);
        return LL_OK;
    }
    // Other options are stored without a check and read back by LLPRINTGETOPTION, which answers 0
    // for one that was not set.
    j->printOptions[option] = value;
    return LL_OK;
}

namespace {
// What the print options dialog proposes before the user chose: the
// destination the caller set, else the preview when the run previews.
int proposedDestination(const Job& j) {
    auto it = j.printOptions.find(LL_PRNOPT_PRINTDLG_DEST);
    if (it != j.printOptions.end()) return it->second;
    return j.run && j.run->destination == LL_PRINT_PREVIEW ? LL_DESTINATION_PRV : LL_DESTINATION_PRN;
}
}  // namespace

int LLPRINTGETOPTION(int h, int option) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    if (option == LL_PRNOPT_COPIES) return j->choice.copies;
    // Once the dialog was confirmed, its destination hides the one set through LLPRINTSETOPTION.
    if (option == LL_PRNOPT_PRINTDLG_DEST) return j->choiceMade ? j->choice.destination : proposedDestination(*j);
    auto it = j->printOptions.find(option);
    return it == j->printOptions.end() ? 0 : it->second;
}

int LLPRINTOPTIONSDIALOG(int h, int hWnd, const std::string& text) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    // The dialog works on a copy, so cancelling leaves the job's choice untouched. Copies set
    // earlier come along in it, and after a confirmed dialog the next one starts from that choice.
    PrintChoice c = j->choice;
    if (!j->choiceMade) {
        c.destination = proposedDestination(*j);
        c.printer = llDefaultPrinterName();
    }
    std::string t = xb::cp850ToUtf8(xb::cp1252ToCp850(cut(text)));
    bool label = j->run && j->run->proj.label;
    bool ok = gui::onGui([&] { return printOptionsDialog(ownerWidget(hWnd), t, c, label); });
    if (!ok) return LL_ERR_USER_ABORTED;
    j->choice = c;
    // From here on destinationOf and toPrinter follow the dialog instead of the defaults.
    j->choiceMade = true;
    return LL_OK;
}

int LLPRINTSELECTOFFSETEX(int h, int hWnd) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    // The sheet to choose from is that of the running project, so the print start must come before
    // this call.
    if (!j->run || !j->run->proj.label) return fail(*j, LL_ERR_BAD_STATE, "no label project is being printed");
    const Project& p = j->run->proj;
    // Asked while the print run's box is up: the question goes over the box,
    // the window in front, so it takes the keys.
    auto chosen = gui::onGui([&] {
        QWidget* owner = j->run->box.dlg ? j->run->box.dlg.data() : ownerWidget(hWnd);
        return chooseFirstPlace(owner, p, j->firstPlace);
    });
    if (!chosen) return LL_ERR_USER_ABORTED;
    // labelPrint reads the place when it begins the first sheet of a run. Setting it after the
    // first label has no effect until the project state is reset or another run starts.
    j->firstPlace = *chosen;
    return LL_OK;
}

int LLPREVIEWSETTEMPPATH(int h, const std::string& path) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    j->previewTempPath = cut(path);
    return LL_OK;
}

// For labels this prints one label; for lists it makes sure that a fresh page is open. A page that
// has neither lines nor the table end is kept, so calling this twice in a row leaves no blank page
// behind.
int LLPRINT(int h) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    if (!j->run) return fail(*j, LL_ERR_BAD_STATE, "not printing");
    Run& r = *j->run;
    if (r.proj.label) return labelPrint(*j, r);
    // A project of texts alone prints its page here; a list waits for lines.
    if (r.proj.lines.empty()) r.contentPrinted = true;
    if (!r.pageOpen) {
        openPage(r);
    } else if (r.linesOnPage > 0 || r.endPrinted) {
        closePage(*j, r);
        openPage(r);
    }
    return LL_OK;
}

// Prints one record in two passes: the first picks and measures its lines, the second places them.
// Nothing is written before the whole height is known, so a record that does not fit can be
// refused whole. The page stays open after LL_WRN_REPEAT_DATA, and the caller has to go through
// LLPRINT for a new page before repeating the record, or it gets the same answer again.
int LLPRINTFIELDS(int h) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    if (!j->run) return fail(*j, LL_ERR_BAD_STATE, "not printing");
    Run& r = *j->run;
    if (r.proj.label) return labelPrint(*j, r);
    if (!r.pageOpen) openPage(r);
    // The lines of this record: every line whose condition holds, each cell's
    // text already broken into the lines a wrapping cell needs.
    struct Chosen {
        size_t line;
        double height;
        std::vector<std::vector<std::string>> cells;
        std::vector<bool> fills;
    };
    std::vector<Chosen> chosen;
    double height = 0;
    // The page number counts within the current run: 5 pages with the run starting at index 3 make
    // this page 2.
    const int pageNo = int(r.pages.size()) - r.runFirst.back();
    for (size_t i = 0; i < r.lines.size(); ++i) {
        if (!evalBool(*j, r.lines[i].when)) continue;
        const LineDef& l = r.proj.lines[i];
        double lh = 0;
        for (const Column& c : l.columns) lh = std::max(lh, lineHeight(fontOf(c.font, l.font)));
        // A line definition without columns has no height and is passed over.
        if (lh <= 0) continue;
        Chosen ch{i, lh, {}, {}};
        for (size_t c = 0; c < l.columns.size(); ++c) {
            const Column& col = l.columns[c];
            // The total is passed as 0 because it is known only at the end; finishPages supplies
            // the real one for header, headings and footer.
            std::string s = evalText(*j, r.lines[i].values[c], j->decls, pageNo, 0);
            const Font f = fontOf(col.font, l.font);
            std::vector<std::string> parts =
                col.wrap && !s.empty() ? wrapLines(f, col.width, s) : std::vector<std::string>{std::move(s)};
            // The cell with the most text sets the height of the row: three parts in a font of
            // line height 4 make it 12, and the other cells share that height.
            ch.height = std::max(ch.height, lineHeight(f) * double(parts.size()));
            ch.cells.push_back(std::move(parts));
            ch.fills.push_back(!col.fill.empty() && evalBool(*j, r.lines[i].fills[c]));
        }
        height += ch.height;
        chosen.push_back(std::move(ch));
    }
    // When no condition holds, the record is done without output, and it does not count as printed
    // content.
    if (chosen.empty()) return LL_OK;
    // The small allowance keeps rounding from pushing out a record that fits exactly. On a page
    // without lines the record is accepted whatever its height; otherwise one taller than the body
    // would be asked for again without end.
    if (r.y + height > r.bodyBottom + 1e-6 && r.linesOnPage > 0) return LL_WRN_REPEAT_DATA;
    if (r.linesOnPage == 0) snapshot(*j, r);
    Page& page = r.pages.back();
    for (Chosen& ch : chosen) {
        const LineDef& l = r.proj.lines[ch.line];
        double x = r.proj.ml;
        for (size_t c = 0; c < l.columns.size(); ++c) {
            const Column& col = l.columns[c];
            const Font f = fontOf(col.font, l.font);
            // A cell with one part gets the full row height. One with several parts steps by its
            // line height, and the last part takes the rest: in a row of 12 with line height 4,
            // two parts get 4 and 8.
            const double step = ch.cells[c].size() > 1 ? lineHeight(f) : ch.height;
            for (size_t k = 0; k < ch.cells[c].size(); ++k) {
                const double top = r.y + step * double(k);
                // A line higher than the page prints cut at the body's end.
                const double hh = std::min(k + 1 < ch.cells[c].size() ? step : ch.height - step * double(k),
                                           r.bodyBottom - top);
                std::string& s = ch.cells[c][k];
                // The first part carries the fill for the whole row height, even if its text is
                // empty. The later parts are added after it without a fill.
                const bool fill = ch.fills[c] && k == 0;
                if ((!s.empty() || fill) && hh > 0)
                    page.texts.push_back({x, top, col.width, fill ? std::min(ch.height, r.bodyBottom - top) : hh,
                                          std::move(s), f, col.align.value_or(Align::Left), fill});
            }
            x += col.width;
        }
        r.y += ch.height;
    }
    // Counts records, not line definitions: a record that printed three lines adds one.
    ++r.linesOnPage;
    r.contentPrinted = true;
    return LL_OK;
}

int LLPRINTFIELDSEND(int h) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    if (!j->run) return fail(*j, LL_ERR_BAD_STATE, "not printing");
    Run& r = *j->run;
    // The table end is printed once. Later calls do nothing until LlPrintResetProjectState clears
    // the mark.
    if (r.proj.label || r.endPrinted) return LL_OK;
    if (r.tableEnd.empty()) {
        r.endPrinted = true;
        return LL_OK;
    }
    if (!r.pageOpen) openPage(r);
    double eh = bandHeight(r.tableEnd);
    // Unlike LLPRINTFIELDS, this opens the next page itself. The repeated call then finds no lines
    // on the page and prints there whatever the height, so it does not ask for a repeat a second
    // time.
    if (r.y + eh > r.bodyBottom + 1e-6 && (r.linesOnPage > 0)) {
        closePage(*j, r);
        openPage(r);
        return LL_WRN_REPEAT_DATA;
    }
    if (r.linesOnPage == 0) snapshot(*j, r);
    Page& page = r.pages.back();
    for (const auto& [t, f] : r.tableEnd) {
        std::string s = evalText(*j, f, j->decls, int(r.pages.size()) - r.runFirst.back(), 0);
        if (s.empty()) continue;
        // A text is cut at the end of the body, and one that would start below it is left out.
        double hh = std::min(t->h, r.bodyBottom - (r.y + t->y));
        if (hh > 0) page.texts.push_back({r.proj.ml + t->x, r.y + t->y, t->w, hh, s, fontOf(t->font), t->align.value_or(Align::Left)});
    }
    r.y += eh;
    r.endPrinted = true;
    return LL_OK;
}

int LLPRINTSETBOXTEXT(int h, const std::string& text, int percent) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    if (!j->run) return fail(*j, LL_ERR_BAD_STATE, "not printing");
    Run& r = *j->run;
    if (r.box.dlg) {
        std::string t = xb::cp850ToUtf8(xb::cp1252ToCp850(cut(text)));
        int pc = std::clamp(percent, 0, 100);
        // The box is touched only when something visible changes, which spares a trip to the GUI
        // thread for a caller that reports every record. The percentage is compared after
        // clamping, so 100 and 150 count as the same.
        if (t != r.box.shownText || pc != r.box.shownPercent) {
            r.box.shownText = t;
            r.box.shownPercent = pc;
            gui::onGui([&] {
                r.box.text->setText(QString::fromStdString(t));
                r.box.bar->setValue(pc);
            });
        }
    }
    // The cancel state is asked for on every call, changed text or not: 1 means the user
    // cancelled. The run itself goes on until the caller ends it.
    return gui::onGui([&] { return isProgressCancelled(r); }) ? 1 : 0;
}

int LlPrintResetProjectState(int h) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    if (!j->run) return fail(*j, LL_ERR_BAD_STATE, "not printing");
    Run& r = *j->run;
    closePage(*j, r);
    // A new run is noted only if the current one has pages, so two resets in a row add no empty
    // run. After 3 pages runFirst goes from {0} to {0, 3}, and the next page is numbered 1 again.
    if (int(r.pages.size()) > r.runFirst.back()) r.runFirst.push_back(int(r.pages.size()));
    r.endPrinted = false;
    // The next label starts a new sheet at firstPlace again.
    r.place = -1;
    return LL_OK;
}

int LLPRINTEND(int h, int) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    if (!j->run) return fail(*j, LL_ERR_BAD_STATE, "not printing");
    // The run is taken out of the job first, so it is over whichever way this function returns,
    // and a new start is accepted even after a failed output.
    std::unique_ptr<Run> run = std::move(j->run);
    Run& r = *run;
    closePage(*j, r);
    // Only the printer is spared an empty run; a preview or a file is still produced.
    if (!r.contentPrinted && deliversToPrinter(*j, r)) {
        // A blank sheet helps nobody: say so and print nothing.
        closeBox(r);
        gui::onGui([&] {
            message(owner(*j), llText("LL_NOTHING", "Es gibt nichts zu drucken."), llText("LL_TITLE", "Druck"));
        });
        return LL_OK;
    }
    if (r.pages.empty()) {
        // Nothing printed still gives one (empty) page, so the preview or file exists.
        openPage(r);
        closePage(*j, r);
    }
    // Needs every page closed, since it evaluates their snapshots and takes the totals from the
    // final page count.
    finishPages(*j, r);
    // The progress box goes before delivery, which may put up dialogs of its own.
    closeBox(r);
    return deliver(*j, r);
}

// ---- preview ---------------------------------------------------------------------------

int LLPREVIEWDISPLAY(int h, const std::string& file, const std::string& tempDir, int hWnd) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    // The directory comes from the caller; the path set by LLPREVIEWSETTEMPPATH is not consulted
    // here.
    std::string f = previewFile(cut(file), cut(tempDir));
    std::vector<Page> pages;
    if (!loadPages(f, pages)) return fail(*j, LL_ERR_OUTPUT, f);
    fs::path pf(cut(file));
    std::string proposal = pf.stem().string() + ".pdf";  // in the current directory, as above
    gui::onGui([&] { showPreview(ownerWidget(hWnd), pf.filename().string(), pages, proposal); });
    return LL_OK;
}

int LLPREVIEWDELETEFILES(int h, const std::string& file, const std::string& tempDir) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    std::error_code ec;
    // With the error code passed in, a missing file throws nothing, and the result is LL_OK
    // whether or not a file was removed.
    fs::remove(previewFile(cut(file), cut(tempDir)), ec);
    return LL_OK;
}

}  // namespace pyx::ll

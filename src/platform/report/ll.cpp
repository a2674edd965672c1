// Jobs of the report generator: declarations, the print run that lays list
// lines and labels out on pages, and where the pages go at the end.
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
#include "platform/xbase/codepage.h"

namespace fs = std::filesystem;

namespace pyx::ll {

using namespace detail;

namespace {

// A text from a caller: code page 1252, ending at the first NUL.
std::string cut(const std::string& s) {
    size_t z = s.find('\0');
    return z == std::string::npos ? s : s.substr(0, z);
}

std::string_view cutView(const std::string& s) {
    return std::string_view(s.data(), std::min(s.find('\0'), s.size()));
}

void fillBuffer(std::string& buffer, const std::string& value, int len) {
    size_t n = len > 0 ? size_t(len) : 0;
    buffer.assign(n, '\0');
    if (n == 0) return;
    buffer.replace(0, std::min(value.size(), n - 1), value.substr(0, n - 1));
}

// A job option of the layer's own: formula errors go to no log (the
// designer's sample page).
constexpr int kQuietOption = -1;

struct ProgressBox {
    QPointer<QDialog> dlg;
    QLabel* text = nullptr;
    QProgressBar* bar = nullptr;
    bool cancelled = false;
    // What the box shows: a call with the same text and percentage only asks
    // for the cancel button, without repainting.
    std::string shownText;
    int shownPercent = -1;
};

// Page texts are evaluated when the run ends (TotalPages), with the
// declarations as they stood at the page's first line.
struct PageInfo {
    int run = 0;
    Decls snapshot;
    bool snapped = false;
};

struct LineF {
    Formula when;
    std::vector<Formula> values;
    std::vector<Formula> fills;  // empty formula: no ground
};

struct Run {
    Project proj;
    std::string file;
    int destination = LL_PRINT_NORMAL;
    bool quietStart = false;  // LlPrintStart: no box
    std::vector<Page> pages;
    std::vector<PageInfo> info;
    std::vector<int> runFirst{0};  // first page of each project run
    bool pageOpen = false;
    double y = 0, bodyTop = 0, bodyBottom = 0;
    int linesOnPage = 0;
    bool endPrinted = false;
    bool contentPrinted = false;  // a record line, a label or a page of texts
    // labels
    int place = -1;
    // formulas
    std::vector<std::pair<const TextItem*, Formula>> header, footer, tableEnd, label;
    std::vector<Formula> headings;
    std::vector<LineF> lines;
    double headerH = 0, footerH = 0, headingH = 0;
    ProgressBox box;
};

struct Job {
    int handle = 0;
    std::map<int, int> options;
    std::map<int, int> printOptions;
    std::map<std::string, std::string> exportParams;  // upper-case key
    std::string exportFormat;
    std::string printerDefaultsDir, previewTempPath;
    Decls decls;
    int lastError = 0;
    std::string lastErrorText;
    std::vector<std::string> formulaErrors;
    std::map<int, Formula> exprs;
    int nextExpr = 1;
    PrintChoice choice;
    bool choiceMade = false;
    int firstPlace = 0;
    std::unique_ptr<Run> run;
    int ownerHwnd = 0;
};

std::mutex gMu;
std::map<int, std::unique_ptr<Job>> gJobs;
int gNextJob = 1;
std::atomic<int> gModuleUsers{0};

Job* job(int h) {
    std::lock_guard lock(gMu);
    auto it = gJobs.find(h);
    return it == gJobs.end() ? nullptr : it->second.get();
}

int fail(Job& j, int code, const std::string& detail = {}) {
    j.lastError = code;
    j.lastErrorText = llErrorText(code) + (detail.empty() ? "" : ": " + detail);
    return code;
}

void noteFormulaError(Job& j, const Formula& f, const std::string& msg) {
    std::string text = "\"" + f.text() + "\": " + msg;
    if (std::find(j.formulaErrors.begin(), j.formulaErrors.end(), text) != j.formulaErrors.end()) return;
    j.formulaErrors.push_back(text);
    fail(j, LL_ERR_EXPRESSION, text);
    if (!j.options.count(kQuietOption)) std::fprintf(stderr, "report formula refused: %s\n", text.c_str());
}

std::string evalText(Job& j, const Formula& f, const Decls& d, int page, int total) {
    if (f.empty()) return {};
    EvalContext ctx{&d, page, total, true};
    std::string msg;
    xb::Value v = f.eval(ctx, &msg);
    if (!msg.empty()) {
        noteFormulaError(j, f, msg);
        return {};
    }
    return xb::cp850ToUtf8(readerText(v));
}

bool evalBool(Job& j, const Formula& f) {
    if (f.empty()) return true;
    EvalContext ctx{&j.decls, 1, 1};
    std::string msg;
    xb::Value v = f.eval(ctx, &msg);
    if (!msg.empty()) {
        noteFormulaError(j, f, msg);
        return false;
    }
    return v.isLogical() ? v.logical() : !displayText(v).empty();
}

Font fontOf(const std::optional<Font>& own, const std::optional<Font>& line = {}) {
    if (own) return *own;
    if (line) return *line;
    return Font{};
}

bool isProgressCancelled(Run& r) {
    if (r.box.dlg) QCoreApplication::processEvents();
    return r.box.cancelled;
}

void openBox(Run& r, QWidget* owner, const std::string& title) {
    gui::onGui([&] {
        auto* d = new QDialog(owner);
        d->setObjectName("llProgress");
        d->setWindowTitle(QString::fromStdString(title.empty() ? llText("LL_PROGRESS", "Drucken") : title));
        d->setWindowModality(Qt::ApplicationModal);  // as runModal says
        auto* lay = new QVBoxLayout(d);
        r.box.text = new QLabel(QString::fromStdString(llText("LL_PREPARING", "Seiten werden vorbereitet...")), d);
        r.box.bar = new QProgressBar(d);
        r.box.bar->setRange(0, 100);
        auto* cancel = new QPushButton(QString::fromStdString(llText("LL_CANCEL", "Abbrechen")), d);
        cancel->setObjectName("llProgressCancel");
        lay->addWidget(r.box.text);
        lay->addWidget(r.box.bar);
        lay->addWidget(cancel, 0, Qt::AlignHCenter);
        d->resize(360, d->sizeHint().height());
        Run* rp = &r;
        QObject::connect(cancel, &QPushButton::clicked, d, [rp] { rp->box.cancelled = true; });
        QObject::connect(d, &QDialog::rejected, d, [rp] { rp->box.cancelled = true; });
        r.box.dlg = d;
        d->show();
        QCoreApplication::processEvents();
    });
}

void closeBox(Run& r) {
    if (!r.box.dlg) return;
    gui::onGui([&] {
        r.box.dlg->hide();
        delete r.box.dlg.data();
    });
}

// ---- list layout ---------------------------------------------------------------

double bandHeight(const std::vector<std::pair<const TextItem*, Formula>>& items) {
    double h = 0;
    for (const auto& [t, f] : items) h = std::max(h, t->y + t->h);
    return h;
}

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
    r.bodyTop = r.proj.mt + r.headerH + r.headingH;
    r.bodyBottom = r.proj.pageHeight() - r.proj.mb - r.footerH;
    r.y = r.bodyTop;
}

void snapshot(Job& j, Run& r) {
    PageInfo& info = r.info.back();
    if (info.snapped) return;
    info.snapshot = j.decls;
    info.snapped = true;
}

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
                x += col.width;
            }
            page.rules.push_back({p.ml, y + r.headingH - 0.3, x, y + r.headingH - 0.3});
        }
    }
}

int startRun(Job& j, int kind, const std::string& fileIn, int destination, bool boxed, int hWnd,
             const std::string& boxTitle) {
    if (j.run) return fail(j, LL_ERR_BAD_STATE, "already printing");
    int base = kind & ~LL_PROJECT_DESIGN;
    if (base != LL_PROJECT_LIST && base != LL_PROJECT_LABEL) return fail(j, LL_ERR_PARAMETER, "project kind");
    if (destination != LL_PRINT_NORMAL && destination != LL_PRINT_PREVIEW && destination != LL_PRINT_USERSELECT)
        return fail(j, LL_ERR_PARAMETER, "destination");
    std::string file = cut(fileIn);
    auto run = std::make_unique<Run>();
    std::string why;
    ReadResult rr = readProject(file, run->proj, &why);
    if (rr != ReadResult::Ok) {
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
    for (const TextItem& t : r.proj.texts) {
        auto item = std::make_pair(&t, Formula::compile(t.value, j.decls));
        switch (t.band) {
        case Band::Header: r.header.push_back(std::move(item)); break;
        case Band::Footer: r.footer.push_back(std::move(item)); break;
        case Band::TableEnd: r.tableEnd.push_back(std::move(item)); break;
        case Band::Label: r.label.push_back(std::move(item)); break;
        }
    }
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

int labelPrint(Job& j, Run& r) {
    const Project& p = r.proj;
    if (r.place < 0) {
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
    int c = r.place % p.cols, row = r.place / p.cols;
    double x0 = p.ml + c * (p.cellW + p.gap), y0 = p.mt + row * (p.cellH + p.gap);
    for (const auto& [t, f] : r.label) {
        std::string s = evalText(j, f, j.decls, int(r.pages.size()), int(r.pages.size()));
        if (s.empty()) continue;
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
    if (fs::path(name).is_absolute() || dir.empty()) return name;
    return (fs::path(dir) / name).string();
}

int toPdf(Job& j, Run& r, bool quiet) {
    std::string path = pdfProposal(j, r.file);
    if (!quiet) {
        auto chosen = gui::onGui([&] { return askPdfFile(owner(j), path); });
        if (!chosen) return LL_ERR_USER_ABORTED;
        path = *chosen;
    }
    if (!writePdf(r.pages, path, fs::path(r.file).stem().string())) return fail(j, LL_ERR_OUTPUT, path);
    return LL_OK;
}

int toPrinter(Job& j, Run& r) {
    std::string printer = j.choiceMade && !j.choice.printer.empty() ? j.choice.printer : llDefaultPrinterName();
    if (printer.empty()) return fail(j, LL_ERR_OUTPUT, llText("LL_NOPRINTER", "Kein Drucker eingerichtet"));
    std::string title = fs::path(r.file).stem().string();
    int rc = gui::onGui([&] { return printPages(owner(j), r.pages, printer, j.choice.copies, title, pdfProposal(j, r.file)); });
    if (rc != LL_OK && rc != LL_ERR_USER_ABORTED) return fail(j, rc, printer);
    return rc;
}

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

}  // namespace

// ---- module and jobs ------------------------------------------------------------

int LLMODULEINIT() {
    ++gModuleUsers;
    return LL_OK;
}

int LLMODULEEXIT() {
    int n = gModuleUsers.load();
    while (n > 0 && !gModuleUsers.compare_exchange_weak(n, n - 1)) {
    }
    return LL_OK;
}

int LLJOBOPEN(int) {
    std::lock_guard lock(gMu);
    auto j = std::make_unique<Job>();
    j->handle = gNextJob++;
    int h = j->handle;
    gJobs.emplace(h, std::move(j));
    return h;
}

int LLJOBCLOSE(int h) {
    std::unique_ptr<Job> j;
    {
        std::lock_guard lock(gMu);
        auto it = gJobs.find(h);
        if (it == gJobs.end()) return LL_ERR_BAD_JOB;
        j = std::move(it->second);
        gJobs.erase(it);
    }
    if (j->run) closeBox(*j->run);
    return LL_OK;
}

int LLSETOPTION(int h, int option, int value) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    j->options[option] = value;
    return LL_OK;
}

int LLSETPRINTERDEFAULTSDIR(int h, const std::string& dir) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    j->printerDefaultsDir = cut(dir);
    return LL_OK;
}

int LLSELECTFILEDLGTITLEEX(int h, int hWnd, const std::string& title, int kind, std::string& buffer, int len) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    if (len <= 0) return fail(*j, LL_ERR_PARAMETER, "buffer length");
    int base = kind & ~LL_PROJECT_DESIGN;
    if (base != LL_PROJECT_LIST && base != LL_PROJECT_LABEL) return fail(*j, LL_ERR_PARAMETER, "project kind");
    std::string proposal = cut(buffer);
    std::string t = xb::cp850ToUtf8(xb::cp1252ToCp850(cut(title)));
    auto chosen = gui::onGui([&] { return chooseProject(ownerWidget(hWnd), t, kind, proposal); });
    if (!chosen) return LL_ERR_USER_ABORTED;
    fillBuffer(buffer, *chosen, len);
    return LL_OK;
}

int LLDEFINEVARIABLESTART(int h) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    j->decls.clear(false);
    return LL_OK;
}

int LLDEFINEFIELDSTART(int h) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    j->decls.clear(true);
    return LL_OK;
}

namespace {
int define(int h, bool field, const std::string& name, const std::string& contents, int type) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    std::string n = cut(name);
    if (n.empty()) return fail(*j, LL_ERR_PARAMETER, "empty name");
    j->decls.set(field, Declaration{n, cut(contents), type});
    return LL_OK;
}
}  // namespace

int llDefineKept(int h, bool field, KeptDeclaration& kept, const std::string& name, const std::string& contents,
                 int type) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    const std::string_view n = cutView(name), c = cutView(contents);
    if (kept.job == h && j->decls.replaceAt(field, kept.index, kept.generation, n, c, type)) return LL_OK;
    if (n.empty()) return fail(*j, LL_ERR_PARAMETER, "empty name");
    kept.index = j->decls.set(field, Declaration{std::string(n), std::string(c), type});
    kept.job = h;
    kept.generation = j->decls.generation(field);
    return LL_OK;
}

int LLDEFINEVARIABLEEXT(int h, const std::string& name, const std::string& contents, int type, int) {
    return define(h, false, name, contents, type);
}

int LLDEFINEFIELDEXT(int h, const std::string& name, const std::string& contents, int type, int) {
    return define(h, true, name, contents, type);
}

int LLDEFINELAYOUT(int h, int hWnd, const std::string& title, int kind, const std::string& file) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    if (j->run) return fail(*j, LL_ERR_BAD_STATE, "printing");
    int base = kind & ~LL_PROJECT_DESIGN;
    if (base != LL_PROJECT_LIST && base != LL_PROJECT_LABEL) return fail(*j, LL_ERR_PARAMETER, "project kind");
    std::string t = xb::cp850ToUtf8(xb::cp1252ToCp850(cut(title)));
    std::string f = cut(file);
    Decls d = j->decls;
    gui::onGui([&] { runDesigner(ownerWidget(hWnd), t, f, base == LL_PROJECT_LABEL, d); });
    return LL_OK;
}

// ---- printing ----------------------------------------------------------------------

int LLPRINTWITHBOXSTART(int h, int kind, const std::string& file, int destination, int, int hWnd,
                        const std::string& boxTitle) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    return startRun(*j, kind, file, destination, true, hWnd, xb::cp850ToUtf8(xb::cp1252ToCp850(cut(boxTitle))));
}

int LlPrintStart(int h, int kind, const std::string& file, int destination) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    return startRun(*j, kind, file, destination, false, 0, {});
}

int LlPrintSetOptionString(int h, int option, const std::string& value) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    if (option != LL_PRNOPTSTR_EXPORT) return fail(*j, LL_ERR_PARAMETER, "option " + std::to_string(option));
    std::string v = xb::upperName(cut(value));
    if (v != "PDF") return fail(*j, LL_ERR_PARAMETER, "export format " + cut(value));
    j->exportFormat = v;
    return LL_OK;
}

int LlXSetParameter(int h, int kind, const std::string& extension, const std::string& key, const std::string& value) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    if (kind != LL_PARAMETERFLAG_EXPORT || xb::upperName(cut(extension)) != "PDF")
        return fail(*j, LL_ERR_PARAMETER, "parameter kind");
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
        j->choice.copies = std::clamp(value, 1, 999);
        return LL_OK;
    }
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
    if (option == LL_PRNOPT_PRINTDLG_DEST) return j->choiceMade ? j->choice.destination : proposedDestination(*j);
    auto it = j->printOptions.find(option);
    return it == j->printOptions.end() ? 0 : it->second;
}

int LLPRINTOPTIONSDIALOG(int h, int hWnd, const std::string& text) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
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
    j->choiceMade = true;
    return LL_OK;
}

int LLPRINTSELECTOFFSETEX(int h, int hWnd) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    if (!j->run || !j->run->proj.label) return fail(*j, LL_ERR_BAD_STATE, "no label project is being printed");
    const Project& p = j->run->proj;
    // Asked while the print run's box is up: the question goes over the box,
    // the window in front, so it takes the keys.
    auto chosen = gui::onGui([&] {
        QWidget* owner = j->run->box.dlg ? j->run->box.dlg.data() : ownerWidget(hWnd);
        return chooseFirstPlace(owner, p, j->firstPlace);
    });
    if (!chosen) return LL_ERR_USER_ABORTED;
    j->firstPlace = *chosen;
    return LL_OK;
}

int LLPREVIEWSETTEMPPATH(int h, const std::string& path) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    j->previewTempPath = cut(path);
    return LL_OK;
}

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
    const int pageNo = int(r.pages.size()) - r.runFirst.back();
    for (size_t i = 0; i < r.lines.size(); ++i) {
        if (!evalBool(*j, r.lines[i].when)) continue;
        const LineDef& l = r.proj.lines[i];
        double lh = 0;
        for (const Column& c : l.columns) lh = std::max(lh, lineHeight(fontOf(c.font, l.font)));
        if (lh <= 0) continue;
        Chosen ch{i, lh, {}, {}};
        for (size_t c = 0; c < l.columns.size(); ++c) {
            const Column& col = l.columns[c];
            std::string s = evalText(*j, r.lines[i].values[c], j->decls, pageNo, 0);
            const Font f = fontOf(col.font, l.font);
            std::vector<std::string> parts =
                col.wrap && !s.empty() ? wrapLines(f, col.width, s) : std::vector<std::string>{std::move(s)};
            ch.height = std::max(ch.height, lineHeight(f) * double(parts.size()));
            ch.cells.push_back(std::move(parts));
            ch.fills.push_back(!col.fill.empty() && evalBool(*j, r.lines[i].fills[c]));
        }
        height += ch.height;
        chosen.push_back(std::move(ch));
    }
    if (chosen.empty()) return LL_OK;
    if (r.y + height > r.bodyBottom + 1e-6 && r.linesOnPage > 0) return LL_WRN_REPEAT_DATA;
    if (r.linesOnPage == 0) snapshot(*j, r);
    Page& page = r.pages.back();
    for (Chosen& ch : chosen) {
        const LineDef& l = r.proj.lines[ch.line];
        double x = r.proj.ml;
        for (size_t c = 0; c < l.columns.size(); ++c) {
            const Column& col = l.columns[c];
            const Font f = fontOf(col.font, l.font);
            const double step = ch.cells[c].size() > 1 ? lineHeight(f) : ch.height;
            for (size_t k = 0; k < ch.cells[c].size(); ++k) {
                const double top = r.y + step * double(k);
                // A line higher than the page prints cut at the body's end.
                const double hh = std::min(k + 1 < ch.cells[c].size() ? step : ch.height - step * double(k),
                                           r.bodyBottom - top);
                std::string& s = ch.cells[c][k];
                const bool fill = ch.fills[c] && k == 0;
                if ((!s.empty() || fill) && hh > 0)
                    page.texts.push_back({x, top, col.width, fill ? std::min(ch.height, r.bodyBottom - top) : hh,
                                          std::move(s), f, col.align.value_or(Align::Left), fill});
            }
            x += col.width;
        }
        r.y += ch.height;
    }
    ++r.linesOnPage;
    r.contentPrinted = true;
    return LL_OK;
}

int LLPRINTFIELDSEND(int h) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    if (!j->run) return fail(*j, LL_ERR_BAD_STATE, "not printing");
    Run& r = *j->run;
    if (r.proj.label || r.endPrinted) return LL_OK;
    if (r.tableEnd.empty()) {
        r.endPrinted = true;
        return LL_OK;
    }
    if (!r.pageOpen) openPage(r);
    double eh = bandHeight(r.tableEnd);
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
        if (t != r.box.shownText || pc != r.box.shownPercent) {
            r.box.shownText = t;
            r.box.shownPercent = pc;
            gui::onGui([&] {
                r.box.text->setText(QString::fromStdString(t));
                r.box.bar->setValue(pc);
            });
        }
    }
    return gui::onGui([&] { return isProgressCancelled(r); }) ? 1 : 0;
}

int LlPrintResetProjectState(int h) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    if (!j->run) return fail(*j, LL_ERR_BAD_STATE, "not printing");
    Run& r = *j->run;
    closePage(*j, r);
    if (int(r.pages.size()) > r.runFirst.back()) r.runFirst.push_back(int(r.pages.size()));
    r.endPrinted = false;
    r.place = -1;
    return LL_OK;
}

int LLPRINTEND(int h, int) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    if (!j->run) return fail(*j, LL_ERR_BAD_STATE, "not printing");
    std::unique_ptr<Run> run = std::move(j->run);
    Run& r = *run;
    closePage(*j, r);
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
    finishPages(*j, r);
    closeBox(r);
    return deliver(*j, r);
}

// ---- preview ---------------------------------------------------------------------------

int LLPREVIEWDISPLAY(int h, const std::string& file, const std::string& tempDir, int hWnd) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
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
    fs::remove(previewFile(cut(file), cut(tempDir)), ec);
    return LL_OK;
}

// ---- formulas ------------------------------------------------------------------------

int LLEXPRPARSE(int h, const std::string& expr, bool) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    std::string text = xb::cp850ToUtf8(xb::cp1252ToCp850(cut(expr)));
    Formula f = Formula::compile(text, j->decls);
    if (!f.ok() && !j->decls.find(xb::upperName(cut(expr)))) return fail(*j, LL_ERR_EXPRESSION, text + ": " + f.error());
    int id = j->nextExpr++;
    j->exprs.emplace(id, std::move(f));
    return id;
}

int LLEXPREVALUATE(int h, int expr, std::string& buffer, int len) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    auto it = j->exprs.find(expr);
    if (it == j->exprs.end()) return fail(*j, LL_ERR_BAD_EXPR_HANDLE);
    if (len <= 0) return fail(*j, LL_ERR_PARAMETER, "buffer length");
    EvalContext ctx{&j->decls, 1, 1};
    std::string msg;
    xb::Value v = it->second.eval(ctx, &msg);
    if (!msg.empty()) {
        fillBuffer(buffer, {}, len);
        return fail(*j, LL_ERR_EXPRESSION, it->second.text() + ": " + msg);
    }
    fillBuffer(buffer, xb::cp850ToCp1252(displayText(v)), len);
    return LL_OK;
}

int LLEXPRFREE(int h, int expr) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    if (!j->exprs.erase(expr)) return fail(*j, LL_ERR_BAD_EXPR_HANDLE);
    return LL_OK;
}

// ---- layer services ------------------------------------------------------------------

std::string llErrorText(int code) {
    switch (code) {
    case LL_OK: return {};
    case LL_ERR_USER_ABORTED: return llText("LL_E_ABORTED", "Abgebrochen");
    case LL_WRN_REPEAT_DATA: return llText("LL_E_REPEAT", "Seite voll");
    case LL_ERR_BAD_JOB: return llText("LL_E_BADJOB", "Unbekannter Druckauftrag");
    case LL_ERR_BAD_STATE: return llText("LL_E_STATE", "Aufruf in falscher Reihenfolge");
    case LL_ERR_NO_PROJECT: return llText("LL_E_NOPROJECT", "Druckprojekt fehlt");
    case LL_ERR_BAD_PROJECT: return llText("LL_E_BADPROJECT", "Druckprojekt nicht lesbar");
    case LL_ERR_OUTPUT: return llText("LL_E_OUTPUT", "Ausgabe nicht möglich");
    case LL_ERR_EXPRESSION: return llText("LL_E_EXPR", "Formel fehlerhaft oder nicht erlaubt");
    case LL_ERR_PARAMETER: return llText("LL_E_PARAM", "Ungültiger Parameter");
    case LL_ERR_BAD_EXPR_HANDLE: return llText("LL_E_EXPRHANDLE", "Unbekannte Formel");
    default: return llText("LL_E_OTHER", "Fehler") + " " + std::to_string(code);
    }
}

int llLastError(int h) {
    Job* j = job(h);
    return j ? j->lastError : LL_ERR_BAD_JOB;
}

std::string llLastErrorText(int h) {
    Job* j = job(h);
    return j ? j->lastErrorText : llErrorText(LL_ERR_BAD_JOB);
}

std::vector<Declaration> llDeclarations(int h, bool fields) {
    Job* j = job(h);
    if (!j) return {};
    return fields ? j->decls.fields : j->decls.vars;
}

std::optional<Declaration> llDeclaration(int h, bool field, const std::string& name) {
    Job* j = job(h);
    if (!j) return std::nullopt;
    std::string key = xb::upperName(cut(name));
    for (const Declaration& d : field ? j->decls.fields : j->decls.vars)
        if (xb::upperName(d.name) == key) return d;
    return std::nullopt;
}

namespace detail {
QWidget* progressBox(int h) {
    Job* j = job(h);
    return j && j->run ? j->run->box.dlg.data() : nullptr;
}
void setFirstPlaceForTest(int h, int place) {
    if (Job* j = job(h)) j->firstPlace = place;
}
}  // namespace detail

}  // namespace pyx::ll

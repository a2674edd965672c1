/*
 * Holds the table of open jobs and the state of a print run, with the helpers that work on them. A
 * call turns its handle into a Job through job() and trims its texts with cut() or cutView();
 * fail() stores an error and hands back the code to return. A Job owns at most one Run, which
 * collects the pages and the progress box. evalText() and evalBool() record a failing formula on
 * the job and go on with an empty text or false. The box must be closed before its Run is
 * destroyed, because its handlers write into the Run.
 */
#pragma once
// The jobs of the report generator and their print runs, shared by the parts
// of the job API (internal).
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/app.h"
#include "platform/report/internal.h"
#include "platform/report/ll.h"
#include "platform/xbase/codepage.h"

namespace pyx::ll::jobs {

using namespace detail;

// A text from a caller: code page 1252, ending at the first NUL.
inline std::string cut(const std::string& s) {
    size_t z = s.find('\0');
    return z == std::string::npos ? s : s.substr(0, z);
}

// Without a NUL, find() gives npos, the largest size_t, so the minimum is the whole length. The
// view points into s and must not outlive it.
inline std::string_view cutView(const std::string& s) {
    return std::string_view(s.data(), std::min(s.find('\0'), s.size()));
}

inline void fillBuffer(std::string& buffer, const std::string& value, int len) {
    size_t n = len > 0 ? size_t(len) : 0;
    buffer.assign(n, '\0');
    if (n == 0) return;
    // Copies at most len - 1 bytes, so the last one stays NUL: "abcdef" with len 5 gives "abcd"
    // and a NUL. As many bytes go in as are replaced, which keeps the buffer at len.
    buffer.replace(0, std::min(value.size(), n - 1), value.substr(0, n - 1));
}

// A job option of the layer's own: formula errors go to no log (the
// designer's sample page).
constexpr int kQuietOption = -1;

// The label and the bar are children of the dialog and die with it. Only dlg turns null by itself
// then, so test it before using the other two.
struct ProgressBox {
    QPointer<QDialog> dlg;
    QLabel* text = nullptr;
    QProgressBar* bar = nullptr;
    bool cancelled = false;
    // What the box shows: a call with the same text and percentage only asks
    // for the cancel button, without repainting.
    std::string shownText;
    // Outside 0..100, so no percentage passes for already shown before the first one is.
    int shownPercent = -1;
};

// Page texts are evaluated when the run ends (TotalPages), with the
// declarations as they stood at the page's first line.
struct PageInfo {
    int run = 0;
    // Held by value, so clearing or redeclaring in the job afterwards does not reach it.
    Decls snapshot;
    bool snapped = false;
};

struct LineF {
    Formula when;
    std::vector<Formula> values;
    std::vector<Formula> fills;  // empty formula: no ground
};

// Must stay at one address while the box is open, since the box's handlers keep a pointer to it.
// The formula pairs hold bare TextItem pointers, so those items must not move or go away either.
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
    // Null while nothing is being printed; LLDEFINELAYOUT refuses to open the designer while it is
    // set.
    std::unique_ptr<Run> run;
    int ownerHwnd = 0;
};

// Guards the table and the next handle, not what is inside a Job.
inline std::mutex gMu;
inline std::map<int, std::unique_ptr<Job>> gJobs;
inline int gNextJob = 1;
inline std::atomic<int> gModuleUsers{0};

// The pointer is used after the lock is released and stays good until LLJOBCLOSE takes the job
// out. Opening other jobs does not move it, as the map holds the jobs by pointer.
inline Job* job(int h) {
    std::lock_guard lock(gMu);
    auto it = gJobs.find(h);
    return it == gJobs.end() ? nullptr : it->second.get();
}

inline int fail(Job& j, int code, const std::string& detail = {}) {
    j.lastError = code;
    j.lastErrorText = llErrorText(code) + (detail.empty() ? "" : ": " + detail);
    return code;
}

// Each pair of formula and message is noted once per job, so a formula that fails alike on 500
// records gives one log line. A repeat also leaves lastError as it stands.
inline void noteFormulaError(Job& j, const Formula& f, const std::string& msg) {
    std::string text = "\"" + f.text() + "\": " + msg;
    if (std::find(j.formulaErrors.begin(), j.formulaErrors.end(), text) != j.formulaErrors.end()) return;
    j.formulaErrors.push_back(text);
    fail(j, LL_ERR_EXPRESSION, text);
    if (!j.options.count(kQuietOption)) std::fprintf(stderr, "report formula refused: %s\n", text.c_str());
}

// Takes the declarations as an argument because page texts are evaluated at the end of the run
// against their page's snapshot, not the job's current state.
inline std::string evalText(Job& j, const Formula& f, const Decls& d, int page, int total) {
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

inline bool evalBool(Job& j, const Formula& f) {
    // Empty means true, which suits a line's condition. For a fill, where empty means no ground,
    // test empty() before calling this.
    if (f.empty()) return true;
    EvalContext ctx{&j.decls, 1, 1};
    std::string msg;
    xb::Value v = f.eval(ctx, &msg);
    if (!msg.empty()) {
        noteFormulaError(j, f, msg);
        return false;
    }
    // A value that is not logical counts as true when its text is not empty.
    return v.isLogical() ? v.logical() : !displayText(v).empty();
}

inline Font fontOf(const std::optional<Font>& own, const std::optional<Font>& line = {}) {
    if (own) return *own;
    if (line) return *line;
    return Font{};
}

inline bool isProgressCancelled(Run& r) {
    // A print loop keeps the event loop from running, so a click on Cancel only arrives through
    // this call.
    if (r.box.dlg) QCoreApplication::processEvents();
    return r.box.cancelled;
}

inline void openBox(Run& r, QWidget* owner, const std::string& title) {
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
        // Escape and the window's close button end here. Both only hide the dialog; dlg stays set
        // until closeBox().
        QObject::connect(d, &QDialog::rejected, d, [rp] { rp->box.cancelled = true; });
        r.box.dlg = d;
        d->show();
        QCoreApplication::processEvents();
    });
}

inline void closeBox(Run& r) {
    if (!r.box.dlg) return;
    gui::onGui([&] {
        r.box.dlg->hide();
        // Deleted at once rather than later, so no handler is left when this returns. dlg becomes
        // null with it, which makes a second call do nothing.
        delete r.box.dlg.data();
    });
}

// List layout and delivery (ll_layout.cpp).
double bandHeight(const std::vector<std::pair<const TextItem*, Formula>>& items);
void openPage(Run& r);
void snapshot(Job& j, Run& r);
void closePage(Job& j, Run& r);
void finishPages(Job& j, Run& r);
int startRun(Job& j, int kind, const std::string& fileIn, int destination, bool boxed, int hWnd,
             const std::string& boxTitle);
int labelPrint(Job& j, Run& r);
QWidget* owner(Job& j);
std::string pdfProposal(Job& j, const std::string& projectFile);
int toPdf(Job& j, Run& r, bool quiet);
int toPrinter(Job& j, Run& r);
int destinationOf(const Job& j, const Run& r);
bool deliversToPrinter(const Job& j, const Run& r);
int deliver(Job& j, Run& r);

}  // namespace pyx::ll::jobs

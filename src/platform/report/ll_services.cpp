// The report generator: formulas of a job and the layer's own services.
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

// ---- formulas ------------------------------------------------------------------------

int LLEXPRPARSE(int h, const std::string& expr, bool) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    std::string text = xb::cp850ToUtf8(xb::cp1252ToCp850(cut(expr)));
    Formula f = Formula::compile(text, j->decls);
    // A text that does not compile is still accepted when it is the name of a declared variable or
    // field; otherwise the parser's message ends up in the job's error text.
    if (!f.ok() && !j->decls.find(xb::upperName(cut(expr)))) return fail(*j, LL_ERR_EXPRESSION, text + ": " + f.error());
    // Numbers are handed out upwards and not given back by LLEXPRFREE, so an old handle does not
    // come to mean another formula. A handle counts only within its own job.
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
    // The formula was compiled earlier but is evaluated against the declarations as they are now,
    // so one handle can be used again for each new record.
    EvalContext ctx{&j->decls, 1, 1};
    std::string msg;
    xb::Value v = it->second.eval(ctx, &msg);
    if (!msg.empty()) {
        // The buffer is emptied on failure, so the caller does not take an earlier result for this
        // one.
        fillBuffer(buffer, {}, len);
        return fail(*j, LL_ERR_EXPRESSION, it->second.text() + ": " + msg);
    }
    // The result goes back in code page 1252, the one in which the expression came in.
    fillBuffer(buffer, xb::cp850ToCp1252(displayText(v)), len);
    return LL_OK;
}

int LLEXPRFREE(int h, int expr) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    // erase reports 0 for an unknown handle, so freeing the same one twice gives an error the
    // second time.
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
    // A code without a text of its own is shown with its number, so that it can still be told
    // apart.
    default: return llText("LL_E_OTHER", "Fehler") + " " + std::to_string(code);
    }
}

int llLastError(int h) {
    Job* j = job(h);
    // An unknown handle has no job to hold an error, so the answer itself is LL_ERR_BAD_JOB.
    // Reading the error does not clear it.
    return j ? j->lastError : LL_ERR_BAD_JOB;
}

std::string llLastErrorText(int h) {
    Job* j = job(h);
    return j ? j->lastErrorText : llErrorText(LL_ERR_BAD_JOB);
}

std::vector<Declaration> llDeclarations(int h, bool fields) {
    Job* j = job(h);
    if (!j) return {};
    // The caller gets a copy, which does not follow later declarations. An unknown job gives an
    // empty list, the same as a job without declarations.
    return fields ? j->decls.fields : j->decls.vars;
}

std::optional<Declaration> llDeclaration(int h, bool field, const std::string& name) {
    Job* j = job(h);
    if (!j) return std::nullopt;
    // Both names are compared in upper case, and the first match in the chosen list wins. Fields
    // and variables are searched apart, so a name may exist in both.
    std::string key = xb::upperName(cut(name));
    for (const Declaration& d : field ? j->decls.fields : j->decls.vars)
        if (xb::upperName(d.name) == key) return d;
    return std::nullopt;
}

namespace detail {
QWidget* progressBox(int h) {
    Job* j = job(h);
    // Null when the job is unknown, when nothing is being printed, or when the run has no box.
    return j && j->run ? j->run->box.dlg.data() : nullptr;
}
void setFirstPlaceForTest(int h, int place) {
    // The place is stored unchecked; labelPrint brings it into the range of the sheet when it is
    // used.
    if (Job* j = job(h)) j->firstPlace = place;
}
}  // namespace detail

}  // namespace pyx::ll

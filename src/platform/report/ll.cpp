// Jobs of the report generator: the module, opening and closing jobs, their
// options and declarations. The print run is in ll_print.cpp, the page layout
// and delivery in ll_layout.cpp.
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

// ---- module and jobs ------------------------------------------------------------

int LLMODULEINIT() {
    ++gModuleUsers;
    return LL_OK;
}

// The exchange succeeds only while the count is still n; if another thread changed it, n is
// reloaded and tested again. An exit without a matching init finds 0 and changes nothing, so the
// count cannot go below zero.
int LLMODULEEXIT() {
    int n = gModuleUsers.load();
    while (n > 0 && !gModuleUsers.compare_exchange_weak(n, n - 1)) {
    }
    return LL_OK;
}

// Handles count up from 1 and a closed one is not given out again, so an old handle finds no job
// rather than a newer one. The language argument is not used.
int LLJOBOPEN(int) {
    std::lock_guard lock(gMu);
    auto j = std::make_unique<Job>();
    j->handle = gNextJob++;
    int h = j->handle;
    gJobs.emplace(h, std::move(j));
    return h;
}

int LLJOBCLOSE(int h) {
    // The job leaves the table under the lock but is destroyed after the lock is released. gMu is
    // not recursive, so code reached from closeBox() that looks up a job would block if it were
    // still held.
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
    // Drops the design bit for the check only: 32770 becomes 2, a list. The chooser still gets the
    // full kind, since that bit lets it accept a new file name.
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
                 int type, std::optional<double> number) {
    Job* j = job(h);
    if (!j) return LL_ERR_BAD_JOB;
    const std::string_view n = cutView(name), c = cutView(contents);
    // The quick way: the kept position counts only if the list was not cleared since and the name
    // there is exactly the same. An unused handle has job 0, which no open job has. The handle
    // does not record which list it belongs to; the name test in the given list covers that. An
    // empty name cannot match, as both ways of declaring here refuse one, so its check can wait
    // until after this.
    if (kept.job == h && j->decls.replaceAt(field, kept.index, kept.generation, n, c, type, number)) return LL_OK;
    if (n.empty()) return fail(*j, LL_ERR_PARAMETER, "empty name");
    kept.index = j->decls.set(field, Declaration{std::string(n), std::string(c), type, number});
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
    // The designer reads a copy, and j is not used after this line, so the job's declarations may
    // change while the window is open.
    Decls d = j->decls;
    gui::onGui([&] { runDesigner(ownerWidget(hWnd), t, f, base == LL_PROJECT_LABEL, d); });
    return LL_OK;
}

}  // namespace pyx::ll

// The program end: settings, workstation, end message, tables, session, exit.
#include "records/progend.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/dbe/dbe.h"
#include "platform/lang/lang.h"
#include "platform/xbase/error.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/usersettings.h"
#include "tables/access.h"
#include "tables/workstation.h"

namespace pyx::records {

namespace {

std::mutex gMu;
ProgEndHooks gHooks;
std::atomic<int> gPreset{-1};
std::atomic<bool> gEnding{false};

template <class Fn>
void quietly(const Fn& fn) {
    // One failing step must not keep the others from running.
    try {
        fn();
    } catch (...) {
    }
}

ProgEndHooks currentHooks() {
    std::lock_guard lock(gMu);
    return gHooks;
}

std::atomic<int> gEndStatus{0};

// True when an end is already under way; status then becomes its status.
bool beginEnd(int& status) {
    if (gEnding.exchange(true)) {
        status = gEndStatus;
        return true;
    }
    gEndStatus = status;
    return false;
}

[[noreturn]] void quitWith(const ProgEndHooks& h, int status) {
    if (h.quit) h.quit(status);
    std::exit(status);
}

[[noreturn]] void endProgram(const xb::Value& endCode);

}  // namespace

double endCodeOf(const xb::Value& endCode) {
    if (endCode.isLogical()) return endCode.logical() ? kEndNormal : kEndFailed;
    if (endCode.isNum()) return endCode.num();
    return kEndNormal;
}

int exitStatusFor(double code) {
    if (code == kEndNormal || code == kEndCancelled) return kExitOk;
    if (code == kEndFailed) return kExitFailed;
    if (code == kEndLogoffFailed) return kExitLogoffFailed;
    // A failed start, a table error number, -1, -3, -8, ...: never success.
    return kExitError;
}

int exitStatusOfEngineFailure(int genCode, int osCode) {
    if (osCode == dbe::OS_NETLOST) return kExitServerLost;
    if (genCode == xb::EG_LOCK || genCode == xb::EG_SHARED || osCode == dbe::OS_SHARING || osCode == dbe::OS_LOCKED)
        return kExitKept;
    if (genCode == xb::EG_WRITE || genCode == xb::EG_CREATE || genCode == dbe::EG_READONLY ||
        osCode == dbe::OS_DISKFULL || osCode == dbe::OS_ACCESS || osCode == EFBIG || osCode == EDQUOT)
        return kExitNoRoom;
    return kExitError;
}

void setExitStatus(int status) { gPreset = status; }
int presetExitStatus() { return gPreset; }

EndMessage endMessageFor(double code) {
    if (code == kEndNormal || code == kEndCancelled || code == kEndWindowClosed || code == kEndLogoffFailed)
        return {};
    EndMessage m;
    m.title = lang::text("PROGEND_I");
    if (code == kEndFailed)
        m.text = lang::text("PROGFEH_I");
    else if (code == -1 || code == -3)
        m.text = lang::text("IC_ERROR") + xb::str(code, 4, 0);
    else
        m.text = lang::text("IC_ERROR") + xb::str(code, 5, 1);
    // The code alone tells the operator neither the file nor what is wrong.
    if (code != kEndFailed)
        if (const std::string cause = lastOpenFailure(); !cause.empty()) m.text += "\n" + cause;
    return m;
}

void setProgEndHooks(ProgEndHooks hooks) {
    std::lock_guard lock(gMu);
    gHooks = std::move(hooks);
}

const ProgEndHooks& progEndHooks() { return gHooks; }

namespace {
std::vector<std::pair<std::string, std::function<void()>>>& endSteps() {
    static std::vector<std::pair<std::string, std::function<void()>>> steps;
    return steps;
}
}  // namespace

void addEndStep(const std::string& name, std::function<void()> step) {
    std::lock_guard lock(gMu);
    for (auto& s : endSteps())
        if (s.first == name) {
            s.second = std::move(step);
            return;
        }
    endSteps().emplace_back(name, std::move(step));
}

namespace {

[[noreturn]] void endProgram(const xb::Value& endCode) {
    const double code = endCodeOf(endCode);
    int status = exitStatusFor(code);
    // A failed start's table error number: the status of what failed.
    if (status == kExitError && code != kEndWindowClosed)
        if (const OpenFailureCodes f = lastOpenFailureCodes(); f.genCode != 0 || f.osCode != 0)
            status = exitStatusOfEngineFailure(f.genCode, f.osCode);
    // A status set before (the reindex run's 98) stands, but a preset 0 never
    // turns a failure into success.
    if (const int preset = gPreset; preset > 0) status = preset;

    const ProgEndHooks h = currentHooks();
    // A step of the end that ends the program again goes straight out, with
    // the status of the end under way.
    if (beginEnd(status)) quitWith(h, status);

    std::vector<std::function<void()>> steps;
    {
        std::lock_guard lock(gMu);
        for (const auto& st : endSteps()) steps.push_back(st.second);
    }
    for (const auto& st : steps)
        if (st) quietly(st);
    if (code == kEndNormal) quietly([&] { h.saveSettings ? h.saveSettings() : uVarSave(); });
    quietly([&] { h.releaseWorkstation ? h.releaseWorkstation() : (void)PC1_USE(false); });
    if (const EndMessage m = endMessageFor(code); !m.title.empty() || !m.text.empty()) {
        quietly([&] {
            if (h.showEndMessage)
                h.showEndMessage(m);
            else
                xb::showMessage(xb::MsgKind::Info, m.text, m.title);
        });
    }
    quietly([&] { h.closeTables ? h.closeTables() : dbe::DBCLOSEALL(); });
    if (h.disconnectSession) quietly(h.disconnectSession);
    quitWith(h, status);
}

}  // namespace

}  // namespace pyx::records

namespace pyx {

[[noreturn]] void QVEnde(const xb::Value& endCode) { records::endProgram(endCode); }

}  // namespace pyx

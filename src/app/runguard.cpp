#include "app/runguard.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/msgbox.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/error.h"
#include "records/progend.h"
#include "system/errorlog.h"
#include "tables/globals.h"
#include "tables/workstation.h"

namespace pyx::app {

namespace {

// The file of the current work area, when a table is open there.
std::string currentFile() {
    try {
        dbe::WorkArea& a = dbe::workspace().area();
        return a.used() ? a.fileName() : std::string();
    } catch (...) {
        return {};
    }
}

// The program's texts are cp850; a terminal reads UTF-8, as the boxes of an
// unattended run print there.
void toStandardError(const std::string& text) {
    std::fprintf(stderr, "PYX32: %s\n", xb::cp850ToUtf8(text).c_str());
    std::fflush(stderr);
}

std::atomic<bool> gWatched{true};

std::string endTitle() {
    try {
        if (std::string t = llr("PROGEND_I"); !t.empty() && t != "PROGEND_I") return t;
    } catch (...) {
    }
    return "Programmende";
}

// Into the error log; false where it cannot be written.
bool toErrorLog(const std::string& text) {
    try {
        return LOG2DBF(xb::Value(text), xb::Value(2), xb::Value(c_AppID)) > 0;
    } catch (...) {
        return false;
    }
}

std::string oneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

}  // namespace

std::string errorEndText(const std::exception& e) {
    const auto* x = dynamic_cast<const xb::XbError*>(&e);
    if (!x) {
        const std::string file = currentFile();
        return file.empty() ? std::string(e.what()) : std::string(e.what()) + " (" + file + ")";
    }
    std::string text = x->description.empty() ? std::string(e.what()) : x->description;
    if (!x->operation.empty()) text = x->operation + ": " + text;
    if (!x->filename.empty()) {
        if (text.find(x->filename) == std::string::npos) text += ": " + x->filename;
    } else if (const std::string file = currentFile(); !file.empty()) {
        text += " (" + file + ")";
    }
    return text;
}

void setRunWatched(bool watched) { gWatched = watched; }
bool runWatched() { return gWatched; }

void showEndMessage(const std::string& title, const std::string& text) {
    const std::string line = oneLine(title + ": " + text);
    toStandardError(line);
    toErrorLog(line);
    if (!gWatched) return;
    gui::MsgBox(text, title);
}

bool watchedRun(const std::optional<std::string>& param) {
    return !gui::unattended() && (!param || param->empty());
}

void endByError(const std::exception& e, bool watched) {
    std::string cause;
    try {
        cause = errorEndText(e);
    } catch (...) {
        cause = e.what();
    }
    // Standard error always: a terminal or a scheduler keeps it where the
    // error log may be the very file that failed.
    toStandardError(cause);
    const std::string title = endTitle();
    if (!toErrorLog(title + ": " + cause)) toStandardError("the error log cannot be written");
    if (watched) {
        try {
            gui::MsgBox(cause, title);
        } catch (...) {
        }
    }
    // A damaged file 3, a full disk or a refused write 5, a file held 2.
    const auto* x = dynamic_cast<const xb::XbError*>(&e);
    records::setExitStatus(x ? records::exitStatusOfEngineFailure(x->genCode, x->osCode) : records::kExitError);
    QVEnde(xb::Value(records::kEndCancelled));
}

void installTerminateHandler() {
    std::set_terminate([] {
        std::string text = "ended by an error nothing caught";
        if (std::exception_ptr ep = std::current_exception()) {
            try {
                std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                text = e.what();
                if (const auto* x = dynamic_cast<const xb::XbError*>(&e); x && !x->description.empty())
                    text = x->description;
            } catch (...) {
            }
        }
        toStandardError(text);
        std::_Exit(records::kExitError);
    });
}

}  // namespace pyx::app

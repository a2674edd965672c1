#include "clock/clockexport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "app/mainvars.h"
#include "dialogs/filenames.h"
#include "dialogs/textfiles.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/runtime.h"
#include "tables/dirs.h"

namespace pyx {

namespace {

constexpr int kAttempts = 4;
// Read and write, other writers denied.
constexpr int kModeDenyWrite = 2 + 32;

std::string pathOf(const std::string& name) {
    std::string n = name;
    for (char& c : n)
        if (c == '\\') c = '/';
    return dbe::resolveFile(n);
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void pause10() { xb::clock().sleepHundredths(10); }

// Appends text to the file (made when missing, never emptied) with other
// writers denied. opened tells whether the file could be opened; the result
// is 0, the write or flush failure code, or the system's error number of the
// open. With sizeCheck a file that did not grow by the text gives -5.
int appendText(const std::string& name, const std::string& text, int writeFail, int flushFail, bool sizeCheck,
               xb::Value& buffer, bool& opened) {
    opened = false;
    const std::string path = pathOf(name);
    if (!exists(path)) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0) ::close(fd);
    }
    const int h = OIDATEI(path, xb::Value(kModeDenyWrite), xb::Value(false));
    if (h <= 0) {
        const int err = FERROR();
        return err != 0 ? err : 5;
    }
    opened = true;
    const off_t oldSize = ::lseek(h, 0, SEEK_END);

    int result = 0;
    buffer = xb::Value(std::string());
    bool written = false;
    std::string chunk = text;
    for (int i = 0; i < kAttempts && !written; ++i) {
        if (i > 0) {
            // What did not get out is still in the buffer: send only that.
            chunk = buffer.isText() ? buffer.str() : std::string();
            buffer = xb::Value(std::string());
            if (chunk.empty()) chunk = " ";  // never reached: a failed write keeps its rest
        }
        written = INDATEI(h, chunk);
        if (!written) {
            result = writeFail;
            pause10();
        }
    }
    if (written) {
        bool flushed = false;
        for (int i = 0; i < kAttempts && !flushed; ++i) {
            flushed = INDATEI(h, {});
            if (!flushed) {
                result = flushFail;
                pause10();
            }
        }
        if (flushed) result = 0;
    } else {
        FCLOSE(h);
    }
    if (result == 0 && sizeCheck && oldSize >= 0 && FSIZE(path) != double(oldSize) + double(text.size()))
        result = kEzbxSizeMismatch;
    return result;
}

// The export condition in the stored-text sandbox; one that is refused or
// fails is logged and the default (export) taken.
bool exportWanted() {
    try {
        const xb::Value v = xb::evalText(EZX_Bedingung, xb::Sandbox{});
        if (v.isLogical()) return v.logical();
        logFileError("Clock-event export: the condition gives no logical value: " + EZX_Bedingung);
    } catch (const xb::XbError& e) {
        logFileError("Clock-event export: condition refused: " + EZX_Bedingung + " (" + e.description + ")");
    }
    return true;
}

// The export line of the event; fields that are refused or fail are logged
// and the line is built from the default fields instead.
std::string exportLine() {
    const bool own = aEZXDef.isArray() && aEZXDef.arr() && !aEZXDef.arr()->empty();
    if (own) {
        try {
            return EXSATZ(aEZXDef, EZX_Separator, EZX_Terminator);
        } catch (const xb::XbError& e) {
            logFileError("Clock-event export: field expression refused (" + e.description + ")");
        }
    }
    try {
        return EXSATZ(app::defaultExportFields(), EZX_Separator, EZX_Terminator);
    } catch (const xb::XbError& e) {
        logFileError("Clock-event export: line not built (" + e.description + ")");
    }
    return {};
}

}  // namespace

std::string ezbxPendingFile() { return c_UsrP + "ZeitTmp.TXT"; }

int EZBX(xb::Date date, const std::string& time, int type) {
    xb::PrivateScope scope;
    scope.declare("BUFSIZE", xb::Value(512));
    xb::Value& buffer = scope.declare("BUFFER", xb::Value(std::string(512, ' ')));
    scope.declare("EZE_Datum", xb::Value(date));
    scope.declare("EZE_Zeit", xb::Value(time));
    scope.declare("EZE_Typ", xb::Value(double(type)));

    const std::string pending = pathOf(ezbxPendingFile());
    const bool hadPending = exists(pending);
    std::string text;
    if (hadPending) text = LIDATEI(pending, EZX_Terminator, xb::Value(false));

    std::string line;
    if (exportWanted()) line = exportLine();
    text += line;
    if (text.empty()) {
        if (hadPending) std::remove(pending.c_str());  // an empty pending file holds nothing
        return 0;
    }

    bool opened = false;
    const int result = appendText(EZX_Dateiname, text, kEzbxWriteFailed, kEzbxFlushFailed, true, buffer, opened);
    if (opened && (result == 0 || result == kEzbxSizeMismatch)) {
        // The export file has the pending lines now.
        if (hadPending) std::remove(pending.c_str());
        return result;
    }
    // The export file did not take the text: the pending lines stay where
    // they are and the new line joins them.
    if (line.empty()) return opened ? result : 0;
    bool pendingOpened = false;
    const int pendingResult =
        appendText(pending, line, kEzbxPendingWriteFailed, kEzbxPendingFlushFailed, false, buffer, pendingOpened);
    if (!pendingOpened || pendingResult != 0)
        logFileError("Clock-event export: neither " + EZX_Dateiname + " nor " + ezbxPendingFile() +
                     " could be written; line lost: " + line);
    return opened ? result : pendingResult;
}

}  // namespace pyx

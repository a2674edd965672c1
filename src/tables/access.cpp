// Opening table files: the guarded open with retries.
#include "tables/access.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/dbe/dbe.h"
#include "platform/dbe/pgdriver.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/error.h"
#include "platform/xbase/runtime.h"
#include "tables/globals.h"
#include "tables/internal.h"
#include "tables/prompt.h"

namespace pyx {

namespace {

// The session's error number for a table another holds, which the driver
// sets beside those of pgdriver.h; and the engine's general code of a
// missing file.
constexpr int SRV_SHARING = 7008;
constexpr int GEN_MISSING = 71;

void waitOneSecond() { xb::clock().sleepHundredths(100); }

// Local files are judged by the engine; a server session without a named
// driver by the session's last error.
bool judgedByServer(const std::string& driver) { return c_oSession && driver.empty(); }

bool openWorked(const std::string& driver) {
    if (judgedByServer(driver)) return c_oSession->getLastError() == 0;
    return !dbe::NETERR();
}

// A missing directory is not a missing file: the engine reports both as
// "not found", so the directory is looked at.
bool directoryMissing(const std::string& file) {
    const std::string dir = detail::dirPart(file);
    if (dir.empty()) return false;
    struct stat st {};
    return ::stat(dbe::resolveFile(dir).c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

// Is the error of a failed open a missing file (and never a sharing conflict)?
bool isMissing(const xb::XbError& e, const std::string& file, const std::string& driver) {
    if (judgedByServer(driver)) {
        int code = c_oSession->getLastError();
        if (code == SRV_SHARING) return false;
        return code == dbe::pg::kErrNoTable || code == dbe::pg::kErrNoIndex;
    }
    // Ruled out before genCode is looked at: a held file is worth another try, while D_USE gives
    // up at once on a missing one.
    if (e.osCode == dbe::OS_SHARING) return false;
    // Counts as not missing, so D_USE tries again and ends with DUSE_NOTOPEN instead of
    // DUSE_MISSING.
    if (e.osCode == dbe::OS_NOTFOUND && directoryMissing(file)) return false;
    return e.osCode == dbe::OS_NOTFOUND || e.genCode == GEN_MISSING;
}

// Kept per thread, so a failed open in a worker does not overwrite the reason another thread is
// about to read.
thread_local std::string tOpenFailure;
thread_local OpenFailureCodes tOpenFailureCodes;

void openOnce(const std::string& cFile, const std::string& cAlias, bool lExclusive, bool lNewArea,
              const std::string& cDriver) {
    dbe::DBUSEAREA(lNewArea, cDriver, cFile, cAlias, !lExclusive, false);
}

}  // namespace

std::string lastOpenFailure() { return tOpenFailure; }
// Text alone clears the codes, so those of an earlier failure cannot stand beside it.
void noteOpenFailure(const std::string& text) {
    tOpenFailure = text;
    tOpenFailureCodes = {};
}
OpenFailureCodes lastOpenFailureCodes() { return tOpenFailureCodes; }
void noteOpenFailure(const std::string& text, OpenFailureCodes codes) {
    tOpenFailure = text;
    tOpenFailureCodes = codes;
}
void noteOpenFailure(const xb::XbError& e) {
    tOpenFailure = e.description;
    tOpenFailureCodes = {e.genCode, e.osCode};
}

// Two loops are nested. The inner one repeats an open that fails without raising an error, up to
// nTries times with a second's wait after each; 0 means no limit. The outer one starts over after
// a raised error, for at most three passes. With nTries 2 and a held file that raises nothing, two
// opens and two waits end in DUSE_NOTOPEN.
int D_USE(const std::string& cFile, const std::string& cAlias, bool lExclusive, int nTries,
          bool lNewArea, const std::string& cDriver) {
    noteOpenFailure(std::string());
    int result = DUSE_NOTOPEN;
    int passes = 0;
    bool tried = false;
    while (passes < 3) {
        bool failed = xb::guarded(
            [&] {
                bool noLimit = nTries == 0;
                while (noLimit || nTries > 0) {
                    tried = true;
                    openOnce(cFile, cAlias, lExclusive, lNewArea, cDriver);
                    if (openWorked(cDriver)) {
                        result = DUSE_OPEN;
                        break;
                    }
                    waitOneSecond();
                    // Captured by reference, so tries used up before an error are not given back
                    // in the next pass.
                    --nTries;
                }
                return false;
            },
            [&](const xb::XbError& e) {
                result = isMissing(e, cFile, cDriver) ? DUSE_MISSING : DUSE_NOTOPEN;
                noteOpenFailure(e);
                return true;
            });
        // No error means opened or out of tries, and a missing file is not waited for; other
        // errors get another pass.
        if (!failed || result == DUSE_MISSING) break;
        waitOneSecond();
        ++passes;
    }
    // Opened by nobody's error: another workstation holds the file.
    if (tried && result != DUSE_OPEN && tOpenFailure.empty() && !judgedByServer(cDriver)) {
        // tried keeps a negative nTries, with which no open is attempted, from being reported as a
        // sharing conflict.
        tOpenFailure = "in use by another workstation: " + cFile;
        tOpenFailureCodes = {xb::EG_OPEN, dbe::OS_SHARING};
    }
    return result;
}

// Like D_USE, but with up to nine passes and a retry after any raised error, a missing file
// included. Success is judged by NETERR alone, even with a server session, and no failure text is
// noted, so lastOpenFailure keeps what an earlier call left.
bool NET_USE(const std::string& cFile, const std::string& cAlias, bool lExclusive, int nTries,
             bool lNewArea, const std::string& cDriver) {
    bool result = false;
    int passes = 0;
    while (passes < 9) {
        bool failed = xb::guarded(
            [&] {
                bool noLimit = nTries == 0;
                while (noLimit || nTries > 0) {
                    openOnce(cFile, cAlias, lExclusive, lNewArea, cDriver);
                    if (!dbe::NETERR()) {
                        result = true;
                        break;
                    }
                    waitOneSecond();
                    --nTries;
                }
                return false;
            },
            [](const xb::XbError&) { return true; });
        if (!failed) break;
        waitOneSecond();
        ++passes;
    }
    return result;
}

// Packs both numbers into one: step 3 with result 2 gives 3.2. A result of 10 or more would run
// into the step.
double XX_USERR(double nStep, double nResult) { return nStep + nResult / 10; }

bool CANTOPEN(const std::string& cFile, bool lQuit) {
    if (!lQuit) return false;
    std::string upper = cFile;
    // Changes a to z and leaves other code page bytes, umlauts among them, as they are.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    const std::string text = xb::T("Die Datei ") + upper +
                             xb::T(" kann nicht geöffnet werden. Das Programm wird beendet.");
    const std::string title = xb::T("Dateiöffnung mißlungen!");
    // Tables are closed here because _Exit below runs no destructors or exit handlers that could
    // still do it.
    dbe::DBCLOSEALL();
    dbe::DBSELECTAREA(1);
    while (confirmBox(text, title, XBPMB_OK, XBPMB_WARNING_STYLE) != XBPMB_RET_OK) {
    }
    std::_Exit(EXIT_FAILURE);
}

}  // namespace pyx

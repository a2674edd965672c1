// Locks, appends and commits with timed retries and the retry question.
#include <string>

#include "platform/dbe/dbe.h"
#include "platform/xbase/runtime.h"
#include "tables/access.h"
#include "tables/prompt.h"

namespace pyx {

namespace {

void waitHalfSecond() { xb::clock().sleepHundredths(50); }

// NETERR has to be read straight after the append, because it carries the outcome of that append.
bool appendBlank() {
    dbe::DBAPPEND();
    return !dbe::NETERR();
}

// Record lock and append: first two attempts back to back, a sleep after
// each failed attempt in the loop.
template <class Attempt>
bool retryAttemptFirst(double nWait, Attempt attempt) {
    // With nWait 1 there are three attempts, at about 0, 0 and 0.5 seconds, and one more sleep
    // before giving up. A negative nWait gets this first attempt only.
    if (attempt()) return true;
    // Fixed before the loop counts nWait down, so that 0 keeps meaning "retry without end".
    const bool noLimit = nWait == 0;
    while (noLimit || nWait > 0) {
        if (attempt()) return true;
        waitHalfSecond();
        nWait -= 0.5;
    }
    return false;
}

}  // namespace

bool REC_LOCK(double nWait) { return retryAttemptFirst(nWait, [] { return dbe::RLOCK(); }); }

bool ADD_REC(double nWait) { return retryAttemptFirst(nWait, appendBlank); }

// Sleeps before each retry: nWait 1 gives attempts at about 0, 0.5 and 1 second, the last one
// right after the final sleep.
bool FIL_LOCK(double nWait) {
    if (dbe::FLOCK()) return true;
    const bool noLimit = nWait == 0;
    while (noLimit || nWait > 0) {
        waitHalfSecond();
        nWait -= 0.5;
        if (dbe::FLOCK()) return true;
    }
    return false;
}

// Commits while the locks still hold, so that the next workstation to get a lock finds the written
// data.
void DBCU() {
    dbe::DBCOMMIT();
    dbe::DBUNLOCK();
}

bool LOCKED(const std::string& cMode) {
    std::string mode = cMode;
    for (char& c : mode)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    const std::string title = "Datenzugriff nicht gelungen! (" + mode + ")";
    const std::string text = "Soll der Zugriff erneut versucht werden?";
    int answer = 0;
    bool success = false;
    while (answer != XBPMB_RET_NO) {
        answer = confirmBox(text, title, XBPMB_YESNO, XBPMB_WARNING_STYLE);
        if (answer == XBPMB_RET_YES) {
            // Each Yes makes a single attempt without waiting.
            if (mode == "A")
                success = appendBlank();
            else if (mode == "F")
                success = dbe::FLOCK();
            else if (mode == "R")
                success = dbe::RLOCK();
            if (success) break;
        }
    }
    return success;
}

}  // namespace pyx

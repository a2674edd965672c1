// System counters in the system record of the user table.
#include "records/counters.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/textbyname.h"
#include "tables/access.h"

namespace pyx {

namespace {

using records::detail::llr;
using records::detail::textKey;

constexpr const char* kSystemId = "////";
constexpr int kLastDaySerial = 999;
constexpr double kFirstGapSubjectNr = 10;

struct Position {
    int area = 0;
    int order = 0;
    int64_t recno = 0;
};

Position remember(int area) {
    dbe::DBSELECTAREA(area);
    return {area, dbe::ordSetFocus(), dbe::RECNO()};
}

void restore(const Position& p) {
    dbe::DBSELECTAREA(p.area);
    dbe::ordSetFocus(p.order);
    dbe::DBGOTO(p.recno);
}

int areaOf(const xb::Value& v, const char* alias) {
    if (v.isNum() && v.num() > 0) return int(v.num());
    return dbe::SELECT(alias);
}

void warn(const std::string& title, const std::string& text) {
    xb::showMessage(xb::MsgKind::Warning, text, title);
}

// The system record's number in the user table (current area), or 0. A seek
// that misses while the record exists means a broken index: say so.
int64_t findSystemRecord() {
    dbe::ordSetFocus(1);
    if (dbe::DBSEEK(xb::Value(kSystemId), false) && xb::rtrim(dbe::fieldGet("ID").str()) == kSystemId)
        return dbe::RECNO();
    int64_t found = 0;
    dbe::ordSetFocus(0);
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1)) {
        if (dbe::fieldGet("ID").str() == kSystemId) {
            found = dbe::RECNO();
            break;
        }
    }
    dbe::ordSetFocus(1);
    warn(llr(textKey("IC_FEHLERSCHWER")), llr(textKey("REINDIZ_I")));
    if (!found) warn(llr(textKey("IC_FEHLERSCHWER")), llr(textKey("IC_USEERROR")) + " 00");
    return found;
}

// Locks the system record beside whatever locks the caller holds in the user
// table's area (a record just appended, say): 10 seconds of tries, then,
// when the area holds no other lock, the retry question.
bool lockSystemRecord(int64_t rec) {
    dbe::DBGOTO(rec);
    if (dbe::DBRLOCK(rec)) return true;
    for (double wait = 10; wait > 0; wait -= 0.5) {
        if (dbe::DBRLOCK(rec)) return true;
        xb::clock().sleepHundredths(50);
    }
    const bool othersHeld = dbe::DBRLOCKLIST().arr() && !dbe::DBRLOCKLIST().arr()->empty();
    return !othersHeld && LOCKED("R");
}

// Commits the counter and lets go of the system record only.
void releaseSystemRecord(int64_t rec, bool commit) {
    if (commit) dbe::DBCOMMIT();
    dbe::DBRUNLOCK(rec);
}

// ---- "NR" --------------------------------------------------------------------

// The subject table is current with its number order.
bool subjectUsed(double nr) { return nr == kBlankSubjectNr || dbe::DBSEEK(xb::Value(nr), false); }

// The smallest number from 10 upward that no subject has (number order
// current); 0 when none is left.
double subjectGap() {
    dbe::DBSEEK(xb::Value(kFirstGapSubjectNr), true);
    double nr = kFirstGapSubjectNr;
    for (; !dbe::Eof(); dbe::DBSKIP(1)) {
        const double v = dbe::fieldGet("NR").num();
        if (v > nr) break;
        if (v == nr && ++nr == kBlankSubjectNr) ++nr;
    }
    return nr > kLastSubjectNr ? 0 : nr;
}

double drawSubjectNumber(int64_t sys, int bzArea, int udArea) {
    if (!bzArea || !lockSystemRecord(sys)) return 0;
    double nr = dbe::fieldGet("NR").num();
    const Position bz = remember(bzArea);
    dbe::ordSetFocus(1);
    // At the counter's end the gap search takes over and the counter stays
    // at its end, so the next draw searches again.
    bool atEnd = nr >= kLastSubjectNr;
    if (!atEnd) {
        while (nr < kLastSubjectNr && subjectUsed(nr)) ++nr;
        atEnd = nr == kLastSubjectNr && subjectUsed(nr);
    }
    if (atEnd) nr = subjectGap();
    restore(bz);
    dbe::DBSELECTAREA(udArea);
    dbe::DBGOTO(sys);
    double next = 0;
    if (atEnd || nr == kLastSubjectNr)
        next = kLastSubjectNr;
    else if (nr > 0)
        next = nr + 1;
    if (next > 0) dbe::fieldPut("NR", xb::Value(next));
    releaseSystemRecord(sys, next > 0);
    return nr > 0 ? nr : 0;
}

// ---- "USERNR" ------------------------------------------------------------------

// Does a user other than the system record have the number? (order 2 current)
bool userHas(double nr, int64_t sys) {
    if (!dbe::DBSEEK(xb::Value(nr), false)) return false;
    for (; !dbe::Eof() && dbe::fieldGet("B").num() == nr; dbe::DBSKIP(1))
        if (dbe::RECNO() != sys) return true;
    return false;
}

// The smallest free user number (order 2 current); 0 when none is left.
double userGap(int64_t sys) {
    double nr = 1;
    for (dbe::DBSEEK(xb::Value(1), true); !dbe::Eof(); dbe::DBSKIP(1)) {
        if (dbe::RECNO() == sys) continue;
        const double v = dbe::fieldGet("B").num();
        if (v > nr) break;
        if (v == nr) ++nr;
    }
    return nr > kLastUserNr ? 0 : nr;
}

double drawUserNumber(int64_t sys) {
    if (!lockSystemRecord(sys)) return 0;
    double nr = dbe::fieldGet("B").num();
    dbe::ordSetFocus(2);
    if (nr >= 1 && nr <= kLastUserNr) {
        // Imported users may bring their own numbers: skip those.
        while (nr <= kLastUserNr && userHas(nr, sys)) ++nr;
        if (nr <= kLastUserNr) {
            dbe::ordSetFocus(1);
            dbe::DBGOTO(sys);
            dbe::fieldPut("B", xb::Value(nr + 1));
            releaseSystemRecord(sys, true);
            return nr;
        }
    }
    // The counter is at its end: search, and leave it there.
    nr = userGap(sys);
    dbe::ordSetFocus(1);
    dbe::DBGOTO(sys);
    if (nr == 0) warn("", llr(textKey("HONV1DT_I")));
    releaseSystemRecord(sys, false);
    return nr;
}

// ---- "BDXFIID" -------------------------------------------------------------------

std::string serialText(int serial) {
    std::string s = std::to_string(serial);
    while (s.size() < 3) s.insert(s.begin(), '0');
    return s;
}

bool fileExists(const std::string& name) { return ::access(name.c_str(), F_OK) == 0; }

// Opens the day file for writing, for this process alone; -1 on failure.
int openDayFile(const std::string& name, bool create) {
    const int fd = create ? ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)
                          : ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::lseek(fd, 0, SEEK_END) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

xb::Value dayFile(int64_t sys) {
    dbe::DBGOTO(sys);
    const xb::Date today = xb::today();
    const xb::Date atd = dbe::fieldGet("ATD").date();
    int serial = int(xb::val(dbe::fieldGet("LKZ").str()));
    int fd = -1;
    bool neu = false;
    if (!atd.empty() && !(today > atd)) {
        const std::string current = xb::dtos(atd) + "." + serialText(serial);
        if (fileExists(current)) {
            fd = openDayFile(current, false);
            if (fd < 0) return xb::Value(0);
        } else {
            neu = true;
            ++serial;
        }
    } else {
        neu = true;
        serial = 1;
    }
    if (neu) {
        const bool locked = lockSystemRecord(sys);
        // An existing file is never emptied: it takes the next number.
        for (; serial <= kLastDaySerial; ++serial) {
            fd = openDayFile(xb::dtos(today) + "." + serialText(serial), true);
            if (fd >= 0 || errno != EEXIST) break;
        }
        if (locked) {
            dbe::DBGOTO(sys);
            if (fd >= 0) {
                dbe::fieldPut("ATD", xb::Value(today));
                dbe::fieldPut("LKZ", xb::Value(serialText(serial)));
            }
            releaseSystemRecord(sys, fd >= 0);
        }
        if (fd < 0) return xb::Value(0);
    }
    xb::setVariable("Neu", xb::Value(neu));
    xb::setVariable("buffer", xb::Value(""));
    return xb::Value(fd);
}

}  // namespace

xb::Value holeNVar(const xb::Value& name, const xb::Value&, const xb::Value& userArea,
                   const xb::Value& subjectArea) {
    const std::string n = xb::upper(name.str());
    const bool known = n == "NR" || n == "USERNR" || n == "BDXFIID";
    const int previous = dbe::SELECT();
    const int udArea = areaOf(userArea, "UD");
    const int bzArea = areaOf(subjectArea, "BZ");
    if (!udArea) return known ? xb::Value(0) : xb::Value();
    xb::Value result = known ? xb::Value(0) : xb::Value();
    const Position ud = remember(udArea);
    xb::guarded(
        [&] {
            const int64_t sys = findSystemRecord();
            if (!sys || !known) return false;
            if (n == "NR")
                result = xb::Value(drawSubjectNumber(sys, bzArea, udArea));
            else if (n == "USERNR")
                result = xb::Value(drawUserNumber(sys));
            else
                result = dayFile(sys);
            return true;
        },
        [&](const xb::XbError&) {
            if (known) result = xb::Value(0);
            return false;
        });
    xb::guarded(
        [&] {
            restore(ud);
            return true;
        },
        [](const xb::XbError&) { return false; });
    dbe::DBSELECTAREA(previous);
    return result;
}

}  // namespace pyx

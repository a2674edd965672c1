#include "clock/engine.h"

#include <cstdio>
#include <memory>

#include "app/appsys.h"
#include "app/entries.h"
#include "app/mainvars.h"
#include "bookings/bookinfo.h"
#include "bookings/bookinfodlg.h"
#include "bookings/split.h"
#include "clock/arrival.h"
#include "clock/clockout.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "common/timecalc.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/names.h"
#include "records/pack.h"
#include "records/tebook.h"
#include "records/zebook.h"
#include "system/errorlog.h"
#include "system/srvtime.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "users/lookups.h"
#include "users/selection.h"

namespace pyx {

namespace {

// What the engine knows of a subject it read from the subject table.
struct SubjectSeen {
    bool found = false;
    double nr = 0;
    std::string name, info1, info2;
    double type = 0;  // BTyp
};

std::string textField(const char* name) {
    if (dbe::FIELDPOS(name) <= 0) return {};
    const xb::Value v = dbe::fieldGet(name);
    return v.isText() ? v.str() : std::string();
}

// The subject of that number in the subject area (order 1); the area stays
// on it when found.
SubjectSeen seekSubject(int bzArea, double nr) {
    SubjectSeen s;
    s.nr = nr;
    dbe::DBSELECTAREA(bzArea);
    dbe::ordSetFocus(1);
    if (!dbe::DBSEEK(xb::Value(nr), false)) return s;
    s.found = true;
    s.name = xb::rtrim(textField("BEZ"));
    s.info1 = textField("INFO1");
    s.info2 = textField("INFO2");
    s.type = dbe::FIELDPOS("BTYP") > 0 ? dbe::fieldGet("BTYP").num() : 0;
    return s;
}

// The subject on which the subject area stands.
SubjectSeen currentSubject(int bzArea) {
    SubjectSeen s;
    dbe::DBSELECTAREA(bzArea);
    if (dbe::Eof()) return s;
    s.found = true;
    s.nr = dbe::fieldGet("NR").num();
    s.name = xb::rtrim(textField("BEZ"));
    s.info1 = textField("INFO1");
    s.info2 = textField("INFO2");
    s.type = dbe::FIELDPOS("BTYP") > 0 ? dbe::fieldGet("BTYP").num() : 0;
    return s;
}

std::string subjectText(const SubjectSeen& s) {
    return xb::alltrim(s.name) + ", " + INFOSTR(s.info1, s.info2);
}

// A first change away from a productive subject without an actual start
// stamps the workstation's date; the area stands on the subject.
void stampActualStart(int bzArea) {
    dbe::DBSELECTAREA(bzArea);
    if (dbe::FIELDPOS("WERT") <= 0 || dbe::FIELDPOS("PSTARTI") <= 0) return;
    if (!dbe::fieldGet("WERT").logical()) return;
    const xb::Value start = dbe::fieldGet("PSTARTI");
    if (start.isDate() && !start.date().empty()) return;
    if (REC_LOCK(5)) {
        dbe::fieldPut("PSTARTI", xb::Value(xb::clock().today()));
        DBCU();
    }
}

void noEntryLogged(const char* name) {
    LOG2TXT(std::string("EZBUCHEN: ") + name + " is not available, nothing written");
}

// The entry of that name when a feature folder put it in place.
bool entryThere(const char* name) { return app::hasEntry(name) && !app::isDefaultEntry(name); }

// The booking split of the booking just closed (the booking area stands on
// it), with its info text related when it has one.
void splitClosedBooking(int udArea, int zeArea, int bzArea) {
    int infoArea = 0;
    dbe::DBSELECTAREA(zeArea);
    if (ZBUMITBI()) {
        std::string text;
        if (BI_LOAD(text, xb::Value(udArea), xb::Value(zeArea), infoArea)) {
            dbe::DBSELECTAREA(zeArea);
            dbe::DBSETRELATION(infoArea, xb::compile(kBiRelationKey), kBiRelationKey);
        } else {
            infoArea = 0;
        }
    }
    dbe::DBSELECTAREA(zeArea);
    ZBuTeilen(gui::SetAppWindow(), nullptr, xb::Value(true), xb::Value(zeArea), xb::Value(bzArea),
              xb::Value(udArea), infoArea);
    if (infoArea > 0) {
        dbe::DBSELECTAREA(zeArea);
        dbe::DBCLEARRELATION();
        BI_USE(false, {.nArea = infoArea});
    }
    dbe::DBSELECTAREA(zeArea);
}

// The day total of the user's bookings of the date, from the day-line
// builder; empty when it is not there.
std::string dayTotal(int zeArea, int bzArea, xb::Date date) {
    if (!entryThere("TGDBER")) {
        noEntryLogged("TGDBER");
        return {};
    }
    app::EntryCall call;
    call.args = {xb::Value(userKZ), xb::Value(DCOD(date)), xb::Value::array(), xb::Value(std::string()),
                 xb::Value(std::string()), xb::Value(std::string()), xb::Value(std::string()), xb::Value(zeArea),
                 xb::Value(bzArea), xb::Value(0)};
    const int before = dbe::SELECT();
    app::callEntry("TGDBER", call);
    if (before > 0) dbe::DBSELECTAREA(before);
    return call.args.size() > 5 && call.args[5].isText() ? call.args[5].str() : std::string();
}

void outputs(xb::Date date, const std::string& time, int type, int udArea, int bzArea) {
    if (!xb::alltrim(Ti_EZPV).empty()) {
        if (entryThere("EZP"))
            app::callEntry("EZP", {xb::Value(date), xb::Value(time), xb::Value(type), xb::Value(Ti_EZPV),
                                   xb::Value(udArea), xb::Value(bzArea), Ti_EZPE});
        else
            noEntryLogged("EZP");
    }
    if (Ti_EZX) {
        if (entryThere("EZBX"))
            app::callEntry("EZBX", {xb::Value(date), xb::Value(time), xb::Value(type)});
        else
            noEntryLogged("EZBX");
    }
}

// The logged-in employee's booking lock, held by every writer of his
// bookings from its test of them until its booking is committed; null, with
// the box that says nothing was booked, when another workstation holds it
// longer than the retries wait.
std::unique_ptr<EmployeeBookingLock> lockEmployee(int udArea, int zeArea, gui::XbpWindow* owner) {
    const int64_t userRec = users::USELID(udArea, c_UsrID) ? dbe::workspace().area(udArea).recNo() : 0;
    std::unique_ptr<EmployeeBookingLock> held;
    if (userRec > 0) held = std::make_unique<EmployeeBookingLock>(xb::Value(udArea));
    dbe::DBSELECTAREA(zeArea);
    if (held && held->held()) return held;
    OK(llr("IC_ABBRUCH"), llr("ARRIVLOCK_I"), xb::Value(1), owner);
    return nullptr;
}

// A closed booking of the day in which start lies: begun at or before it and
// ending after it. A booking from start on would overlap it.
bool startInsideBooking(int zeArea, const std::string& dayKey, const std::string& start) {
    const std::optional<std::string> code = ZCOD(start);
    if (!code) return false;
    dbe::DBSELECTAREA(zeArea);
    const int64_t rec = dbe::RECNO();
    const int order = dbe::ordSetFocus();
    dbe::ordSetFocus(1);
    // Index order 1 runs backwards in time: a soft seek stops on the latest
    // booking of the day that began at or before start.
    dbe::DBSEEK(xb::Value(dayKey + *code), true);
    bool inside = false;
    if (!dbe::Eof() && ZBUUDTCODAN() == dayKey && !dbe::Deleted()) {
        const std::string end = ZBuEZCodAn();
        inside = end.find_first_not_of(' ') != std::string::npos && end > *code;
    }
    dbe::ordSetFocus(order);
    dbe::DBGOTO(rec);
    return inside;
}

// Closes the booking at recno at end under the employee's booking lock;
// false when a lock could not be had (the lock's refusal has said so).
bool closeAt(int udArea, int zeArea, int64_t recno, const std::string& end) {
    const auto held = lockEmployee(udArea, zeArea, gui::SetAppWindow());
    if (!held) return false;
    dbe::DBSELECTAREA(zeArea);
    dbe::DBGOTO(recno);
    return ENDZSET(end);
}

}  // namespace

std::string KMINAUFRND(std::string_view time) {
    const std::string t(time);
    if (t.size() < 8 || t.substr(6, 2) == "00") return t.substr(0, 5);
    int h = std::atoi(t.substr(0, 2).c_str());
    int m = std::atoi(t.substr(3, 2).c_str()) + 1;
    if (m >= 60) {
        if (h == 23) {
            m = 59;
        } else {
            ++h;
            m = 0;
        }
    }
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", h, m);
    return buf;
}

bool EZBUCHEN(int nMode, int nState, double nSek, const xb::Value& p4, const xb::Value& p5, const xb::Value& p6,
              const std::string& cKey) {
    (void)p4;
    (void)p5;
    (void)p6;
    (void)cKey;
    // 1.
    const int udArea = dbe::SELECT("UD");
    const int zeArea = dbe::SELECT("ZE");
    const int bzArea = dbe::SELECT("BZ");
    if (udArea <= 0 || zeArea <= 0 || bzArea <= 0) return false;
    dbe::DBSELECTAREA(zeArea);
    int64_t openRec = dbe::RECNO();  // the booking SUOFFZE judged

    // 2., 3. Date and time from one reading.
    if (!oDZ) oDZ = std::make_unique<DatumZeit>();
    oDZ->aktDtZ();
    const xb::Date date = oDZ->datum;
    const std::string time = xz_KSekRnd && nMode == 1 ? KMINAUFRND(oDZ->zeit) : oDZ->zeit.substr(0, 5);

    // 4., 5.
    if (!users::USELID(udArea, c_UsrID)) return false;
    dbe::DBSELECTAREA(udArea);
    const std::string note = textField("ABWINFO");
    const bool duty = dbe::FIELDPOS("F") > 0 && dbe::fieldGet("F").logical();
    dbe::DBSELECTAREA(zeArea);
    gui::XbpWindow* appWin = gui::SetAppWindow();

    // 6. A night shift carried over midnight.
    std::string yStart;
    std::string yPart = "0:00";
    bool split = false;
    if (nState == 2) {
        auto held = lockEmployee(udArea, zeArea, appWin);
        if (!held) return false;
        dbe::DBGOTO(openRec);
        const std::string subjCode = ZBUBEZCODAN();
        yStart = ZBUANFZ();
        if (!ENDZSET("24:00")) {
            // Without the close a continuation would leave two open bookings.
            OK(llr("IC_ERROR"), llr("STECHU1DT_I"), xb::Value(1), appWin);
            return false;
        }
        yPart = ZEITas("24:00", "-", yStart);
        const double rate = STDSATZ(xb::Value(udArea), date);
        dbe::DBSELECTAREA(zeArea);
        if (!ERZEUGZE(rate)) return false;  // it has warned
        TimeBookingParts p;
        p.user = xb::Value(userKZ);
        p.date = xb::Value(date);
        p.start = xb::Value("00:00");
        p.end = xb::Value("  ");
        p.subject = xb::Value(subjCode);
        ZE_WRREC(true, p);
        DBCU();
        openRec = dbe::RECNO();
        held.reset();
        dbe::DBSELECTAREA(udArea);
        if (REC_LOCK(5)) {
            dbe::fieldPut("LTE", xb::Value(date));
            DBCU();
        }
        dbe::DBSELECTAREA(zeArea);
        nState = 1;
        split = true;
    }

    bool lContinue = false;
    bool hadOpen = false;
    int64_t closedRec = 0;  // the booking this call closed
    std::string openStart, total;
    SubjectSeen oldSubj, newSubj;

    auto readOpen = [&] {
        dbe::DBSELECTAREA(zeArea);
        dbe::DBGOTO(openRec);
        const std::string start = ZBUANFZ();
        const std::string openDur = ZEITas(time, "-", start);
        total = xb::padl(ZEITas(yPart, "+", openDur), 5);
        openStart = split ? yStart : start;
        oldSubj = seekSubject(bzArea, ZBUBEZNR());
        if (!oldSubj.found) OK("", llr("STECHU2DT_I"), xb::Value(1), appWin);
    };
    auto dutyDialogs = [&](bool closed) {
        // closed: the booking was closed already (a leave).
        if (!duty || oldSubj.type <= 0) return true;
        if (oldSubj.type < 3) {
            if (!closed) {
                if (!closeAt(udArea, zeArea, openRec, time)) return false;
                closedRec = openRec;
                nState = -1;
            }
            dbe::DBGOTO(closedRec);
            splitClosedBooking(udArea, zeArea, bzArea);
            nSek = 0;
        } else if (oldSubj.type == 3) {
            dbe::DBSELECTAREA(zeArea);
            dbe::DBGOTO(openRec);
            BuInfo1g(appWin, openStart, time, subjectText(oldSubj), total, xb::Value(udArea), xb::Value(zeArea));
        }
        dbe::DBSELECTAREA(zeArea);
        return true;
    };

    if (nMode == 1) {
        // 7.1
        if (nState == 1) {
            hadOpen = true;
            readOpen();
            if (oldSubj.found) stampActualStart(bzArea);
            dbe::DBSELECTAREA(zeArea);
            if (!dutyDialogs(false)) return false;
        }
        // 7.2
        bool suggest = false, infoNow = false;
        users::USELID(udArea, c_UsrID);
        // The dialog reads the subject history from the area selected.
        dbe::DBSELECTAREA(zeArea);
        const int result = KOMMT(appWin, hadOpen, hadOpen ? openStart : std::string(),
                                 hadOpen ? oldSubj.name : std::string(), hadOpen ? total : std::string(), time,
                                 suggest, infoNow);
        lContinue = result > 0;
        // 7.3
        if (lContinue) {
            newSubj = currentSubject(bzArea);
            // From the test of the day's bookings until the new one is
            // committed, no other workstation books for this employee.
            auto held = lockEmployee(udArea, zeArea, appWin);
            if (!held) return false;
            if (result == kKommtBook && startInsideBooking(zeArea, userKZ + DCOD(date), time)) {
                held.reset();
                Fehler(appWin, llr("BUTITL"), llr("ARRIVOVER_I"));
                dbe::DBSELECTAREA(zeArea);
                return false;
            }
            dbe::DBSELECTAREA(zeArea);
            if (nState == 1) {
                if (!closeAt(udArea, zeArea, openRec, time)) return false;
                closedRec = openRec;
                nState = -1;
            }
            // A booking closed in this call in the minute it began holds no time.
            if (closedRec > 0) {
                dbe::DBSELECTAREA(zeArea);
                dbe::DBGOTO(closedRec);
                if (!dbe::Eof() && NULLZBU() && REC_LOCK(5)) {
                    dbe::DBDELETE();
                    DBCU();
                }
            }
            if (result == kKommtBook) {
                const double rate = STDSATZ(xb::Value(udArea), date);
                dbe::DBSELECTAREA(zeArea);
                if (!ERZEUGZE(rate)) return false;  // it has warned
                TimeBookingParts p;
                p.user = xb::Value(userKZ);
                p.date = xb::Value(date);
                p.start = xb::Value(time);
                p.end = xb::Value("  ");
                p.subject = xb::Value(newSubj.nr);
                ZE_WRREC(true, p);
                const int64_t newRec = dbe::RECNO();
                // Committed before the lock on his record goes.
                DBCU();
                held.reset();
                dbe::DBSELECTAREA(udArea);
                if (REC_LOCK(5)) {
                    dbe::fieldPut("LTE", xb::Value(date));
                    if (suggest) dbe::fieldPut("NR", xb::Value(newSubj.nr));
                    DBCU();
                }
                dbe::DBSELECTAREA(zeArea);
                if (infoNow) {
                    dbe::DBGOTO(newRec);
                    BuInfo1g(appWin, time, "", subjectText(newSubj), "", xb::Value(udArea), xb::Value(zeArea));
                }
            }
        }
    } else {
        // 8.
        lContinue = nState == 1;
        if (lContinue) {
            readOpen();
            if (!closeAt(udArea, zeArea, openRec, time)) return false;
            closedRec = openRec;
            dutyDialogs(true);
            if (nSek > 0) {
                const std::string day = dayTotal(zeArea, bzArea, date);
                users::USELID(udArea, c_UsrID);
                const std::string name = users::UsrName(udArea, 2);
                GEHT(appWin, nSek, name, openStart, time, oldSubj.name, total, day, note);
            }
        } else {
            OK(llr("IC_ERROR"), llr("STECHU5DT_I") + HKEXT(llr("ZE01MP01_I")) + "'!", xb::Value(0), appWin);
        }
    }

    // 9.
    if (lContinue) {
        users::USELID(udArea, c_UsrID);
        const SubjectSeen& at = nMode == 1 ? newSubj : oldSubj;
        if (at.found) seekSubject(bzArea, at.nr);
        outputs(date, time, nMode == 2 ? kEventLeave : hadOpen ? kEventChange : kEventArrival, udArea, bzArea);
    }
    dbe::DBSELECTAREA(zeArea);
    return lContinue;
}

}  // namespace pyx

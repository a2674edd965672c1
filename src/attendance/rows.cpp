/*
 * Builds the attendance list as text rows with fixed columns, taking an employee's status from the
 * day's time bookings or, where there are none, from the appointments. anwRows opens four areas of
 * its own through ANL_USE, walks the employees, closes the areas and restores the caller's
 * selected area, also on failure. The subject numbers are returned beside the rows and kept in a
 * static map under the row text, which lastSubjectOf reads until the next build. rowPart and
 * narrowRows work on finished rows, so column positions must agree with the widths set in anwRows.
 */
#include "attendance/rows.h"

#include <map>

#include "app/otherdata.h"
#include "app/permissions.h"
#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/names.h"
#include "records/pack.h"
#include "records/tebook.h"
#include "records/zebook.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

namespace pyx::attendance {

namespace {

using xb::Value;

// Row text to subject number for the last successful build; a failed build empties it.
std::map<std::string, double>& lastBuilt() {
    static std::map<std::string, double> m;
    return m;
}

// Cuts as well as pads, so the columns behind keep their place however long the text is.
std::string padCut(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

std::string rtrimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Today and the time of day from one reading: a read that straddles
// midnight is taken again.
void now(xb::Date& day, std::string& hhmm) {
    xb::Clock& c = xb::clock();
    double s1 = c.secondsSinceMidnight();
    day = c.today();
    const double s2 = c.secondsSinceMidnight();
    // A smaller second reading means midnight passed in between, and the date could belong to
    // either side. With 86399 and then 0 the day is read again and the time becomes 00:00.
    if (s2 < s1) {
        day = c.today();
        s1 = s2;
    }
    // Whole minutes, seconds dropped: 45296 s gives 754 minutes, which is 12:34.
    const int m = int(s1) / 60;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", (m / 60) % 24, m % 60);
    hhmm = buf;
}

struct Subject {
    std::string name, info;
    bool absence = false;
};

// An unknown number returns an empty Subject; anwRows recognises this by the empty name.
Subject subjectOf(int bz, double nr) {
    Subject s;
    // The first order finds the subject by its number; the area keeps the
    // order it had.
    dbe::WorkArea& a = dbe::workspace().area(bz);
    const int former = a.ordSetFocus(1);
    const bool found = a.seek(Value(nr), false);
    a.ordSetFocus(former);
    if (!found) return s;
    s.name = xb::alltrim(a.get("BEZ").str());
    s.absence = !a.get("WERT").logical() && a.get("LASB").num() > 0;
    s.info = INFOSTR(a.get("INFO1").str(), a.get("INFO2").str());
    return s;
}

OpenArgs firstIndex(int* area, const char* alias) {
    OpenArgs a;
    a.cSelect = "1";
    a.nArea = area;
    // Areas of their own beside the main window's tables of the same names.
    a.cAlias = std::string(alias);
    return a;
}

OpenArgs periodIndex(int* area, const char* alias) {
    OpenArgs a = firstIndex(area, alias);
    if (!PeriName.empty()) a.cBase = PeriName;
    return a;
}

}  // namespace

// Positions count from 1 and a negative length means the rest: position 3, length 1 of "ABCD" is
// "C". A position outside the row gives an empty text instead of an exception.
std::string rowPart(const std::string& row, int pos, int len) {
    if (pos < 1 || size_t(pos) > row.size()) return {};
    return len < 0 ? row.substr(size_t(pos - 1)) : row.substr(size_t(pos - 1), size_t(len));
}

// Apart from "A", which needs only the first character, the status must match in full, so callers
// pass just the three-character mark. A bare "-" (nothing booked) falls through to 44.
int AnwStat(const std::string& status) {
    if (!status.empty() && status[0] == 'A') return 41;
    if (status == "-->") return 43;
    if (status == "- :") return 42;
    return 44;
}

// All four areas or none. Closing skips areas that are 0 or no longer have an alias and sets the
// numbers to 0, so it may be called twice or after a partial opening.
bool ANL_USE(bool lOpen, int& ud, int& bz, int& ze, int& se) {
    if (!lOpen) {
        if (ud > 0 && !dbe::ALIAS(ud).empty()) UD_USE(false, {.nArea = ud});
        if (bz > 0 && !dbe::ALIAS(bz).empty()) BZ_USE(false, {.nArea = bz});
        if (ze > 0 && !dbe::ALIAS(ze).empty()) ZE_USE(false, {.nArea = ze});
        if (se > 0 && !dbe::ALIAS(se).empty()) SE_USE(false, {.nArea = se});
        ud = bz = ze = se = 0;
        return true;
    }
    ud = bz = ze = se = 0;
    auto open = [](auto fn, OpenArgs a) {
        return xb::guarded([&] { return fn(true, a); }, [](const xb::XbError&) { return -2; });
    };
    int a = 0;
    bool ok = open(UD_USE, firstIndex(&a, "ANL_UD")) > 0;
    // Each step first stores the area just opened, then tries the next table. If SE fails, ud and
    // bz are set while ze and se are still 0, and the closing call below releases just those two.
    if (ok) ud = a, a = 0, ok = open(BZ_USE, periodIndex(&a, "ANL_BZ")) > 0;
    if (ok) bz = a, a = 0, ok = open(SE_USE, periodIndex(&a, "ANL_SE")) > 0;
    if (ok) se = a, a = 0, ok = open(ZE_USE, periodIndex(&a, "ANL_ZE")) > 0;
    if (ok) {
        ze = a;
        return true;
    }
    ANL_USE(false, ud, bz, ze, se);
    return false;
}

AttendanceRows anwRows(xb::Date day, const xb::Value& rightsOverride) {
    AttendanceRows out;
    out.rows = Value::array();
    const int selected = dbe::SELECT();
    const bool all = rightsOverride.isLogical() ? rightsOverride.logical() : app::zErlaubt(21, 2, Value(false));
    int ud = 0, bz = 0, ze = 0, se = 0;
    // The caller gets a single "!" row with subject 0, keeping rows and subjects equal in length.
    auto failed = [&] {
        out.rows = Value::array({Value("!")});
        out.subjects = {0};
        out.failed = true;
        lastBuilt().clear();
        dbe::DBSELECTAREA(selected);
        return out;
    };
    if (!ANL_USE(true, ud, bz, ze, se)) return failed();

    xb::Date today;
    std::string nowTime;
    now(today, nowTime);
    // An ended booking is compared with the present time only for today's list. For another day
    // the limit is 00:00, so a booking with a later end still counts as present.
    const std::string refCode = ZCOD(day == today ? nowTime : std::string("00:00")).value_or("");
    const std::string standard = upper(llr("STDDBETRFI_I"));
    const std::string notPresent = llr("ANLINIMEFI_I");
    const double me = app::variableNumber("c_UsrNr", -1);
    const std::string dayCode = DCOD(day);
    // The superior chain is walked by user number: the program's user table
    // has that index, this opening only the id index.
    const int bossArea = dbe::SELECT("UD") > 0 ? 0 : ud;

    std::map<std::string, double> kept;
    xb::Array& rows = *out.rows.arr();
    const bool ok = xb::guarded(
        [&] {
            dbe::WorkArea& u = dbe::workspace().area(ud);
            dbe::DBSELECTAREA(ud);
            dbe::ordSetFocus(1);
            dbe::DBGOTOP();
            if (!dbe::Eof()) dbe::DBSKIP();  // the system record
            while (!dbe::Eof()) {
                const double nr = u.get("B").num();
                // Passed over are records without E, those with UDK set and, without the right to
                // see all, employees for whom ISTBOSS denies that the user is a superior.
                if (!u.get("E").logical() || u.get("UDK").logical() || (!all && !app::ISTBOSS(me, nr, false, bossArea))) {
                    dbe::DBSELECTAREA(ud);
                    dbe::DBSKIP();
                    continue;
                }
                const std::string key = UCod(nr) + dayCode;
                // The head is 4 + 1 + 25 + 1 = 31 characters, so the status starts at position 32.
                // Code that cuts rows with kStatusPos relies on these widths.
                std::string row = padCut(u.get("ID").str(), 4) + " " +
                                  padCut(xb::alltrim(u.get("NAME").str()) + " " + xb::alltrim(u.get("VORNAME").str()), 25) +
                                  " ";
                std::string status;
                double subjectNr = 0;
                dbe::DBSELECTAREA(ze);
                // Soft seek is switched off so that only an exact employee and day key counts as
                // found, and then set back for other code.
                const bool soft = dbe::SETSOFTSEEK(false);
                const bool found = dbe::DBSEEK(Value(key));
                dbe::SETSOFTSEEK(soft);
                if (found) {
                    // Start, end and subject come from the first record found; the loop then runs
                    // through the day's other records, leaving the last one's start in first.
                    // Found at 13:00 and ending at 07:00, the row shows "07:00..13:00 - ".
                    const std::string start = ZBuAnfZAn();
                    const std::string endCode = ZBuEZCodAn();
                    subjectNr = ZBUBEZNR();
                    std::string first = start;
                    while (!dbe::Eof() && ZBUUDTCODAN() == key) {
                        first = ZBuAnfZAn();
                        dbe::DBSKIP();
                    }
                    const Subject s = subjectOf(bz, subjectNr);
                    const bool open = xb::alltrim(endCode).empty();
                    // A blank end means the booking is still running. An end equal to the
                    // reference time already counts as gone.
                    const bool present = open || endCode > refCode;
                    const std::string times =
                        (first != start ? first + ".." : std::string()) + start + " - " + (open ? std::string("...") : ZDEC(endCode)) + " ";
                    // The order matters: an absence that has ended shows as not present, and the
                    // standard subject is tested only after absences.
                    if (!present)
                        status = "- : " + times + notPresent;
                    else if (s.absence)
                        status = "--> " + times + s.name;
                    else if (upper(s.name).compare(0, standard.size(), standard) == 0)
                        status = "A . " + times;
                    else
                        status = "A : " + times + s.name + (xb::alltrim(s.info).empty() ? std::string() : ", " + s.info);
                } else {
                    status = "-";
                    dbe::DBSELECTAREA(se);
                    dbe::DBSEEK(Value(key), true);
                    // The soft seek can stop at another employee's record or at an appointment
                    // that starts later, so both are ruled out here. An appointment leaves
                    // subjectNr at 0.
                    if (!dbe::Eof() && dbe::fieldGet("A").str().substr(0, 3) == UCod(nr) && TBuAnfDt() <= day) {
                        const xb::Date from = TBuAnfDt(), to = TBuEndDt();
                        const Subject s = subjectOf(bz, TBUBEZNR());
                        if (!s.name.empty())
                            status = "--> " + s.name + " [ " + xb::dtoc(from) + " - " + xb::dtoc(to) + " ]";
                    }
                }
                row += padCut(status, kStatusLen);
                const std::string note = xb::alltrim(u.get("ABWINFO").str());
                const Value until = u.get("ABWIBIS");
                // The note is valid through its last day, measured against today and not the
                // listed day; without an end date it stays.
                if (!note.empty() && (!until.isDate() || until.date().empty() || !(until.date() < today))) row += note;
                row = rtrimmed(row);
                // Stored under the trimmed text, exactly as the row is returned. Two identical
                // rows share one entry, the later number winning; out.subjects keeps both by
                // position.
                kept[row] = subjectNr;
                rows.push_back(Value(row));
                out.subjects.push_back(subjectNr);
                dbe::DBSELECTAREA(ud);
                dbe::DBSKIP();
            }
            return true;
        },
        [](const xb::XbError&) { return false; });
    // Runs after success and after an error alike, so no area stays open.
    ANL_USE(false, ud, bz, ze, se);
    if (!ok) return failed();
    lastBuilt() = std::move(kept);
    dbe::DBSELECTAREA(selected);
    return out;
}

xb::Value ErzAnwLi(xb::Date day, const xb::Value& rightsOverride) { return anwRows(day, rightsOverride).rows; }

// The text must match the built row exactly; an unknown row gives 0.
double lastSubjectOf(const std::string& row) {
    const auto& m = lastBuilt();
    auto it = m.find(row);
    return it == m.end() ? 0 : it->second;
}

// The rows are replaced only when at least one passes, so false leaves them untouched, also for an
// empty list. True does not mean that a row was dropped.
bool narrowRows(xb::Array& rows, const std::function<bool(const std::string&)>& keep) {
    xb::Array kept;
    for (const Value& row : rows)
        if (keep(row.isText() ? row.str() : std::string())) kept.push_back(row);
    if (kept.empty()) return false;
    rows = std::move(kept);
    return true;
}

}  // namespace pyx::attendance

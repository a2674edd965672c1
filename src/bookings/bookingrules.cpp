/*
 * Decides whether a time booking as typed may be saved, and writes an employee's first, empty one.
 * The checks on times and on the future work on "hh:mm" texts alone; those on overlap and subject
 * look in the tables and leave the selected area as it was. An empty optional means the check
 * passed. ANFENDZOK holds the overlap logic, and bookingOverlapRefusal turns its answer into a
 * refusal.
 */
#include "bookings/bookingrules.h"

#include <cstdio>

#include "common/texts.h"
#include "common/timecalc.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "tables/access.h"
#include "tables/globals.h"

namespace pyx {

namespace {

int areaNo(const xb::Value& v) { return records::workAreaOf(v).number(); }

// Same employee and day as the key (user and date code, 7 characters).
bool sameDay(const std::string& cKey) { return !dbe::Eof() && ZBUUDTCODAN() == cKey; }

// Soft seek is on while the object lives, so an early return ends it too. Afterwards it is off,
// whatever it was before.
class SoftSeek {
public:
    SoftSeek() { dbe::SETSOFTSEEK(true); }
    ~SoftSeek() { dbe::SETSOFTSEEK(false); }
};

}  // namespace

std::string bookingTimeText(const std::string& t) { return GTZEIT(t) ? xb::alltrim(t) : t; }

std::optional<BookingRefusal> bookingTimesRefusal(const std::string& start, const std::string& end) {
    // Without a start there is nothing to place the booking by.
    if (!GTZEIT(start)) return BookingRefusal{BookingCheck::startTime, "", BookingField::start};
    // Compared as text, which is clock order while hours have two digits: "09:30" lies before
    // "10:15". An end equal to the start passes.
    if (GTZEIT(end) && start > end)
        return BookingRefusal{BookingCheck::endBeforeStart, textKey("BUENDZZKL"), BookingField::end};
    return std::nullopt;
}

// The order runs from late to early, so a soft seek without a hit stops on the latest booking that
// starts before cStart, and one skip back reaches the next later one. With 08:00-10:00 and
// 12:00-13:00 booked, 10:00-12:00 passes both tests, as touching times do not overlap; 09:30-12:00
// fails on the first.
bool ANFENDZOK(const std::string& cKey, const std::string& cStart, const std::string& cEnd, bool lNeu) {
    const int64_t nRec = dbe::RECNO();
    bool ok = false;
    {
        SoftSeek soft;
        const std::optional<std::string> startCode = ZCOD(cStart);
        if (!startCode) return false;
        const bool changing = !lNeu;
        auto isChanged = [&] { return changing && !dbe::Eof() && dbe::RECNO() == nRec; };
        if (!dbe::DBSEEK(xb::Value(cKey + *startCode))) {
            // Stopped on the previous booking, another day or employee, or the end.
            if (sameDay(cKey)) {
                if (isChanged()) {
                    // The booking being changed must not count against itself: the one before it
                    // in time is tested instead, and the skip back makes it current again for the
                    // search of the later neighbour.
                    dbe::DBSKIP(1);
                    ok = sameDay(cKey) ? !(cStart < ZBuEndZAn()) : true;
                    dbe::DBSKIP(-1);
                } else {
                    ok = !(cStart < ZBuEndZAn());
                }
            } else {
                ok = true;
            }
            if (ok) {
                dbe::DBSKIP(-1);  // the next booking
                if (!dbe::Bof() && isChanged()) dbe::DBSKIP(-1);
                if (!dbe::Bof() && sameDay(cKey)) ok = !(cEnd > ZBuAnfZAn());
            }
        } else {
            // A booking already starts at this very time, which is allowed only for the one being
            // changed. Its start stays, so the later neighbour matters only when the end moves
            // out.
            ok = isChanged();
            if (ok && cEnd > ZBuEndZAn()) {
                dbe::DBSKIP(-1);
                if (!dbe::Bof() && sameDay(cKey)) ok = !(cEnd > ZBuAnfZAn());
            }
        }
    }
    dbe::DBGOTO(nRec);
    return ok;
}

std::optional<BookingRefusal> bookingOverlapRefusal(const std::string& cKey, const std::string& start,
                                                    const std::string& end, bool lNeu) {
    if (ANFENDZOK(cKey, start, end, lNeu)) return std::nullopt;
    return BookingRefusal{BookingCheck::overlap, textKey("BUUEBERSCH_I"), BookingField::start};
}

std::optional<BookingRefusal> bookingFutureRefusal(xb::Date day, const std::string& start, const std::string& end,
                                                   xb::Date today, const std::string& now) {
    // A blank end sorts before any digit and so does not count as future. At 14:05 an end of 14:05
    // passes and 14:06 is refused.
    const bool future = day > today || (day == today && (start > now || end > now));
    if (!future) return std::nullopt;
    return BookingRefusal{BookingCheck::future, textKey("NIVORAUS_I"), BookingField::date};
}

std::string bookingNow() {
    const int secs = int(xb::clock().secondsSinceMidnight());
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", (secs / 3600) % 24, (secs / 60) % 60);
    return buf;
}

double bookingKeptSubject(const std::string& text, const xb::Value& BZ_) {
    const double nr = ZBUBEZNR();
    const std::string typed = xb::upper(xb::alltrim(text));
    const int bz = areaNo(BZ_);
    if (nr <= 0 || typed.empty() || bz <= 0) return 0;
    const int prev = dbe::SELECT();
    dbe::DBSELECTAREA(bz);
    const int order = dbe::ordSetFocus(1);
    const int64_t rec = dbe::RECNO();
    const bool same = dbe::DBSEEK(xb::Value(nr), false) && xb::upper(xb::alltrim(dbe::fieldGet("BEZ").str())) == typed;
    dbe::ordSetFocus(order);
    dbe::DBGOTO(rec);
    dbe::DBSELECTAREA(prev);
    return same ? nr : 0;
}

std::optional<BookingRefusal> bookingSubjectRefusal(const std::string& text, const xb::Value& BZ_, double& nr,
                                                    const SubjectBookable& bookable) {
    nr = 0;
    const std::string typed = xb::upper(xb::alltrim(text));
    if (typed.empty()) return std::nullopt;
    const int prev = dbe::SELECT();
    const int bz = areaNo(BZ_);
    dbe::DBSELECTAREA(bz);
    const int order = dbe::ordSetFocus(2);
    const int64_t rec = dbe::RECNO();
    auto nameHere = [] { return xb::upper(xb::alltrim(dbe::fieldGet("BEZ").str())); };
    // A seek may stop on a name that merely begins with the typed one, so the whole name is
    // compared.
    bool found = dbe::DBSEEK(xb::Value(typed), false) && nameHere() == typed;
    bool unique = false, mayBook = false;
    double number = 0;
    if (found) {
        number = dbe::fieldGet("NR").num();
        const int64_t hit = dbe::RECNO();
        mayBook = bookable(bz);
        // In name order equal names are neighbours, so one skip shows whether a second subject has
        // this name.
        dbe::DBSKIP(1);
        unique = dbe::Eof() || nameHere() != typed;
        dbe::DBGOTO(hit);
    }
    dbe::ordSetFocus(order);
    // Only a subject that passes leaves the subject area on its record; a refusal goes back to the
    // former one.
    if (!(found && unique && mayBook)) dbe::DBGOTO(rec);
    dbe::DBSELECTAREA(prev);
    // Two subjects of one name are no choice either: the text names none.
    if (!found || !unique)
        return BookingRefusal{BookingCheck::subjectUnknown, textKey("BZBETREFFN_I"), BookingField::subject};
    if (!mayBook) return BookingRefusal{BookingCheck::subjectLocked, textKey("IC_KEINZUGRIFF"), BookingField::subject};
    nr = number;
    return std::nullopt;
}

xb::Date firstBookingDay() { return AktPeri ? xb::clock().today() : PeriEDat; }

bool createFirstBooking(const std::string& cUKz, int UD_, xb::Date day) {
    if (!ERZEUGZE(STDSATZ(xb::Value(UD_), day))) return false;
    // Two blanks stand where a saved booking has its start code.
    dbe::fieldPut("A", xb::Value(cUKz + DCOD(day) + "  "));
    DBCU();
    return true;
}

}  // namespace pyx

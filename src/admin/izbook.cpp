#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// The terminal import's booking stage: one staged row into the bookings.
#include "admin/izbook.h"

#include "platform/dbe/dbe.h"
#include "platform/xbase/rtl.h"
#include "records/openbook.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "tables/access.h"

namespace pyx::admin::iz {

using xb::Value;

namespace {

// substr of the xBase kind: 1-based, cut at the end of the text.
std::string sub(const std::string& s, size_t from1, size_t len) {
    if (from1 == 0 || from1 > s.size()) return {};
    return s.substr(from1 - 1, len);
}

// A new booking in the current area (ZE), written and committed. Refused:
// another program kept the table from appends for the whole wait (an
// unattended run asks nobody).
enum class Appended { Done, Refused, Failed };
Appended append(bool unattended, double rate, const TimeBookingParts& parts) {
    if (unattended) {
        if (!ADD_REC(10)) return Appended::Refused;
        if (rate > 0) dbe::fieldPut("D", Value(CODSSATZ(rate)));
    } else if (!ERZEUGZE(rate)) {
        return Appended::Failed;
    }
    if (!ZE_WRREC(true, parts)) {
        dbe::DBDELETE();
        DBCU();
        return Appended::Failed;
    }
    DBCU();
    return Appended::Done;
}

// Closes the current booking at end; an unattended run waits on no
// question. Locked: another workstation holds the booking.
enum class Closed { Done, Locked, Failed };
Closed close(bool unattended, const std::string& end) {
    if (!unattended) return ENDZSET(end) ? Closed::Done : Closed::Failed;
    if (!REC_LOCK(5)) return Closed::Locked;
    const int64_t rec = dbe::RECNO();
    const bool ok = ZE_WRREC(true, {.end = Value(end)});
    dbe::DBCOMMIT();
    dbe::workspace().area().unlock(rec);
    return ok ? Closed::Done : Closed::Failed;
}

// The bookings the row makes (area ZE, order 1), the employee's lock held.
// Kept when a booking it must close is held by another workstation, or its
// first write is an append another program keeps off: nothing of the row is
// written then.
enum class Booking { Done, Kept, AppendRefused };
Booking book(const BookRules& rules, const StagedLine& row, double rate, const Booked& what, bool isGo,
             TerminalImportCounts& c) {
    const int satzArt = rules.satzArt;
    const int b = row.user;
    const xb::Date day = row.day;
    const std::string& time = row.start;
    const double nr = row.subject;
    const std::string user = UCod(b), date = DCOD(day);
    std::string kind = xb::alltrim(row.endOrKind);
    bool locked = false, refused = false, wrote = false;
    auto closeAt = [&](const std::string& end) {
        const Closed r = close(rules.unattended, end);
        if (r == Closed::Locked) locked = true;
        if (r == Closed::Failed) ++c.writeFaults;
        wrote = wrote || r == Closed::Done;
        return r == Closed::Done;
    };
    // A refused append after a write of the row is a fault: the row is half booked.
    auto add = [&](const TimeBookingParts& p) {
        const Appended a = append(rules.unattended, rate, p);
        if (a == Appended::Refused && !wrote)
            refused = true;
        else if (a != Appended::Done)
            ++c.writeFaults;
        wrote = wrote || a == Appended::Done;
        return a == Appended::Done;
    };
    auto result = [&] { return locked ? Booking::Kept : refused ? Booking::AppendRefused : Booking::Done; };
    auto opening = [&](const Value& start, const Value& subject) {
        return TimeBookingParts{.user = Value(double(b)), .date = Value(day), .start = start, .subject = subject};
    };
    if ((satzArt >= 1 && satzArt <= 3) && bookedAlready(user + date, what)) {
        ++c.alreadyBooked;
    } else if (satzArt == 1) {
        TimeBookingParts p = opening(Value(time), Value(nr));
        p.end = Value(xb::rtrim(row.endOrKind));
        add(p);
    } else if (satzArt == 2 || satzArt == 3) {
        int r = SUOFFZE(user, date, Value(time));
        if (r == OZE_NIGHT) {
            // The booking of the night before ends at midnight and goes on
            // this day under its subject.
            const std::string subjectCode = sub(dbe::fieldGet("B").str(), 1, 4);
            closeAt("24:00");
            if (locked) return result();
            if (add(opening(Value("00:00"), Value(subjectCode)))) {
                r = OZE_OPEN;
            } else {
                if (refused) return result();
                if (satzArt == 2) r = OZE_NONE;
            }
        }
        if (satzArt == 2) {
            // A come closes the open booking and opens its own (a change of
            // subject splits); a go closes it.
            if (r == OZE_OPEN) closeAt(time);
            if (locked) return result();
            if (isGo) {
                if (r == OZE_NONE) {
                    // A go with nothing open that day: a booking without a
                    // start, closed at the go.
                    if (add(opening(Value("  "), Value(rules.subjCome)))) closeAt(time);
                } else if (r == OZE_CLOSED) {
                    ++c.goWithoutCome;
                }
            } else {
                add(opening(Value(time), Value(nr)));
            }
        } else {
            // Alternating events: one closes what is open, the next opens.
            if (r == OZE_OPEN) {
                closeAt(time);
                if (locked) return result();
                kind.clear();
            }
            if (r <= 0 || kind == rules.kindCome) add(opening(Value(time), Value(nr)));
        }
    }
    return result();
}

}  // namespace

RowResult bookRow(const BookRules& rules, const StagedLine& row, const BookTables& tables, std::set<int>& held,
                  TerminalImportCounts& counts) {
    const double rate = STDSATZ(Value(tables.users), row.day);
    dbe::DBSELECTAREA(tables.bookings);
    dbe::ordSetFocus(1);
    const bool isGo = xb::alltrim(row.endOrKind) == xb::alltrim(rules.kindGo);
    // What the row books, to find it when an earlier run booked it.
    const Booked what = bookedBy(rules.satzArt, row.start, row.endOrKind, row.subject, isGo);
    // The employee's other writers (a timesheet, an arrival) wait until this
    // row is booked. A row whose employee or booking another workstation
    // holds is kept for the next run, and so are his later rows, without
    // waiting for him again.
    Booking booked = held.count(row.user) > 0 ? Booking::Kept : Booking::Done;
    if (booked == Booking::Done) {
        const EmployeeBookingLock lock{Value(tables.users)};
        booked = lock.held() ? book(rules, row, rate, what, isGo, counts) : Booking::Kept;
    }
    if (booked == Booking::Done) return RowResult::Booked;
    held.insert(row.user);
    ++(booked == Booking::AppendRefused ? counts.appendRefused : counts.kept);
    return RowResult::Kept;
}

}  // namespace pyx::admin::iz

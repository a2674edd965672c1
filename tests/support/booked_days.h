#pragma once
// What an employee booked in a data directory, read in the test process: a
// test that needs a day with bookings (or a working day of the employee's
// own model) asks the tables rather than guessing it from the calendar,
// which holidays, appointments, illness and night shifts spoil.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "support/seed.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

namespace pyx::test {

// The live bookings of one day, as "hh:mm" start and end.
struct BookedDay {
    xb::Date day;
    std::vector<std::pair<std::string, std::string>> spans;
};

// The user number of the id in the data directory (0 when not found).
inline double userNumber(const std::string& data, const std::string& id) {
    c_DatP = data;
    double nr = 0;
    if (UD_USE(true) > 0) {
        dbe::ordSetFocus(1);
        if (dbe::DBSEEK(xb::Value(id), false)) nr = dbe::fieldGet("B").num();
    }
    dbe::DBCLOSEALL();
    c_DatP.clear();
    return nr;
}

// The employee's live bookings from first to last by day, the latest day
// first; days without bookings are left out, and so is everything when the
// employee is not found. Each year's table is read where it exists.
inline std::vector<BookedDay> bookedDays(const std::string& data, const std::string& id, xb::Date first,
                                         xb::Date last) {
    std::vector<BookedDay> out;
    const double nr = userNumber(data, id);
    c_DatP = data;
    if (nr > 0) {
        const std::string user = UCod(nr);
        for (int year = xb::dateYear(last); year >= xb::dateYear(first); --year) {
            int area = 0;
            if (ZE_USE(true, {.cBase = std::to_string(year), .lCreate = false, .nArea = &area}) <= 0) continue;
            std::vector<BookedDay> days(size_t(last.jd - first.jd + 1));
            for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
                if (dbe::Deleted() || ZBuUsrCodAn() != user) continue;
                const xb::Date d = ZBuDatumAn();
                if (d < first || d > last) continue;
                days[size_t(d.jd - first.jd)].spans.emplace_back(ZBuAnfZAn(), ZBuEndZAn());
            }
            dbe::DBCLOSEALL();
            for (size_t i = days.size(); i-- > 0;)
                if (!days[i].spans.empty()) {
                    days[i].day = xb::addDays(first, int(i));
                    out.push_back(std::move(days[i]));
                }
        }
    }
    c_DatP.clear();
    return out;
}

// The week and month reports read today's year only, and the booking info
// the employee's last booking of it: the last weeks pyxgen books end
// yesterday, in the year before on the first days of January and in the
// month before on the 1st. Where the employee has no booking from the
// Monday of this week or the 1st of this month (the later) to today, a short
// one early today on his default subject is added. False when that fails.
inline bool bookedThisWeekAndMonth(const std::string& data, const std::string& id) {
    const xb::Date today = xb::today();
    const xb::Date monday = xb::addDays(today, -((xb::dateDow(today) + 5) % 7));
    const xb::Date first = xb::makeDate(xb::dateYear(today), xb::dateMonth(today), 1);
    if (!bookedDays(data, id, std::max(monday, first), today).empty()) return true;
    const double nr = userNumber(data, id);
    double subject = 0;
    c_DatP = data;
    if (nr > 0 && UD_USE(true) > 0) {
        dbe::ordSetFocus(1);
        if (dbe::DBSEEK(xb::Value(id), false)) subject = dbe::fieldGet("NR").num();
    }
    dbe::DBCLOSEALL();
    c_DatP.clear();
    if (nr <= 0 || subject <= 0) return false;
    Seed seed(data);
    return seed.bookings(std::to_string(xb::dateYear(today)), {{nr, today, "00:00", "00:01", subject}});
}

}  // namespace pyx::test

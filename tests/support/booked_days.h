#pragma once
// What an employee booked in a data directory, read in the test process: a
// test that needs a day with bookings (or a working day of the employee's
// own model) asks the tables rather than guessing it from the calendar,
// which holidays, appointments, illness and night shifts spoil.
#include <string>
#include <utility>
#include <vector>

#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "records/pack.h"
#include "records/zebook.h"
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

}  // namespace pyx::test

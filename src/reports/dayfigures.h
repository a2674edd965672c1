#pragma once
// Day figures of the week and month reports: per calendar day of one
// employee the span of the day's time bookings (or the subject of an
// appointment covering a day without bookings), its productive, unproductive
// and break time, and the totals of the week or of the one-month period.
//
// They read the report table set: four work areas of the report window's own
// on the user, time-booking, appointment and subject tables of the current
// period, opened by WoBe_use / MoBe_use.
#include <string>
#include <vector>

#include "platform/xbase/value.h"

namespace pyx::reports {

// One row: {day, span or appointment, productive, unproductive, break}.
// Durations are h:mm texts as ZEITas writes them, "" where there is none.
struct DayRow {
    xb::Date day;
    std::string span, prod, unprod, brk;
    bool operator==(const DayRow&) const = default;
};
using DayFigures = std::vector<DayRow>;

// The four work areas of a report window's table set.
struct ReportAreas {
    int UD = 0, ZE = 0, SE = 0, BZ = 0;
};

// Week of dDatum (moved to its Monday; an empty date: the week of the user's
// latest booking). Rows 1-7 Monday to Sunday, row 8 {empty, difference to
// STDPWOCHE, week productive, week unproductive, ""}. True when a day has a
// booking or lies in an appointment. False for an empty date without any
// booking, leaving date and rows untouched. ZE stays the current area.
bool WODBER(const std::string& cUKz, xb::Date& dDatum, DayFigures& aTagDaten, const ReportAreas& a);
// Month grid from the Monday of dDatum's week (an empty date: the first of the
// month of the user's latest booking; a given date is kept): 42 rows, the
// rows after the Sunday of the period's last week are filler rows; row 43
// {period end, "", period productive, period unproductive, ""}. Days outside
// dDatum .. MOENDDAT(dDatum) count neither in the totals nor in the result.
bool MODBER(const std::string& cUKz, xb::Date& dDatum, DayFigures& aTagDaten, const ReportAreas& a);

// Opens the report table set (user, subjects, time bookings, appointments of
// the current period) in new work areas and puts the user area on the user
// with that id; a missing user gives an information box and the logged-in
// user instead. True when all four are open and the user area stands on a
// user. On failure the areas opened so far stay open: close with WoBe_close.
bool WoBe_use(const std::string& cUsrID, ReportAreas& a);
bool MoBe_use(const std::string& cUsrID, ReportAreas& a);
// Closes the set's tables (areas of 0 are left alone).
void WoBe_close(const ReportAreas& a);

namespace detail {
// The day row of D; adds the day's times to the running sums and raises
// found when counted is true.
DayRow dayRow(const std::string& cUKz, xb::Date d, const ReportAreas& a, bool counted, bool& found,
              std::string& prodSum, std::string& unprodSum);
}  // namespace detail

}  // namespace pyx::reports

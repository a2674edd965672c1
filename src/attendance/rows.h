#pragma once
// The attendance rows of one date: one fixed-column text row per employee the
// logged-in user may see, in the order of the user ids.
//
//   1-4     user id            32-34   presence status code
//   6-30    name               36-410  status text (booking times, subject)
//                              411-474 absence note while it is valid
//
// Beside each row the builder keeps the subject number of the employee's
// latest booking of the date (0 when none), so the cost-centre restriction
// finds the subject by its number, never by its name.
#include <functional>
#include <string>
#include <vector>

#include "platform/xbase/value.h"

namespace pyx::attendance {

constexpr int kStatusPos = 32;   // 1-based
constexpr int kStatusLen = 379;  // positions 32-410
constexpr int kNotePos = 411;

struct AttendanceRows {
    xb::Value rows;                // array of row texts; {"!"} when a table failed
    std::vector<double> subjects;  // one per row
    bool failed = false;
};

// The rows of day. rightsOverride: true every employee, false only the user
// and those below him; anything else: right 21 at level 2 decides.
AttendanceRows anwRows(xb::Date day, const xb::Value& rightsOverride = {});
xb::Value ErzAnwLi(xb::Date day, const xb::Value& rightsOverride = {});

// Opens (true) the user, subject, appointment and booking tables, each with
// its first index only, in new work areas; false (and nothing left open)
// when one fails. Closing (false) closes the four areas.
bool ANL_USE(bool lOpen, int& ud, int& bz, int& ze, int& se);

// The bitmap of the status column for the three status characters.
int AnwStat(const std::string& status);

// Part of a row by 1-based position and length (empty beyond its end).
std::string rowPart(const std::string& row, int pos, int len = -1);

// Keeps the rows keep() accepts (a row that is no text is offered as ""),
// in their order; when none would remain the rows stay as they were. True
// when rows remain. The filters of the window and of the restriction dialog
// show their box when it is false.
bool narrowRows(xb::Array& rows, const std::function<bool(const std::string&)>& keep);

// The subject number the last build kept for the row (rows handed on through
// the entries registry lose their companion vector; this finds it again).
// 0 when the row was not built by the last call.
double lastSubjectOf(const std::string& row);

}  // namespace pyx::attendance

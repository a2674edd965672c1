#pragma once
// The pending timesheet lines: one record per line, held only while the
// timesheet window is open, and its fixed 121-character rendering for the
// list and for LIESSTZARDS.
//
//   1-36 employee name, 37-47 weekday + date, 48-52 from, 53-57 duration,
//   58-62 to, 63-110 subject name, 111-113 user number, 114-121 subject number
//
// The record keeps the user number as a number, so a user number that does
// not fit the three places of the rendering ("***" there) is still booked
// for its own user and never for another.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/xbase/value.h"

namespace pyx {

struct TimesheetLine {
    // Name and subject are kept without trailing blanks; the rendering pads them.
    std::string name;      // employee display name
    std::string dateText;  // weekday (2) + " " + date in the program's 8-character format
    std::string from, duration, to;
    std::string subject;   // BEZ of the subject
    double userNr = 0;
    double subjectNr = 0;

    // An element without a date is no line.
    bool isLine() const;
    // The date of the date text (from its 4th character on); empty when it does not read.
    xb::Date date() const;
    // The 121-character form ("" for an element without a date).
    std::string text() const;
};

// The pending list: the current row (from 1) and the lines; never empty, it
// starts with one element without a date.
struct TimesheetList {
    int row = 1;
    std::vector<TimesheetLine> lines{TimesheetLine{}};

    int count() const { return int(lines.size()); }
    TimesheetLine& current() { return lines[size_t(std::clamp(row, 1, count()) - 1)]; }
    // The rendered lines, in list order.
    std::vector<std::string> texts() const;
    // Moves the current row by n within 1..count; the rows actually moved.
    int skip(int n);
};

// The line of one span: the employee's and subject's parts and the duration
// to - from, right-aligned in five places.
TimesheetLine makeTimesheetLine(const std::string& name, xb::Date day, const std::string& from, const std::string& to,
                          const std::string& subject, double userNr, double subjectNr);
// Weekday (2 characters), a blank and the date in the 8-character format.
std::string stzDateText(xb::Date day);
// A user number right-aligned in three places, "***" when it does not fit.
std::string stzUserField(double userNr);

// Takes element nRow (from 1) of aLines apart at the widths 36, 11, 5, 5, 5,
// 48, 3, 8; a shorter element gives shorter or empty parts.
void LIESSTZARDS(const std::vector<std::string>& aLines, int nRow, std::string& cEmployee, std::string& cDate,
                 std::string& cFrom, std::string& cDuration, std::string& cTo, std::string& cSubject,
                 std::string& cUserNo, std::string& cSubjectNo);

}  // namespace pyx

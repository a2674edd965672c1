// The lines of the timesheet window (TimesheetList): built from the bookings
// of the week and shown as text.
#include "timesheets/timesheetlines.h"

#include "common/timecalc.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "records/names.h"

namespace pyx {

namespace {
// Turns timesheet records into fixed-width text and cuts such text apart again. makeTimesheetLine
// fills a record, text() pads its fields to 36 + 11 + 5 + 5 + 5 + 48 + 3 + 8 = 121 characters, and
// LIESSTZARDS splits a rendered line by kWidths. The widths stand both here and in text() with
// stzUserField, so a change must be made in both places, or the parts behind it shift.
constexpr int kWidths[] = {36, 11, 5, 5, 5, 48, 3, 8};
}

bool TimesheetLine::isLine() const { return !xb::alltrim(dateText).empty(); }

xb::Date TimesheetLine::date() const {
    // substr(3) throws on a text shorter than three characters, so an element without a date
    // leaves here with an empty date.
    if (dateText.size() < 4) return {};
    return xb::ctod(xb::alltrim(dateText.substr(3)));
}

std::string TimesheetLine::text() const {
    if (!isLine()) return {};
    return xb::padr(name, 36) + xb::padr(dateText, 11) + xb::padr(from, 5) + xb::padl(duration, 5) +
           xb::padr(to, 5) + xb::padr(subject, 48) + stzUserField(userNr) + xb::str(subjectNr, 8, 0);
}

std::vector<std::string> TimesheetList::texts() const {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const TimesheetLine& l : lines) out.push_back(l.text());
    return out;
}

int TimesheetList::skip(int n) {
    int s = n;
    // In row 2 of 5, skip(-4) gives s = 1 - 2 = -1 and skip(9) gives s = 5 - 2 = 3, so the row
    // stops at 1 or 5.
    if (row + n < 1) s = 1 - row;
    else if (row + n > count()) s = count() - row;
    row += s;
    return s;
}

std::string stzDateText(xb::Date day) { return xb::left(vykDOW(day), 2) + " " + xb::padr(xb::dtoc(day), 8); }

std::string stzUserField(double userNr) { return xb::str(userNr, 3, 0); }

TimesheetLine makeTimesheetLine(const std::string& name, xb::Date day, const std::string& from, const std::string& to,
                          const std::string& subject, double userNr, double subjectNr) {
    TimesheetLine l;
    l.name = xb::rtrim(name);
    l.dateText = stzDateText(day);
    l.from = from;
    l.to = to;
    l.duration = xb::padl(ZEITas(to, "-", from), 5);
    l.subject = xb::rtrim(subject);
    l.userNr = userNr;
    l.subjectNr = subjectNr;
    return l;
}

void LIESSTZARDS(const std::vector<std::string>& aLines, int nRow, std::string& cEmployee, std::string& cDate,
                 std::string& cFrom, std::string& cDuration, std::string& cTo, std::string& cSubject,
                 std::string& cUserNo, std::string& cSubjectNo) {
    std::string* parts[] = {&cEmployee, &cDate, &cFrom, &cDuration, &cTo, &cSubject, &cUserNo, &cSubjectNo};
    // A row outside the list reads as an empty line, so all eight parts are cleared and no earlier
    // contents stay in the caller's strings.
    const std::string line = nRow >= 1 && size_t(nRow) <= aLines.size() ? aLines[size_t(nRow) - 1] : std::string();
    size_t at = 0;
    for (int i = 0; i < 8; ++i) {
        *parts[i] = at < line.size() ? line.substr(at, size_t(kWidths[i])) : std::string();
        at += size_t(kWidths[i]);
    }
}

}  // namespace pyx

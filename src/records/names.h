#pragma once
// Weekday and month names in the program's language, and small helpers on
// record texts: a subject's symbol, two info texts joined, the AND of two
// group bit sets.
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace pyx {

// The language text of the weekday (IC_SONNTAG ... IC_SAMSTAG) or month
// (IC_JAN ... IC_DEZ) of a date; the run time's own English name when the
// language library has no text for it; "" for the empty date.
std::string vykDOW(xb::Date d);
std::string vykMonth(xb::Date d);
// 1..12 for a month name equal to the language text of that month (blanks
// around it and case do not count), 0 for any other.
int c2Month(std::string_view name);
// The symbol of the subject whose record is current in the work area (number
// or alias, see records::workAreaOf): field FZS, or the first character of
// BEZ when FZS is blank.
std::string FZSYMBOL(const xb::Value& area);
// The trimmed first text, then the trimmed second one, joined by a blank, or
// directly in place of a hyphen that ends the first text.
std::string INFOSTR(std::string_view first, std::string_view second);
// Bitwise AND of two 32-bit unsigned numbers; of other numbers the low 32
// bits of their whole part count.
double VYKNUMAND(double a, double b);

namespace records {
// Registers vykDOW and vykMonth for calls by name.
void registerNameFunctions();
}  // namespace records

}  // namespace pyx

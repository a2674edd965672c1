#pragma once
// Sortable packed codes of times, dates and numbers. The booking tables store
// their key values in these codes and their indexes compare them byte by byte
// (unsigned), so every byte value here is a storage format.
//
// A wrong argument shows a plain box titled "<NAME>.error" (see pack.cpp for the
// exact wording) and gives the neutral result named at each function.
#include <optional>
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace pyx {

// Time of day "hh:mm" -> 2 characters (hour + 50, minute + 33).
// Not 5 characters with ':' third: box, no value.
std::optional<std::string> ZCOD(std::string_view time);
// 2 characters -> "hh:mm"; two blanks give "  :  " quietly; other lengths: box, "  :  ".
std::string ZDEC(std::string_view code);

// "hh:mm:ss" -> 3 characters (hour + 50, minute + 33, second + 33).
std::optional<std::string> ZMSCOD(std::string_view time);
std::string ZMSDEC(std::string_view code);  // -> "hh:mm:ss", "  :  :  " when blank or wrong

// Date -> 4 characters; the empty date gives byte 0, "*", "K", "F".
// Only the years 1510 to 2509 can be packed; others: box, four blanks.
std::string DCOD(xb::Date d);
// 4 characters -> date; a code that is no valid date gives the empty date.
xb::Date DDEC(std::string_view code);

// Duration "h...h:mm" -> one character per hour digit pair plus one (+ 33).
std::string SCOD(std::string_view duration);
std::string SDEC(std::string_view code);

// Digit text -> half as many characters (pair + 33 / pair + 28).
std::string INTCOD(std::string_view digits);
std::string INT2COD(std::string_view digits);
// Code -> two digits per character ("0000" with a box for the empty code).
std::string INTDEC(std::string_view code);
std::string INT2DEC(std::string_view code);

// User number 0..46655 <-> 3 base-36 digits ("0"-"9", "A"-"Z").
std::string UCod(double userNr);
int Udec(std::string_view code);

// Typed packers: fixed text width, then INT2COD; blanks for no number.
std::string CODBEZNR(double subjectNr);  // 8 digits -> 4 characters
std::string CODSSATZ(double rate);       // rate in hundredths, 8 digits -> 4 characters
std::string CODBINR(double infoNr);      // 6 digits -> 3 characters
std::string CODAPN(double workstation);  // 4 digits -> 2 characters
double DECBEZNR(std::string_view code);
double DECAPN(std::string_view code);
// Booking-info number of the current record (field NR of the current work area).
double BINR();

bool EVEN(double n);

namespace records {
// Registers every packing function for calls by name; safe to call again.
void registerPackFunctions();
}  // namespace records

}  // namespace pyx

#pragma once
// Arithmetic on times of day ("hh:mm", "24:00" the end of a day) and durations
// (an optional "-", hour digits, ":" and two minute digits: 8:30, -0:30, 124:15).
//
// Short form of a written duration: no leading zeros, zero is "0:00"; the
// padded-zero form writes zero as "00:00". Hours are never wrapped at 24.
// DNMIN and MV show a box titled "P.Error(<NAME>): ..." on a bad argument.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/xbase/value.h"

namespace pyx {

// Year and month of a compared with those of b by "<", "<=", "=", ">", ">=",
// "!="; any other operator: box, false.
bool MV(xb::Date a, std::string_view op, xb::Date b);
// ZVAL of a compared with ZVAL of b by the same operators; nullopt (the text
// "?" by name) for any other operator.
std::optional<bool> ZV(std::string_view a, std::string_view op, std::string_view b);
// The number left when every ":" is removed (08:30 gives 830).
double ZVAL(std::string_view time);

// a - b for "-", a + b for any other operator (short form).
std::string ZEITas(std::string_view a, std::string_view op, std::string_view b);
// "+" (or an empty operator: left out), "-", "*", "/"; " :  " for any other
// operator and for a division by zero. A number b is whole hours for + and -,
// the factor or divisor for * and /.
std::string ZR(std::string_view a, std::string_view op, std::string_view b);
std::string ZR(std::string_view a, std::string_view op, double b);
// Running ZEITas sum / difference from the first argument; one argument comes
// back as passed, none gives "".
std::string ZA(const std::vector<std::string>& durations);
std::string ZS(const std::vector<std::string>& durations);
// Duration from one time of day to another, over midnight when to < from.
std::string DVBZ(std::string_view from, std::string_view to);
// Shifts date and time by the duration (both updated); "yyyymmddhhmm".
std::string DZR(xb::Date& date, std::string& time, std::string_view duration);
// |DNMIN(a) - DNMIN(b)|
double MZDIFABS(std::string_view a, std::string_view b);
// Decimal hours of a duration; 0 unless the colon is third from the end.
double ZEITnDEZ(std::string_view duration);
// Decimal hours as a duration, padded-zero form.
std::string DEZNZ(double hours);
// ZEITnDEZ when the text holds a colon, else the number at its start.
double C2N(std::string_view text);
// True for a valid time of day "hh:mm" (blanks around it allowed).
bool GTZEIT(std::string_view text);
// Minutes of a duration; a text without a colon or shorter than 4: box, 0.
double DNMIN(std::string_view duration);
// Minutes as a duration, padded-zero form (rounded to whole minutes).
std::string DAMIN(double minutes);
// Seconds of a duration, with seconds after a second colon.
double DNSEK(std::string_view duration);
// The first when its ZVAL is smaller / larger, else the second.
std::string ZMIN(std::string_view a, std::string_view b);
std::string ZMAX(std::string_view a, std::string_view b);
// Mode 0 cuts toward zero, 1 goes one step beyond, 2 rounds to the nearest
// step, another number adds that many steps. Step in minutes, 0: 60. A value
// already on a step comes back unchanged.
std::string DRUNDEN(double mode, std::string_view duration, double step = 0);
double NRUNDEN(double mode, double hours, double step = 0);
// The duration with the opposite sign.
std::string NEGD(std::string_view duration);
// Seconds since an earlier clock reading (over midnight too), with hundredths.
double WARTESEK(double start);
// Date and time moved on by the amounts (all >= 0); both updated.
std::pair<xb::Date, std::string> ZPR(xb::Date& date, std::string& time, double days, double hours,
                                     double minutes, double seconds);

namespace common {
// Registers the functions above for calls by name (done by
// registerHolidayAndTimeFunctions too).
void registerTimeFunctions();
}  // namespace common

}  // namespace pyx

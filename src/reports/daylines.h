#pragma once
// The day-line builder of the daily report: one employee's time bookings of
// one day as fixed-column text lines in time order, with the day's first
// start, last end, booked total and pause total. Clocking out calls it by name
// (entry "TGDBER") for the day total of its window.
//
// A line: start (1-5), " -", the end centred in 7 (8-14), a blank, the subject
// name in 48 (16-63), the duration right-aligned in 7 (64-70) and, on every
// line but the day's last, the pause up to the next booking in 7 (71-77); with
// a booking-info area the trimmed info text follows. An open booking shows its
// running end "(hh:mm)" when it is of today, else "--:--" and "00:00", and
// has no pause.
#include <string>

#include "platform/xbase/value.h"

namespace pyx {

// At most this many lines are kept (the day's earliest bookings).
inline constexpr size_t kDayLinesMax = 150;

// Builds the lines of the bookings of cUKz on the day of cDtCod in the ZE
// work area that is selected (its first, descending order active). cDtCod
// empty: the user's most recent booking day; on return it holds the day
// built. aLines (an array) receives the lines in place and is left alone when
// the day has no booking. Areas: ZE (3 when not a number), BZ (5), BI (0:
// no info texts; the caller relates ZE to BI). True when the day has a
// booking.
bool TGDBER(const std::string& cUKz, std::string& cDtCod, xb::Value& aLines, std::string& cErstAnf,
            std::string& cLetztEnd, std::string& cTagSum, std::string& cPauSum, const xb::Value& nZE = {},
            const xb::Value& nBZ = {}, const xb::Value& nBI = {});

namespace reports {
// Registers the entry "TGDBER" (arguments as above, 2 and 3 to 7 written back
// into the call's arguments) and the function for calls by name.
void registerDayLines();
}  // namespace reports

}  // namespace pyx

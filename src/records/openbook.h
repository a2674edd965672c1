#pragma once
// The search for a user's open time booking: is it of the day in question, of
// the night before, or of some other day? The booking that decided the answer
// is left current in the booking work area, so the caller can read, close or
// continue it through the accessors and writers of records/zebook.h.
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace pyx {

// The night window ("hh:mm"): an open booking of the day before that started
// at or after z_NPAnfZ is carried over midnight when the time judged lies
// before z_NPEndZ. The start-up sets both from the system option (default
// 21:00 to 04:00), empty when the option is empty; an empty z_NPAnfZ admits
// every start.
extern std::string z_NPAnfZ;
extern std::string z_NPEndZ;

// Results, and the record each leaves current.
inline constexpr int OZE_OPEN = 1;         // the day's latest booking is open (that booking)
inline constexpr int OZE_CLOSED = -1;      // the day's latest booking is closed (that booking)
inline constexpr int OZE_NIGHT = 2;        // none that day; the open latest booking is of the night before
inline constexpr int OZE_OTHER_OPEN = -2;  // none that day; the latest booking is open, of another day
inline constexpr int OZE_NONE = 0;         // none that day; the latest is closed, or none at all (end of file)

// Searches the current work area, which holds a time-booking table with index
// order 1 (descending on A) active, for the user code (3 characters) and date
// code (4 characters). time: the "hh:mm" of the event judged; when it is not a
// text, the time of day. Moves the record pointer only.
int SUOFFZE(std::string_view userCode, std::string_view dateCode, const xb::Value& time = {});
// SUOFFZE without a time in the booking work area (a number; otherwise the
// area of alias ZE) under order 1. The current work area and the booking
// area's order are as before afterwards; its record pointer stays on the
// booking that decided the result.
int OFFENEZE(std::string_view userCode, std::string_view dateCode, const xb::Value& area = {});

}  // namespace pyx

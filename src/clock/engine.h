#pragma once
// The clock booking engine: every real-time clock event of the logged-in
// user (arrival, change of subject, leave) is booked through EZBUCHEN. It
// takes date and time from one reading of the program's clock, carries a
// night shift over midnight, closes the open booking, asks for the booking
// duty (split or booking-info note), asks for the next subject (KOMMT),
// writes the new booking, shows the clock-out window (GEHT) and hands the
// event to the day-event table and the export file (EZP, EZBX by name).
//
// A failed close or append stops the event there: nothing more is booked,
// no window follows, no output is written and the result is false.
#include <string>
#include <string_view>

#include "clock/dayevents.h"
#include "platform/xbase/value.h"

namespace pyx {

// nMode 1 arrival or change, 2 leave; nState the SUOFFZE result for the user
// and today, the booking area (alias ZE) standing on the booking it judged;
// nSek how long the clock-out window stays (0 or less: none). p4 to p6 have
// no effect. cKey: userKZ + codDAT. True when the event was carried out.
bool EZBUCHEN(int nMode, int nState, double nSek, const xb::Value& p4 = {}, const xb::Value& p5 = {},
              const xb::Value& p6 = {}, const std::string& cKey = {});

// "hh:mm:ss" rounded up to the next full minute; 23:59:xx stays 23:59.
std::string KMINAUFRND(std::string_view time);

}  // namespace pyx

#pragma once
// Day events: one row per clock event in the day-event table EP, a table file
// per event date (yyyymmdd) in the directory of Ti_EZPV. A row's A holds the
// user (UCOD of UD->B), the event time (ZCOD), the clock-event type digit, its
// own record number (six digits packed by INT2COD) and, for an arrival or a
// change, the subject (CODBEZNR of BZ->NR). Record 1 of a day file is its
// header: blank when the file is made, then a copy of the latest event row.
#include <string>

#include "platform/xbase/value.h"

namespace pyx {

// Clock-event types.
inline constexpr int kEventLeave = 0;
inline constexpr int kEventArrival = 1;
inline constexpr int kEventChange = 2;

// Writes the event into the day file of date in directory (created with its
// blank header when missing), the user's and the subject's records taken from
// the user and subject work areas; driver: the table driver of the day files
// (nil: the default). The selected work area is kept. True when the day file
// could be opened or created.
bool EZP(xb::Date date, const std::string& time, int type, const std::string& directory, const xb::Value& userArea,
         const xb::Value& subjectArea, const xb::Value& driver = {});

// Registers EZP and EZBX as entries (the clock engine calls them by name) and
// for calls by name from expressions, and the entry "AnAbInf" (the presence
// and absence note).
void registerDayEvents();

}  // namespace pyx

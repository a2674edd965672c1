#pragma once
// The mailbox rows shared by every workflow window: the four tables of a
// workflow context, the request-subject list's display texts, the send time
// and period as display texts, the message key and the row pictures.
#include <string>

#include "platform/xbase/value.h"

namespace pyx::workflow {

// Opens (true) or closes the user, subject, mailbox and appointment tables of
// a workflow context in areas of their own (0 asks for a free one; the area
// used is written back). A failed open closes what was opened and gives false.
bool WFL_USE(bool lOpen, int& ud, int& bz, int& na, int& se);

// Completes WFL_Antraege once with each request subject's name from the
// subject table open in area bz; skips rows that are not two numbers.
void WflFillA(int bz);

// "weekday date hh:mm[:ss]" of a stored date (yyyymmdd) and time (hhmmss);
// empty for an empty date. Callable by name.
std::string VDZ2S(const std::string& cDate, const std::string& cTime, bool lShortDow, bool lNoSeconds);

// A period as "first - last", the first date shortened by what it shares
// with the last; weekdays in two letters when lDow.
std::string ZROPT(xb::Date dFrom, xb::Date dTo, bool lDow);

// The message key of the current row of area na: owner, date, time, partner, "R".
std::string msgKey(int na);
// str(n, 4, 0) as the index keys write it.
std::string num4(double n);
// Today as yyyymmdd and the time of day as hhmmss, from one reading.
void stampNow(std::string& ymd, std::string& hms);

// The row pictures of the mailbox browses.
int NaStat(const std::string& cStatus, bool lAntrag);
int NaArt(const std::string& cBox);

// The request-subject rows as {subject, booking subject, text}; the booking
// subject of a request subject (-1 when the list has no such row).
double bookingSubjectOf(double nTANr);

// Registers VDZ2S, ZROPT, NaStat and NaArt for calls by name (idempotent).
void registerRecordFunctions();

}  // namespace pyx::workflow

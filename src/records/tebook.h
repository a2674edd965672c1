#pragma once
// Appointment bookings (table SE): one subject planned for one user over a
// range of whole days, with a stamp of who entered it and when.
//
//   A (7)  user (1-3, UCod) + end date, the last day (4-7, DCOD)
//   B (8)  subject (1-4, CODBEZNR) + start date, the first day (5-8, DCOD)
//   C (3)  read and written by no operation
//   D (9)  entering user (1-3, userKZ) + entry date (4-7) + entry time (8-9)
//
// The accessors read the current work area (TBuUsrCod and TBuAnfDtSel take a
// work-area argument as records::workAreaOf reads it); none moves the record
// pointer, only TBuAnfDtSel changes the current work area.
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace pyx {

// The logged-in user's packed user code (UCod of the user number, 3
// characters); set by the login, three blanks before it.
extern std::string userKZ;

std::string TBuUsrCod(const xb::Value& area = {});  // A 1-3
std::string TBUEDCOD();   // A 4-7
std::string TBUBEZCOD();  // B 1-4 (also the subject code of a time booking)
std::string TBUADCOD();   // B 5-8
std::string TBUPUCOD();   // D 1-3
std::string TBUPDCOD();   // D 4-7
std::string TBUPZCOD();   // D 8-9
xb::Date TBuAnfDt();
// Selects the work area (it stays current) and gives its TBuAnfDt.
xb::Date TBuAnfDtSel(const xb::Value& area = {});
std::string TBuADStr();   // TBuAnfDt in the current date format
xb::Date TBuEndDt();
std::string TBuEDStr();
double TBUBEZNR();
double TBUPUSR();         // user number of the entering user
xb::Date TBUPDAT();
std::string TBUPDTSTR();
std::string TBUPZEIT();   // entry time "hh:mm"

// The parts an appointment writer is given; nil leaves a part out. A given
// part is a value to pack (a number for user and subject, a date for the
// dates) or an already packed code (a text, cut or padded to its width).
struct AppointmentParts {
    xb::Value user, startDate, endDate, subject;
};

// Rewrites the given parts of the current record of the current work area
// and always stamps D with userKZ, today and the time of day. The caller
// holds the record lock, commits and unlocks. False, with nothing written,
// when a given date cannot be packed (DCOD has shown why).
bool SE_WRREC(const AppointmentParts& parts);
// Appends an appointment to the current work area (10 seconds, then the retry
// question) and writes it through SE_WRREC; no message of its own. The new
// record stays locked for the caller. False when nothing was appended; parts
// that cannot be packed are refused before the append.
bool SE_ADREC(const AppointmentParts& parts);

// How the appointment of the current record lies against the days from..to
// (date codes, both included) for the user code given.
inline constexpr int TBU_NONE = 0;       // another user, or no day in common
inline constexpr int TBU_STARTS_IN = 1;  // starts inside the range, ends after it
inline constexpr int TBU_ENDS_IN = 2;    // ends inside the range, starts before it
inline constexpr int TBU_INSIDE = 3;     // first and last day inside
inline constexpr int TBU_ENCLOSES = 4;   // starts before and ends after the range
int TBUCHKUE(std::string_view user, std::string_view from, std::string_view to);

namespace records {
// Registers the appointment accessors for calls by name.
void registerAppointmentFunctions();
}  // namespace records

}  // namespace pyx

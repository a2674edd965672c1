#pragma once
// Time bookings (table ZE): where the packed parts of a booking sit in its four
// character fields, the accessors every feature reads them through, and the
// writers that append, rewrite and close a booking.
//
//   A (9)  user (1-3, UCod) + date (4-7, DCOD) + start (8-9, ZCOD)
//   B (9)  subject (1-4, CODBEZNR) + end (5-6, ZCOD; blank while the booking
//          is open) + booking-info number (7-9, CODBINR)
//   C (3)  written by no operation
//   D (4)  hourly rate in hundredths (CODSSATZ; blank: no rate)
//
// Three kinds of accessor, by where they read:
//   - on alias ZE, whatever work area is current (ZBUUSRCOD ... EXZBUENDZ);
//   - on the current work area (names mostly ending in An), so a second alias
//     of a booking file or the export copy XZ reads the same way;
//   - on a work area passed as argument: a work area number or an alias; nil,
//     0 or "" stand for the current work area.
// None of them moves the record pointer; only ZBuDatumSel changes the current
// work area. A missing alias or a work area without a table raises the table
// engine's error (XbError), as a field reference of an expression would.
#include <string>
#include <string_view>

#include "platform/dbe/dbe.h"
#include "platform/xbase/value.h"

namespace pyx {

// ---- On alias ZE --------------------------------------------------------------
std::string ZBUUSRCOD();  // A 1-3
std::string ZBUDTCOD();   // A 4-7
std::string ZBUAZCOD();   // A 8-9
std::string ZBUBEZCOD();  // B 1-4
std::string ZBUEZCOD();   // B 5-6, blank while open
bool ZBUMITBDE();         // C is not blank
xb::Date ZBUDATUM();
std::string ZBUDTSTR();   // ZBUDATUM in the current date format
std::string ZBUANFZ();    // start "hh:mm"
bool EXZBUANFZ();
std::string ZBUENDZ();    // end "hh:mm", "  :  " while open
bool EXZBUENDZ();         // the booking is closed

// ---- On the current work area -------------------------------------------------
std::string ZBuUsrCodAn();   // A 1-3
std::string ZBUUDTCODAN();   // A 1-7 (user and date code)
std::string ZBuDtCodAn();    // A 4-7
std::string ZBUAZCODAN();    // A 8-9
std::string ZBUBEZCODAN();   // B 1-4
std::string ZBuEZCodAn();    // B 5-6
std::string ZBUSSCOD();      // the whole of D
xb::Date ZBuDatumAn();
std::string ZBuDtStrAn();
std::string ZBuAnfZAn();
bool EXZBUANFZAN();
std::string ZBuEndZAn();     // "  :  " while open
bool EXZBUENDZAN();
double ZBUBEZNR();           // subject number (blanks read as 4040404, as INT2DEC gives them)
double ZBuSSatz();           // rate; 0 when D is blank
bool NULLZBU();              // start code equals end code
std::string UWUSRCOD();      // A 1-3 of a work-place permission record

// ---- On a work area given as argument -------------------------------------------
std::string ZBUBICOD(const xb::Value& area = {});  // B 7-9
bool ZBUMITBI(const xb::Value& area = {});
// Selects the work area (it stays current) and gives its ZBuDatumAn.
xb::Date ZBuDatumSel(const xb::Value& area = {});

// ---- Writers ----------------------------------------------------------------------
// The parts of a booking a writer is given; nil leaves a part out (it keeps
// what the record holds). A given part is a value that gets packed (a number
// for user, subject, rate and booking-info number; a date for the date; an
// "hh:mm" text for start and end) or an already packed code (a text; start and
// end only when exactly 2 characters long). An empty text is given: it writes
// blanks.
//     ZE_WRREC(true, {.end = "24:00"});
//     ZE_WRREC(true, {.user = userKZ, .date = day, .start = "08:00", .subject = 12.0});
struct TimeBookingParts {
    xb::Value user, date, start, end, subject, rate, infoNr;
};

// Rewrites the given parts of the current record of the current work area
// (C is never written). The caller holds the record lock, commits and
// unlocks. False, with nothing written, when a given part cannot be packed
// (the packer's box has said why); the flag has no effect.
bool ZE_WRREC(bool flag, const TimeBookingParts& parts);
// Appends a booking to the current work area and writes it. showMessages and
// flag default to true when they are not logicals. With messages, a failed
// append asks the retry question and then shows an error box. The new record
// stays locked; the caller commits and unlocks. False when nothing was
// appended; parts that cannot be packed are refused before anything is
// appended.
bool ZE_ADREC(const xb::Value& showMessages, const xb::Value& flag, const TimeBookingParts& parts);
// Appends a blank booking to the current work area (retry question, then a
// warning box when that fails) and writes the rate code into D when the rate
// is above 0. The record stays locked for the caller, who writes A and B.
bool ERZEUGZE(double rate = 0);
// Closes or re-times the current booking of the current work area at end
// ("hh:mm"): locks the record (5 seconds, then the retry question), writes the
// end code, commits and releases that record's lock. False when end is no
// "hh:mm" text or the record could not be locked; nothing is written then.
bool ENDZSET(std::string_view end);
// The employee's booking lock: the lock of his record in the user table
// (work area udArea, standing on him), held from the overlap test of a new
// or changed booking of his until that booking is committed, so that two
// workstations never both find a span free and both book it. Taken beside
// the area's other locks with REC_LOCK's retries (nWait seconds); released
// when the object ends, unless the area held it before.
class EmployeeBookingLock {
public:
    explicit EmployeeBookingLock(const xb::Value& udArea, double nWait = 5);
    ~EmployeeBookingLock();
    EmployeeBookingLock(const EmployeeBookingLock&) = delete;
    EmployeeBookingLock& operator=(const EmployeeBookingLock&) = delete;
    bool held() const { return held_; }

private:
    dbe::WorkArea* area_ = nullptr;
    int64_t rec_ = 0;
    bool held_ = false, own_ = false;
};
// The hourly rate of the user whose record is current in the user-table work
// area, valid on date: MK2 before MK1ABD, otherwise MK1.
double STDSATZ(const xb::Value& userArea, xb::Date date);

namespace records {
// The work area a work-area argument names: a number (0: the current one),
// an alias ("": the current one) or nil (the current one). Throws the engine's
// XbError when no table is open there or no area has the alias.
dbe::WorkArea& workAreaOf(const xb::Value& area);
// Characters pos+1 .. pos+n of a character field of the area's current
// record, padded with blanks to n.
std::string fieldPart(dbe::WorkArea& a, const char* field, size_t pos, size_t n);
// The plain box a record writer shows for an argument no part can be made
// of: "Parameterfehler WRITER(number)", or "(T: type letter)" for a value
// that is no number.
void showParameterError(const char* writer, const xb::Value& v);

// Registers the time-booking accessors and ZE_ADREC for calls by name.
void registerTimeBookingFunctions();
// Registers for calls by name every function of the booking records and
// names that stored expressions call (the time-booking and appointment
// accessors, ZE_ADREC, vykDOW, vykMonth), and the program-wide variables
// userKZ, z_NPAnfZ and z_NPEndZ; safe to call again.
void registerBookingFunctions();
}  // namespace records

}  // namespace pyx

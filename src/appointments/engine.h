#pragma once
// The window-free core of the appointment bookings (table SE): the tables of
// the appointment window, the scope moves, the last writer of a row, the
// bulk writer of one user over a period, the time-booking range test, the
// report's row filter and the generation pass over the employees.
//
// SE order 1 is field A: the packed user code (3) and the end-date code (4),
// so one user's appointments follow each other by end date.
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/xbase/value.h"

namespace pyx {

// Opens UD (order 2), BZ (order 3) and SE (order 1, related to BZ on the
// subject code) of the current period, each in a new work area of its own;
// SE stays selected. False, with what opened closed again, when one fails.
// lOpen false closes the three areas given.
bool TBU_USE(bool lOpen, int& UD_, int& BZ_, int& SE_);

// The current area (SE, order 1) on the user's first / last appointment, or
// at end of file when he has none.
bool TBU_GOTOP(const std::string& cUKz);
bool TBU_GOBOT(const std::string& cUKz);

// "ID date hh:mm" of the last write of the current appointment; the writer
// is sought by user number in UD_ (a blank id when he is gone). SE_ stays
// selected.
std::string TBUAEUSR(int UD_, int SE_, std::map<double, std::string>* knownIds = nullptr);

// The text line of a user: first name, name, ", " and employee number.
std::string tbuUserLine(int UD_);

// Writes the appointments of the user on whom UD_ stands from first to last
// for subject nNr (see the generation rules: kind 1 every x-th week, 2 the
// x-th weekday of the month, 3 the last weekday of the month), holidays of
// his region left out when lFtA. Appends to the current work area and
// releases its record locks at the end; returns the number written. A
// factor below 1 counts as 1.
int SEVOR1U(int UD_, int FT_, xb::Date first, xb::Date last, double nNr, const std::array<bool, 7>& days, int kind,
            int x, bool lFtA);

// True when the user (number) has a time booking (alias "ZE") dated from
// dFrom to dTo, both included. Order, soft seek and selected area are kept.
bool EXZBUIZR(double nUserNr, xb::Date dFrom, xb::Date dTo);

// The subject criterion on the current record of BZ_ (a criterion that
// cannot be evaluated counts as false). The selected area is kept.
bool TBUBETROK(int BZ_, const std::string& cPrjSelKrit);

// Whether the user has an appointment overlapping from..to (date codes)
// whose subject passes the criterion; SE_ is left on the first such one.
// Every appointment of the user ending on or after the from-date is looked
// at, not only the run up to the first that does not overlap.
bool TBUGEFU(int SE_, int BZ_, const std::string& cUKz, const std::string& cFrom, const std::string& cTo,
             const std::string& cPrjSelKrit);

// Opens UD (order 2), BZ (order 1), SE (order 1) and FT for the generation
// dialog, each in a new work area; false with everything closed again when
// one fails. lUse false closes the four.
bool TBUVORT_USE(bool lUse, int& UD_, int& BZ_, int& SE_, int& FT_);

// One generation run without its window.
struct AppointmentGenerationArgs {
    int nUsrMng = 2;              // 0 choice cancelled, 1 one employee, 2 several or all
    std::string cUsrSelKrit = ".t.";
    int UD_ = 0, SE_ = 0, BZ_ = 0, FT_ = 0;
    std::string subject;          // the text of the subject field
    xb::Date from, to;
    std::array<bool, 7> days{};   // Monday first
    int kind = 1;
    int x = 1;
    bool lFtA = false;
    int usuTyp = 1;               // kind and text of the last employee search
    std::string usuInh;
};
struct AppointmentGenerationResult {
    bool subjectFound = false;
    int total = 0;                      // bookings written
    int served = 0;                     // employees written for
    std::vector<std::string> skipped;   // ids left out: closing date not reached
    // The selection criterion could not be compiled (nothing was written), or
    // could not be evaluated for some records (those were left out); why.
    bool criterionRefused = false;
    int criterionFailures = 0;
    std::string criterionError;
};
// Finds the subject, chooses the employees and writes their appointments;
// onEmployee receives the line of each employee before his bookings are
// written. Employees the logged-in user may not see are never served; one
// whose closing date lies on or after the first day is skipped unless the
// user holds right 11 at level 3. Commits once at the end.
AppointmentGenerationResult TBuGenerate(const AppointmentGenerationArgs& a,
                                        const std::function<void(const std::string&)>& onEmployee = {});
// The progress line of the employee on whom UD_ stands.
std::string tbuEmployeeLine(int UD_);

}  // namespace pyx

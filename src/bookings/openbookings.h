#pragma once
// The check for open and faulty time bookings: a booking without start, one
// without end (still open) and one whose start equals its end, of chosen
// employees in a date range of the period, collected into a temporary table
// and printed as the list "OBU1.LST".
#include <functional>
#include <string>

#include "platform/xbase/dates.h"
#include "tables/structure.h"

namespace pyx {
namespace gui {
class XbpWindow;
}

// Fault codes of a listed booking; the lowest applies.
inline constexpr int OBU_NOSTART = 1;
inline constexpr int OBU_OPEN = 2;
inline constexpr int OBU_ZERO = 3;

// The fields of the temporary table, in their order.
Structure obuStructure();

// Opens (lOpen true) the period's subjects (index 3 only) and time bookings
// (index 1 controlling), relates the bookings to their subjects, and creates
// the temporary table c_TmpP + c_UsrID + "_OB" (or the name TF_USE chose)
// with its index; the areas and the file name used come back. False when any
// of it failed, everything opened being closed again. lOpen false closes all
// of it and erases exactly the temporary table's own files; true then.
bool OBU_USE(bool lOpen, int& nBzArea, int& nZeArea, int& nTmpArea, std::string& cTmpFile);

// What one search did: faulty bookings found, rows written, whether the
// user stopped it.
struct OpenBookingsScan {
    int found = 0;
    int written = 0;
    bool cancelled = false;
};

// The search over the user table in userArea (from its first record) for
// every user the criterion selects, writing one row per faulty booking dated
// from..to (from empty: no lower bound) into the table in tmpArea. After
// each user progress(name of the next user, visited / total) is asked; an
// answer below 1 stops. The user area is left on its first order.
OpenBookingsScan OFFBUCHSCAN(int userArea, int zeArea, int tmpArea, const std::string& userCriterion, xb::Date from,
                             xb::Date to, const std::function<int(const std::string&, double)>& progress = {});

// The report of a search whose rows stand in the table in tmpArea: the
// box when nothing was found, a warning when rows could not be written, and
// the list "OBU1.LST" of the rows written, each related to its user record.
void OBUREPORT(gui::XbpWindow* owner, const OpenBookingsScan& scan, int tmpArea, int userArea,
               const std::string& userText, xb::Date from, xb::Date to);

// One search with its busy window and its report.
void OFFBUCHSU(gui::XbpWindow* owner, const std::string& title, int userArea, const std::string& userCriterion,
               const std::string& userText, xb::Date from, xb::Date to);

// The whole check from the main menu: the parameter dialog, repeated until
// it is cancelled, and a search for every confirmed choice.
void ZE_Chk(gui::XbpWindow* owner);

// Replaces the main menu's entry "ZE_Chk".
void registerOpenBookings();

}  // namespace pyx

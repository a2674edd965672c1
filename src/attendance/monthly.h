#pragma once
// The monthly attendance list: for the chosen employees and one month from a
// start date, one row per employee in the temporary table AM with a
// nine-character day cell per day, printed through the report "ALM1.LST".
//
//   cell 1-2  symbol pair: presence ("x" or an appointment's symbol), then
//             the absence symbol or "?" for an unexplained working day
//   cell 3    "1" on a public holiday of the employee's region, else "0"
//   cell 4-9  the model day descriptor (model, rule-row slot, day kind)
#include <string>

#include "platform/xbase/value.h"
#include "tables/structure.h"

namespace pyx {
namespace gui {
class XbpWindow;
}
namespace attendance {

struct MonthAreas {
    int am = 0, ud = 0, bz = 0, ze = 0, se = 0, mk = 0, mo = 0, mp = 0, ft = 0;
};

// The last day of the period that starts on start (one month less a day).
xb::Date periodEnd(xb::Date start);

// The symbol pair of day from the time bookings; ruleKey empty: no model.
std::string SYMBXZBU(const std::string& userCode, xb::Date day, const std::string& ruleKey, int ze, int bz, int mp,
                     const std::string& mark = "x");
// The symbol pair of day from the appointment bookings.
std::string SYMBXTBU(const std::string& userCode, xb::Date day, const std::string& ruleKey, bool freeDay, int se,
                     int bz);

// Fills AM for every employee passing the criterion (an expression on UD,
// run in the sandbox); true when one passed and the user did not cancel.
bool MOANWNEU(gui::XbpWindow* owner, const std::string& title, xb::Date start, const std::string& criterion,
              const MonthAreas& a);

// Opens (true: all seven or none) or closes BZ, ZE, SE, FT, MO, MP and MK.
bool ALM_USE(bool lOpen, MonthAreas& a);
// The structure of AM.
Structure amStructure();
// c_TmpP + user id + "_AM"; empty when the id cannot stand in a file name.
std::string amFileName(const std::string& userId);

// Makes, fills, prints and removes AM.
void ALM_OPEN(gui::XbpWindow* owner, const std::string& title, bool lOpen, xb::Date start, int udArea,
              const std::string& criterion, const std::string& selection);
// The parameter dialog loop of the menu entry.
void MoAnwLi();

// The criterion of user mode 1: the id as a quoted literal.
std::string ownCriterion(const std::string& id);

}  // namespace attendance
}  // namespace pyx

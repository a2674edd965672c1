#pragma once
// Which working-time model applies to a user on a date, which rule row of the
// model's cycle applies to the day, and the model and entitlement-kind
// numbers by name.
//
// Every function works on work areas the caller opened and positioned (user
// table UD on the user, MO, MP, MK, UA) and keeps no state; the selected work
// area is the same on return as on the call. An area number of 0, or of an
// area without a table, is "no area".
//
// Cycle of a model: the rule rows of the model in slot order cover cycle days
// 1 .. sum of MPTage. Start type 1: the cycle day is the weekday (Monday 1);
// any other: (date - MStDat + 1) mod MoTage, truncating, 0 giving MoTage and
// a negative r giving MoTage + r. The new-cycle flag of a date is set on cycle
// day 1, and for start type 2 on every Monday too.
#include <string>

#include "platform/xbase/value.h"

namespace pyx {

// Model number (3 characters) of the user on the date; with withVariant the
// week variant digit follows ("1" for none, 0 or empty). Without an assignment
// (or without an assignment area) the user's own MNR.
std::string AusErMod(xb::Date date, bool withVariant, int userArea, int assignArea);
// The model of the earliest variant-1 assignment of the gap-free run of
// assignments that ends with the one covering the date; the user's own MNR
// when there is none.
std::string STDDMOD(xb::Date date, int userArea, int assignArea);
// True when an assignment of the user overlaps the period, in the given
// table or, for a period reaching into later years, in those years' files.
bool MEHRMOD(xb::Date first, xb::Date last, int userArea, int assignArea);

// Positions MO on the model; true when it exists.
bool MODWAHL(const std::string& modelNr, int modelArea);
// Number of the first model whose upper-case name begins with the name; ""
// when none. Order and record of MO are restored.
std::string ModNr(const std::string& name, int modelArea);
// Number of the entitlement kind whose trimmed name equals the name, without
// regard to case; 0 when none. The UA record is restored.
int UAANr(const std::string& cBEZ_, int UA_);

// Positions MP on the row of the current MO model for the date. newCycle
// (optional) receives the new-cycle flag. A dated cycle without start date
// warns (when warn, a notice: common/notices.h) and gives false; so does a
// cycle length of 0 or less, quietly. MP stays on the row found.
bool MP_WAHL(xb::Date date, bool* newCycle, int modelArea, int ruleArea, bool warn = true);
// Slot code of the model's row for the date, two blanks when none. MO keeps
// its order and record; MP too unless stay.
std::string MODPERI(xb::Date date, const std::string& modelNr, int modelArea, int ruleArea,
                    bool warn = true, bool stay = false);
// Positions MP on the row with the key MNR + MPERI (the first five characters
// of ruleKey); the new-cycle flag of the date from the current MO model.
bool MPPWAHL(xb::Date date, const std::string& ruleKey, bool* newCycle, int modelArea, int ruleArea);
// True when the current MP row is a working day: trimmed KVon or KBis longer
// than three characters.
bool ARBTAG(int ruleArea);

namespace models {
// Cycle day of a date under a model's start fields; 0 when there is none (a
// dated cycle without start date or without a positive length).
int cycleDay(xb::Date date, int startType, xb::Date start, int days);
bool newCycle(xb::Date date, int startType, int cycleDay);
}  // namespace models

}  // namespace pyx

#pragma once
// Day definition of a period: for one user, which model and rule row apply
// on each day, the kind of day, the week variant and the reference model's
// row, built in one walk.
//
// Element of a day (13 characters): model number (3), slot code of the rule
// row (2), day type ("0" free, "1" working, "2" first day of overnight work,
// "3" further day of it), week variant digit, five blanks for variant "1"
// else the reference model and its slot code for the day, and the model's
// mark ("1" name holds "!1", "2" KV_SondBed begins with "{", else blank).
#include <string>
#include <vector>

#include "platform/xbase/value.h"

namespace pyx {

// assignmentsVary: read the assignment again for every day (else the first
// day's model and variant hold, until the walk switches to the next year's
// assignment file). messages: tell what failed (a notice, common/notices.h).
// The areas: UD on the user, MO with order 1, MP, and MK of the first day's
// year by reference (0 none), which holds the caller's value again on
// return; a next year's file opened on the way is closed again. False, with an empty definition, when a day
// could not be defined or the last day lies before the first.
bool MPP_DEF(xb::Date first, xb::Date last, std::vector<std::string>& definition, bool assignmentsVary,
             bool messages, int userArea, int modelArea, int ruleArea, int& assignArea);

// Switches the walk to the assignment file of the day's year (opened in a
// new area, never created) when the day lies outside the working period and
// no switch was made yet; true when it did. assignArea receives the new area
// (0 when the file did not open).
bool MK_CHECK(bool switched, xb::Date day, int& assignArea);

}  // namespace pyx

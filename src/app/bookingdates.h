#pragma once
// Allowed booking dates and the workplace permission.
#include <string>

#include "platform/xbase/value.h"

namespace pyx::app {

// May bookings of dDate be entered, changed or deleted? Never in the future
// (unless lFuture, and then only up to the end of the working period) or
// outside the working period; for past dates only as far back as right 11
// reaches: level 1 the last xz_RAeTge days counting today (plus xz_RAeTgeMo
// on Mondays), level 2 any earlier date, level 3 on or before the employee's
// closing date. xUser is the work area of the user table standing on the
// employee (field ZASTDSTT) or the closing date itself. lMsg (default true)
// shows the refusal boxes; lFuture defaults to false.
bool BuDtErl(xb::Date dDate, const xb::Value& xUser, const xb::Value& lMsg = xb::Value(),
             const xb::Value& lFuture = xb::Value());

// True when dDate is not after today (the date and time object's date when
// there is one) and lies in the working period; with lMsg a refusal shows
// its box.
bool DTIMZR(xb::Date dDate, bool lMsg);

// True when the user (packed number cUserKZ, 3 characters) may work on the
// workstation with code cPcCode: a record cUserKZ + cPcCode in UW that is not
// deleted. nArea: an open UW work area, 0 to open UW for this call (and close
// it again). With lMsg a refusal shows its box. The selected area is kept.
bool HWERLAUBT(const std::string& cUserKZ, const std::string& cPcCode, bool lMsg, int nArea = 0);

}  // namespace pyx::app

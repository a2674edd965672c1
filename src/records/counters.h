#pragma once
// The system counters in the system record ("////") of the user table: the
// next subject number, the next user number and the day file of today, each
// handed out under a lock of that record.
#include "platform/xbase/value.h"

namespace pyx {

// holeNVar(name, unused, user area, subject area); the areas default to
// those of the aliases "UD" and "BZ". Both tables must be open.
//   "NR"      a free subject number 1..99999999 (never 4040404, whose code is
//             blank); the counter moves past it. 0 when the system record is
//             missing, the lock was refused or no number is free.
//   "USERNR"  a free user number 1..9998, skipping numbers a user already
//             has; at the counter's end (9999 or 0) the first free number
//             from the lowest user number up, the counter left as it is; 0
//             (with the message HONV1DT_I) when none is free.
//   "BDXFIID" a file descriptor of today's day file yyyymmdd.nnn in the
//             current directory, open for writing at its end; an existing
//             file is never emptied (a new one takes the next number). Sets
//             the caller's variables Neu and buffer where visible. 0 when it
//             fails.
//   other     NIL
// The user table keeps its order and record, and the selected work area is
// selected again. A user or subject number becomes taken only when the
// caller saves the record with it; the gap searches (at a counter's end) run
// under the lock but cannot see numbers drawn and not yet saved.
xb::Value holeNVar(const xb::Value& name, const xb::Value& unused = {}, const xb::Value& userArea = {},
                   const xb::Value& subjectArea = {});

inline constexpr double kLastSubjectNr = 99999999;
inline constexpr double kBlankSubjectNr = 4040404;
inline constexpr double kLastUserNr = 9998;

}  // namespace pyx

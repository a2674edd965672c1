#pragma once
// The error log: the shared table EL ("ErLog" in the data directory, area 54)
// into which unattended operations write their messages, and the plain text
// log beside it. Several workstations may write at the same time: every
// piece is appended under the table engine's locks, every text-log entry is
// appended in place under a lock.
#include <string>
#include <string_view>

#include "platform/xbase/value.h"
#include "tables/open.h"
#include "tables/structure.h"

namespace pyx {

inline constexpr int EL_AREA = 54;

// Opens (lOpen true) or closes the error-log table. Arguments as every open
// function takes them: cBase default "ErLog" (a base name only, no path
// parts), cPath default c_DatP, cSelect without effect (no index), lCreate
// default true, nArea default 54 (0: the next free area; receives the area
// after an open), cAlias default "EL" (receives the alias in use),
// lExclusive default exclusiv, lRecreate default false, cDriver.
// Open results: 1 opened, 2 created and opened, 0 not opened, -1 missing and
// not created, -2 creation failed; after a successful open the table's area
// is current. Two writers that find the file missing at once make one file
// between them; neither replaces the other's. A close returns 0 and leaves
// the area current that was current before.
int EL_USE(bool lOpen = false, const OpenArgs& a = {});

// Creates the table file (full name with extension) with the error-log
// fields, replacing a file of that name that nobody holds open; two
// attempts. True when created.
bool EL_CREAT(const std::string& cFile, const std::string& cDriver = "");

// The fields: Datum D8, Zeit C8, AppID C8, Prio N1, Meldung C96.
const Structure& errorLogStructure();

// Writes a message into the error log: split at each CR LF and cut into
// pieces of the width of the Meldung field, blank pieces skipped, one record
// per piece with the date and time it was written. A control character left
// in a piece (a lone CR or LF, an escape) is stored as an escape, as logSafe
// shows it. A priority that is not a
// number is 0, an application id that is not text is blank; cBase (text)
// selects another file of the same layout. Returns the open result (1 or 2)
// when every piece was written, -1 when an append failed (the pieces before
// stay) or the table has no usable Meldung field, or the failed open result
// (0 or less). The work area current before is current afterwards.
int LOG2DBF(const xb::Value& cText, const xb::Value& nPrio = {}, const xb::Value& cAppID = {},
            const xb::Value& cBase = {});

// Text from outside the program (a command line, a terminal file) as it may
// go into the error log: every control character shown as an escape (\r,
// \n, \t, \e, else \xHH) and a backslash doubled, so it can neither break
// an entry into pieces nor carry a sequence a terminal would act on; bytes
// from 0x80 (code page 850) stay as they are.
std::string logSafe(std::string_view text);

// Appends CR LF, the date yyyymmdd, " ", hh:mm:ss, ": " and the text to the
// text log; an empty name selects c_DatP + c_AppID without its colons +
// ".log". Failures are ignored.
void LOG2TXT(const std::string& cText, const std::string& cFile = "");

namespace system {
// Sends what the thread layer logs (a thread that did not end in time, an
// error that escaped a run) to the error log as "Thread : " + text, priority
// 2, c_AppID, and to standard error. The start-up calls it once the data
// directory is known.
void logThreadFailuresToErrorLog();

// Registers LOG2DBF, LOG2TXT and the date-and-time conversions for calls by
// name (idempotent). Called by name, LOG2TXT writes to the default file only
// and LOG2DBF refuses base names that are no plain file base.
void registerThreadAndLogFunctions();
}  // namespace system

}  // namespace pyx

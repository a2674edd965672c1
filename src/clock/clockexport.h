#pragma once
// The clock-event export: one text line per clock event appended to the file
// EZX_Dateiname, its fields the expressions of aEZXDef joined by
// EZX_Separator and ended by EZX_Terminator, written only when EZX_Bedingung
// holds. The expressions see the privates EZE_Datum, EZE_Zeit and EZE_Typ and
// the records of UD and BZ; they and the condition run in the stored-text
// sandbox (a refused or failing one is logged and the default taken).
//
// The export file is written with other writers denied: a workstation that
// finds it busy (or that cannot write it) keeps the text in its pending file
// c_UsrP + "ZeitTmp.TXT", which goes first with the next event and is
// deleted only once the export file has taken it.
#include <string>

#include "platform/xbase/value.h"

namespace pyx {

// Failure codes of EZBX (0: written, to the export or the pending file, or
// nothing to write; above 0: the system's error number of a failed open).
inline constexpr int kEzbxWriteFailed = -1;
inline constexpr int kEzbxFlushFailed = -2;
inline constexpr int kEzbxPendingWriteFailed = -3;
inline constexpr int kEzbxPendingFlushFailed = -4;
inline constexpr int kEzbxSizeMismatch = -5;

// The pending file of the logged-in user's directory.
std::string ezbxPendingFile();

int EZBX(xb::Date date, const std::string& time, int type);

}  // namespace pyx

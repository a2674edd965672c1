#pragma once
// The access layer under the table catalogue: guarded opens with retries,
// index files, locks, appends and commits with timed retries and the retry
// question, temporary tables. Every operation works on the calling thread's
// current work area; every wait goes through xb::clock().sleepHundredths.
#include <string>

#include "platform/xbase/error.h"
#include "tables/open.h"
#include "tables/structure.h"

namespace pyx {

// ---- Opening table files ----------------------------------------------------
// Opens cFile (directory + base + extension) under cAlias ("" = the engine's
// default alias), exclusively or shared, in a new work area or the current
// one, with the driver ("" = the engine's default). nTries: attempts one
// second apart for an open that raises no error but does not work (0 = no
// limit, negative = none).
// Result: 1 open (its area is the current one), -1 the file does not exist,
// 0 not opened.
inline constexpr int DUSE_OPEN = 1;
inline constexpr int DUSE_NOTOPEN = 0;
inline constexpr int DUSE_MISSING = -1;
int D_USE(const std::string& cFile, const std::string& cAlias, bool lExclusive, int nTries,
          bool lNewArea, const std::string& cDriver = "");
// The older form: true when open; up to nine passes on runtime errors.
bool NET_USE(const std::string& cFile, const std::string& cAlias, bool lExclusive, int nTries,
             bool lNewArea, const std::string& cDriver = "");
// Joins a step code and an open result into one number: step + result / 10.
double XX_USERR(double nStep, double nResult);
// With lQuit false returns false; with true shows the fatal message until it
// is confirmed and ends the process at once.
bool CANTOPEN(const std::string& cFile, bool lQuit);

// What made the last open of this thread fail (the engine's text: what is
// wrong and the file), for the end message of a failed start; empty when the
// last D_USE and I_USE met no error.
std::string lastOpenFailure();
void noteOpenFailure(const std::string& text);
// The engine's error codes of that failure (0 when it had none), which tell
// a damaged file from a refused write or a file in use.
struct OpenFailureCodes {
    int genCode = 0;
    int osCode = 0;
};
OpenFailureCodes lastOpenFailureCodes();
// Notes the error's text and codes.
void noteOpenFailure(const xb::XbError& e);
void noteOpenFailure(const std::string& text, OpenFailureCodes codes);

// ---- Index files ------------------------------------------------------------
// Opens every file of the list as an order of the current work area; a
// missing file has the whole list built first. lDriverNamed: the table was
// opened with a named driver (errors judged by their OS code even with a
// server session). False for an empty list.
bool I_USE(const IndexList& aList, bool lDriverNamed = false);
// Builds every index of the list under the file lock (one attempt); closes
// every order of the area and releases its locks afterwards. False when the
// lock was refused, a build failed or the list is empty.
bool I_MAKE(const IndexList& aList);
// Erases every file of the list; returns the number of entries.
int IFDEL(const IndexList& aList);

// ---- Locks, appends, commits ------------------------------------------------
// nWait in seconds (fractions allowed), 0 = without limit; steps of half a
// second. Each makes 1 + 2 * nWait attempts for a wait of n > 0.
bool REC_LOCK(double nWait);
bool FIL_LOCK(double nWait);
bool ADD_REC(double nWait);  // blank record appended, current and locked
void DBCU();                 // commit and release every lock of the area
// Asks "retry?" until Yes makes the operation work (true) or No (false).
// Mode "A" append, "F" file lock, "R" record lock (either case).
bool LOCKED(const std::string& cMode);

// ---- Temporary tables -------------------------------------------------------
// lOpen true: creates cFile (directory + base, no extension) with aStruct and
// the local DBF driver, trying cFile + "1" .. + "8" when a name cannot be
// created, and opens it exclusively under cAlias; a work area above 0 is
// closed and reused, else a new one is taken. On success cFile receives the
// data file name used (with ".DBF"), nArea the area and cAlias the alias.
// lOpen false: selects nArea when given, closes the current area and erases
// the table's own files (data, memo, and the index files named after its base).
// Closing always returns false.
bool TF_USE(bool lOpen, std::string& cFile, Ref<int> nArea = {}, Ref<std::string> cAlias = {},
            const Structure& aStruct = {});

}  // namespace pyx

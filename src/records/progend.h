#pragma once
// The one way the program ends: QVEnde saves the user's settings on a normal
// end, releases the workstation, shows the end message of the code, closes
// every table and the server session and quits with an exit status that tells
// failure from success.
#include <functional>
#include <string>

#include "platform/xbase/value.h"

namespace pyx::records {

// End codes in use (a logical .T. stands for 0, .F. for 1).
inline constexpr double kEndNormal = 0;        // .T.
inline constexpr double kEndFailed = 1;        // .F.: e.g. the system rights record is missing
inline constexpr double kEndCancelled = -6;    // cancelled login, an import run that asks for the end
inline constexpr double kEndLogoffFailed = -7; // a failed log-off run
inline constexpr double kEndWindowClosed = -8; // the application window's close handler

// Exit statuses of the process.
inline constexpr int kExitOk = 0;
// The call itself refused, nothing read or changed (end code 1, .F.).
inline constexpr int kExitFailed = 1;
// Not done, nothing lost, run again: the booking still open, lines kept for
// the next run, an index the next run rebuilds by itself (end code -7).
inline constexpr int kExitLogoffFailed = 2;
inline constexpr int kExitKept = 2;
inline constexpr int kExitError = 3;         // a damaged file to repair, table error numbers, -1, -3 and any other code
inline constexpr int kExitNotLogged = 4;     // a log-off done whose error-log entry could not be written
inline constexpr int kExitNoRoom = 5;        // a full disk or a refused write: make room and run again
inline constexpr int kExitBusy = 6;          // another import runs on the data directory
inline constexpr int kExitServerLost = 7;    // the database server not reached or lost: run again once it answers
inline constexpr int kExitReindexErrors = 98;

// Turns a number or a logical into the numeric end code (nil counts as 0).
double endCodeOf(const xb::Value& endCode);

// The exit status an end code gives when no status was set before.
int exitStatusFor(double endCode);

// The exit status of a failure of the table engine, from the codes of its
// error (XbError's genCode and osCode, or those an open noted): the lost
// database server 7, another workstation's lock or use 2 (also a damaged
// or stale index its lock kept from being rebuilt, which the next run
// rebuilds), a full disk or a refused write 5, anything else (a damaged
// file) 3.
int exitStatusOfEngineFailure(int genCode, int osCode);

// Sets the exit status the next QVEnde quits with, over the one the end code
// would give (the reindex run sets 98 before it ends with .T. or .F.).
void setExitStatus(int status);
// -1 when none was set.
int presetExitStatus();

// What step 4 shows for an end code: empty title when nothing is shown.
struct EndMessage {
    std::string title;  // the text of PROGEND_I
    std::string text;
};
EndMessage endMessageFor(double endCode);

// The parts of the end another layer owns (the GUI, the workstation registry,
// the database server client). An empty member takes its default; the quit
// must not return (std::exit by default).
struct ProgEndHooks {
    std::function<void()> saveSettings;         // default: uVarSave()
    std::function<void()> releaseWorkstation;   // default: PC1_USE(false)
    std::function<void(const EndMessage&)> showEndMessage;  // default: OK box via the message hook
    std::function<void()> closeTables;          // default: close every work area
    std::function<void()> disconnectSession;    // c_oSession:disconnect when a session exists
    std::function<void(int status)> quit;       // default: std::exit(status)
};
void setProgEndHooks(ProgEndHooks hooks);
const ProgEndHooks& progEndHooks();

// Steps run first at every end, in the order added (windows that must end
// before the settings are saved: the user forms). Adding the same name again
// replaces its step.
void addEndStep(const std::string& name, std::function<void()> step);

}  // namespace pyx::records

namespace pyx {
// Ends the program with the end code (a number or a logical). Does not return.
// Not callable by name: no stored text may end the program.
[[noreturn]] void QVEnde(const xb::Value& endCode);
namespace records {
using pyx::QVEnde;
}
}  // namespace pyx

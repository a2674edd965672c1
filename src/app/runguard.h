#pragma once
// The last line of defence of a run: an error nothing below caught (a
// damaged table, index or memo file, a write that failed) ends the run with
// a message that names the file and what is wrong, an error-log line
// (standard error where the log cannot be written) and a non-zero exit
// status, never by a signal, with or without a window.
#include <exception>
#include <optional>
#include <string>

namespace pyx::app {

// What went wrong, with the file it concerns: the engine's text names its
// file; an error without one is given the file of the current work area.
std::string errorEndText(const std::exception& e);

// Someone watches the run: the interactive start, not a start with a
// parameter (import, log-off) nor an unattended one.
bool watchedRun(const std::optional<std::string>& param);

// Whether this run is watched (set once at the start; watched until then).
void setRunWatched(bool watched);
bool runWatched();

// The end message of a failed end (a table that does not open, with its
// file and cause): into the error log and on standard error, and in a box
// where someone watches. A box in a run nobody watches would keep it from
// ending.
void showEndMessage(const std::string& title, const std::string& text);

// Logs the error (error log, and standard error), shows it in a box when
// watched, and ends the program with a failure status.
[[noreturn]] void endByError(const std::exception& e, bool watched);

// Where an exception escapes where it cannot be caught (a destructor, a
// thread): its text on standard error and a failure status, not SIGABRT.
void installTerminateHandler();

}  // namespace pyx::app

#pragma once
// Import of terminal clock records (card readers at the doors) into time
// bookings: the lines of the file the definition "ZBU.IDD" names are checked
// and staged first, then applied in the order user, date, time, opening,
// closing and splitting bookings as clocking in and out does. Also the
// unattended run of a start with "/IZ<year>", which then ends the program.
#include <functional>
#include <string>
#include <vector>

namespace pyx::gui {
class XbpWindow;
}

namespace pyx::admin {

// What one run counted (the write faults are its result).
struct TerminalImportCounts {
    int writeFaults = 0;     // bookings not appended or closed, bad times, dropped or unprocessed rows
    int outsidePeriod = 0;
    int userNotFound = 0;
    int goWithoutCome = 0;
    int alreadyBooked = 0;   // lines whose booking an earlier run made: counted, not booked again
    int rows = 0;            // staged rows processed
    int kept = 0;            // rows not booked because another workstation holds their employee: the next run books them
    int appendRefused = 0;   // rows not booked because another program kept the bookings from appends: kept likewise
    int notReached = 0;      // rows a failed write or a damaged table kept the run from: the next run books them
    int damagedLines = 0;    // lines with LF alone (and text after the last CR LF with one): kept until the file is repaired
    int waiting = 0;         // rows of an employee with a record in such a line, at or after it: kept with it
    std::vector<std::string> unread;  // files with text after their last CR LF, kept for the next run
    bool fileOpenFailed = false;  // the file is there but could not be moved, opened or read
    bool aborted = false;         // a write failed or a table could not be read: the next run books the rest
    int status = 0;          // the exit status of an unattended run (records::kExit...)
    std::string report;      // the closing box or log text (a run without faults logs nothing)
    // How ZBuImport shows the report: Info in a window's box only, Note in
    // a window's box or the log, Fault in a fault box or the log.
    enum class Says { Nothing, Info, Note, Fault };
    Says says = Says::Nothing;
};

// Imports the file of the definition cDefFile into the bookings of the
// current period (tables UD and ZE open under their aliases). oParent null:
// unattended: no window and no box, nothing waited on; a run with faults goes
// to the error log (standard error where the log cannot be written).
// Backups whose run did not end (killed, a failed write, a cancel) are read
// again first; a line whose booking is there already is counted, not booked
// again. A write that fails ends the run with its report; only a regular
// file is read. Returns the write faults (rows left by a cancel included).
int ZBuImport(const std::string& cDefFile, gui::XbpWindow* oParent = nullptr,
              TerminalImportCounts* counts = nullptr);

// Start parameter: without "/IZ" returns at once. With it, imports into the
// year after it (yesterday's year when that is missing, before 2001 or
// after this year) and ends the program with the status of the run: 0 every
// line booked or counted, 1 a refused definition or write faults, 2 lines
// kept for the next run, 3 a damaged file, 5 a full disk, 6 another import
// running (each but 0 logged, naming the file and the cause).
void NURZBUIMPORT(const std::string& cParam);
// The year "/IZ" stands for on the given day.
int importYear(const std::string& cParam, int todayYear, int yesterdayYear);

// For tests: called after each processed row with (row, total); false stops
// as a confirmed cancel in the busy window would.
void setTerminalImportStepHook(std::function<bool(int, int)> hook);
// For tests: called with the id before each search of the user table.
void setTerminalImportLookupHook(std::function<void(const std::string&)> hook);

}  // namespace pyx::admin

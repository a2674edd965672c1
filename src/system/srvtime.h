#pragma once
// The date and time of clock events: from the time server (the file server of
// the data directory, see platform/win/timeofday.h) when one is configured,
// from the workstation clock otherwise. The system clock is never set.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win/timeofday.h"
#include "platform/xbase/value.h"

namespace pyx {

using win::TIME_OF_DAY_INFO;

// The workstation's date and time of day ("hh:mm:ss") of one moment, through
// the run time's clock: the two never disagree around midnight.
struct DateTime {
    xb::Date date;
    std::string time;
};
DateTime workstationNow();

class DatumZeit {
public:
    // Takes the current date and time (init): asks the server when one is
    // named, and tries syncDtZ when the clocks disagreed or none answered.
    explicit DatumZeit(std::string zeitServer = "");

    // Refreshes datum and zeit: the server's local date and time when it
    // answered (lSynchron then tells whether the workstation agreed to the
    // second), else the workstation's (lSynchron kept). Returns lSynchron.
    bool aktDtZ();
    // Would set the workstation clock to datum and zeit; the program never
    // sets the system clock, so this fails: lSynchron false, returned.
    bool syncDtZ();

    xb::Date datum;               // date of the last aktDtZ
    std::string zeit;             // hh:mm:ss of the last aktDtZ
    std::string ZeitServer;       // the time server's name
    bool mitZeitServer = false;   // ZeitServer is not empty
    bool novell = false;          // not used
    bool lSynchron = false;
};

// NetRemoteTOD of a computer ("" this one): the record, or none.
std::optional<TIME_OF_DAY_INFO> SRVZINF(std::string_view computer);
// The server's local time of day hh:mm:ss and date, both from the one moment
// UTC minus the whole offset in minutes (offset -1, undefined, counts as 0).
// Without a record "  :  :  " and the empty date.
std::string SRVZEIT(const std::optional<TIME_OF_DAY_INFO>& rec);
xb::Date SRVDATUM(const std::optional<TIME_OF_DAY_INFO>& rec);

// A 16-byte SYSTEMTIME text (eight 16-bit little-endian numbers: year, month,
// weekday, day, hour, minute, second, milliseconds) as "dd.mm.yyyy hh:mm:ss".
std::string SYST2STR(std::string_view systemTime);
// The SYSTEMTIME text of a date and time "hh:mm:ss"; a missing one is taken
// from the workstation's current moment; milliseconds 0.
std::string DTZ2SYST(std::optional<xb::Date> date = std::nullopt,
                     std::optional<std::string> time = std::nullopt);
// The number as a 64-bit integer (fraction cut off), most significant byte first.
std::string N2BIN8(double n);

// Tests put another source of server records in place of NetRemoteTOD;
// an empty one restores it. Returns the previous source.
using TimeOfDaySource = std::function<std::optional<TIME_OF_DAY_INFO>(std::string_view computer)>;
TimeOfDaySource setTimeOfDaySource(TimeOfDaySource source);

}  // namespace pyx

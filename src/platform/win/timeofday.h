#pragma once
// Stand-in for NetRemoteTOD. The reference clock is the file server's: the time
// stamp of a small file written into the data directory (an NFS or SMB server
// stamps it with its own clock); the local clock where that fails. The system
// clock is never set.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace pyx::win {

// The layout of the Windows record: twelve 4-byte fields, 48 bytes.
struct TIME_OF_DAY_INFO {
    uint32_t nElapsedT = 0;   // seconds since 1970-01-01 00:00:00 UTC
    uint32_t nMSecs = 0;      // milliseconds since the machine started
    uint32_t nHours = 0;      // UTC
    uint32_t nMins = 0;
    uint32_t nSecs = 0;
    uint32_t nHunds = 0;
    int32_t nTimeZone = -1;   // minutes from UTC, positive west of Greenwich
    uint32_t nTInterval = 0;  // tick interval in 0.0001 s; not known here
    uint32_t nDay = 0;        // UTC
    uint32_t nMonth = 0;
    uint32_t nYear = 0;
    uint32_t nWeekday = 0;    // 0 = Sunday
};
static_assert(sizeof(TIME_OF_DAY_INFO) == 48);

inline constexpr long NERR_Success = 0;

// The directory whose file server gives the time: the data directory (c_DatP),
// set by the start-up; "" (the default) is the current directory.
void setFileServerDirectory(std::string dir);
std::string fileServerDirectory();

// The record of one moment, with the local time zone's offset at that moment.
TIME_OF_DAY_INFO timeOfDayFrom(const timespec& utc);
// Writes, stamps and removes a probe file in dir; false (tod untouched) when the
// file cannot be written there.
bool fileServerTime(const std::string& dir, TIME_OF_DAY_INFO& tod);

// NetRemoteTOD: the time of the file server of fileServerDirectory(), the local
// clock where that fails. The server name is not used: the data directory names
// the server. Always delivers a record.
long NETREMOTETOD(std::string_view server, std::optional<TIME_OF_DAY_INFO>& result);

}  // namespace pyx::win

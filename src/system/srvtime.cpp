/*
 * Takes the current moment from a time server's record or from the workstation clock and turns it
 * into a date, an hh:mm:ss text or packed bytes. A record comes from SRVZINF; localMoment splits
 * it into a day shift and a second of the day, of which SRVDATUM and SRVZEIT use one half each.
 * DatumZeit joins both sources: aktDtZ reads them, compares them and keeps the server's values
 * when there are any. The replaceable source is shared state under gMu.
 */
#include "system/srvtime.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "platform/xbase/dates.h"
#include "platform/xbase/runtime.h"

namespace pyx {

namespace {

std::mutex gMu;
TimeOfDaySource gSource;

std::string hms(long seconds) {
    char b[64];
    std::snprintf(b, sizeof b, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return b;
}

// The server's local moment: the day offset from its UTC date and the
// seconds of that local day.
struct LocalMoment {
    long dayShift = 0;
    long secondOfDay = 0;
};
// Local time is UTC minus the offset in minutes. With 23:30:00 UTC and offset -60, local is 84600
// + 3600 = 88200, giving dayShift 1 and secondOfDay 1800, or 00:30:00 of the next day.
LocalMoment localMoment(const TIME_OF_DAY_INFO& t) {
    const long offset = t.nTimeZone == -1 ? 0 : long(t.nTimeZone);
    const long local = long(t.nHours) * 3600 + long(t.nMins) * 60 + long(t.nSecs) - offset * 60;
    LocalMoment m;
    // Integer division cuts toward zero, so negative values are rounded down by hand: 02:00 UTC
    // with offset 300 gives -10800, dayShift -1 and second 75600 (21:00 of the day before).
    m.dayShift = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
    m.secondOfDay = local - m.dayShift * 86400;
    return m;
}

// The tools library's setting of the workstation's date and time: the
// program never sets the system clock.
bool setWorkstationDate(xb::Date) { return false; }
bool setWorkstationTime(const std::string&) { return false; }

void put16(std::string& s, long v) {
    const auto u = uint16_t(v);
    s += char(u & 0xFF);
    s += char(u >> 8);
}

long get16(std::string_view s, size_t i) {
    if (s.size() < 2 * i + 2) return 0;
    return long(uint8_t(s[2 * i])) | long(uint8_t(s[2 * i + 1])) << 8;
}

}  // namespace

DateTime workstationNow() {
    xb::Clock& c = xb::clock();
    const xb::Date before = c.today();
    double seconds = c.secondsSinceMidnight();
    const xb::Date after = c.today();
    // Midnight came between the readings: the seconds may belong to either day.
    if (!(after == before)) seconds = c.secondsSinceMidnight();
    long s = long(std::floor(seconds));
    if (s < 0) s = 0;
    // 86400 would print as 24:00:00.
    if (s > 86399) s = 86399;
    return {after, hms(s)};
}

TimeOfDaySource setTimeOfDaySource(TimeOfDaySource source) {
    std::lock_guard lock(gMu);
    TimeOfDaySource prev = std::move(gSource);
    gSource = std::move(source);
    return prev;
}

std::optional<TIME_OF_DAY_INFO> SRVZINF(std::string_view computer) {
    TimeOfDaySource source;
    {
        // Copied under the lock and called after its release, so a source may itself call
        // setTimeOfDaySource without a deadlock.
        std::lock_guard lock(gMu);
        source = gSource;
    }
    if (source) return source(computer);
    std::optional<TIME_OF_DAY_INFO> rec;
    win::NETREMOTETOD(computer, rec);
    return rec;
}

std::string SRVZEIT(const std::optional<TIME_OF_DAY_INFO>& rec) {
    if (!rec) return "  :  :  ";
    return hms(localMoment(*rec).secondOfDay);
}

xb::Date SRVDATUM(const std::optional<TIME_OF_DAY_INFO>& rec) {
    if (!rec) return {};
    const xb::Date utc = xb::makeDate(int(rec->nYear), int(rec->nMonth), int(rec->nDay));
    return xb::addDays(utc, double(localMoment(*rec).dayShift));
}

// ---- DatumZeit ----------------------------------------------------------------------

DatumZeit::DatumZeit(std::string zeitServer) : ZeitServer(std::move(zeitServer)) {
    mitZeitServer = !ZeitServer.empty();
    novell = false;
    lSynchron = false;
    if (!aktDtZ()) syncDtZ();
}

bool DatumZeit::aktDtZ() {
    std::optional<TIME_OF_DAY_INFO> rec;
    if (mitZeitServer) rec = SRVZINF(ZeitServer);
    const DateTime now = workstationNow();
    datum = now.date;
    zeit = now.time;
    if (rec) {
        const xb::Date serverDate = SRVDATUM(rec);
        const std::string serverTime = SRVZEIT(rec);
        // Compared before datum and zeit are overwritten below; afterwards the server would be
        // compared with itself.
        lSynchron = serverTime == zeit && serverDate == datum;
        datum = serverDate;
        zeit = serverTime;
    }
    return lSynchron;
}

bool DatumZeit::syncDtZ() {
    lSynchron = setWorkstationDate(datum) && setWorkstationTime(zeit);
    return lSynchron;
}

// ---- Conversions ----------------------------------------------------------------------

std::string SYST2STR(std::string_view st) {
    char b[128];
    std::snprintf(b, sizeof b, "%02ld.%02ld.%04ld %02ld:%02ld:%02ld", get16(st, 3), get16(st, 1), get16(st, 0),
                  get16(st, 4), get16(st, 5), get16(st, 6));
    return b;
}

std::string DTZ2SYST(std::optional<xb::Date> date, std::optional<std::string> time) {
    if (!date || !time) {
        // One reading serves both parts, so when both are missing they belong to the same moment.
        const DateTime now = workstationNow();
        if (!date) date = now.date;
        if (!time) time = now.time;
    }
    const xb::Civil c = xb::civil(*date);
    const int dow = xb::dateDow(*date);
    auto part = [&](size_t from) {
        const std::string& t = *time;
        if (t.size() <= from) return 0L;
        return std::strtol(t.substr(from, 2).c_str(), nullptr, 10);
    };
    std::string s;
    put16(s, c.year);
    put16(s, c.month);
    // SYSTEMTIME counts from Sunday as 0. Without the guard a dow of 0 would become -1 and be
    // stored as 65535.
    put16(s, dow > 0 ? dow - 1 : 0);
    put16(s, c.day);
    put16(s, part(0));
    put16(s, part(3));
    put16(s, part(6));
    put16(s, 0);
    return s;
}

std::string N2BIN8(double n) {
    int64_t v = 0;
    if (std::isfinite(n)) {
        const double t = std::trunc(n);
        // The limit is 2 to the 63rd. Converting a double outside the int64_t range is undefined,
        // so such values are clamped; NaN and infinities keep the 0.
        if (t >= 9.2233720368547758e18)
            v = std::numeric_limits<int64_t>::max();
        else if (t <= -9.2233720368547758e18)
            v = std::numeric_limits<int64_t>::min();
        else
            v = int64_t(t);
    }
    const auto u = uint64_t(v);
    std::string s(8, '\0');
    // The top byte goes first: 258.9 becomes 258, stored as six zero bytes, then 1 and 2.
    for (int i = 0; i < 8; ++i) s[size_t(i)] = char(uint8_t(u >> (56 - 8 * i)));
    return s;
}

}  // namespace pyx

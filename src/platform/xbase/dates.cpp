/*
 * Turns dates into day numbers and back, and reads and writes them as text. Each non-empty date
 * built here comes from makeDate or addDays, which refuse anything outside the years 1 to 9999;
 * civil undoes the conversion for the accessors and the text writers. dtoc and ctod walk the
 * format through the same helper, so both see the same letter runs, and their short forms take
 * format and epoch from the thread's settings. The clock is read only by today and timeOfDay.
 */
#include "platform/xbase/dates.h"

#include <cmath>
#include <cstdio>

#include "platform/xbase/runtime.h"

namespace pyx::xb {

namespace {
constexpr int32_t kFirstJd = 1721426;  // 1 January of year 1
constexpr int32_t kLastJd = 5373484;   // 31 December 9999

// Counts the year from March, so the leap day falls at its end and month lengths follow (153 * mm
// + 2) / 5. For 1 January of year 1: a = 1, yy = 4800, mm = 10, giving 1721426, which is kFirstJd.
// It checks nothing itself; makeDate does.
int32_t civilToJd(int y, int m, int d) {
    int a = (14 - m) / 12;
    int yy = y + 4800 - a;
    int mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

thread_local DateSettings tSettings;

bool isLetter(char c, char lower) { return c == lower || c == lower - 'a' + 'A'; }

// One run of format letters: kind 'd', 'm' or 'y' and its length.
struct Run {
    char kind;
    size_t pos;
    size_t len;
};

template <class F>
void forEachFormatPart(std::string_view format, F&& onPart) {
    // A run mixes upper and lower case but not kinds: "dd.mm.yy" yields d, a literal, m, a
    // literal, y. Literals come one character at a time with kind 0.
    for (size_t i = 0; i < format.size();) {
        char c = format[i];
        char kind = isLetter(c, 'd') ? 'd' : isLetter(c, 'm') ? 'm' : isLetter(c, 'y') ? 'y' : 0;
        if (!kind) {
            onPart(Run{0, i, 1});
            ++i;
            continue;
        }
        size_t j = i;
        while (j < format.size() && isLetter(format[j], kind)) ++j;
        onPart(Run{kind, i, j - i});
        i = j;
    }
}
}  // namespace

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 0;
    return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

Date makeDate(int y, int m, int d) {
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return Date{};
    return Date{civilToJd(y, m, d)};
}

Civil civil(Date dt) {
    if (dt.empty()) return {};
    // Peels off 400-year cycles (146097 days), then 4-year cycles (1461), then March-based months.
    // 1721426 gives b = 48, c = 306, d = 0, m = 10, hence day 1, month 1, year 1.
    int32_t a = dt.jd + 32044;
    int32_t b = (4 * a + 3) / 146097;
    int32_t c = a - 146097 * b / 4;
    int32_t d = (4 * c + 3) / 1461;
    int32_t e = c - 1461 * d / 4;
    int32_t m = (5 * e + 2) / 153;
    Civil r;
    r.day = e - (153 * m + 2) / 5 + 1;
    r.month = m + 3 - 12 * (m / 10);
    r.year = 100 * b + d - 4800 + m / 10;
    return r;
}

int dateYear(Date d) { return civil(d).year; }
int dateMonth(Date d) { return civil(d).month; }
int dateDay(Date d) { return civil(d).day; }

int dateDow(Date d) {
    if (d.empty()) return 0;
    return (d.jd + 1) % 7 + 1;
}

Date addDays(Date d, double days) {
    if (d.empty() || !std::isfinite(days)) return d.empty() ? d : Date{};
    // The range is checked while still a double, so a huge day count cannot overflow the int32_t.
    // Fractions drop toward zero: -1.5 moves back one day.
    double jd = double(d.jd) + std::trunc(days);
    if (jd < kFirstJd || jd > kLastJd) return Date{};
    return Date{int32_t(jd)};
}

DateSettings& dateSettings() { return tSettings; }
void setDateFormat(std::string_view format) { tSettings.format = std::string(format); }
void setEpoch(int epoch) { tSettings.epoch = epoch; }

std::string dtoc(Date d) { return dtoc(d, tSettings.format); }

std::string dtoc(Date d, std::string_view format) {
    Civil c = civil(d);
    std::string out;
    forEachFormatPart(format, [&](const Run& r) {
        if (!r.kind) {
            out += format[r.pos];
            return;
        }
        int digits = 2;
        int value = r.kind == 'd' ? c.day : r.kind == 'm' ? c.month : c.year;
        if (r.kind == 'y') {
            // Three or more letters give four year digits; one or two give the year modulo 100.
            // Day and month take two digits whatever their run length.
            digits = r.len >= 3 ? 4 : 2;
            if (digits == 2) value %= 100;
        }
        if (d.empty()) {
            out.append(size_t(digits), ' ');
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%0*d", digits, value);
            out += buf;
        }
    });
    return out;
}

Date ctod(std::string_view text) { return ctod(text, tSettings.format, tSettings.epoch); }

Date ctod(std::string_view text, std::string_view format, int epoch) {
    // The order in which the format names day, month and year.
    char order[3];
    int n = 0;
    bool seen[3] = {false, false, false};
    forEachFormatPart(format, [&](const Run& r) {
        int k = r.kind == 'd' ? 0 : r.kind == 'm' ? 1 : r.kind == 'y' ? 2 : -1;
        // Only the first run of each kind counts; a format lacking one of the three reads no date
        // at all.
        if (k >= 0 && !seen[k] && n < 3) {
            seen[k] = true;
            order[n++] = r.kind;
        }
    });
    if (n != 3) return Date{};

    int values[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int part = 0;
    for (size_t i = 0; i < text.size() && part < 3; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            // Digits past the ninth are counted but not added, which keeps the int from
            // overflowing.
            if (digits[part] < 9) values[part] = values[part] * 10 + (c - '0');
            ++digits[part];
        } else if (digits[part] > 0) {
            // Moves on only after a digit was seen, so leading or doubled separators do not use up
            // a group.
            ++part;
        }
    }
    int day = 0, month = 0, year = 0;
    int yearDigits = 0;
    for (int k = 0; k < 3; ++k) {
        if (digits[k] == 0) return Date{};
        if (order[k] == 'd') day = values[k];
        if (order[k] == 'm') month = values[k];
        if (order[k] == 'y') {
            year = values[k];
            yearDigits = digits[k];
        }
    }
    // The number of digits typed decides, not the value. With epoch 1935, "35" stays 1935, while
    // "34" first becomes 1934 and then 2034.
    if (yearDigits <= 2) {
        int century = epoch / 100 * 100;
        year += century;
        if (year < epoch) year += 100;
    }
    return makeDate(year, month, day);
}

std::string dtos(Date d) {
    if (d.empty()) return std::string(8, ' ');
    Civil c = civil(d);
    char buf[8];
    int y = c.year;
    for (int i = 3; i >= 0; --i, y /= 10) buf[i] = char('0' + y % 10);
    buf[4] = char('0' + c.month / 10);
    buf[5] = char('0' + c.month % 10);
    buf[6] = char('0' + c.day / 10);
    buf[7] = char('0' + c.day % 10);
    return std::string(buf, 8);
}

Date stoDate(std::string_view text) {
    // Text after the eighth character is ignored.
    if (text.size() < 8) return Date{};
    int v[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    size_t p = 0;
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < widths[k]; ++i, ++p) {
            char c = text[p];
            if (c < '0' || c > '9') return Date{};
            v[k] = v[k] * 10 + (c - '0');
        }
    }
    return makeDate(v[0], v[1], v[2]);
}

Date today() { return clock().today(); }

std::string timeOfDay() {
    long s = long(std::floor(clock().secondsSinceMidnight()));
    // A negative clock reading counts as midnight, and the hours wrap at 24.
    if (s < 0) s = 0;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", (s / 3600) % 24, (s / 60) % 60, s % 60);
    return buf;
}

}  // namespace pyx::xb

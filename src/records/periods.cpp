// Accounting periods: name and bounds of a date's period, the working-period
// test and the month before a month period.
#include "records/periods.h"

#include <cctype>

#include "platform/xbase/dates.h"
#include "records/sysparam.h"

namespace pyx {

namespace {

// Keeps the last two digits, so the year 2024 gives "24" and month 7 gives "07"; the leading zero
// keeps month names at four characters.
std::string twoDigits(int n) {
    std::string s = std::to_string(n % 100);
    return s.size() < 2 ? "0" + s : s;
}

std::string fourDigits(int n) {
    std::string s = std::to_string(n);
    while (s.size() < 4) s.insert(s.begin(), '0');
    return s;
}

int quarterOf(int month) { return month < 4 ? 1 : month <= 6 ? 2 : month <= 9 ? 3 : 4; }

}  // namespace

xb::Value EPERINAM(xb::Date d) {
    const xb::Civil c = xb::civil(d);
    const xb::Civil now = xb::civil(xb::today());
    switch (xz_ARZR) {
        case 1:
            PeriADat = xb::makeDate(c.year, 1, 1);
            PeriEDat = xb::makeDate(c.year, 12, 31);
            AktPeri = c.year == now.year;
            return xb::Value(fourDigits(c.year));
        case 2: {
            const int q = quarterOf(c.month);
            // Quarter 3 starts in month 3 * 3 - 2 = 7 and ends two months later, so its bounds are
            // 1 July and 30 September.
            const int first = 3 * q - 2;
            PeriADat = xb::makeDate(c.year, first, 1);
            PeriEDat = xb::makeDate(c.year, first + 2, xb::daysInMonth(c.year, first + 2));
            // The year must match too, or the same quarter of another year would count as current.
            AktPeri = c.year == now.year && q == quarterOf(now.month);
            return xb::Value(twoDigits(c.year) + "Q" + std::to_string(q));
        }
        case 3:
            PeriADat = xb::makeDate(c.year, c.month, 1);
            PeriEDat = xb::makeDate(c.year, c.month, xb::daysInMonth(c.year, c.month));
            AktPeri = c.year == now.year && c.month == now.month;
            return xb::Value(twoDigits(c.year) + twoDigits(c.month));
        default:
            return {};
    }
}

bool DATIARZR(xb::Date d) {
    if (d.empty()) return false;
    if (xz_ARZR == 2 || xz_ARZR == 3) return !PeriADat.empty() && PeriADat <= d && d <= PeriEDat;
    // Every kind other than 2 and 3 ends here. Only the year of PeriADat counts; PeriEDat is not
    // read.
    return xb::dateYear(d) == xb::dateYear(PeriADat);
}

std::string VORPERIJM(std::string_view name) {
    if (name.size() < 4) return {};
    for (size_t i = 0; i < 4; ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return {};
    // "2401" becomes "01.01.24"; the day before it is 31.12.2023, which gives "2312" with no
    // special case for January. Characters after the fourth are ignored.
    const std::string text = "01." + std::string(name.substr(2, 2)) + "." + std::string(name.substr(0, 2));
    const xb::Date first = xb::ctod(text, "dd.mm.yy", xEpoche);
    // Four digits need not name a month: "2413" passes the digit test but makes no date.
    if (first.empty()) return {};
    const xb::Civil c = xb::civil(xb::addDays(first, -1));
    return twoDigits(c.year) + twoDigits(c.month);
}

}  // namespace pyx

/*
 * Reads dates typed in short or incomplete forms and completes them from today. init takes the
 * field order and separator from the date format and sets up the words, so it must have run before
 * a text is read. c2d reads a date as written, while xc2d tries in turn full digits, short words,
 * digits without separators and parts with separators. The last two fill in missing parts and use
 * mkStr to put them in the order of the format for ctod.
 */
#include "system/dateinput.h"

#include <algorithm>

#include "common/calendar.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"

namespace pyx {

namespace {
using xb::Date;

// The texts of a list argument, or an empty list when it is not an array of n elements.
std::vector<std::string> listArg(const xb::Value& v, size_t n) {
    if (!v.isArray() || !v.arr() || v.arr()->size() < n) return {};
    std::vector<std::string> out;
    for (size_t i = 0; i < n; ++i) out.push_back((*v.arr())[i].str());
    return out;
}

bool isBlank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

std::string withoutBlanks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

// SubStr(s, from): the rest of s from the 1-based position on.
std::string from(std::string_view s, long pos) { return xb::substr(s, pos); }
std::string first(std::string_view s, long n) { return xb::left(s, n); }

// Today's parts as the completion writes them.
std::string todayYear() { return xb::str(double(xb::dateYear(xb::today())), 4, 0); }
std::string todayMonth() { return xb::str(double(xb::dateMonth(xb::today())), 2, 0); }
std::string todayDay() { return xb::str(double(xb::dateDay(xb::today())), 2, 0); }
}  // namespace

DatumInt::DatumInt(const xb::Value& format, const xb::Value& shortWords, const xb::Value& weekdays,
                   const xb::Value& directions) {
    init(format, shortWords, weekdays, directions);
}

DatumInt& DatumInt::init(const xb::Value& format, const xb::Value& shortWords, const xb::Value& weekdays,
                         const xb::Value& directions) {
    // The format goes into xb's shared settings, by which ctod later reads. A value that is not
    // text leaves the present format in force.
    if (format.isText()) xb::setDateFormat(format.str());
    std::string f = xb::lower(xb::dateSettings().format);
    // Positions count from 1, so 0 is free to mean that the format lacks the part.
    auto pos = [&](char c) {
        size_t p = f.find(c);
        return p == std::string::npos ? 0 : int(p) + 1;
    };
    nDPos = pos('d');
    nMPos = pos('m');
    nYPos = pos('y');
    lLong = f.size() > 8;
    // The separator stands before the day group, or two places after its start.
    size_t sepAt = nDPos > 1 ? size_t(nDPos - 2) : size_t(nDPos + 1);
    // "dd.mm.yyyy" has the day at 1 and gives index 2; "mm/dd/yyyy" has it at 4 and also gives
    // index 2. If a format letter stands there, "." is used instead.
    char sep = sepAt < f.size() ? xb::dateSettings().format[sepAt] : 'd';
    if (sep == 'd' || sep == 'm' || sep == 'y' || sep == 'D' || sep == 'M' || sep == 'Y') sep = '.';
    cSep = std::string(1, sep);
    onlySep = cSep + cSep;

    auto words = listArg(shortWords, 8);
    // A one-letter word is a set of letters: with "gcy", each of g, c and y stands for yesterday.
    if (words.empty()) words = {"", "v", "gcy", "hd", "mjt", "", xb::T("ü"), "l"};
    c1Vorges = words[1];
    cGestern = words[2];
    cHeute = words[3];
    cMorgen = words[4];
    c1UebMor = words[6];
    c1Letztr = words[7];

    auto days = listArg(weekdays, 7);
    if (days.empty()) days = {"mo", "di", "mi", "do", "fr", "sa", "so"};
    for (auto& d : days) d = xb::lower(first(d, 2));
    cMo = days[0], cDi = days[1], cMi = days[2], cDo = days[3], cFr = days[4], cSa = days[5], cSo = days[6];

    auto dirs = listArg(directions, 4);
    if (dirs.empty()) dirs = {"w", "v", "n", xb::T("ü")};
    cVorvor = dirs[0], cVorig = dirs[1], cNaechs = dirs[2], cUebNae = dirs[3];

    // Two-letter codes for the edges of a month: the direction followed by "1" for the first day
    // or by the last-day letter, so "v1" and "vl" with the default words.
    cVorVorE = cVorvor + "1", cVorVorL = cVorvor + c1Letztr;
    cVorigeE = cVorig + "1", cVorigeL = cVorig + c1Letztr;
    cNaechsE = cNaechs + "1", cNaechsL = cNaechs + c1Letztr;
    cUebernE = cUebNae + "1", cUebernL = cUebNae + c1Letztr;
    return *this;
}

void DatumInt::order(Part out[3]) const {
    // By position; a part the format lacks goes last.
    std::pair<int, Part> p[3] = {{nDPos ? nDPos : 1000, D}, {nMPos ? nMPos : 1001, M}, {nYPos ? nYPos : 1002, Y}};
    std::sort(std::begin(p), std::end(p), [](auto& a, auto& b) { return a.first < b.first; });
    for (int i = 0; i < 3; ++i) out[i] = p[i].second;
}

std::string DatumInt::mkStr(std::string_view d, std::string_view m, std::string_view y) const {
    Part o[3];
    order(o);
    auto part = [&](Part k) { return std::string(k == D ? d : k == M ? m : y); };
    return part(o[0]) + cSep + part(o[1]) + cSep + part(o[2]);
}

Date DatumInt::c2d(std::string_view text) const {
    // Here nothing typed means no date; xc2d answers the same input with today.
    if (isBlank(text) || withoutBlanks(text) == onlySep) return Date{};
    if (text.find(cSep) == std::string_view::npos && (text.size() == 6 || text.size() == 8)) {
        Part o[3];
        order(o);
        std::string parts[3];  // by Part
        size_t p = 0;
        for (Part k : o) {
            // With "dd.mm.yyyy", "31012024" splits into 31, 01 and 2024 and reaches stoDate as
            // "20240131". Six digits go through ctod, which settles the century of the two-digit
            // year.
            size_t w = text.size() == 8 && k == Y ? 4 : 2;
            parts[k] = std::string(text.substr(p, w));
            p += w;
        }
        if (text.size() == 8) return xb::stoDate(parts[Y] + parts[M] + parts[D]);
        return xb::ctod(mkStr(parts[D], parts[M], parts[Y]));
    }
    return xb::ctod(text);
}

Date DatumInt::xc2d(std::string_view text) const {
    Date today = xb::today();
    if (isBlank(text) || withoutBlanks(text) == onlySep) return today;
    std::string t = xb::rtrim(text);
    bool hasSep = t.find(cSep) != std::string::npos;
    size_t len = t.size();
    // Only text that starts with a number above 0 counts as numeric, so "0" goes to the short
    // words and, with the default ones, ends as today.
    bool numeric = xb::val(t) > 0;

    if (!hasSep && (len == 6 || len == 8) && numeric) return c2d(t);
    if (!numeric && len >= 1 && len <= 3) {
        std::string w = xb::lower(t);
        if (len == 1) {
            auto in = [&](const std::string& set) { return set.find(w[0]) != std::string::npos; };
            if (in(cHeute)) return today;
            if (in(cMorgen)) return xb::addDays(today, 1);
            if (in(c1UebMor)) return xb::addDays(today, 2);
            if (in(cGestern)) return xb::addDays(today, -1);
            if (in(c1Vorges)) return xb::addDays(today, -2);
            if (in(c1Letztr)) return MOLETZTER(today);
            return today;
        }
        Date mon = montag(today);
        const std::string* week[7] = {&cMo, &cDi, &cMi, &cDo, &cFr, &cSa, &cSo};
        if (len == 2) {
            // Each step goes to the edge of a month and then one day across it, so month lengths
            // and year ends need no care. From 15 March this gives 1 February, 31 January and then
            // 1 January.
            if (w == cVorVorE) return MOERSTER(xb::addDays(VORMO1ER(today), -1));
            if (w == cVorVorL) return xb::addDays(VORMO1ER(today), -1);
            if (w == cVorigeE) return VORMO1ER(today);
            if (w == cVorigeL) return xb::addDays(MOERSTER(today), -1);
            if (w == cNaechsE) return xb::addDays(MOLETZTER(today), 1);
            if (w == cNaechsL) return MOLETZTER(xb::addDays(MOLETZTER(today), 1));
            if (w == cUebernE) return xb::addDays(MOLETZTER(xb::addDays(MOLETZTER(today), 1)), 1);
            if (w == cUebernL) return MOLETZTER(xb::addDays(MOLETZTER(xb::addDays(MOLETZTER(today), 1)), 1));
            // Weekday names are tried after the month codes, so a month code wins if both are
            // spelled alike. The day is counted from mon, 0 for the first name to 6 for the last.
            for (int i = 0; i < 7; ++i)
                if (w == *week[i]) return xb::addDays(mon, i);
            return today;
        }
        std::string dir = w.substr(0, 1), day = w.substr(1);
        // A letter that is none of the three tested directions counts as one week ahead: with the
        // default words "vmo" is mon less 7 days, while "nmo" and "xmo" are both mon plus 7.
        int offset = dir == cVorig ? -7 : dir == cUebNae ? 14 : dir == cVorvor ? -14 : 7;
        for (int i = 0; i < 7; ++i)
            if (day == *week[i]) return xb::addDays(mon, i + offset);
        return today;
    }
    if (!hasSep) return digitsWithoutSeparator(t);
    return withSeparators(t);
}

// Cuts the digits up in the order of the format. With "dd.mm.yyyy", "1503" gives day 15 and month
// 03, while "35" gives day 03 and month 5 because 35 is no day; the year then comes from today.
Date DatumInt::digitsWithoutSeparator(const std::string& t) const {
    Part o[3];
    order(o);
    std::string d, m, y, rest;
    // A leading pair too large for its part is one digit with a "0" before it.
    auto take = [](const std::string& s, double max, std::string& part, std::string& rest) {
        // Some calls pass the same string as s and rest, so rest must be assigned last.
        part = first(s, 2);
        if (xb::val(part) > max) {
            part = "0" + first(s, 1);
            rest = from(s, 2);
        } else {
            rest = from(s, 3);
        }
    };
    if (o[0] == D) {
        take(t, 31, d, rest);
        if (o[1] == M) {
            take(rest, 12, m, rest);
            y = first(rest, 4);
        } else {
            // The year takes four digits when at least four are left. That can leave none for the
            // month, which then comes from today.
            if (rest.size() < 4) {
                y = first(rest, 2);
                rest = from(rest, 3);
            } else {
                y = first(rest, 4);
                rest = from(rest, 5);
            }
            m = first(rest, 2);
        }
    } else if (o[0] == M) {
        take(t, 12, m, rest);
        if (o[1] == D) {
            take(rest, 31, d, rest);
            y = xb::alltrim(first(rest, 4));
        } else {
            if (rest.size() < 4 || !lLong) {
                y = first(rest, 2);
                rest = from(rest, 3);
            } else {
                y = first(rest, 4);
                rest = from(rest, 5);
            }
            d = first(rest, 2);
        }
    } else {
        // With the year in front the digits are cut by width alone; the pairs behind it do not get
        // the one-digit correction that take makes.
        size_t w = lLong || t.size() > 7 ? 4 : 2;
        y = first(t, long(w));
        rest = from(t, long(w) + 1);
        if (o[1] == D) {
            d = first(rest, 2);
            m = xb::substr(rest, 3, 2);
        } else {
            m = first(rest, 2);
            d = xb::substr(rest, 3, 2);
        }
    }

    if (isBlank(y)) {
        y = todayYear();
    } else {
        // Written again as a number: four places when typed with four, else two
        // (a value of 100 or more gives stars there, so no date).
        y = xb::str(xb::val(y), y.size() == 4 ? 4 : 2, 0);
    }
    // A missing part and a typed 0 both read as 0 and are replaced from today.
    if (xb::val(m) == 0) m = todayMonth();
    if (xb::val(d) == 0) d = todayDay();
    return xb::ctod(mkStr(d, m, y));
}

// Needs at least one separator in t, which xc2d has checked.
Date DatumInt::withSeparators(const std::string& t) const {
    Part o[3];
    order(o);
    size_t s1 = t.find(cSep);
    std::string p1 = t.substr(0, s1), rest = t.substr(s1 + 1);
    size_t s2 = rest.find(cSep);
    bool second = s2 != std::string::npos;
    std::string p2, p3;
    if (second) {
        p2 = rest.substr(0, s2);
        p3 = rest.substr(s2 + 1);
    }
    std::string parts[3];  // by Part
    parts[o[0]] = p1;
    if (second) {
        parts[o[1]] = p2;
        parts[o[2]] = o[2] == Y ? p3 : first(p3, 2);
    } else {
        // In day-month-year order "5.13" becomes day 5 and month 01.
        Part k = o[1];
        if (k == Y)
            parts[Y] = first(rest, lLong ? 4 : 2);
        else
            parts[k] = first(rest, 2);
        // Only the day-month-year order turns a month above 12 into one digit.
        if (o[0] == D && k == M && xb::val(parts[M]) > 12) parts[M] = "0" + first(rest, 1);
    }
    // Which parts are filled from today, as the format order decides.
    bool fillM = false, fillD = false, fillY = false;
    // With "5.." in day-month-year order, month and year are empty and come from today. In the
    // orders not listed here the parts stay as typed.
    if (second) {
        if (o[0] == D && o[1] == M) fillM = fillY = true;  // D.M.Y
        if (o[0] == M && o[1] == D) fillD = fillY = true;  // M.D.Y
        if (o[0] == Y && o[1] == M) fillM = fillD = true;  // Y.M.D
    } else {
        // The third part was not typed, so it is set outright; a flag marks the second part where
        // that may be filled as well.
        if (o[0] == D && o[1] == M) parts[Y] = todayYear();
        if (o[0] == D && o[1] == Y) parts[M] = todayMonth();
        if (o[0] == M && o[1] == D) fillD = true, parts[Y] = todayYear();
        if (o[0] == M && o[1] == Y) fillY = true, parts[D] = todayDay();
        if (o[0] == Y && o[1] == M) fillM = true, parts[D] = todayDay();
        if (o[0] == Y && o[1] == D) fillD = true, parts[M] = todayMonth();
    }
    // The year is tested for blank only, since "00" can be a year, while a month or day of 0
    // counts as missing.
    if (fillY && isBlank(parts[Y])) parts[Y] = todayYear();
    if (fillM && xb::val(parts[M]) == 0) parts[M] = todayMonth();
    if (fillD && xb::val(parts[D]) == 0) parts[D] = todayDay();
    return xb::ctod(mkStr(parts[D], parts[M], parts[Y]));
}

}  // namespace pyx

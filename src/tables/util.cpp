// Small helpers of this folder: paths, base names, dates, files.
#include <unistd.h>

#include <sys/stat.h>

#include <cstdio>

#include "platform/dbe/dbe.h"
#include "platform/dbe/files.h"
#include "platform/xbase/error.h"
#include "platform/xbase/runtime.h"
#include "tables/internal.h"

namespace pyx::detail {

// An xBase error in DBCREATE is turned into false by the handler and leads to one more attempt.
// After the second failure the caller gets false, without the cause.
bool createTable(const std::string& cFile, const Structure& s, const std::string& cDriver) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool created = xb::guarded(
            [&] {
                dbe::DBCREATE(cFile, s, cDriver);
                return true;
            },
            [](const xb::XbError&) { return false; });
        if (created) return true;
    }
    return false;
}

// An empty path stays empty and so still means the current directory; a separator added to it
// would make it the root. "C:\DATA" becomes "C:/DATA/".
std::string withSeparator(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// Only blanks at the two ends are cut, those inside stay. For "  a\b " first is 2 and the last
// non-blank is 4, so three characters remain and the result is "a/b/".
std::string preparePath(std::string path) {
    const auto first = path.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return withSeparator(path.substr(first, path.find_last_not_of(' ') - first + 1));
}

bool validBase(std::string_view base) {
    if (base.empty() || base.find("..") != std::string_view::npos) return false;
    // The unsigned type matters: as a signed char, a byte from 0x80 on would be negative, count as
    // below 0x20, and names with umlauts would be refused.
    for (unsigned char c : base) {
        if (c < 0x20 || c == 0x7f) return false;
        switch (c) {
            case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>':
            case '|': case '.':
                return false;
            default:
                break;
        }
    }
    return true;
}

// An empty date gives 0 for all three parts, which year and dateDigits pass on as 0 and
// "00000000".
void civil(xb::Date d, int& y, int& m, int& day) {
    if (d.empty()) {
        y = m = day = 0;
        return;
    }
    // Civil date of a Julian day number.
    const int a = d.jd + 32044;
    const int b = (4 * a + 3) / 146097;
    const int c = a - 146097 * b / 4;
    const int dd = (4 * c + 3) / 1461;
    const int e = c - 1461 * dd / 4;
    // mm counts months from March as 0, which puts the leap day at the end of the counted year.
    // January and February come out as 10 and 11, so mm / 10 is 1 for them and moves the year on.
    // Day number 2451545 gives b 67, dd 99, e 306 and mm 10, hence 1 January 2000.
    const int mm = (5 * e + 2) / 153;
    day = e - (153 * mm + 2) / 5 + 1;
    m = mm + 3 - 12 * (mm / 10);
    y = 100 * b + dd - 4800 + mm / 10;
}

int year(xb::Date d) {
    int y, m, day;
    civil(d, y, m, day);
    return y;
}

std::string dateDigits(xb::Date d) {
    int y, m, day;
    civil(d, y, m, day);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, day);
    return buf;
}

std::string year4(int y) {
    std::string s = std::to_string(y);
    while (s.size() < 4) s.insert(s.begin(), '0');
    return s;
}

xb::Date today() { return xb::clock().today(); }

// The separator stays on the result, so a file name can be appended directly. A name without a
// directory gives an empty string.
std::string dirPart(std::string_view file) {
    auto pos = file.find_last_of("/\\");
    if (pos == std::string_view::npos) return {};
    return std::string(file.substr(0, pos + 1));
}

std::string withoutExt(std::string_view file) {
    auto dot = file.rfind('.');
    auto sep = file.find_last_of("/\\");
    if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep))
        return std::string(file);
    // The count includes the dot, so extensions of up to three characters are removed: "A.DBF" has
    // 5 - 1 = 4 and becomes "A", while "LIST.2024" has 9 - 4 = 5 and stays whole.
    if (file.size() - dot > 4) return std::string(file);
    return std::string(file.substr(0, dot));
}

bool fileExists(const std::string& path) { return dbe::tableFileExists(path); }

void eraseFile(const std::string& path) { dbe::eraseTableFile(path); }

}  // namespace pyx::detail

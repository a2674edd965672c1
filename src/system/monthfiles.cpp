/*
 * Finds the files of one family in one of two ways, chosen by c_DCType. Below 2 it matches a
 * wildcard mask against the server's table list or the directory itself; from 2 on it builds one
 * name after another with CSDIRDTFNAME, going back in time, and keeps those that D_USE can open.
 * Both ways take the directory from c_DatP through dataDir and return bare names.
 */
#include "system/monthfiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/dbe/dbe.h"
#include "platform/dbe/files.h"
#include "platform/xbase/dates.h"
#include "tables/access.h"
#include "tables/globals.h"

namespace pyx {

int c_DCType = 0;

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string twoDigits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// An empty c_DatP stays empty, which listDirectory reads as the current directory; adding the
// slash there would turn it into the root. Otherwise "C:\DATA" becomes "C:/DATA/", ready for a
// file name to be appended.
std::string dataDir() {
    std::string d = c_DatP;
    for (char& c : d)
        if (c == '\\') c = '/';
    if (!d.empty() && d.back() != '/') d += '/';
    return d;
}

std::vector<std::string> listDirectory(const std::string& dir, const std::string& mask) {
    std::vector<std::string> out;
    // A data directory on the server: its tables stand for the files.
    std::vector<std::string> tables;
    // When the server answers for this directory, its list is final, even with no match; the file
    // system is read only when the call returns false.
    if (!dir.empty() && dbe::listServerTables(dir, tables)) {
        for (auto& name : tables)
            if (dosNameMatch(mask, name)) out.push_back(name);
        return out;
    }
    const std::string path = dir.empty() ? std::string(".") : dir;
    DIR* d = opendir(path.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == ".." || !dosNameMatch(mask, name)) continue;
        // The name alone does not tell a file from a directory, so the type is checked. stat
        // follows links: a link to a regular file counts, a dangling one is skipped.
        struct stat st{};
        if (stat((path + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) out.push_back(name);
    }
    closedir(d);
    return out;
}

}  // namespace

bool dosNameMatch(std::string_view mask, std::string_view name) {
    size_t i = 0, j = 0;
    while (i < mask.size()) {
        if (mask[i] == '?') {
            if (j == name.size() || name[j] == '.') {
                // At the end of a name part a run of "?" may stand for nothing.
                while (i < mask.size() && mask[i] == '?') ++i;
                continue;
            }
            ++i;
            ++j;
            continue;
        }
        if (j == name.size() || lower(mask[i]) != lower(name[j])) return false;
        ++i;
        ++j;
    }
    return j == name.size();
}

std::string CSDIRDTFNAME(std::string_view cPrefix, int nYearDigits, bool lMonth, bool lDay, int nYear, int nMonth,
                         int nDay) {
    char year[16];
    std::snprintf(year, sizeof year, "%04d", nYear);
    std::string y(year);
    // Clamped to 0 to 4 so that substr cannot start before the year text. Prefix "AB", 2 digits,
    // year 2024 and month 3 give "AB2403" plus c_ExtD.
    const int digits = nYearDigits < 0 ? 0 : (nYearDigits > 4 ? 4 : nYearDigits);
    std::string name(cPrefix);
    name += y.substr(y.size() - size_t(digits));
    if (lMonth || lDay) name += twoDigits(nMonth);
    if (lDay) name += twoDigits(nDay);
    return name + c_ExtD;
}

std::vector<std::string> csDirDtFiles(std::string_view cPrefix, int nYearDigits, bool lMonth, bool lDay,
                                      xb::Date dStart, int& nCount, const xb::Value& nMaxMiss,
                                      const xb::Value& bWhile) {
    std::vector<std::string> result;
    nCount = 0;
    const bool fourDigits = nYearDigits > 2;

    if (c_DCType < 2) {
        std::string prefix(cPrefix);
        std::string mask;
        if (prefix.empty()) {
            char year[16];
            std::snprintf(year, sizeof year, "%04d", xb::dateYear(dStart));
            prefix = fourDigits ? std::string(year) : std::string(year).substr(2);
            mask = lDay ? "????" : "??";
        } else {
            mask.assign(size_t((fourDigits ? 4 : 2) + 2 + (lDay ? 2 : 0)), '?');
        }
        result = listDirectory(dataDir(), prefix + mask + c_ExtD);
        nCount = int(result.size());
        return result;
    }

    const int keep = dbe::SELECT();
    const int maxMiss = nMaxMiss.isNum() ? int(nMaxMiss.num()) : 3;
    // The trial opens below need a free area, so that the caller's table stays open.
    dbe::DBSELECTAREA(0);
    const xb::Civil start = xb::civil(dStart);
    int y = start.year, m = start.month, d = start.day;
    xb::Date day = dStart;
    std::string f = CSDIRDTFNAME(cPrefix, nYearDigits, lMonth, lDay, y, m, d);
    // Counts down to -1: with the default 3, the fourth miss in a row ends the loop, and a hit in
    // between restores 3. A negative nMaxMiss means no file is tried.
    int misses = maxMiss;
    const std::string dir = dataDir();
    auto goOn = [&] {
        if (!bWhile.isBlock()) return true;
        std::vector<xb::Value> args{xb::Value(y), xb::Value(m), xb::Value(d)};
        return bWhile.call(args).logical();
    };
    while (misses >= 0 && goOn()) {
        if (D_USE(dir + f, "", false, 2, true) == DUSE_OPEN) {
            misses = maxMiss;
            ++nCount;
            result.push_back(f);
            // Only the proof that the file opens is wanted, so it is closed before the next period
            // is tried.
            dbe::DBCLOSEAREA();
        } else {
            --misses;
        }
        if (lDay) {
            day = xb::addDays(day, -1);
            const xb::Civil c = xb::civil(day);
            y = c.year;
            m = c.month;
            d = c.day;
        } else if (lMonth) {
            // January wraps to December of the year before: 2024/1 is followed by 2023/12. The day
            // stays that of dStart, and bWhile receives it unchanged.
            if (--m < 1) {
                m = 12;
                --y;
            }
        } else {
            --y;
        }
        f = CSDIRDTFNAME(cPrefix, nYearDigits, lMonth, lDay, y, m, d);
    }
    dbe::DBSELECTAREA(keep);
    return result;
}

}  // namespace pyx

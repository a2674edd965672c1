/*
 * Keeps a workstation's report files in step with the database by comparing version stamps.
 * Fetching compares the stored stamp with the one recorded for this workstation, writes the file
 * if needed and returns the stamp. The caller hands that result to the save, which derives a new
 * stamp from the file's text and stores the file only if the two differ. The row helpers work on
 * the selected area, so VC must be selected before they run.
 */
#include "print/copies.h"

#include <cstdint>
#include <cstdio>
#include <fstream>

#include "common/texts.h"
#include "dialogs/filenames.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/report/ll.h"
#include "platform/xbase/codepage.h"
#include "print/files.h"
#include "print/filestore.h"
#include "print/storeutil.h"
#include "tables/access.h"
#include "tables/dirs.h"
#include "tables/globals.h"
#include "tables/store.h"

namespace pyx {

namespace {

using namespace print;

std::string padTo(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

// The key is the workstation padded to its full width, then the id, so the id starts at the same
// position in every key. The row test compares both fields again.
bool seekVc(const std::string& id, const std::string& workstation) {
    const std::string host = padTo(workstation, size_t(kStoreHostWidth));
    const std::string want = rtrim(id);
    return seekRow(host + padTo(want, size_t(kStoreIdWidth)), [&] {
        return dbe::fieldGet("ArbPlatz").str() == host && rtrim(dbe::fieldGet("IID").str()) == want;
    });
}

// Existence is judged by opening for reading, so a file that cannot be read counts as missing.
bool fileThere(const std::string& path) {
    std::ifstream in(dbe::resolveFile(path), std::ios::binary);
    return bool(in);
}

// VC row of this workstation for the id set to version (the row locked, or
// appended when new), committed and unlocked.
bool recordVersion(const std::string& id, const std::string& workstation, const std::string& version) {
    const bool found = seekVc(id, workstation);
    const bool held = found ? REC_LOCK(5) : ADD_REC(10);
    if (!held) return false;
    if (!found) {
        dbe::fieldPut("ArbPlatz", xb::Value(padTo(workstation, size_t(kStoreHostWidth))));
        dbe::fieldPut("IID", xb::Value(rtrim(id)));
    }
    dbe::fieldPut("IVersion", xb::Value(version));
    DBCU();
    return true;
}

// Skips leading blanks and stops at the first other non-digit: " 7 PM" gives 7, and text without
// digits gives 0.
int num(const std::string& s) {
    int n = 0;
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) n = n * 10 + (s[i] - '0');
    return n;
}

// Longer text keeps its last n characters. The blanks put in front become zeros at the end of
// LLVERSION.
std::string padLeft(const std::string& s, size_t n) {
    return s.size() >= n ? s.substr(s.size() - n) : std::string(n - s.size(), ' ') + s;
}

// substr throws when the start lies beyond the end; a short stamp gives empty parts here instead.
std::string sub(const std::string& s, size_t from, size_t len) {
    return from >= s.size() ? std::string() : s.substr(from, len);
}

}  // namespace

bool VC_SAVE(const std::string& id, const std::string& workstation, const std::string& version,
             std::optional<int> area) {
    dbe::KeepSelection guard;
    int own = 0;
    if (!area) {
        if (!openOwn(VC_USE, own)) return false;
    } else {
        dbe::DBSELECTAREA(*area);
    }
    const std::string host = workstation.substr(0, size_t(kStoreHostWidth));
    const bool ok = recordVersion(id, host, version.empty() ? defaultStamp() : version);
    // own is still 0 when the caller passed an area, so the caller's table stays open.
    if (own) closeOwn(VC_USE, own);
    return ok;
}

bool VC_DEL(const std::string& id, int area) {
    dbe::KeepSelection guard;
    dbe::DBSELECTAREA(area);
    const std::string want = rtrim(id);
    bool ok = true;
    // The seek key begins with the workstation, so rows of one id across workstations need a full
    // scan. A row that cannot be locked does not stop it; the remaining rows are still marked.
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
        if (dbe::Deleted() || rtrim(dbe::fieldGet("IID").str()) != want) continue;
        if (REC_LOCK(5))
            dbe::DBDELETE();
        else
            ok = false;
    }
    return ok;
}

namespace {

std::string fetch(const std::string& id, std::optional<int> inArea, std::optional<int> vcArea) {
    dbe::KeepSelection guard;
    if (c_UsrP == c_DatP) return VCTRL_LOCAL;
    // One area alone counts as none: both tables are then opened and closed here.
    const bool both = inArea && vcArea;
    int inOwn = 0, vcOwn = 0;
    if (!both) {
        if (!openOwn(IN_USE, inOwn)) return VCTRL_NOTABLE;
        if (!openOwn(VC_USE, vcOwn)) {
            closeOwn(IN_USE, inOwn);
            return VCTRL_NOTABLE;
        }
    }
    const int in = both ? *inArea : inOwn;
    const int vc = both ? *vcArea : vcOwn;
    const std::string host = c_HwID.substr(0, size_t(kStoreHostWidth));

    dbe::DBSELECTAREA(vc);
    // A missing row gives an empty version, which differs from any non-empty stored one and so
    // forces a write.
    const std::string have = seekVc(id, host) ? rtrim(dbe::fieldGet("IVersion").str()) : std::string();

    std::string result = VCTRL_NEW;
    dbe::DBSELECTAREA(in);
    if (seekId(id)) {
        result = rtrim(dbe::fieldGet("IVersion").str());
        const std::string path = c_UsrP + id;
        if (have != result || !fileThere(path)) {
            // The file is written before its version is recorded. In the other order a failed
            // write would leave a row claiming a copy that is not there, and the next call could
            // skip it. The content is read while IN is still selected.
            if (!writeWhole(path, dbe::fieldGet("IInhalt").str())) {
                result = VCTRL_WRITEFAIL;
            } else {
                dbe::DBSELECTAREA(vc);
                recordVersion(id, host, result);  // a failure only means the next call writes again
            }
        }
    }
    if (!both) {
        closeOwn(IN_USE, inOwn);
        closeOwn(VC_USE, vcOwn);
    }
    return result;
}

}  // namespace

std::string VCTRL(const std::string& id, std::optional<int> inArea, std::optional<int> vcArea) {
    if (!validStoreId(id)) return VCTRL_NOTABLE;
    const std::string result = fetch(id, inArea, vcArea);
    // A report nobody designed yet prints from the default shipped under its
    // name; an existing file is never replaced.
    const std::string path = c_UsrP + id;
    // Runs after every outcome of the fetch, also when the tables did not open.
    if (!fileThere(path)) ll::llCopyDefaultProject(dbe::newFileName(path));
    return result;
}

std::string LLVERSION(const std::string& text) {
    static const std::string tag = "LastModified=";
    const size_t at = text.find(tag);
    if (at == std::string::npos) {
        // No stamp in the text: one from its bytes, so an unchanged file
        // keeps its stamp.
        uint64_t h = 1469598103934665603ull;
        for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
        char buf[32];
        // The remainder is padded to 14 digits, the same length as a yyyymmddhhmmss stamp.
        std::snprintf(buf, sizeof buf, "%014llu", static_cast<unsigned long long>(h % 100000000000000ull));
        return buf;
    }
    const size_t from = at + tag.size();
    const size_t cr = text.find('\r', from);
    if (cr == std::string::npos) return {};
    const std::string v = text.substr(from, cr - from);
    std::string stamp;
    const size_t s1 = v.find('/');
    // A slash marks the month-first form with a 12-hour clock. "3/7/2024 2:05:09 PM" splits into
    // month 3, day 7, year 2024 and time "2:05:09 PM"; the hour becomes 14 and the stamp
    // 20240307140509.
    if (s1 != std::string::npos) {
        const size_t s2 = v.find('/', s1 + 1);
        const std::string month = v.substr(0, s1);
        const std::string day = s2 == std::string::npos ? sub(v, s1 + 1, std::string::npos) : v.substr(s1 + 1, s2 - s1 - 1);
        const size_t y = s2 == std::string::npos ? v.size() : s2 + 1;
        const std::string year = sub(v, y, 4);
        const std::string time = sub(v, y + 5, std::string::npos);
        const size_t c1 = time.find(':');
        int hour = num(c1 == std::string::npos ? time : time.substr(0, c1));
        if (time.find("PM") != std::string::npos) hour += 12;
        std::string minute, second;
        if (c1 != std::string::npos) {
            minute = sub(time, c1 + 1, 2);
            const size_t c2 = time.find(':', c1 + 1);
            if (c2 != std::string::npos) second = sub(time, c2 + 1, 2);
        }
        stamp = year + padLeft(month, 2) + padLeft(day, 2) + padLeft(std::to_string(hour), 2) + minute + second;
    } else {
        // Day-first text is cut at fixed positions: "07.03.2024, 14:05:09" gives 20240307140509.
        stamp = sub(v, 6, 4) + sub(v, 3, 2) + sub(v, 0, 2) + sub(v, 12, 2) + sub(v, 15, 2) + sub(v, 18, 2);
    }
    for (char& c : stamp)
        if (c == ' ') c = '0';
    return stamp;
}

bool VSAVE(const std::string& id, const std::string& kept, const std::string& file) {
    // A blank result means the user directory is the data directory, so the designed file already
    // lies in its place.
    if (rtrim(kept).empty()) return true;
    if (kept == VCTRL_WRITEFAIL || kept == VCTRL_NOTABLE) return false;
    std::string content;
    const bool present = readWhole(file, content);
    std::string stamp = LLVERSION(content);
    // An equal stamp means the design was not changed. A kept "*" never equals a stamp, so a new
    // project goes on to be stored.
    if (stamp == kept) return true;
    // Both tables get one stamp, also when the file gives none.
    if (stamp.empty()) stamp = defaultStamp();

    bool ok = false;
    if (validStoreId(id)) {
        dbe::KeepSelection guard;
        int vc = 0, in = 0;
        if (openOwn(VC_USE, vc) && openOwn(IN_USE, in)) {
            // Stored only while the store still holds what this workstation
            // fetched: a design elsewhere in the meantime is not overwritten.
            if (storeChecked(id, content, "", stamp, in, kept) == StoreResult::Stored)
                ok = VC_SAVE(id, c_HwID, stamp, vc);
        }
        closeOwn(IN_USE, in);
        closeOwn(VC_USE, vc);
    }
    if (!ok) {
        // Both separators count, and dir keeps its trailing one: "rep/a.lst" for user "MB" is
        // backed up as "rep/MB_BAK_a.lst".
        const size_t cut = file.find_last_of("/\\");
        const std::string dir = cut == std::string::npos ? std::string() : file.substr(0, cut + 1);
        const std::string name = cut == std::string::npos ? file : file.substr(cut + 1);
        std::string user = rtrim(c_UsrID);
        // Cuts leading blanks; an id of blanks only becomes empty.
        user.erase(0, user.find_first_not_of(' ') == std::string::npos ? user.size() : user.find_first_not_of(' '));
        const std::string backup = dir + user + "_BAK_" + name;
        if (present) writeWhole(backup, content);
        Fehler(gui::SetAppFocus(), llr("ZEWRERSP_I") + "!",
               xb::T("Geänderte Vorlagendatei konnte NICHT in der Datenbank gespeichert werden, und wurde als ") +
                   backup + " " + xb::T("gesichert!"));
    }
    return ok;
}

bool VDELIID(const std::string& id) {
    dbe::KeepSelection guard;
    bool ok = false;
    int vc = 0, in = 0;
    if (validStoreId(id) && openOwn(VC_USE, vc) && openOwn(IN_USE, in)) {
        // The store's row goes first. If that fails, the workstations' version rows stay, still
        // matching the stored project.
        if (IN_DEL(id, in)) ok = VC_DEL(id, vc);
    }
    closeOwn(IN_USE, in);
    closeOwn(VC_USE, vc);
    return ok;
}

}  // namespace pyx

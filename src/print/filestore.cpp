/*
 * Keeps whole texts as records of the table IN, found by a checked and padded id. Reading, storing
 * and deleting all go through seekId, which leaves the table on the record that is then read or
 * written, so nothing may move it in between. IN_SAVE is storeChecked without a precondition. The
 * work is done in the caller's area or, for reading and storing, in a table opened and closed for
 * the call, and the selected area is put back afterwards.
 */
#include "print/filestore.h"

#include <cstdio>

#include "dialogs/filenames.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/runtime.h"
#include "print/storeutil.h"
#include "tables/access.h"
#include "tables/globals.h"
#include "tables/store.h"

namespace pyx {

namespace print {

// A count of 3661 seconds gives 010101 as the time part; % 24 keeps a count of 86400 from writing
// hour 24.
std::string defaultStamp() {
    xb::Clock& c = xb::clock();
    const xb::Date d = c.today();
    const int secs = int(c.secondsSinceMidnight());
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", xb::dateYear(d), xb::dateMonth(d), xb::dateDay(d),
                  (secs / 3600) % 24, (secs / 60) % 60, secs % 60);
    return buf;
}

bool validStoreId(std::string_view id) {
    if (id.empty() || id.size() > size_t(kStoreIdWidth)) return false;
    // Splits at the dots and checks every part: "PYX.INI" gives PYX and INI, and a trailing dot
    // leaves an empty part to be judged too.
    size_t from = 0;
    while (true) {
        const size_t dot = id.find('.', from);
        const std::string_view part = id.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from);
        if (!safeNamePart(part)) return false;
        if (dot == std::string_view::npos) return true;
        from = dot + 1;
    }
}

bool seekRow(const std::string& key, const std::function<bool()>& matches) {
    // A padded key finds only the exact id: a shorter one would also find a
    // longer id that begins with it.
    if (dbe::ORDCOUNT() > 0) {
        const int old = dbe::ordSetFocus(1);
        bool found = false;
        if (dbe::DBSEEK(xb::Value(key), false)) {
            // Rows with equal keys lie together in the order, so the first mismatch ends the
            // search; deleted rows are stepped over, as a live one may follow.
            for (; !dbe::Eof(); dbe::DBSKIP()) {
                if (!matches()) break;
                if (!dbe::Deleted()) {
                    found = true;
                    break;
                }
            }
        }
        // The record number is kept across the change of order, so the caller finds the table on
        // the row that was found.
        const int64_t rec = dbe::RECNO();
        dbe::ordSetFocus(old);
        dbe::DBGOTO(rec);
        return found;
    }
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
        if (!dbe::Deleted() && matches()) return true;
    return false;
}

bool seekId(const std::string& id) {
    std::string key = id;
    // resize would also cut a longer id, so callers check it with validStoreId first.
    key.resize(size_t(kStoreIdWidth), ' ');
    const std::string want = rtrim(id);
    return seekRow(key, [&] { return rtrim(dbe::fieldGet("IID").str()) == want; });
}

StoreResult storeChecked(const std::string& id, const std::string& content, const std::string& name,
                         const std::string& version, std::optional<int> area,
                         const std::optional<std::string>& expected) {
    if (!validStoreId(rtrim(id))) return StoreResult::Failed;
    dbe::KeepSelection guard;
    int own = 0;
    if (!area) {
        if (!openOwn(IN_USE, own)) return StoreResult::Failed;
    } else {
        dbe::DBSELECTAREA(*area);
    }
    StoreResult result = StoreResult::Failed;
    bool held = false, isNew = false, fileLocked = false;
    if (seekId(id)) {
        // An existing id needs just its record locked; the file lock is taken only to append.
        held = REC_LOCK(5);
    } else if (FIL_LOCK(10)) {
        // Looked up again under the lock: another workstation may have
        // appended the id meanwhile.
        fileLocked = true;
        if (seekId(id)) {
            // The file lock already covers this record.
            held = true;
        } else if (expected && *expected != "*") {
            result = StoreResult::Changed;  // the version kept was deleted meanwhile
        } else {
            held = ADD_REC(10);
            isNew = held;
        }
    }
    if (held) {
        bool ok = true;
        // Checked while the lock is held, so the version cannot change before the write. "*"
        // passes only for a record appended just now; any other text must equal the stored
        // IVersion, trailing blanks aside.
        if (expected) {
            if (*expected == "*")
                ok = isNew;
            else
                ok = !isNew && rtrim(dbe::fieldGet("IVersion").str()) == rtrim(*expected);
        }
        if (!ok) {
            result = StoreResult::Changed;
        } else {
            dbe::fieldPut("IInhalt", xb::Value(content));
            dbe::fieldPut("IVersion", xb::Value(version.empty() ? defaultStamp() : version));
            dbe::fieldPut("ID", xb::Value(c_UsrID));
            if (isNew) dbe::fieldPut("IID", xb::Value(rtrim(id)));
            if (!name.empty()) dbe::fieldPut("IName", xb::Value(name));
            result = StoreResult::Stored;
        }
    }
    if (held || fileLocked) DBCU();
    if (own) closeOwn(IN_USE, own);
    return result;
}

}  // namespace print

int IN_READ(const std::string& id, std::string& content, std::optional<int> area) {
    using namespace print;
    dbe::KeepSelection guard;
    int own = 0;
    if (!area) {
        if (!openOwn(IN_USE, own)) return -1;
    } else {
        dbe::DBSELECTAREA(*area);
    }
    int result = 0;
    std::string text;
    if (validStoreId(rtrim(id)) && seekId(id)) {
        text = dbe::fieldGet("IInhalt").str();
        result = 1;
    }
    if (own) closeOwn(IN_USE, own);
    content = text;
    return result;
}

bool IN_SAVE(const std::string& id, const std::string& content, const std::string& name, const std::string& version,
             std::optional<int> area) {
    return print::storeChecked(id, content, name, version, area, std::nullopt) == print::StoreResult::Stored;
}

bool IN_DEL(const std::string& id, int area) {
    using namespace print;
    dbe::KeepSelection guard;
    dbe::DBSELECTAREA(area);
    // An id that is invalid or not stored counts as already deleted.
    if (!validStoreId(rtrim(id)) || !seekId(id)) return true;
    if (!REC_LOCK(5)) return false;
    dbe::DBDELETE();
    return true;
}

}  // namespace pyx

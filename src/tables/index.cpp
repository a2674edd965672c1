// Index files of a table: open the list, build it, erase it.
#include <unistd.h>

#include <mutex>
#include <set>

#include "platform/dbe/dbe.h"
#include "platform/dbe/files.h"
#include "platform/dbe/pgdriver.h"
#include "platform/xbase/error.h"
#include "platform/xbase/runtime.h"
#include "tables/access.h"
#include "tables/globals.h"
#include "tables/internal.h"

namespace pyx {

namespace {
// A file still reported missing right after a build is not built again and
// again within one call.
constexpr int kMaxBuilds = 2;
// A missing file another workstation is building at this moment: its lock
// on the table is refused until it is done, and then the file is there.
// Looked at again every tenth of a second, for up to five seconds.
constexpr int kBuildLooks = 50;

// Index files refused at open after the whole wait for the table's lock
// (another workstation kept it): a run that opens the table again, row by
// row, looks once more for the lock but does not wait for it again.
std::mutex gRefusedMu;
std::set<std::string> gRefused;

bool refusedBefore(const std::string& file) {
    std::lock_guard lock(gRefusedMu);
    return gRefused.count(file) > 0;
}

void noteRefused(const std::string& file, bool refused) {
    std::lock_guard lock(gRefusedMu);
    if (refused)
        gRefused.insert(file);
    else
        gRefused.erase(file);
}

// An index file the engine found damaged (and could not mend in place):
// built again from the list, as a missing one is.
bool damagedIndex(const xb::XbError& e) {
    if (e.genCode != dbe::EG_CORRUPTION || e.filename.size() < 4) return false;
    std::string ext = e.filename.substr(e.filename.size() - 4);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return ext == ".NTX";
}
}  // namespace

bool I_USE(const IndexList& aList, bool lDriverNamed) {
    const size_t count = aList.size();
    bool result = false;
    size_t pos = 0;
    int builds = 0, looks = 0;
    while (pos < count) {
        bool stop = xb::guarded(
            [&] {
                dbe::ORDLISTADD(aList[pos].file);
                noteRefused(aList[pos].file, false);
                result = true;
                ++pos;
                return false;
            },
            [&](const xb::XbError& e) {
                bool missing;
                const bool damaged = !c_oSession && damagedIndex(e);
                if (!c_oSession || lDriverNamed) {
                    missing = e.osCode == dbe::OS_NOTFOUND || damaged;
                } else {
                    int code = c_oSession->getLastError();
                    missing = code == dbe::pg::kErrNoTable || code == dbe::pg::kErrNoIndex;
                }
                if (!missing || builds >= kMaxBuilds) {
                    noteOpenFailure(e);
                    result = false;
                    return true;
                }
                if (!dbe::FLOCK()) {
                    if (looks++ >= kBuildLooks || refusedBefore(aList[pos].file)) {
                        // The file and why: damaged, or missing, and not
                        // to be built while another holds the table.
                        noteRefused(aList[pos].file, true);
                        std::string why = e.description;
                        if (!e.filename.empty() && why.find(e.filename) == std::string::npos) why += ": " + e.filename;
                        // A damaged or stale index is built again by the
                        // next open that gets the lock, as a missing one is:
                        // each is only kept from being built by the other's
                        // lock, and the next run mends it by itself.
                        noteOpenFailure(why, damaged ? OpenFailureCodes{e.genCode, dbe::OS_LOCKED}
                                                     : OpenFailureCodes{xb::EG_OPEN, dbe::OS_SHARING});
                        result = false;
                        return true;
                    }
                    xb::clock().sleepHundredths(10);
                    return false;  // the same file again
                }
                // Built by another workstation while we waited for the lock:
                // built again, it would replace the file that one has open.
                if (!damaged && dbe::tableFileExists(aList[pos].file) && looks++ < kBuildLooks) {
                    dbe::DBUNLOCK();
                    return false;
                }
                noteOpenFailure(std::string());
                if (I_MAKE(aList)) {
                    ++builds;
                    pos = 0;  // the build closed the orders added so far
                    return false;
                }
                // Why the build failed (a full disk) says more than why the open did.
                if (lastOpenFailure().empty()) noteOpenFailure(e);
                result = false;
                return true;
            });
        if (stop) break;
    }
    return result;
}

bool I_MAKE(const IndexList& aList) {
    if (!dbe::FLOCK()) return false;
    bool result = false;
    for (const auto& entry : aList) {
        bool ok = xb::guarded(
            [&] {
                if (entry.descending) {
                    dbe::OrdCond cond;
                    cond.descending = true;
                    cond.start = dbe::RECNO();
                    dbe::ORDCONDSET(cond);
                    dbe::ORDCREATE(entry.file, "", entry.key, nullptr, false);
                } else {
                    dbe::DBCREATEINDEX(entry.file, entry.key, nullptr, false);
                }
                return true;
            },
            [](const xb::XbError& e) {
                noteOpenFailure(e);
                return false;
            });
        result = ok;
        if (!ok) break;
    }
    dbe::ORDLISTCLEAR();
    dbe::DBUNLOCK();
    return result;
}

int IFDEL(const IndexList& aList) {
    for (const auto& entry : aList) detail::eraseFile(entry.file);
    return int(aList.size());
}

}  // namespace pyx

// Network variables of the system-parameter record and its counters.
#include "records/netvar.h"

#include <set>

#include "platform/dbe/dbe.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/error.h"
#include "platform/xbase/rtl.h"
#include "records/nvargs.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/prompt.h"

namespace pyx {

namespace {

using records::detail::inArea;
using records::detail::sharedIn;

constexpr int XBPMB_RETRYCANCEL = 5;
constexpr int XBPMB_RET_RETRY = 4;
constexpr int kRegistryArea = 9;
constexpr int kLastRunningNr = 99999;

// True only for Retry; any other answer of the box counts as Cancel and makes NetVar return NIL.
bool askRetry() {
    return confirmBox(xb::T("Die Eindeutigkeitsdatei kann nicht geöffnet werden"), "NetVar",
                      XBPMB_RETRYCANCEL, XBPMB_WARNING_STYLE) == XBPMB_RET_RETRY;
}

// The smallest workstation number no record of the registry holds, while the
// registry is open in its area; 0 when none is free or it is not open there.
int freeWorkstationNumber() {
    dbe::WorkArea* pc = dbe::workspace().findArea(kRegistryArea);
    // Another table may be open under this area number, so the alias is tested too. The 0 given
    // then reads the same as no number being free.
    if (!pc || !pc->used() || xb::upper(pc->alias()) != "PC") return 0;
    // The scan moves the record pointer of an area that NetVar did not open, so the position is
    // kept here and put back after the loop.
    const int64_t saved = pc->recNo();
    std::set<int> taken;
    pc->goTop();
    while (!pc->eof()) {
        // Deleted records do not hold their number; it can be handed out again.
        if (!pc->deleted()) taken.insert(int(pc->get("APNr").num()));
        pc->skip(1);
    }
    pc->goTo(saved);
    // With 1, 2 and 4 taken this gives 3.
    for (int nr = 1; nr <= kLastWorkstationNr; ++nr)
        if (nr != kBlankWorkstationNr && !taken.count(nr)) return nr;
    return 0;
}

// The next number after the stored one, never the blank-coded one.
int nextWorkstationNumber(double stored) {
    // A stored value below 1 starts the count at 1. The caller admits only values below 9999, so
    // the result stays in range.
    int nr = stored < 1 ? 1 : int(stored) + 1;
    // CODAPN would pack 404 as the pairs 4 and 4, and 4 + 28 = 32 is the blank. So 403 is followed
    // by 405.
    if (nr == kBlankWorkstationNr) ++nr;
    return nr;
}

xb::Value balances() {
    std::string lists;
    for (int i = 1; i <= 4; ++i) lists += xb::alltrim(dbe::fieldGet("Sld" + std::to_string(i) + "LAL").str());
    // One non-empty list is enough for all four pairs to be returned, so a pair's place in the
    // array matches its field number.
    if (lists.empty()) return {};
    xb::Array pairs;
    for (int i = 1; i <= 4; ++i) {
        const std::string n = std::to_string(i);
        pairs.push_back(xb::Value::array({xb::Value(xb::alltrim(dbe::fieldGet("SLD" + n + "Titl").str())),
                                          xb::Value(xb::alltrim(dbe::fieldGet("Sld" + n + "LAL").str()))}));
    }
    return xb::Value::array(std::move(pairs));
}

}  // namespace

// Works in three stages: open NV, read or advance under guarded, then unlock, close and reselect.
// The early returns inside the guarded part still reach the last stage.
xb::Value NetVar(const xb::Value& name, const xb::Value&, const xb::Value& quiet) {
    const int previous = dbe::SELECT();
    const bool lQuiet = quiet.isLogical() && quiet.logical();
    int area = 0;
    bool open = false;
    for (;;) {
        // sharedIn passes the address of area, so a failed attempt may have changed it; 0 asks for
        // a new area again.
        area = 0;
        open = NV_USE(true, sharedIn(area)) > 0;
        // A quiet caller goes on without NV: PRJARS and PRJBVS then give 99, other names NIL.
        if (open || lQuiet) break;
        if (!askRetry()) {
            dbe::DBSELECTAREA(previous);
            return {};
        }
    }
    const std::string n = xb::upper(name.str());
    xb::Value result;
    bool locked = false;  // the record's lock is held
    bool write = false;   // a counter moved: commit before the lock goes
    xb::guarded(
        [&] {
            if (n == "PRJARS" || n == "PRJBVS") {
                result = open ? dbe::fieldGet(n) : xb::Value(99);
            } else if (!open) {
            } else if (n == "MOBSLDN") {
                result = balances();
            } else if (n == "DBV") {
                result = dbe::fieldGet("DBV");
            } else if (n == "LAPN") {
                result = xb::Value(0);
                // The lock comes before the read, so two workstations cannot both advance from the
                // same stored value. Without the lock the answer stays 0.
                if (!(locked = REC_LOCK(5))) return false;
                const double stored = dbe::fieldGet("LAPN").num();
                if (stored < kLastWorkstationNr) {
                    const int nr = nextWorkstationNumber(stored);
                    dbe::fieldPut("LAPN", xb::Value(nr));
                    write = true;
                    result = xb::Value(nr);
                } else {
                    // The counter stays at its end; the search runs under the
                    // lock, so two workstations searching do not overlap.
                    result = xb::Value(freeWorkstationNumber());
                }
            } else if (n == "LKLN") {
                result = xb::Value(0);
                if (!(locked = REC_LOCK(5))) return false;
                const double stored = dbe::fieldGet("LKLN").num();
                if (stored < kLastRunningNr) {
                    // 99998 gives 99999; after that the answer stays 0, with no search for a gap
                    // as LAPN has.
                    const int nr = stored < 0 ? 1 : int(stored) + 1;
                    dbe::fieldPut("LKLN", xb::Value(nr));
                    write = true;
                    result = xb::Value(nr);
                }
            }
            return true;
        },
        [&](const xb::XbError&) {
            // An error may come after result was set, so a counter's answer is put back to 0,
            // meaning no number. Clearing write leads the cleanup to the plain unlock.
            if (n == "LAPN" || n == "LKLN") result = xb::Value(0);
            write = false;
            return false;
        });
    if (open) {
        // DBCU and DBUNLOCK name no area, so NV has to be the selected one.
        dbe::DBSELECTAREA(area);
        if (write)
            DBCU();
        else if (locked)
            dbe::DBUNLOCK();
        NV_USE(false, inArea(area));
    }
    dbe::DBSELECTAREA(previous);
    return result;
}

}  // namespace pyx

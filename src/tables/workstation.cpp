// Registration of this workstation in the workstation registry and its
// clean end.
#include "tables/workstation.h"

#include <mutex>

#include "platform/dbe/dbe.h"
#include "platform/xbase/error.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/dirs.h"
#include "tables/globals.h"
#include "tables/internal.h"

namespace pyx {

std::string c_AppID = "P:Y:X";
std::string c_HwCod = "  ";
bool xAutoInst = true;

namespace {

constexpr int kDefaultArea = 9;
constexpr int kIdWidth = 15;
// A drawn number that turns out to be another workstation's is drawn again;
// this bounds the rounds (each one moves the counter or sees one more record).
constexpr int kDrawRounds = 20;

std::mutex gMu;
WorkstationCoding gCoding;

WorkstationCoding coding() {
    std::lock_guard lock(gMu);
    return gCoding;
}

// The registered record, so the end marks exactly that one.
struct Registered {
    int area = 0;
    std::string file;
    int64_t recno = 0;
};
thread_local Registered tRegistered;

std::string trimmed(const xb::Value& v) { return xb::alltrim(v.str()); }

// The id as the registry can hold it: the field is 15 wide.
std::string storedId(const std::string& id) { return xb::alltrim(xb::left(xb::alltrim(id), kIdWidth)); }

// First record, in physical order, of the workstation (and the application
// when app is given); 0 when none.
int64_t findRecord(const std::string& id, const std::string* app) {
    dbe::DBGOTOP();
    while (!dbe::Eof()) {
        if (trimmed(dbe::fieldGet("ArbPlatz")) == id &&
            (!app || trimmed(dbe::fieldGet("AppID")) == *app))
            return dbe::RECNO();
        dbe::DBSKIP(1);
    }
    return 0;
}

// Does a record before ours belong to another workstation under the same
// number? Such a number was handed out twice (two registrations drawing at
// once, or a counter behind the table): the later record draws again.
bool takenBefore(int64_t mine, double nr, const std::string& id) {
    bool taken = false;
    dbe::DBGOTOP();
    while (!dbe::Eof() && dbe::RECNO() < mine) {
        if (!dbe::Deleted() && dbe::fieldGet("APNr").num() == nr &&
            trimmed(dbe::fieldGet("ArbPlatz")) != id) {
            taken = true;
            break;
        }
        dbe::DBSKIP(1);
    }
    dbe::DBGOTO(mine);
    return taken;
}

std::string codeOf(double nr) {
    const WorkstationCoding c = coding();
    return c.codeOf ? c.codeOf(nr) : std::string();
}

double drawNumber() {
    const WorkstationCoding c = coding();
    return c.nextNumber ? c.nextNumber() : 0;
}

int registerOpen(const std::string& cHwID, const OpenArgs& a) {
    const int previous = dbe::SELECT();
    int area = a.nArea.in().value_or(AREA_DEFAULT);
    std::string alias = a.cAlias.in().value_or("PC");
    OpenArgs o;
    o.cPath = a.cPath;
    o.nArea = &area;
    o.cAlias = &alias;
    o.lExclusive = a.lExclusive;
    o.cDriver = a.cDriver;
    const int opened = PC_use(true, o);
    if (opened <= 0) return opened;
    a.nArea.set(area);
    a.cAlias.set(alias);

    const std::string id = storedId(cHwID);
    const std::string app = xb::alltrim(c_AppID);
    const xb::Date today = detail::today();
    int result = PC1_REGISTERED;
    const bool ok = xb::guarded(
        [&] {
            const int64_t found = findRecord(id, &app);
            if (found > 0) {
                dbe::DBGOTO(found);
                if (!REC_LOCK(5)) {
                    result = PC1_LOCKFAIL;
                    return true;
                }
                dbe::fieldPut("Korrende", false);
                dbe::fieldPut("LastStart", today);
                c_HwCod = codeOf(dbe::fieldGet("APNr").num());
                return true;
            }
            if (!xAutoInst) {
                result = PC1_UNKNOWN;
                return true;
            }
            // Records of one workstation share its number across applications.
            double nr = 0;
            if (const int64_t other = findRecord(id, nullptr); other > 0) {
                dbe::DBGOTO(other);
                nr = dbe::fieldGet("APNr").num();
            }
            // The file lock keeps registrations of other workstations from
            // drawing a number between our draw and our write of it (the
            // search for a free number reads this table).
            if (!FIL_LOCK(10) || !ADD_REC(10)) {
                result = PC1_APPENDFAIL;
                return true;
            }
            const int64_t mine = dbe::RECNO();
            const bool drawn = nr < 1;
            for (int round = 0; drawn && round < kDrawRounds; ++round) {
                nr = drawNumber();
                dbe::DBGOTO(mine);
                if (nr <= 0) break;
                dbe::fieldPut("APNr", nr);
                dbe::DBCOMMIT();
                if (!takenBefore(mine, nr, id)) break;
                nr = 0;
            }
            dbe::DBGOTO(mine);
            if (nr <= 0) {
                // The blank record must not stay behind as a workstation.
                dbe::DBDELETE();
                DBCU();
                result = PC1_NONUMBER;
                return true;
            }
            dbe::fieldPut("ArbPlatz", id);
            dbe::fieldPut("APNr", nr);
            dbe::fieldPut("AppID", app);
            dbe::fieldPut("Korrende", false);
            // A start date from the first day on, so the maintenance run's
            // clean-up of unused workstations never takes a running one.
            dbe::fieldPut("LastStart", today);
            c_HwCod = codeOf(nr);
            return true;
        },
        [](const xb::XbError& e) {
            // The end of the failed start names the file and the cause.
            noteOpenFailure(e);
            return false;
        });
    if (!ok) result = TOR_NOTOPEN;
    if (result < 0 || !ok) {
        dbe::DBCLOSEAREA();
        dbe::DBSELECTAREA(previous);
        tRegistered = {};
        return result;
    }
    DBCU();
    tRegistered = {dbe::SELECT(), dbe::workspace().area().fileName(), dbe::RECNO()};
    return result;
}

int registerClose(const OpenArgs& a) {
    const int previous = dbe::SELECT();
    int area = kDefaultArea;
    if (a.nArea.in()) {
        area = *a.nArea.in();
        if (area <= 0) area = dbe::SELECT(a.cAlias.in().value_or("PC"));
    }
    if (area > 0) {
        dbe::DBSELECTAREA(area);
        if (dbe::USED()) {
            xb::guarded(
                [&] {
                    if (dbe::FIELDPOS("Korrende") == 0) return false;
                    const Registered& r = tRegistered;
                    if (r.recno > 0 && r.area == area && r.file == dbe::workspace().area().fileName())
                        dbe::DBGOTO(r.recno);
                    if (!dbe::Eof() && REC_LOCK(5)) {
                        dbe::fieldPut("Korrende", true);
                        DBCU();
                    }
                    return true;
                },
                [](const xb::XbError&) { return false; });
            dbe::DBCLOSEAREA();
        }
    }
    tRegistered = {};
    dbe::DBSELECTAREA(previous);
    return 0;
}

}  // namespace

int PC1_USE(bool lOpen, const std::string& cHwID, const OpenArgs& a) {
    return lOpen ? registerOpen(cHwID, a) : registerClose(a);
}

void setWorkstationCoding(WorkstationCoding c) {
    std::lock_guard lock(gMu);
    gCoding = std::move(c);
}

const Structure& workstationStructure() {
    static const Structure s = {
        {"ArbPlatz", 'C', kIdWidth, 0}, {"AppID", 'C', 5, 0},     {"APNr", 'N', 4, 0},
        {"Korrende", 'L', 1, 0},        {"LastStart", 'D', 8, 0}, {"USER", 'C', 4, 0},
    };
    return s;
}

namespace tables {

void registerStateVariables() {
    xb::bindPublic("c_UsrP", &c_UsrP);
    xb::bindPublic("c_HwID", &c_HwID);
    xb::bindPublic("c_AppID", &c_AppID);
    xb::bindPublic("c_HwCod", &c_HwCod);
}

}  // namespace tables

}  // namespace pyx

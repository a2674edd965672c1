// Deleting a user with all his records.
#include "users/userdelete.h"

#include <unistd.h>

#include <memory>

#include "app/mainvars.h"
#include "app/permissions.h"
#include "common/texts.h"
#include "dialogs/confirm.h"
#include "dialogs/filenames.h"
#include "dialogs/messages.h"
#include "models/evalwalks.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "records/usrdel.h"
#include "system/monthfiles.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/dirs.h"
#include "tables/globals.h"
#include "ui/busy.h"
#include "users/lookups.h"

namespace pyx::users {

namespace {

using xb::Date;
using xb::Value;

std::string upperTrim(const std::string& s) { return xb::upper(xb::alltrim(s)); }

// The periods after the walk's start that the walk back never sees: a
// deleted user's planned appointments or next year's files would otherwise
// stay keyed to a number that is handed out again. Up to two years past
// this year or the start, whichever is later.
int horizonYear(Date start) { return std::max(xb::dateYear(xb::today()), xb::dateYear(start)) + 2; }

std::vector<Date> laterYears(Date start) {
    std::vector<Date> v;
    for (int y = xb::dateYear(start) + 1; y <= horizonYear(start); ++y) v.push_back(xb::makeDate(y, 1, 1));
    return v;
}

std::vector<Date> laterMonths(Date start) {
    std::vector<Date> v;
    int y = xb::dateYear(start), m = xb::dateMonth(start);
    const int last = horizonYear(start) - 1;  // monthly files reach no further than next year
    for (;;) {
        if (++m > 12) {
            m = 1;
            ++y;
        }
        if (y > last) break;
        v.push_back(xb::makeDate(y, m, 1));
    }
    return v;
}

// One run of the cascade: the success flag, the rows left locked.
struct Cascade {
    bool ok = true;
    bool leftRows = false;
    void take(int result) {
        if (result == USRDEL_LOCKED)
            leftRows = true;
        else if (result < 0)
            ok = false;
    }
    // The walk back from start, then each later period on its own.
    template <class Fn>
    void walk(Fn fn, Date start, Date entry, bool monthly) {
        take(fn(start, entry));
        for (Date d : monthly ? laterMonths(start) : laterYears(start))
            if (ok) take(fn(d, d));
    }
};

// Erases a file given by its full name (matched without case) when it exists.
void eraseFile(const std::string& path) {
    const std::string real = dbe::resolveFile(path);
    ::unlink(real.c_str());
}

// The user's settings files in the user directory, each name built.
void eraseSettingsFiles(const std::string& id) {
    if (!safeNamePart(id)) return;
    std::string dir = c_UsrP;
    for (char& c : dir)
        if (c == '\\') c = '/';
    if (!dir.empty() && dir.back() != '/') dir += '/';
    for (const char* suffix : {"_QV.XPF", "_PYX.XPF", "_COL.XPF"}) eraseFile(dir + id + suffix);
}

// The user's booking-info files (id as stored + year, data and index file) of
// the years the walk visits. A file another workstation holds open stays and
// counts as a row left.
void eraseInfoFiles(const std::string& storedId, Date start, Date entry, Cascade& c) {
    if (!safeNamePart(xb::rtrim(storedId))) return;
    auto one = [&](int year) -> int {  // 1 erased, 0 missing, -1 in use
        const std::string base = storedId + xb::padl(std::to_string(year), 4, '0');
        int area = 0;
        const int r = BI_USE(true, {.cBase = base, .cSelect = "0", .lCreate = false, .nArea = &area,
                                    .lExclusive = true});
        if (r == TOR_MISSING) return 0;
        if (r > 0) BI_USE(false, {.nArea = area});
        if (r == TOR_NOTOPEN) return -1;
        eraseFile(c_DatP + base + c_ExtD);
        eraseFile(c_DatP + base + c_ExtI);
        return 1;
    };
    const bool bounded = !entry.empty();
    for (int y = xb::dateYear(start); y >= 1 && (!bounded || y >= xb::dateYear(entry)); --y) {
        const int r = one(y);
        if (r < 0) c.leftRows = true;
        if (r == 0 && !bounded) break;  // without an entry date the first missing year ends the walk
    }
    for (Date d : laterYears(start))
        if (one(xb::dateYear(d)) < 0) c.leftRows = true;
}

std::string stepText(int n) { return "( " + std::to_string(n) + " )"; }

}  // namespace

UserDeleteRefusal userDeleteRefusal(int nArea) {
    dbe::WorkArea& a = dbe::workspace().area(nArea);
    const std::string id = upperTrim(a.get("ID").str());
    if (id == "////" || a.get("CE").logical()) return UserDeleteRefusal::SystemOrAccessControl;
    if (!(app::zErlaubt(41, 3, Value(false)) && app::zErlaubt(51, 3, Value(false)))) return UserDeleteRefusal::NoRight;
    if (id == "SUPV") return UserDeleteRefusal::Supervisor;
    const double nr = a.get("B").num();
    if ((!id.empty() && id == upperTrim(app::variableText("c_UsrID"))) ||
        (nr > 0 && nr == app::variableNumber("c_UsrNr", -1)))
        return UserDeleteRefusal::Oneself;
    return UserDeleteRefusal::None;
}

UserDeleteResult deleteUserWithRecords(int nArea, const std::function<void(const std::string&, double)>& progress) {
    dbe::DBSELECTAREA(nArea);
    dbe::WorkArea& ud = dbe::workspace().area(nArea);
    const double nr = ud.get("B").num();
    std::string storedId = ud.get("ID").str();
    storedId.resize(4, ' ');
    const std::string id = xb::alltrim(storedId);
    const Date leave = ud.get("ATD").date();
    const Date entry = ud.get("ETE").date();
    const Date start = leave.empty() ? xb::today() : leave;

    if (!REC_LOCK(5)) return UserDeleteResult::Busy;
    const int64_t rec = ud.recNo();

    int counter = 0;
    auto show = [&](const std::string& text) {
        if (progress) progress(text, double(counter) / kUserDeleteSteps);
    };
    auto next = [&](const std::string& text) {
        ++counter;
        show(text);
    };
    // Number-keyed steps never run for number 0: rows of other users without
    // a number would go with them.
    const bool byNumber = nr > 0;
    const bool byId = !id.empty();
    Cascade c;

    show(llr("A02NSE"));
    if (byNumber) c.walk([&](Date s, Date b) { return SE_USRDEL(nr, s, b); }, start, entry, false);
    if (c.ok) {
        next(llr("A02NZE"));
        if (byNumber) c.walk([&](Date s, Date b) { return ZE_USRDEL(nr, s, b); }, start, entry, false);
    }
    if (c.ok) {
        next(llr("A02NBI"));
        if (byId) {
            eraseSettingsFiles(id);
            if (c_DCType > 1)
                c.walk([&](Date s, Date b) { return BI_USRDEL(storedId, s, b); }, start, entry, false);
            else
                eraseInfoFiles(storedId, start, entry, c);
        }
    }
    if (c.ok) {
        next(stepText(4));
        if (byNumber) c.walk([&](Date s, Date b) { return LB_USRDEL(nr, s, b); }, start, entry, true);
        if (l_MitIWp) {
            next(stepText(5));
            if (byNumber) c.walk([&](Date s, Date b) { return LD_USRDEL(nr, s, b); }, start, entry, true);
            next(stepText(6));
            if (byNumber) c.walk([&](Date s, Date b) { return LM_USRDEL(nr, s, b); }, start, entry, false);
        }
        next(stepText(7));
        if (byNumber) c.walk([&](Date s, Date b) { return FU_USRDEL(nr, s, b); }, start, entry, false);
        next(stepText(8));
        if (byId) c.walk([&](Date s, Date b) { return KO_USRDEL(storedId, s, b); }, start, entry, true);
        next(stepText(9));
        if (byId) c.walk([&](Date s, Date b) { return MK_USRDEL(storedId, s, b); }, start, entry, false);
        next(stepText(10));
        if (byId) c.walk([&](Date s, Date b) { return PZ_USRDEL(storedId, s, b); }, start, entry, true);
    }
    if (c.ok) {
        next(stepText(11));
        if (byNumber) c.walk([&](Date s, Date b) { return JP_USRDEL(nr, s, b); }, start, entry, false);
    }
    if (c.ok) {
        next(stepText(12));
        if (byNumber) c.take(NA_USRDEL(nr));
    }

    dbe::DBSELECTAREA(nArea);
    ud.goTo(rec);
    if (c.ok && !c.leftRows) {
        next(stepText(13));
        dbe::DBDELETE();
        DBCU();
        return UserDeleteResult::Deleted;
    }
    DBCU();  // the record stays; its lock goes in any case
    return c.ok ? UserDeleteResult::Incomplete : UserDeleteResult::Failed;
}

bool UsrLoeschen(UserDeleteForm& f) {
    dbe::DBSELECTAREA(f.area);
    dbe::WorkArea& ud = dbe::workspace().area(f.area);

    // A record never saved is only dropped; it has no records elsewhere.
    if (f.neu) {
        if (f.dropNew) {
            f.dropNew();
        } else {
            if (REC_LOCK(5)) {
                dbe::DBDELETE();
                DBCU();
            }
            ud.goTo(f.nAktUsrDS);
        }
        if (f.showCurrent) f.showCurrent();
        return true;
    }

    switch (userDeleteRefusal(f.area)) {
        case UserDeleteRefusal::SystemOrAccessControl:
            OK(llr("IC_LOESCHEN"), llr("IC_DANILOE"), Value(), f.owner);
            return true;
        case UserDeleteRefusal::NoRight:
            if (app::zErlaubt(41, 3, Value(true))) app::zErlaubt(51, 3, Value(true));
            return true;
        case UserDeleteRefusal::Supervisor:
            INFO(f.owner, llr("IC_MALOE"), llr("UDSUPVLOE_I"));
            return true;
        case UserDeleteRefusal::Oneself:
            INFO(f.owner, llr("IC_MALOE"), llr("UDSDSELBLOE_I"));
            return true;
        case UserDeleteRefusal::None: break;
    }

    const Value answer = SICHER({}, {}, Value(llr("IC_MALOE")),
                                Value(llr("IC_WOLMALOE") + ": " + UsrName(f.area, 2) + "?"), Value(true), {},
                                Value::array({Value(llr("IC_JA")), Value(llr("IC_NEIN"))}), {}, f.owner);
    if (!answer.isLogical() || !answer.logical()) return true;

    const std::string report = UsrName(f.area, 1) + " - " + llr("IC_GELOESCHT");
    const std::string title = llr("IC_LOESCHEN") + ": " + UsrName(f.area, 0);
    std::unique_ptr<InArb> busy;
    const UserDeleteResult result = deleteUserWithRecords(f.area, [&](const std::string& text, double fraction) {
        if (!busy) {
            busy = std::make_unique<InArb>(nullptr, f.owner);
            busy->create();
            busy->start(title, text, Value(0));
        }
        busy->zeige({}, text, Value(fraction));
    });
    if (result == UserDeleteResult::Busy) {
        OK(llr("IC_LOESCHEN"), llr("IC_DASBEARB"), Value(), f.owner);
        return true;
    }
    auto closeBusy = [&] {
        if (!busy) return;
        busy->zeige({}, {}, Value(1.0));
        busy->destroy();
        busy.reset();
    };
    dbe::DBSELECTAREA(f.area);
    if (result == UserDeleteResult::Deleted) {
        ud.skip(1);
        if (ud.eof()) ud.skip(-1);
        if (f.showCurrent) f.showCurrent();
        closeBusy();
        INFO(f.owner, llr("IC_MALOE"), report);
        if (f.rebuildTree) f.rebuildTree();
        return true;
    }
    closeBusy();
    OK(llr("IC_ERROR"), llr("UDSDKLOEDT_I"), Value(0), f.owner);
    return false;
}

}  // namespace pyx::users

#include "app/bookingdates.h"

#include "app/permissions.h"
#include "common/calendar.h"
#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "records/clocksync.h"
#include "records/periods.h"
#include "tables/groups.h"

namespace pyx::app {

namespace {

using xb::Value;

xb::Date closingDate(const Value& xUser) {
    if (xUser.isDate()) return xUser.date();
    if (!xUser.isNum()) return {};
    dbe::WorkArea* a = dbe::workspace().findArea(int(xUser.num()));
    if (!a || !a->used() || a->eof()) return {};
    return a->get("ZASTDSTT").date();
}

}  // namespace

bool DTIMZR(xb::Date dDate, bool lMsg) {
    // Never sets the clock; today is the run time's (and the time server's,
    // where one is kept in line with it) date.
    ZEITINIT(Value(true));
    if (dDate > xb::today()) {
        if (lMsg) showRefusal(llr("NIVORAUS_I"));
        return false;
    }
    if (!DATIARZR(dDate)) {
        if (lMsg) showRefusal(llr("NUAKTPER_I"));
        return false;
    }
    return true;
}

bool BuDtErl(xb::Date dDate, const xb::Value& xUser, const xb::Value& lMsg, const xb::Value& lFuture) {
    const bool future = lFuture.isLogical() && lFuture.logical();
    const bool msg = lMsg.isLogical() ? lMsg.logical() : true;
    const xb::Date today = xb::today();

    if (future && dDate > today) {
        // A later date only inside the working period: its bookings would go
        // into a year file that is not open.
        if (DATIARZR(dDate)) return true;
        if (msg) showRefusal(llr("NUAKTPER_I"));
        return false;
    }
    if (!DTIMZR(dDate, msg)) return false;

    const xb::Date closing = closingDate(xUser);
    if (!closing.empty() && dDate <= closing) return zErlaubt(11, 3, Value(msg));

    double back = variableNumber("xz_RAeTge", 8);
    if (ISTMONTAG(today)) back += variableNumber("xz_RAeTgeMo", 0);
    if (dDate < xb::addDays(today, 1 - back)) return zErlaubt(11, 2, Value(msg));
    if (dDate < today) return zErlaubt(11, 1, Value(msg));
    return true;
}

bool HWERLAUBT(const std::string& cUserKZ, const std::string& cPcCode, bool lMsg, int nArea) {
    dbe::Workspace& ws = dbe::workspace();
    const int selected = ws.current();
    int area = nArea;
    bool opened = false;
    if (nArea <= 0) {
        area = 0;  // a new work area, without the alias another caller may hold
        opened = UW_use(true, {.nArea = &area, .cAlias = ""}) > 0;
    }
    bool result = false;
    dbe::WorkArea* a = area > 0 ? ws.findArea(area) : nullptr;
    if (a && a->used()) {
        // The whole key must match: a short workstation code would otherwise
        // find any workstation of the user.
        const std::string key = cUserKZ + cPcCode;
        result = a->seek(Value(key)) && !a->deleted() && xb::padr(key, 5) == a->get("A").str();
    }
    if (opened) UW_use(false, {.nArea = area});
    if (!result && lMsg) showRefusal(llr("ZUGRNIGE_I"));
    ws.select(selected);
    return result;
}

}  // namespace pyx::app

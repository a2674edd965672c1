/*
 * Opens and links the tables behind the user form and converts between a stored user number and
 * the text that shows the user. A number is looked up and written as name, first name and id in
 * brackets; the way back cuts the id out of the brackets and looks up the number. Both lookups
 * move the given user area while they search, then restore its record and the selected area, so
 * they can be called in the middle of other work.
 */
#include "users/usertable.h"

#include "app/mainvars.h"
#include "app/permissions.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"
#include "tables/catalogue.h"
#include "tables/evaluation.h"
#include "tables/rechelp.h"
#include "users/lookups.h"
#include "users/selection.h"

namespace pyx::users {

namespace {

int useOne(int (*fn)(bool, const OpenArgs&), int& area) {
    area = 0;
    return fn(true, {.nArea = &area});
}

void closeOne(int (*fn)(bool, const OpenArgs&), int area) {
    if (area > 0) fn(false, {.nArea = area});
}

std::string text(const xb::Value& v) { return v.isText() ? v.str() : std::string(); }

}  // namespace

bool USR_USE(bool lOpen, int& nUD, int& nBZ, int& nMO, int& nUA) {
    if (lOpen) {
        nUD = nBZ = nMO = nUA = 0;
        bool ok = useOne(&UD_USE, nUD) > 0;
        // Each step runs only if the one before succeeded, so after a failure the areas not
        // reached still hold 0 and closeOne passes over them.
        ok = ok && useOne(&BZ_USE, nBZ) > 0;
        ok = ok && useOne(&MO_USE, nMO) > 0;
        ok = ok && useOne(&UA_USE, nUA) > 0;
        if (ok) {
            dbe::DBSELECTAREA(nMO);
            dbe::ordSetFocus(1);
            dbe::DBSELECTAREA(nBZ);
            dbe::ordSetFocus(1);
            dbe::DBSELECTAREA(nUA);
            dbe::ordSetFocus(1);
            // Selected last because both relations start from the selected area, and the caller
            // gets it back selected.
            dbe::DBSELECTAREA(nUD);
            dbe::ordSetFocus(4);
            dbe::DBSETRELATION(nMO, xb::compile("MNR"), "MNR");
            dbe::DBSETRELATION(nUA, xb::compile("UAANR"), "UAANR");
            // The related areas follow the current record from now on.
            dbe::DBGOTO(dbe::RECNO());
            return true;
        }
    }
    // Reached when closing and after a failed opening alike; lOpen tells the two apart below.
    closeOne(&UD_USE, nUD);
    closeOne(&BZ_USE, nBZ);
    closeOne(&MO_USE, nMO);
    closeOne(&UA_USE, nUA);
    if (!lOpen) return true;
    nUD = nBZ = nMO = nUA = 0;
    return false;
}

std::string userDisplayText(const std::string& name, const std::string& first, const std::string& id) {
    // Pads or cuts the id to exactly four characters, the length Usr_UserNr cuts out again: "AB"
    // is shown as "(AB  )".
    std::string four = id;
    four.resize(4, ' ');
    return xb::rtrim(name) + " " + xb::rtrim(first) + " (" + four + ")";
}

std::string Usr_VorgNam(double nUserNr, int nAreaUD) {
    std::string result(20, ' ');
    const int before = dbe::SELECT();
    dbe::DBSELECTAREA(nAreaUD);
    const int64_t rec = dbe::RECNO();
    // The system record holds counters, not a person.
    if (nUserNr > 0 && UsrSuchM(US_USERNR, xb::Value(nUserNr), true) && xb::rtrim(text(dbe::fieldGet("ID"))) != "////")
        result = userDisplayText(text(dbe::fieldGet("NAME")), text(dbe::fieldGet("VORNAME")),
                                 text(dbe::fieldGet("ID")));
    dbe::DBGOTO(rec);
    dbe::DBSELECTAREA(before);
    return result;
}

double Usr_UserNr(const std::string& cText, int nAreaUD, std::optional<double> nKeep) {
    if (xb::alltrim(cText).empty()) return 0;
    const int before = dbe::SELECT();
    dbe::DBSELECTAREA(nAreaUD);
    // The fallback is read before the search below moves the record; afterwards BV would come from
    // another user.
    double result = nKeep ? *nKeep : dbe::fieldGet("BV").num();
    const int64_t rec = dbe::RECNO();
    const size_t p = cText.find('(');
    // A text ending in "(AB  )" gives "AB  ". With nothing after the bracket the id is empty, and
    // the fallback stays without a search.
    const std::string id = p == std::string::npos ? cText : cText.substr(p + 1, 4);
    if (!id.empty() && UsrSuchM(US_ID, xb::Value(id), true)) result = dbe::fieldGet("B").num();
    dbe::DBGOTO(rec);
    dbe::DBSELECTAREA(before);
    return result;
}

std::vector<std::string> ADG_LBXDATA(const xb::Value& aEmployers) {
    std::vector<std::string> r;
    // An entry that is no text becomes an empty name instead of being dropped, so positions in the
    // list still match the rows.
    if (Supervisor || app::zErlaubt(48, 1, xb::Value(false))) {
        const xb::Value names = ASUB(aEmployers, 1);
        if (names.isArray())
            for (const xb::Value& v : *names.arr()) r.push_back(text(v));
        return r;
    }
    r.push_back(Dienstgeber(z_UsrDGNr, aEmployers));
    return r;
}

}  // namespace pyx::users

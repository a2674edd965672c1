/*
 * Opens a set of the four workflow tables for one context and works out who receives a request, a
 * notice or an answer. The constructor runs init, whose outcome is in InitOK, and the recipient
 * rules look users up in the UD_ area. Each rule keeps two results in step: the numbers with their
 * information flag, and the text of names shown to the user. The sender's number must be set
 * before the rule for requests runs, because that rule leaves the sender out.
 */
#include "workflow/context.h"

#include "app/appsys.h"
#include "common/texthelp.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/rtl.h"
#include "records/sysparam.h"
#include "users/lookups.h"
#include "workflow/records.h"

namespace pyx::workflow {

using xb::Value;

namespace {

// The cast keeps a character above 127 from reaching toupper as a negative number, which is
// undefined.
std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Elements are counted from 1 and trimmed before the test, so "ab, cd,,ef" gives AB and CD and
// ends at the gap.
std::vector<std::string> idList(const std::string& ids) {
    std::vector<std::string> out;
    for (long n = 1;; ++n) {
        const std::string e = SEPSTR(ids, n);
        if (xb::alltrim(e).empty()) break;
        out.push_back(upper(xb::alltrim(e)));
        // Without a comma there is a single id, so no second element is asked for.
        if (ids.find(',') == std::string::npos) break;
    }
    return out;
}

Workflow::Workflow() { init(); }

Workflow::~Workflow() {
    // Only a context still open: a closed one's areas may be another
    // workspace's by the time it goes.
    if (UD_ || BZ_ || NA_ || SE_) close();
}

// Area numbers are zeroed here without closing anything, so a context that is still open needs
// close first. The caller's selected area is noted before the tables open and selected again
// afterwards.
Workflow& Workflow::init() {
    UD_ = BZ_ = NA_ = SE_ = 0;
    nAbsender = 0;
    cAbsender.clear();
    cBetreff.clear();
    cAktEmpfaenger.clear();
    aAktEmpfNrn.clear();
    nAktBer = dbe::SELECT();
    InitOK = WFL_USE(true, UD_, BZ_, NA_, SE_);
    if (nAktBer > 0) dbe::DBSELECTAREA(nAktBer);
    return *this;
}

Workflow& Workflow::close() {
    if (UD_ || BZ_ || NA_ || SE_) WFL_USE(false, UD_, BZ_, NA_, SE_);
    UD_ = BZ_ = NA_ = SE_ = 0;
    InitOK = false;
    // The area selected at init may have been closed since then; it is selected again only while
    // it still has an alias.
    if (nAktBer > 0 && !dbe::ALIAS(nAktBer).empty()) dbe::DBSELECTAREA(nAktBer);
    return *this;
}

bool Workflow::add(double nr, bool infoOnly) {
    for (Recipient& r : aAktEmpfNrn)
        if (r.nr == nr) {
            // The flag can go from informing to deciding but not back: 7 added as information and
            // then as deciding ends up deciding, while the reverse order changes nothing.
            if (!infoOnly) r.infoOnly = false;
            return false;
        }
    aAktEmpfNrn.push_back({nr, infoOnly});
    return true;
}

bool Workflow::anyDeciding() const {
    for (const Recipient& r : aAktEmpfNrn)
        if (!r.infoOnly) return true;
    return false;
}

double Workflow::firstDeciding() const {
    for (const Recipient& r : aAktEmpfNrn)
        if (!r.infoOnly) return r.nr;
    return 0;
}

// The id must come in upper case, as idList gives it, because only the stored ID is raised before
// the comparison. On success UD_ stands on the user's row, where the callers read number and name.
bool Workflow::seekId(const std::string& id) {
    if (UD_ <= 0 || id.empty() || id.size() > 4) return false;
    dbe::WorkArea& a = dbe::workspace().area(UD_);
    a.ordSetFocus(1);
    std::string key = id;
    key.resize(4, ' ');
    // Exactly the id: "AB" never finds "ABCD".
    return a.seek(Value(key)) && upper(a.get("ID").str()) == key;
}

bool Workflow::seekNr(double nr) {
    if (UD_ <= 0) return false;
    dbe::WorkArea& a = dbe::workspace().area(UD_);
    a.ordSetFocus(2);
    return a.seek(Value(nr));
}

Workflow& Workflow::DefAgEmpfger(double nBoss) {
    dbe::KeepSelection s(UD_);
    bool found = false;
    // A superior who made the request himself does not count as found, so the configured ids below
    // take over even when xz_Wf2An is off.
    if (nBoss > 0 && xz_Wf2Vg && nBoss != nAbsender && seekNr(nBoss)) {
        found = true;
        cAktEmpfaenger = " " + users::UsrName(UD_);
        aAktEmpfNrn.clear();
        add(dbe::workspace().area(UD_).get("B").num(), xz_WfInf2Vg);
    }
    if (xz_Wf2An || !found) {
        int n = int(aAktEmpfNrn.size());
        for (const std::string& id : idList(xz_WfAnIDs)) {
            if (seekId(id)) {
                const double nr = dbe::workspace().area(UD_).get("B").num();
                // The requester never decides on his own request.
                if (nr == nAbsender) continue;
                const bool listed = [&] {
                    for (const Recipient& r : aAktEmpfNrn)
                        if (r.nr == nr) return true;
                    return false;
                }();
                if (!listed) cAktEmpfaenger += (n == 0 ? " " : ", ") + users::UsrName(UD_);
                // A user met again counts as a place of the list all the same, so
                // the others keep their flags; his one entry decides when either does.
                ++n;
                // With the superior in place 1, the first id found takes place 2 and decides only
                // if the superior is merely informed. Without him the first id found takes place 1
                // and decides. An unknown id takes no place, so the next one can still decide.
                add(nr, (n == 1 || (n == 2 && xz_WfInf2Vg)) ? false : xz_WfInf2An);
            } else {
                cAktEmpfaenger += (cAktEmpfaenger.empty() ? " " : ", ") + ("(-" + id + ")");
            }
        }
    }
    return *this;
}

Workflow& Workflow::DefAgBwEmpfgr(double nRequester) {
    dbe::KeepSelection s(UD_);
    if (seekNr(nRequester)) {
        cAktEmpfaenger = " " + users::UsrName(UD_);
        aAktEmpfNrn.clear();
        add(nRequester, true);
        // The superior's number is read before seekNr moves UD_ off the requester's row.
        const double boss = dbe::workspace().area(UD_).get("BV").num();
        if (xz_WfRe2Vg && xz_WfInf2Vg && boss > 0 && seekNr(boss) && add(boss, true))
            cAktEmpfaenger += ", " + users::UsrName(UD_);
    }
    for (const std::string& id : idList(xz_WfReIDs)) {
        if (!seekId(id)) continue;
        const bool empty = aAktEmpfNrn.empty();
        if (add(dbe::workspace().area(UD_).get("B").num(), true))
            cAktEmpfaenger += (empty ? " " : ", ") + users::UsrName(UD_);
    }
    return *this;
}

Workflow& Workflow::DefReEmpfgr(double nPartner, const std::vector<double>& further) {
    dbe::KeepSelection s(UD_);
    if (!seekNr(nPartner)) {
        cAktEmpfaenger.clear();
        return *this;
    }
    cAktEmpfaenger = " " + users::UsrName(UD_);
    aAktEmpfNrn.clear();
    add(nPartner, true);
    for (double nr : further) {
        // Never the answerer himself or the partner a second time.
        if (nr == double(c_UsrNr) || nr == nPartner) continue;
        // A number repeated in the list is refused by add, so its name appears once; an unknown
        // number is passed over.
        if (seekNr(nr) && add(nr, true)) cAktEmpfaenger += ", " + users::UsrName(UD_);
    }
    return *this;
}

}  // namespace pyx::workflow

// Copying rights and group membership from the shown user to another.
#include "users/rightscopy.h"

#include "app/otherdata.h"
#include "app/permissions.h"
#include "common/texts.h"
#include "dialogs/confirm.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/rtl.h"
#include "tables/access.h"
#include "users/rightscat.h"

namespace pyx::users {

namespace {

using xb::Value;

// Brings an id to the width it has at the start of the rights string: "AB" becomes "AB  ", and a
// longer one is cut.
std::string pad4(std::string s) {
    s.resize(4, ' ');
    return s.substr(0, 4);
}

// The outer ltrim removes the blank that would lead the text when VORNAME is empty.
std::string targetName(dbe::WorkArea& a) {
    return xb::ltrim(xb::rtrim(a.get("VORNAME").str()) + " " + xb::rtrim(a.get("NAME").str()));
}

// The question names the user on whom the work area now stands, so it has to be asked after the
// search. Any answer other than a logical true counts as no.
bool confirm(UserCopyForm& f, const std::string& title, const std::string& question) {
    dbe::WorkArea& a = dbe::workspace().area(f.area);
    const Value answer = SICHER({}, {}, Value(title), Value(targetName(a) + " " + llr(question)), Value(true), {},
                                Value::array({Value(llr("IC_JA")), Value(llr("IC_NEIN"))}), {}, f.owner);
    return answer.isLogical() && answer.logical();
}

// Writes the target's record under its lock and commits; the warning when
// another workstation holds it.
template <class Write>
void writeTarget(UserCopyForm& f, const std::string& title, Write write) {
    // REC_LOCK takes no work area, so the user table is selected beforehand.
    dbe::DBSELECTAREA(f.area);
    if (REC_LOCK(5)) {
        write(dbe::workspace().area(f.area));
        DBCU();
    } else {
        // Nothing has been written at this point, and the copy is not tried again.
        OK(title, llr("IC_RECLOCKERROR") + "2", Value(0), f.owner);
    }
}

}  // namespace

bool mayCopyRightsOnto(int nArea) {
    if (app::variableFlag("Supervisor")) return true;
    dbe::WorkArea& a = dbe::workspace().area(nArea);
    // Trimmed and in upper case, so blanks and case do not matter in the comparisons below.
    const std::string id = xb::upper(xb::alltrim(a.get("ID").str()));
    if (id == "SUPV" || id == "////") return false;
    if (id == xb::upper(xb::alltrim(app::variableText("c_UsrID")))) return false;
    return !app::istSupAeq({}, nArea);
}

std::string copiedRights(const std::string& sourcePlain, const std::string& sourceId, const std::string& targetId,
                         bool& lowered) {
    // The source string is checked against its own id before that id is cut off and replaced by
    // the target's.
    std::string s = pad4(targetId) + normalRights(sourcePlain, pad4(sourceId)).substr(4);
    lowered = false;
    if (app::variableFlag("Supervisor")) return s;
    const std::string own = app::variableText("vUserZR");
    // Starts behind the id and includes positions 9 and 10. Where rightLevel gives 1 and 0 there,
    // a source flag of "33" becomes "10", so the supervisor flag is not passed on by somebody
    // without it.
    for (int pos = 5; pos <= kRightsWidth; ++pos) {
        const int mine = app::rightLevel(own, pos);
        const char c = s[size_t(pos) - 1];
        // A character that is no digit counts as level 0.
        const int level = c >= '0' && c <= '9' ? c - '0' : 0;
        // With a source level of 3 and an own level of 1 the target gets "1" and lowered is set; a
        // source level of 1 stays.
        if (level > mine) {
            s[size_t(pos) - 1] = char('0' + mine);
            lowered = true;
        }
    }
    return s;
}

void UsrZrKopie(UserCopyForm& f) {
    const std::string title = llr("UDSDREKOP_FT");
    dbe::DBSELECTAREA(f.area);
    dbe::WorkArea& a = dbe::workspace().area(f.area);
    if (f.check && !f.check()) return;
    // Record number, id and rights are taken before the search, which moves the same work area to
    // the target. From there on each exit has to go back to this record.
    const int64_t source = a.recNo();
    const std::string sourceId = a.get("ID").str();
    const std::string sourceRights = app::EUSRZR(f.area);
    if (!f.search || !f.search(llr("USRGLRE_FI") + " ...")) return;
    dbe::DBSELECTAREA(f.area);
    if (!mayCopyRightsOnto(f.area)) {
        OK(title, llr("UDSDREKOPNICHT_I"), Value(1), f.owner);
        a.goTo(source);
        return;
    }
    if (!confirm(f, title, "UDSDSOLLRE")) {
        a.goTo(source);
        return;
    }
    // The area now stands on the target, so this is the target's id. The string is built and
    // encoded with it, since normalRights rejects a string that begins with another id.
    const std::string targetId = pad4(a.get("ID").str());
    bool lowered = false;
    const std::string plain = copiedRights(sourceRights, sourceId, targetId, lowered);
    if (lowered) OK(title, llr("UDSDREIDENT"), Value(1), f.owner);
    const std::string coded = app::CODUSRZR(plain, targetId);
    writeTarget(f, title, [&](dbe::WorkArea& t) { t.put("D", Value(coded)); });
    // Also reached when the lock failed, so the form stands on the source again either way.
    a.goTo(source);
}

void UsrGrpKopie(UserCopyForm& f) {
    const std::string title = llr("GRPKOP_FT");
    // The same right as moving groups on the group tab.
    if (!app::zErlaubt(43, 1, Value(true))) return;
    dbe::DBSELECTAREA(f.area);
    dbe::WorkArea& a = dbe::workspace().area(f.area);
    if (f.check && !f.check()) return;
    const int64_t source = a.recNo();
    // Copied as values before the search moves the record, because a read after it would return
    // the target's own groups.
    const Value groups[4] = {a.get("A"), a.get("UDH"), a.get("UDI"), a.get("UDJ")};
    if (!f.search || !f.search(llr("UDSDGRUPPGL"))) return;
    dbe::DBSELECTAREA(f.area);
    if (!confirm(f, title, "UDSDSOLLGRU")) {
        a.goTo(source);
        return;
    }
    // All four fields are written under one lock and commit, so the membership is not left half
    // copied when the record is held elsewhere.
    writeTarget(f, title, [&](dbe::WorkArea& t) {
        t.put("A", groups[0]);
        t.put("UDH", groups[1]);
        t.put("UDI", groups[2]);
        t.put("UDJ", groups[3]);
    });
    a.goTo(source);
}

}  // namespace pyx::users

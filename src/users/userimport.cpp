// User export and import and the import engine's hooks for the user table.
#include "users/userimport.h"

#include "app/permissions.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "dialogs/messages.h"
#include "dialogs/textfiles.h"
#include "dialogs/txtexport.h"
#include "dialogs/txtimport.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"
#include "print/filestore.h"
#include "records/counters.h"
#include "tables/access.h"
#include "users/rightscat.h"
#include "users/selection.h"
#include "users/userrules.h"
#include "users/usersearch.h"
#include "users/usertable.h"

namespace pyx::users {

namespace {

using xb::Value;

// The user the existence hook matched: what the completion hook must know of
// him before the line was written over his record.
struct Match {
    // False tells SetUDdflt that nobody was matched, so the line's ID counts as changed and must
    // pass the checks.
    bool valid = false;
    int64_t rec = 0;
    std::string id;      // as stored
    std::string rights;  // decoded, sound (id + levels)
};
// One slot per thread: remember() fills it during the lookup, SetUDdflt takes and empties it. The
// record number inside lets SetUDdflt ignore a match that belongs to another record.
thread_local Match tMatch;

bool has(const Value& aS, const char* name) { return FeldImArr(aS, name) > 0; }

// Nil when the line lacks the field or its row has no second element; has() tells an absent field
// from an empty one.
Value rowValue(const Value& aS, const char* name) {
    const int i = FeldImArr(aS, name);
    if (i == 0) return {};
    const Value& row = (*aS.arr())[size_t(i) - 1];
    return row.isArray() && row.arr()->size() > 1 ? (*row.arr())[1] : Value();
}

double num(const Value& v) { return v.isNum() ? v.num() : 0; }
std::string text(const Value& v) { return v.isText() ? v.str() : std::string(); }

std::string pad4(const std::string& s) {
    std::string k = s.substr(0, std::min<size_t>(4, s.size()));
    k.resize(4, ' ');
    return k;
}

// Another record of the current work area (a user table) holds the id.
bool idTaken(const std::string& id, int64_t self) {
    dbe::WorkArea& a = dbe::workspace().area();
    const int64_t rec = a.recNo();
    const int order = a.ordSetFocus(1);
    const std::string key = pad4(xb::upper(xb::alltrim(id)));
    bool taken = false;
    // The record being completed already holds the line's ID, so the seek may land on self;
    // walking on through the equal keys finds a second holder behind it.
    if (a.seek(Value(key)))
        for (; !a.eof() && pad4(xb::upper(a.get("ID").str())) == key; a.skip(1))
            if (a.recNo() != self) {
                taken = true;
                break;
            }
    a.ordSetFocus(order);
    a.goTo(rec);
    return taken;
}

// Name parts for an id: upper case, a blank (or a character no id holds) as "0".
std::string idPart(const std::string& s, size_t n) {
    std::string p = xb::upper(xb::padr(s, long(n)).substr(0, n));
    // Characters no ID may hold become blanks first, so that CST0 turns them into "0" too: "O'B"
    // ends as "O0B".
    for (char& c : p)
        if (!userIdCharsOk(std::string(1, c))) c = ' ';
    return CST0(p);
}

// In ASCII ':' follows '9', so the step to 'A' is made by hand. Callers stop at 'Z'.
char nextCounter(char c) { return c == '9' ? 'A' : char(c + 1); }

bool idExists(const std::string& id) { return UsrSuchM(US_ID, Value(id), true); }

// The searches by number and id reach the system record too; no import line
// may write over it.
bool isSystemRecord() { return xb::alltrim(dbe::fieldGet("ID").str()) == "////"; }

// Must run before the line is written over the record, because the rights string is coded under
// the ID stored until then. Clearing first keeps a miss from inheriting the previous line's user.
void remember(bool found) {
    tMatch = {};
    if (!found) return;
    dbe::WorkArea& a = dbe::workspace().area();
    tMatch.valid = true;
    tMatch.rec = a.recNo();
    tMatch.id = pad4(a.get("ID").str());
    tMatch.rights = normalRights(app::EUSRZR(a.number()), tMatch.id);
}

}  // namespace

int FeldImArr(const Value& aFields, const std::string& cFeldname) {
    if (!aFields.isArray() || !aFields.arr()) return 0;
    const std::string want = xb::upper(xb::alltrim(cFeldname));
    // The scan runs to the end, so the later of two equal names wins: rows ID, NAME, ID give 3 for
    // "id". Row names are not upper-cased, so a lower-case one does not match.
    int found = 0;
    const xb::Array& rows = *aFields.arr();
    for (size_t i = 0; i < rows.size(); ++i) {
        const Value& r = rows[i];
        if (!r.isArray() || !r.arr() || r.arr()->empty() || !(*r.arr())[0].isText()) continue;
        if (xb::alltrim((*r.arr())[0].str()) == want) found = int(i) + 1;
    }
    return found;
}

// Each key is tried only while the ones before it found nobody, and a zero number or blank ID is
// not searched for at all. A hit leaves the work area on the user, which the system record test
// and remember() rely on.
int UDexistOrRefuse(const Value& aS, std::string& reason) {
    bool found = false;
    if (has(aS, "B")) {
        const double b = num(rowValue(aS, "B"));
        found = b > 0 && UsrSuchM(US_USERNR, Value(b), true);
    }
    if (!found && has(aS, "ID")) {
        const std::string id = xb::upper(xb::alltrim(text(rowValue(aS, "ID"))));
        found = !id.empty() && UsrSuchM(US_ID, Value(pad4(id)), true) &&
                pad4(xb::upper(dbe::fieldGet("ID").str())) == pad4(id);
    }
    if (!found && has(aS, "DNNR")) {
        const double dn = num(rowValue(aS, "DNNR"));
        found = dn > 0 && UsrSuchM(US_DNNR, Value(dn), true);
        // DGNR narrows the hit: the same DNNR under another DGNR counts as not found, and the name
        // search follows.
        if (found && has(aS, "DGNR")) found = dbe::fieldGet("DGNR").num() == num(rowValue(aS, "DGNR"));
    }
    if (!found && has(aS, "NAME")) {
        const std::string name = xb::alltrim(text(rowValue(aS, "NAME")));
        const std::string first = has(aS, "VORNAME") ? xb::alltrim(text(rowValue(aS, "VORNAME"))) : std::string();
        const std::string both = name + " " + first;
        if (!xb::alltrim(both).empty()) {
            found = UsrSuchM(US_NAME, Value(both), true);
            if (has(aS, "GEBOREN")) {
                // True starts the name search and false asks for the next hit, so namesakes are
                // passed over until the birth date agrees or no hit is left.
                const xb::Date born = rowValue(aS, "GEBOREN").date();
                while (found && dbe::fieldGet("GEBOREN").date() != born) found = UsrSuchM(US_NAME, Value(both), false);
            }
        }
        // Tested before remember(), so the system record does not become a match that SetUDdflt
        // would work from.
        if (found && isSystemRecord()) {
            reason = llr("UDIMPSYSTEM_I");
            return -1;
        }
        remember(found);
        return found ? 1 : 0;
    }
    if (found && isSystemRecord()) {
        reason = llr("UDIMPSYSTEM_I");
        return -1;
    }
    remember(found);
    if (found) return 1;
    // Without a name the line can neither find its user nor make one.
    reason = llr("UDIMPKEINNAME_I");
    return -1;
}

// A refused line (-1) also gives true, so it does not pass for a new user. The reason is dropped
// here; findOrRefuse in UsrImport hands it on.
bool UDexist(const Value& aS) {
    std::string reason;
    return UDexistOrRefuse(aS, reason) != 0;
}

// For Meier, Anna the candidates are MEAN, MEA1 to MEA9, MEAA to MEAZ, then MEIA, ME1A to MEZA,
// then M001 to M999. A hit moves the record pointer, so the caller must go back to its own record.
std::string newUserId(const std::string& name, const std::string& first) {
    // Pattern 1: two of the surname, two of the first name, the fourth
    // character counting.
    const std::string start = idPart(name, 2) + idPart(first, 2);
    std::string cand = start;
    char counter = '0';
    while (idExists(cand)) {
        // The candidate with Z is taken as well; the empty string sends the search on to the next
        // pattern.
        if (counter == 'Z') {
            cand.clear();
            break;
        }
        counter = nextCounter(counter);
        cand = start.substr(0, 3) + counter;
    }
    if (!cand.empty()) return cand;
    // Pattern 2: three of the surname, one of the first name, the third counting.
    const std::string second = idPart(name, 3) + idPart(first, 1);
    cand = second;
    counter = '0';
    while (idExists(cand)) {
        if (counter == 'Z') {
            cand.clear();
            break;
        }
        counter = nextCounter(counter);
        cand = second.substr(0, 2) + counter + second.substr(3, 1);
    }
    if (!cand.empty()) return cand;
    // Numbered: the surname's first character and 001 upwards.
    const std::string lead = idPart(name, 1);
    for (int n = 1; n <= 999; ++n) {
        cand = lead + xb::padl(std::to_string(n), 3, '0');
        if (!idExists(cand)) return cand;
    }
    return {};
}

std::string defaultUserRights(const std::string& id) {
    // pad4 fixes the ID at four characters, which makes index 99 the last of exactly 100.
    std::string s = pad4(id) + std::string(96, '0');
    s[99] = '2';
    return s;
}

// Runs after the line's values are in the record, so a.get() sees the line's data while tMatch
// still tells what stood there before. The match is taken and cleared at once, so it serves one
// line only.
bool SetUDdflt(const Value& aS, bool lNeu) {
    dbe::WorkArea& a = dbe::workspace().area();
    const int64_t rec = a.recNo();
    const Match match = tMatch;
    tMatch = {};

    if (a.get("B").num() == 0) {
        const Value nr = holeNVar(Value("USERNR"), {}, Value(double(a.number())));
        a.goTo(rec);
        if (!nr.isNum() || nr.num() <= 0) return false;  // no free number: never a second user 0
        // After the counter call the record is selected and locked again before the number is
        // written; without the lock the line fails.
        if (!REC_LOCK(5)) return false;
        a.put("B", nr);
    }

    std::string id = xb::alltrim(a.get("ID").str());
    if (id.empty()) {
        id = newUserId(a.get("NAME").str(), a.get("VORNAME").str());
        a.goTo(rec);
        if (id.empty()) return false;
        a.put("ID", Value(id));
    } else {
        id = xb::upper(id);
        // An unchanged ID skips the checks, so a matched user can be updated even if his ID breaks
        // today's character rule. The stored ID is compared as it stands: "ab0c" against "AB0C"
        // counts as changed.
        const bool changed = !match.valid || match.rec != rec || pad4(id) != match.id;
        if (changed && (!userIdCharsOk(id) || idTaken(id, rec))) return false;
        a.put("ID", Value(pad4(id)));
    }

    // 2147483648 is 2^31, the highest of the 32 bits in A; groupSetText writes it as the first
    // character, the place of group 1.
    if (a.get("A").num() == 0) a.put("A", Value(2147483648.0));

    // has() asks whether the line carries the field, not whether it is filled: an E given as false
    // stays false.
    if (lNeu) {
        if (!has(aS, "E")) a.put("E", Value(true));
        if (!has(aS, "UAANR")) a.put("UAANR", Value(1.0));
        if (!has(aS, "UASTT") && !a.get("ETE").date().empty()) a.put("UASTT", a.get("ETE"));
        if (!has(aS, "D")) a.put("D", Value(app::CODUSRZR(defaultUserRights(id), pad4(id))));
    } else if (match.valid && match.rec == rec && pad4(id) != match.id && !has(aS, "D")) {
        // The rights string is coded under the id: it moves with the id.
        a.put("D", Value(app::CODUSRZR(pad4(id) + match.rights.substr(4), pad4(id))));
    }
    return true;
}

void registerUserImportFunctions() {
    // The static initialiser runs once, so later calls register nothing.
    static const bool done = [] {
        xb::registerFunction("FeldImArr", [](std::vector<Value>& a) {
            const Value fields = a.size() > 0 ? a[0] : Value();
            const std::string name = a.size() > 1 && a[1].isText() ? a[1].str() : std::string();
            return Value(double(FeldImArr(fields, name)));
        });
        return true;
    }();
    (void)done;
}

void UsrExport(gui::XbpWindow* oDlg, int nUD) {
    std::string crit, critText;
    if (MitarbSuchen(oDlg, Value(llr("UDSDMAEXPOR")), crit, critText, nUD) == 0) return;
    const std::string allowed = "uErlaubt(.f.," + xb::str(double(nUD), 3, 0) + ",.f.)";
    // The brackets keep an .or. inside the search criterion from slipping past the permission
    // test; an empty criterion becomes .t. so the expression stays complete.
    const std::string extra = ".and.(" + (xb::alltrim(crit).empty() ? std::string(".t.") : crit) + ").and." + allowed;
    std::string definition;
    IN_READ("USR.EDD", definition);
    // The definition's own condition cannot widen what the user may see.
    dbe::DBSELECTAREA(nUD);
    const std::string filterBefore = dbe::DBFILTER();
    // An existing filter is kept and narrowed, and is put back after the export.
    dbe::DBSETFILTER(filterBefore.empty() ? allowed : "(" + filterBefore + ").and." + allowed);
    DBFINTXT(definition, {}, Value(extra), Value(true), oDlg, aXFileMsg);
    dbe::DBSELECTAREA(nUD);
    if (filterBefore.empty())
        dbe::DBCLEARFILTER();
    else
        dbe::DBSETFILTER(filterBefore);
}

void UsrImport(gui::XbpWindow* oDlg) {
    // New users get login at every work place: only a supervisor imports.
    if (!app::variableFlag("Supervisor")) {
        app::showRefusal(llr("ZUGRIFF_I") + llr("NIERLAUB_I"));
        return;
    }
    std::string definition;
    IN_READ("USR.IDD", definition);
    ImportOptions options;
    options.definitionId = "USR.IDD";
    options.newOnlyFields = {"B"};
    options.findOrRefuse = [](const Value& aS, std::string& reason) { return UDexistOrRefuse(aS, reason); };
    TXTINDBF(definition, Value("[MITARBEITER]"), UDexist, SetUDdflt, {}, oDlg, aXFileMsg, options);
    // Drops a match left by a last line that never reached SetUDdflt.
    tMatch = {};
}

}  // namespace pyx::users

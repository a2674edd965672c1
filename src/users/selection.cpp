/*
 * Finds users in the selected work area and turns a hit into a filter expression, a display text
 * and a single-user flag. UsrSuchM hands the key to one branch per search type; the branch moves
 * the record pointer itself and fills its result only on a hit, so a miss reports ".f.". Branches
 * may switch the index order, which UsrSuchM puts back at the end. Criteria for one user can be
 * read back: USELKRIT parses the literal and searches for that id again. USRSKIPC stands apart and
 * steps through a given work area without selecting it.
 */
#include "users/selection.h"

#include <cmath>

#include "app/mainvars.h"
#include "app/otherdata.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"
#include "tables/groups.h"
#include "users/lookups.h"

namespace pyx::users {

namespace {

// Positions count from 1, so i = 1 reads element 0. A value that is no array, a position outside
// it or an entry that is not text gives an empty string instead of an error.
std::string listText(const xb::Value& list, int i) {
    if (!list.isArray() || i < 1 || size_t(i) > list.arr()->size()) return {};
    const xb::Value& v = (*list.arr())[size_t(i) - 1];
    return v.isText() ? v.str() : std::string();
}

std::string numText(double v) { return xb::alltrim(xb::str(v, 10, 0)); }

// Pads on the left to three places, so 7 becomes two blanks and a 7.
std::string padNum3(double v) { return xb::padl(numText(v), 3); }

std::string field(const char* name) { return dbe::fieldGet(name).str(); }

bool isSystemRecord() { return field("ID") == "////"; }

// Start of a scan: the top, or the record after the current one.
void start(bool fromTop) {
    if (fromTop)
        dbe::DBGOTOP();
    else
        dbe::DBSKIP(1);
}

// Scan on from the current record for the first user (never "////") that
// matches; the table stays on it, or at its end.
template <class Pred>
bool scan(Pred&& match) {
    // The current record is tested before any skip, so the caller must first move off the previous
    // hit, which start(false) does.
    while (!dbe::Eof()) {
        if (!isSystemRecord() && match()) return true;
        dbe::DBSKIP(1);
    }
    return false;
}

// An empty prefix fits every text; searchName relies on this when only a first name was typed.
bool beginsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// The initial values are the answer for a miss: a criterion that selects nobody.
struct Results {
    std::string crit = ".f.";
    std::string text;
    bool single = false;
};

// Reads the current record, so the table must still stand on the hit. The "ID == " form is the one
// USELKRIT recognises; change both together.
void oneUser(Results& r, int mode) {
    r.crit = "ID == " + critLiteral(field("ID"));
    r.text = UsrName(dbe::SELECT(), mode);
    r.single = true;
}

bool searchId(const xb::Value& value, bool fromTop, Results& r) {
    const std::string v = value.str();
    // This text stands for all users. It is handled before the order changes, so the walk follows
    // the order active on entry, and a hit only means that a record is left to start from.
    if (v == usrSuDlgText(9)) {
        start(fromTop);
        if (!dbe::Eof() && isSystemRecord()) dbe::DBSKIP(1);
        if (dbe::Eof()) return false;
        r.crit = ".t.";
        r.text = usrSuDlgText(7);
        r.single = false;
        return true;
    }
    // Set before both the seek and the skip, so that the next user is the next one in this order.
    dbe::ordSetFocus(1);
    bool found;
    if (fromTop) {
        found = dbe::DBSEEK(xb::Value(v));
    } else {
        dbe::DBSKIP(1);
        found = !dbe::Eof() && beginsWith(field("ID"), v);
    }
    if (found) oneUser(r, 1);
    return found;
}

// A blank in front means first name only. " anna" gives first ANNA, "Berg" gives surname BERG, and
// "Berg anna" gives both. Names are compared in upper case and by their beginning.
bool searchName(const xb::Value& value, bool fromTop, Results& r) {
    const std::string raw = value.str();
    std::string surname, first;
    // Tested on the raw text, because trimming would remove the blank that marks a first name.
    if (!raw.empty() && raw[0] == ' ') {
        first = xb::upper(xb::alltrim(raw));
    } else {
        const std::string t = xb::alltrim(raw);
        // Only the first blank divides: "Van der Berg" becomes surname VAN and first name DER
        // BERG.
        const size_t blank = t.find(' ');
        if (blank != std::string::npos) {
            surname = xb::upper(t.substr(0, blank));
            first = xb::upper(xb::alltrim(t.substr(blank + 1)));
        } else {
            surname = xb::upper(t);
        }
    }
    // The seek result is not used; the loop below judges whatever record the table stands on.
    // Without a surname there is no key to seek, so the table is walked in the order active on
    // entry.
    if (!surname.empty()) {
        dbe::ordSetFocus(4);
        if (fromTop)
            dbe::DBSEEK(xb::Value(surname));
        else
            dbe::DBSKIP(1);
    } else {
        start(fromTop);
    }
    while (!dbe::Eof()) {
        if (isSystemRecord()) {
            dbe::DBSKIP(1);
            continue;
        }
        const bool surOk = beginsWith(xb::upper(field("NAME")), surname);
        if (!first.empty()) {
            if (!surOk) return false;  // in name order no later record matches
            if (beginsWith(xb::upper(field("VORNAME")), first)) {
                oneUser(r, 2);
                return true;
            }
        } else if (surOk) {
            oneUser(r, 2);
            return true;
        }
        dbe::DBSKIP(1);
    }
    return false;
}

// Takes no start flag: each call seeks from scratch. The trimmed code goes back to the caller even
// on a miss.
bool searchCard(xb::Value& value, Results& r) {
    const std::string v = xb::alltrim(value.str());
    value = xb::Value(v);
    // An empty card code is no card, and the system record never has one.
    if (v.empty()) return false;
    dbe::ordSetFocus(3);
    // The full trimmed code is compared after the seek, so that a code which merely begins with
    // the value, such as 123 for 12, is refused.
    bool found = dbe::DBSEEK(xb::Value(v)) && xb::alltrim(field("G")) == v;
    while (found && isSystemRecord()) {
        dbe::DBSKIP(1);
        found = !dbe::Eof() && xb::alltrim(field("G")) == v;
    }
    if (found) oneUser(r, 2);
    return found;
}

// The first asterisk picks the comparison: "*lab" looks for LAB anywhere, "la*" for departments
// beginning with LA, and "lab" for exactly LAB.
bool searchDepartment(xb::Value& value, bool fromTop, Results& r) {
    const std::string typed = xb::alltrim(value.str());
    std::string v = xb::upper(typed);
    enum { EQUAL, CONTAINS, BEGINS } kind = EQUAL;
    const size_t star = v.find('*');
    if (star == 0) {
        kind = CONTAINS;
        v = v.substr(1);
    } else if (star != std::string::npos) {
        kind = BEGINS;
        v = v.substr(0, star);
    }
    value = xb::Value(v);
    std::optional<std::string> suggestion;
    start(fromTop);
    const bool found = scan([&] {
        const std::string dept = xb::upper(field("ABTEILUNG"));
        switch (kind) {
            case CONTAINS: return dept.find(v) != std::string::npos;
            case BEGINS: return beginsWith(dept, v);
            case EQUAL:
                if (xb::alltrim(dept) == v) return true;
                // Each department that begins with the typed text replaces the one before, so
                // after a scan without an exact match the last one is offered. With "la" typed and
                // Lab before Lager in the table, the value becomes Lager.
                if (beginsWith(dept, v)) suggestion = field("ABTEILUNG");
                return false;
        }
        return false;
    });
    if (!found) {
        if (kind == EQUAL && suggestion) value = xb::Value(*suggestion);
        return false;
    }
    const std::string quoted = "\"" + v + "\"";
    switch (kind) {
        case CONTAINS:
            r.crit = critLiteral(v) + " $ upper(Abteilung)";
            r.text = usrSuDlgText(2) + " " + quoted + " " + usrSuDlgText(3);
            break;
        case EQUAL:
            r.crit = "upper(alltrim(Abteilung))==" + critLiteral(v);
            r.text = usrSuDlgText(10) + " \"" + typed + "\"";
            break;
        case BEGINS:
            // For LA this gives upper(substr(Abteilung,1,2)) == "LA"; the length must match the
            // literal.
            r.crit = "upper(substr(Abteilung,1," + numText(double(v.size())) + ")) == " + critLiteral(v);
            r.text = usrSuDlgText(4) + " " + quoted + " " + usrSuDlgText(5);
            break;
    }
    r.single = fromTop;
    return true;
}

bool searchGroup(const xb::Value& value, bool fromTop, Results& r) {
    const int group = int(value.num());
    const int area = dbe::SELECT();
    start(fromTop);
    if (!scan([&] { return MitgldUG(group, area); })) return false;
    xb::Value sorted = xb::Value::array(), names = xb::Value::array();
    LADEGRPN8(sorted, names, kMaxGroups, xb::Value(true));
    // Selects the user table again after the group names are loaded, as the caller goes on to work
    // with the current area.
    dbe::DBSELECTAREA(area);
    // Group 5 in area 12 gives "MitgldUG(  5, 12)". The area number is part of the text, so the
    // criterion holds only while the user table stays in that area.
    r.crit = "MitgldUG(" + padNum3(group) + "," + padNum3(area) + ")";
    r.text = usrSuDlgText(8) + " " + xb::alltrim(listText(names, group));
    r.single = fromTop;
    return true;
}

}  // namespace

std::string usrSuDlgText(int i) { return listText(aUsrSuDlg, i); }
std::string prjSuDlgText(int i) { return listText(aPrjSuDlg, i); }

// A double-quoted literal has no escape and ends at the next double quote, so a text containing
// one needs the other form. readCritLiteral must be able to read whatever is built here.
std::string critLiteral(const std::string& text) {
    if (text.find('"') == std::string::npos) return "\"" + text + "\"";
    return xb::quoteText(text);
}

// Accepts one quoted piece, or pieces joined by + inside parentheses with no blanks between them:
// ("A"+'"') reads as A" with 9 characters used. The outputs are written only after the whole
// literal was read.
bool readCritLiteral(std::string_view src, std::string& text, size_t* used) {
    size_t i = 0;
    auto piece = [&](std::string& out) {
        if (i >= src.size()) return false;
        const char open = src[i];
        const char close = open == '[' ? ']' : open;
        if (open != '"' && open != '\'' && open != '[') return false;
        const size_t end = src.find(close, i + 1);
        if (end == std::string_view::npos) return false;
        out += src.substr(i + 1, end - i - 1);
        // Leaves i just behind the closing quote, where the loop below expects a + or the closing
        // parenthesis.
        i = end + 1;
        return true;
    };
    std::string out;
    if (i < src.size() && src[i] == '(') {
        ++i;
        for (;;) {
            if (!piece(out)) return false;
            if (i < src.size() && src[i] == '+') {
                ++i;
                continue;
            }
            if (i < src.size() && src[i] == ')') {
                ++i;
                break;
            }
            return false;
        }
    } else if (!piece(out)) {
        return false;
    }
    text = out;
    if (used) *used = i;
    return true;
}

bool UsrSuchM(int nType, xb::Value& xValue, bool lFromTop, std::string* cSelKrit, std::string* cSelTxt,
              bool* lSingle) {
    // Remembered before any branch changes the order; the single exit below sets it again.
    const int order = dbe::ordSetFocus();
    Results r;
    r.text = usrSuDlgText(1);
    bool found = false;
    // Kept apart from r, so that nothing but a confirmed hit reaches the out-pointers.
    Results hit;
    hit.text = r.text;
    switch (nType) {
        case US_ID: found = searchId(xValue, lFromTop, hit); break;
        case US_DNNR:
            start(lFromTop);
            found = scan([&] { return dbe::fieldGet("DNNR").num() == xValue.num(); });
            if (found) oneUser(hit, 2);
            break;
        case US_NAME: found = searchName(xValue, lFromTop, hit); break;
        case US_CARD: found = searchCard(xValue, hit); break;
        case US_DEPT: found = searchDepartment(xValue, lFromTop, hit); break;
        case US_GROUP: found = searchGroup(xValue, lFromTop, hit); break;
        case US_EMPLOYER:
            start(lFromTop);
            found = scan([&] { return dbe::fieldGet("DGNR").num() == xValue.num(); });
            if (found) {
                hit.crit = "DGNR == " + numText(xValue.num());
                hit.text = usrSuDlgText(6) + " " + numText(xValue.num());
                hit.single = lFromTop;
            }
            break;
        case US_USERNR:
            dbe::ordSetFocus(2);
            found = dbe::DBSEEK(xValue);
            if (found) oneUser(hit, 2);
            break;
        default: break;
    }
    if (found) r = hit;
    if (cSelKrit) *cSelKrit = r.crit;
    if (cSelTxt) *cSelTxt = r.text;
    if (lSingle) *lSingle = r.single;
    dbe::ordSetFocus(order);
    return found;
}

// Works on a copy, so the rewritten value of the card and department searches does not come back
// to the caller.
bool UsrSuchM(int nType, const xb::Value& xValue, bool lFromTop, std::string* cSelKrit, std::string* cSelTxt,
              bool* lSingle) {
    xb::Value v = xValue;
    return UsrSuchM(nType, v, lFromTop, cSelKrit, cSelTxt, lSingle);
}

bool USELNR(int nArea, double nUserNr) {
    dbe::DBSELECTAREA(nArea);
    return UsrSuchM(US_USERNR, xb::Value(nUserNr), true);
}

bool USELID(int nArea, const std::string& cID) {
    dbe::DBSELECTAREA(nArea);
    return UsrSuchM(US_ID, xb::Value(cID), true);
}

// For ID == "AB" the literal starts at position 6 and uses 4 characters, leaving nothing behind
// it. The checks all come before USELID, so a refused criterion moves nothing.
bool USELKRIT(int nArea, const std::string& cCrit) {
    if (cCrit.compare(0, 5, "ID ==") != 0) return false;
    size_t i = 5;
    while (i < cCrit.size() && cCrit[i] == ' ') ++i;
    std::string id;
    size_t used = 0;
    if (!readCritLiteral(std::string_view(cCrit).substr(i), id, &used)) return false;
    // Only the one-user form: nothing may follow the literal.
    if (!xb::alltrim(cCrit.substr(i + used)).empty()) return false;
    return USELID(nArea, id);
}

bool USRSKIPC(int nArea, int nSkip, bool lAllUsers) {
    if (nSkip == 0) return false;  // a skip of nothing would never end
    dbe::WorkArea& w = dbe::workspace().area(nArea);
    const int64_t startRec = w.recNo();
    bool accepted = false;
    for (;;) {
        // The whole step is repeated after a rejected record: with nSkip 5, records 5, 10, 15 and
        // so on from the start are tested. A negative step walks backwards.
        w.skip(nSkip);
        if (w.eof() || w.bof()) break;
        if (!lAllUsers && !w.get("E").logical()) continue;
        if (app::uErlaubt(false, nArea, false)) {
            accepted = true;
            break;
        }
    }
    if (!accepted) w.goTo(startRec);
    return accepted;
}

}  // namespace pyx::users

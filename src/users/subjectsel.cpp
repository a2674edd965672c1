/*
 * Searches the subject table and offers name and number lookups on top of that search. prjSearch
 * does the work for PrjSuchM, which adds display texts, and for PSELKTR and PSELKST, which need
 * only the position. EBEZ and ENR2BEZ go through PrjSuchM and then put the table back, whereas
 * PSELKTR and PSELKST leave it on the hit. Text, parent and KST searches rely on a locate kept by
 * the work area, so a next search must follow a first one there.
 */
#include "users/subjectsel.h"

#include <cmath>

#include "platform/dbe/dbe.h"
#include "platform/xbase/rtl.h"
#include "records/counters.h"
#include "records/pack.h"
#include "records/sysparam.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "users/selection.h"

namespace pyx::users {

namespace {

std::string numText(double v) { return xb::alltrim(xb::str(v, 10, 0)); }

// Can yield 0 or less when no area is open under the alias, so callers test the result before
// selecting it.
int subjectArea(int nArea) { return nArea > 0 ? nArea : dbe::SELECT("BZ"); }

std::string field(const char* name) { return dbe::fieldGet(name).str(); }

// The display texts of the search, or none at all (PSELKTR, PSELKST).
using TextFn = std::string (*)(int);
std::string noText(int) { return {}; }

bool prjSearch(int nType, xb::Value& value, bool fromTop, std::string* cCrit, std::string* cText, bool* lSingle,
               TextFn txt) {
    const int order = dbe::ordSetFocus();
    // These are the answers for a miss or an unknown search type; a branch replaces them only on a
    // hit.
    std::string crit = ".f.", text = txt(1);
    bool found = false, single = false;
    switch (nType) {
        case PS_ALL:
            found = true;
            crit = ".t.";
            text = txt(7);
            break;
        case PS_NR:
            dbe::ordSetFocus(1);
            found = dbe::DBSEEK(value);
            if (found) {
                crit = "NR == " + numText(dbe::fieldGet("NR").num());
                text = xb::alltrim(field("BEZ")) + " " + xb::alltrim(field("INFO1")) + " " +
                       xb::alltrim(field("INFO2"));
                single = true;
            }
            break;
        case PS_NAME: {
            const std::string v = value.str();
            const std::string up = xb::upper(v);
            dbe::ordSetFocus(2);
            if (fromTop) {
                found = dbe::DBSEEK(xb::Value(up));
            } else {
                dbe::DBSKIP(1);
                // Only the record right after the current one is tested, by as many characters as
                // were typed. In name order the matches lie together, so the first mismatch ends
                // the series.
                found = !dbe::Eof() && xb::upper(xb::left(field("BEZ"), long(v.size()))) == up;
            }
            if (found) {
                // A typed "Bau" gives upper(substr(BEZ,1,3)) == "BAU".
                crit = "upper(substr(BEZ,1," + numText(double(v.size())) + ")) == " + critLiteral(up);
                text = txt(2) + " '" + v + "'";
                single = true;
            }
            break;
        }
        case PS_TEXT: {
            if (fromTop) value = xb::Value(xb::upper(value.str()));
            const std::string v = value.str();
            // The condition holds its own copy of v because DBCONTINUE runs it again after this
            // call has returned. On a next search the value passed in only shapes the criterion
            // and text, so it should be the one the first call handed back.
            if (fromTop)
                found = dbe::DBLOCATE([v] {
                    return xb::upper(field("BEZ") + field("INFO1") + field("INFO2")).find(v) != std::string::npos;
                });
            else
                found = dbe::DBCONTINUE();
            if (found) {
                const std::string lit = critLiteral(v);
                crit = lit + " $ upper(BEZ) .or. " + lit + " $ upper(INFO1) .or. " + lit + " $ upper(INFO2)";
                text = txt(3) + " '" + v + "' " + txt(4);
                single = fromTop;
            }
            break;
        }
        case PS_PARENT:
        case PS_KST: {
            // The field name serves both the locate and the criterion, for example "UGNR == 12".
            // It points to a literal and so stays valid for later continues.
            const char* f = nType == PS_PARENT ? "UGNR" : "KST";
            const double want = value.num();
            if (fromTop)
                found = dbe::DBLOCATE([f, want] { return dbe::fieldGet(f).num() == want; });
            else
                found = dbe::DBCONTINUE();
            if (found) {
                crit = std::string(f) + " == " + numText(dbe::fieldGet(f).num());
                text = txt(nType == PS_PARENT ? 5 : 6) + numText(dbe::fieldGet(f).num());
                single = fromTop;
            }
            break;
        }
        default: break;
    }
    if (cCrit) *cCrit = crit;
    if (cText) *cText = text;
    if (lSingle) *lSingle = single;
    dbe::ordSetFocus(order);
    return found;
}

// FIELDPOS counts from 1 and the structure list from 0, hence the minus one. Without a BEZ field
// the width falls back to 48.
std::string blankName() {
    const int pos = dbe::FIELDPOS("BEZ");
    return std::string(pos > 0 ? size_t(dbe::dbStruct()[size_t(pos - 1)].width) : 48, ' ');
}

}  // namespace

bool PrjSuchM(int nType, xb::Value& xValue, bool lFromTop, std::string* cCrit, std::string* cText, bool* lSingle) {
    return prjSearch(nType, xValue, lFromTop, cCrit, cText, lSingle, &prjSuDlgText);
}

bool PrjSuchM(int nType, const xb::Value& xValue, bool lFromTop, std::string* cCrit, std::string* cText,
              bool* lSingle) {
    xb::Value v = xValue;
    return PrjSuchM(nType, v, lFromTop, cCrit, cText, lSingle);
}

std::string EBEZ(double nNr, int nArea) {
    dbe::KeepSelection sel;
    int area = subjectArea(nArea);
    bool opened = false;
    if (area <= 0) {
        // Without the subject table open, the file of the period's year is read (never created).
        area = 0;
        OpenArgs a;
        a.cSelect = "1";
        a.lCreate = false;
        a.nArea = &area;
        if (BZ_USE(true, a) <= 0) return std::string(48, ' ');
        opened = true;
    }
    dbe::DBSELECTAREA(area);
    // Read before the search moves the table; the number is sought again afterwards to return to
    // it. An area opened just for this call is closed instead.
    const xb::Value before = dbe::fieldGet("NR");
    std::string name = PrjSuchM(PS_NR, xb::Value(nNr)) ? field("BEZ") : blankName();
    if (opened)
        dbe::DBCLOSEAREA();
    else
        PrjSuchM(PS_NR, before);
    return name;
}

double ENR2BEZ(const std::string& cName, int nArea, bool lCreate) {
    dbe::KeepSelection sel;
    const int area = subjectArea(nArea);
    if (area <= 0) return 0;
    dbe::DBSELECTAREA(area);
    // Taken before the search and a possible append, both of which move the table.
    const int64_t rec = dbe::RECNO();
    const std::string name = xb::alltrim(cName);
    // A result of 0 means not found, and with lCreate that leads to a new subject.
    double nr = PrjSuchM(PS_NAME, xb::Value(name), true) ? dbe::fieldGet("NR").num() : 0;
    if (nr == 0 && lCreate) {
        const double next = holeNVar(xb::Value("NR"), {}, {}, xb::Value(area)).num();
        // Selects the subject table again after the counter call, because the append and the field
        // writes act on the selected area.
        dbe::DBSELECTAREA(area);
        // If no number is available or the record cannot be added or locked, nr stays 0 and
        // nothing is written.
        if (next > 0 && (ADD_REC(10) || LOCKED("A"))) {
            dbe::fieldPut("BEZ", xb::Value(name));
            dbe::fieldPut("NR", xb::Value(next));
            dbe::fieldPut("BZI", xb::Value(CODBEZNR(next)));
            // 2 to the power 31 is 2147483648: only the top bit of a 32-bit mask is set.
            if (xz_AllePZR) dbe::fieldPut("BZA", xb::Value(std::ldexp(1.0, 31)));
            DBCU();
            nr = next;
        }
    }
    dbe::DBSELECTAREA(area);
    dbe::DBGOTO(rec);
    return nr;
}

namespace {
// Calls prjSearch directly with no out-pointers and always from the top. Only the selected area is
// restored; the new position is the result the caller wants.
bool firstOf(int nType, double nr, int nArea) {
    dbe::KeepSelection sel;
    const int area = subjectArea(nArea);
    if (area <= 0) return false;
    dbe::DBSELECTAREA(area);
    xb::Value v(nr);
    return prjSearch(nType, v, true, nullptr, nullptr, nullptr, &noText);
}
}  // namespace

bool PSELKTR(double nUGNR, int nArea) { return firstOf(PS_PARENT, nUGNR, nArea); }
bool PSELKST(double nKST, int nArea) { return firstOf(PS_KST, nKST, nArea); }

bool BZREL(int nArea) {
    dbe::WorkArea* w = dbe::workspace().findArea(nArea);
    // An area number without a work area gives false instead of a null access.
    return w && w->found();
}

}  // namespace pyx::users

// Relations saved, restored and followed.
#include "tables/relations.h"

#include <algorithm>
#include <vector>

#include "platform/dbe/dbe.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"

namespace pyx {

namespace {

using xb::Array;
using xb::Value;

Array& arrayOf(const Value& v, const char* fn) {
    if (!v.isArray() || !v.arr()) throw xb::XbError(xb::EG_BOUND, "array access", fn);
    return *v.arr();
}

// The area selected while alive, the previous one put back at the end.
struct Reselect {
    int area = dbe::SELECT();
    ~Reselect() { dbe::DBSELECTAREA(area); }
};

// Follows the relations of the selected area recursively. path holds only the areas between the
// start and here, which stops cycles but not repeats: with A to B and C, and both of these to D,
// the result is B, D, C, D.
void collect(Array& out, std::vector<int>& path) {
    const int here = dbe::SELECT();
    for (int i = 1;; ++i) {
        const int target = dbe::DBRSELECT(i);
        if (target <= 0) break;
        if (std::find(path.begin(), path.end(), target) != path.end()) continue;
        out.push_back(Value(target));
        path.push_back(target);
        dbe::DBSELECTAREA(target);
        collect(out, path);
        path.pop_back();
        // Relations are read from the selected area, so it must be selected again before the next
        // i is asked for.
        dbe::DBSELECTAREA(here);
    }
}

// The structure rows of the current area in the chosen form.
Array areaRows(bool prefixed, bool prefixOwn) {
    Array rows = *dbe::DBSTRUCT().arr();
    const std::string alias = dbe::ALIAS();
    for (Value& row : rows) {
        Array& r = *row.arr();
        if (prefixed) {
            if (prefixOwn) r[0] = Value(alias + "->" + r[0].str());
        } else {
            // Bare names do not show their origin, so the alias is appended as column 5.
            r.push_back(Value(alias));
        }
    }
    return rows;
}

// Compares four columns only; the alias in column 5 plays no part.
bool sameField(const Array& a, const Array& b) {
    if (a.size() < 4 || b.size() < 4) return false;
    return a[0].isText() && b[0].isText() && a[0].str() == b[0].str() && a[1].isText() && b[1].isText() &&
           a[1].str() == b[1].str() && a[2].num() == b[2].num() && a[3].num() == b[3].num();
}

}  // namespace

Value SAVEREL() {
    Array out;
    for (int i = 1;; ++i) {
        const std::string key = dbe::DBRELATION(i);
        // An empty key marks the end of the numbered relations.
        if (key.empty()) break;
        out.push_back(Value::array({Value(key), Value(dbe::ALIAS(dbe::DBRSELECT(i)))}));
    }
    return Value::array(std::move(out));
}

void restREL(const Value& aRel) {
    // Clearing comes before the argument check, so a call with nil just removes the relations.
    dbe::DBCLEARRELATION();
    if (!aRel.isArray() || !aRel.arr()) return;
    for (const Value& row : *aRel.arr()) {
        const Array& r = arrayOf(row, "RESTREL");
        const std::string key = !r.empty() && r[0].isText() ? r[0].str() : std::string();
        if (key.empty()) break;
        const std::string alias = r.size() > 1 && r[1].isText() ? xb::alltrim(r[1].str()) : std::string();
        // A row whose alias is missing or not open is skipped, while an empty key above ends the
        // whole list.
        if (alias.empty() || dbe::SELECT(alias) <= 0) continue;
        dbe::DBSETRELATION(alias, xb::compile(key), key);
    }
}

void GETREL(const Value& aAreas) {
    Array& out = arrayOf(aAreas, "GETREL");
    Reselect back;
    // The start is on the path from the beginning, so a relation leading back to it is not listed.
    std::vector<int> path{dbe::SELECT()};
    collect(out, path);
}

Value RELDBSTR(const Value& nArea, const Value& lPrefixed) {
    Reselect back;
    const int area = nArea.isNum() ? int(nArea.num()) : back.area;
    const bool prefixed = lPrefixed.isLogical() && lPrefixed.logical();
    dbe::DBSELECTAREA(area);
    // Own fields stay bare only when nArea is the area that was current at the call.
    Array combined = areaRows(prefixed, area != back.area);
    Value related = Value::array();
    GETREL(related);
    for (const Value& n : *related.arr()) {
        dbe::DBSELECTAREA(int(n.num()));
        Value rows = Value::array(areaRows(prefixed, true));
        // A copy of the rows gathered so far, compared against but not changed. With bare names, a
        // field ID of equal type and size in two related areas appears once; prefixed, B->ID and
        // C->ID both stay.
        Value all = Value::array(combined);
        ChkRelDbStr(all, rows);
        for (Value& r : *rows.arr()) combined.push_back(std::move(r));
    }
    return Value::array(std::move(combined));
}

void ChkRelDbStr(const Value& aCombined, const Value& aNew) {
    const Array& have = arrayOf(aCombined, "CHKRELDBSTR");
    Array& rows = arrayOf(aNew, "CHKRELDBSTR");
    size_t i = 0;
    while (i < rows.size()) {
        const Array& r = arrayOf(rows[i], "CHKRELDBSTR");
        const bool dup = std::any_of(have.begin(), have.end(), [&](const Value& h) {
            return h.isArray() && h.arr() && sameField(*h.arr(), r);
        });
        // After an erase the next row moves up to i, so i advances only when the row is kept.
        if (dup)
            rows.erase(rows.begin() + long(i));
        else
            ++i;
    }
}

namespace tables {

namespace {
Value fSaverel(std::vector<Value>&) { return SAVEREL(); }
Value fRestrel(std::vector<Value>& a) {
    restREL(xb::argOrNil(a, 0));
    return {};
}
Value fReldbstr(std::vector<Value>& a) { return RELDBSTR(xb::argOrNil(a, 0), xb::argOrNil(a, 1)); }
}  // namespace

void registerRelationFunctions() {
    xb::registerFunction("SAVEREL", fSaverel);
    xb::registerFunction("restREL", fRestrel);
    xb::registerFunction("RELDBSTR", fReldbstr);
}

}  // namespace tables

}  // namespace pyx

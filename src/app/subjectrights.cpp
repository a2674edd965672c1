/*
 * Decides whether the logged-in user may book on a subject, and turns a subject's set of groups
 * into name lists and back. The right is settled by right 42 first and, at its lower level, by
 * comparing the user's four group masks with those of the subject record. For editing, the bit
 * string is split into chosen and other names; both lists are sorted, so the group number is lost.
 * BBNEU finds it again by looking each name up in the unsorted list, which therefore has to come
 * from the same loader.
 */
#include "app/subjectrights.h"

#include <algorithm>

#include "app/permissions.h"
#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "records/names.h"
#include "records/sysparam.h"
#include "tables/groups.h"

namespace pyx::app {

namespace {

using xb::Value;

constexpr const char* kSubjectMasks[4] = {"BZA", "BZB", "BZC", "BZD"};

std::string rtrimmed(const std::string& s) {
    const size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// An element that is no text becomes an empty string instead of being dropped, so the positions in
// the list by group number do not shift.
std::vector<std::string> textsOf(const Value& a) {
    std::vector<std::string> out;
    if (a.isArray())
        for (const Value& v : *a.arr()) out.push_back(v.isText() ? v.str() : std::string());
    return out;
}

// Puts the names into the variable the dialog declared (a private of its own
// when it declared none).
void fillVariable(std::string_view name, const std::vector<std::string>& names) {
    xb::Array arr;
    for (const auto& n : names) arr.push_back(Value(n));
    Value v = Value::array(std::move(arr));
    if (!xb::setVariable(name, v)) xb::declarePrivate(name, v);
}

}  // namespace

// The masks are compared pairwise: a user mask 5 meets a subject mask 4, but not a subject mask 2.
// A mask that is not numeric counts as 0 and matches nothing.
bool MebbUg(double nG1, double nG2, double nG3, double nG4, int nArea) {
    dbe::WorkArea* a = dbe::workspace().findArea(nArea);
    if (!a || !a->used() || a->eof()) return false;
    const double user[4] = {nG1, nG2, nG3, nG4};
    for (int k = 0; k < 4; ++k) {
        const Value m = a->get(kSubjectMasks[k]);
        if (VYKNUMAND(user[k], m.isNum() ? m.num() : 0) > 0) return true;
    }
    return false;
}

// Level 3 passes without a look at the masks, level 1 only leads on to them. MebbUg is thus
// skipped for level 3, which is why the lStatus branch tests the work area again itself.
bool BERLAUBT(int nArea, bool lStatus) {
    bool result = zErlaubt(42, 3, Value(false));
    if (!result && zErlaubt(42, 1, Value(false)))
        result = MebbUg(variableNumber("vUserGZ1"), variableNumber("vUserGZ2"), variableNumber("vUserGZ3"),
                        variableNumber("vUserGZ4"), nArea);
    if (result && lStatus) {
        dbe::WorkArea* a = dbe::workspace().findArea(nArea);
        if (!a || !a->used() || a->eof()) return false;
        const Value rank = a->get("REIHUNG");
        result = (rank.isNum() ? rank.num() : 0) < nPrjBVS;
    }
    return result;
}

namespace {
xb::Array loadGroupNames(int nMaxGroups) {
    // One nil entry stays nil when no group is loaded: the load then found
    // no group at all (its own fallback name only comes into an empty array).
    Value display = Value::array();
    Value names = Value::array(xb::Array{Value()});
    LADEGRPN8(display, names, nMaxGroups, Value(true), Value(true), Value(true));
    xb::Array all = *names.arr();
    bool none = std::none_of(all.begin(), all.end(),
                             [](const Value& v) { return v.isText() && !xb::alltrim(v.str()).empty(); });
    // The fallback replaces the whole array by one entry, so it counts as group 0 for the callers.
    if (none) all = {Value(xb::padr(llr("BURE3FI_I"), 30))};
    return all;
}
}  // namespace

std::vector<std::string> groupNamesByNumber(int nMaxGroups) {
    std::vector<std::string> r;
    for (const Value& v : loadGroupNames(nMaxGroups)) r.push_back(v.isText() ? v.str() : std::string());
    return r;
}

// With names A, B, C, D and cBits "101", A and C are chosen, B and D are the others: a position
// beyond the end of cBits counts as not set.
GroupNameLists groupNameLists(const std::string& cBits, int nMaxGroups) {
    const xb::Array all = loadGroupNames(nMaxGroups);

    GroupNameLists out;
    // A negative limit is raised to 0 before the cast, which would otherwise make it a huge
    // number.
    const size_t n = std::min(size_t(std::max(nMaxGroups, 0)), all.size());
    for (size_t g = 0; g < n; ++g) {
        if (!all[g].isText() || xb::alltrim(all[g].str()).empty()) continue;
        const bool in = g < cBits.size() && cBits[g] == '1';
        (in ? out.chosen : out.others).push_back(all[g].str());
    }
    std::sort(out.chosen.begin(), out.chosen.end());
    std::sort(out.others.begin(), out.others.end());
    return out;
}

bool BBERM(const std::string& cBits, bool) {
    const double max = variableNumber("GrupMaxAnz", kMaxGroups);
    const GroupNameLists lists = groupNameLists(cBits, int(max));
    fillVariable("BB", lists.chosen);
    fillVariable("NB", lists.others);
    return true;
}

std::string BBNEU(const std::vector<std::string>& aChosen, const std::vector<std::string>& aAll, int nLen) {
    std::string bits(size_t(std::max(nLen, 0)), '0');
    for (const auto& name : aChosen) {
        const std::string want = rtrimmed(name);
        // Groups without a name stand as empty strings in aAll; an empty chosen name would set the
        // bit of the first of them.
        if (want.empty()) continue;
        for (size_t g = 0; g < aAll.size(); ++g) {
            if (rtrimmed(aAll[g]) != want) continue;
            // A group found at or beyond nLen is dropped, since the result keeps its length.
            if (g < bits.size()) bits[g] = '1';
            break;  // a name used twice: the group with the lower number
        }
    }
    return bits;
}

std::string BBNEU(const xb::Value& aChosen, const xb::Value& aAll, int nLen) {
    return BBNEU(textsOf(aChosen), textsOf(aAll), nLen);
}

}  // namespace pyx::app

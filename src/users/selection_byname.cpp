// The selection and lookup functions callable by name from criteria,
// filters, definition files and report expressions.
#include "app/entries.h"
#include "app/mainvars.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/handles.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"
#include "users/lookups.h"
#include "users/paramdlg.h"
#include "users/selection.h"
#include "users/subjectsel.h"

namespace pyx::users {

namespace {

using Args = std::vector<xb::Value>;

// A missing argument reads as nil, so the helpers below treat a short call like one with empty
// arguments.
const xb::Value& arg(const Args& a, size_t i) { return xb::argOrNil(a, i); }
// An argument of the wrong type yields the default just as a missing one does; nothing is
// reported.
double num(const Args& a, size_t i, double def = 0) { return arg(a, i).isNum() ? arg(a, i).num() : def; }
bool logical(const Args& a, size_t i, bool def) { return arg(a, i).isLogical() ? arg(a, i).logical() : def; }
std::string text(const Args& a, size_t i) { return arg(a, i).isText() ? arg(a, i).str() : std::string(); }
// A work area given by number or alias; 0 when neither.
int area(const Args& a, size_t i) {
    const xb::Value& v = arg(a, i);
    if (v.isNum()) return int(v.num());
    if (v.isText() && !v.str().empty()) return dbe::SELECT(v.str());
    return 0;
}
// For functions that work on the selected table when no area is given. Wrappers that use area()
// instead pass the 0 on, and the called function decides what it means.
int areaOrCurrent(const Args& a, size_t i) {
    const int n = area(a, i);
    return n > 0 ? n : dbe::SELECT();
}

// Runs a search with arguments 4 to 6 by reference and 2 rewritten.
template <class Search>
xb::Value search(Args& a, Search&& fn) {
    // Must come before a[1] is handed out by reference, since growing the vector can move its
    // elements. It also makes sure that positions 3 to 5 exist for the results.
    a.resize(std::max<size_t>(a.size(), 6));
    std::string crit, txt;
    bool single = false;
    const bool r = fn(int(num(a, 0)), a[1], logical(a, 2, true), &crit, &txt, &single);
    // Written on a miss too, so the caller never keeps the criterion of an earlier search.
    a[3] = xb::Value(crit);
    a[4] = xb::Value(txt);
    a[5] = xb::Value(single);
    return xb::Value(r);
}

// The value arrives as a non-const reference, which picks the overload that rewrites it; the
// trimmed or completed text thus lands in argument 2.
xb::Value fnUsrSuchM(Args& a) {
    return search(a, [](int t, xb::Value& v, bool top, std::string* c, std::string* x, bool* s) {
        return UsrSuchM(t, v, top, c, x, s);
    });
}
xb::Value fnPrjSuchM(Args& a) {
    return search(a, [](int t, xb::Value& v, bool top, std::string* c, std::string* x, bool* s) {
        return PrjSuchM(t, v, top, c, x, s);
    });
}
xb::Value fnUSELNR(Args& a) { return xb::Value(USELNR(areaOrCurrent(a, 0), num(a, 1))); }
xb::Value fnUSELID(Args& a) { return xb::Value(USELID(areaOrCurrent(a, 0), text(a, 1))); }
// A criterion that is not text becomes an empty string, which USELKRIT refuses, so the result is
// false.
xb::Value fnUSELKRIT(Args& a) { return xb::Value(USELKRIT(areaOrCurrent(a, 0), text(a, 1))); }
// Without further arguments this goes one record forward. An explicit step of 0 is passed on and
// gives false.
xb::Value fnUSRSKIPC(Args& a) {
    return xb::Value(USRSKIPC(areaOrCurrent(a, 0), int(num(a, 1, 1)), logical(a, 2, false)));
}
xb::Value fnUsrName(Args& a) {
    return xb::Value(UsrName(area(a, 0), int(num(a, 1, 0)), logical(a, 2, false)));
}
// Takes the number first and the area second, the reverse of EUNR below.
xb::Value fnEUID(Args& a) { return xb::Value(EUID(num(a, 0), areaOrCurrent(a, 1))); }
xb::Value fnEUNR(Args& a) { return xb::Value(EUNR(areaOrCurrent(a, 0), text(a, 1))); }
xb::Value fnEUSRPW(Args& a) { return xb::Value(EUSRPW(text(a, 0), area(a, 1))); }
xb::Value fnZEIGUSR(Args& a) {
    return xb::Value(ZEIGUSR(area(a, 0), arg(a, 1).date(), arg(a, 2).date()));
}
// Reached from the criterion text that searchGroup builds, so the argument order of group, then
// area must match that text.
xb::Value fnMitgldUG(Args& a) { return xb::Value(MitgldUG(int(num(a, 0)), area(a, 1))); }
xb::Value fnCODAEPTK(Args&) { return xb::Value(CODAEPTK()); }
xb::Value fnDECAEPTK(Args& a) { return xb::Value(DECAEPTK(text(a, 0), area(a, 1), logical(a, 2, true))); }
// A second argument that is not an array is ignored and the global list z_Dg is used.
xb::Value fnDgNr(Args& a) { return xb::Value(DgNr(text(a, 0), arg(a, 1).isArray() ? arg(a, 1) : z_Dg)); }
xb::Value fnDienstgeber(Args& a) {
    return xb::Value(Dienstgeber(num(a, 0), arg(a, 1).isArray() ? arg(a, 1) : z_Dg));
}
// A missing area goes on as 0, which EBEZ reads as the alias "BZ", not as the selected area.
xb::Value fnEBEZ(Args& a) { return xb::Value(EBEZ(num(a, 0), area(a, 1))); }
// Creating is off by default: a lookup from an expression adds a subject only when the third
// argument is true.
xb::Value fnENR2BEZ(Args& a) { return xb::Value(ENR2BEZ(text(a, 0), area(a, 1), logical(a, 2, false))); }
xb::Value fnPSELKTR(Args& a) { return xb::Value(PSELKTR(num(a, 0), area(a, 1))); }
xb::Value fnPSELKST(Args& a) { return xb::Value(PSELKST(num(a, 0), area(a, 1))); }
xb::Value fnBZREL(Args& a) { return xb::Value(BZREL(areaOrCurrent(a, 0))); }

}  // namespace

void registerSelectionFunctions() {
    static const std::pair<const char*, xb::NativeFn> fns[] = {
        {"UsrSuchM", fnUsrSuchM},   {"USELNR", fnUSELNR},       {"USELID", fnUSELID},
        {"USELKRIT", fnUSELKRIT},   {"USRSKIPC", fnUSRSKIPC},   {"UsrName", fnUsrName},
        {"EUID", fnEUID},           {"EUNR", fnEUNR},           {"EUSRPW", fnEUSRPW},
        {"ZEIGUSR", fnZEIGUSR},     {"MitgldUG", fnMitgldUG},   {"CODAEPTK", fnCODAEPTK},
        {"DECAEPTK", fnDECAEPTK},   {"DgNr", fnDgNr},           {"Dienstgeber", fnDienstgeber},
        {"PrjSuchM", fnPrjSuchM},   {"EBEZ", fnEBEZ},           {"ENR2BEZ", fnENR2BEZ},
        {"PSELKTR", fnPSELKTR},     {"PSELKST", fnPSELKST},     {"BZREL", fnBZREL},
    };
    // Criteria stored or built as text find their functions by these names, so renaming an entry
    // breaks texts such as "MitgldUG(...)".
    for (const auto& [name, fn] : fns) xb::registerFunction(name, fn);
    // The real subject name replaces the start-up's default entry.
    app::registerEntry("EBEZ", [](app::EntryCall& c) { return fnEBEZ(c.args); });
    // The parameter dialog for the folders before this one (the period
    // change): owner, user area, subject area, parameters (changed in place),
    // dialog texts, status flag, rights flag, picture.
    app::registerEntry("UPDDlg", [](app::EntryCall& c) {
        // Positions 3, 4 and 7 are indexed directly below, so a shorter call has to be filled up
        // first.
        c.args.resize(std::max<size_t>(c.args.size(), 8));
        // The owner of the call wins; the window in the first argument counts only when there is
        // none.
        gui::XbpWindow* owner = c.owner ? c.owner : gui::windowFromValue(c.args[0]);
        return xb::Value(UPDDlg(owner, area(c.args, 1), area(c.args, 2), c.args[3], c.args[4],
                                logical(c.args, 5, false), logical(c.args, 6, false), c.args[7]));
    });
}

}  // namespace pyx::users

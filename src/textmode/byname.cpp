// The text-mode routines as functions callable by name.
#include "platform/xbase/functions.h"
#include "textmode/textmode.h"

namespace pyx::textmode {

namespace {

using Args = std::vector<xb::Value>;

// Arguments the caller left off read as one shared nil value, so the wrappers below can ask for
// any position without checking the count first.
const xb::Value& at(const Args& a, size_t i) {
    static const xb::Value nil;
    return i < a.size() ? a[i] : nil;
}
// A missing argument or one of another type gives the default instead of an error. Fractions are
// cut, so 2.7 arrives as 2.
int num(const Args& a, size_t i, int d = 0) { return at(a, i).isNum() ? int(at(a, i).num()) : d; }
std::string text(const Args& a, size_t i) { return at(a, i).isText() ? at(a, i).str() : std::string(); }
bool logical(const Args& a, size_t i, bool d = false) { return at(a, i).isLogical() ? at(a, i).logical() : d; }
// An element that is no text becomes an empty string instead of being dropped, so the positions in
// the result still match those in the caller's array. Anything but an array gives an empty list.
std::vector<std::string> texts(const Args& a, size_t i) {
    std::vector<std::string> out;
    if (at(a, i).isArray())
        for (const auto& v : *at(a, i).arr()) out.push_back(v.isText() ? v.str() : std::string());
    return out;
}
// Results of reference parameters go back through the argument vector. A position the caller did
// not pass is skipped, so the vector never grows.
void setRef(Args& a, size_t i, const xb::Value& v) {
    if (i < a.size()) a[i] = v;
}

// The wrappers share one signature because the registration table holds a single function type.
// Routines without a result return an empty value.
xb::Value fFarbnr(Args& a) { return FARBNR(at(a, 0)); }
xb::Value fFarbzei(Args& a) { return FARBZEI(at(a, 0)); }
xb::Value fFarben(Args&) { FARBEN(); return {}; }
xb::Value fFarbbalk(Args& a) { FARBBALK(num(a, 0), text(a, 1), text(a, 2)); return {}; }
xb::Value fFblock(Args& a) { return FBLOCK(num(a, 0), num(a, 1), num(a, 2), num(a, 3)); }
xb::Value fBlocktxt(Args& a) { BLOCKTXT(num(a, 0), num(a, 1), num(a, 2), logical(a, 3)); return {}; }
xb::Value fInvers(Args& a) { return INVERS(at(a, 0)); }
xb::Value fNichtakt(Args& a) { return NICHTAKT(at(a, 0)); }
xb::Value fHgf(Args& a) { return HGF(text(a, 0)); }
xb::Value fFarbsich(Args&) { FARBSICH(); return {}; }
xb::Value fFarblade(Args&) { FARBLADE(); return {}; }
xb::Value fFarbstdd(Args&) { FARBSTDD(); return {}; }
xb::Value fSrefresh(Args& a) { return SREFRESH(at(a, 0)); }
// After Esc the caller gets back its own second argument with its type unchanged; FARBWAHL returns
// a string and would turn a colour that is no text into "". The test needs the last key to be the
// one that ended the chooser, so no key may be read in between.
xb::Value fFarbwahl(Args& a) {
    std::string r = FARBWAHL(at(a, 0), at(a, 1));
    if (term::lastKey() == term::K_ESC) return at(a, 1);
    return r;
}
xb::Value fVykcsys(Args& a) { VYKCSYS(at(a, 0)); return {}; }
xb::Value fMnufen(Args& a) {
    return MNUFEN(at(a, 0), at(a, 1), at(a, 2), at(a, 3), at(a, 4), at(a, 5), at(a, 6), at(a, 7));
}
xb::Value fTamnufen(Args& a) { return taMnuFEN(num(a, 0), num(a, 1), num(a, 2)); }
// CHANGEMNU works on a local int, which is written back in every case. An argument 1 that was no
// number therefore comes back as a number.
xb::Value fChangemnu(Args& a) {
    int menu = num(a, 1);
    CHANGEMNU(num(a, 0), menu, num(a, 2));
    setRef(a, 1, xb::Value(menu));
    return {};
}
// Both texts are written back whatever the result is, so the caller sees changes even when ANXEN
// returns false. Arguments that were no text come back as text.
xb::Value fAnxen(Args& a) {
    std::string m = text(a, 0), p = text(a, 1);
    bool r = ANXEN(m, p);
    setRef(a, 0, xb::Value(m));
    setRef(a, 1, xb::Value(p));
    return r;
}
// The two texts sit at positions 2 and 3 here, behind the two numbers, and the write-back has to
// use the same positions.
xb::Value fKnopf(Args& a) {
    std::string m = text(a, 2), p = text(a, 3);
    bool r = KNOPF(num(a, 0), num(a, 1), m, p);
    setRef(a, 2, xb::Value(m));
    setRef(a, 3, xb::Value(p));
    return r;
}
xb::Value fDbchoice(Args& a) {
    return DBchoice(at(a, 0), at(a, 1), at(a, 2), at(a, 3), at(a, 4), at(a, 5), at(a, 6), at(a, 7), at(a, 8));
}
xb::Value fDbcskip(Args& a) { return xb::Value(double(DBcSKIP(num(a, 0)))); }
xb::Value fMfilesel(Args& a) {
    return MFILESEL(num(a, 0), num(a, 1), num(a, 2), text(a, 3), text(a, 4), logical(a, 5));
}
xb::Value fTamfiles(Args& a) { return TAMFILES(num(a, 0), num(a, 1), num(a, 2)); }
xb::Value fOptdarst(Args& a) { return OPTDARST(num(a, 0), num(a, 1), texts(a, 2)); }
xb::Value fOptsetze(Args& a) { return OPTSETZE(num(a, 0), num(a, 1), texts(a, 2), num(a, 3)); }
xb::Value fOptaktiv(Args& a) { return OPTAKTIV(num(a, 0), num(a, 1), texts(a, 2)); }
xb::Value fChkitfld(Args& a) { return CHKITFLD(at(a, 0), at(a, 1), at(a, 2), text(a, 3), at(a, 4), at(a, 5)); }
xb::Value fAltrunter(Args& a) { return ALTRUNTER(logical(a, 0), at(a, 1)); }
xb::Value fInkey(Args& a) {
    // INKEY() does not wait, INKEY(0) waits without a limit, INKEY(n) at most n seconds.
    if (a.empty() || !a[0].isNum()) return term::inkey(0);
    double s = a[0].num();
    // The two conventions differ at zero: term::inkey polls on 0 and waits without a limit on -1,
    // so INKEY(0) must be passed on as -1. Other numbers, such as 0.5, go through unchanged.
    return term::inkey(s == 0 ? -1 : s);
}
xb::Value fLastkey(Args&) { return term::lastKey(); }
// Without a numeric argument the menu starts at 1 and not at the 0 that num gives elsewhere.
xb::Value fMenuTo(Args& a) { return term::menuTo(num(a, 0, 1)); }

}  // namespace

// Makes the wrappers reachable under their upper-case names, whatever the C++ spelling: taMnuFEN
// is registered as "TAMNUFEN". A new wrapper can be called by name only once it has a row in this
// table.
void registerTextModeFunctions() {
    const std::pair<const char*, xb::NativeFn> fns[] = {
        {"FARBNR", fFarbnr},       {"FARBZEI", fFarbzei},   {"FARBEN", fFarben},       {"FARBBALK", fFarbbalk},
        {"FBLOCK", fFblock},       {"BLOCKTXT", fBlocktxt}, {"INVERS", fInvers},       {"NICHTAKT", fNichtakt},
        {"HGF", fHgf},             {"FARBSICH", fFarbsich}, {"FARBLADE", fFarblade},   {"FARBSTDD", fFarbstdd},
        {"SREFRESH", fSrefresh},   {"FARBWAHL", fFarbwahl}, {"VYKCSYS", fVykcsys},     {"MNUFEN", fMnufen},
        {"TAMNUFEN", fTamnufen},   {"CHANGEMNU", fChangemnu}, {"ANXEN", fAnxen},       {"KNOPF", fKnopf},
        {"DBCHOICE", fDbchoice},   {"DBCSKIP", fDbcskip},   {"MFILESEL", fMfilesel},   {"TAMFILES", fTamfiles},
        {"OPTDARST", fOptdarst},   {"OPTSETZE", fOptsetze}, {"OPTAKTIV", fOptaktiv},   {"CHKITFLD", fChkitfld},
        {"ALTRUNTER", fAltrunter}, {"INKEY", fInkey},       {"LASTKEY", fLastkey},     {"MENUTO", fMenuTo},
    };
    for (auto [name, fn] : fns) xb::registerFunction(name, fn);
}

}  // namespace pyx::textmode

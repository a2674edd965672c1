// The file-name, text-file, export and import functions callable by name.
#include "dialogs/filenames.h"
#include "dialogs/textfiles.h"
#include "dialogs/txtexport.h"
#include "dialogs/txtimport.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"

namespace pyx {

namespace detail {
// Declared here by hand, so a change to the parameters must be made in both places or the program
// no longer links.
int exportTable(const std::string& definition, const xb::Value& title, const xb::Value& extraCond,
                const xb::Value& fixed, gui::XbpWindow* owner, const xb::Value& msgs, const xb::Value& interactive,
                ExportOutcome* outcome, bool silentOverwriteAllowed);  // txtexport.cpp
}

namespace common {

namespace {

using xb::Value;
using Args = std::vector<Value>;

const Value& arg(const Args& a, size_t i) { return xb::argOrNil(a, i); }
// Used for arguments that must be texts; fn is the name under which the function is called.
std::string text(const Args& a, size_t i, const char* fn) { return xb::textArg(a, i, fn); }
// For optional texts: a missing argument or one of another type quietly gives def.
std::string textOr(const Args& a, size_t i, const std::string& def) {
    return arg(a, i).isText() ? arg(a, i).str() : def;
}
// A missing handle, or a value that is no number, becomes 0.
int handleArg(const Args& a, size_t i) { return arg(a, i).isNum() ? int(arg(a, i).num()) : 0; }

Value fPfad(Args& a) { return Value(PFAD(text(a, 0, "PFAD"))); }
Value fDateiname(Args& a) { return Value(DATEINAME(text(a, 0, "DATEINAME"))); }
Value fDateierw(Args& a) { return Value(DATEIERW(text(a, 0, "DATEIERW"))); }
Value fEntferw(Args& a) { return Value(ENTFERW(text(a, 0, "ENTFERW"))); }
Value fLaufwerk(Args& a) { return Value(LAUFWERK(text(a, 0, "LAUFWERK"))); }
Value fFile2iid(Args& a) { return Value(FILE2IID(text(a, 0, "FILE2IID"))); }
Value fFsize(Args& a) { return Value(FSIZE(text(a, 0, "FSIZE"))); }
Value fAktpfad(Args&) { return Value(AKTPFAD()); }
Value fChkfname(Args& a) {
    // A local copy, so that the C++ function can work on a string of its own before the value goes
    // back to the argument list.
    std::string name = text(a, 0, "CHKFNAME");
    const bool ok = CHKFNAME(name, arg(a, 1), arg(a, 2), arg(a, 3), arg(a, 4));
    a[0] = Value(name);  // back to a variable passed by reference
    return Value(ok);
}

// From stored text an existing file is never emptied unasked: the
// overwrite-without-question flag is not taken.
Value fExdatei(Args& a) {
    bool created = false;
    const int h = EXDATEI(text(a, 0, "EXDATEI"), &created, arg(a, 2), Value(false), arg(a, 4), nullptr, arg(a, 6));
    // The second argument is an output: it tells whether the file was created, while the result is
    // the handle. The list holds just the arguments that were passed, so it is written only if
    // there is one.
    if (a.size() > 1) a[1] = Value(created);
    return Value(h);
}
Value fExsatz(Args& a) { return Value(EXSATZ(arg(a, 0), textOr(a, 1, ""), textOr(a, 2, ""))); }
Value fIndatei(Args& a) { return Value(INDATEI(handleArg(a, 0), textOr(a, 1, ""))); }
Value fOidatei(Args& a) { return Value(OIDATEI(text(a, 0, "OIDATEI"), arg(a, 1), arg(a, 2), arg(a, 3))); }
// Hands back two things: the line through the second argument and, as the result, the flag from
// LISATZ(). The third argument is the line end, CR LF when left out.
Value fLisatz(Args& a) {
    std::string line;
    const bool more = LISATZ(handleArg(a, 0), line, textOr(a, 2, kCRLF));
    if (a.size() > 1) a[1] = Value(line);
    return Value(more);
}
Value fLidatei(Args& a) { return Value(LIDATEI(text(a, 0, "LIDATEI"), textOr(a, 1, kCRLF), arg(a, 2))); }
Value fDbg2file(Args& a) {
    // The type is tested first, so a flag that is missing or not a logical counts as off.
    DBG2FILE(textOr(a, 0, ""), arg(a, 1).isLogical() && arg(a, 1).logical());
    return {};
}
Value fDbfintxt(Args& a) {
    // The fifth argument is skipped, because a null owner is passed in its place. The last false
    // withholds the silent overwrite, in line with fExdatei() above.
    return Value(detail::exportTable(textOr(a, 0, ""), arg(a, 1), arg(a, 2), arg(a, 3), nullptr, arg(a, 5), arg(a, 6),
                                     nullptr, false));
}
Value fExflddef(Args& a) { return EXFLDDEF(arg(a, 0)); }
// The number is cut to a whole one: 2.7 asks for field 2.
Value fFeld(Args& a) { return Value(FELD(long(xb::numArg(a, 0, "FELD")))); }
Value fHatfeld(Args& a) { return Value(HATFELD(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3))); }
Value fPosds(Args& a) { return Value(POSDS(arg(a, 0), arg(a, 1), arg(a, 2))); }

}  // namespace

// Makes the wrappers callable under their upper-case names and sets up the two public variables
// that go with them. The wrappers share one signature, taking the argument list by reference,
// which is how those with outputs hand values back.
void registerFileFunctions() {
    // Declared only when the name is not public yet, so that another call leaves an existing value
    // alone.
    if (!xb::isPublic("c_CRLF")) xb::declarePublic("c_CRLF", Value(kCRLF));
    // Bound by address instead of copied, so the C++ variable has to live as long as the binding.
    xb::bindPublic("aXFileMsg", &aXFileMsg);
    xb::registerFunction("PFAD", fPfad);
    xb::registerFunction("DATEINAME", fDateiname);
    xb::registerFunction("DATEIERW", fDateierw);
    xb::registerFunction("ENTFERW", fEntferw);
    xb::registerFunction("LAUFWERK", fLaufwerk);
    xb::registerFunction("FILE2IID", fFile2iid);
    xb::registerFunction("FSIZE", fFsize);
    xb::registerFunction("AKTPFAD", fAktpfad);
    xb::registerFunction("CHKFNAME", fChkfname);
    xb::registerFunction("EXDATEI", fExdatei);
    xb::registerFunction("EXSATZ", fExsatz);
    xb::registerFunction("INDATEI", fIndatei);
    xb::registerFunction("OIDATEI", fOidatei);
    xb::registerFunction("LISATZ", fLisatz);
    xb::registerFunction("LIDATEI", fLidatei);
    xb::registerFunction("DBG2FILE", fDbg2file);
    xb::registerFunction("DBFINTXT", fDbfintxt);
    xb::registerFunction("EXFLDDEF", fExflddef);
    xb::registerFunction("FELD", fFeld);
    xb::registerFunction("HATFELD", fHatfeld);
    xb::registerFunction("POSDS", fPosds);
}

}  // namespace common

}  // namespace pyx

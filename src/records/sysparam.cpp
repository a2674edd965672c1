// The system options: defaults, the loader and their names.
#include "records/sysparam.h"

#include <cstdint>
#include <fstream>
#include <variant>

#include <sys/stat.h>

#include "platform/dbe/dbe.h"
#include "platform/xbase/error.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "records/netvar.h"
#include "records/pack.h"
#include "records/periods.h"
#include "records/yearfiles.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

#include "records/nvargs.h"

namespace pyx {

// Every option with the default the start-up declares it with.
#define PYX_SYSPARAM_OPTIONS(X)                                      \
    X(std::string, xLng, "DE") X(int, xEpoche, 1935)                 \
    X(bool, xz_BzSynChk, false) X(std::string, xz_BzSyntax, ".T.")    \
    X(std::string, xDtFormat, "dd.mm.yy") X(bool, xIDvg, true)       \
    X(bool, xPWGKi, true) X(int, xPWD, 0) X(int, xPWm, 4)            \
    X(bool, xPWUee, true) X(bool, xAlleUZR, false)                   \
    X(int, nPrjBVS, 100) X(int, xz_DisTime, 3) X(bool, xz_lwci, false) \
    X(bool, xz_AllePZR, true) X(bool, xz_SMnuWVg, false)             \
    X(int, xz_BTypVg, 0) X(bool, xz_EbTm, false)                     \
    X(std::string, xz_BEndZVT, "G!6!") X(std::string, xEmId, "")     \
    X(std::string, xEmPw, "") X(std::string, xEmSMTP, "")            \
    X(std::string, xEmFrom, "") X(std::string, xz_TimeServ, "")      \
    X(bool, xz_Wf2An, true) X(std::string, xz_WfAnIDs, "SUPV")       \
    X(bool, xz_WfInf2An, false) X(bool, xz_Wf2Vg, true)              \
    X(bool, xz_WfInf2Vg, false) X(bool, xz_WfRe2Vg, false)           \
    X(bool, xz_WfRe2Be, false) X(std::string, xz_WfReIDs, "")        \
    X(int, xz_WfSvTge, 90)

// Turns each entry of the list into a global variable. resetSysParamDefaults expands the same list
// into assignments, so start-up and reset cannot drift apart. xAutoInst is not in the list, which
// is why the reset sets it separately.
#define PYX_DEFINE_OPTION(type, name, def) type name = def;
PYX_SYSPARAM_OPTIONS(PYX_DEFINE_OPTION)
#undef PYX_DEFINE_OPTION

namespace {

using records::detail::inArea;
using records::detail::sharedIn;

// How a stored value reaches its variable. AsStored keeps padding blanks of text, Trimmed cuts
// both ends, RightTrimmed only the end, and KeptWhenEmpty skips blank text or a zero. The two
// trimming rules change nothing for numbers, and logicals ignore the rule altogether.
enum class Rule { AsStored, Trimmed, RightTrimmed, KeptWhenEmpty };
using Target = std::variant<std::string*, int*, bool*>;

// Ties the public name of a variable to its table field. The pointer type held in target decides
// which type of field value is accepted; the variables are globals, so the pointers stay valid for
// the whole run.
struct Option {
    const char* var;
    const char* field;
    Target target;
    Rule rule;
};

// In the order XVARLOAD reads them. The mail password is not among them.
const Option kOptions[] = {
    {"xLng", "Lng", &xLng, Rule::KeptWhenEmpty},
    {"xEpoche", "Epoche", &xEpoche, Rule::KeptWhenEmpty},
    {"xz_BzSynChk", "BzSynChk", &xz_BzSynChk, Rule::AsStored},
    {"xz_BzSyntax", "BzSyntax", &xz_BzSyntax, Rule::AsStored},
    {"xDtFormat", "DtFormat", &xDtFormat, Rule::Trimmed},
    {"xAutoInst", "AutoInst", &xAutoInst, Rule::AsStored},
    {"xIDvg", "IDvg", &xIDvg, Rule::AsStored},
    {"xPWGKi", "PWGKi", &xPWGKi, Rule::AsStored},
    {"xPWD", "PWD", &xPWD, Rule::AsStored},
    {"xPWm", "PWm", &xPWm, Rule::AsStored},
    {"xPWUee", "PWUEE", &xPWUee, Rule::AsStored},
    {"xAlleUZR", "AlleUZR", &xAlleUZR, Rule::AsStored},
    {"nPrjBVS", "PrjBVS", &nPrjBVS, Rule::AsStored},
    {"xz_DisTime", "DisTime", &xz_DisTime, Rule::KeptWhenEmpty},
    {"xz_lwci", "lwci", &xz_lwci, Rule::AsStored},
    {"xz_AllePZR", "AllePZR", &xz_AllePZR, Rule::AsStored},
    {"xz_SMnuWVg", "SMnuWVg", &xz_SMnuWVg, Rule::AsStored},
    {"xz_BTypVg", "BTypVg", &xz_BTypVg, Rule::AsStored},
    {"xz_EbTm", "EbTm", &xz_EbTm, Rule::AsStored},
    {"xz_BEndZVT", "BEndZVT", &xz_BEndZVT, Rule::AsStored},
    {"xEmId", "EmId", &xEmId, Rule::RightTrimmed},
    {"xEmSMTP", "EmSMTP", &xEmSMTP, Rule::RightTrimmed},
    {"xEmFrom", "EmFrom", &xEmFrom, Rule::RightTrimmed},
    {"xz_TimeServ", "TimeServ", &xz_TimeServ, Rule::RightTrimmed},
    {"xz_Wf2An", "Wf2An", &xz_Wf2An, Rule::AsStored},
    {"xz_WfAnIDs", "WfAnIDs", &xz_WfAnIDs, Rule::RightTrimmed},
    {"xz_WfInf2An", "WfInf2An", &xz_WfInf2An, Rule::AsStored},
    {"xz_Wf2Vg", "Wf2Vg", &xz_Wf2Vg, Rule::AsStored},
    {"xz_WfInf2Vg", "WfInf2Vg", &xz_WfInf2Vg, Rule::AsStored},
    {"xz_WfRe2Vg", "WfRe2Vg", &xz_WfRe2Vg, Rule::AsStored},
    {"xz_WfRe2Be", "WfRe2Be", &xz_WfRe2Be, Rule::AsStored},
    {"xz_WfReIDs", "WfReIDs", &xz_WfReIDs, Rule::RightTrimmed},
    {"xz_WfSvTge", "WfSvTge", &xz_WfSvTge, Rule::AsStored},
};

// Copies one field into its variable by the rule; a value of another type
// than the variable's leaves the variable alone.
void copyField(const Option& o, const xb::Value& v) {
    if (auto* s = std::get_if<std::string*>(&o.target)) {
        if (!v.isText()) return;
        switch (o.rule) {
            case Rule::AsStored: **s = v.str(); break;
            case Rule::Trimmed: **s = xb::alltrim(v.str()); break;
            case Rule::RightTrimmed: **s = xb::rtrim(v.str()); break;
            case Rule::KeptWhenEmpty:
                // Trimming serves only the test for blank text; what is copied is the value as
                // stored.
                if (!xb::alltrim(v.str()).empty()) **s = v.str();
                break;
        }
    } else if (auto* n = std::get_if<int*>(&o.target)) {
        if (!v.isNum()) return;
        // A zero counts as not filled in: xEpoche stays at 1935 and xz_DisTime at 3 if those were
        // their values. An AsStored number such as xPWm does take the zero.
        if (o.rule == Rule::KeptWhenEmpty && v.num() == 0) return;
        **n = int(v.num());
    } else if (auto* b = std::get_if<bool*>(&o.target)) {
        if (v.isLogical()) **b = v.logical();
    }
}

// Why the last XVARLOAD could not use the local table file, or empty. Each load clears it first,
// so it never describes an earlier run.
std::string gFault;

// Reads two bytes, low byte first: 0x41 0x01 gives 0x0141 = 321. The casts through uint8_t keep
// bytes from 0x80 up from becoming negative. The caller must make sure that at + 1 lies inside the
// string.
unsigned le16(const std::string& s, size_t at) { return uint8_t(s[at]) | unsigned(uint8_t(s[at + 1])) << 8; }

// What a torn write or a bad disk left in the table file: its header, its
// length against the records it declares, and the bytes of the first
// record where each field type allows only some. Empty when sound.
std::string fileDamage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be read here is not called damaged; the open in XVARLOAD reports its own
    // cause.
    if (!in) return {};
    std::string head(32, '\0');
    if (!in.read(head.data(), 32)) return "cut short inside its header";
    // Only the low three bits hold the version, so 0x83, a table with a memo file, passes as well
    // as 0x03.
    if ((uint8_t(head[0]) & 0x07) != 0x03) return "not a DBF table";
    const uint32_t count = uint32_t(le16(head, 4)) | uint32_t(le16(head, 6)) << 16;
    const unsigned hdrLen = le16(head, 8), recLen = le16(head, 10);
    // The smallest header is 32 bytes, one field descriptor of 32 and the end mark, 65 in all; the
    // smallest record is the deletion mark and one byte. The test also keeps hdrLen - 32 below
    // from wrapping around.
    if (hdrLen < 65 || recLen < 2) return "damaged table header";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    // The table holds the one record of the system: without it (or with it
    // deleted) no option and no counter of the system can be read.
    if (count == 0) return "damaged table (its header counts no record, the system's one record is missing)";
    // Asks for the header and one record, however many the header counts. A header of 97 bytes and
    // a record of 11 need at least 108.
    if (uint64_t(st.st_size) < uint64_t(hdrLen) + recLen)
        return "cut short: the file ends before the end of its record";
    // The stream stands at byte 32 after the first read, so the descriptors come next and the
    // record starts exactly at hdrLen. Both reads must keep this order.
    std::string fields(hdrLen - 32, '\0');
    std::string record(recLen, '\0');
    if (!in.read(fields.data(), std::streamsize(fields.size())) || !in.read(record.data(), recLen))
        return "cut short: the file ends before the end of its record";
    if (record[0] == '*') return "damaged table (the system's one record is marked deleted)";
    if (record[0] != ' ') return "damaged record 1 (no deletion mark)";
    // Field data starts after the deletion mark at byte 0.
    size_t at = 1;
    // Each descriptor takes 32 bytes and a 0x0D ends the list. Bytes after it, up to the header
    // length, are not read as fields.
    for (size_t p = 0; p + 32 <= fields.size() && fields[p] != '\x0D'; p += 32) {
        const char type = char(std::toupper(uint8_t(fields[p + 11])));
        // A character field uses the decimals byte as the high byte of its width, so 44 and 1 mean
        // 300. Other types have a one-byte width.
        const size_t width = type == 'C' ? le16(fields, p + 16) : uint8_t(fields[p + 16]);
        // Must come before the loop over the bytes, which indexes the record without a check of
        // its own.
        if (at + width > record.size()) return "damaged table header (fields beyond the record)";
        // The name ends at its first zero byte. Without one, the difference is huge and the
        // minimum cuts it at 11 bytes.
        const std::string name = fields.substr(p, std::min<size_t>(fields.find('\0', p) - p, 11));
        for (size_t i = at; i < at + width; ++i) {
            const char ch = record[i];
            // Each byte is judged by itself against the characters its type allows. Text and other
            // types accept any byte, so a wrong character there goes unnoticed.
            const bool ok = type == 'N'   ? (ch >= '0' && ch <= '9') || ch == ' ' || ch == '.' || ch == '-'
                            : type == 'L' ? std::string_view("TtFfYyNn? ").find(ch) != std::string_view::npos
                            : type == 'D' ? (ch >= '0' && ch <= '9') || ch == ' '
                                          : true;
            if (!ok) return "damaged record 1 (field " + name + ")";
        }
        // With Lng 2 wide at offset 1, Epoche starts at 3. Skipping this step for any type would
        // shift every later field.
        at += width;
    }
    return {};
}

}  // namespace

const std::string& sysParamFault() { return gFault; }

// XVARLOAD does not call this. A field it skips keeps the value the variable had, so the defaults
// hold after a failed load only if they were in place before it.
void resetSysParamDefaults() {
#define PYX_RESET_OPTION(type, name, def) name = def;
    PYX_SYSPARAM_OPTIONS(PYX_RESET_OPTION)
#undef PYX_RESET_OPTION
    xAutoInst = true;
}

// Checks the local file first, then opens the table, copies the fields through copyField, closes
// it and selects the earlier work area again. The argument is ignored. Nothing is thrown or
// returned for a bad file; callers learn of it through sysParamFault.
void XVARLOAD(const std::string&) {
    const int previous = dbe::SELECT();
    gFault.clear();
    // A record a torn write or a bad disk left gives no options: its values
    // (a language, a year window) would be plausible and wrong. The defaults
    // stay and the fault is kept for the runs that must refuse on it.
    const std::string file = dbe::resolveFile(c_DatP + "QVX" + c_ExtD);
    struct stat st {};
    // With a server session there is no local file to examine, so the byte check is skipped and a
    // failed open leaves no fault. A missing file is not recorded as a fault either.
    const bool isFile = !c_oSession && ::stat(file.c_str(), &st) == 0;
    if (isFile) {
        if (const std::string cause = fileDamage(file); !cause.empty()) {
            gFault = file + ": " + cause;
            // This happens before NV_USE opens an area, so there is none to close.
            return;
        }
    }
    int area = 0;
    if (NV_USE(true, sharedIn(area)) <= 0) {
        if (isFile) {
            const std::string cause = lastOpenFailure();
            gFault = file + ": " + (cause.empty() ? std::string("cannot be opened") : cause);
        }
    } else {
        // An XbError while reading ends the copying, and the handler turns it into false so that
        // the table is still closed below. Options copied before the error keep their new values.
        xb::guarded(
            [] {
                // An empty table has no options to give: the defaults stay.
                if (dbe::Eof()) return false;
                // A table lacking one of the fields leaves that option as it is, so adding an
                // option does not stop tables without its field from loading.
                for (const Option& o : kOptions)
                    if (dbe::FIELDPOS(o.field) > 0) copyField(o, dbe::fieldGet(o.field));
                return true;
            },
            [](const xb::XbError&) { return false; });
        NV_USE(false, inArea(area));
    }
    // Callers go on with the work area they had selected, whether or not the open succeeded.
    dbe::DBSELECTAREA(previous);
}

// Field name, type, width and decimals of the system table, built once on the first call. Some
// fields, such as LAPN, DBV and the SLD titles, have no entry in kOptions and are not loaded as
// options. A new loaded option needs its field here, its entry in kOptions and its default in the
// option list; text longer than the width does not fit its field.
const Structure& sysParamStructure() {
    static const Structure s = {
        {"Lng", 'C', 2, 0},        {"Epoche", 'N', 4, 0},     {"BzSynChk", 'L', 1, 0},
        {"BzSyntax", 'C', 128, 0}, {"PWUEE", 'L', 1, 0},      {"DtFormat", 'C', 10, 0},
        {"AutoInst", 'L', 1, 0},   {"DisTime", 'N', 2, 0},    {"IDvg", 'L', 1, 0},
        {"lwci", 'L', 1, 0},       {"PWGKi", 'L', 1, 0},      {"PWD", 'N', 2, 0},
        {"PWm", 'N', 2, 0},        {"AlleUZR", 'L', 1, 0},    {"AllePZR", 'L', 1, 0},
        {"SMnuWVg", 'L', 1, 0},    {"PrjBVS", 'N', 3, 0},     {"PRJARS", 'N', 3, 0},
        {"BTypVg", 'N', 2, 0},     {"EbTm", 'L', 1, 0},       {"BEndZVT", 'C', 4, 0},
        {"TimeServ", 'C', 64, 0},  {"Wf2An", 'L', 1, 0},      {"WfAnIDs", 'C', 128, 0},
        {"WfInf2An", 'L', 1, 0},   {"Wf2Vg", 'L', 1, 0},      {"WfInf2Vg", 'L', 1, 0},
        {"WfRe2Vg", 'L', 1, 0},    {"WfRe2Be", 'L', 1, 0},    {"WfReIDs", 'C', 128, 0},
        {"WfSvTge", 'N', 3, 0},    {"SLD1TITL", 'C', 30, 0},  {"SLD2TITL", 'C', 30, 0},
        {"SLD3TITL", 'C', 30, 0},  {"SLD4TITL", 'C', 30, 0},  {"SLD1LAL", 'C', 64, 0},
        {"SLD2LAL", 'C', 64, 0},   {"SLD3LAL", 'C', 64, 0},   {"SLD4LAL", 'C', 64, 0},
        {"EmId", 'C', 64, 0},      {"EmSMTP", 'C', 64, 0},    {"EmFrom", 'C', 96, 0},
        {"DBV", 'N', 5, 1},        {"LAPN", 'N', 4, 0},       {"LKLN", 'N', 5, 0},
    };
    return s;
}

namespace records {

namespace {

// A call without an argument passes the empty string, which VORPERIJM answers with "".
xb::Value fnVORPERIJM(std::vector<xb::Value>& a) {
    return xb::Value(VORPERIJM(a.empty() ? std::string() : a[0].str()));
}

// Tests for an argument and its type before taking the date, so a missing value or one that is no
// date gives false.
xb::Value fnDATIARZR(std::vector<xb::Value>& a) {
    return xb::Value(!a.empty() && a[0].isDate() && DATIARZR(a[0].date()));
}

}  // namespace

// Makes the options, the period kind and the table variables reachable by name. Binding passes the
// address of each variable, and std::visit picks the pointer type that matches it.
void registerProgramState() {
    for (const Option& o : kOptions)
        std::visit([&](auto* p) { xb::bindPublic(o.var, p); }, o.target);
    // The mail password is not in kOptions, as the loader does not read it, so the loop above
    // misses it and it is bound by itself.
    xb::bindPublic("xEmPw", &xEmPw);
    xb::bindPublic("xz_ARZR", &xz_ARZR);
    tables::registerVariables();
    tables::registerStateVariables();
    xb::registerFunction("VORPERIJM", fnVORPERIJM);
    xb::registerFunction("DATIARZR", fnDATIARZR);
    // The lambdas put off the work: LAPN is read when the workstation code asks for it, not during
    // registration.
    setWorkstationCoding({[] { return NetVar("LAPN").num(); }, [](double nr) { return CODAPN(nr); }});
    setPeriodOpener([](xb::Date d) { return AUFPYX(d); });
}

}  // namespace records

}  // namespace pyx

/*
 * Packs and unpacks the fixed-width codes that make up an appointment record. Reading cuts a slice
 * out of field A, B or D and, where a date, number or time is wanted, decodes it. Writing goes the
 * other way: the given parts are all packed first, then joined with the codes the record already
 * holds, because a field is rewritten as a whole. An append checks its parts, adds the record and
 * then uses the same writer. Both directions work on the current work area, so the caller has to
 * select the table and position the record first.
 */
#include "records/tebook.h"

#include <optional>
#include <vector>

#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "tables/access.h"

namespace pyx {

std::string userKZ = "   ";

namespace {

using xb::Value;

// Looked up anew on every call, so the accessors follow a change of work area such as the one
// TBuAnfDtSel makes.
dbe::WorkArea& current() { return records::workAreaOf({}); }

// pos counts from 0, while the layout in the header counts from 1: the end date at A 4-7 is
// part("A", 3, 4).
std::string part(const char* field, size_t pos, size_t n) {
    return records::fieldPart(current(), field, pos, n);
}

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// Codes are joined without a separator, so a short one would shift whatever follows it. With n =
// 3, "AB" becomes "AB " and "ABCD" becomes "ABC".
std::string fixed(const std::string& s, size_t n) {
    std::string out = s.substr(0, n);
    out.resize(n, ' ');
    return out;
}

// SE_ADREC packs through the same helpers, so its refusals appear under the name SE_WRREC too.
void refuse(const Value& v) { records::showParameterError("SE_WRREC", v); }

// A text counts as already packed and is fitted to width without a look at its content; a number
// whose code comes out blank is refused like a value of the wrong type.
std::optional<std::string> userCode(const Value& v) {
    if (v.isText()) return fixed(v.str(), 3);
    if (v.isNum()) {
        std::string c = UCod(v.num());
        if (!blank(c)) return c;
    }
    refuse(v);
    return std::nullopt;
}

std::optional<std::string> dateCode(const Value& v) {
    if (v.isText()) return fixed(v.str(), 4);
    if (v.isDate()) {
        std::string c = DCOD(v.date());
        if (!blank(c)) return c;  // blanks: DCOD has shown why
        return std::nullopt;
    }
    refuse(v);
    return std::nullopt;
}

std::optional<std::string> subjectCode(const Value& v) {
    if (v.isText()) return fixed(v.str(), 4);
    if (v.isNum()) return CODBEZNR(v.num());
    refuse(v);
    return std::nullopt;
}

// An empty member means the part was not given and the stored code stays; a code of blanks is a
// given part and gets written.
struct Packed {
    std::optional<std::string> user, startDate, endDate, subject;
};

// Stops at the first part that cannot be packed, so one call reports one bad part at most. It
// touches no record, which lets SE_ADREC use it as a trial run.
std::optional<Packed> pack(const AppointmentParts& p) {
    Packed k;
    if (!p.user.isNil() && !(k.user = userCode(p.user))) return std::nullopt;
    if (!p.startDate.isNil() && !(k.startDate = dateCode(p.startDate))) return std::nullopt;
    if (!p.endDate.isNil() && !(k.endDate = dateCode(p.endDate))) return std::nullopt;
    if (!p.subject.isNil() && !(k.subject = subjectCode(p.subject))) return std::nullopt;
    return k;
}

// Who entered the appointment, and when.
std::string stamp() {
    // The pieces must add up to the 9 characters of D: 3 for the user, 4 for the date, 2 for the
    // time. That is why a time without a code is replaced by two blanks.
    std::string s = fixed(userKZ, 3);
    s += DCOD(xb::today());
    s += ZCOD(xb::timeOfDay().substr(0, 5)).value_or("  ");
    return s;
}

}  // namespace

std::string TBuUsrCod(const Value& area) { return records::fieldPart(records::workAreaOf(area), "A", 0, 3); }
std::string TBUEDCOD() { return part("A", 3, 4); }
std::string TBUBEZCOD() { return part("B", 0, 4); }
std::string TBUADCOD() { return part("B", 4, 4); }
std::string TBUPUCOD() { return part("D", 0, 3); }
std::string TBUPDCOD() { return part("D", 3, 4); }
std::string TBUPZCOD() { return part("D", 7, 2); }
xb::Date TBuAnfDt() { return DDEC(TBUADCOD()); }

// TBuAnfDt takes no work area, so the wanted one has to be made current before the read.
xb::Date TBuAnfDtSel(const Value& area) {
    dbe::DBSELECTAREA(records::workAreaOf(area).number());
    return TBuAnfDt();
}

std::string TBuADStr() { return xb::dtoc(TBuAnfDt()); }
xb::Date TBuEndDt() { return DDEC(TBUEDCOD()); }
std::string TBuEDStr() { return xb::dtoc(TBuEndDt()); }
double TBUBEZNR() { return xb::val(INT2DEC(TBUBEZCOD())); }
double TBUPUSR() { return Udec(TBUPUCOD()); }
xb::Date TBUPDAT() { return DDEC(TBUPDCOD()); }
std::string TBUPDTSTR() { return xb::dtoc(TBUPDAT()); }
std::string TBUPZEIT() { return ZDEC(TBUPZCOD()); }

bool SE_WRREC(const AppointmentParts& parts) {
    PYX_FN("SE_WRREC");
    dbe::WorkArea& a = current();
    std::optional<Packed> k = pack(parts);
    if (!k) return false;
    // A holds two codes, so either part forces a rewrite of both. With just an end date given, the
    // user code is read back from the record and the new date code is put behind it.
    if (k->user || k->endDate) {
        std::string v = k->user.value_or(TBuUsrCod());
        v += k->endDate.value_or(TBUEDCOD());
        a.put("A", Value(std::move(v)));
    }
    if (k->subject || k->startDate) {
        std::string v = k->subject.value_or(TBUBEZCOD());
        v += k->startDate.value_or(TBUADCOD());
        a.put("B", Value(std::move(v)));
    }
    a.put("D", Value(stamp()));
    return true;
}

bool SE_ADREC(const AppointmentParts& parts) {
    PYX_FN("SE_ADREC");
    // Refuse bad parts before the append, so no blank appointment stays behind.
    if (!pack(parts)) return false;
    // LOCKED is asked when ADD_REC fails; the write goes ahead if either of them gives true.
    if (!ADD_REC(10) && !LOCKED("A")) return false;
    PYX_LINE();
    return SE_WRREC(parts);
}

// For the range 10 to 20, an appointment 12-25 starts in, 5-15 ends in, 12-18 is inside and 5-25
// encloses; 21-25 has no day in common and gives TBU_NONE.
int TBUCHKUE(std::string_view user, std::string_view from, std::string_view to) {
    if (TBuUsrCod() != user) return TBU_NONE;
    // Codes compare byte by byte (unsigned), which orders them as days.
    const std::string start = TBUADCOD();
    const std::string end = TBUEDCOD();
    int result = (from <= start && start <= to) ? TBU_STARTS_IN : TBU_NONE;
    // Builds on the test before it: an end in the range turns "starts in" into "inside", and
    // counts as "ends in" if the start lay outside.
    if (from <= end && end <= to) result = result == TBU_STARTS_IN ? TBU_INSIDE : TBU_ENDS_IN;
    if (result == TBU_NONE && start < from && end > to) result = TBU_ENCLOSES;
    return result;
}

namespace records {

namespace {

const Value& arg(std::vector<Value>& a, size_t i) { return xb::argOrNil(a, i); }

// These two take an optional work area, so they need wrappers of their own; a missing argument
// arrives as nil, the same as the C++ default.
Value fnTBuUsrCod(std::vector<Value>& a) { return Value(TBuUsrCod(arg(a, 0))); }
Value fnTBuAnfDtSel(std::vector<Value>& a) { return Value(TBuAnfDtSel(arg(a, 0))); }

}  // namespace

void registerAppointmentFunctions() {
    static const struct {
        const char* name;
        xb::NativeFn fn;
    } fns[] = {
        {"TBuUsrCod", fnTBuUsrCod},
        {"TBUEDCOD", xb::withoutArguments<TBUEDCOD>},
        {"TBUBEZCOD", xb::withoutArguments<TBUBEZCOD>},
        {"TBUADCOD", xb::withoutArguments<TBUADCOD>},
        {"TBUPUCOD", xb::withoutArguments<TBUPUCOD>},
        {"TBUPDCOD", xb::withoutArguments<TBUPDCOD>},
        {"TBUPZCOD", xb::withoutArguments<TBUPZCOD>},
        {"TBuAnfDt", xb::withoutArguments<TBuAnfDt>},
        {"TBuAnfDtSel", fnTBuAnfDtSel},
        {"TBuADStr", xb::withoutArguments<TBuADStr>},
        {"TBuEndDt", xb::withoutArguments<TBuEndDt>},
        {"TBuEDStr", xb::withoutArguments<TBuEDStr>},
        {"TBUBEZNR", xb::withoutArguments<TBUBEZNR>},
        {"TBUPUSR", xb::withoutArguments<TBUPUSR>},
        {"TBUPDAT", xb::withoutArguments<TBUPDAT>},
        {"TBUPDTSTR", xb::withoutArguments<TBUPDTSTR>},
        {"TBUPZEIT", xb::withoutArguments<TBUPZEIT>},
    };
    for (const auto& f : fns) xb::registerFunction(f.name, f.fn);
}

}  // namespace records

}  // namespace pyx

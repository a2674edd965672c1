/*
 * Reads and writes time-booking rows whose fields hold several fixed-width codes side by side: A
 * has three characters for the user, four for the date and two for the start; B has four for the
 * subject, two for the end and three for the info number; D has four for the rate. Readers cut out
 * a slice through fieldPart and decode it, from alias ZE, the current work area or an area given
 * by the caller. Writers pack every given part first and only then merge the codes into the row,
 * so a bad argument changes nothing. A row lock, an hourly choice between two user rates and the
 * registration of the functions by name complete it.
 */
#include "records/zebook.h"

#include <optional>
#include <vector>

#include "platform/lang/lang.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/names.h"
#include "records/openbook.h"
#include "records/pack.h"
#include "records/tebook.h"
#include "tables/access.h"

namespace pyx {

namespace {

using xb::Value;

// Turns a missing or closed work area into an XbError naming the place looked at, so the readers
// and writers can use the reference without a check of their own.
dbe::WorkArea& usedArea(dbe::WorkArea* a, const char* what) {
    if (!a || !a->used())
        throw xb::XbError(dbe::EG_NOTABLE, std::string("no table open in ") + what, "ZE");
    return *a;
}

dbe::WorkArea& currentArea() { return usedArea(&dbe::workspace().area(), "the current work area"); }

dbe::WorkArea& aliasZE() {
    // The alias is looked up on each call, so a table closed and reopened under ZE is found again.
    // A missing alias and an alias without a table raise different error codes.
    dbe::WorkArea* a = dbe::workspace().findAlias("ZE");
    if (!a) throw xb::XbError(dbe::EG_NOALIAS, "alias does not exist: ZE", "ZE");
    return usedArea(a, "alias ZE");
}

std::string part(dbe::WorkArea& a, const char* field, size_t pos, size_t n) {
    return records::fieldPart(a, field, pos, n);
}

// True for an empty string as well as for one of blanks only; other white space counts as content.
bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

std::string dateText(xb::Date d) { return xb::dtoc(d); }

// Rate code -> rate: 0 for blanks, else the digits of INT2DEC / 100.
double rateOf(const std::string& code) {
    if (blank(code)) return 0;
    // INT2DEC's digits count hundredths: digits 1250 give a rate of 12.5.
    return xb::val(INT2DEC(code)) / 100;
}

// ---- packing of the writers' arguments ---------------------------------------

// An argument no part can be made of: a plain box as the packers show one.
void wrongType(const Value& v) { records::showParameterError("ZE_WRREC", v); }

// Cuts or pads to exactly n characters, because a code of another length would shift the codes
// behind it in the field. With n = 4, "12345" becomes "1234" and "7" becomes "7" and three blanks.
std::string fixed(const std::string& s, size_t n) {
    std::string out = s.substr(0, n);
    out.resize(n, ' ');
    return out;
}

// A number packed by pack, a text stored as its first n characters.
std::optional<std::string> numberOrCode(const Value& v, size_t n, std::string (*pack)(double)) {
    if (v.isNum()) return pack(v.num());
    if (v.isText()) return fixed(v.str(), n);
    wrongType(v);
    return std::nullopt;
}

// A number is encoded by UCod; a text is taken as a finished code and only brought to three
// characters, without a check that such a user exists.
std::optional<std::string> userCode(const Value& v) {
    if (v.isNum()) {
        std::string c = UCod(v.num());
        if (blank(c)) {  // no user number of three digits: no code
            wrongType(v);
            return std::nullopt;
        }
        return c;
    }
    if (v.isText()) return fixed(v.str(), 3);
    wrongType(v);
    return std::nullopt;
}

std::optional<std::string> dateCode(const Value& v) {
    if (v.isDate()) {
        std::string c = DCOD(v.date());
        if (blank(c)) return std::nullopt;  // DCOD has shown why
        return c;
    }
    // A text counts as a finished date code, not as a written date: only its first four characters
    // are stored.
    if (v.isText()) return fixed(v.str(), 4);
    wrongType(v);
    return std::nullopt;
}

std::optional<std::string> timeCode(const Value& v) {
    // Two characters are taken as a finished code and stored unchecked, so the text "12" is never
    // read as a time of day. Text of another length goes through ZCOD; numbers are refused.
    if (v.isText() && v.str().size() == 2) return v.str();
    if (v.isText()) {
        PYX_LINE();
        return ZCOD(v.str());  // no value after its box
    }
    wrongType(v);
    return std::nullopt;
}

// Every given part packed; nothing when one of them cannot be.
struct Packed {
    // An empty optional means the part was not given, and write then keeps what the row holds.
    // That differs from a part given as blanks, which overwrites it.
    std::optional<std::string> user, date, start, end, subject, rate, infoNr;
};

// Touches no table, so it also serves as a pure check of the arguments: ZE_ADREC runs it before
// appending, and ZE_WRREC runs it again for the codes themselves.
std::optional<Packed> pack(const TimeBookingParts& p) {
    Packed k;
    bool ok = true;
    auto take = [&ok](const Value& v, std::optional<std::string>& out, auto fn) {
        // Once one part has failed, the later ones are not tried, so the user gets one message
        // instead of one for each bad part.
        if (v.isNil() || !ok) return;
        out = fn(v);
        if (!out) ok = false;
    };
    take(p.user, k.user, userCode);
    take(p.date, k.date, dateCode);
    take(p.start, k.start, timeCode);
    take(p.end, k.end, timeCode);
    take(p.subject, k.subject, [](const Value& v) { return numberOrCode(v, 4, CODBEZNR); });
    take(p.rate, k.rate, [](const Value& v) { return numberOrCode(v, 4, CODSSATZ); });
    take(p.infoNr, k.infoNr, [](const Value& v) { return numberOrCode(v, 3, CODBINR); });
    if (!ok) return std::nullopt;
    return k;
}

// Fields A and B are replaced whole, so the parts not given are read back from the row and put in
// again at their old positions. With only an end code "XY", a B of "ABCDEFGHI" becomes
// "ABCDXYGHI". A field with no given part is not written at all.
void write(dbe::WorkArea& a, const Packed& k) {
    if (k.user || k.date || k.start) {
        std::string v = k.user.value_or(part(a, "A", 0, 3));
        v += k.date.value_or(part(a, "A", 3, 4));
        v += k.start.value_or(part(a, "A", 7, 2));
        a.put("A", Value(std::move(v)));
    }
    if (k.subject || k.end || k.infoNr) {
        std::string v = k.subject.value_or(part(a, "B", 0, 4));
        v += k.end.value_or(part(a, "B", 4, 2));
        v += k.infoNr.value_or(part(a, "B", 6, 3));
        a.put("B", Value(std::move(v)));
    }
    if (k.rate) a.put("D", Value(*k.rate));
}

// LOCKED is asked only when ADD_REC has refused, and its answer then decides whether the append
// counts as done.
bool appendWithQuestion() { return ADD_REC(10) || LOCKED("A"); }

}  // namespace

// ---- on alias ZE -----------------------------------------------------------------

std::string ZBUUSRCOD() { return part(aliasZE(), "A", 0, 3); }
// The readers of this group follow alias ZE whichever work area is selected; those of the next
// group read the selected area, whatever its alias.
std::string ZBUDTCOD() { return part(aliasZE(), "A", 3, 4); }
std::string ZBUAZCOD() { return part(aliasZE(), "A", 7, 2); }
std::string ZBUBEZCOD() { return part(aliasZE(), "B", 0, 4); }
std::string ZBUEZCOD() { return part(aliasZE(), "B", 4, 2); }
bool ZBUMITBDE() { return !blank(aliasZE().get("C").str()); }
xb::Date ZBUDATUM() { return DDEC(ZBUDTCOD()); }
std::string ZBUDTSTR() { return dateText(ZBUDATUM()); }
std::string ZBUANFZ() { return ZDEC(ZBUAZCOD()); }
// Tests the stored code, not the decoded text, so the answer does not depend on how ZDEC shows a
// blank code.
bool EXZBUANFZ() { return !blank(ZBUAZCOD()); }
std::string ZBUENDZ() { return ZDEC(ZBUEZCOD()); }
bool EXZBUENDZ() { return !blank(ZBUEZCOD()); }

// ---- on the current work area --------------------------------------------------

std::string ZBuUsrCodAn() { return part(currentArea(), "A", 0, 3); }
// User and date code in one slice: the first seven characters of A, without the start time.
std::string ZBUUDTCODAN() { return part(currentArea(), "A", 0, 7); }
std::string ZBuDtCodAn() { return part(currentArea(), "A", 3, 4); }
std::string ZBUAZCODAN() { return part(currentArea(), "A", 7, 2); }
std::string ZBUBEZCODAN() { return part(currentArea(), "B", 0, 4); }
std::string ZBuEZCodAn() { return part(currentArea(), "B", 4, 2); }
std::string ZBUSSCOD() { return part(currentArea(), "D", 0, 4); }
xb::Date ZBuDatumAn() { return DDEC(ZBuDtCodAn()); }
std::string ZBuDtStrAn() { return dateText(ZBuDatumAn()); }
std::string ZBuAnfZAn() { return ZDEC(ZBUAZCODAN()); }
bool EXZBUANFZAN() { return !blank(ZBUAZCODAN()); }
std::string ZBuEndZAn() { return ZDEC(ZBuEZCodAn()); }
bool EXZBUENDZAN() { return !blank(ZBuEZCodAn()); }
double ZBUBEZNR() { return xb::val(INT2DEC(ZBUBEZCODAN())); }
double ZBuSSatz() { return rateOf(ZBUSSCOD()); }
// Compares the codes, not decoded times. It is also true when both are blank, so a row with
// neither start nor end counts as well.
bool NULLZBU() { return ZBUAZCODAN() == ZBuEZCodAn(); }
std::string UWUSRCOD() { return part(currentArea(), "A", 0, 3); }

// ---- on a work area given as argument --------------------------------------------

std::string ZBUBICOD(const Value& area) { return part(records::workAreaOf(area), "B", 6, 3); }
bool ZBUMITBI(const Value& area) { return !blank(ZBUBICOD(area)); }

// Selects the given area and leaves it selected; a caller that needs its former area must select
// it again.
xb::Date ZBuDatumSel(const Value& area) {
    dbe::WorkArea& a = records::workAreaOf(area);
    dbe::DBSELECTAREA(a.number());
    return ZBuDatumAn();
}

// ---- writers ------------------------------------------------------------------------

bool ZE_WRREC(bool, const TimeBookingParts& parts) {
    // Writes to the current row without locking or committing; the row must already be writable,
    // as the one ZE_ADREC has just appended. False means a part could not be packed and no field
    // was touched.
    PYX_FN("ZE_WRREC");
    dbe::WorkArea& a = currentArea();
    std::optional<Packed> k = pack(parts);
    if (!k) return false;
    write(a, *k);
    return true;
}

bool ZE_ADREC(const Value& showMessages, const Value& flag, const TimeBookingParts& parts) {
    PYX_FN("ZE_ADREC");
    // Anything but a logical, nil included, counts as true, so messages are shown unless the
    // caller passes false. That switch governs the append only: a bad part still brings up its box
    // from pack.
    const bool show = showMessages.isLogical() ? showMessages.logical() : true;
    const bool fl = flag.isLogical() ? flag.logical() : true;
    // Refuse bad parts before anything is appended, so no blank booking stays behind.
    if (!pack(parts)) return false;
    // With messages off, a refused ADD_REC is final and LOCKED is not asked.
    const bool appended = show ? appendWithQuestion() : ADD_REC(10);
    if (!appended) {
        if (show) xb::showMessage(xb::MsgKind::Warning, "ZE-" + lang::text("IC_DASBEARB"), lang::text("IC_ERROR"));
        return false;
    }
    PYX_LINE();
    return ZE_WRREC(fl, parts);
}

bool ERZEUGZE(double rate) {
    PYX_FN("ERZEUGZE");
    if (!appendWithQuestion()) {
        xb::showMessage(xb::MsgKind::Warning, lang::text("IC_ADDRECERROR") + " (ZE)", lang::text("IC_ERROR"));
        return false;
    }
    // A rate of zero or less leaves D as the append made it. User, date and times are not set
    // here; the caller fills them in on the new row.
    if (rate > 0) {
        PYX_LINE();
        currentArea().put("D", Value(CODSSATZ(rate)));
    }
    return true;
}

bool ENDZSET(std::string_view end) {
    PYX_FN("ENDZSET");
    dbe::WorkArea& a = currentArea();
    PYX_LINE();
    // The time is converted before the lock is requested, so a text ZCOD rejects returns without a
    // lock to give back.
    std::optional<std::string> code = ZCOD(end);
    if (!code) return false;
    if (!REC_LOCK(5) && !LOCKED("R")) return false;
    const int64_t recno = a.recNo();
    // Only characters 5 and 6 of B change; the subject before them and the info number behind them
    // are put back as read.
    a.put("B", Value(part(a, "B", 0, 4) + *code + part(a, "B", 6, 3)));
    // Written for good before the lock goes; other locks of the area stay.
    a.commit();
    a.unlock(recno);
    return true;
}

// Holds the lock on the row current at construction, by its number, so moving the record pointer
// later does not matter. At end of file there is no row and nothing is held.
EmployeeBookingLock::EmployeeBookingLock(const Value& udArea, double nWait) {
    dbe::WorkArea& a = records::workAreaOf(udArea);
    if (a.eof()) return;
    area_ = &a;
    rec_ = a.recNo();
    // A lock already there satisfies the request but belongs to someone else in this program: own_
    // is not set, and the destructor leaves it in place.
    if (a.fileLocked() || a.isLocked(rec_)) {
        held_ = true;
        return;
    }
    held_ = a.rlock(rec_);
    // One try comes before the loop, then one after each half second: nWait = 2 gives up to four
    // more tries, nWait = 0 none.
    for (double left = nWait; !held_ && left > 0; left -= 0.5) {
        xb::clock().sleepHundredths(50);
        held_ = a.rlock(rec_);
    }
    own_ = held_;
}

EmployeeBookingLock::~EmployeeBookingLock() {
    // The area may have been closed while the lock object lived, hence the check for a table
    // before unlocking.
    if (own_ && area_ && area_->used()) area_->unlock(rec_);
}

// MK1 applies from the day in MK1ABD onwards, MK2 before it. With 1 July there, 30 June gives MK2
// and 1 July gives MK1. Without a date in MK1ABD, MK1 applies to every day.
double STDSATZ(const Value& userArea, xb::Date date) {
    dbe::WorkArea& a = records::workAreaOf(userArea);
    const xb::Date from = a.get("MK1ABD").date();
    if (!from.empty() && date < from) return a.get("MK2").num();
    return a.get("MK1").num();
}

namespace records {

// Blank-padded, so a short field still gives n characters.
std::string fieldPart(dbe::WorkArea& a, const char* field, size_t pos, size_t n) {
    const Value v = a.get(field);
    const std::string& s = v.str();
    // substr throws when the position lies beyond the end, so a field too short to reach pos gives
    // blanks instead. Position 4, length 2 on "ABCD1" gives "1" and one blank.
    std::string out = pos < s.size() ? s.substr(pos, n) : std::string();
    out.resize(n, ' ');
    return out;
}

// A number is shown itself, as in "Parameterfehler ZE_WRREC(1234)"; for other types only the type
// letter appears, not the value.
void showParameterError(const char* writer, const Value& v) {
    std::string text = std::string("Parameterfehler ") + writer + "(";
    if (v.isNum()) {
        text += xb::alltrim(xb::str(v));
    } else {
        text += "T: ";
        text += v.typeLetter();
    }
    text += ')';
    xb::showMessage(xb::MsgKind::Plain, text, std::string(writer) + ".error");
}

// Accepts an area number or an alias name. Zero, blank text and every other type, nil included,
// mean the current work area; a number or name that leads to no open table throws.
dbe::WorkArea& workAreaOf(const Value& area) {
    dbe::Workspace& ws = dbe::workspace();
    if (area.isNum() && area.num() != 0) {
        const double n = area.num();
        // Checked before the conversion, since turning a double outside the range of int into an
        // int is undefined. A fraction is cut off: 2.7 means area 2.
        if (n < 1 || n > 65535) throw xb::XbError(xb::EG_ARG, "no such work area", "ZE");
        return usedArea(ws.findArea(int(n)), "the work area given");
    }
    if (area.isText() && !blank(area.str())) {
        dbe::WorkArea* a = ws.findAlias(xb::alltrim(area.str()));
        if (!a) throw xb::XbError(dbe::EG_NOALIAS, "alias does not exist: " + area.str(), "ZE");
        return usedArea(a, "the work area given");
    }
    return currentArea();
}

namespace {

const Value& arg(std::vector<Value>& a, size_t i) { return xb::argOrNil(a, i); }

Value fnZBUBICOD(std::vector<Value>& a) { return Value(ZBUBICOD(arg(a, 0))); }
Value fnZBUMITBI(std::vector<Value>& a) { return Value(ZBUMITBI(arg(a, 0))); }
Value fnZBuDatumSel(std::vector<Value>& a) { return Value(ZBuDatumSel(arg(a, 0))); }

Value fnZE_ADREC(std::vector<Value>& a) {
    // Arguments 3 to 9 fill the struct by position, so its member order is part of the calling
    // convention: reordering the members would silently swap what callers pass.
    TimeBookingParts p{arg(a, 2), arg(a, 3), arg(a, 4), arg(a, 5), arg(a, 6), arg(a, 7), arg(a, 8)};
    return Value(ZE_ADREC(arg(a, 0), arg(a, 1), p));
}

}  // namespace

// Makes the readers and ZE_ADREC callable by name. ZE_WRREC, ERZEUGZE, ENDZSET and STDSATZ are not
// in this table.
void registerTimeBookingFunctions() {
    static const struct {
        const char* name;
        xb::NativeFn fn;
    } fns[] = {
        {"ZBUUSRCOD", xb::withoutArguments<ZBUUSRCOD>},
        {"ZBUDTCOD", xb::withoutArguments<ZBUDTCOD>},
        {"ZBUAZCOD", xb::withoutArguments<ZBUAZCOD>},
        {"ZBUBEZCOD", xb::withoutArguments<ZBUBEZCOD>},
        {"ZBUEZCOD", xb::withoutArguments<ZBUEZCOD>},
        {"ZBUMITBDE", xb::withoutArguments<ZBUMITBDE>},
        {"ZBUDATUM", xb::withoutArguments<ZBUDATUM>},
        {"ZBUDTSTR", xb::withoutArguments<ZBUDTSTR>},
        {"ZBUANFZ", xb::withoutArguments<ZBUANFZ>},
        {"EXZBUANFZ", xb::withoutArguments<EXZBUANFZ>},
        {"ZBUENDZ", xb::withoutArguments<ZBUENDZ>},
        {"EXZBUENDZ", xb::withoutArguments<EXZBUENDZ>},
        {"ZBuUsrCodAn", xb::withoutArguments<ZBuUsrCodAn>},
        {"ZBUUDTCODAN", xb::withoutArguments<ZBUUDTCODAN>},
        {"ZBuDtCodAn", xb::withoutArguments<ZBuDtCodAn>},
        {"ZBUAZCODAN", xb::withoutArguments<ZBUAZCODAN>},
        {"ZBUBEZCODAN", xb::withoutArguments<ZBUBEZCODAN>},
        {"ZBuEZCodAn", xb::withoutArguments<ZBuEZCodAn>},
        {"ZBUSSCOD", xb::withoutArguments<ZBUSSCOD>},
        {"ZBuDatumAn", xb::withoutArguments<ZBuDatumAn>},
        {"ZBuDtStrAn", xb::withoutArguments<ZBuDtStrAn>},
        {"ZBuAnfZAn", xb::withoutArguments<ZBuAnfZAn>},
        {"EXZBUANFZAN", xb::withoutArguments<EXZBUANFZAN>},
        {"ZBuEndZAn", xb::withoutArguments<ZBuEndZAn>},
        {"EXZBUENDZAN", xb::withoutArguments<EXZBUENDZAN>},
        {"ZBUBEZNR", xb::withoutArguments<ZBUBEZNR>},
        {"ZBuSSatz", xb::withoutArguments<ZBuSSatz>},
        {"NULLZBU", xb::withoutArguments<NULLZBU>},
        {"UWUSRCOD", xb::withoutArguments<UWUSRCOD>},
        {"ZBUBICOD", fnZBUBICOD},
        {"ZBUMITBI", fnZBUMITBI},
        {"ZBuDatumSel", fnZBuDatumSel},
        {"ZE_ADREC", fnZE_ADREC},
    };
    for (const auto& f : fns) xb::registerFunction(f.name, f.fn);
}

void registerBookingFunctions() {
    registerTimeBookingFunctions();
    registerAppointmentFunctions();
    registerNameFunctions();
    // The variables are handed over by address, not as copies of their present values.
    xb::bindPublic("userKZ", &userKZ);
    xb::bindPublic("z_NPAnfZ", &z_NPAnfZ);
    xb::bindPublic("z_NPEndZ", &z_NPEndZ);
}

}  // namespace records

}  // namespace pyx

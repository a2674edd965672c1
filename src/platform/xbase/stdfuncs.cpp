// The standard functions as callable by name from stored expressions.
#include <cmath>

#include "platform/xbase/arrays.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"

namespace pyx::xb {

// Declared by hand here, so the parameter types must stay those of the definition or linking
// fails.
void registerFunctionUnchecked(std::string_view name, NativeFn fn);  // functions.cpp

namespace {
using Args = std::vector<Value>;

Value text(std::string s) { return Value(std::move(s)); }

// Gives access to the array held by the argument itself, so the callers below change it in place.
// A missing argument counts as nil and ends in the error, which means a[0] exists once arrayArg(a,
// 0, ...) has returned.
Array& arrayArg(Args& a, size_t i, const char* fn) {
    const Value& v = argOrNil(a, i);
    if (!v.isArray() || !v.arr()) argError(fn);
    return *v.arr();
}

// ---- Numbers ----
Value fStr(Args& a) {
    const Value& n = argOrNil(a, 0);
    if (!n.isNum()) argError("STR");
    // Without a width the number's own width and decimals apply, and a third argument is ignored:
    // Str(n, nil, 2) is the same as Str(n).
    if (argOrNil(a, 1).isNil()) return text(str(n));
    long w = intArg(a, 1, "STR", 0);
    long d = intArg(a, 2, "STR", 0);
    // The caps bound the length of the result and are applied before narrowing to int. Str(5,
    // 2000, -1) goes on with width 1000 and 0 decimals.
    if (w > 1000) w = 1000;
    if (d > 100) d = 100;
    return text(str(n.num(), int(w), int(d < 0 ? 0 : d)));
}
Value fVal(Args& a) { return valValue(textArg(a, 0, "VAL")); }
Value fTransform(Args& a) {
    const Value& p = argOrNil(a, 1);
    if (!p.isNil() && !p.isText()) argError("TRANSFORM");
    return text(transform(argOrNil(a, 0), p.str()));
}
Value fRound(Args& a) {
    long d = intArg(a, 1, "ROUND", 0);
    // A negative d still rounds to tens or hundreds, but the result can't carry negative decimals:
    // Round(1250, -2) is 1300 with 0 decimals.
    return Value::number(roundHalfAway(numArg(a, 0, "ROUND"), int(d)), -1, int(d < 0 ? 0 : d));
}
Value fInt(Args& a) { return Value::number(intPart(numArg(a, 0, "INT")), -1, 0); }
Value fAbs(Args& a) {
    const Value& n = argOrNil(a, 0);
    if (!n.isNum()) argError("ABS");
    // Starts from a copy of the whole Number, so that the result keeps the argument's width and
    // decimals and only the sign changes.
    Number r = n.numInfo();
    r.v = std::fabs(r.v);
    return Value(r);
}
Value fMax(Args& a) {
    const Value& x = argOrNil(a, 0);
    const Value& y = argOrNil(a, 1);
    // Both arguments must be of the same kind, number or date; texts are refused although
    // compareValues could order them. On a tie the first argument is returned.
    if (!((x.isNum() && y.isNum()) || (x.isDate() && y.isDate()))) argError("MAX");
    return compareValues(x, y, true) >= 0 ? x : y;
}
Value fMin(Args& a) {
    const Value& x = argOrNil(a, 0);
    const Value& y = argOrNil(a, 1);
    // Same rule as in fMax: two numbers or two dates, and the first one wins a tie.
    if (!((x.isNum() && y.isNum()) || (x.isDate() && y.isDate()))) argError("MIN");
    return compareValues(x, y, true) <= 0 ? x : y;
}
Value fMod(Args& a) { return Value(xbMod(numArg(a, 0, "MOD"), numArg(a, 1, "MOD"))); }

// ---- Texts ----
Value fUpper(Args& a) { return text(upper(textArg(a, 0, "UPPER"))); }
Value fLower(Args& a) { return text(lower(textArg(a, 0, "LOWER"))); }
Value fSubStr(Args& a) {
    const std::string& s = textArg(a, 0, "SUBSTR");
    // With both positions missing the whole text comes back, as the start is then 1 and the count
    // kRest.
    return text(substr(s, intArg(a, 1, "SUBSTR", 1), intArg(a, 2, "SUBSTR", kRest)));
}
Value fLeft(Args& a) { return text(left(textArg(a, 0, "LEFT"), intArg(a, 1, "LEFT", 0))); }
Value fRight(Args& a) { return text(right(textArg(a, 0, "RIGHT"), intArg(a, 1, "RIGHT", 0))); }
Value fAllTrim(Args& a) { return text(alltrim(textArg(a, 0, "ALLTRIM"))); }
Value fLTrim(Args& a) { return text(ltrim(textArg(a, 0, "LTRIM"))); }
Value fRTrim(Args& a) { return text(rtrim(textArg(a, 0, "RTRIM"))); }
Value fTrim(Args& a) { return text(rtrim(textArg(a, 0, "TRIM"))); }

// Only the first character of the fill text counts, so "-=" pads with "-". A missing, nil or empty
// fill means a blank.
char fillArg(Args& a, const char* fn) {
    const Value& f = argOrNil(a, 2);
    if (f.isNil()) return ' ';
    if (!f.isText()) argError(fn);
    return f.str().empty() ? ' ' : f.str()[0];
}
// Pad functions take any value: numbers, dates and logicals as their text.
std::string padSource(Args& a, const char* fn) {
    const Value& v = argOrNil(a, 0);
    if (v.isArray() || v.isBlock()) argError(fn);
    // Nil is padded as an empty text, not as the "NIL" that toText would give: PadL(nil, 3) is
    // three fill characters.
    return v.isNil() ? std::string() : toText(v);
}
Value fPadL(Args& a) { return text(padl(padSource(a, "PADL"), intArg(a, 1, "PADL", 0), fillArg(a, "PADL"))); }
Value fPadR(Args& a) { return text(padr(padSource(a, "PADR"), intArg(a, 1, "PADR", 0), fillArg(a, "PADR"))); }
Value fPadC(Args& a) { return text(padc(padSource(a, "PADC"), intArg(a, 1, "PADC", 0), fillArg(a, "PADC"))); }
Value fAt(Args& a) {
    return Value(int64_t(at(textArg(a, 0, "AT"), textArg(a, 1, "AT"), intArg(a, 2, "AT", 1))));
}
Value fRAt(Args& a) { return Value(int64_t(rat(textArg(a, 0, "RAT"), textArg(a, 1, "RAT")))); }
Value fStrTran(Args& a) {
    const Value& r = argOrNil(a, 2);
    if (!r.isNil() && !r.isText()) argError("STRTRAN");
    // The defaults start at the first occurrence and set no limit on the count.
    return text(strtran(textArg(a, 0, "STRTRAN"), textArg(a, 1, "STRTRAN"), r.str(),
                        intArg(a, 3, "STRTRAN", 1), intArg(a, 4, "STRTRAN", -1)));
}
Value fReplicate(Args& a) {
    const std::string& s = textArg(a, 0, "REPLICATE");
    long n = intArg(a, 1, "REPLICATE", 0);
    // The product is formed in double because it could overflow a long. The limit is 268435456
    // bytes: a text of 1024 characters may be repeated 262144 times, once more is an error. Counts
    // of 0 or less skip the check and go to replicate as they are.
    if (n > 0 && double(s.size()) * double(n) > 256.0 * 1024 * 1024) argError("REPLICATE");
    return text(replicate(s, n));
}
Value fSpace(Args& a) {
    long n = intArg(a, 0, "SPACE", 0);
    // Same limit as in fReplicate; here n is already the size.
    if (n > 256L * 1024 * 1024) argError("SPACE");
    return text(space(n));
}
Value fLen(Args& a) {
    const Value& v = argOrNil(a, 0);
    // Texts are in code page 850, one byte per character, so the byte count is the length. Kinds
    // other than text and array end in argError, which doesn't return.
    if (v.isText()) return Value(int64_t(v.str().size()));
    if (v.isArray()) return Value(int64_t(v.arr() ? v.arr()->size() : 0));
    argError("LEN");
}
Value fEmpty(Args& a) { return Value(argOrNil(a, 0).empty()); }
Value fChr(Args& a) { return text(chr(intArg(a, 0, "CHR", 0))); }
Value fAsc(Args& a) { return Value(asc(textArg(a, 0, "ASC"))); }
Value fIsDigit(Args& a) {
    const std::string& s = textArg(a, 0, "ISDIGIT");
    // Only the first character decides: IsDigit("7a") is true, IsDigit("a7") false. The test for
    // an empty text comes first and gives false; the three functions below work the same way.
    return Value(!s.empty() && isDigitChar((unsigned char)s[0]));
}
Value fIsAlpha(Args& a) {
    const std::string& s = textArg(a, 0, "ISALPHA");
    return Value(!s.empty() && isAlphaChar((unsigned char)s[0]));
}
Value fIsUpper(Args& a) {
    const std::string& s = textArg(a, 0, "ISUPPER");
    return Value(!s.empty() && isUpperChar((unsigned char)s[0]));
}
Value fIsLower(Args& a) {
    const std::string& s = textArg(a, 0, "ISLOWER");
    return Value(!s.empty() && isLowerChar((unsigned char)s[0]));
}
Value fStuff(Args& a) {
    const Value& ins = argOrNil(a, 3);
    if (!ins.isNil() && !ins.isText()) argError("STUFF");
    // With start and count missing nothing is deleted and the text goes in at the front:
    // Stuff("abc", nil, nil, "x") is "xabc".
    return text(stuff(textArg(a, 0, "STUFF"), intArg(a, 1, "STUFF", 1), intArg(a, 2, "STUFF", 0), ins.str()));
}
// A missing argument is treated as nil, so this gives a letter instead of an error.
Value fValType(Args& a) { return text(std::string(1, argOrNil(a, 0).typeLetter())); }

// ---- Dates ----
Value fCtoD(Args& a) { return Value(ctod(textArg(a, 0, "CTOD"))); }
Value fDtoC(Args& a) { return text(dtoc(dateArg(a, 0, "DTOC"))); }
Value fDtoS(Args& a) { return text(dtos(dateArg(a, 0, "DTOS"))); }
Value fStoD(Args& a) { return Value(stoDate(textArg(a, 0, "STOD"))); }
Value fYear(Args& a) { return Value(dateYear(dateArg(a, 0, "YEAR"))); }
Value fMonth(Args& a) { return Value(dateMonth(dateArg(a, 0, "MONTH"))); }
Value fDay(Args& a) { return Value(dateDay(dateArg(a, 0, "DAY"))); }
Value fDoW(Args& a) { return Value(dateDow(dateArg(a, 0, "DOW"))); }
Value fDate(Args&) { return Value(today()); }
Value fTime(Args&) { return text(timeOfDay()); }

// ---- Arrays ----
Value fArray(Args& a) {
    long n = intArg(a, 0, "ARRAY", 0);
    // Checked before the cast, since a negative length would turn into a huge size_t. The limit is
    // 16777216 elements; a missing length gives an empty array.
    if (n < 0 || n > 16L * 1024 * 1024) argError("ARRAY");
    return Value::array(Array(size_t(n)));
}
Value fAAdd(Args& a) {
    aadd(arrayArg(a, 0, "AADD"), argOrNil(a, 1));
    // Returns the added value and not the array, unlike fASize, fAIns, fADel and fASort. A missing
    // value is added as nil.
    return argOrNil(a, 1);
}
Value fASize(Args& a) {
    long n = intArg(a, 1, "ASIZE", 0);
    // Only the upper end is checked here; a negative length reaches asize unchanged.
    if (n > 16L * 1024 * 1024) argError("ASIZE");
    asize(arrayArg(a, 0, "ASIZE"), n);
    // Indexing a[0] directly relies on arrayArg having refused an empty argument list just before.
    return a[0];
}
Value fAIns(Args& a) {
    ains(arrayArg(a, 0, "AINS"), intArg(a, 1, "AINS", 0));
    return a[0];
}
Value fADel(Args& a) {
    adel(arrayArg(a, 0, "ADEL"), intArg(a, 1, "ADEL", 0));
    return a[0];
}
Value fAScan(Args& a) {
    // A missing search value is passed on as nil, so it isn't an error here.
    return Value(int64_t(ascan(arrayArg(a, 0, "ASCAN"), argOrNil(a, 1), intArg(a, 2, "ASCAN", 1),
                               intArg(a, 3, "ASCAN", -1))));
}
Value fASort(Args& a) {
    // The fourth argument is handed to asort without a check of its kind, as nil when missing.
    asort(arrayArg(a, 0, "ASORT"), intArg(a, 1, "ASORT", 1), intArg(a, 2, "ASORT", -1), argOrNil(a, 3));
    return a[0];
}
Value fAClone(Args& a) {
    // Called only for its check: it raises the error for anything but an array before a[0] is
    // touched.
    arrayArg(a, 0, "ACLONE");
    return acloneValue(a[0]);
}

struct Entry {
    const char* name;
    NativeFn fn;
};
// A function defined above can be called by name only through its entry here. Trim and RTrim do
// the same work but have separate functions, so that an argument error names the one that was
// called. The table is constexpr, so NativeFn must stay a type that can be built at compile time.
constexpr Entry kStandard[] = {
    {"Str", fStr},         {"Val", fVal},         {"Transform", fTransform}, {"Round", fRound},
    {"Int", fInt},         {"Abs", fAbs},         {"Max", fMax},             {"Min", fMin},
    {"Mod", fMod},         {"Upper", fUpper},     {"Lower", fLower},         {"SubStr", fSubStr},
    {"Left", fLeft},       {"Right", fRight},     {"AllTrim", fAllTrim},     {"LTrim", fLTrim},
    {"RTrim", fRTrim},     {"Trim", fTrim},       {"PadL", fPadL},           {"PadR", fPadR},
    {"PadC", fPadC},       {"At", fAt},           {"RAt", fRAt},             {"StrTran", fStrTran},
    {"Replicate", fReplicate}, {"Space", fSpace}, {"Len", fLen},             {"Empty", fEmpty},
    {"Chr", fChr},         {"Asc", fAsc},         {"IsDigit", fIsDigit},     {"IsAlpha", fIsAlpha},
    {"IsUpper", fIsUpper}, {"IsLower", fIsLower}, {"Stuff", fStuff},         {"ValType", fValType},
    {"CtoD", fCtoD},       {"DtoC", fDtoC},       {"DtoS", fDtoS},           {"StoD", fStoD},
    {"Year", fYear},       {"Month", fMonth},     {"Day", fDay},             {"DoW", fDoW},
    {"Date", fDate},       {"Time", fTime},       {"Array", fArray},         {"AAdd", fAAdd},
    {"ASize", fASize},     {"AIns", fAIns},       {"ADel", fADel},           {"AScan", fAScan},
    {"ASort", fASort},     {"AClone", fAClone},
};
}  // namespace

// Keeps no record of having run: each call passes the whole table to registerFunctionUnchecked
// again.
void registerStandardFunctionsNow() {
    for (const Entry& e : kStandard) registerFunctionUnchecked(e.name, e.fn);
}

}  // namespace pyx::xb

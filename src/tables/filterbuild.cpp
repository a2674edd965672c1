// The filter-expression builder.
#include "tables/filterbuild.h"

#include <cstdio>

#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"

namespace pyx {

namespace {

using xb::Array;
using xb::Value;

// The value of each operator is its position in the operator list. The order matters: the six
// comparisons come first, so nOp <= 6 selects them and nOp - 1 indexes the cmp tables in MAKROOP,
// and nOp <= 9 marks the operators that work on a value.
enum Op {
    OP_EQ = 1, OP_NE, OP_GT, OP_GE, OP_LT, OP_LE, OP_BEGINS, OP_CONTAINS, OP_IN, OP_EMPTY, OP_NOTEMPTY
};

// The result refers into the array the value holds, so the value must stay alive and keep that
// array while the reference is used. Anything but an array raises EG_ARG under the name in fn.
const Array& arrayOf(const Value& v, const char* fn) {
    if (!v.isArray() || !v.arr()) throw xb::XbError(xb::EG_ARG, "no array", fn);
    return *v.arr();
}

// A row that is too short and an element that is no text both read as "", so callers need no size
// check of their own.
std::string textAt(const Array& row, size_t i) {
    return i < row.size() && row[i].isText() ? row[i].str() : std::string();
}

// Position of the first element equal to text, 0 when none.
int positionOf(const Value& list, const std::string& text) {
    const Array& a = arrayOf(list, "MAKRO");
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].isText() && a[i].str() == text) return int(i + 1);
    return 0;
}

// The field list entry of a label (compared exactly), nullptr when none.
const Array* entryOf(const Value& fields, const std::string& label) {
    // The pointer returned points into the caller's field list and is good only as long as that
    // list is left unchanged.
    for (const Value& e : arrayOf(fields, "MAKRO"))
        if (e.isArray() && e.arr() && textAt(*e.arr(), 0) == label) return e.arr().get();
    return nullptr;
}

std::string typeOf(const Array& entry) { return xb::upper(xb::alltrim(textAt(entry, 2))); }

bool blank(const std::string& s) { return xb::alltrim(s).empty(); }

// cVal is looked up by name at run time, so it must be registered before a numeric criterion is
// checked or built.
double readNumber(const std::string& text) {
    std::vector<Value> args{Value(text)};
    return xb::callFunction("cVal", args).num();
}

// A number as plain decimal notation: minus, digits, a point only before
// decimals, no blanks, no exponent.
std::string plainNumber(double v) {
    if (v == 0) return "0";
    // The largest double has 309 digits before the point; with sign, point and ten decimals that
    // is 321 characters, which fit.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.10f", v);
    std::string s = buf;
    // Zeros are cut only after a point, otherwise 100 would shrink to 1. 1.5 is printed as
    // 1.5000000000 and ends as 1.5; 20 loses its zeros, then the bare point.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A negative value that rounds away at ten decimals is left as "-0" by the trimming.
    return s == "-0" ? "0" : s;
}

std::string quoted(const std::string& value) { return xb::quoteText(value); }

}  // namespace

int MAKROSELCHK(const Value& aRows, const Value& aFields, const Value& aOps) {
    const Array& rows = arrayOf(aRows, "MAKROSELCHK");
    for (size_t i = 0; i < rows.size(); ++i) {
        const Array& r = arrayOf(rows[i], "MAKROSELCHK");
        // An operator text that is not in the list gives position 0, which MakroOpChk refuses for
        // every type, so such a row is reported as -n.
        const int op = positionOf(aOps, textAt(r, 2));
        const int n = int(i + 1);
        // The operator is tested before the value, so a row wrong in both counts as an operator
        // error: row 2 gives -2, not 2.
        if (!MakroOpChk(textAt(r, 1), aFields, op)) return -n;
        if (!MakroWrtChk(textAt(r, 1), aFields, textAt(r, 3), op)) return n;
    }
    return 0;
}

bool MakroOpChk(const std::string& cLabel, const Value& aFields, int nOp) {
    // Trailing blanks of the label are dropped before the exact comparison, so the labels in the
    // field list must carry none to be found.
    const Array* e = entryOf(aFields, xb::rtrim(cLabel));
    if (!e) return false;
    const std::string t = typeOf(*e);
    if (t == "C" || t == "M") return nOp >= 1 && nOp <= 11;
    if (t == "N") return nOp >= 1 && nOp <= 6;
    // A date has no "begins with", "contains" or "occurs in", but it can be empty, hence the gap
    // between 6 and 10.
    if (t == "D") return (nOp >= 1 && nOp <= 6) || nOp == OP_EMPTY || nOp == OP_NOTEMPTY;
    if (t == "L") return nOp == OP_EQ || nOp == OP_NE;
    return false;
}

bool MakroWrtChk(const std::string& cLabel, const Value& aFields, const std::string& cValue, int nOp) {
    const Array* e = entryOf(aFields, xb::rtrim(cLabel));
    if (!e) return false;
    const std::string t = typeOf(*e);
    const bool noValueNeeded = nOp == OP_EMPTY || nOp == OP_NOTEMPTY;
    // An apostrophe is refused where the value would enter the condition: O'Neil fails with
    // operator 1, but passes with 10 or 11, which ignore the value.
    const bool quote = cValue.find('\'') != std::string::npos && nOp >= 1 && nOp <= 9;
    if (t == "N") {
        if (blank(cValue)) return false;
        // A result of 0 is ambiguous: a zero was typed, or the text holds no number. The loop
        // below settles it by accepting only characters a zero can be written with, so "0.00"
        // passes and a text with letters that reads as 0 does not.
        if (readNumber(cValue) != 0) return true;
        for (char c : xb::rtrim(cValue))
            if (c != ' ' && c != '.' && c != '0' && c != '-') return false;
        return true;
    }
    if (t == "C") return (!blank(cValue) || noValueNeeded) && !quote;
    // A text that is no date converts to the empty date, which is how it is recognised here.
    if (t == "D") return (!xb::ctod(cValue).empty() || noValueNeeded) && !quote;
    if (t == "L") return true;
    return false;
}

std::string MAKRO(const Value& aRows, const Value& aFields, const Value& aLinks, const Value& aOps) {
    std::string out;
    // Each row adds at most one condition. With X->N numeric and X->L logical, the rows {"", N,
    // operator 4, "5"} and {link 1, L, operator 2, ""} give X->N>=5.and.!X->L.
    for (const Value& row : arrayOf(aRows, "MAKRO")) {
        const Array& r = arrayOf(row, "MAKRO");
        const std::string linkText = textAt(r, 0);
        const std::string label = textAt(r, 1);
        const std::string opText = textAt(r, 2);
        // Rows still lacking a label or an operator are passed over without an error.
        if (label.empty() || opText.empty()) continue;
        // A label that names no entry gives no condition.
        const Array* e = entryOf(aFields, label);
        if (!e) continue;
        const int link = linkText.empty() ? 0 : positionOf(aLinks, linkText);
        const std::string cond = MAKROOP(textAt(*e, 1), typeOf(*e), positionOf(aOps, opText), textAt(r, 3));
        if (cond.empty()) continue;
        // The first condition that comes stands without a connective, so the
        // text stays an expression also when the rows before it gave none.
        if (!out.empty()) out += MAKROLNK(link);
        out += cond;
    }
    return out;
}

std::string MAKROLNK(int nLink) {
    if (nLink == 1) return ".and.";
    if (nLink == 2) return ".or.";
    return "";
}

std::string MAKROOP(const std::string& cField, const std::string& cType, int nOp, const std::string& cValue) {
    const std::string& F = cField;
    const std::string t = xb::upper(xb::alltrim(cType));
    // This check also keeps nOp - 1 inside the cmp tables below.
    if (nOp < 1 || nOp > 11) return "";
    // Operators 10 and 11 test the field alone, and a logical field is compared by operator only,
    // so these work with an empty value. For the others an empty value means no condition; a value
    // of blanks is not empty and does give one.
    const bool needsValue = nOp <= 9 && !(t == "L" && nOp <= 2);
    if (needsValue && cValue.empty()) return "";
    const std::string U = xb::upper(cValue);

    if (t == "C") {
        // The field's trailing blanks would make equality and "occurs in"
        // fail for every shorter value; both sides compare in upper case.
        switch (nOp) {
            case OP_EQ: return "upper(rtrim(" + F + "))==" + quoted(U);
            // Negating the exact == makes this the strict opposite of OP_EQ for every record.
            case OP_NE: return "!(upper(rtrim(" + F + "))==" + quoted(U) + ")";
            case OP_GT: return "upper(" + F + ")>" + quoted(U);
            case OP_GE: return "upper(" + F + ")>=" + quoted(U);
            case OP_LT: return "upper(" + F + ")<" + quoted(U);
            case OP_LE: return "upper(" + F + ")<=" + quoted(U);
            case OP_BEGINS:
                // The field is cut to the length of the value and then compared exactly: "Me"
                // compares the first two characters with "ME". Trailing blanks in the value
                // therefore count.
                return "upper(substr(" + F + ",1," + std::to_string(cValue.size()) + "))==" + quoted(U);
            case OP_CONTAINS: return quoted(U) + "$upper(" + F + ")";
            // The operands are swapped against OP_CONTAINS: here the field is looked for inside
            // the value. Any substring counts, so a field holding "1" is found in "10,20".
            case OP_IN: return "upper(rtrim(" + F + "))$" + quoted(U);
            case OP_EMPTY: return "empty(" + F + ")";
            case OP_NOTEMPTY: return "!empty(" + F + ")";
        }
    }
    if (t == "D") {
        static const char* const cmp[] = {"==", "<>", ">", ">=", "<", "<="};
        // The text stays a quoted literal and becomes a date only when the expression runs.
        if (nOp <= 6) return F + cmp[nOp - 1] + "CtoD(" + quoted(cValue) + ")";
        if (nOp == OP_EMPTY) return "empty(" + F + ")";
        if (nOp == OP_NOTEMPTY) return "!empty(" + F + ")";
        return "";
    }
    if (t == "N") {
        static const char* const cmp[] = {"==", "<>", ">", ">=", "<", "<="};
        // The number is written anew from its value, so the typed text itself never reaches the
        // expression: "1,50" with operator 4 ends as >=1.5 after the field.
        if (nOp <= 6) return F + cmp[nOp - 1] + plainNumber(readNumber(cValue));
        return "";
    }
    if (t == "L") {
        // "Equal" means the field is true and "not equal" that it is false, whatever the value
        // text says.
        if (nOp == OP_EQ) return F;
        if (nOp == OP_NE) return "!" + F;
        return "";
    }
    return "";
}

namespace tables {

namespace {
using Args = std::vector<Value>;
std::string textArg(const Args& a, size_t i) {
    const Value& v = xb::argOrNil(a, i);
    return v.isText() ? v.str() : std::string();
}
// A missing or non-numeric argument becomes 0, which is no valid operator; fractions are cut off.
int numberArg(const Args& a, size_t i) {
    const Value& v = xb::argOrNil(a, i);
    return v.isNum() ? int(v.num()) : 0;
}
Value fSelChk(Args& a) { return Value(MAKROSELCHK(xb::argOrNil(a, 0), xb::argOrNil(a, 1), xb::argOrNil(a, 2))); }
Value fOpChk(Args& a) { return Value(MakroOpChk(textArg(a, 0), xb::argOrNil(a, 1), numberArg(a, 2))); }
Value fWrtChk(Args& a) {
    return Value(MakroWrtChk(textArg(a, 0), xb::argOrNil(a, 1), textArg(a, 2), numberArg(a, 3)));
}
Value fMakro(Args& a) {
    return Value(MAKRO(xb::argOrNil(a, 0), xb::argOrNil(a, 1), xb::argOrNil(a, 2), xb::argOrNil(a, 3)));
}
}  // namespace

// Has to run before a stored expression calls one of these four names. MAKROLNK and MAKROOP are
// not registered and are reached through MAKRO.
void registerFilterFunctions() {
    xb::registerFunction("MAKROSELCHK", fSelChk);
    xb::registerFunction("MakroOpChk", fOpChk);
    xb::registerFunction("MakroWrtChk", fWrtChk);
    xb::registerFunction("MAKRO", fMakro);
}

}  // namespace tables

}  // namespace pyx

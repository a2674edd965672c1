// Record and array helpers.
#include "tables/rechelp.h"

#include <algorithm>

#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"

namespace pyx {

namespace {

using xb::Array;
using xb::Value;

// One error kind serves both misuses: a value that is no array and a row that is too short. fn
// names the helper in the error.
[[noreturn]] void arrayError(const char* fn) {
    throw xb::XbError(xb::EG_BOUND, "array access", fn);
}

// Hands out the caller's own shared array, not a copy, so a change made through the result reaches
// the caller although v is const.
Array& arrayOf(const Value& v, const char* fn) {
    if (!v.isArray() || !v.arr()) arrayError(fn);
    return *v.arr();
}

// Row r of a two-dimensional array, which must hold at least n elements.
const Array& rowOf(const Value& row, size_t n, const char* fn) {
    if (!row.isArray() || !row.arr() || row.arr()->size() < n) arrayError(fn);
    return *row.arr();
}

// "==" without an error for values of different kinds: they differ.
bool exactlyEqual(const Value& a, const Value& b) {
    // Two text values may be equal even when their types differ, so only other type mixes are
    // settled here.
    if (a.type() != b.type()) {
        if (!(a.isText() && b.isText())) return false;
    }
    // A comparison that raises an error counts as "different" instead of stopping the caller.
    return xb::guarded([&] { return xb::valuesEqual(a, b, true); }, [](const xb::XbError&) { return false; });
}

// A value that is not text gives "".
std::string upperTrimmed(const Value& v) { return xb::upper(xb::alltrim(v.isText() ? v.str() : std::string())); }

// Expects name already trimmed and upper-cased, since only the row's own name is normalised here.
// The loop ends with the first removal, so a second row of that name stays.
void removeFirstNamed(Array& rows, const std::string& name) {
    for (size_t i = 0; i < rows.size(); ++i) {
        const Value& r = rows[i];
        if (r.isArray() && r.arr() && !r.arr()->empty() && upperTrimmed((*r.arr())[0]) == name) {
            rows.erase(rows.begin() + long(i));
            return;
        }
    }
}

// Rows compared column by column: name, type, width, decimals.
int compareRows(const Value& a, const Value& b) {
    const Array& x = rowOf(a, 4, "GSTRUCT");
    const Array& y = rowOf(b, 4, "GSTRUCT");
    for (size_t i = 0; i < 4; ++i) {
        // Columns that cannot be compared are ordered by their type numbers, so that sorting gets
        // a result instead of an error.
        int c = xb::guarded([&] { return xb::compareValues(x[i], y[i], true); },
                            [&](const xb::XbError&) { return int(x[i].type()) - int(y[i].type()); });
        if (c) return c;
    }
    return 0;
}

}  // namespace

Value LIESDS() {
    Value s = dbe::DBSTRUCT();
    for (Value& row : *s.arr()) {
        Array& r = *row.arr();
        // The value replaces the type letter: {"A", "C", 7, 0} becomes {"A", value, 7, 0}. Name,
        // width and decimals stay, so the row still fits SCHREIBDS, which reads only the first two
        // columns.
        r[1] = dbe::fieldGet(r[0].str());
    }
    return s;
}

// Rows are checked and evaluated one after the other, so an error in a later row leaves the
// earlier ones already filled in the caller's array.
Value LIESDS2A(const Value& aRecord) {
    for (Value& row : arrayOf(aRecord, "LIESDS2A")) {
        if (!row.isArray() || !row.arr() || row.arr()->size() < 2) arrayError("LIESDS2A");
        Array& r = *row.arr();
        if (!r[0].isText()) throw xb::XbError(xb::EG_ARG, "no expression text", "LIESDS2A");
        r[1] = xb::evalText(r[0].str());
    }
    return aRecord;
}

// Writes row by row: when a later row is too short, the fields before it have already been
// written.
void SCHREIBDS(const Value& aRecord) {
    for (const Value& row : arrayOf(aRecord, "SCHREIBDS")) {
        const Array& r = rowOf(row, 2, "SCHREIBDS");
        dbe::fieldPut(r[0].str(), r[1]);
    }
}

int SCHREIBFLD(const Value& aRecord, const Value& aNames, const Value& lExcept) {
    const bool except = lExcept.isLogical() && lExcept.logical();
    const Array& names = arrayOf(aNames, "SCHREIBFLD");
    int written = 0;
    for (const Value& row : arrayOf(aRecord, "SCHREIBFLD")) {
        const Array& r = rowOf(row, 2, "SCHREIBFLD");
        const bool listed =
            std::any_of(names.begin(), names.end(), [&](const Value& n) { return exactlyEqual(n, r[0]); });
        // One test covers both modes. With names {"A"} and rows A and B, the plain call writes A
        // and lExcept writes B; the count is 1 each time. Names are matched exactly, so case
        // matters.
        if (listed == except) continue;
        dbe::fieldPut(r[0].str(), r[1]);
        ++written;
    }
    return written;
}

int FLDARRPOS(const Value& aStruct, const std::string& cName) {
    // Only the name sought is upper-cased, so rows are found only if their names are stored in
    // upper case.
    const std::string name = xb::upper(cName);
    const Array& rows = arrayOf(aStruct, "FLDARRPOS");
    int found = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Array& r = rowOf(rows[i], 1, "FLDARRPOS");
        // No break here: a later row of the same name overwrites the position, which is 1-based so
        // that 0 can mean "none".
        if (r[0].isText() && r[0].str() == name) found = int(i + 1);
    }
    return found;
}

Value DBI2ARR(const std::string& cValue, const std::string& cCond) {
    const int64_t rec = dbe::RECNO();
    // Both texts are compiled before the record pointer moves, so a syntax error shows up before
    // any record is read.
    const xb::ExprPtr value = xb::compile(cValue);
    const xb::ExprPtr cond = xb::compile(xb::alltrim(cCond).empty() ? ".t." : cCond);
    Array out;
    // The record pointer goes back also when an expression fails.
    struct Back {
        int64_t rec;
        ~Back() { dbe::DBGOTO(rec); }
    } back{rec};
    dbe::DBGOTOP();
    while (!dbe::Eof()) {
        Value c = xb::eval(cond);
        // A condition that yields anything but a logical value counts as false, and the record is
        // left out without an error.
        if (c.isLogical() && c.logical()) out.push_back(xb::eval(value));
        dbe::DBSKIP(1);
    }
    return Value::array(std::move(out));
}

bool gStruct(const Value& aA, const Value& aB, const Value& aIgnore) {
    Array& a = arrayOf(aA, "GSTRUCT");
    Array& b = arrayOf(aB, "GSTRUCT");
    if (aIgnore.isArray() && aIgnore.arr()) {
        for (const Value& n : *aIgnore.arr()) {
            const std::string name = upperTrimmed(n);
            removeFirstNamed(a, name);
            removeFirstNamed(b, name);
        }
    }
    // Differing row counts end the comparison before the sort, so in that case the arrays come
    // back with rows removed but in their old order.
    if (a.size() != b.size() || a.empty()) return false;
    auto less = [](const Value& x, const Value& y) { return compareRows(x, y) < 0; };
    // Sorting both sides by the same four columns puts equal fields at equal positions, so one
    // pass over the pairs decides.
    std::stable_sort(a.begin(), a.end(), less);
    std::stable_sort(b.begin(), b.end(), less);
    for (size_t i = 0; i < a.size(); ++i) {
        const Array& x = *a[i].arr();
        const Array& y = *b[i].arr();
        for (size_t c = 0; c < 4; ++c)
            if (!exactlyEqual(x[c], y[c])) return false;
    }
    return true;
}

Value ASUB(const Value& aRows, long nCol) { return aSubCond(aRows, nCol); }

Value aSubCond(const Value& aRows, long nCol, const Value& bCond) {
    // Checked before the conversion to size_t, where a negative column would turn into a huge one.
    if (nCol < 1) arrayError("ASUB");
    Array out;
    for (const Value& row : arrayOf(aRows, "ASUB")) {
        // The width is checked ahead of the block, so a short row is an error even if the block
        // would have rejected it.
        const Array& r = rowOf(row, size_t(nCol), "ASUB");
        if (bCond.isBlock()) {
            // The block gets the whole row as its single argument, not just column nCol.
            std::vector<Value> args{row};
            Value ok = bCond.call(args);
            if (!(ok.isLogical() && ok.logical())) continue;
        }
        out.push_back(r[size_t(nCol) - 1]);
    }
    return Value::array(std::move(out));
}

Value SETEMPTYVAL(const Value& v) {
    switch (v.typeLetter()) {
        case 'N': return Value(0);
        case 'D': return Value(xb::Date{});
        case 'L': return Value(false);
        case 'C':
        case 'M': return Value(std::string());
        default: return Value();
    }
}

// Numbers other than 0 give 0, and 0 gives 1; an empty date gives today, any other the empty date.
// Text made up only of blanks counts as empty and gives ".", since "" might not be told apart from
// it.
Value SetDiffVal(const Value& v) {
    switch (v.typeLetter()) {
        case 'N': return Value(v.num() == 0 ? 1 : 0);
        case 'D': return v.date().empty() ? Value(xb::today()) : Value(xb::Date{});
        case 'L': return Value(!v.logical());
        case 'C':
        case 'M': return Value(xb::alltrim(v.str()).empty() ? "." : "");
        default: return Value();
    }
}

std::string CAINS(const Value& aArr, long nPos, const Value& v) {
    Array& a = arrayOf(aArr, "CAINS");
    if (nPos < 1 || size_t(nPos) > a.size()) return "";
    // Insert, then drop the last, keeps the length: {1, 2, 3} with 9 at position 2 becomes {1, 9,
    // 2, 3} and then {1, 9, 2}. At the last position the new value simply replaces the old one.
    a.insert(a.begin() + (nPos - 1), v);
    a.pop_back();
    return "";
}

std::string CASET(const Value& aArr, long nPos, const Value& v) {
    Array& a = arrayOf(aArr, "CASET");
    // Unlike CAINS, which ignores a position outside the array, this raises an error.
    if (nPos < 1 || size_t(nPos) > a.size()) arrayError("CASET");
    a[size_t(nPos) - 1] = v;
    return "";
}

Value XLT(const Value& xSearch, const Value& xDefault, const Value& aTable) {
    for (const Value& row : arrayOf(aTable, "XLT")) {
        const Array& r = rowOf(row, 2, "XLT");
        // The search ends at the first hit, so rows behind it are not even checked for their
        // width.
        if (exactlyEqual(r[0], xSearch)) return r[1];
    }
    return xDefault;
}

// args[0] is the value sought, args[1] the default, and the pairs start at args[2]: (2, "?", {1,
// "a"}, {2, "b"}) gives "b".
Value XLTV(const std::vector<Value>& args) {
    if (args.size() < 3) return Value(std::string());
    for (size_t i = 2; i < args.size(); ++i) {
        const Array& r = rowOf(args[i], 2, "XLTV");
        if (exactlyEqual(r[0], args[0])) return r[1];
    }
    return args[1];
}

// ---- Calls by name -----------------------------------------------------------
namespace {

using Args = std::vector<Value>;

const Value& arg(const Args& a, size_t i) { return xb::argOrNil(a, i); }
// An omitted argument becomes empty text, which DBI2ARR takes as "every record"; a value of
// another kind is an argument error.
std::string textOr(const Args& a, size_t i, const char* fn) {
    const Value& v = arg(a, i);
    if (v.isNil()) return {};
    if (!v.isText()) xb::argError(fn);
    return v.str();
}

Value fLiesds(Args&) { return LIESDS(); }
Value fLiesds2a(Args& a) { return LIESDS2A(arg(a, 0)); }
Value fSchreibds(Args& a) {
    SCHREIBDS(arg(a, 0));
    return {};
}
Value fSchreibfld(Args& a) { return Value(SCHREIBFLD(arg(a, 0), arg(a, 1), arg(a, 2))); }
Value fFldarrpos(Args& a) {
    if (!arg(a, 1).isText()) xb::argError("FLDARRPOS");
    return Value(FLDARRPOS(arg(a, 0), arg(a, 1).str()));
}
Value fDbi2arr(Args& a) { return DBI2ARR(xb::textArg(a, 0, "DBI2ARR"), textOr(a, 1, "DBI2ARR")); }
Value fGstruct(Args& a) { return Value(gStruct(arg(a, 0), arg(a, 1), arg(a, 2))); }
// The conversion to long drops a fraction, so column 2.7 is read as 2.
Value fAsub(Args& a) { return ASUB(arg(a, 0), long(xb::numArg(a, 1, "ASUB"))); }
Value fAsubcond(Args& a) { return aSubCond(arg(a, 0), long(xb::numArg(a, 1, "ASUBCOND")), arg(a, 2)); }
Value fSetemptyval(Args& a) { return SETEMPTYVAL(arg(a, 0)); }
Value fSetdiffval(Args& a) { return SetDiffVal(arg(a, 0)); }
Value fCains(Args& a) { return Value(CAINS(arg(a, 0), long(xb::numArg(a, 1, "CAINS")), arg(a, 2))); }
Value fCaset(Args& a) { return Value(CASET(arg(a, 0), long(xb::numArg(a, 1, "CASET")), arg(a, 2))); }
Value fXlt(Args& a) { return XLT(arg(a, 0), arg(a, 1), arg(a, 2)); }
Value fXltv(Args& a) { return XLTV(a); }

}  // namespace

namespace tables {

void registerRelationFunctions();  // relations.cpp
void registerFilterFunctions();    // filterbuild.cpp

// Also registers the relation and filter functions, so one call here makes all three groups
// available.
void registerHelperFunctions() {
    xb::registerFunction("LIESDS", fLiesds);
    xb::registerFunction("LIESDS2A", fLiesds2a);
    xb::registerFunction("SCHREIBDS", fSchreibds);
    xb::registerFunction("SCHREIBFLD", fSchreibfld);
    xb::registerFunction("FLDARRPOS", fFldarrpos);
    xb::registerFunction("DBI2ARR", fDbi2arr);
    xb::registerFunction("gStruct", fGstruct);
    xb::registerFunction("ASUB", fAsub);
    xb::registerFunction("aSubCond", fAsubcond);
    xb::registerFunction("SETEMPTYVAL", fSetemptyval);
    xb::registerFunction("SetDiffVal", fSetdiffval);
    xb::registerFunction("CAINS", fCains);
    xb::registerFunction("CASET", fCaset);
    xb::registerFunction("XLT", fXlt);
    xb::registerFunction("XLTV", fXltv);
    registerRelationFunctions();
    registerFilterFunctions();
}

}  // namespace tables

}  // namespace pyx

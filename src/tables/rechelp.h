#pragma once
// Record and array helpers: the current record to a structure array and back,
// field lookup, structure comparison, values collected over a work area,
// columns of table-like arrays, empty and different values of a type,
// translation tables, and array changes made from inside an expression.
//
// Arrays are xb::Value arrays and shared by reference: a helper said to change
// an argument changes the caller's array. Structure arrays hold rows
// {name, type letter, width, decimals}; in a record array column 2 holds the
// value. Every helper is also callable by name (registerHelperFunctions).
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace pyx {

// The current record of the current work area as a record array.
xb::Value LIESDS();
// Column 2 of every row receives the value of the expression in column 1,
// evaluated now in the current work area; returns the same array.
xb::Value LIESDS2A(const xb::Value& aRecord);
// Writes column 2 of every row into the field named in column 1. No lock:
// the caller holds the record.
void SCHREIBDS(const xb::Value& aRecord);
// Writes the rows whose name is in aNames (with lExcept: those whose name is
// not); returns how many.
int SCHREIBFLD(const xb::Value& aRecord, const xb::Value& aNames, const xb::Value& lExcept = {});
// Row of the last row named cName (upper-cased, compared exactly); 0 when none.
int FLDARRPOS(const xb::Value& aStruct, const std::string& cName);
// The value of cValue for every record of the current work area (its order
// and filter apply) for which cCond is true (empty: every record); the record
// pointer is put back.
xb::Value DBI2ARR(const std::string& cValue, const std::string& cCond = "");
// True when the two structures hold the same fields, in any order, once the
// first row of each name in aIgnore is removed from both. Both come back
// changed (rows removed, sorted). Two empty structures are not equal.
bool gStruct(const xb::Value& aA, const xb::Value& aB, const xb::Value& aIgnore);
// Column n of every row.
xb::Value ASUB(const xb::Value& aRows, long nCol);
// Column n of every row for which the block yields true (no block: every row).
xb::Value aSubCond(const xb::Value& aRows, long nCol, const xb::Value& bCond = {});
// The empty value of the argument's type (nil for arrays, blocks and nil).
xb::Value SETEMPTYVAL(const xb::Value& v);
// A value of the same type that differs from the argument.
xb::Value SetDiffVal(const xb::Value& v);
// Inserts v at nPos, the last element dropping out; a position outside the
// array leaves it unchanged. Returns "".
std::string CAINS(const xb::Value& aArr, long nPos, const xb::Value& v);
// Sets element nPos (outside 1..length: a bound error). Returns "".
std::string CASET(const xb::Value& aArr, long nPos, const xb::Value& v);
// The result of the first row {key, result} whose key equals xSearch
// exactly; xDefault when none does.
xb::Value XLT(const xb::Value& xSearch, const xb::Value& xDefault, const xb::Value& aTable);
// The same with the pairs as further arguments; fewer than three arguments
// give "".
xb::Value XLTV(const std::vector<xb::Value>& args);

namespace tables {
// Registers the record and array helpers, the relation functions and the
// filter builder for calls by name. Idempotent.
void registerHelperFunctions();
}  // namespace tables

}  // namespace pyx

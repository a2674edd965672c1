#pragma once
// The standard array functions for C++ callers. Positions count from 1.
#include "platform/xbase/value.h"

namespace pyx::xb {

// AAdd(): appends v.
void aadd(Array& a, Value v);
// ASize(): grows with nil or shrinks to n elements (n below 0 counts as 0).
void asize(Array& a, long n);
// AIns(): inserts nil at pos; the last element falls off, the length stays.
void ains(Array& a, long pos);
// ADel(): removes the element at pos; nil comes in at the end, the length stays.
void adel(Array& a, long pos);
// AScan(): position of the first element equal to target ("=", so the thread's
// SET EXACT applies to texts; elements of another kind never match), or for
// which the block target returns .T.; 0 when none. count < 0: to the end.
long ascan(const Array& a, const Value& target, long start = 1, long count = -1);
// ASort(): ascending (texts by byte value, exactly), or in the order of a block
// {|x, y| ...} that is .T. when x belongs before y. Stable.
void asort(Array& a, long start = 1, long count = -1, const Value& block = {});
// AClone(): a copy in which nested arrays are copied too.
Array aclone(const Array& a);
Value acloneValue(const Value& v);

}  // namespace pyx::xb

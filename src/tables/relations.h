#pragma once
// Relations of a work area as data: saved as a list and set again from it,
// the work areas reachable through relations, and the combined field
// structure of a work area and every area related to it.
#include "platform/xbase/value.h"

namespace pyx {

// The relations of the current work area, one row {key expression text,
// target alias} each, in the engine's order; empty without relations.
xb::Value SAVEREL();
// Replaces the relations of the current work area by those of the list: the
// rows up to the first with an empty key, each whose alias is open. A key
// that does not compile is an error; the relations set before it stay.
void restREL(const xb::Value& aRel);
// Appends to aAreas (an array, extended in place) every work area reachable
// from the current one, depth first: a target, what is reachable from it,
// then the next target. An area already on the path from the start is
// neither listed nor followed again, so relations that lead back end there.
// The current work area is the same afterwards.
void GETREL(const xb::Value& aAreas);
// The structure of work area nArea (nil: the current one) followed by the new
// fields of every related area. lPrefixed: names as alias->name (bare for the
// current area's own fields), else bare names with the owning alias as
// column 5.
xb::Value RELDBSTR(const xb::Value& nArea = {}, const xb::Value& lPrefixed = {});
// Removes from aNew (in place) every row whose name, type, width and
// decimals all equal those of a row of aCombined.
void ChkRelDbStr(const xb::Value& aCombined, const xb::Value& aNew);

}  // namespace pyx

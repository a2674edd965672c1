// Workstation registry (PC, "PYX") and system-parameter record (NV, "QVX"):
// opened and closed only; an installation supplies both files.
#include "platform/dbe/dbe.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/internal.h"

namespace pyx {

namespace {

// Shared open and close for both tables. A negative area selects the table's default area, while 0
// is passed on and makes D_USE open in a new area.
int openFixed(const char* defBase, const char* defAlias, int defArea, bool lOpen, const OpenArgs& a) {
    const int previous = dbe::SELECT();
    const int given = a.nArea.in().value_or(AREA_DEFAULT);
    const int nArea = given < 0 ? defArea : given;
    if (!lOpen) {
        dbe::DBSELECTAREA(nArea);
        // Closes only if the selection really landed on nArea; otherwise the table of some other
        // area would be closed.
        if (dbe::SELECT() == nArea) dbe::DBCLOSEAREA();
        dbe::DBSELECTAREA(previous);
        return 0;
    }
    const std::string base = a.cBase.value_or(defBase);
    const std::string cPath =
        a.cPath ? detail::preparePath(*a.cPath) : detail::withSeparator(c_DatP);
    const std::string cAlias = a.cAlias.in().value_or(defAlias);
    const bool lExclusive = a.lExclusive.value_or(exclusiv);
    const bool lSkip = a.lRecreate.value_or(false);
    dbe::DBSELECTAREA(nArea);
    // The target area is already selected here, so a refusal returns 0 without going back to the
    // previous area.
    if (lSkip || !detail::validBase(base)) return 0;
    const int result =
        D_USE(cPath + base + c_ExtD, cAlias, lExclusive, 5, nArea == 0, a.cDriver.value_or(""));
    if (result > 0) {
        // After a successful open the caller receives the alias and area actually in use, which
        // may differ from those requested.
        a.cAlias.set(dbe::ALIAS());
        a.nArea.set(dbe::SELECT());
    }
    return result;
}

}  // namespace

int PC_use(bool lOpen, const OpenArgs& a) { return openFixed("PYX", "PC", 9, lOpen, a); }

int NV_USE(bool lOpen, const OpenArgs& a) { return openFixed("QVX", "NV", 1, lOpen, a); }

}  // namespace pyx

/*
 * Decides whether the logged-in user may handle the employee on whose record a work area stands.
 * uErlaubt reads that record, picks its rule from the user's level in right 41 and, for the middle
 * level, asks ISTBOSS, which climbs the table from superior to superior. ISTBOSS moves the very
 * area it was given, so AreaRestore brackets the walk. istSupAeq stands apart and looks only at
 * two characters of a rights string.
 */
#include "app/otherdata.h"

#include <algorithm>

#include "app/permissions.h"
#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/rtl.h"

namespace pyx::app {

namespace {

using xb::Value;

constexpr int kNumberOrder = 2;  // UD order on B

dbe::WorkArea* userArea(int nArea) {
    dbe::Workspace& ws = dbe::workspace();
    const int n = nArea > 0 ? nArea : ws.areaOf("UD");
    dbe::WorkArea* a = n > 0 ? ws.findArea(n) : nullptr;
    return a && a->used() ? a : nullptr;
}

double numField(dbe::WorkArea& a, const char* name) {
    const Value v = a.get(name);
    return v.isNum() ? v.num() : 0;
}

// Puts back the selected area and the order and record of the walked area.
class AreaRestore {
public:
    // Must be built before the area is moved or another is selected, because it saves what it
    // finds at that moment.
    explicit AreaRestore(dbe::WorkArea& a)
        : a_(a), selected_(dbe::workspace().current()), rec_(a.recNo()), order_(a.ordNumber()) {}
    ~AreaRestore() {
        a_.ordSetFocus(order_);
        a_.goTo(rec_);
        dbe::workspace().select(selected_);
    }
    AreaRestore(const AreaRestore&) = delete;
    AreaRestore& operator=(const AreaRestore&) = delete;

private:
    dbe::WorkArea& a_;
    int selected_;
    int64_t rec_;
    int order_;
};

}  // namespace

bool INBOSSLIST(double nNr, const std::vector<double>& aList) {
    return std::find(aList.begin(), aList.end(), nNr) != aList.end();
}

bool ISTBOSS(double nBossNr, double nUserNr, bool lMsg, int nArea) {
    bool result = nBossNr == nUserNr;
    if (!result) {
        dbe::WorkArea* a = userArea(nArea);
        if (a) {
            AreaRestore restore(*a);
            dbe::workspace().select(a->number());
            a->ordSetFocus(kNumberOrder);
            // Stays on the current record if it already is the user's, so a duplicate number B
            // cannot swap it for another record.
            bool onUser = !a->eof() && numField(*a, "B") == nUserNr;
            if (!onUser) onUser = a->seek(Value(nUserNr));
            if (onUser) {
                // A superior number of 0 or less means none: it is nobody's boss.
                double bv = numField(*a, "BV");
                // The direct superior is judged from BV alone, so he counts even if he has no
                // record of his own.
                result = bv > 0 && bv == nBossNr;
                std::vector<double> visited;
                // Example: 7 has BV 5 and 5 has BV 3. For boss 3 the walk visits 7, seeks 5,
                // visits 5, seeks 3 and ends true. If a chain leads back to 7, the visited list
                // stops it.
                while (!result && !INBOSSLIST(numField(*a, "B"), visited)) {
                    visited.push_back(numField(*a, "B"));
                    bv = numField(*a, "BV");
                    if (bv <= 0 || !a->seek(Value(bv))) break;
                    result = numField(*a, "B") == nBossNr;
                }
            }
        }
    }
    if (!result && lMsg) showRefusal(llr("NURVORGE_I"));
    return result;
}

bool uErlaubt(bool lSysRec, int nArea, bool lMsg) {
    dbe::WorkArea* a = userArea(nArea);
    if (!a || a->eof()) return false;
    const double empNr = numField(*a, "B");
    const double empDG = numField(*a, "DGNR");
    const bool sysRec = xb::alltrim(a->get("ID").str()) == "////";
    const double usrNr = variableNumber("c_UsrNr");
    const double usrDG = variableNumber("z_UsrDGNr");

    bool result = variableFlag("Supervisor");
    if (!result) {
        // The right and level whose test is repeated at the end, only to show its box.
        int right = 48, level = 1;
        if (zErlaubt(41, 3, Value(false))) {
            result = zErlaubt(48, 1, Value(false)) || empDG == usrDG;
        } else if (zErlaubt(41, 2, Value(false))) {
            result = ISTBOSS(usrNr, empNr, lMsg, a->number());
            if (result && !zErlaubt(48, 1, Value(false))) result = empDG == usrDG;
        } else {
            result = usrNr == empNr;
            right = 41;
            level = 2;
        }
        if (!result && lMsg) zErlaubt(right, level, Value(true));
    }
    // The system record needs lSysRec even when the user is a supervisor.
    return result && (!sysRec || lSysRec);
}

// Offset 8 is position 9. The length test comes first, so a short or empty string gives false.
bool istSupAeq(std::string_view cRights, int nArea) {
    const std::string rights = cRights.empty() ? EUSRZR(nArea) : std::string(cRights);
    return rights.size() >= 10 && rights.compare(8, 2, "33") == 0;
}

}  // namespace pyx::app

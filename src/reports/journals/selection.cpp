/*
 * Finds the bookings a journal run is to print: it opens a set of tables, links a booking to its
 * subject by a relation and walks one user's bookings within a range of date codes, testing the
 * subject against a compiled condition. BuPt_use must have opened the areas before ZBuGefu is
 * called, and nBI carries the open info table from one ZBuGefu call to the next. The booking tests
 * read the selected area, so ZE has to be selected before them.
 */
#include "reports/journals/selection.h"

#include "common/texts.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/error.h"
#include "platform/xbase/rtl.h"
#include "records/zebook.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "users/selection.h"

namespace pyx::reports {

Condition::Condition(const std::string& text, gui::XbpWindow* owner) : owner_(owner) {
    const std::string t = xb::alltrim(text);
    if (t.empty() || xb::upper(t) == ".T.") {
        all_ = true;
        return;
    }
    // Compiled once here, so a bad text is reported before the first record is read; expr_ then
    // stays null and holds answers false.
    expr_ = xb::guarded([&] { return xb::compile(t); },
                        [&](const xb::XbError& e) {
                            fail(e.description);
                            return xb::ExprPtr{};
                        });
}

void Condition::fail(const std::string& why) {
    if (!failed_) Fehler(owner_, llr("IC_ERROR"), why);
    failed_ = true;
}

bool Condition::holds(int area) {
    if (all_) return true;
    // Callers that must tell a mere mismatch from a broken condition ask failed().
    if (failed_ || !expr_) return false;
    const int before = dbe::SELECT();
    dbe::DBSELECTAREA(area);
    const bool r = xb::guarded(
        [&] {
            const xb::Value v = xb::eval(expr_);
            if (!v.isLogical()) {
                fail(llr("IC_ERROR"));
                return false;
            }
            return v.logical();
        },
        [&](const xb::XbError& e) {
            fail(e.description);
            return false;
        });
    dbe::DBSELECTAREA(before);
    return r;
}

namespace {

const std::string kSubjectKey = "substr(B,1,4)";
const std::string kInfoKey = "substr(B,7,3)";

// Rebuilds the relations from scratch, so a link to an info area that has since been closed does
// not linger. BZ must already be in the order keyed on the first four characters of B, since a
// relation seeks in the child's active order. Leaves nZE selected.
void relate(int nZE, int nBZ, int nBI) {
    dbe::WorkArea& ze = dbe::workspace().area(nZE);
    dbe::DBSELECTAREA(nZE);
    ze.clearRelations();
    ze.setRelation(nBZ, xb::compile(kSubjectKey), kSubjectKey);
    if (nBI > 0) ze.setRelation(nBI, xb::compile(kInfoKey), kInfoKey);
}

// Child areas follow when the parent moves; going to the current record again lines them up with
// newly set relations without changing the position.
void reread(int nZE) {
    dbe::WorkArea& ze = dbe::workspace().area(nZE);
    if (!ze.eof()) ze.goTo(ze.recNo());
}

}  // namespace

bool BuPt_use(bool lOpen, const std::string& cUserID, int& nUD, int& nBZ, int& nZE) {
    bool result = true;
    if (lOpen) {
        // Aliases of their own: the main window holds the tables open under
        // theirs, and the daily report may have its own set open as well.
        static int opened = 0;
        const std::string n = std::to_string(++opened);
        result = UD_USE(true, {.nArea = &nUD, .cAlias = "BPUD" + n}) > 0 &&
                 BZ_USE(true, {.nArea = &nBZ, .cAlias = "BPBZ" + n}) > 0 &&
                 ZE_USE(true, {.nArea = &nZE, .cAlias = "BPZE" + n}) > 0;
        if (result && !xb::alltrim(cUserID).empty() && !users::USELID(nUD, cUserID)) {
            OK(llr("BUPROTOKFT_I"), llr("WOBAKTUSER_I"));
            users::USELID(nUD, vUserID);
        }
        lOpen = result;
        if (lOpen) {
            dbe::workspace().area(nBZ).ordSetFocus(3);
            dbe::workspace().area(nZE).ordSetFocus(1);
            relate(nZE, nBZ, 0);
            reread(nZE);
        }
    }
    if (!lOpen) {
        if (nUD > 0) UD_USE(false, {.nArea = nUD});
        if (nBZ > 0) BZ_USE(false, {.nArea = nBZ});
        if (nZE > 0) ZE_USE(false, {.nArea = nZE});
        nUD = nBZ = nZE = 0;
    }
    return result;
}

bool USRZBUIMZR(const std::string& cUsrCode, const std::string& cFromCode, const std::string& cToCode) {
    if (dbe::Eof()) return false;
    if (ZBuUsrCodAn() != cUsrCode) return false;
    const std::string d = ZBuDtCodAn();
    return d <= cToCode && d >= cFromCode;
}

bool ZBUBETROK(int nBZ, Condition& cSubjCond) { return cSubjCond.holds(nBZ); }

bool ZBuGefu(int nUD, int nZE, int nBZ, int& nBI, const std::string& cUsrCode, const std::string& cFromCode,
             const std::string& cToCode, Condition& cSubjCond) {
    const int before = dbe::SELECT();
    bool found = false;
    if (nBI > 0) {
        BI_USE(false, {.nArea = nBI});
        nBI = 0;
    }
    dbe::WorkArea& ze = dbe::workspace().area(nZE);
    dbe::DBSELECTAREA(nZE);
    ze.ordSetFocus(1);
    relate(nZE, nBZ, 0);
    // Order 1 runs from late to early, so the soft seek for the from code lands at the early end
    // of the range or just behind it. The forward loop passes bookings still in range, and the
    // step back then starts the walk at the earliest one.
    ze.seek(xb::Value(cUsrCode + cFromCode), true);
    if (USRZBUIMZR(cUsrCode, cFromCode, cToCode)) {
        while (!ze.eof() && USRZBUIMZR(cUsrCode, cFromCode, cToCode)) ze.skip(1);
    }
    ze.skip(-1);
    while (!ze.bof() && USRZBUIMZR(cUsrCode, cFromCode, cToCode)) {
        found = ZBUBETROK(nBZ, cSubjCond);
        if (found) break;
        ze.skip(-1);
    }
    if (found) {
        const std::string id = dbe::workspace().area(nUD).get("ID").str();
        int area = 0;
        static int opened = 0;
        // With lCreate false a missing info table is not made: nBI stays 0 and the booking still
        // counts as found.
        if (BI_USE(true, {.cBase = xb::alltrim(id) + PeriName, .lCreate = false, .nArea = &area,
                          .cAlias = "BPBI" + std::to_string(++opened)}) > 0)
            nBI = area;
        else
            nBI = 0;
    }
    relate(nZE, nBZ, nBI);
    dbe::DBSELECTAREA(nZE);
    reread(nZE);
    dbe::DBSELECTAREA(before);
    return found;
}

}  // namespace pyx::reports

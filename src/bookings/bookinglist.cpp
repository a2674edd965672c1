// The list's tables, scope, employee choice, date search and delete.
#include "bookings/bookinglist.h"

#include "app/bookingdates.h"
#include "app/permissions.h"
#include "bookings/bookhelpers.h"
#include "bookings/bookinfo.h"
#include "bookings/bookingrules.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "dialogs/confirm.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "ui/placement.h"
#include "ui/vykbrowse.h"
#include "users/lookups.h"
#include "users/selection.h"
#include "users/usersearch.h"

namespace pyx {

namespace {

// The first four characters of ZE's field B form the key that is looked up in BZ's current order.
constexpr const char* kBzRelation = "substr(B,1,4)";

void relateToSubjects(int ze, int bz) {
    dbe::workspace().area(ze).setRelation(bz, xb::compile(kBzRelation), kBzRelation);
}
void relateToInfo(int ze, int bi) {
    dbe::workspace().area(ze).setRelation(bi, xb::compile(kBiRelationKey), kBiRelationKey);
}

// With the same value as top and bottom bound, the area shows just the index keys that begin with
// this user code. A seek for another employee then finds nothing, so clearScope() has to come
// before it.
void setScope(int ze, const std::string& cUKz) {
    dbe::workspace().area(ze).setScope(dbe::SCOPE_BOTH, xb::Value(cUKz));
}
void clearScope(int ze) { dbe::workspace().area(ze).clearScope(dbe::SCOPE_BOTH); }

// The record under the cursor is one of the employee's.
bool ofEmployee(const std::string& cUKz) { return !dbe::Eof() && ZBuUsrCodAn() == cUKz; }

std::string listTitle() { return HKEXT(llr("ZE01MP04_I")); }

// First name, surname and personnel number, as far as the record has them.
std::string employeeLine(int ud) { return users::UsrName(ud, 2, true); }

// Turns the numeric B of the current UD record into the packed text that starts ZE's keys. UD must
// already stand on the wanted employee.
std::string userCode(int ud) { return UCod(dbe::workspace().area(ud).get("B").num()); }
std::string userId(int ud) { return dbe::workspace().area(ud).get("ID").str(); }

// The browse shows the employee now listed, its info column on the info
// area of the moment.
void reshow(BookingListWindow& w) {
    // ZBUSEL runs before the browse is made, so a missing browse is a normal state. Otherwise the
    // list stays hidden until it is stable again, and rows of the former employee are not shown
    // beside the new ones.
    if (!w.oBrowse) return;
    w.oBrowse->hide();
    w.oBrowse->configure();
    w.oBrowse->goTop();
    w.oBrowse->refreshAll();
    w.oBrowse->forceStable();
    w.oBrowse->show();
}

// Takes the employee on whom UD stands as the one listed.
void takeEmployee(BookingListWindow& w, const std::string& code) {
    // The order matters: cUKz is set before the scope and the seek that use it, and ZE is selected
    // before ZBu_goTop, which works on the current area.
    xb::setPublic("u_ID", xb::Value(userId(w.UD_)));
    w.cUKz = code;
    if (w.oUsr) w.oUsr->setCaption(employeeLine(w.UD_));
    dbe::DBSELECTAREA(w.ZE_);
    setScope(w.ZE_, w.cUKz);
    ZBu_goTop(w.cUKz);
    reshow(w);
}

}  // namespace

// Opens UD, BZ and ZE in a chain in which a failure stops the later steps and sets its own area
// number to 0. A failed opening then falls through to the closing part, which skips areas at 0.
// That is why the end returns !lOpen: false after a failed opening, true after a requested close.
bool ZBu_use(bool lOpen, int& UD_, int& BZ_, int& ZE_, int* BI_) {
    bool ok = true;
    if (lOpen) {
        UD_ = BZ_ = ZE_ = 0;
        // Aliases of their own: the program holds these tables open under
        // the tables' aliases already.
        static int opened = 0;
        // The counter is not reset on closing: the first opening uses ZBUUD1, ZBUBZ1 and ZBUZE1,
        // the next one the same names with 2.
        const std::string n = std::to_string(++opened);
        ok = UD_USE(true, {.nArea = &UD_, .cAlias = "ZBUUD" + n}) > 0;
        if (!ok) UD_ = 0;
        if (ok && !(ok = BZ_USE(true, {.nArea = &BZ_, .cAlias = "ZBUBZ" + n}) > 0)) BZ_ = 0;
        if (ok && !(ok = ZE_USE(true, {.nArea = &ZE_, .cAlias = "ZBUZE" + n}) > 0)) ZE_ = 0;
        if (ok) {
            dbe::Workspace& ws = dbe::workspace();
            // The relation from ZE looks up its key in whichever order BZ has in focus, so BZ has
            // to stay on order 3 while the relation is in use.
            ws.area(BZ_).ordSetFocus(3);
            ws.area(UD_).ordSetFocus(2);
            ws.area(ZE_).ordSetFocus(1);
            relateToSubjects(ZE_, BZ_);
            dbe::DBSELECTAREA(ZE_);
            return true;
        }
    }
    if (UD_ > 0) UD_USE(false, {.nArea = UD_});
    if (BZ_ > 0) BZ_USE(false, {.nArea = BZ_});
    if (ZE_ > 0) ZE_USE(false, {.nArea = ZE_});
    UD_ = BZ_ = ZE_ = 0;
    if (BI_ && *BI_ > 0) {
        BI_USE(false, {.nArea = *BI_});
        *BI_ = 0;
    }
    return !lOpen;
}

// The bare user code matches the first key that starts with it, which is the latest booking in the
// descending order. Without a match the exact seek leaves the area at Eof, yet the result is still
// true.
bool ZBu_goTop(const std::string& cUKz) {
    dbe::DBSEEK(xb::Value(cUKz), false);
    return true;
}

bool ZBu_goBot(const std::string& cUKz) {
    // The scope's own bottom: no next user code needs to exist.
    dbe::DBGOBOTTOM();
    // With no booking in the scope the cursor goes one past the last record, for example to 121 of
    // 120, so that Eof() holds.
    if (!ofEmployee(cUKz)) dbe::DBGOTO(dbe::LASTREC() + 1);
    return true;
}

// Expects ZE as the current area with its scope cleared. The info table is exchanged only for a
// positive result, so after a refusal the caller still has the former employee's table open in
// BI_.
int ZBuPos(gui::XbpWindow* oDlg, const std::string& cUKz, const std::string& cTitle, int UD_, int BZ_, int& BI_) {
    const int64_t rec = dbe::RECNO();
    const int area = dbe::SELECT();
    int result = 0;
    if (dbe::DBSEEK(xb::Value(cUKz), false)) {
        result = 1;
    } else {
        const std::string text = "( ! )  " + llr("ZEWRKEZE_DT");
        if (app::zErlaubt(6, 3, xb::Value(false))) {
            const xb::Value captions = xb::Value::array(
                {xb::Value(llr("IC_ERFASSEN")), xb::Value(llr("IC_ABBRECHEN")), xb::Value(llr("IC_BEENDEN_TN"))});
            const xb::Value r = SicherW({}, {}, xb::Value(cTitle), xb::Value(text), xb::Value(1), {}, captions,
                                        xb::Value(9), oDlg);
            // The numbers follow the captions: 1 enters a first booking, 2 cancels, 3 ends. An
            // answer that is not a number counts as 0 and so as nothing entered.
            const int button = r.isNum() ? int(r.num()) : 0;
            if (button == 1) {
                const xb::Date day = firstBookingDay();
                dbe::DBSELECTAREA(area);
                if (createFirstBooking(cUKz, UD_, day)) result = 2;
            } else if (button == 3) {
                result = -1;
            }
        } else {
            OK(cTitle, text, {}, oDlg);
        }
    }
    dbe::DBSELECTAREA(area);
    // The failed seek has moved the cursor, so it goes back to where the caller had it.
    if (result < 1) dbe::DBGOTO(rec);
    if (result > 0) {
        bool subjectsCleared = false;
        if (BI_ > 0) {
            // Clearing removes the relation to BZ along with the one to the info table, hence the
            // flag that has it set again below. It is done before the info table closes, so no
            // relation points to a closed area.
            dbe::DBCLEARRELATION();
            subjectsCleared = true;
            BI_USE(false, {.nArea = BI_});
            BI_ = 0;
        }
        const std::string base = biFileBase(userId(UD_), PeriName);
        // Looking at an employee makes no file: the first saved text creates it.
        int bi = 0;
        static int infos = 0;
        const bool opened =
            !base.empty() &&
            BI_USE(true, {.cBase = base, .lCreate = false, .nArea = &bi, .cAlias = "ZBUBI" + std::to_string(++infos)}) > 0;
        // A missing info table is no error: BI_ stays 0 and the result remains 1 or 2.
        BI_ = opened ? bi : 0;
        dbe::DBSELECTAREA(area);
        if (subjectsCleared) relateToSubjects(area, BZ_);
        if (opened) relateToInfo(area, BI_);
        // Going to the current record again makes the newly set relations take effect, so BZ and
        // the info table follow this booking.
        dbe::DBGOTO(dbe::RECNO());
    }
    return result;
}

// Tries the wanted id, then vUserID, and gives up if neither is found. After that it alternates
// between ZBuPos and the user search until an employee can be listed or the search is abandoned.
// cUKz may have changed even when the result is false.
bool ZBUSEL(gui::XbpWindow* oDlg, gui::XbpStatic* oUsr, int UD_, int ZE_, int BZ_, int& BI_,
            const std::string& cUserID, std::string& cUKz) {
    if (!users::USELID(UD_, cUserID)) {
        Fehler(oDlg, listTitle(), llr("BUAKTID") + " '" + cUserID + "' " + llr("BUNISELEK"));
        if (!users::USELID(UD_, vUserID)) return false;
    }
    cUKz = userCode(UD_);
    if (oUsr) oUsr->setCaption(employeeLine(UD_));
    dbe::DBSELECTAREA(ZE_);
    clearScope(ZE_);
    bool ok = false;
    for (;;) {
        if (ZBuPos(oDlg, cUKz, listTitle(), UD_, BZ_, BI_) > 0) {
            ok = true;
            break;
        }
        std::string crit, text;
        if (users::MitarbSuchen(oDlg, xb::Value(llr("IC_MAAUSWAHL")), crit, text, UD_) == 0) break;
        cUKz = userCode(UD_);
        if (oUsr) oUsr->setCaption(employeeLine(UD_));
        dbe::DBSELECTAREA(ZE_);
    }
    if (ok) setScope(ZE_, cUKz);
    return ok;
}

// The search moves UD itself, so the former id is noted first. If the chosen employee cannot be
// listed, UD and the scope return to the one still shown.
void ZBuUsrWahl(BookingListWindow& w) {
    const std::string before = userId(w.UD_);
    std::string crit, text;
    if (users::MitarbSuchen(&w, xb::Value(llr("IC_MAAUSWAHL")), crit, text, w.UD_) != 0) {
        const std::string code = userCode(w.UD_);
        dbe::DBSELECTAREA(w.ZE_);
        clearScope(w.ZE_);
        if (ZBuPos(&w, code, listTitle(), w.UD_, w.BZ_, w.BI_) > 0) {
            takeEmployee(w, code);
        } else {
            users::USELID(w.UD_, before);
            dbe::DBSELECTAREA(w.ZE_);
            setScope(w.ZE_, w.cUKz);
        }
    }
    dbe::DBSELECTAREA(w.ZE_);
    if (w.oBrowse) gui::SetAppFocus(w.oBrowse);
}

// Walks UD in order 4 and passes over employees for whom ZBuPos gives 0. It stops at the first one
// who can be listed, at the answer to end (-1), or when USRSKIPC finds nobody further.
void ZBuUsrSkip(BookingListWindow& w, int nSkip) {
    const std::string before = userId(w.UD_);
    const int area = dbe::SELECT();
    // Any value but -1 means forwards, so 0 or 5 also moves to the next employee.
    if (nSkip != -1) nSkip = 1;
    dbe::WorkArea& ud = dbe::workspace().area(w.UD_);
    const int order = ud.ordSetFocus(4);
    int r = 0;
    while (users::USRSKIPC(w.UD_, nSkip, false)) {
        dbe::DBSELECTAREA(w.ZE_);
        clearScope(w.ZE_);
        const std::string code = userCode(w.UD_);
        r = ZBuPos(&w, code, users::UsrName(w.UD_, 1), w.UD_, w.BZ_, w.BI_);
        if (r > 0) {
            takeEmployee(w, code);
            break;
        }
        if (r == -1) break;
    }
    ud.ordSetFocus(order);
    if (r < 1) {
        users::USELID(w.UD_, before);
        dbe::workspace().area(w.UD_).ordSetFocus(order);
        dbe::DBSELECTAREA(w.ZE_);
        setScope(w.ZE_, w.cUKz);
        ZBu_goTop(w.cUKz);
        if (w.oBrowse) {
            w.oBrowse->refreshAll();
            w.oBrowse->forceStable();
        }
        // Reached with 0 when the walk ran out of employees. After -1 the user has chosen to end,
        // so no notice follows.
        if (r == 0) INFO(&w, llr("IC_ACHTUNG"), llr("USSDKEIDAT"));
    }
    dbe::DBSELECTAREA(area > 0 ? area : w.ZE_);
    if (w.oBrowse) gui::SetAppFocus(w.oBrowse);
}

void ZBuSuche(const std::string& cUKz, xb::Date Datum, gui::XbpBrowse* oBrowse, int ZE_) {
    const int area = dbe::SELECT();
    dbe::DBSELECTAREA(ZE_);
    const int64_t from = dbe::RECNO();
    // The soft seek stops at the next key in descending order: with bookings on the 10th and the
    // 5th, the 7th finds the 5th. The 1st runs past the employee's last key, and the step back
    // lands on the 5th again.
    dbe::DBSEEK(xb::Value(cUKz + DCOD(Datum)), true);
    if (!ofEmployee(cUKz)) dbe::DBSKIP(-1);
    if (oBrowse) {
        // The browse walks from its cursor row to the booking found.
        const int64_t found = dbe::RECNO();
        // The browse's cursor row still belongs to the old record, so the area returns there
        // before showFoundRecord starts.
        dbe::DBGOTO(from);
        showFoundRecord(oBrowse, found);
    }
    dbe::DBSELECTAREA(area);
}

// The user code is read before deleting, because afterwards the cursor may stand on another record
// or at Eof. A booking without a date skips the date test.
void ZBuLoe(gui::XbpWindow* oDlg, gui::XbpBrowse* oBrowse, int UD_) {
    const std::string code = ZBuUsrCodAn();
    const xb::Date day = ZBuDatumAn();
    if (!(day.empty() || app::BuDtErl(day, xb::Value(UD_), {}, xb::Value(true)))) return;
    if (!DS_LOESCHEN(oDlg, {}, {}, xb::Value(true))) return;
    // Deleting the employee's last key in the order leaves the cursor outside their bookings; one
    // step back reaches the neighbour, if there is one.
    if (!ofEmployee(code)) dbe::DBSKIP(-1);
    if (ofEmployee(code) && oBrowse) {
        if (oBrowse->rowPos() == 1) {
            oBrowse->forceStable();
            oBrowse->refreshAll();
        } else {
            XbPosKor(oBrowse, true);
        }
    }
    // No booking of the employee is left under the cursor, so the window is asked to close instead
    // of showing an empty list.
    if (!ofEmployee(code) || dbe::Deleted()) gui::PostAppEvent(gui::xbeP_Close, {}, {}, oDlg);
}

}  // namespace pyx

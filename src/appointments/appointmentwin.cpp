// The appointment bookings window (TerminBu): layout, toolbar, columns, keys, the
// change of user, the date search, the deletion and the closing.
#include "appointments/appointmentwin.h"

#include <vector>

#include "app/bookingdates.h"
#include "app/entries.h"
#include "app/helpcalls.h"
#include "app/permissions.h"
#include "appointments/appointmentform.h"
#include "appointments/appointmentlist.h"
#include "appointments/engine.h"
#include "bookings/bookhelpers.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "dialogs/browsecols.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/gui/handles.h"
#include "platform/gui/msgbox.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/names.h"
#include "records/pack.h"
#include "records/tebook.h"
#include "tables/globals.h"
#include "ui/datesle.h"
#include "ui/listwin.h"
#include "ui/placement.h"
#include "ui/statics.h"
#include "ui/toolbar.h"
#include "ui/vykbrowse.h"
#include "users/selection.h"
#include "users/usersearch.h"

namespace pyx {

using namespace gui;

namespace {

// The open windows in order of opening, the latest last. The vector is allocated once and not
// freed, so a window destroyed late at program end can still remove itself from it.
std::vector<AppointmentListWindow*>& openWindows() {
    static auto* v = new std::vector<AppointmentListWindow*>;
    return *v;
}

constexpr ListSettings kKept{"u_TBu_Pos", "u_TBu_Gr", "u_TBu_SpBr"};

std::string windowTitle() { return HKEXT(llr("ZE01MP05_I")); }

// Looks at the record of the selected work area, so callers select the appointment table first. At
// end of file the answer is false whatever the code.
bool ofUser(const std::string& code) { return !dbe::Eof() && TBuUsrCod() == code; }

// Top and bottom get the same code, which limits the table to the appointments of one employee.
void setScope(int se, const std::string& code) {
    dbe::workspace().area(se).setScope(dbe::SCOPE_BOTH, xb::Value(code));
}

void cursorAction(AppointmentListWindow* w, void (XbpBrowse::*move)()) {
    if (!w->oBrowse) return;
    dbe::DBSELECTAREA(w->SE_);
    browseStep(w->oBrowse, move);
}

void openSingle(AppointmentListWindow* w, bool lNeu) {
    dbe::DBSELECTAREA(w->SE_);
    TERMBU1G(w, w->oBrowse, lNeu, w->cUKz, w->SE_, w->BZ_, w->UD_, w->TBu1gPos, w->closingDate);
}

// The period comes from the publics u_vDt and u_bDt at the moment of the call. The window can be
// closed while the report runs, so its area is selected again only if it is still open.
void report(AppointmentListWindow* w, int kind) {
    dbe::DBSELECTAREA(w->SE_);
    xb::Value from, to;
    xb::getPublic("u_vDt", from);
    xb::getPublic("u_bDt", to);
    TERMBULI(w, w->UD_, w->BZ_, w->SE_, w->cUKz, from.date(), to.date(), kind);
    if (!w->closed) dbe::DBSELECTAREA(w->SE_);
}

// The flag is set before anything is torn down, so a second close request arriving meanwhile
// returns at once. The object is only retired here, since handlers further up the call stack may
// still use it; the next TerminBu frees it.
void closeWindow(AppointmentListWindow* w) {
    if (w->closed) return;
    w->closed = true;
    endListWindow(w, w->oBrowse, kKept, [w] { TBU_USE(false, w->UD_, w->BZ_, w->SE_); }, w->oFocAlt, w->nAktBer);
    std::erase(openWindows(), w);
    retire(w);
}

// Opening a row: right 7 at 2 and one of its dates still bookable.
void openRow(AppointmentListWindow* w) {
    dbe::DBSELECTAREA(w->SE_);
    if (!app::zErlaubt(7, 2)) return;
    const xb::Value closing(w->closingDate);
    const bool ok = app::BuDtErl(TBuAnfDt(), closing, xb::Value(false), xb::Value(AktPeri)) ||
                    app::BuDtErl(TBuEndDt(), closing, xb::Value(true), xb::Value(true));
    dbe::DBSELECTAREA(w->SE_);
    // At end of file there is no row to open, so the single form starts with a new appointment
    // instead. The area is selected again above because the date checks may have left another one
    // selected.
    if (ok) openSingle(w, dbe::Eof());
}

}  // namespace

// Covers a window destroyed without passing through closeWindow; after a normal close the entry is
// already gone and the erase does nothing.
AppointmentListWindow::~AppointmentListWindow() { std::erase(openWindows(), this); }

AppointmentListWindow* shownAppointmentWindow() { return openWindows().empty() ? nullptr : openWindows().back(); }

// Puts the employee table on cUserID, or after a message on vUserID, and takes code, caption and
// closing date from that record. If neither is found it returns false and leaves the outputs and
// the scope as they were.
bool TBUSEL(int SE_, int UD_, const std::string& cUserID, std::string& cUKz, gui::XbpStatic* oUsr,
            xb::Date* closing) {
    bool found = users::USELID(UD_, cUserID);
    if (!found) {
        gui::MsgBox(llr("BUAKTID") + " '" + cUserID + "' " + llr("BUNISELEK"), windowTitle());
        found = users::USELID(UD_, vUserID);
    }
    if (found) {
        dbe::WorkArea& ud = dbe::workspace().area(UD_);
        cUKz = UCod(ud.get("B").num());
        if (oUsr) oUsr->setCaption(tbuUserLine(UD_));
        if (closing) *closing = ud.get("ZASTDSTT").date();
        dbe::DBSELECTAREA(SE_);
        dbe::DBSEEK(xb::Value(cUKz), false);
        setScope(SE_, cUKz);
    }
    return found;
}

// Ctrl+P is handled here; the other keys go to the shared employee list handler, which is told
// which buttons stand for new and for change of user.
void TBU_TA(AppointmentListWindow* w, int nKey) {
    if (!w || !w->oSymbLei) return;
    if (nKey == xbeK_CTRL_P)
        w->oSymbLei->Activate(TBU_LISTE);
    else
        employeeListKey(w, nKey, TBU_NEU, TBU_ANDMA);
}

void TBU_BRW_TA(AppointmentListWindow* w, XbpBrowse*, int nKey) {
    if (!w || !w->oSymbLei) return;
    switch (nKey) {
    case xbeK_DEL: w->oSymbLei->Activate(TBU_LOESCHEN); break;
    // Insert stays with the control that has the focus, unlike the Ctrl
    // keys, which the window's own handler (TBU_TA) gets after the browse's;
    // handling those here too would act twice.
    case xbeK_INS: w->oSymbLei->Activate(TBU_NEU); break;
    default: break;
    }
}

// Moves the open window to another employee. The search leaves the employee table on the chosen
// record, from which everything else is read. If nobody is chosen, the present employee stays and
// only area and focus are restored.
void TBUUSRW(AppointmentListWindow& w) {
    std::string crit, text;
    if (users::MitarbSuchen(&w, xb::Value(llr("IC_MAAUSWAHL")), crit, text, w.UD_) > 0) {
        dbe::WorkArea& ud = dbe::workspace().area(w.UD_);
        xb::setPublic("u_ID", xb::Value(ud.get("ID").str()));
        w.cUKz = UCod(ud.get("B").num());
        if (w.oUsr) w.oUsr->setCaption(tbuUserLine(w.UD_));
        w.closingDate = ud.get("ZASTDSTT").date();
        dbe::DBSELECTAREA(w.SE_);
        // The old scope has to go before the seek, which would otherwise look for the new code
        // among the former employee's records only.
        dbe::workspace().area(w.SE_).clearScope(dbe::SCOPE_BOTH);
        dbe::DBSEEK(xb::Value(w.cUKz), false);
        setScope(w.SE_, w.cUKz);
        if (w.oBrowse) {
            // Hidden while it reloads and jumps to the last appointment, so the steps in between
            // are not seen.
            w.oBrowse->hide();
            w.oBrowse->refreshAll();
            w.oBrowse->goBottom();
            w.oBrowse->forceStable();
            w.oBrowse->show();
        }
    }
    dbe::DBSELECTAREA(w.SE_);
    if (w.oBrowse) SetAppFocus(w.oBrowse);
}

// Finds the first appointment starting on or after Datum, else the employee's last one. With
// appointments on 3 and 10 May, a search for 5 May gives 10 May, and so does one for 20 May, where
// the seek runs past the end and the skip steps back. The caller's work area is selected again on
// every way out.
void TBUSUCHE(const std::string& cUKz, xb::Date Datum, gui::XbpBrowse* oBrowse, int SE_) {
    const int area = dbe::SELECT();
    dbe::DBSELECTAREA(SE_);
    const int64_t from = dbe::RECNO();
    dbe::DBSEEK(xb::Value(cUKz + DCOD(Datum)), true);
    if (!ofUser(cUKz)) {
        dbe::DBSKIP(-1);
        if (!ofUser(cUKz)) {
            // The employee has no appointment at all: the table is left at end of file and the
            // browse is not touched.
            dbe::DBGOTO(dbe::LASTREC() + 1);
            dbe::DBSELECTAREA(area);
            return;
        }
    }
    if (oBrowse) {
        // The browse walks from its cursor row to the appointment found, so
        // the rows shown stay in place.
        const int64_t found = dbe::RECNO();
        // The seek has moved the table away from the browse's row, so it returns to the starting
        // record before the browse walks.
        dbe::DBGOTO(from);
        showFoundRecord(oBrowse, found);
    }
    dbe::DBSELECTAREA(area);
}

// Deletion is stricter than opening a row: both dates must be bookable, not just one, unless both
// are empty or right 11 at 3 is held. The employee code is read beforehand because the record may
// be gone or left behind afterwards.
void TBULOE(gui::XbpWindow* oDlg, gui::XbpBrowse* oBrowse, xb::Date closing) {
    const std::string code = TBuUsrCod();
    const xb::Date from = TBuAnfDt(), to = TBuEndDt();
    const xb::Value c(closing);
    const bool may = (from.empty() && to.empty()) || app::zErlaubt(11, 3, xb::Value(false)) ||
                     (app::BuDtErl(from, c, xb::Value(true), xb::Value(true)) &&
                      app::BuDtErl(to, c, xb::Value(true), xb::Value(true)));
    if (!may) return;
    if (!DS_LOESCHEN(oDlg, {}, {}, xb::Value(true))) return;
    // After the deletion the table may stand behind the employee's last appointment; one step back
    // reaches the one before, if there is any.
    if (!ofUser(code)) dbe::DBSKIP(-1);
    if (ofUser(code) && !dbe::Deleted()) {
        if (oBrowse) {
            if (oBrowse->rowPos() == 1) {
                oBrowse->forceStable();
                oBrowse->refreshAll();
            } else {
                XbPosKor(oBrowse);
            }
        }
    } else {
        // No appointment of this employee is left, so the window closes. The event is posted
        // rather than handled here, which lets the running handler finish first.
        PostAppEvent(xbeP_Close, {}, {}, oDlg);
    }
}

// Opens the window for one employee and returns it, or nullptr if the tables can't be opened.
// Focus and work area are noted before TBU_USE changes the selection, because closeWindow hands
// them back.
AppointmentListWindow* TerminBu(const std::string& cUserIDIn) {
    freeRetired<AppointmentListWindow>();
    XbpWindow* oFocAlt = SetAppFocus();
    const int nAktBer = dbe::SELECT();
    XbpWindow* main = SetAppWindow();
    int UD_ = 0, BZ_ = 0, SE_ = 0;
    if (!TBU_USE(true, UD_, BZ_, SE_)) {
        dbe::DBSELECTAREA(nAktBer);
        Fehler(main, llr("IC_ERROR"), llr("IC_USEERROR"));
        return nullptr;
    }
    std::string cUserID = cUserIDIn;
    // Without right 41 at 2 a passed ID is ignored and the list opens for vUserID, as it does for
    // a blank ID.
    if (!app::zErlaubt(41, 2, xb::Value(false)) || xb::alltrim(cUserID).empty()) cUserID = vUserID;
    auto right = [](int n) { return app::zErlaubt(n, 2, xb::Value(false)); };
    const bool r7 = right(7), r41 = right(41);

    auto* w = newEmployeeListWin<AppointmentListWindow>(main);
    w->UD_ = UD_;
    w->BZ_ = BZ_;
    w->SE_ = SE_;
    w->oFocAlt = oFocAlt;
    w->nAktBer = nAktBer;
    createEmployeeListWin(w, main,
                          {.title = windowTitle(),
                           .area = &w->SE_,
                           .kept = kKept,
                           .key = [w](int nKey) { TBU_TA(w, nKey); },
                           .close = [w] { closeWindow(w); }});
    // Comes before the browse is built, so that its first rows already lie within the employee's
    // scope.
    TBUSEL(SE_, UD_, cUserID, w->cUKz, w->oUsr, &w->closingDate);

    // The blocks read cUKz from the window each time they run, so after a change of employee top
    // and bottom follow the new one.
    VykXbpBrowse* b = makeEmployeeList(
        w, w->SE_, [w] { TBU_GOTOP(w->cUKz); }, [w] { TBU_GOBOT(w->cUKz); },
        [w](int nKey) { TBU_BRW_TA(w, w->oBrowse, nKey); }, [w] { openRow(w); });
    auto onSE = [w](std::function<xb::Value()> f) { return areaColumn(w->SE_, std::move(f)); };
    b->addColumn(onSE([w] { return xb::Value(xb::left(vykDOW(TBuAnfDtSel(xb::Value(w->SE_))), 2)); }), 2, "");
    b->addColumn(onSE([] { return xb::Value(TBuADStr()); }), 11, llr("IC_VON"));
    b->addColumn(onSE([] { return xb::Value(xb::left(vykDOW(TBuEndDt()), 2)); }), 2, "");
    b->addColumn(onSE([] { return xb::Value(TBuEDStr()); }), 11, llr("IC_BIS"));
    b->addColumn(onSE([w] { return xb::Value(textFieldOf(w->BZ_, "BEZ")); }), 48, llr("BZSDALLGRT_I"));
    // Both end days count: 3 to 5 May is 1 + 2 = 3 days, a single day is 1.
    b->addColumn(onSE([] { return xb::Value(double(1 + xb::dateDiff(TBuEndDt(), TBuAnfDt()))); }), 4,
                 llr("TBTAGE"));
    b->addColumn(onSE([w] { return xb::Value(TBUAEUSR(w->UD_, w->SE_)); }), 19, llr("TBUZULGEAEN"));
    b->create();
    BROSETCOLRIGHT(b, 6);
    // One width for each column, in the order of the addColumn calls; a column added above needs
    // its entry here too.
    BROSETCOLWIDTH(b, keptColumnWidths(kKept.widths, {30, 70, 30, 70, 200, 50, 215}));

    w->oStatus = makeStatusLine(w, 8, xb::alltrim(c_UsrID));

    const auto tip = toolTip;
    const auto act = toolAction;
    const ToolbarElements el = joined({
        {
            ToolbarElement{{TBU_NEU, 375, 376, 0}, tip("TBNEU", "IC_STRN"), act([w] { openSingle(w, true); })},
            ToolbarElement{{TBU_ANDMA, 351, 352, 0}, tip("ANDMA", "IC_STRO"), act([w] { TBUUSRW(*w); })},
            ToolbarElement::separator(),
        },
        cursorButtons("ZUMANF", "VORIGDS", "NAECHDS", "ANENDE", [w](auto move) { cursorAction(w, move); }),
        {
            ToolbarElement::separator(),
            ToolbarElement{{TBU_LISTE, 372, 373, 0}, tip("TBLIDR", "IC_STRP"), act([w] { report(w, 1); })},
            ToolbarElement{{TBU_FORM, 366, 367, 0}, tip("TBUFORMD_FT", nullptr), act([w] { report(w, 2); })},
            ToolbarElement::separator(),
            ToolbarElement{{TBU_LOESCHEN, 381, 382, 0}, tip("MARKDSLOE", "IC_ENTF"), act([w] {
                               dbe::DBSELECTAREA(w->SE_);
                               // On an empty list there is no record of this employee to delete,
                               // so the button does nothing.
                               if (ofUser(w->cUKz)) TBULOE(w, w->oBrowse, w->closingDate);
                               if (!w->closed) dbe::DBSELECTAREA(w->SE_);
                           })},
        },
    });
    // New and delete hang on right 7, the same one openRow asks for; change of employee hangs on
    // 41, which also decided above whether the passed ID counts.
    makeEmployeeToolbar(w, el, {{TBU_NEU, r7}, {TBU_LOESCHEN, r7}, {TBU_ANDMA, r41}});
    makeEmployeeDateSearch(w, 20, [w] { TBUSUCHE(w->cUKz, w->Datum, w->oBrowse, w->SE_); });
    showEmployeeListWin(w);
    openWindows().push_back(w);
    dbe::DBSELECTAREA(SE_);
    // Starts on the employee's latest entry by way of the toolbar button; the appointment table is
    // selected first, as building the window may have changed the area.
    w->oSymbLei->Activate(TBU_LETZTE);
    SetAppFocus(b);
    app::setHelpTopic(w, "terminbuch.htm");
    return w;
}

namespace appointments {

// A missing or non-text argument becomes an empty ID, which TerminBu replaces with vUserID. The
// caller gets an empty value, not the window.
void registerWindow() {
    app::registerEntry("TerminBu", [](app::EntryCall& c) {
        TerminBu(c.args.empty() || !c.args[0].isText() ? std::string() : c.args[0].str());
        return xb::Value();
    });
}

}  // namespace appointments

}  // namespace pyx

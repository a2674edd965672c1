// The time-booking list window: layout, toolbar, columns, keys and closing.
#include <algorithm>

#include "app/bookingdates.h"
#include "app/entries.h"
#include "app/helpcalls.h"
#include "app/mainrefresh.h"
#include "app/permissions.h"
#include "bookings/bookhelpers.h"
#include "bookings/bookingform.h"
#include "bookings/bookinglist.h"
#include "bookings/ratechange.h"
#include "bookings/split.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "dialogs/browsecols.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/gui/handles.h"
#include "platform/lang/lang.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/names.h"
#include "records/zebook.h"
#include "tables/globals.h"
#include "ui/datesle.h"
#include "ui/listwin.h"
#include "ui/placement.h"
#include "ui/shown.h"
#include "ui/toolbar.h"
#include "ui/vykbrowse.h"

namespace pyx {

using namespace gui;

namespace {

// Set at the very end of ZeitBu, so shownBookingList() does not hand out a half-built window. Both
// closeList and the destructor clear it, naming their own window so that another one's entry
// stays.
Shown<BookingListWindow> gShown;

// Names of public variables that keep the window's settings. The third holds the column widths,
// which ZeitBu reads, adjusts to the columns shown and stores again.
constexpr ListSettings kKept{"u_ZBu_Pos", "u_ZBu_Gr", "u_ZBu_SpBr"};

// The dialog works on the record under the cursor, so ZE has to be current. BI_ and ZBu1gPos are
// the window's own members, passed by reference: what the dialog changes in them, the list sees.
void openSingle(BookingListWindow* w, int mode) {
    dbe::DBSELECTAREA(w->ZE_);
    ZeitBu1g(w, w->oBrowse, mode, w->cUKz, w->ZE_, w->BZ_, w->UD_, w->BI_, w->ZBu1gPos);
}

// The flag is set before anything else, so a second close request returns at once. The window is
// retired rather than deleted because this runs from its own close handler; freeRetired at the
// next ZeitBu call releases it. The tables are closed by the callback given to endListWindow.
void closeList(BookingListWindow* w) {
    if (w->closed) return;
    w->closed = true;
    endListWindow(w, w->oBrowse, kKept, [w] { ZBu_use(false, w->UD_, w->BZ_, w->ZE_, &w->BI_); }, w->oFocAlt,
                  w->nAktBer);
    gShown.clearIf(w);
    retire(w);
    app::AktPyxDt(false, false);
}

}  // namespace

BookingListWindow::~BookingListWindow() {
    gShown.clearIf(this);
}

BookingListWindow* shownBookingList() { return gShown.get(); }

// Keys are turned into toolbar activations, so a key and its button share one action. Until the
// toolbar exists, which is late in ZeitBu, keys do nothing here.
void ZBu_TA(BookingListWindow* w, int nKey) {
    if (!w || !w->oSymbLei) return;
    switch (nKey) {
    case xbeK_CTRL_LEFT: w->oSymbLei->Activate(ZBU_PREVMA); break;
    case xbeK_CTRL_RIGHT: w->oSymbLei->Activate(ZBU_NEXTMA); break;
    default: employeeListKey(w, nKey, ZBU_NEU, ZBU_ANDMA); break;
    }
}

// Handles the keys that belong to the list itself and hands others to ZBu_TA. The browse argument
// is unused, as the actions take the browse from the window.
void ZBU_Brw_TA(BookingListWindow* w, XbpBrowse*, int nKey) {
    if (!w || !w->oSymbLei) return;
    switch (nKey) {
    case xbeK_DEL: w->oSymbLei->Activate(ZBU_LOESCHEN); break;
    case '+': w->oSymbLei->Activate(ZBU_PLUS); break;
    case xbeK_F8:
    case '/': w->oSymbLei->Activate(ZBU_TEILEN); break;
    case xbeK_ENTER:
    case xbeK_ESC: break;  // item selection; Esc goes on to the window by itself
    // The window's keys also while the list has the focus; Ctrl+F, Ctrl+N,
    // Ctrl+O and Ctrl+P reach the window from the list by themselves, and a
    // second copy opened the employee choice again after it closed.
    default:
        if (!isForwardedKey(nKey)) ZBu_TA(w, nKey);
        break;
    }
}

// Opens the tables first, then builds the window, chooses the employee, and adds columns, toolbar
// and date search before showing it. Both early exits put back what was done up to that point.
// After success, closeList is responsible for the tables and the window.
BookingListWindow* ZeitBu(const std::string& cUserIDIn) {
    freeRetired<BookingListWindow>();
    // Without an argument this only asks for the focus. The window and the work area are noted
    // before anything opens, because closing returns to both.
    XbpWindow* oFocAlt = SetAppFocus();
    const int nAktBer = dbe::SELECT();
    int UD_ = 0, BZ_ = 0, ZE_ = 0;
    const std::string title = HKEXT(llr("ZE01MP04_I"));
    if (!ZBu_use(true, UD_, BZ_, ZE_)) {
        Fehler(oFocAlt, title, llr("IC_USEERROR"));
        dbe::DBSELECTAREA(nAktBer);
        return nullptr;
    }
    std::string cUserID = cUserIDIn;
    if (xb::alltrim(cUserID).empty() || !app::zErlaubt(41, 2, xb::Value(false))) cUserID = vUserID;

    auto right = [](int n, int level) { return app::zErlaubt(n, level, xb::Value(false)); };
    const bool r6_3 = right(6, 3), r6_2 = right(6, 2), r41 = right(41, 2), r51 = right(51, 3);
    // Decides both the rate column and the button for changing rates, so the two appear under the
    // same rights.
    const bool withRate = r6_3 && r51;

    XbpWindow* main = SetAppWindow();
    auto* w = newEmployeeListWin<BookingListWindow>(main);
    w->UD_ = UD_;
    w->BZ_ = BZ_;
    w->ZE_ = ZE_;
    w->oFocAlt = oFocAlt;
    w->nAktBer = nAktBer;
    createEmployeeListWin(w, main,
                          {.title = title,
                           .area = &w->ZE_,
                           .kept = kKept,
                           .key = [w](int nKey) { ZBu_TA(w, nKey); },
                           .close = [w] { closeList(w); }});

    // No employee was chosen. Setting closed first makes closeList a no-op if a close request
    // still arrives. The window can be deleted directly, since this is not one of its own handlers
    // and gShown does not hold it yet.
    if (!ZBUSEL(w, w->oUsr, UD_, ZE_, BZ_, w->BI_, cUserID, w->cUKz)) {
        w->closed = true;
        ZBu_use(false, w->UD_, w->BZ_, w->ZE_, &w->BI_);
        DlgEnde(w, oFocAlt, nAktBer);
        delete w;
        return nullptr;
    }

    VykXbpBrowse* b = makeEmployeeList(
        w, w->ZE_, [w] { ZBu_goTop(w->cUKz); }, [w] { ZBu_goBot(w->cUKz); },
        [w](int nKey) { ZBU_Brw_TA(w, w->oBrowse, nKey); },
        [w] {
            dbe::DBSELECTAREA(w->ZE_);
            // Changing needs right 6 at 2 and a booking date that BuDtErl accepts. ZE is selected
            // again after these tests, so that Eof() asks about the bookings; at Eof there is
            // nothing to change and the dialog opens for a new booking.
            if (app::zErlaubt(6, 2) && app::BuDtErl(ZBuDatumAn(), xb::Value(w->UD_))) {
                dbe::DBSELECTAREA(w->ZE_);
                openSingle(w, dbe::Eof() ? 1 : 0);
            }
        });
    // The ZBu...An() calls take no area and read the current one, so their blocks are tied to ZE.
    auto onZE = [w](std::function<xb::Value()> f) { return areaColumn(w->ZE_, std::move(f)); };
    b->addColumn(onZE([] { return xb::Value(xb::left(vykDOW(ZBuDatumAn()), 2)); }), 2, "");
    b->addColumn(onZE([] { return xb::Value(ZBuDtStrAn()); }), 11, llr("IC_DATUM"));
    b->addColumn(onZE([] { return xb::Value(ZBuAnfZAn()); }), 6, llr("IC_VON"));
    b->addColumn(onZE([] { return xb::Value(ZBuEndZAn()); }), 6, llr("IC_BIS"));
    b->addColumn(onZE([w] { return xb::Value(textFieldOf(w->BZ_, "BEZ")); }), 48, llr("BZSDALLGRT_I"));
    b->addColumn(onZE([] {
                     // When ZBuEZCodAn() is empty or all spaces, the duration stays blank instead
                     // of being calculated.
                     if (ZBuEZCodAn().find_first_not_of(' ') == std::string::npos) return xb::Value(std::string());
                     return xb::Value(BuDBer(ZBuDatumAn(), ZBuAnfZAn(), ZBuEndZAn()));
                 }),
                 6, llr("BZDAUER"));
    // Reads the info area of the moment, so a table opened later shows too.
    b->addColumn(onZE([w] { return xb::Value(w->BI_ > 0 ? xb::rtrim(textFieldOf(w->BI_, "INFO")) : std::string()); }),
                 19, llr("BUINFO"));
    if (withRate)
        b->addColumn(onZE([] {
                         return xb::Value(xb::transform(xb::Value(ZBuSSatz()), lang::readablePicture("@E 99,999.99")));
                     }),
                     6, llr("BZSTDSA_RT"));

    // Seven defaults match the seven fixed columns. If seven widths were kept and the rate column
    // is shown, an eighth of 60 is added; if eight were kept and it is not shown, the last is
    // dropped.
    std::vector<int> widths = keptColumnWidths(kKept.widths, {30, 70, 40, 40, 200, 50, 420});
    const bool rateByDefault = withRate && widths.size() < 8;
    if (rateByDefault) widths.resize(8, 60);
    if (!withRate && widths.size() >= 8) widths.resize(7);

    b->create();
    // A rate column not sized by the user yet shows its heading whole.
    if (rateByDefault) widths[7] = std::max(widths[7], BroHeadingWidth(b, 8));
    xb::Array stored;
    for (int x : widths) stored.push_back(xb::Value(double(x)));
    xb::setPublic(kKept.widths, xb::Value::array(std::move(stored)));
    BROSETCOLRIGHT(b, 6);
    if (widths.size() > 7) BROSETCOLRIGHT(b, 8);
    BROSETCOLWIDTH(b, widths);

    w->oStatus = makeStatusLine(w, 0, "  " + xb::alltrim(c_UsrID));

    const auto tip = toolTip;
    const auto act = toolAction;
    // The actions capture the window and read its areas when they run, because BI_ changes with
    // the employee listed.
    const ToolbarElements el = joined({
        {
            ToolbarElement{{ZBU_NEU, 375, 376, 0}, tip("BUNEU", "IC_STRN"), act([w] { openSingle(w, 1); })},
            ToolbarElement{{ZBU_PLUS, 378, 379, 0}, tip("BUPLUS", "IC_NUMPLU"), act([w] { openSingle(w, 2); })},
            ToolbarElement::separator(),
            ToolbarElement{{ZBU_PREVMA, 357, 358, 0}, tip("ALVORIMA", "IC_STRLIN"), act([w] { ZBuUsrSkip(*w, -1); })},
            ToolbarElement{{ZBU_ANDMA, 351, 352, 0}, tip("ANDMA", "IC_STRO"), act([w] {
                               if (SetAppFocus() != w->oBrowse) SetAppFocus(w->oBrowse);
                               ZBuUsrWahl(*w);
                           })},
            ToolbarElement{{ZBU_NEXTMA, 360, 361, 0}, tip("ALNAECMA", "IC_STRRECH"), act([w] { ZBuUsrSkip(*w, 1); })},
            ToolbarElement::separator(),
            ToolbarElement{{ZBU_TEILEN, 396, 397, 0}, tip("BUTEILEN", "IC_FACHT"), act([w] {
                               dbe::DBSELECTAREA(w->ZE_);
                               ZBuTeilen(w, w->oBrowse, {}, xb::Value(w->ZE_), xb::Value(w->BZ_), xb::Value(w->UD_),
                                         w->BI_);
                               dbe::DBSELECTAREA(w->ZE_);
                               // No result of the split is looked at, so the list is configured
                               // and repositioned even if nothing was split.
                               if (w->oBrowse) {
                                   w->oBrowse->configure();
                                   XbPosKor(w->oBrowse, true);
                               }
                           })},
            ToolbarElement{{ZBU_STDSATZ, 399, 400, 0}, tip("BUSTDAEND", nullptr), act([w] {
                               StdSatzA(w, w->oBrowse, xb::Value(w->UD_), xb::Value(w->ZE_));
                               dbe::DBSELECTAREA(w->ZE_);
                           })},
            ToolbarElement::separator(),
        },
        cursorButtons("BUERSTE", "BUVORIGE", "BUNAECH", "BULETZTE", [w](auto move) { browseStep(w->oBrowse, move); }),
        {
            ToolbarElement::separator(),
            ToolbarElement{{ZBU_LOESCHEN, 381, 382, 0}, tip("DSLOSCH", "IC_ENTF"), act([w] {
                               dbe::DBSELECTAREA(w->ZE_);
                               // Guards against an empty list or a cursor outside the employee's
                               // records, since ZBuLoe takes the current record as it stands.
                               if (!dbe::Eof() && ZBuUsrCodAn() == w->cUKz) ZBuLoe(w, w->oBrowse, w->UD_);
                           })},
        },
    });
    // The rights were read once when the list opened, so a later change shows at the next opening.
    // The cursor buttons are not in this table and depend on no right here.
    makeEmployeeToolbar(w, el,
                        {{ZBU_NEU, r6_3},
                         {ZBU_PLUS, r6_3},
                         {ZBU_PREVMA, r41},
                         {ZBU_ANDMA, r41},
                         {ZBU_NEXTMA, r41},
                         {ZBU_TEILEN, r6_2},
                         {ZBU_STDSATZ, withRate},
                         {ZBU_LOESCHEN, r6_3}});
    xb::setPublic("c_nLeistenhoehe", xb::Value(double(w->oSymbLei->nLeistenhoehe)));
    xb::setPublic("n_NextPosX", xb::Value(double(w->oSymbLei->nNextPosX)));

    // The date is read from the window when the search runs, not when it is set up.
    makeEmployeeDateSearch(w, 10, [w] { ZBuSuche(w->cUKz, w->Datum, w->oBrowse, w->ZE_); });
    showEmployeeListWin(w);
    b->goTop();
    b->forceStable();
    SetAppFocus(b);
    app::setHelpTopic(w, "buchennachtraegl.htm#zeitbuchungen");
    gShown.set(w);
    return w;
}

namespace bookings {

void registerBookingList() {
    app::registerEntry("ZeitBu", [](app::EntryCall& c) {
        // A missing or non-text argument becomes an empty id, which ZeitBu replaces with vUserID.
        // The caller gets an empty value back, not the window.
        ZeitBu(c.args.empty() || !c.args[0].isText() ? std::string() : c.args[0].str());
        return xb::Value();
    });
}

}  // namespace bookings

}  // namespace pyx

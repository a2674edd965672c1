// The time-booking list window: layout, toolbar, columns, keys and closing.
#include <algorithm>
#include <memory>

#include "app/bookingdates.h"
#include "app/entries.h"
#include "app/helpcalls.h"
#include "app/mainrefresh.h"
#include "app/permissions.h"
#include "bookings/bookhelpers.h"
#include "bookings/bookinglist.h"
#include "bookings/ratechange.h"
#include "bookings/split.h"
#include "bookings/zeitbu1g.h"
#include "common/browsecols.h"
#include "common/dlgkeys.h"
#include "common/messages.h"
#include "common/texthelp.h"
#include "common/texts.h"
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
#include "ui/gradbar.h"
#include "ui/listwin.h"
#include "ui/placement.h"
#include "ui/shown.h"
#include "ui/vykbrowse.h"

namespace pyx {

using namespace gui;

namespace {

Shown<ZeitBuWin> gShown;
// Windows closed from their own handlers, freed at the next opening (never
// at program exit, after the toolkit is gone).
auto& gRetired = *new std::vector<std::unique_ptr<ZeitBuWin>>;

std::vector<int> savedWidths() {
    std::vector<int> w;
    const xb::Value v = publicOf("u_ZBu_SpBr");
    if (v.isArray())
        for (const xb::Value& e : *v.arr()) w.push_back(e.isNum() ? int(e.num()) : 0);
    const int defaults[] = {30, 70, 40, 40, 200, 50, 420};
    for (size_t i = w.size(); i < 7; ++i) w.push_back(defaults[i]);
    return w;
}

// Cell helpers: the ZE record under the row, and its related records.
std::string fieldOf(int area, const char* name) {
    if (area <= 0) return {};
    dbe::WorkArea* a = dbe::workspace().findArea(area);
    if (!a || !a->used() || a->eof()) return {};
    const xb::Value v = a->get(name);
    return v.isText() ? v.str() : std::string();
}

void cursorAction(ZeitBuWin* w, void (XbpBrowse::*move)()) { browseStep(w->oBrowse, move); }

void openSingle(ZeitBuWin* w, int mode) {
    dbe::DBSELECTAREA(w->ZE_);
    ZeitBu1g(w, w->oBrowse, mode, w->cUKz, w->ZE_, w->BZ_, w->UD_, w->BI_, w->ZBu1gPos);
}

void closeList(ZeitBuWin* w) {
    if (w->closed) return;
    w->closed = true;
    keepPlace(w, "u_ZBu_Pos", "u_ZBu_Gr");
    keepColumnWidths(w->oBrowse, "u_ZBu_SpBr");
    ZBu_use(false, w->UD_, w->BZ_, w->ZE_, &w->BI_);
    DlgEnde(w, w->oFocAlt, w->nAktBer);
    gShown.clearIf(w);
    gRetired.emplace_back(w);
    app::AktPyxDt(false, false);
}

}  // namespace

ZeitBuWin::~ZeitBuWin() {
    gShown.clearIf(this);
}

ZeitBuWin* shownBookingList() { return gShown.get(); }

void ZBu_TA(ZeitBuWin* w, int nKey) {
    if (!w || !w->oSymbLei) return;
    switch (nKey) {
    case 589861: w->oSymbLei->Activate(ZBU_PREVMA); break;  // Ctrl+Left
    case 589863: w->oSymbLei->Activate(ZBU_NEXTMA); break;  // Ctrl+Right
    case xbeK_CTRL_F:
        if (w->oDatSle) SetAppFocus(w->oDatSle);
        break;
    case xbeK_CTRL_O: w->oSymbLei->Activate(ZBU_ANDMA); break;
    case xbeK_INS:
    case xbeK_CTRL_N: w->oSymbLei->Activate(ZBU_NEU); break;
    case xbeK_ESC: PostAppEvent(xbeP_Close, {}, {}, w); break;
    default: break;
    }
}

void ZBU_Brw_TA(ZeitBuWin* w, XbpBrowse*, int nKey) {
    if (!w || !w->oSymbLei) return;
    switch (nKey) {
    case xbeK_DEL: w->oSymbLei->Activate(ZBU_LOESCHEN); break;
    case '+': w->oSymbLei->Activate(ZBU_PLUS); break;
    case 65655:  // F8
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

ZeitBuWin* ZeitBu(const std::string& cUserIDIn) {
    gRetired.clear();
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
    const bool withRate = r6_3 && r51;

    XbpWindow* main = SetAppWindow();
    auto* w = new ZeitBuWin(AppDesktop(), main, std::nullopt, Size{600, 400},
                            {{XBP_PP_COMPOUNDNAME, xb::Value("8.Arial CE")}});
    w->UD_ = UD_;
    w->BZ_ = BZ_;
    w->ZE_ = ZE_;
    w->oFocAlt = oFocAlt;
    w->nAktBer = nAktBer;
    w->Datum = xb::clock().today();
    w->setTitle(title);
    w->taskList = true;
    if (auto* m = dynamic_cast<XbpDialog*>(main)) w->icon = m->icon;
    w->moveWithOwner = false;
    w->setDisplayFocus = [w](const xb::Value&, const xb::Value&, XbpWindow*) {
        if (!w->closed && w->ZE_ > 0) dbe::DBSELECTAREA(w->ZE_);
    };
    w->keyboard = [w](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
        if (mp1.isNum()) ZBu_TA(w, int(mp1.num()));
    };
    w->close = [w](const xb::Value&, const xb::Value&, XbpWindow*) { closeList(w); };

    const SavedPlace place = savedPlace(w, main, "u_ZBu_Pos", "u_ZBu_Gr", Size{600, 400}, Size{600, 400});
    w->create(nullptr, nullptr, place.pos, place.size, {}, false);

    w->oUsr = makeUserLine(w);

    if (!ZBUSEL(w, w->oUsr, UD_, ZE_, BZ_, w->BI_, cUserID, w->cUKz)) {
        w->closed = true;
        ZBu_use(false, w->UD_, w->BZ_, w->ZE_, &w->BI_);
        DlgEnde(w, oFocAlt, nAktBer);
        delete w;
        return nullptr;
    }

    auto* b = makeListBrowse(
        w, w->ZE_, [w] { ZBu_goTop(w->cUKz); }, [w] { ZBu_goBot(w->cUKz); });
    w->oBrowse = b;
    b->tabWalksCells = false;  // Tab goes on to the date search
    b->keyboard = [w, b](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
        if (mp1.isNum()) ZBU_Brw_TA(w, b, int(mp1.num()));
    };
    b->itemSelected = [w](const xb::Value&, const xb::Value&, XbpWindow*) {
        dbe::DBSELECTAREA(w->ZE_);
        if (app::zErlaubt(6, 2) && app::BuDtErl(ZBuDatumAn(), xb::Value(w->UD_))) {
            dbe::DBSELECTAREA(w->ZE_);
            openSingle(w, dbe::Eof() ? 1 : 0);
        }
    };
    auto onZE = [w](std::function<xb::Value()> f) { return areaColumn(w->ZE_, std::move(f)); };
    b->addColumn(onZE([] { return xb::Value(xb::left(vykDOW(ZBuDatumAn()), 2)); }), 2, "");
    b->addColumn(onZE([] { return xb::Value(ZBuDtStrAn()); }), 11, llr("IC_DATUM"));
    b->addColumn(onZE([] { return xb::Value(ZBuAnfZAn()); }), 6, llr("IC_VON"));
    b->addColumn(onZE([] { return xb::Value(ZBuEndZAn()); }), 6, llr("IC_BIS"));
    b->addColumn(onZE([w] { return xb::Value(fieldOf(w->BZ_, "BEZ")); }), 48, llr("BZSDALLGRT_I"));
    b->addColumn(onZE([] {
                     if (ZBuEZCodAn().find_first_not_of(' ') == std::string::npos) return xb::Value(std::string());
                     return xb::Value(BuDBer(ZBuDatumAn(), ZBuAnfZAn(), ZBuEndZAn()));
                 }),
                 6, llr("BZDAUER"));
    // Reads the info area of the moment, so a table opened later shows too.
    b->addColumn(onZE([w] { return xb::Value(w->BI_ > 0 ? xb::rtrim(fieldOf(w->BI_, "INFO")) : std::string()); }),
                 19, llr("BUINFO"));
    if (withRate)
        b->addColumn(onZE([] {
                         return xb::Value(xb::transform(xb::Value(ZBuSSatz()), lang::readablePicture("@E 99,999.99")));
                     }),
                     6, llr("BZSTDSA_RT"));

    std::vector<int> widths = savedWidths();
    const bool rateByDefault = withRate && widths.size() < 8;
    if (rateByDefault) widths.resize(8, 60);
    if (!withRate && widths.size() >= 8) widths.resize(7);

    b->create();
    // A rate column not sized by the user yet shows its heading whole.
    if (rateByDefault) widths[7] = std::max(widths[7], BroHeadingWidth(b, 8));
    xb::Array stored;
    for (int x : widths) stored.push_back(xb::Value(double(x)));
    xb::setPublic("u_ZBu_SpBr", xb::Value::array(std::move(stored)));
    BROSETCOLRIGHT(b, 6);
    if (widths.size() > 7) BROSETCOLRIGHT(b, 8);
    BROSETCOLWIDTH(b, widths);

    w->oStatus = makeStatusLine(w, 0, "  " + xb::alltrim(c_UsrID));

    const auto tip = toolTip;
    const auto act = toolAction;
    ToolbarElements el = {
        ToolbarElement{{374, 375, 376, 0}, tip("BUNEU", "IC_STRN"), act([w] { openSingle(w, 1); })},
        ToolbarElement{{377, 378, 379, 0}, tip("BUPLUS", "IC_NUMPLU"), act([w] { openSingle(w, 2); })},
        ToolbarElement::separator(),
        ToolbarElement{{356, 357, 358, 0}, tip("ALVORIMA", "IC_STRLIN"), act([w] { ZBuUsrSkip(*w, -1); })},
        ToolbarElement{{350, 351, 352, 0}, tip("ANDMA", "IC_STRO"), act([w] {
                           if (SetAppFocus() != w->oBrowse) SetAppFocus(w->oBrowse);
                           ZBuUsrWahl(*w);
                       })},
        ToolbarElement{{359, 360, 361, 0}, tip("ALNAECMA", "IC_STRRECH"), act([w] { ZBuUsrSkip(*w, 1); })},
        ToolbarElement::separator(),
        ToolbarElement{{395, 396, 397, 0}, tip("BUTEILEN", "IC_FACHT"), act([w] {
                           dbe::DBSELECTAREA(w->ZE_);
                           ZBuTeilen(w, w->oBrowse, {}, xb::Value(w->ZE_), xb::Value(w->BZ_), xb::Value(w->UD_),
                                     w->BI_);
                           dbe::DBSELECTAREA(w->ZE_);
                           if (w->oBrowse) {
                               w->oBrowse->configure();
                               XbPosKor(w->oBrowse, true);
                           }
                       })},
        ToolbarElement{{398, 399, 400, 0}, tip("BUSTDAEND", nullptr), act([w] {
                           StdSatzA(w, w->oBrowse, xb::Value(w->UD_), xb::Value(w->ZE_));
                           dbe::DBSELECTAREA(w->ZE_);
                       })},
        ToolbarElement::separator(),
        ToolbarElement{{383, 384, 385, 0}, tip("BUERSTE", nullptr), act([w] { cursorAction(w, &XbpBrowse::goTop); })},
        ToolbarElement{{386, 387, 388, 0}, tip("BUVORIGE", nullptr), act([w] { cursorAction(w, &XbpBrowse::up); })},
        ToolbarElement{{389, 390, 391, 0}, tip("BUNAECH", nullptr), act([w] { cursorAction(w, &XbpBrowse::down); })},
        ToolbarElement{{392, 393, 394, 0}, tip("BULETZTE", nullptr),
                       act([w] { cursorAction(w, &XbpBrowse::goBottom); })},
        ToolbarElement::separator(),
        ToolbarElement{{380, 381, 382, 0}, tip("DSLOSCH", "IC_ENTF"), act([w] {
                           dbe::DBSELECTAREA(w->ZE_);
                           if (!dbe::Eof() && ZBuUsrCodAn() == w->cUKz) ZBuLoe(w, w->oBrowse, w->UD_);
                       })},
    };
    w->oSymbLei = new VYKsymbolleiste(w, {}, el, 32, 24);
    w->oSymbLei->create();
    const std::pair<int, bool> enabled[] = {{ZBU_NEU, r6_3},     {ZBU_PLUS, r6_3},   {ZBU_PREVMA, r41},
                                            {ZBU_ANDMA, r41},    {ZBU_NEXTMA, r41},  {ZBU_TEILEN, r6_2},
                                            {ZBU_STDSATZ, withRate}, {ZBU_LOESCHEN, r6_3}};
    for (auto [id, on] : enabled)
        if (!on) w->oSymbLei->disable(id);
    xb::setPublic("c_nLeistenhoehe", xb::Value(double(w->oSymbLei->nLeistenhoehe)));
    xb::setPublic("n_NextPosX", xb::Value(double(w->oSymbLei->nNextPosX)));

    w->oDatSle = makeDateSearch(
        w->oSymbLei, 10, w->Datum,
        [w](xb::Date day) {
            w->Datum = day;
            ZBuSuche(w->cUKz, w->Datum, w->oBrowse, w->ZE_);
        },
        w->oBrowse);

    w->cargo = windowValue(w->oSymbLei);
    resizeParts(w, w->oSymbLei, w->oUsr, w->oBrowse, w->oStatus);
    firstShow(w);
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
        ZeitBu(c.args.empty() || !c.args[0].isText() ? std::string() : c.args[0].str());
        return xb::Value();
    });
}

}  // namespace bookings

}  // namespace pyx

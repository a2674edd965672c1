/*
 * Shows a user's messages in a window with three tabs (received, sent, archived) and archives,
 * restores, deletes and recalls them. All three browses read one message area, so there is a
 * single record pointer: a change of tab stores the record and filter boxes of the tab left and
 * sets scope, filter and record of the one entered. PostDlg opens the tables, builds the window
 * and wires its events; closeMailbox saves place, size and column widths and releases everything.
 * The context menu's actions lock the row and read it again before they change it.
 */
#include "workflow/mailbox.h"

#include <QCursor>
#include <QMenu>

#include "app/appsys.h"
#include "app/helpcalls.h"
#include "common/texts.h"
#include "dialogs/browsecols.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/menu.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "records/sysparam.h"
#include "tables/access.h"
#include "tables/workstation.h"
#include "ui/datesle.h"
#include "ui/listwin.h"
#include "ui/placement.h"
#include "ui/shown.h"
#include "ui/tabpgctrl.h"
#include "ui/vykbrowse.h"
#include "workflow/context.h"
#include "workflow/records.h"
#include "workflow/recvdlg.h"
#include "workflow/senddlg.h"

namespace pyx::workflow {

using namespace pyx::gui;
using xb::Value;

namespace {

Shown<Postfach> gLast;
// The letter at nTab - 1 is the tab's MsgD value: tab 1 is R, tab 2 is S and tab 3 is A.
// NA_archiviere relies on the same order.
constexpr const char* kBoxes = "RSA";

// A variable that is no array gives an empty list, and elements that are not numbers are dropped.
std::vector<int> widthsOf(const char* name) {
    std::vector<int> w;
    const Value v = xb::variableValue(name);
    if (v.isArray())
        for (const Value& x : *v.arr())
            if (x.isNum()) w.push_back(int(x.num()));
    return w;
}
std::string prefix() { return num4(c_UsrNr); }
// User number and box letter begin the order's key, so this text alone limits the area to one tab.
// nTab must be 1 to 3.
std::string defaultScope(int nTab) { return prefix() + kBoxes[nTab - 1]; }

dbe::WorkArea& naOf(Postfach* d) { return dbe::workspace().area(d->oWFL->NA_); }

// Top and bottom get the same text, which keeps the rows whose key begins with it. A longer text,
// with a date added, therefore narrows the tab to that day.
void setScope(dbe::WorkArea& a, const std::string& s) {
    a.setScope(dbe::SCOPE_TOP, Value(s));
    a.setScope(dbe::SCOPE_BOTTOM, Value(s));
}

void setFilterText(dbe::WorkArea& a, const std::string& f) {
    if (f.empty())
        a.clearFilter();
    else
        a.setFilter(f);
}

XbpStatic* label(XbpWindow* a, Point p, Size s, const char* text, int type = XBPSTATIC_TYPE_TEXT) {
    auto* st = new XbpStatic(a, nullptr, p, s);
    st->type = type;
    st->options = XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER;
    st->caption = Value(text);
    return st;
}

// The relation set in PostDlg moves the user area along with MsgP of the message row, so no seek
// is needed here. A message whose partner has no user row shows an empty name.
std::string partnerName(int ud) {
    dbe::WorkArea& u = dbe::workspace().area(ud);
    if (u.eof()) return "";
    return xb::alltrim(u.get("NAME").str()) + " " + u.get("VORNAME").str();
}

// Needs d->oWFL and the tab pages in place. The browses differ in their columns and saved widths
// but move the same message area, which is why ChangeTbPg has to put the record back.
VykXbpBrowse* makeBrowse(Postfach* d, int nTab) {
    XbpTabPage* page = nTab == 1 ? d->TbEingg : nTab == 2 ? d->TbAusgg : d->TbArchiv;
    auto* b = new VykXbpBrowse(page, nullptr, {}, {}, {}, false);
    b->bottomOffset = 2;
    b->topOffset = 30;
    b->leftOffset = 2;
    b->rightOffset = 4;
    b->tabStop = true;
    b->tabWalksCells = false;  // Tab goes on to the date search and the filters
    b->cursorMode = XBPBRW_CURSOR_ROW;
    const int na = d->oWFL->NA_, ud = d->oWFL->UD_;
    // The area is held by number and looked up at each call, so the blocks keep no reference to a
    // work area.
    auto area = [na]() -> dbe::WorkArea& { return dbe::workspace().area(na); };
    b->skipBlock = [area](int64_t n, XbpBrowse*) { return area().skipper(n); };
    b->goTopBlock = [area](XbpBrowse*) { area().goTop(); };
    b->goBottomBlock = [area](XbpBrowse*) { area().goBottom(); };
    b->posBlock = [area](XbpBrowse*) { return area().position(); };
    b->phyPosBlock = [area](XbpBrowse*) { return double(area().recNo()); };
    b->goPosBlock = [area](double p, XbpBrowse*) { area().goPosition(p); };
    // The scroll position runs from 0 to 100 along the area, unlike the record number that
    // phyPosBlock gives.
    b->firstPosBlock = 0;
    b->lastPosBlock = 100;
    // A tab without rows still draws its empty row: no picture there, or it reads as a message.
    auto status = [area] {
        if (area().eof()) return Value(0);
        return Value(NaStat(area().get("MsgStatus").str(), area().get("MsgType").num() == 1));
    };
    auto direction = [area] { return Value(area().eof() ? 0 : NaArt(area().get("MsgDD").str())); };
    auto name = [ud] { return Value(partnerName(ud)); };
    auto title = [area] { return area().get("MsgTitle"); };
    auto when = [area] { return Value(VDZ2S(area().get("MsgDate").str(), area().get("MsgTime").str(), true, true)); };
    auto picture = [b](std::function<Value()> f, int w, const std::string& h) {
        b->addColumn(std::move(f), w, h)->picture = true;
    };
    if (nTab == 1) {
        picture(status, 20, llr("ZDZT05"));
        b->addColumn(name, 174, llr("ZDVT06"));
    } else if (nTab == 2) {
        b->addColumn(name, 174, llr("ZDZN01"));
    } else {
        picture(direction, 20, llr("ZDZT08"));
        picture(status, 20, llr("ZDZT05"));
        b->addColumn(name, 174, llr("ZDZN02"));
    }
    b->addColumn(title, 280, llr("ZDZT06"));
    b->addColumn(when, 120, llr("ZDZT07"));
    b->itemSelected = [area, b](const Value&, const Value&, XbpWindow*) {
        dbe::WorkArea& a = area();
        if (a.eof()) return;
        // The logged-in user is read at the moment of the click; a row that names him neither as
        // MsgO nor as MsgP does not open.
        if (a.get("MsgO").num() != double(c_UsrNr) && a.get("MsgP").num() != double(c_UsrNr)) return;
        const int64_t rec = a.recNo();
        WFlEmpfUI(rec, false);
        // The dialog settled the row through areas of its own: show it as it is now.
        if (!isLive(b) || !a.used()) return;
        // The mailbox can be closed while the dialog is up, so this point is reached only with a
        // live browse and an open area.
        a.goTo(rec);
        b->refreshAll();
        b->forceStable();
    };
    b->rbDown = [d, b, na](const Value& mp1, const Value&, XbpWindow*) {
        Point p{0, 0};
        if (mp1.isArray() && mp1.arr()->size() >= 2) p = Point{int((*mp1.arr())[0].num()), int((*mp1.arr())[1].num())};
        PFH_DKMnu(d, na, p, b);
    };
    b->create();
    // The widths apply to columns that exist by now; closeMailbox writes them back under the same
    // three names.
    BROSETCOLWIDTH(b, widthsOf(nTab == 1 ? "uZ_PST_SpBr1" : nTab == 2 ? "uZ_PST_SpBr2" : "uZ_PST_SpBr3"));
    b->size();
    return b;
}

}  // namespace

// ---- Layout ------------------------------------------------------------------------------

layout::Postfach::Postfach(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                           PresParams pp, std::optional<bool> visible)
    : XbpDialog(parent ? parent : AppDesktop(), owner, pos ? pos : std::optional<Point>(Point{835, 186}), size,
                withFont(std::move(pp), "8.Arial"), visible ? visible : std::optional<bool>(false)) {
    clientSize = Size{633, 497};
    taskList = true;
    setTitle("Postfach");
    XbpWindow* a = drawingArea();
    // Heights count from the bottom edge: 489 + 8 = 497, the client height, so this strip lies
    // along the top.
    optik = label(a, {0, 489}, {633, 8}, "", XBPSTATIC_TYPE_BGNDRECT);
    optik->setPresParam({{XBP_PP_BGCLR, Value(XBPSYSCLR_WINDOW)}});
    auto page = [a](const char* cap, int pre) {
        auto* p = new XbpTabPage(a, nullptr, Point{8, 80}, Size{616, 400});
        p->caption = cap;
        p->tabHeight = 28;
        p->preOffset = pre;
        // Each tab takes 15 of 100 parts of the width: for the second, 15 before it and 100 - 15 -
        // 15 = 70 after it.
        p->postOffset = 100 - pre - 15;
        p->tabStop = true;
        return p;
    };
    TbEingg = page("Eingang", 0);
    TbAusgg = page("Gesendet", 15);
    TbArchiv = page("Archiv", 30);
    RaSuchen = label(a, {8, 8}, {300, 64}, "Suchen", XBPSTATIC_TYPE_GROUPBOX);
    FnDatum = label(a, {20, 22}, {60, 22}, "Datum :");
    suchdatum = new DTpSLE(a, nullptr, Point{84, 22}, Size{90, 22});
    suchdatum->tabStop = true;
    BtnSuchen = new XbpPushButton(a, nullptr, Point{204, 20}, Size{90, 26});
    BtnSuchen->caption = Value("Suchen");
    BtnSuchen->tabStop = true;
    RaFilter = label(a, {320, 8}, {304, 64}, "Filter", XBPSTATIC_TYPE_GROUPBOX);
    ChkFiltDat = new XbpCheckbox(a, nullptr, Point{332, 22}, Size{100, 22});
    ChkFiltDat->caption = Value("Datum");
    ChkFiltDat->tabStop = true;
    ChkFiltAbs = new XbpCheckbox(a, nullptr, Point{440, 22}, Size{176, 22});
    ChkFiltAbs->caption = Value("Absender (von)");
    ChkFiltAbs->tabStop = true;
}

layout::Postfach& layout::Postfach::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                           std::optional<Size> size, std::optional<PresParams> pp,
                                           std::optional<bool> visible) {
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    // The window comes first, then its controls. A control added to the constructor must be added
    // to this list too, or it is not created with the window.
    for (XbpWindow* c : std::initializer_list<XbpWindow*>{optik, TbEingg, TbAusgg, TbArchiv, RaSuchen, FnDatum,
                                                          suchdatum, BtnSuchen, RaFilter, ChkFiltDat, ChkFiltAbs})
        c->create();
    return *this;
}

Postfach::Postfach(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                   PresParams pp, std::optional<bool> visible)
    : layout::Postfach(parent, owner, pos, size, std::move(pp), visible) {
    // The German captions of the layout are replaced by the texts of the user's language here,
    // before create makes the controls.
    maxButton = false;
    minButton = false;
    RaSuchen->caption = Value(llr("IC_SUCHEN_TN"));
    FnDatum->caption = Value(llr("IC_DATUM"));
    BtnSuchen->caption = Value(llr("IC_SUCHEN_TN"));
    RaFilter->caption = Value(llr("ZDZT09"));
    ChkFiltDat->caption = Value(llr("IC_DATUM"));
    ChkFiltAbs->caption = Value(llr("ZDZT10"));
}

Postfach::~Postfach() {
    // Also covers a window deleted without closeMailbox, so lastMailbox does not hand out a dead
    // pointer.
    gLast.clearIf(this);
}

Postfach& Postfach::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                           std::optional<PresParams> pp, std::optional<bool> visible) {
    layout::Postfach::create(parent, owner, pos, size, pp, visible);
    setSize(WINSIZEKORR(this));
    // The position was kept on the screen for the saved size; the layout's
    // size grows the window upwards, which can put its title bar above the
    // screen where it cannot be moved back.
    Point at = currentPos();
    if (WINPOSKORR(at, currentSize()) != currentPos()) setPos(at);
    // Equal minimum and maximum fix the size, since the controls stand at fixed places and do not
    // follow a resize.
    setMinSize(currentSize());
    setMaxSize(currentSize());
    show();
    return *this;
}

// Before the tab group exists, the first tab counts as the active one.
int Postfach::activeTab() const { return oTPgGrp ? oTPgGrp->nActivTabPg : 1; }

// Gives null for a tab whose browse PostDlg has not made yet, so the callers test the result.
XbpBrowse* Postfach::browse(int nTab) const { return nTab == 1 ? oBrowse1 : nTab == 2 ? oBrowse2 : oBrowse3; }

Postfach* lastMailbox() { return gLast.get(); }

// ---- Tabs, filters, search ----------------------------------------------------------------

Postfach& Postfach::ChangeTbPg(int nLast, int nNew) {
    // The tab left is stored before scope and filter change, because both can move the shared
    // record pointer.
    if (nLast < 1 || nLast > 3 || nNew < 1 || nNew > 3) return *this;
    dbe::WorkArea& a = naOf(this);
    // A record number of 0 stands for no remembered row, and the next visit to that tab starts at
    // its top.
    anAktRecNo[size_t(nLast - 1)] = a.eof() ? 0 : a.recNo();
    alDatFilt[size_t(nLast - 1)] = ChkFiltDat->isChecked();
    alAbsFilt[size_t(nLast - 1)] = ChkFiltAbs->isChecked();
    const size_t n = size_t(nNew - 1);
    setScope(a, acAktScope[n].empty() ? defaultScope(nNew) : acAktScope[n]);
    setFilterText(a, acAktFilter[n]);
    const bool first = anAktRecNo[n] == 0;
    if (first)
        a.goTop();
    else
        a.goTo(anAktRecNo[n]);
    XbpBrowse* b = browse(nNew);
    if (b) {
        // A tab seen before keeps its drawn rows: goTo has put the area back on the record its
        // cursor row shows. Only a fresh start needs its rows read again.
        if (first) b->refreshAll();
        b->forceStable();
        SetAppFocus(b);
    }
    ChkFiltAbs->setCaption(llr(nNew == 1 ? "ZDZT10" : nNew == 2 ? "ZDZT11" : "ZDZT12"));
    ChkFiltDat->setData(alDatFilt[n]);
    ChkFiltAbs->setData(alAbsFilt[n]);
    return *this;
}

// An argument left out keeps that limit as it is. The values come from the row the cursor is on:
// its MsgDate narrows the scope, its MsgP becomes the filter. Both texts are stored per tab so
// that ChangeTbPg can set them again.
Postfach& Postfach::ChgScope(int nTab, std::optional<bool> lDat, std::optional<bool> lAbs) {
    dbe::WorkArea& a = naOf(this);
    const int64_t rec = a.recNo();
    const size_t n = size_t(nTab - 1);
    if (lDat) {
        const std::string s = defaultScope(nTab) + (*lDat ? a.get("MsgDate").str() : std::string());
        setScope(a, s);
        acAktScope[n] = s;
    }
    if (lAbs) {
        // The number is written six wide: partner 42 gives "MsgP ==" followed by four blanks and
        // 42. Switching the box off gives an empty text, which clears the filter.
        const std::string f = *lAbs ? "MsgP ==" + xb::str(a.get("MsgP").num(), 6, 0) : std::string();
        setFilterText(a, f);
        acAktFilter[n] = f;
    }
    XbpBrowse* b = browse(nTab);
    // The browse is redrawn from the top because the old row may lie outside the new limits; the
    // loop below then walks towards it.
    a.goTop();
    if (b) b->refreshAll();
    // Back to the row the user was on, as far as it is still in the tab.
    for (int i = 0; i < 100000 && !a.eof() && a.recNo() != rec; ++i) {
        const int64_t was = a.recNo();
        if (b) {
            b->down();
            b->forceStable();
        } else {
            a.skip(1);
        }
        // The browse stops on the last row without reaching the end of the file, so an unchanged
        // record number means there are no more rows.
        if (a.recNo() == was) break;
    }
    if (b) {
        b->forceStable();
        SetAppFocus(b);
    }
    return *this;
}

// Goes to the first message of the day d in the tab, or to a neighbouring row when that day has
// none. False means no row of the user was found, and the cursor stays where it was.
bool Postfach::DtSuche(int nTab, xb::Date d) {
    dbe::WorkArea& a = naOf(this);
    const int64_t rec = a.recNo();
    const std::string key = prefix() + kBoxes[nTab - 1] + xb::dtos(d);
    // With soft seek a missing key leaves the area on the next row in the order instead of at the
    // end. The setting applies beyond this area, so it is switched off again before either return.
    dbe::SETSOFTSEEK(true);
    a.seek(Value(key), true);
    bool found = !a.eof() && a.get("MsgO").num() == double(c_UsrNr);
    if (!found) {
        // The seek ran past the user's rows, so the row just before that point is tried.
        a.skip(-1);
        found = !a.eof() && !a.bof() && a.get("MsgO").num() == double(c_UsrNr);
    }
    dbe::SETSOFTSEEK(false);
    XbpBrowse* b = browse(nTab);
    if (found) {
        if (b) {
            b->refreshAll();
            b->forceStable();
            SetAppFocus(b);
        }
        return true;
    }
    // The browse was not redrawn, so the area must return to the record it still shows.
    a.goTo(rec);
    INFO(this, getTitle(), llr("IC_NIGEFUNDEN"));
    return false;
}

// ---- Opening and closing ------------------------------------------------------------------

void closeMailbox(Postfach* d) {
    // oWFL is reset further down, so a second close event for the same window ends here.
    if (!d || !d->oWFL) return;
    const Point p = d->currentPos();
    const Size s = d->currentSize();
    xb::putPublic("uZ_PST_Pos", pairOf(p.x, p.y));
    xb::putPublic("uZ_PST_Gr", pairOf(s.w, s.h));
    xb::putPublic("uZ_PST_SpBr1", columnWidths(d->oBrowse1));
    xb::putPublic("uZ_PST_SpBr2", columnWidths(d->oBrowse2));
    xb::putPublic("uZ_PST_SpBr3", columnWidths(d->oBrowse3));
    // The relation to the user table is taken off while both areas are still open.
    if (d->oWFL->NA_ > 0 && !dbe::ALIAS(d->oWFL->NA_).empty()) dbe::workspace().area(d->oWFL->NA_).clearRelations();
    d->oWFL->close();
    d->oWFL.reset();
    gLast.clearIf(d);
    DlgEnde(d, d->oFocAlt && isLive(d->oFocAlt) ? d->oFocAlt : nullptr, d->nAktBer);
    // This runs inside the window's own close handler, so the object is deleted later from the GUI
    // queue.
    postToGuiThread([d] { delete d; });
}

// Focus and selected area are noted before anything opens, for closeMailbox to restore. If the
// tables do not open, the context's destructor closes those that did, and the result is false.
bool PostDlg() {
    XbpWindow* focus = SetAppFocus();
    const int area = dbe::SELECT();
    auto wfl = std::make_unique<Workflow>();
    if (!wfl->InitOK) {
        Fehler(SetAppWindow(), c_AppID + "/Workflow", llr("Z4GT02"));
        return false;
    }
    dbe::WorkArea& ud = dbe::workspace().area(wfl->UD_);
    // Order 2 is the order by user number, which the relation on MsgP needs to find the partner's
    // row.
    ud.ordSetFocus(2);
    dbe::WorkArea& na = dbe::workspace().area(wfl->NA_);
    na.ordSetFocus(2);
    na.setRelation(wfl->UD_, xb::compile("MsgP"), "MsgP");
    setScope(na, defaultScope(1));
    na.goTop();
    dbe::DBSELECTAREA(wfl->NA_);

    auto* d = new Postfach(AppDesktop(), SetAppWindow(), {}, Size{800, 400});
    gLast.set(d);
    // The window owns the context from here on; makeBrowse, the tab change and closeMailbox all
    // reach the tables through it.
    d->oWFL = std::move(wfl);
    d->oFocAlt = focus;
    d->nAktBer = area;
    d->setTitle(llr("ZDZT01"));
    d->icon = 80;
    // Held as a number because closeMailbox resets oWFL, and a focus event may still arrive after
    // that.
    const int naArea = d->oWFL->NA_;
    d->setInputFocus = [naArea](const Value&, const Value&, XbpWindow*) {
        // ChkGelDS and WfXbPosKor work on the selected area, so the mailbox selects its messages
        // whenever it gets the focus.
        if (!dbe::ALIAS(naArea).empty()) dbe::DBSELECTAREA(naArea);
    };
    d->close = [d](const Value&, const Value&, XbpWindow*) { closeMailbox(d); };
    // Esc closes the window as its close box does; Enter presses Search.
    workflowDialogKeys(d, {d->BtnSuchen});
    Value pos = xb::variableValue("uZ_PST_Pos"), gr = xb::variableValue("uZ_PST_Gr");
    if (!pairGiven(pos)) {
        // The centre is worked out for 800 by 400, the size stored as the first one; then
        // clientSize returns to the layout's value.
        d->clientSize = Size{800, 400};
        const Point p = ZENTRPOS(d, SetAppWindow() ? SetAppWindow() : AppDesktop());
        d->clientSize = Size{633, 497};
        pos = pairOf(p.x, p.y);
        gr = pairOf(800, 400);
        xb::putPublic("uZ_PST_Pos", pos);
        xb::putPublic("uZ_PST_Gr", gr);
    }
    if (!pairGiven(gr)) gr = pairOf(800, 400);
    const Value at = WINPOSKORR(pos, gr);
    d->create(nullptr, nullptr, Point{int((*at.arr())[0].num()), int((*at.arr())[1].num())},
              Size{int((*gr.arr())[0].num()), int((*gr.arr())[1].num())});
    d->oTPgGrp = std::make_unique<TabPgCtrl>(std::vector<TabPageEntry>{{d->TbEingg, llr("ZDZT02"), {}, {}},
                                                                       {d->TbAusgg, llr("ZDZT03"), {}, {}},
                                                                       {d->TbArchiv, llr("ZDZT04"), {}, {}}},
                                             1);
    for (XbpTabPage* p : {d->TbEingg, d->TbAusgg, d->TbArchiv})
        p->cargo = Value::block([d](std::vector<Value>&) {
            // The tab numbers are read when the block runs, so one block serves all three pages.
            d->ChangeTbPg(d->oTPgGrp->nLastTabPg, d->oTPgGrp->nActivTabPg);
            return Value();
        });
    d->ChkFiltDat->selected = [d](const Value& on, const Value&, XbpWindow*) {
        // When the event brings no logical value, the check box itself is asked. The partner
        // filter is left alone.
        d->ChgScope(d->activeTab(), on.isLogical() ? on.logical() : d->ChkFiltDat->isChecked(), std::nullopt);
    };
    d->ChkFiltAbs->selected = [d](const Value& on, const Value&, XbpWindow*) {
        d->ChgScope(d->activeTab(), std::nullopt, on.isLogical() ? on.logical() : d->ChkFiltAbs->isChecked());
    };
    d->BtnSuchen->activate = [d](const Value&, const Value&, XbpWindow*) {
        // Without a date the button does nothing.
        if (d->suchdatum->datum && !d->suchdatum->datum->empty()) d->DtSuche(d->activeTab(), *d->suchdatum->datum);
    };
    d->oTPgGrp->create();
    d->oBrowse1 = makeBrowse(d, 1);
    d->oBrowse2 = makeBrowse(d, 2);
    d->oBrowse3 = makeBrowse(d, 3);
    // Building the browses may have moved the area they share, so the first tab starts again from
    // its top.
    na.goTop();
    d->oBrowse1->refreshAll();
    d->oBrowse1->show();
    d->oBrowse2->show();
    d->oBrowse3->show();
    app::setHelpTopic(d, "workflow.htm#postfach");
    // The first page to the front again, now with its browse on it.
    d->TbAusgg->minimize();
    d->TbArchiv->minimize();
    d->TbEingg->maximize();
    SetAppFocus(d->oBrowse1);
    return true;
}

// ---- Record operations --------------------------------------------------------------------

std::string archiveQuestion() {
    // The number is padded to six places and trimmed again: 30 becomes "    30" and then "30"
    // between the two texts.
    return llr("ZDZT20") + " " + xb::alltrim(xb::str(double(xz_WfSvTge), 6, 0)) + " " + llr("ZDZT21");
}

// Works both ways. Archiving a row with MsgD "R" stores "R" in MsgDD and sets MsgD to "A"; run
// again on that row, it copies "R" back from MsgDD. False means the row could not be locked; a
// declined question still gives true.
bool NA_archiviere(Postfach* d, XbpBrowse* b, int na) {
    dbe::WorkArea& a = dbe::workspace().area(na);
    const int64_t rec = a.recNo();
    // The row shown afterwards: the one below, or above for the last row.
    int64_t neighbour = rec;
    // The neighbour is found by moving the browse one row and back, while the row is still in the
    // tab. If it is the only row, neighbour stays the row itself.
    if (b) {
        b->down();
        b->forceStable();
        if (a.recNo() == rec) {
            b->up();
            b->forceStable();
            if (a.recNo() != rec) {
                neighbour = a.recNo();
                b->down();
                b->forceStable();
            }
        } else {
            neighbour = a.recNo();
            b->up();
            b->forceStable();
        }
    }
    const int prev = dbe::SELECT();
    // REC_LOCK is given no area, so the message area is selected first and the former one selected
    // again on each way out.
    dbe::DBSELECTAREA(na);
    a.goTo(rec);
    if (!REC_LOCK(5)) {
        dbe::DBSELECTAREA(prev);
        return false;
    }
    a.goTo(rec);  // the row as it is now, under the lock
    // Moved by another workstation since it was shown: the menu's action no
    // longer fits (an archive would become a restore); it only leaves the tab.
    const int tab = d ? d->activeTab() : 0;
    if (tab >= 1 && tab <= 3 && a.get("MsgD").str() != std::string(1, kBoxes[tab - 1])) {
        a.unlock();
        a.goTo(neighbour);
        if (b) {
            b->refreshAll();
            b->forceStable();
        }
        dbe::DBSELECTAREA(prev);
        return true;
    }
    std::string box = " ";
    if (a.get("MsgD").str() == "A") {
        box = a.get("MsgDD").str();
        a.put("MsgD", Value(box));
    } else if (JA(d, llr("ZDZT19"), archiveQuestion(), true)) {
        box = "A";
        // MsgDD has to be filled before MsgD is overwritten, as it is the sole record of the box
        // to restore to.
        a.put("MsgDD", a.get("MsgD"));
        a.put("MsgD", Value("A"));
    }
    DBCU();
    // The moved row has left the tab's scope, so the area goes to the neighbour before the browse
    // reads its rows again.
    a.goTo(neighbour);
    if (b) {
        b->refreshAll();
        b->forceStable();
    }
    // The tab that received the row forgets its remembered record, so its next visit starts at the
    // top and reads the rows afresh. A declined question leaves box blank and resets the archive
    // tab in the same way.
    if (d) d->anAktRecNo[box == "R" ? 0 : box == "S" ? 1 : 2] = 0;
    dbe::DBSELECTAREA(prev);
    return true;
}

// Deletes the current row or recalls a deleted one, with a leading star in the title as the
// visible mark. Without shownDeleted the row's present state alone decides. False means the lock
// failed.
bool NA_delete(Postfach* d, XbpBrowse*, int na, std::optional<bool> shownDeleted) {
    dbe::WorkArea& a = dbe::workspace().area(na);
    const int prev = dbe::SELECT();
    dbe::DBSELECTAREA(na);
    const int64_t rec = a.recNo();
    if (!REC_LOCK(5)) {
        dbe::DBSELECTAREA(prev);
        return false;
    }
    a.goTo(rec);  // the row as it is now, under the lock
    // Deleted or restored elsewhere since the menu showed it: nothing to do.
    if (shownDeleted && a.deleted() != *shownDeleted) {
        a.unlock();
        ChkGelDS(dbe::SETDELETED());
        dbe::DBSELECTAREA(prev);
        return true;
    }
    if (a.deleted()) {
        const std::string t = a.get("MsgTitle").str();
        if (!t.empty() && t[0] == '*') a.put("MsgTitle", Value(t.substr(1)));
        a.recall();
    } else if (JA(d, llr("ZDZT22"), llr("ZDZT23"), true)) {
        std::string t = a.get("MsgTitle").str();
        // Filled to 64 characters, the last one tells whether there is room for the star: "Info"
        // has a blank there and becomes "*Info", still 64 long.
        t.resize(64, ' ');
        // A full title keeps its last character: it is deleted without the mark.
        if (t.back() == ' ') a.put("MsgTitle", Value(("*" + t).substr(0, 64)));
        a.del();
        ChkGelDS(dbe::SETDELETED());
    }
    DBCU();
    dbe::DBSELECTAREA(prev);
    return true;
}

// Moves the selected area off a deleted row once such rows are hidden. The step forward leaves it
// and the step back lands on the visible row before it, or stays on the first visible row when
// none precedes it.
void ChkGelDS(bool lDelOn) {
    if (lDelOn && dbe::DELETED()) {
        dbe::DBSKIP(1);
        dbe::DBSKIP(-1);
    }
}

namespace {

// The controlling order's key of the current row; nil without an order.
Value currentKey() {
    if (!dbe::USED() || dbe::ordSetFocus() <= 0) return {};
    const std::string text = dbe::ORDKEY();
    return text.empty() ? Value() : xb::evalText(text);
}

// Text is compared as text and dates by their day number; a value that is neither number nor date
// counts as 0 beside a number.
int compareKeys(const Value& a, const Value& b) {
    if (a.isText() && b.isText()) {
        const int c = a.str().compare(b.str());
        return c < 0 ? -1 : c > 0;
    }
    const double x = a.isNum() ? a.num() : a.isDate() ? double(a.date().jd) : 0;
    const double y = b.isNum() ? b.num() : b.isDate() ? double(b.date().jd) : 0;
    return x < y ? -1 : x > y;
}

}  // namespace

// Redraws the browse and brings the cursor back to the remembered key, or next to it if its row is
// gone. With descending keys 9, 7, 3, a remembered 5 and the cursor on 9, the first loop goes down
// to 3 and the second back up to 7, where it ends.
void WfXbPosKor(XbpBrowse* b, bool lDescending) {
    if (!b) return;
    // The key is taken before the refresh, which may leave the cursor on another row.
    const Value old = currentKey();
    b->refreshAll();
    b->forceStable();
    if (old.isNil()) return;
    Value key = currentKey();
    if (key.type() == old.type() && compareKeys(key, old) == 0) return;
    // A row towards the remembered key; false at the end of the rows, or
    // when the browse could not move (its skip never leaves the table).
    auto step = [&](bool down) {
        if (down ? dbe::Eof() : dbe::Bof()) return false;
        const int64_t was = dbe::RECNO();
        if (down)
            b->down();
        else
            b->up();
        b->forceStable();
        if (dbe::RECNO() == was) return false;
        key = currentKey();
        return true;
    };
    // In a descending order smaller keys lie below, so a key that is too large means moving down;
    // in an ascending order it means moving up.
    while (compareKeys(key, old) > 0)
        if (!step(lDescending)) break;
    while (compareKeys(key, old) < 0)
        if (!step(!lDescending)) break;
}

// The texts follow the state at this moment: the archive tab, a deleted row and hidden deleted
// rows each switch one caption.
std::array<std::string, 3> menuCaptions(Postfach* d, int na) {
    dbe::WorkArea& a = dbe::workspace().area(na);
    const int tab = d ? d->activeTab() : 1;
    return {llr(tab == 3 ? "ZDZT14" : "ZDZT13"), llr(a.deleted() ? "ZDZT15" : "ZDZT16"),
            llr(dbe::SETDELETED() ? "ZDZT17" : "ZDZT18")};
}

void PFH_DKMnu(Postfach* d, int na, Point, XbpBrowse* b) {
    const std::array<std::string, 3> cap = menuCaptions(d, na);
    // Read once, so that the third item does what its caption said even if the setting changes
    // while the menu is open.
    const bool delOn = dbe::SETDELETED();
    auto* m = new XbpMenu(b);
    m->create();
    m->addItem(cap[0], [d, b, na](int, const Value&, XbpWindow*) { NA_archiviere(d, b, na); });
    // The state the caption was chosen by goes along to NA_delete, which does nothing if the row
    // has changed since.
    const bool shownDeleted = dbe::workspace().area(na).deleted();
    m->addItem(cap[1], [d, b, na, shownDeleted](int, const Value&, XbpWindow*) {
        NA_delete(d, b, na, shownDeleted);
        WfXbPosKor(b, true);
    });
    m->addItem(cap[2], [b, delOn](int, const Value&, XbpWindow*) {
        dbe::SETDELETED(!delOn);
        // Receives the new setting: once deleted rows are hidden, the cursor must leave such a row
        // before the browse is placed again.
        ChkGelDS(!delOn);
        XbPosKor(b, true);
    });
    // The chosen item runs here: the menu is gone before its queued event
    // would be taken.
    MenuBlock chosen;
    int index = 0;
    // exec waits until the menu closes and gives null when nothing was picked; chosen then stays
    // empty and no action runs.
    if (QMenu* q = m->qMenu())
        if (QAction* a = q->exec(QCursor::pos()))
            for (int i = 1; i <= m->numItems(); ++i)
                if (m->action(i) == a) {
                    // The block is copied out because the menu and its items are deleted before it
                    // runs.
                    chosen = m->getItem(i)->block;
                    index = i;
                }
    m->destroy();
    delete m;
    if (chosen) chosen(index, {}, nullptr);
}

}  // namespace pyx::workflow

/*
 * Builds, shows and closes list windows: a browse over a database work area with a toolbar, an
 * employee line and a date search. Place and column widths come from public settings at the
 * opening and go back there in endListWindow. An employee window is built by
 * createEmployeeListWin, then gets its list and toolbar, then the date search, which needs both,
 * and is shown last by showEmployeeListWin; the steps pass their parts on through the members of
 * EmployeeListWin. The selected work area is shared state, so callbacks that run a caller's
 * function select their own area and put the previous one back.
 */
#include "ui/listwin.h"

#include <algorithm>

#include "common/texts.h"
#include "dialogs/browsecols.h"
#include "dialogs/dlgkeys.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/gui/handles.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/runtime.h"
#include "ui/datesle.h"
#include "ui/placement.h"
#include "ui/toolbar.h"
#include "ui/vykbrowse.h"

namespace pyx {

using namespace gui;

SavedPlace savedPlace(XbpWindow* w, XbpWindow* over, const char* posName, const char* sizeName, Size first,
                      Size fallback) {
    // The position setting alone decides whether this is a first opening: without a pair in it, a
    // size already kept is overwritten too.
    if (!pairGiven(xb::publicValue(posName))) {
        const Point c = ZENTRPOS(w, over ? over : AppDesktop());
        xb::setPublic(posName, pairOf(c.x, c.y));
        xb::setPublic(sizeName, pairOf(first.w, first.h));
    }
    const xb::Value gr = xb::publicValue(sizeName);
    const Size size = pairGiven(gr) ? Size{int((*gr.arr())[0].num()), int((*gr.arr())[1].num())} : fallback;
    // The block above has put a pair here if there was none, so the position is read without a
    // further check, unlike the size.
    const xb::Value posV = xb::publicValue(posName);
    Point at{int((*posV.arr())[0].num()), int((*posV.arr())[1].num())};
    // Corrects only the local copy; the setting keeps the old position until keepPlace writes the
    // window's real one.
    WINPOSKORR(at, size);
    return {at, size};
}

void keepPlace(XbpWindow* w, const char* posName, const char* sizeName) {
    const Point p = w->currentPos();
    const Size s = w->currentSize();
    xb::setPublic(posName, pairOf(p.x, p.y));
    xb::setPublic(sizeName, pairOf(s.w, s.h));
}

void keepColumnWidths(XbpBrowse* b, const char* name) { xb::setPublic(name, columnWidths(b)); }

xb::Value columnWidths(XbpBrowse* b) {
    xb::Array widths;
    if (b)
        for (int x : BroGetColWidth(b)) widths.push_back(xb::Value(double(x)));
    return xb::Value::array(std::move(widths));
}

std::vector<int> keptColumnWidths(const char* name, std::initializer_list<int> defaults) {
    std::vector<int> w;
    const xb::Value v = xb::publicValue(name);
    if (v.isArray())
        for (const xb::Value& e : *v.arr()) w.push_back(e.isNum() ? int(e.num()) : 0);
    // Defaults fill only the places past the kept ones: a setting of {50, "x"} with defaults {40,
    // 60, 80} gives {50, 0, 80}. A setting longer than the defaults keeps its extra widths.
    for (size_t i = w.size(); i < defaults.size(); ++i) w.push_back(defaults.begin()[i]);
    return w;
}

void endListWindow(XbpDialog* w, XbpBrowse* b, const ListSettings& kept, const std::function<void()>& closeTables,
                   XbpWindow* oFocAlt, int nAktBer) {
    // Place and widths are read from the live window and browse, so both must be kept before
    // DlgEnde ends the window.
    keepPlace(w, kept.pos, kept.size);
    keepColumnWidths(b, kept.widths);
    closeTables();
    DlgEnde(w, oFocAlt, nAktBer);
}

std::string textFieldOf(int area, const char* name) {
    dbe::WorkArea* a = area > 0 ? dbe::workspace().findArea(area) : nullptr;
    if (!a || !a->used() || a->eof()) return {};
    const xb::Value v = a->get(name);
    return v.isText() ? v.str() : std::string();
}

VykXbpStatic* makeUserLine(XbpDialog* w) {
    auto* s = new VykXbpStatic(w->drawingArea(), nullptr, std::nullopt, Size{400, 28},
                               {{XBP_PP_FGCLR, xb::Value(GRA_CLR_BLUE)},
                                {XBP_PP_COMPOUNDNAME, xb::Value("12.Arial CE")},
                                {XBP_PP_BGCLR, xb::Value(XBPSYSCLR_TRANSPARENT)}});
    s->leftOffset = 8;
    s->topOffset = 32;
    s->leftBound = true;
    s->topBound = true;
    s->options = XBPSTATIC_TEXT_VCENTER;
    s->create();
    return s;
}

VykXbpStatic* makeStatusLine(XbpDialog* w, int left, const std::string& caption) {
    auto* s = new VykXbpStatic(w->drawingArea(), nullptr, Point{left, 0}, Size{222, 22});
    s->leftBound = true;
    s->bottomBound = true;
    s->rightBound = true;
    s->topBound = false;
    s->leftOffset = left;
    s->rightOffset = 0;
    s->bottomOffset = 0;
    s->options = XBPSTATIC_TEXT_VCENTER;
    s->caption = xb::Value(caption);
    s->create();
    return s;
}

namespace {

// Runs f with the area selected, the selection restored after.
template <class F>
auto inArea(int area, F f) {
    // The result is held in v while the old area is selected again, so f must return something;
    // callers with nothing to return give 0.
    const int prev = dbe::SELECT();
    dbe::DBSELECTAREA(area);
    auto v = f();
    dbe::DBSELECTAREA(prev);
    return v;
}

}  // namespace

VykXbpBrowse* makeListBrowse(XbpDialog* w, const int& area, std::function<void()> goTop,
                             std::function<void()> goBottom) {
    // The callbacks keep the address of the caller's variable, not its number, so they follow a
    // later change of the area.
    const int* a = &area;
    auto* b = new VykXbpBrowse(w->drawingArea(), w);
    b->leftOffset = 0;
    b->rightOffset = 0;
    // The employee line starts at 32 and is 28 high, so it ends at 60 and leaves a gap of 2; the
    // 22 at the bottom is the height of the status line.
    b->topOffset = 62;
    b->bottomOffset = 22;
    b->tabStop = true;
    b->cursorMode = XBPBRW_CURSOR_ROW;
    b->useWorkArea(area);
    b->goTopBlock = [a, goTop](XbpBrowse*) { inArea(*a, [&] { goTop(); return 0; }); };
    b->goBottomBlock = [a, goBottom](XbpBrowse*) { inArea(*a, [&] { goBottom(); return 0; }); };
    b->phyPosBlock = [a](XbpBrowse*) { return double(dbe::workspace().area(*a).recNo()); };
    b->firstPosBlock = 1;
    // A fixed number, taken when the browse is built. An empty table counts as 1, so the last
    // position is never below the first.
    b->lastPosBlock = double(std::max<int64_t>(1, dbe::workspace().area(area).lastRec()));
    return b;
}

std::function<xb::Value()> areaColumn(const int& area, std::function<xb::Value()> f) {
    const int* a = &area;
    return [a, f]() -> xb::Value {
        // The end is tested before f runs, so f can read fields without a test of its own. The
        // empty value is a string whatever type the column has.
        if (dbe::workspace().area(*a).eof()) return xb::Value(std::string());
        return inArea(*a, f);
    };
}

std::string toolTip(const char* key, const char* keyName) {
    return llr(key) + (keyName ? " " + llr(keyName) : std::string());
}

Callback toolAction(std::function<void()> f) {
    return [f](const xb::Value&, const xb::Value&, XbpWindow*) { f(); };
}

ToolbarElements joined(std::initializer_list<ToolbarElements> parts) {
    ToolbarElements all;
    for (const ToolbarElements& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

ToolbarElements cursorButtons(const char* first, const char* previous, const char* next, const char* last,
                              std::function<void(void (XbpBrowse::*)())> step) {
    auto button = [&step](int image, const char* key, void (XbpBrowse::*move)()) {
        // The action holds its own copy of step, because the reference in button ends with this
        // call. Each button takes three images in a row, 383 to 385 for the first, so the next
        // starts at 386.
        return ToolbarElement{{image, image + 1, image + 2, 0}, toolTip(key, nullptr),
                              toolAction([step, move] { step(move); })};
    };
    return {button(383, first, &XbpBrowse::goTop), button(386, previous, &XbpBrowse::up),
            button(389, next, &XbpBrowse::down), button(392, last, &XbpBrowse::goBottom)};
}

DTpSLE* makeDateSearch(VYKsymbolleiste* bar, int bufferLength, xb::Date shown, std::function<void(xb::Date)> search,
                       XbpWindow* browse) {
    // The field is placed from the toolbar's strip and its next free position, so the toolbar must
    // be created first.
    auto* d = new DTpSLE(bar->Leiste, nullptr, Point{bar->nNextPosX + 5, 5}, Size{80, 22});
    d->bufferLength = bufferLength;
    d->tabStop = true;
    d->lNoInvalidMsg = true;
    d->toolTipText = llr("DATUMSUCH") + " " + llr("IC_STRF");
    d->setInputFocus = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        // Positions count from 1 and the end lies one past the last character: a text of ten
        // characters is marked from 1 to 11.
        d->setMarked(1, int(d->getData().str().size()) + 1);
    };
    d->bValid = [search, browse](xb::Date day, bool, bool) {
        // An empty date is accepted without a search and leaves the focus alone, so the user can
        // pass through the empty field.
        if (day.empty()) return true;
        search(day);
        if (browse) SetAppFocus(browse);
        return true;
    };
    d->create();
    if (d->Button && d->Button->widget()) d->Button->setCaption(xb::Value(74));
    d->setData(xb::Value(xb::dtoc(shown)));
    return d;
}

void browseStep(XbpBrowse* b, void (XbpBrowse::*move)()) {
    if (!b) return;
    (b->*move)();
    // The move is brought to its end before the rows are refreshed; the focus goes to the browse
    // last.
    b->forceStable();
    b->refreshAll();
    SetAppFocus(b);
}

void firstShow(XbpDialog* w) {
    const Size now = w->currentSize();
    // Two real size changes that cancel out, for example 600 x 400 to 601 x 401 and back. The
    // resize callback is then called directly to place the parts before the window appears, so it
    // must be set by now.
    w->setSize({now.w + 1, now.h + 1});
    w->setSize(now);
    w->resize({}, {}, w);
    w->show();
}

void createEmployeeListWin(EmployeeListWin* w, XbpWindow* main, const EmployeeListFrame& f) {
    const int* area = f.area;
    w->Datum = xb::clock().today();
    w->setTitle(f.title);
    w->taskList = true;
    if (auto* m = dynamic_cast<XbpDialog*>(main)) w->icon = m->icon;
    w->moveWithOwner = false;
    w->setDisplayFocus = [w, area](const xb::Value&, const xb::Value&, XbpWindow*) {
        // The callback can still come after the window has closed or while it has no area; the
        // selection is then left as it is.
        if (!w->closed && *area > 0) dbe::DBSELECTAREA(*area);
    };
    // The functions are copied out of the frame, which need not outlive this call. The area
    // pointer must, as it is read at each focus change.
    w->keyboard = [key = f.key](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
        if (mp1.isNum()) key(int(mp1.num()));
    };
    w->close = [close = f.close](const xb::Value&, const xb::Value&, XbpWindow*) { close(); };

    const SavedPlace place = savedPlace(w, main, f.kept.pos, f.kept.size, Size{600, 400}, Size{600, 400});
    w->create(nullptr, nullptr, place.pos, place.size, {}, false);
    // The line is made on the window's drawing area, so it comes after create.
    w->oUsr = makeUserLine(w);
}

VykXbpBrowse* makeEmployeeList(EmployeeListWin* w, const int& area, std::function<void()> goTop,
                               std::function<void()> goBottom, std::function<void(int)> key,
                               std::function<void()> select) {
    VykXbpBrowse* b = makeListBrowse(w, area, std::move(goTop), std::move(goBottom));
    w->oBrowse = b;
    b->tabWalksCells = false;  // Tab goes on to the date search
    b->keyboard = [key](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
        if (mp1.isNum()) key(int(mp1.num()));
    };
    b->itemSelected = [select](const xb::Value&, const xb::Value&, XbpWindow*) { select(); };
    return b;
}

VYKsymbolleiste* makeEmployeeToolbar(EmployeeListWin* w, const ToolbarElements& el,
                                     std::initializer_list<std::pair<int, bool>> enabled) {
    w->oSymbLei = new VYKsymbolleiste(w, {}, el, 32, 24);
    w->oSymbLei->create();
    // Ids paired with true are left as the toolbar made them; nothing is enabled here.
    for (auto [id, on] : enabled)
        if (!on) w->oSymbLei->disable(id);
    return w->oSymbLei;
}

DTpSLE* makeEmployeeDateSearch(EmployeeListWin* w, int bufferLength, std::function<void()> search) {
    // The browse pointer is passed as it stands now: if the list is made later, the focus does not
    // move to it after a search.
    w->oDatSle = makeDateSearch(
        w->oSymbLei, bufferLength, w->Datum,
        [w, search](xb::Date day) {
            // The date is stored first because search takes no argument and has to find it in the
            // window.
            w->Datum = day;
            search();
        },
        w->oBrowse);
    return w->oDatSle;
}

bool employeeListKey(EmployeeListWin* w, int nKey, int newId, int changeId) {
    switch (nKey) {
    case xbeK_CTRL_F:
        // Without a date field the key still counts as handled.
        if (w->oDatSle) SetAppFocus(w->oDatSle);
        return true;
    // New record and change of employee go through the toolbar by id, so the toolbar must exist
    // before keys arrive.
    case xbeK_CTRL_O: w->oSymbLei->Activate(changeId); return true;
    case xbeK_INS:
    case xbeK_CTRL_N: w->oSymbLei->Activate(newId); return true;
    // Posted rather than called, so the close callback runs from the event queue and not inside
    // this key handler.
    case xbeK_ESC: PostAppEvent(xbeP_Close, {}, {}, w); return true;
    default: return false;
    }
}

void showEmployeeListWin(EmployeeListWin* w) {
    w->cargo = windowValue(w->oSymbLei);
    // The addresses of the four members are kept, so a part still null is skipped and one set
    // later is sized from then on. This must come before firstShow, which calls the resize
    // callback.
    resizeParts(w, w->oSymbLei, w->oUsr, w->oBrowse, w->oStatus);
    firstShow(w);
}

}  // namespace pyx

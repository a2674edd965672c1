/*
 * Supplies the common behaviour of report windows: layout creation, fixed size, remembered
 * position, toolbar, date field, keys and closing. Handlers share one ReportWindowState, captured
 * by reference, so it must live as long as the window and its toolbar can call them. Keys and
 * toolbar clicks end in the same toolbar actions, while a typed date reaches the window through
 * the callback given to makeDateField. Closing stores the position that rememberedPlace reads at
 * the next opening.
 */
#include "reports/reportwin.h"

#include "app/appsys.h"
#include "bookings/bookhelpers.h"
#include "common/texts.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/msgbox.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "records/pack.h"
#include "system/dateinput.h"
#include "tables/globals.h"
#include "ui/placement.h"
#include "users/lookups.h"
#include "users/usersearch.h"

namespace pyx::reports {

using namespace pyx::gui;

namespace {

}  // namespace

namespace {
PresParams withLayoutFont(PresParams p) {
    p.emplace_back(XBP_PP_COMPOUNDNAME, xb::Value("8.MS Sans Serif"));
    return p;
}
}  // namespace

ReportLayout::ReportLayout(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                           PresParams p, std::optional<bool> visible, Point ownPos, Size ownSize,
                           const std::string& title)
    : XbpDialog(parent ? parent : AppDesktop(), owner, pos ? pos : std::optional<Point>(ownPos),
                size ? size : std::optional<Size>(ownSize), withLayoutFont(std::move(p)),
                visible ? visible : std::optional<bool>(false)) {
    taskList = true;
    setTitle(title);
}

// The dialog is created first because the member statics are its children and need an existing
// parent.
ReportLayout& ReportLayout::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                   std::optional<Size> size, std::optional<PresParams> p, std::optional<bool> visible) {
    XbpDialog::create(parent, owner, pos, size, p, visible);
    createMembers();
    return *this;
}

void caption(NamedStatics* d, std::string_view name, const std::string& text) {
    if (XbpStatic* s = d->member(name)) s->setCaption(text);
}

// Setting the maximum and minimum to the same size is what stops the user from resizing the
// window.
Size freezeReportSize(XbpDialog* d) {
    const Size s = WINSIZEKORR(d, 30);
    d->setSize(s);
    d->setMaxSize(s);
    d->setMinSize(s);
    return s;
}

void dressReportWindow(XbpDialog* d, XbpWindow* main, const std::string& title) {
    d->setFontCompoundName("8.Arial CE");
    d->setTitle(title);
    d->taskList = true;
    if (auto* m = dynamic_cast<XbpDialog*>(main)) d->icon = m->icon;
    d->minButton = false;
    d->maxButton = false;
}

// A stored value counts only if pairGiven accepts it as a pair. Otherwise the centred place is
// stored at once as {x, y}, the same form the close handler writes.
Point rememberedPlace(const char* var, XbpDialog* d, XbpWindow* over) {
    xb::Value pos;
    xb::getPublic(var, pos);
    if (!pairGiven(pos)) {
        const Point c = over ? ZENTRPOS(d, over) : ZENTRPOS(d, AppDesktop());
        pos = xb::Value::array({xb::Value(double(c.x)), xb::Value(double(c.y))});
        xb::setPublic(var, pos);
    }
    return Point{int((*pos.arr())[0].num()), int((*pos.arr())[1].num())};
}

// Wraps each plain action in the three-argument form a toolbar expects. The second print button
// appears only if printAll is set, so the other actions must not rely on an element's position in
// the list.
ToolbarElements reportToolbarElements(ReportWindowState& s, XbpDialog* d, const ReportToolbar& t) {
    auto tip = [](const char* k, const char* key) { return key ? llr(k) + " " + llr(key) : llr(k); };
    auto act = [](std::function<void()> f) {
        return [f](const xb::Value&, const xb::Value&, XbpWindow*) { f(); };
    };
    ToolbarElements el = {
        ToolbarElement{{WOB_USER, 351, 352, 0}, tip(t.userTip, "IC_STRO"), act(t.user)},
        ToolbarElement::separator(),
        ToolbarElement{{WOB_FIRST, 354, 355, 0}, tip(t.firstTip, "IC_STRLIN"), act(t.first)},
        ToolbarElement{{WOB_PREV, 357, 358, 0}, tip(t.prevTip, "IC_LINKS"), act(t.prev)},
        ToolbarElement{{WOB_NEXT, 360, 361, 0}, tip(t.nextTip, "IC_RECHTS"), act(t.next)},
        ToolbarElement{{WOB_TODAY, 363, 364, 0}, tip(t.todayTip, "IC_STRRECH"), act(t.today)},
        ToolbarElement::separator(),
        ToolbarElement{{WOB_PRINT, 366, 367, 0}, tip("IC_DRUCKEN_TN", "IC_STRP"), act(t.print)},
    };
    if (t.printAll) el.push_back(ToolbarElement{{368, 369, 370, 0}, tip(t.printAllTip, nullptr), act(t.printAll)});
    el.push_back(ToolbarElement::separator());
    // Toggles the focus between date field and window. s.oDatSLE is read at the click, not now, so
    // the field may be made after these elements.
    el.push_back(ToolbarElement{{WOB_FIND, 412, 413, 0}, tip(t.findTip, "IC_STRF"), act([&s, d] {
                                    if (SetAppFocus() == s.oDatSLE) SetAppFocus(d);
                                    else SetAppFocus(s.oDatSLE);
                                })});
    return el;
}

// Acceptance runs through the loss of focus: Enter or Tab moves the focus to the window, which
// fires killInputFocus, and that hands the date to onDate. Leaving the field by mouse takes the
// same path.
XbpSLE* makeDateField(VYKsymbolleiste* bar, std::function<void(xb::Date)> onDate) {
    auto* f = new XbpSLE(bar->Leiste, nullptr, Point{bar->nNextPosX + 5, 3}, Size{80, 22},
                         PresParams{{XBP_PP_BGCLR, xb::Value(XBPSYSCLR_ENTRYFIELD)}});
    f->bufferLength = 20;
    f->clipSiblings = true;
    f->tabStop = true;
    f->setInputFocus = [f](const xb::Value&, const xb::Value&, XbpWindow*) {
        // The end mark lies one past the last character: a text of 10 characters is marked from 1
        // to 11.
        f->setMarked(1, int(f->getData().str().size()) + 1);
    };
    // Enter and Tab take the typed date: the field is left for its window
    // (in the week and month windows it is the only control that takes the
    // focus, so Tab alone would keep it there).
    f->keyboard = [f](const xb::Value& key, const xb::Value&, XbpWindow*) {
        if (!key.isNum() || (int(key.num()) != xbeK_ENTER && int(key.num()) != xbeK_TAB)) return;
        if (SetAppFocus() != f) return;
        if (XbpWindow* win = parentDialog(f)) SetAppFocus(win);
    };
    f->killInputFocus = [f, onDate](const xb::Value&, const xb::Value&, XbpWindow*) {
        // Only a typed date is taken: the focus also leaves when the fill's
        // own notice opens, and refilling then would show the notice again.
        if (!f->changed) return;
        // The check runs before the text is read. The date object c_oDt converts it if there is
        // one, else ctod; an empty date is dropped without calling onDate.
        zDatum(f, xb::Value(true));
        const std::string t = f->getData().str();
        const xb::Date typed = c_oDt ? c_oDt->c2d(t) : xb::ctod(t);
        if (!typed.empty()) onDate(typed);
    };
    f->create();
    return f;
}

// Keys go through Activate, so they run the same actions as the buttons. Ctrl+Right means today,
// not a last period. Esc only posts the close event, leaving the work to the window's close
// handler.
void reportWindowKey(VYKsymbolleiste* toolbar, XbpWindow* win, int key) {
    switch (key) {
    case xbeK_LEFT: toolbar->Activate(WOB_PREV); break;
    case xbeK_RIGHT: toolbar->Activate(WOB_NEXT); break;
    case keyCtrl(VK_LEFT): toolbar->Activate(WOB_FIRST); break;
    case keyCtrl(VK_RIGHT): toolbar->Activate(WOB_TODAY); break;
    case xbeK_CTRL_F: toolbar->Activate(WOB_FIND); break;
    case xbeK_CTRL_O: toolbar->Activate(WOB_USER); break;
    case xbeK_CTRL_P: toolbar->Activate(WOB_PRINT); break;
    case xbeK_ESC: PostAppEvent(xbeP_Close, {}, {}, win); break;
    default: break;
    }
}

void installReportHandlers(XbpDialog* d, ReportWindowState& s, const char* posVar, std::function<void(int)> onKey) {
    d->keyboard = [onKey](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
        if (mp1.isNum()) onKey(int(mp1.num()));
    };
    // The position is read while the window still exists, and the areas are copied before DlgEnde,
    // so the tables can be closed afterwards without touching s again. posVar is kept as a bare
    // pointer and must stay valid, as a string literal does.
    d->close = [d, &s, posVar](const xb::Value&, const xb::Value&, XbpWindow*) {
        const Point p = d->currentPos();
        xb::setPublic(posVar, xb::Value::array({xb::Value(double(p.x)), xb::Value(double(p.y))}));
        const ReportAreas a = s.areas;
        DlgEnde(d, s.oFocAlt);
        WoBe_close(a);
    };
}

void installReportResize(XbpDialog* d, ReportWindowState& s) {
    d->resize = [&s](const xb::Value&, const xb::Value&, XbpWindow*) {
        // The toolbar pointer is null until the toolbar is made, and a resize may come before
        // that.
        if (s.toolbar) s.toolbar->size();
    };
}

// A search result of 0 or less leaves the window unchanged. Otherwise the code and name are taken
// from the record on which the search left the user table, and cUKz is set before refill runs.
void chooseReportEmployee(XbpDialog* d, NamedStatics* n, ReportWindowState& s, const std::function<void()>& refill) {
    std::string crit, text;
    if (users::MitarbSuchen(d, xb::Value(llr("IC_MAAUSWAHL")), crit, text, s.areas.UD) <= 0) return;
    s.cUKz = UCod(dbe::workspace().area(s.areas.UD).get("B").num());
    caption(n, "Mitarbeiter", users::UsrName(s.areas.UD, 2, true));
    refill();
}

void reportNotice(XbpDialog* d, const char* titleKey, const std::string& text) { OK(llr(titleKey), text, {}, d); }

}  // namespace pyx::reports

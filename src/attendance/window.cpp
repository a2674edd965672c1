/*
 * Runs the modeless attendance window: it lays out the browse, toolbar, search field and status
 * strip, and answers keys, filters, refreshes and printing. AnweLi fills aAnweLi first and then
 * builds the parts on top of it. The browse reads its own cargo, a pair of row number and rows, so
 * new or narrowed rows become visible through showRows. The refresh worker only posts kRefreshKey;
 * Anl_TA passes it to AnwChk, which rebuilds the rows on the GUI thread. On closing, the worker is
 * stopped before the window is destroyed, because its instruction holds a bare pointer to the
 * window.
 */
#include "attendance/window.h"

#include <algorithm>

#include "app/appsys.h"
#include "app/helpcalls.h"
#include "attendance/restrict.h"
#include "attendance/rows.h"
#include "common/texts.h"
#include "dialogs/browsecols.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/gui/app.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "print/genericprint.h"
#include "records/names.h"
#include "system/winsvc.h"
#include "tables/globals.h"
#include "ui/listwin.h"
#include "ui/placement.h"
#include "ui/shown.h"

namespace pyx::attendance {

using namespace pyx::gui;
using xb::Value;

namespace {

constexpr int kTint = 0xF6F9FE;  // RGB 246, 249, 254
constexpr int kLogo = 67;
// Counted up from F1, so this relies on the function keys having consecutive codes.
constexpr int kF2 = xbeK_F1 + 1, kF3 = xbeK_F1 + 2, kF8 = xbeK_F1 + 7;

// Set at the end of AnweLi; closeWindow and the destructor both give it up, so lastWindow does not
// hand out a window that is going away.
Shown<AnwListe> gLast;

// A value that is no array counts as zero rows, so loops over it simply do not run.
int rowCount(const Value& rows) { return rows.isArray() ? int(rows.arr()->size()) : 0; }

// n is 1-based. A number outside the list or an element that is no text gives "", which is why
// cells over an empty list draw blank.
std::string rowAt(const Value& rows, int n) {
    if (n < 1 || n > rowCount(rows)) return {};
    const Value& v = (*rows.arr())[size_t(n - 1)];
    return v.isText() ? v.str() : std::string();
}

// Works byte by byte. The cast matters: toupper is undefined for negative values, and a signed
// char above 127 would be one.
std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Returns a reference so that showRows can replace the rows in place. The cargo is indexed
// unchecked: makeBrowse must have set it.
Value& cargoRows(XbpBrowse* b) { return (*b->cargo.arr())[1]; }

// Stores n as given; the callers keep it within the rows.
void setCurrentRow(XbpBrowse* b, int n) { (*b->cargo.arr())[0] = Value(n); }

Callback action(std::function<void()> f) {
    return [f = std::move(f)](const Value&, const Value&, XbpWindow*) { f(); };
}

// Rebuilds the map from user id to subject number. With numbers, entry i belongs to row i; without
// them, or past their end, lastSubjectOf looks the row up by its text. The filters do not call
// this, so the map still knows employees they have removed from the list. If an id occurs twice,
// the later row wins.
void keepSubjects(AnwListe* d, const Value& rows, const std::vector<double>* numbers) {
    d->subjects.clear();
    for (int i = 1; i <= rowCount(rows); ++i) {
        const std::string r = rowAt(rows, i);
        const double nr = numbers && size_t(i) <= numbers->size() ? (*numbers)[size_t(i - 1)] : lastSubjectOf(r);
        // The key is the id column exactly as rowPart cuts it, so a lookup has to cut the id the
        // same way.
        d->subjects[rowPart(r, 1, 4)] = nr;
    }
}

// Set as the resize callback before create, so it can run while the parts are still null; hence
// the test on each one. The focus ends on the browse.
void layoutParts(AnwListe* d) {
    if (d->oBrowse) d->oBrowse->size();
    if (d->toolbar) d->toolbar->size();
    if (d->AnwText) d->AnwText->size();
    if (d->oLogo) d->oLogo->size();
    if (d->oBrowse) SetAppFocus(d->oBrowse);
}

// Position, size and column widths go into publics that AnweLi and makeBrowse read at the next
// opening. They have to be taken while the window and its browse still exist, so before destroy.
void closeWindow(AnwListe* d) {
    const Point p = d->currentPos();
    const Size s = d->currentSize();
    xb::putPublic("u_AnL_Pos", pairOf(p.x, p.y));
    xb::putPublic("u_AnL_Gr", pairOf(s.w, s.h));
    xb::putPublic("u_AnL_SpBr", columnWidths(d->oBrowse));
    // The worker goes first: nothing may post to a window being destroyed.
    if (d->oThAA) {
        // The interval goes to 0 first so that no further run is due, then the thread is told to
        // end, and synchronize waits for it.
        d->oThAA->setInterval(0);
        d->oThAA->terminate();
        d->oThAA->synchronize();
    }
    gLast.clearIf(d);
    d->destroy();
    // This runs inside the window's own close callback, which is a member of d. Deleting d here
    // would destroy the callback while it executes, so the deletion is posted for later.
    postToGuiThread([d] { delete d; });
}

ToolbarElements toolbarElements(AnwListe* d) {
    // Wraps a browse movement for a button: forceStable finishes the drawing at the new row, and
    // the focus returns from the button to the browse so the arrow keys keep working.
    auto move = [d](auto fn) {
        return action([d, fn] {
            if (!d->oBrowse) return;
            fn(d->oBrowse);
            d->oBrowse->forceStable();
            SetAppFocus(d->oBrowse);
        });
    };
    return {
        ToolbarElement{{kBtnFirst, 384, 385, 0}, llr("ALERSTMA"), move([](XbpBrowse* b) { b->goTop(); }), true},
        ToolbarElement{{kBtnPrev, 387, 388, 0}, llr("ALVORIMA"), move([](XbpBrowse* b) { b->up(); }), true},
        ToolbarElement{{kBtnNext, 390, 391, 0}, llr("ALNAECMA"), move([](XbpBrowse* b) { b->down(); }), true},
        ToolbarElement{{kBtnLast, 393, 394, 0}, llr("ALLETZMA"), move([](XbpBrowse* b) { b->goBottom(); }), true},
        ToolbarElement::separator(),
        ToolbarElement{{kBtnPrint, 366, 367, 0}, llr("IC_DRUCKEN_TN"), action([d] { ALiDrucken(d); }), true},
        ToolbarElement::separator(),
        ToolbarElement{{kBtnPresent, 416, 417, 414}, llr("ANNURANWMA") + " " + llr("IC_FZWEI"),
                       action([d] { AnwMitarb(d); }), true},
        ToolbarElement{{kBtnAbsent, 420, 421, 418}, llr("ANNURABWMA") + " " + llr("IC_FDREI"),
                       action([d] { AbwMitarb(d); }), true},
        ToolbarElement{{kBtnRestrict, 424, 425, 422}, llr("ANLIEINS_FT") + " " + llr("IC_FACHT"),
                       action([d] { Einschr(d, d->oBrowse); }), true},
        ToolbarElement::separator(),
        ToolbarElement{{kBtnRefresh, 427, 428, 0}, llr("ALAKTUAL"),
                       action([d] { d->lAANotw = SetAnwChk(d, d->lAANotw); }), true},
        ToolbarElement::separator(),
    };
}

// Expects aAnweLi to be filled. The navigation blocks and cells look into the cargo each time they
// run, so replacing the rows there is enough and no block has to be set again.
void makeBrowse(AnwListe* d) {
    auto* b = new VykXbpBrowse(d->drawingArea(), d, {}, {}, {}, false);
    d->oBrowse = b;
    // These margins leave room for the neighbours made in AnweLi: 22 matches the height of the
    // status text below, 28 the size handed to the toolbar above.
    b->bottomOffset = 22;
    b->topOffset = 28;
    b->tabStop = true;
    b->cursorMode = XBPBRW_CURSOR_ROW;
    // First the current row number, then the rows. It has to be in place before a block or cell
    // runs.
    b->cargo = Value::array({Value(1), d->aAnweLi});
    auto rows = [b] { return rowCount(cargoRows(b)); };
    b->skipBlock = [b](int64_t n, XbpBrowse*) { return ArSkipper(n, b); };
    b->goTopBlock = [b](XbpBrowse*) { setCurrentRow(b, 1); };
    // Never below 1, even for an empty list: row 1 of nothing reads as "" instead of row 0 being
    // addressed.
    b->goBottomBlock = [b, rows](XbpBrowse*) { setCurrentRow(b, std::max(1, rows())); };
    b->posBlock = [b](XbpBrowse*) { return double(currentRow(b)); };
    b->phyPosBlock = b->posBlock;
    // With 12 rows, position 40 becomes 12 and position 0 becomes 1; with no rows the result is 1.
    b->goPosBlock = [b, rows](double p, XbpBrowse*) { setCurrentRow(b, std::clamp(int(p), 1, std::max(1, rows()))); };
    b->firstPosBlock = 1;
    // A plain number, unlike the blocks above that count afresh, so showRows has to renew it
    // whenever the rows change.
    b->lastPosBlock = std::max(1, rows());
    // Returns a closure that cuts the text when it is evaluated. The browse moves the current row
    // while drawing, and each evaluation therefore yields the row being drawn.
    auto cell = [b](int pos, int len) {
        return [b, pos, len] { return Value(rowPart(rowAt(cargoRows(b), currentRow(b)), pos, len)); };
    };
    // Goes by the row number and not by the screen line, so the stripes travel with the rows when
    // the list scrolls.
    auto tint = [b] { return currentRow(b) % 2 == 0 ? kTint : -1; };
    struct Col {
        std::function<Value()> data;
        int width;
        std::string heading;
        bool picture;
    };
    // The ranges follow the layout in rows.h: 6 + 25 - 1 = 30, 36 + 375 - 1 = 410, 411 + 64 - 1 =
    // 474. The third column turns positions 32-34 into a bitmap number. AnL_Suchen maps the browse
    // column back to row positions, so a changed order here has to be followed there.
    const Col cols[] = {
        {cell(1, 4), 50, llr("ANLIKENN"), false},
        {cell(6, 25), 180, llr("STZMITARB_I"), false},
        {[b] { return Value(AnwStat(rowPart(rowAt(cargoRows(b), currentRow(b)), kStatusPos, 3))); }, 20, "", true},
        {cell(36, 375), 250, llr("Z4MN01"), false},
        {cell(kNotePos, 64), 250, llr("Z4MN02"), false},
    };
    for (const Col& c : cols) {
        XbpColumn* col = b->addColumn(c.data, c.width, c.heading);
        col->picture = c.picture;
        col->rowBackground = tint;
        col->setPresParam({{XBP_PP_COL_HA_HEIGHT, Value(20)}, {XBP_PP_COL_DA_ROWHEIGHT, Value(18)}});
    }
    b->keyboard = [d](const Value& mp1, const Value&, XbpWindow*) {
        if (!mp1.isNum()) return;
        // Esc goes on to the window and the toolkit hands Ctrl+N and Ctrl+F
        // to it: its own handler takes them once.
        const int key = int(mp1.num());
        if (key == xbeK_ESC || isForwardedKey(key)) return;
        Anl_TA(d, key);
    };
    b->create();
    std::vector<int> widths;
    // The widths closeWindow stored. When the public holds no array, the list handed on is empty.
    const Value spbr = xb::variableValue("u_AnL_SpBr");
    if (spbr.isArray())
        for (const Value& w : *spbr.arr())
            if (w.isNum()) widths.push_back(int(w.num()));
    BROSETCOLWIDTH(b, widths);
    b->show();
}

}  // namespace

// ---- Layout -------------------------------------------------------------------------------

layout::AnwListe::AnwListe(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                           PresParams pp, std::optional<bool> visible)
    : XbpDialog(parent ? parent : AppDesktop(), owner, pos ? pos : std::optional<Point>(Point{303, 44}),
                size ? size : std::optional<Size>(Size{465, 573}), std::move(pp), visible ? visible : false) {
    taskList = true;
    // Font and title are provisional; AnweLi sets its own before create.
    setFontCompoundName("8.Arial");
    setTitle("Neues Formular");
}

// Stops the worker here too, for a window that is deleted without passing through closeWindow.
// After closeWindow the same steps meet a worker that has already been stopped.
AnwListe::~AnwListe() {
    if (oThAA) {
        oThAA->setInterval(0);
        oThAA->terminate();
        oThAA->synchronize();
    }
    gLast.clearIf(this);
}

// Shows the window at once, before AnweLi has added the browse and the toolbar; callbacks that
// fire in between must cope with null parts.
AnwListe& AnwListe::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                           std::optional<PresParams> pp, std::optional<bool> visible) {
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    setMinSize({360, 240});
    show();
    return *this;
}

AnwListe* lastWindow() { return gLast.get(); }

// 0 means no browse or no usable cargo. A browse over an empty list still gives 1, so the result
// is no proof that a row exists.
int currentRow(const XbpBrowse* b) {
    if (!b || !b->cargo.isArray() || b->cargo.arr()->empty()) return 0;
    return int((*b->cargo.arr())[0].num());
}

std::string anwTitle(xb::Date day) {
    return llr("ANLIFT_I") + titleJoin() + vykDOW(day) + titleJoin() + xb::dtoc(day);
}

// The browse does not look at aAnweLi itself. Whoever changes the rows has to call this, which
// hands them over and adjusts the last position before redrawing.
void showRows(AnwListe* d) {
    if (!d->oBrowse) return;
    cargoRows(d->oBrowse) = d->aAnweLi;
    d->oBrowse->lastPosBlock = std::max(1, rowCount(d->aAnweLi));
    d->oBrowse->refreshAll();
}

// ---- Opening ------------------------------------------------------------------------------

AnwListe* AnweLi(const Value& rows, xb::Date day, const Value& nAASek, const Value& lRechtIgn) {
    auto th = std::make_shared<VykThread>();
    // Only a number above 0 switches the automatic refresh on. With nil or 0 the window opens with
    // it off and keeps 30 seconds for when the button turns it on.
    const bool automatic = nAASek.isNum() && nAASek.num() > 0;
    XbpWindow* owner = SetAppWindow();
    auto* d = new AnwListe(AppDesktop(), owner);
    d->oThAA = th;
    d->oOwner = owner;
    d->lAANotw = automatic;
    d->nAASek_ = automatic ? int(nAASek.num()) : 30;
    d->lRechtIgn_ = lRechtIgn;
    th->nWarteSek = 0;
    // Only the key: the rows are built when the window handles it.
    th->bAnweisung = [d](VykThread&) { PostAppEvent(xbeP_Keyboard, Value(kRefreshKey), {}, d); };

    d->setFontCompoundName("8.Arial CE");
    d->datum = day;
    d->setTitle(anwTitle(day));
    if (auto* o = dynamic_cast<XbpDialog*>(owner)) d->icon = o->icon;
    d->moveWithOwner = false;
    d->resize = [d](const Value&, const Value&, XbpWindow*) { layoutParts(d); };
    d->close = [d](const Value&, const Value&, XbpWindow*) { closeWindow(d); };
    d->keyboard = [d](const Value& mp1, const Value&, XbpWindow*) {
        if (mp1.isNum()) Anl_TA(d, int(mp1.num()));
    };

    // Nothing remembered yet: the window is centred on its owner, or on the desktop, and that
    // place is stored as if an earlier window had left it. Before create the size may still be 0,
    // hence the default of 465 by 573.
    if (!pairGiven(xb::variableValue("u_AnL_Pos"))) {
        Point c = owner ? ZENTRPOS(d, owner) : ZENTRPOS(d, AppDesktop());
        const Size s = d->currentSize().w > 0 ? d->currentSize() : Size{465, 573};
        xb::putPublic("u_AnL_Pos", pairOf(c.x, c.y));
        xb::putPublic("u_AnL_Gr", pairOf(s.w, s.h));
    }
    Value size = xb::variableValue("u_AnL_Gr");
    // Settled before the position, because WINPOSKORR needs the size to correct it.
    if (!pairGiven(size)) size = pairOf(465, 573);
    const Value pos = WINPOSKORR(xb::variableValue("u_AnL_Pos"), size);
    // Anything but an array becomes an empty one, because narrow, AnwChk and ALiDrucken
    // dereference arr() without asking.
    d->aAnweLi = rows.isArray() ? rows : Value::array();
    keepSubjects(d, d->aAnweLi, nullptr);
    d->create(nullptr, nullptr, Point{int((*pos.arr())[0].num()), int((*pos.arr())[1].num())},
              Size{int((*size.arr())[0].num()), int((*size.arr())[1].num())});

    // Only after aAnweLi is filled: the browse takes over the rows and computes its last position
    // from them.
    makeBrowse(d);

    d->AnwText = new VykXbpStatic(d->drawingArea(), nullptr, Point{8, 0}, Size{380, 22});
    d->AnwText->options = XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER;
    d->AnwText->leftOffset = 8;
    // Keeps the text clear of the logo, which is 60 wide and stands 1 from the right edge: 61 of
    // the 68 are taken.
    d->AnwText->rightOffset = 68;
    d->AnwText->rightBound = true;
    d->AnwText->bottomBound = true;
    d->AnwText->topBound = false;
    d->AnwText->caption = Value(llr("IC_ALLEMA"));
    d->AnwText->create();

    d->oLogo = new VykXbpStatic(d->drawingArea(), nullptr, Point{0, 1}, Size{60, 20});
    d->oLogo->type = XBPSTATIC_TYPE_BITMAP;
    d->oLogo->caption = Value(kLogo);
    d->oLogo->leftBound = false;
    d->oLogo->rightBound = true;
    d->oLogo->rightOffset = 1;
    d->oLogo->bottomBound = true;
    d->oLogo->bottomOffset = 1;
    d->oLogo->topBound = false;
    d->oLogo->create();

    d->toolbar = new VYKsymbolleiste(d, {}, toolbarElements(d), 28, 24,
                                     ToolbarLook(PresParams{{XBP_PP_BGCLR, Value(0)}}));
    d->toolbar->create();

    // Sits on the toolbar's own bar behind the last button, so the toolbar must have been created
    // for nNextPosX to be usable.
    auto* s = new XbpSLE(d->toolbar->Leiste, nullptr, Point{d->toolbar->nNextPosX, 3}, Size{100, 22},
                         PresParams{{XBP_PP_BGCLR, Value(-47)}});
    d->SleSuch = s;
    s->bufferLength = 20;
    s->clipSiblings = true;
    s->tabStop = true;
    s->cargo = Value(llr("IC_SUCHEN"));
    s->create();
    s->setData(Value(llr("IC_SUCHEN")));
    // The hint kept in the cargo is recognised by its beginning, since the buffer may hold more
    // after it, and is removed. Any other text stays and is marked whole, so typing replaces it.
    // The browse goes back to the first row.
    s->setInputFocus = [d, s](const Value&, const Value&, XbpWindow*) {
        const std::string hold = s->cargo.isText() ? s->cargo.str() : std::string();
        if (!hold.empty() && s->editBuffer().compare(0, hold.size(), hold) == 0) s->setData(Value(""));
        if (d->oBrowse) d->oBrowse->goTop();
        s->setMarked(1, int(s->editBuffer().size()) + 1);
    };
    // Reads aAnweLi at each key, so the search runs over the rows as narrowed or refreshed at that
    // moment.
    s->keyboard = [d, s](const Value& mp1, const Value&, XbpWindow*) {
        if (mp1.isNum()) AnL_Suchen(int(mp1.num()), s, d->oBrowse, d->aAnweLi);
    };

    app::setHelpTopic(d, "anwesenheitsliste.htm");

    // Comes after the parts are built: Anl_TA drops the refresh key while there is no toolbar, and
    // AnwChk writes to the status text. SetAnwChk is not used here because it would flip lAANotw,
    // which is already true.
    if (d->lAANotw) {
        d->toolbar->SetCaption(kBtnRefresh, {429, 430, 431, 0});
        ANL_CHANGEAA(*th, d->nAASek_, true);
    }
    gLast.set(d);
    SetAppFocus(d->oBrowse);
    return d;
}

// ---- Keys and search ------------------------------------------------------------------------

void Anl_TA(AnwListe* d, int nKeyCode) {
    // A key posted by the worker can arrive late, so the window is checked before use.
    if (!d || !isLive(d) || !d->toolbar) return;
    switch (nKeyCode) {
    // The filter keys go through the toolbar button, so key and click run the same action.
    case kF2: d->toolbar->Activate(kBtnPresent); break;
    case kF3: d->toolbar->Activate(kBtnAbsent); break;
    case kF8: d->toolbar->Activate(kBtnRestrict); break;
    case kRefreshKey:
        // The sound plays only when the rebuilt rows differ from those shown.
        if (AnwChk(d)) PLAYWAV(c_ExeP + "VYK1.wav");
        break;
    case xbeK_CTRL_F:
        if (d->SleSuch) SetAppFocus(d->SleSuch);
        break;
    case xbeK_ESC:
        // Esc leaves this window open and only gives the focus back to its owner.
        if (d->oOwner && isLive(d->oOwner)) SetAppFocus(d->oOwner);
        break;
    default: break;
    }
}

// Looks for the first row whose part under the browse's current column begins with the text,
// ignoring case: "12" finds id "1234" but not "0123". There is no wrap to the top, and without a
// match the current row stays. An empty text matches the first row tried.
void AnL_Suchen(int nKey, XbpSLE* oSLE, XbpBrowse* oBrowse, const Value& rows) {
    if (!oSLE || !oBrowse) return;
    const std::string text = upper(xb::alltrim(oSLE->editBuffer()));
    if (text.find('\'') != std::string::npos) {
        INFO(oBrowse, llr("ALNIERL"), llr("ALEINGFEHL"));
        oSLE->setData(Value(""));
        return;
    }
    // Any column not listed keeps 1 and -1, which is the whole row from the user id on. Column 4
    // needs only 33 of its 375 characters, because the search field holds at most 20.
    int pos = 1, len = -1;
    switch (oBrowse->colPos()) {
    case 1: pos = 1, len = 4; break;
    case 2: pos = 6, len = 25; break;
    case 3: pos = kStatusPos, len = 3; break;
    case 4: pos = 36, len = 33; break;
    default: break;
    }
    // Enter continues below the current row, from row 7 at row 8; any other key starts again at
    // row 1.
    const int from = nKey == xbeK_ENTER ? currentRow(oBrowse) + 1 : 1;
    for (int i = std::max(1, from); i <= rowCount(rows); ++i) {
        std::string part = rowPart(rowAt(rows, i), pos, len);
        part.resize(std::max(part.size(), text.size()), ' ');
        if (upper(part.substr(0, text.size())) == text) {
            showFound(
                oBrowse, [oBrowse, i] { return currentRow(oBrowse) == i; },
                [oBrowse, i] { setCurrentRow(oBrowse, i); }, i > currentRow(oBrowse));
            return;
        }
    }
}

// ---- Filters, refresh, print ------------------------------------------------------------------

namespace {

// Keeps the rows keep() accepts; when none would remain the box and the
// list as it was. True when it narrowed.
bool narrow(AnwListe* d, const std::function<bool(const std::string&)>& keep, const std::string& title,
            const std::string& empty) {
    // Narrows aAnweLi itself, so the removed rows are gone until AnwChk builds them again.
    const bool narrowed = narrowRows(*d->aAnweLi.arr(), keep);
    if (!narrowed) INFO(d, title, empty);
    showRows(d);
    return narrowed;
}

// Only "A" at position 32 counts as present. AbwMitarb negates this test, so a row with an empty
// status falls among the absent.
bool presentRow(const std::string& r) { return rowPart(r, kStatusPos, 1) == "A"; }

}  // namespace

// Caption and buttons change only after a successful narrowing. The buttons then stay off, since a
// second filter would work on what the first one left.
void AnwMitarb(AnwListe* d) {
    if (narrow(d, presentRow, llr("ALANWEINSCH"), llr("ANLIKANWFI_I"))) {
        d->AnwText->setCaption(llr("ANNURANWMA"));
        ANL1BTNS(d, false);
    }
}

void AbwMitarb(AnwListe* d) {
    if (narrow(d, [](const std::string& r) { return !presentRow(r); }, llr("ANABWEINSCH"), llr("ANLIKABWFI_I"))) {
        d->AnwText->setCaption(llr("ANNURABWMA"));
        ANL1BTNS(d, false);
    }
}

void ANL1BTNS(AnwListe* d, bool lOn) {
    if (!d || !d->toolbar) return;
    for (int id : {kBtnPresent, kBtnAbsent, kBtnRestrict}) lOn ? d->toolbar->enable(id) : d->toolbar->disable(id);
}

// Builds the rows for today and not for datum, so a window opened for another day moves to today
// at its first refresh. Returns whether the rows differ from those the browse showed, which may
// have been a narrowed list.
bool AnwChk(AnwListe* d) {
    ++d->refreshes;
    const Value old = d->oBrowse ? cargoRows(d->oBrowse) : d->aAnweLi;
    // Copied before the rebuild, because aAnweLi and the cargo both take the new rows before the
    // comparison.
    const xb::Array before = old.isArray() ? *old.arr() : xb::Array{};
    const xb::Date today = xb::clock().today();
    AttendanceRows built = anwRows(today, d->lRechtIgn_);
    d->aAnweLi = built.rows;
    keepSubjects(d, d->aAnweLi, &built.subjects);
    showRows(d);
    const xb::Array& now = *d->aAnweLi.arr();
    // Equal sizes are a precondition of the loop, which indexes before with the same i. If a
    // filter had left 20 of 35 rows, the rebuild gives 35: changed, so the buttons come back and
    // the caption says everyone again.
    bool changed = now.size() != before.size();
    for (size_t i = 0; !changed && i < now.size(); ++i)
        changed = !(now[i].isText() && before[i].isText() && now[i].str() == before[i].str());
    if (changed) {
        ANL1BTNS(d, true);
        d->AnwText->setCaption(llr("IC_ALLEMA"));
    }
    // Independent of changed: past midnight the title has to follow even if the rows are the same.
    if (d->datum != today) {
        d->datum = today;
        d->setTitle(anwTitle(today));
    }
    return changed;
}

// Takes the old state and returns the opposite without storing it; the refresh button's action
// writes the result to lAANotw.
bool SetAnwChk(AnwListe* d, bool lAANotw) {
    lAANotw = !lAANotw;
    if (lAANotw) {
        d->toolbar->SetCaption(kBtnRefresh, {429, 430, 431, 0});
        d->AnwText->setCaption(llr("ALWIRDALLE") + " " + xb::ltrim(xb::str(double(d->nAASek_), 10, 0)) + " " +
                               llr("ALSEKAKTUA"));
    } else {
        d->toolbar->SetCaption(kBtnRefresh, {426, 427, 428, 0});
        d->AnwText->setCaption("");
    }
    if (d->oThAA) ANL_CHANGEAA(*d->oThAA, d->nAASek_, lAANotw);
    return lAANotw;
}

// The interval is in hundredths of a second: 30 seconds become 3000. Switching off only clears it
// and does not wait for the thread.
void ANL_CHANGEAA(VykThread& th, int nSek, bool lOn) {
    if (lOn) {
        // A worker switched off a moment ago may still be ending its last
        // run: wait for it (bounded) before it gets an interval again.
        if (th.active()) th.synchronize();
        th.setInterval(nSek * 100);
        th.start();
    } else {
        th.setInterval(0);
    }
}

// Prints the rows as they stand in aAnweLi, so a narrowed list prints narrowed.
void ALiDrucken(AnwListe* d) {
    std::string text;
    for (const Value& r : *d->aAnweLi.arr()) text += (r.isText() ? r.str() : std::string()) + "\r\n";
    // AusgabeTxt exists as long as this scope, which therefore has to enclose the ZTXTAUSGABE
    // call.
    xb::PrivateScope scope;
    scope.declare("AusgabeTxt", Value(text));
    // Read once so that title and footer show the same time.
    const std::string time = xb::timeOfDay();
    TextPrintArgs a;
    a.oOwner = SetAppWindow();
    a.lVorschau = Value(true);
    a.cVorlage = "ALI.LST";
    a.lGestaltbar = true;
    a.cBerichtname = d->getTitle();
    a.cTitel = time;
    a.cUntertitel = c_ExeP + ";St14Anwe.bmp;St14Abwe.bmp;St14Gega.bmp;St14Unbk.bmp";
    a.cFusszeile = xb::alltrim(vUserID) + " " + xb::dtoc(xb::today()) + " " + time;
    a.acBtnTxt = Value::array({Value(llr("IC_VORSCHAU_TN")), Value(llr("IC_DRUCKEN_TN")), Value(llr("IC_GESTALTEN_TN")),
                               Value(llr("IC_ABBRUCH_TN"))});
    ZTXTAUSGABE(a);
    // The window may have been closed while the print dialog was up.
    if (isLive(d) && d->oBrowse) SetAppFocus(d->oBrowse);
}

}  // namespace pyx::attendance

/*
 * Lets someone put together a set of users from two list boxes and turns it into a filter
 * expression on ID. PickUser has USERLIRE read the user table, runs UsrPicklist modally, builds
 * the criterion with UPLMAKRO and looks up the first user chosen. The list texts themselves carry
 * the data: pickEntry writes the ID in brackets, UPLMAKRO and PickUser cut it out again, so the
 * three must change together. The window's place is kept between calls in the public variables
 * u_UPL_Pos and u_UPL_Gr.
 */
#include "users/picklist.h"

#include "app/otherdata.h"
#include "common/texts.h"
#include "dialogs/buttonkeys.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/listbox.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "system/errorlog.h"
#include "ui/modalloop.h"
#include "ui/placement.h"
#include "users/okkeys.h"
#include "users/selection.h"

namespace pyx::users {

using namespace gui;

namespace {

constexpr Size kClient{528, 383};

// The width repeats that of kClient, so the two must change together.
XbpStatic* line(XbpWindow* area, int y) {
    auto* s = new XbpStatic(area, nullptr, Point{0, y}, Size{528, 1},
                            PresParams{{XBP_PP_FGCLR, xb::Value(XBPSYSCLR_ACTIVETITLE)}});
    s->type = XBPSTATIC_TYPE_FGNDRECT;
    return s;
}

XbpStatic* title(XbpWindow* area, int x) {
    auto* s = new XbpStatic(area, nullptr, Point{x, 314}, Size{228, 22});
    s->options = XBPSTATIC_TEXT_VCENTER;
    return s;
}

XbpListBox* list(XbpWindow* area, int x) {
    auto* l = new XbpListBox(area, nullptr, Point{x, 62}, Size{228, 249});
    l->markMode = XBPLISTBOX_MM_MULTIPLE;
    l->tabStop = true;
    return l;
}

XbpPushButton* button(XbpWindow* area, Point pos, Size size, const char* caption, PresParams pp = {}) {
    auto* b = new XbpPushButton(area, nullptr, pos, size, std::move(pp));
    b->caption = xb::Value(caption);
    b->tabStop = true;
    return b;
}

// The callers index elements 0 and 1 unchecked, so a missing, non-array or too short variable is
// replaced by an array of two nils. It is declared public only if setting it fails.
xb::Value publicArray(const char* name) {
    xb::Value v;
    xb::getVariable(name, v);
    if (!v.isArray() || v.arr()->size() < 2) {
        v = xb::Value::array({xb::Value(), xb::Value()});
        if (!xb::setVariable(name, v)) xb::declarePublic(name, v);
    }
    return v;
}

}  // namespace

namespace layout {

UsrPicklist::UsrPicklist(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                         PresParams pp, std::optional<bool> visible)
    : XbpDialog(parent ? parent : AppDesktop(), owner, pos ? pos : std::optional<Point>(Point{354, 320}), size,
                [&] {
                    // Done inside the base class initialiser because the font has to be in the
                    // parameters before XbpDialog is constructed; a font passed by the caller is
                    // replaced.
                    ppSet(pp, XBP_PP_COMPOUNDNAME, xb::Value("8.Arial"));
                    return pp;
                }(),
                visible ? visible : std::optional<bool>(false)) {
    if (!size) clientSize = kClient;
    taskList = true;
    setTitle("UsrPicklist");
    XbpWindow* da = drawingArea();
    UnLinie = line(da, 46);
    ObLinie = line(da, 348);
    GewUsrTit = title(da, 12);
    GewUsrLB = list(da, 12);
    NGewUsrTit = title(da, 288);
    NGewUsrLB = list(da, 288);
    const PresParams big{{XBP_PP_COMPOUNDNAME, xb::Value("16.MS Sans Serif")}};
    // The lists cover x 12 to 240 and 288 to 516, so a button 24 wide at 252 sits in the gap with
    // 12 free on either side.
    BtnDazu = button(da, {252, 209}, {24, 24}, "<", big);
    BtnEntf = button(da, {252, 144}, {24, 24}, ">", big);
    BtnOK = button(da, {300, 14}, {100, 24}, "OK");
    BtnCancel = button(da, {414, 14}, {100, 24}, "Abbruch");
}

UsrPicklist& UsrPicklist::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                 std::optional<Size> size, std::optional<PresParams> pp,
                                 std::optional<bool> visible) {
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    for (XbpWindow* c : std::initializer_list<XbpWindow*>{UnLinie, ObLinie, GewUsrTit, GewUsrLB, NGewUsrTit,
                                                          NGewUsrLB, BtnDazu, BtnEntf, BtnOK, BtnCancel})
        c->create();
    // Nothing is chosen yet; PickUser enables OK when the chosen list starts filled or an entry is
    // moved into it.
    BtnOK->disable();
    return *this;
}

}  // namespace layout

UsrPicklist& UsrPicklist::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                 std::optional<Size> size, std::optional<PresParams> pp,
                                 std::optional<bool> visible) {
    layout::UsrPicklist::create(parent, owner, pos, size, pp, visible);
    // Maximum and minimum both take the current size, so the window cannot be resized.
    setMaxSize(currentSize());
    setMinSize(maxSize());
    xb::Value aPos = publicArray("u_UPL_Pos");
    xb::Value aSize = publicArray("u_UPL_Gr");
    auto& p = *aPos.arr();
    // Without a remembered position the window is centred on the desktop.
    if (p[0].empty()) {
        const Point c = ZENTRPOS(this, AppDesktop());
        p[0] = xb::Value(c.x);
        p[1] = xb::Value(c.y);
    }
    // The size is taken from the window, not from the remembered array, so an old value there
    // cannot change it; the array is refilled for WINPOSKORR.
    const Size s = currentSize();
    (*aSize.arr())[0] = xb::Value(s.w);
    (*aSize.arr())[1] = xb::Value(s.h);
    WINPOSKORR(aPos, aSize);
    // p refers to the array handed to WINPOSKORR, so a correction made in it takes effect here.
    // Only then is the window shown.
    setPosAndSize(Point{int(p[0].num()), int(p[1].num())}, s);
    show();
    return *this;
}

// Gives, say, "Kern Ida (K12 )": the names are trimmed but the ID keeps its padding, because the
// readers cut exactly four characters after the bracket.
std::string pickEntry(int nAreaUD) {
    dbe::WorkArea& w = dbe::workspace().area(nAreaUD);
    return xb::alltrim(w.get("NAME").str()) + " " + xb::alltrim(w.get("VORNAME").str()) + " (" +
           w.get("ID").str() + ")";
}

// Appends to both lists without clearing them. With a criterion the matching users go to aChosen,
// without one to aNotChosen; a user who fails the filter lands in neither.
void USERLIRE(int nAreaUD, const std::string& cSelKrit, std::vector<std::string>& aNotChosen,
              std::vector<std::string>& aChosen, bool lWithInactive, bool lIgnoreRights) {
    const int areaBefore = dbe::SELECT();
    const bool withCrit = !xb::alltrim(cSelKrit).empty();
    std::string filter;
    // E restricts the list to active users. The brackets hold the criterion together, so that an
    // .or. inside it cannot get round E.
    if (lWithInactive)
        filter = withCrit ? "(" + cSelKrit + ")" : ".T.";
    else
        filter = withCrit ? "E .and. (" + cSelKrit + ")" : "E";
    xb::ExprPtr expr;
    try {
        expr = xb::compile(filter);
    } catch (const xb::XbError& e) {
        // A damaged criterion offers the users as if there were none.
        LOG2DBF(xb::Value("USERLIRE: " + std::string(e.what())), xb::Value(1));
        expr = xb::compile(lWithInactive ? ".T." : "E");
    }
    // The expression reads its fields from the selected area, so the user table must be selected
    // while the records are tested.
    dbe::DBSELECTAREA(nAreaUD);
    dbe::WorkArea& w = dbe::workspace().area(nAreaUD);
    // Sorting and record number are remembered because the walk changes both; they are put back at
    // the end, the order first and then the record.
    const int order = w.ordSetFocus(4);
    const int64_t rec = w.recNo();
    auto holds = [&] {
        try {
            return xb::eval(expr).logical();
        } catch (const xb::XbError&) {
            // A record on which the expression fails counts as not matching, and the walk goes on.
            return false;
        }
    };
    for (w.goTop(); !w.eof(); w.skip(1)) {
        if (!lIgnoreRights && !app::uErlaubt(false, nAreaUD, false)) continue;
        const bool in = holds();
        if (withCrit && in)
            aChosen.push_back(pickEntry(nAreaUD));
        else if (!withCrit && in)
            aNotChosen.push_back(pickEntry(nAreaUD));
    }
    w.ordSetFocus(order);
    w.goTo(rec);
    if (areaBefore > 0) dbe::DBSELECTAREA(areaBefore);
}

// "Kern Ida (K12 )" and "Wolf Jan (0007)" give ID$'K12 ,0007', a substring test. Each ID fills
// four places and a comma parts them, so the end of one and the start of the next do not run
// together. An empty choice gives .F., which no record fulfils.
std::string UPLMAKRO(const std::vector<std::string>& aChosen) {
    if (aChosen.empty()) return ".F.";
    std::string ids;
    for (const std::string& e : aChosen) {
        if (!ids.empty()) ids += ",";
        const size_t p = e.find('(');
        ids += xb::padr(p == std::string::npos ? std::string() : e.substr(p + 1, 4), 4);
    }
    return "ID$'" + ids + "'";
}

bool PickUser(XbpWindow* oMod, int UD_, bool lUsrWaReIgn_, std::string& cSelKrit, std::string& cSelTxt) {
    ensureApplication();
    XbpWindow* focusBefore = SetAppFocus();
    std::vector<std::string> notChosen, chosen;
    // The first false leaves out inactive users, even those the criterion names.
    USERLIRE(UD_, cSelKrit, notChosen, chosen, false, lUsrWaReIgn_);

    auto dlg = std::make_unique<UsrPicklist>(AppDesktop(), oMod);
    UsrPicklist* d = dlg.get();
    d->setFontCompoundName("8.Arial CE");
    d->setTitle(llr("MAAUSW_FT"));
    d->GewUsrTit->caption = xb::Value(llr("GEWMA_RT"));
    d->NGewUsrTit->caption = xb::Value(llr("NGEWMA_RT"));
    d->BtnOK->caption = xb::Value(llr("IC_OK_TN"));
    d->BtnCancel->caption = xb::Value(llr("IC_ABBRUCH_TN"));
    d->keyboard = [d](const xb::Value& key, const xb::Value&, XbpWindow*) {
        // Enter on a focused button (Cancel, the moves) presses that one.
        if (!PressFocusedButton(d, int(key.num()))) okCancelKeys(d->BtnOK, d->BtnCancel, int(key.num()));
    };
    // Both outlive the dialog and are filled by the OK handler only, so any other way out counts
    // as no choice.
    std::vector<std::string> acGewUsr;
    bool lGewaehlt = false;
    d->BtnDazu->activate = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        // The marked entries are copied before they are deleted from their list; the other way
        // round they would be lost.
        LBoxAdd2(d->GewUsrLB, LBoxMarked(d->NGewUsrLB), true);
        if (LBoxDelMark(d->NGewUsrLB)) d->BtnOK->enable();
        SetAppFocus(d->NGewUsrLB);
    };
    // OK is not disabled when the last entry leaves; confirming an empty list yields .F. and so
    // counts as no choice.
    d->BtnEntf->activate = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        LBoxAdd2(d->NGewUsrLB, LBoxMarked(d->GewUsrLB), true);
        LBoxDelMark(d->GewUsrLB);
    };
    d->BtnOK->activate = [d, &acGewUsr, &lGewaehlt](const xb::Value&, const xb::Value&, XbpWindow*) {
        // Read here, while the list box still exists; after the loop it may be gone.
        acGewUsr = LBoxInh(d->GewUsrLB);
        lGewaehlt = true;
        PostAppEvent(xbeP_Close, {}, {}, d);
    };
    d->BtnCancel->activate = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        PostAppEvent(xbeP_Close, {}, {}, d);
    };
    for (XbpListBox* lb : {d->GewUsrLB, d->NGewUsrLB})
        lb->itemMarked = [d, lb](const xb::Value&, const xb::Value&, XbpWindow*) { d->oAktLB = lb; };
    // The letter buttons need a list before any entry has been marked, and the one with the users
    // still to choose is the start.
    d->oAktLB = d->NGewUsrLB;
    d->create();
    for (int k = 0; k < 26; ++k) {
        const std::string letter(1, char('A' + k));
        // Letters stand 20 apart: A at 4, Z at 504 and ending at 522, inside the width of 528.
        // They are children of the drawing area and so are made after the dialog.
        auto* b = new XbpPushButton(d->drawingArea(), nullptr, Point{4 + 20 * k, 353}, Size{18, 24});
        b->caption = xb::Value(letter);
        b->cargo = xb::Value(65 + k);
        // A click leaves the focus where it is, and the handler sends the letter as a key press to
        // the list used last.
        b->pointerFocus = false;
        b->activate = [d](const xb::Value&, const xb::Value&, XbpWindow* self) {
            if (d->oAktLB && isLive(d->oAktLB))
                PostAppEvent(xbeP_Keyboard, self->cargo, {}, d->oAktLB);
        };
        b->create();
        d->letters.push_back(b);
    }
    LBOXFILL(notChosen, d->NGewUsrLB);
    LBOXFILL(chosen, d->GewUsrLB);
    if (!chosen.empty()) d->BtnOK->enable();
    SetAppFocus(d->NGewUsrLB);
    d->setModalState(XBP_DISP_APPMODAL);
    runModalHook(*d);
    // The loop ends on quit, on a close or when the dialog no longer exists, so the window must be
    // asked for again before it is used.
    runModal(0, [d](ModalEvent& ev) { return !ev.is(xbeP_Quit) && isLive(d) && !ev.is(xbeP_Close); });
    if (isLive(d)) {
        const Point p = d->currentPos();
        const Size s = d->currentSize();
        // Noted before DlgEnde ends the dialog, for the next create to read.
        xb::setVariable("u_UPL_Pos", xb::Value::array({xb::Value(p.x), xb::Value(p.y)}));
        xb::setVariable("u_UPL_Gr", xb::Value::array({xb::Value(s.w), xb::Value(s.h)}));
        DlgEnde(d, focusBefore);
    }
    dlg.reset();
    if (!lGewaehlt) acGewUsr.clear();
    // Both output strings are overwritten even after Cancel, when the criterion is .F.; the caller
    // has to go by the return value.
    cSelKrit = UPLMAKRO(acGewUsr);
    cSelTxt = llr("GEWMA_FI");
    // .F. has 3 characters, while a single ID already gives 9, as in ID$'0007'. True therefore
    // also means that acGewUsr[0] exists.
    lGewaehlt = cSelKrit.size() > 3;
    if (lGewaehlt) {
        const size_t p = acGewUsr[0].find('(');
        if (UD_ > 0) dbe::DBSELECTAREA(UD_);
        UsrSuchM(US_ID, xb::Value(xb::padr(acGewUsr[0].substr(p + 1, 4), 4)), true);
    }
    return lGewaehlt;
}

}  // namespace pyx::users

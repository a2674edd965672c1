/*
 * Shows the user groups in a list with one entry field and keeps the changes in memory until they
 * are saved. Two arrays must agree: aGruppen has the name at the position of its group number,
 * aGrpSort has the sorted display rows with the number behind the name. Gruppen loads both and
 * builds the window. When the changed field loses the focus, GrpGeaendert decides what becomes of
 * the text and GRPAENDUEB enters it in both arrays. Toolbar and shortcut keys lead to the same
 * actions, and GrpClose offers the save, remembers the layout and closes the table.
 */
#include "users/groups.h"

#include <algorithm>
#include <memory>

#include <QPixmap>

#include "app/entries.h"
#include "app/helpcalls.h"
#include "app/permissions.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "dialogs/browsecols.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/browse.h"
#include "platform/xbase/arrays.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "tables/groups.h"
#include "ui/anchored.h"
#include "ui/placement.h"
#include "ui/shown.h"
#include "ui/toolbar.h"
#include "ui/vykbrowse.h"
#include "users/groupdelete.h"
#include "users/password.h"

namespace pyx::users {

using namespace pyx::gui;

namespace {

constexpr Size kClient{367, 437};
constexpr int kBitmapOk = 78;
constexpr int kBitmapEsc = 79;
constexpr int kBitmapCorner = 67;

// The one dialog that may be open. Gruppen sets it when the window is complete; closeDialog and
// the destructor clear it.
Shown<Benutzergruppen> gShown;

// The caller must know that the value is an array, as the pointer is used unchecked.
xb::Array& rowsOf(const xb::Value& a) { return *a.arr(); }

// The browse's cargo is {current row, rows}, with the row counted from 1. The result 0 means that
// there is no browse or no cargo.
int currentRow(XbpBrowse* b) {
    if (!b || !b->cargo.isArray() || b->cargo.arr()->empty()) return 0;
    return int((*b->cargo.arr())[0].num());
}

// The row is stored unchecked, so the callers keep it within 1 and the number of rows.
void setCurrentRow(XbpBrowse* b, int row) {
    if (b && b->cargo.isArray() && !b->cargo.arr()->empty()) (*b->cargo.arr())[0] = xb::Value(row);
}

// A row out of range or an entry that is no text gives an empty text, so an empty list needs no
// special case in the callers.
std::string rowText(const xb::Value& rows, int row) {
    if (!rows.isArray() || row < 1 || row > int(rows.arr()->size())) return {};
    const xb::Value& v = (*rows.arr())[size_t(row) - 1];
    return v.isText() ? v.str() : std::string();
}

xb::Value pairValue(int a, int b) { return xb::Value::array({xb::Value(a), xb::Value(b)}); }

using gui::withFont;

void setButtonBitmap(XbpPushButton* b, int id) {
    const std::shared_ptr<XbpBitmap> bmp = TBMP(id);
    // With an empty bitmap the button keeps the text caption from the layout, "OK" or "Esc".
    if (!bmp->isEmpty()) b->setCaption(QPixmap::fromImage(bmp->drawable()));
}

Callback action(std::function<void()> f) {
    return [f = std::move(f)](const xb::Value&, const xb::Value&, XbpWindow*) { f(); };
}

// The browse's column: the display text (first 30 characters) of the row.
void makeColumn(Benutzergruppen* d) {
    VykXbpBrowse* b = d->browse;
    XbpColumn* col = b->addColumn(
        [b] {
            // The row is looked up on each call, so a move or a changed name shows at the next
            // repaint. The cut at 30 characters leaves out the group number.
            const std::string r = rowText((*b->cargo.arr())[1], currentRow(b));
            return xb::Value(r.substr(0, std::min<size_t>(30, r.size())));
        },
        338, HKEXT(llr("ZE04MP02_I")));
    col->setPresParam({{XBP_PP_COL_HA_HEIGHT, xb::Value(20)}, {XBP_PP_COL_DA_ROWHEIGHT, xb::Value(18)}});
}

void refreshRows(XbpBrowse* b);

// Navigation over the rows: the row number in cargo[1].
void makeNavigation(Benutzergruppen* d) {
    VykXbpBrowse* b = d->browse;
    // Counted on each call, since groups are added and deleted while the dialog is open.
    auto rows = [b] { return int((*b->cargo.arr())[1].arr()->size()); };
    auto showName = [d, b] {
        const std::string r = rowText((*b->cargo.arr())[1], currentRow(b));
        d->Gr_Bearb->setData(xb::Value(xb::alltrim(r.substr(0, std::min<size_t>(30, r.size())))));
    };
    // A click into the list moves its row at once, while the field's leave
    // waits in the program's queue: the field's pending change is settled
    // first, on the row it was typed over, and the move is dropped when that
    // asked, as a click held down loses its release to the question.
    auto settled = [d] {
        XbpSLE* f = d->Gr_Bearb;
        // There is something to settle only when the typed text is still pending and the focus
        // already stands on the list.
        if (!f->changed || SetAppFocus() != d->browse) return false;
        f->changed = false;  // the queued leave finds nothing more to do
        // This can come back into these blocks through showRow and goTop. With the flag already
        // down the inner call goes straight on, where it would otherwise ask again.
        GrpGeaendert(d, d->browse, d->status, d->aGrpSort, d->aGruppen, GrupMaxAnz);
        refreshRows(d->browse);  // the clicked line is marked again where the cursor stands
        return true;
    };
    b->skipBlock = [b, showName, settled](int64_t n, XbpBrowse*) -> int64_t {
        // The result is the number of rows moved, so 0 tells the browse that its cursor stayed.
        if (settled()) return 0;
        const int64_t moved = ArSkipper(n, b);
        showName();
        return moved;
    };
    b->goTopBlock = [b, showName, settled](XbpBrowse*) {
        if (settled()) return;
        setCurrentRow(b, 1);
        showName();
    };
    b->goBottomBlock = [b, rows, showName, settled](XbpBrowse*) {
        if (settled()) return;
        setCurrentRow(b, std::max(1, rows()));
        showName();
    };
    b->posBlock = [b](XbpBrowse*) { return double(currentRow(b)); };
    b->phyPosBlock = b->posBlock;
    // With 12 rows, 0 becomes 1 and 40 becomes 12. The inner max keeps the upper bound from
    // falling below the lower one in an empty list, which std::clamp does not allow.
    b->goPosBlock = [b, rows](double pos, XbpBrowse*) { setCurrentRow(b, std::clamp(int(pos), 1, std::max(1, rows()))); };
    b->firstPosBlock = 1;
    // A plain number and not a block, so it does not follow the rows; refreshRows and showRow
    // renew it.
    b->lastPosBlock = std::max(1, rows());
}

void refreshRows(XbpBrowse* b) {
    if (!b) return;
    b->lastPosBlock = std::max<double>(1, double((*b->cargo.arr())[1].arr()->size()));
    b->refreshAll();
}

// Puts the cursor on a row with the rows above it in view: the browse keeps
// its cursor line when the source moves, which after an insert or a search
// showed the found row at the top and hid every row before it.
void showRow(XbpBrowse* b, int row) {
    if (!b) return;
    b->lastPosBlock = std::max<double>(1, double((*b->cargo.arr())[1].arr()->size()));
    b->goTop();
    // Moving through the browse makes cursor line and current row advance together: for row 4,
    // goTop gives 1 and three steps give 4. Row 1 needs no step.
    for (int i = 1; i < row; ++i) b->down();
}

void layoutParts(Benutzergruppen* d) {
    // The resize block is set before these parts are made, so each one may still be missing when
    // it runs.
    if (d->browse) d->browse->size();
    if (d->Symbolleiste) d->Symbolleiste->size();
    if (d->status) d->status->size();
    if (d->picture) d->picture->size();
}

void saveNames(Benutzergruppen* d) {
    // A name that could not be stored (lock refused) keeps the save open.
    if (SpeiGrpn8(d->aGruppen, d->GR_)) {
        // With the flag down, GrpClose no longer offers to save.
        d->sollSpeichern = false;
        d->Symbolleiste->disable(kGrpSave);
    }
}

ToolbarElements toolbarElements(Benutzergruppen* d) {
    // Wraps a cursor movement for a button: move, let the browse finish its display, then give the
    // focus back to the list so that the keys work there again.
    auto browseDo = [d](std::function<void(XbpBrowse*)> f) {
        return action([d, f = std::move(f)] {
            f(d->browse);
            d->browse->forceStable();
            SetAppFocus(d->browse);
        });
    };
    return {
        ToolbarElement{{kGrpNew, 375, 376, 0}, "Neuer Datensatz [Strg+N]",
                       action([d] {
                           // The rows are counted and not the names, because aGruppen keeps blank
                           // places for deleted groups: ten names with the fourth blank are nine
                           // groups, and one more fits in the gap.
                           GrpNeu(d->status, d, d->browse,
                                  int(rowsOf(d->aGrpSort).size()) < GrupMaxAnz);
                       })},
        ToolbarElement{{kGrpSave, 409, 410, 407}, "Speichern [Strg+S]", action([d] { saveNames(d); })},
        ToolbarElement::separator(),
        ToolbarElement{{383, 384, 385, 0}, "Erster Datensatz", browseDo([](XbpBrowse* b) { b->goTop(); })},
        ToolbarElement{{386, 387, 388, 0}, "Voriger Datensatz", browseDo([](XbpBrowse* b) { b->up(); })},
        ToolbarElement{{389, 390, 391, 0}, xb::T("Nächster Datensatz"), browseDo([](XbpBrowse* b) {
                           b->down();
                           b->refreshAll();
                       })},
        ToolbarElement{{392, 393, 394, 0}, "Letzter Datensatz", browseDo([](XbpBrowse* b) { b->goBottom(); })},
        ToolbarElement::separator(),
        ToolbarElement{{kGrpDelete, 381, 382, 0}, xb::T("Gruppe löschen [Entf]"),
                       action([d] { GrpLoeschen(d, d->browse, d->status, d->aGrpSort, d->aGruppen); })},
    };
}

void closeDialog(Benutzergruppen* d) {
    // Comes first, as it may ask a question over the window and reads its position, size and
    // column widths.
    GrpClose(d, d->aGruppen, d->browse, d->GR_);
    XbpWindow* focus = d->focusBefore;
    const int area = d->areaBefore;
    DlgEnde(d, focus, area);
    gShown.clearIf(d);
    // The object goes once the close event's handling has returned.
    postToGuiThread([d] { delete d; });
}

}  // namespace

// ---- Without a window -------------------------------------------------------------------

std::string groupRow(const std::string& name, int group) { return xb::padr(name, 30) + xb::str(double(group), 3, 0); }

// The reverse of groupRow: 30 characters of name, then the number in three. Group 7 is stored as
// two blanks and a 7 from offset 30. A row too short to hold a number gives 0, which is no group.
int rowGroup(const std::string& row) {
    if (row.size() < 31) return 0;
    return int(xb::val(row.substr(30, 3)));
}

// Gaps are filled before the list grows: {"Alle", "", "Team"} gives 2, {"Alle", "Team"} gives 3 if
// nMax allows it. The result 0 means that all numbers up to nMax are taken. Since numbers are used
// again, a delete has to clear the old group's bits first.
int lowestFreeGroup(const xb::Array& names, int nMax) {
    for (int i = 1; i <= nMax; ++i) {
        if (i > int(names.size())) return i;
        const xb::Value& v = names[size_t(i) - 1];
        // A deleted group's name is blank as stored, padded: free as well.
        if (!v.isText() || xb::alltrim(v.str()).empty()) return i;
    }
    return 0;
}

// Compares the beginning exactly, including case, and gives the first match counted from 1, or 0.
// An empty text would match the first text row.
int rowBeginningWith(const xb::Array& rows, const std::string& text) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].isText() && rows[i].str().compare(0, text.size(), text) == 0) return int(i + 1);
    return 0;
}

// Ignores case, unlike rowBeginningWith, because it serves a key press. It counts from 1 too, with
// 0 for no match.
int rowOfFirstLetter(const xb::Array& rows, char c) {
    const std::string want = xb::upper(std::string(1, c));
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].isText() && !rows[i].str().empty() && xb::upper(rows[i].str().substr(0, 1)) == want)
            return int(i + 1);
    return 0;
}

Benutzergruppen* shownGroupsDialog() { return gShown.get(); }

// ---- Layout -------------------------------------------------------------------------------
namespace layout {

Benutzergruppen::Benutzergruppen(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                 std::optional<Size> size, PresParams pp, std::optional<bool> visible)
    : XbpDialog(parent ? parent : AppDesktop(), owner, pos ? pos : std::optional<Point>(Point{205, 72}), size,
                withFont(std::move(pp)), visible ? visible : std::optional<bool>(false)) {
    // Only without a given size; the fixed positions below are meant for this client area.
    if (!size) clientSize = kClient;
    taskList = true;
    setTitle("Benutzergruppen");
    XbpWindow* area = drawingArea();
    // The three controls stand in one line with gaps of 3: the field ends at 308, the first button
    // covers 311 to 331, the second 334 to 354.
    Gr_Bearb = new XbpSLE(area, nullptr, Point{12, 30}, Size{296, 22});
    Gr_Bearb->bufferLength = 30;
    Gr_Bearb->tabStop = true;
    BtnOk = new XbpPushButton(area, nullptr, Point{311, 31}, Size{20, 20});
    BtnOk->caption = xb::Value("OK");
    BtnOk->tabStop = true;
    BtnCancel = new XbpPushButton(area, nullptr, Point{334, 31}, Size{20, 20});
    BtnCancel->caption = xb::Value("Esc");
    BtnCancel->tabStop = true;
}

Benutzergruppen& Benutzergruppen::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                         std::optional<Size> size, std::optional<PresParams> pp,
                                         std::optional<bool> visible) {
    // The dialog comes before its children, which stand in its drawing area.
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    Gr_Bearb->create();
    BtnOk->create();
    BtnCancel->create();
    return *this;
}

}  // namespace layout

// ---- Logic ----------------------------------------------------------------------------------
Benutzergruppen::Benutzergruppen(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                 std::optional<Size> size, PresParams pp, std::optional<bool> visible)
    : layout::Benutzergruppen(parent, owner, pos, size, std::move(pp), visible) {}

Benutzergruppen::~Benutzergruppen() {
    // Gruppen allocates the toolbar, and this object owns it.
    delete Symbolleiste;
    gShown.clearIf(this);
}

Benutzergruppen& Benutzergruppen::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                         std::optional<Size> size, std::optional<PresParams> pp,
                                         std::optional<bool> visible) {
    layout::Benutzergruppen::create(parent, owner, pos, size, pp, visible);
    // Taken after the creation, when the outer size is known. The size the window opens with is
    // therefore also its smallest.
    setMinSize(currentSize());
    show();
    return *this;
}

// ---- Gruppen ----------------------------------------------------------------------------------
void Gruppen() {
    if (!app::zErlaubt(43, 2, xb::Value(false))) {
        app::showRefusal(llr("GRPRECHT_I"));
        return;
    }
    // A second call brings the open dialog to the front instead of loading the table again.
    if (gShown.toFront()) return;
    // Focus and work area are noted before the load opens GR; closeDialog hands both to DlgEnde.
    XbpWindow* focusBefore = SetAppFocus();
    const int areaBefore = dbe::SELECT();
    // The load opens GR and leaves it open: that one area serves the load,
    // every save and the close.
    xb::Value names = xb::Value::array(), rows = xb::Value::array();
    const int area = LADEGRPN8(rows, names, GrupMaxAnz, xb::Value(true), xb::Value(false));
    if (area < 1) return;

    XbpWindow* main = SetAppWindow();
    // Lives beyond this function: closeDialog posts the delete.
    auto* d = new Benutzergruppen(AppDesktop(), main);
    d->focusBefore = focusBefore;
    d->areaBefore = areaBefore;
    d->GR_ = area;
    d->aGruppen = names;
    d->aGrpSort = rows;
    d->setFontCompoundName("8.Arial CE");
    if (auto* mainDlg = dynamic_cast<XbpDialog*>(main)) d->icon = mainDlg->icon;
    d->setTitle(llr("BENGRP_FT_I"));
    setButtonBitmap(d->BtnOk, kBitmapOk);
    setButtonBitmap(d->BtnCancel, kBitmapEsc);

    // Status line and list are made further down. The block reads the pointers when the button is
    // pressed, not now.
    d->BtnCancel->activate = action([d] {
        d->Gr_Bearb->setData(xb::Value(""));
        d->status->setCaption("");
        SetAppFocus(d->browse);
    });
    // BtnOk gets no activate block here. Pressing it takes the focus from the field, and
    // GrpGeaendert then finds the button as the new focus and takes the text over. An unchanged
    // field is left without a question.
    d->Gr_Bearb->killInputFocus = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        if (d->Gr_Bearb->changed) GrpGeaendert(d, d->browse, d->status, d->aGrpSort, d->aGruppen, GrupMaxAnz);
    };
    d->resize = [d](const xb::Value&, const xb::Value&, XbpWindow*) { layoutParts(d); };
    d->close = [d](const xb::Value&, const xb::Value&, XbpWindow*) { closeDialog(d); };
    d->keyboard = [d](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
        if (mp1.isNum()) Grp_TA(d, int(mp1.num()));
    };

    // Placement: centred over the main window the first time, then as left.
    xb::Value pos = xb::publicValue("u_Grp_Pos"), size = xb::publicValue("u_Grp_Gr");
    if (!pairGiven(pos)) {
        // ZENTRPOS centres a window not made yet by its client size: the
        // frame is taken off, so the whole window stands centred.
        Point c = main ? ZENTRPOS(d, main) : ZENTRPOS(d, AppDesktop());
        const Rect frame = d->calcFrameRect(Rect{0, 0, kClient.w, kClient.h});
        const int w = frame.x2 - frame.x1, h = frame.y2 - frame.y1;
        // Half of what the frame adds is taken off: if the frame came to 375 by 463, x would go
        // back by 4 and y by 13.
        c.x -= (w - kClient.w) / 2;
        c.y -= (h - kClient.h) / 2;
        pos = pairValue(c.x, c.y);
        size = pairValue(w, h);
        xb::putPublic("u_Grp_Pos", pos);
        xb::putPublic("u_Grp_Gr", size);
    }
    // Stays empty when no size is remembered; the window then opens with the client size from the
    // layout.
    std::optional<Size> outer;
    if (pairGiven(size)) outer = Size{int((*size.arr())[0].num()), int((*size.arr())[1].num())};
    d->create(nullptr, nullptr, Point{int((*pos.arr())[0].num()), int((*pos.arr())[1].num())}, outer);

    XbpWindow* area2 = d->drawingArea();
    d->browse = new VykXbpBrowse(area2, d);
    d->browse->topOffset = 28;
    d->browse->bottomOffset = 59;
    d->browse->tabStop = true;
    d->browse->cursorMode = XBPBRW_CURSOR_ROW;
    d->browse->navigationMode = XBPBRW_NAVIGATION_RECORD;
    // Must stand before makeNavigation, which counts the rows in it at once to set the last
    // position.
    d->browse->cargo = xb::Value::array({xb::Value(1), d->aGrpSort});
    makeNavigation(d);
    makeColumn(d);
    d->browse->keyboard = [d](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
        if (!mp1.isNum()) return;
        const int key = int(mp1.num());
        // Del reaches the dialog's keys from the list, where it is pressed.
        if (key == xbeK_DEL) Grp_TA(d, key);
        else GrpSuchen(key, d->browse, d->aGrpSort);
    };
    d->browse->create();
    // The widths remembered by the last close. Entries that are no numbers are passed over, and if
    // none remains the column keeps the 338 it was made with.
    std::vector<int> widths;
    const xb::Value spbr = xb::publicValue("u_Grp_SpBr");
    if (spbr.isArray())
        for (const xb::Value& w : *spbr.arr())
            if (w.isNum()) widths.push_back(int(w.num()));
    if (widths.empty()) widths.push_back(338);
    BROSETCOLWIDTH(d->browse, widths);
    d->browse->show();

    d->status = new VykXbpStatic(area2, nullptr, Point{0, 0}, Size{290, 22});
    d->status->options = XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER;
    d->status->leftOffset = 8;
    // Keeps the status text clear of the picture, which takes 60 plus 1 at the right edge; 7
    // remain between them.
    d->status->rightOffset = 68;
    d->status->rightBound = true;
    d->status->bottomBound = true;
    d->status->topBound = false;
    d->status->caption = xb::Value("");
    d->status->create();

    d->picture = new VykXbpStatic(area2, nullptr, Point{1, 1}, Size{60, 20});
    d->picture->type = XBPSTATIC_TYPE_BITMAP;
    d->picture->caption = xb::Value(kBitmapCorner);
    d->picture->leftBound = false;
    d->picture->rightBound = true;
    d->picture->rightOffset = 1;
    d->picture->bottomBound = true;
    d->picture->bottomOffset = 1;
    d->picture->topBound = false;
    d->picture->create();

    d->Symbolleiste = new VYKsymbolleiste(d, {}, toolbarElements(d), 28, 24,
                                          ToolbarLook(PresParams{{XBP_PP_BGCLR, xb::Value(0)}}));
    d->Symbolleiste->create();
    // Nothing has changed yet. A change taken over by GrpGeaendert or a successful delete enables
    // the button.
    d->Symbolleiste->disable(kGrpSave);
    // The base class has a pointer of its own, spelt with a capital L. Both point to the same
    // toolbar, and the destructor deletes it through the other one.
    d->VykStddDlg::SymbolLeiste = d->Symbolleiste;

    // Registered last, so that shownGroupsDialog does not hand out a dialog whose parts are still
    // being made.
    gShown.set(d);
    d->setModalState(XBP_DISP_APPMODAL);
    SetAppFocus(d->browse);
    app::setHelpTopic(d, "ben_grupp.htm");
}

// ---- The pieces -------------------------------------------------------------------------------
void Grp_TA(Benutzergruppen* oDlg, int nKey) {
    // The keyboard block is set before the toolbar exists, so a key may arrive too early; it is
    // then dropped.
    if (!oDlg || !oDlg->Symbolleiste) return;
    switch (nKey) {
    case xbeK_CTRL_N: oDlg->Symbolleiste->Activate(kGrpNew); break;
    case xbeK_CTRL_S: oDlg->Symbolleiste->Activate(kGrpSave); break;
    // Posted and not called, so that the window is closed from the event queue after this key has
    // been handled.
    case xbeK_ESC: PostAppEvent(xbeP_Close, {}, {}, oDlg); break;
    case xbeK_DEL: oDlg->Symbolleiste->Activate(kGrpDelete); break;
    default: break;
    }
}

void GrpNeu(XbpStatic* oStatus, Benutzergruppen* oDlg, XbpBrowse* oBrowse, bool lMayAdd) {
    // GRPAENDUEB reads this flag to tell a new group from a renamed one. A refusal clears it, so
    // the next edit applies to the current row.
    oDlg->neuerDatensatz = lMayAdd;
    if (!lMayAdd) {
        OK(llr("GRPNEU_FT_I"), llr("GRPNEUNOK_DT_I"), {}, oDlg);
        return;
    }
    oStatus->setCaption(llr("GRPNEU_I"));
    const std::string proposal = " " + llr("IC_NEU_TN");
    // Nothing is added to the arrays yet; that happens when the field is left with a changed text.
    oDlg->Gr_Bearb->setData(xb::Value(proposal));
    SetAppFocus(oDlg->Gr_Bearb);
    // Marks the whole proposal, so typing replaces it: four characters are marked from 1 to 5.
    oDlg->Gr_Bearb->setMarked(1, int(proposal.size()) + 1);
}

void GrpGeaendert(Benutzergruppen* oDlg, XbpBrowse* oBrowse, XbpStatic* oStatus, xb::Value& aGrpSort,
                  xb::Value& aGruppen, int nMax) {
    // The window that has the focus now shows how the field was left: the first button takes the
    // text over, the second drops it, and any other place leads to the question.
    XbpWindow* to = SetAppFocus();
    auto apply = [&] {
        // The save is offered only after an accepted change; a refused one leaves the flag and the
        // button as they were.
        if (GRPAENDUEB(oDlg->neuerDatensatz, oDlg, oBrowse, aGrpSort, aGruppen, nMax)) {
            oDlg->sollSpeichern = true;
            oDlg->Symbolleiste->enable(kGrpSave);
            return true;
        }
        return false;
    };
    if (to == oDlg->BtnOk) {
        apply();
    } else if (to == oDlg->BtnCancel) {
        oDlg->Gr_Bearb->setData(xb::Value(""));
    } else if (JA(oDlg, llr("GRPVERLASS_I"), llr("GRPDATUEB_I"))) {
        if (apply()) refreshRows(oBrowse);
    } else {
        oDlg->Gr_Bearb->setData(xb::Value(""));
    }
    // All ways out end here, with the status line empty and the list ready for keys.
    oStatus->setCaption("");
    SetAppFocus(oBrowse);
}

bool GRPAENDUEB(bool& lNew, Benutzergruppen* oDlg, XbpBrowse* oBrowse, xb::Value& aGrpSort, xb::Value& aGruppen,
                int nMax) {
    // A copy, because showRow moves the cursor at the end and the navigation blocks then put other
    // names into the field.
    const std::string text = oDlg->Gr_Bearb->editBuffer();
    xb::Array& rows = rowsOf(aGrpSort);
    xb::Array& names = rowsOf(aGruppen);
    if (xb::alltrim(text).empty()) {
        // An empty name would free the number while every user and subject
        // keeps its bit; only the delete removes a group.
        Fehler(oDlg, llr("BENGRP_FT_I"), llr("GRPLEER_I"));
        // Puts back what the field stood for: nothing for a new group, otherwise the name of the
        // current row.
        const std::string r = lNew ? std::string() : rowText(aGrpSort, currentRow(oBrowse));
        oDlg->Gr_Bearb->setData(xb::Value(xb::alltrim(r.substr(0, std::min<size_t>(30, r.size())))));
        return false;
    }
    if (lNew) {
        const int i = lowestFreeGroup(names, nMax);
        // No number is free; the arrays stay untouched and the caller sees no change.
        if (i == 0) return false;
        // The free number is at most one past the end, so the list grows by one place or not at
        // all.
        if (int(names.size()) < i) xb::asize(names, i);
        names[size_t(i) - 1] = xb::Value(text);
        rows.push_back(xb::Value(groupRow(text, i)));
        // The rows start with the name, so this sorts by name; the number behind it matters just
        // between equal names.
        xb::asort(rows);
        // lNew is the dialog's own flag, passed by reference: the next edit renames the row
        // instead of adding another group.
        lNew = false;
    } else {
        const int row = currentRow(oBrowse);
        if (row < 1 || row > int(rows.size())) return false;
        // Read from the old row before it is overwritten. The group keeps its number under the new
        // name, so the bits in the user and subject records stay valid.
        const int group = rowGroup(rowText(aGrpSort, row));
        if (group < 1) return false;
        rows[size_t(row) - 1] = xb::Value(groupRow(text, group));
        if (int(names.size()) < group) xb::asize(names, group);
        names[size_t(group) - 1] = xb::Value(xb::alltrim(text));
        xb::asort(rows);
    }
    // The sort may have moved the row, so it is looked up again by its text. The first row stands
    // in if none is found.
    showRow(oBrowse, std::max(1, rowBeginningWith(rows, text)));
    return true;
}

void GrpSuchen(int nKey, XbpBrowse* oBrowse, const xb::Value& aGrpSort) {
    // Keys outside this range are no characters of the one-byte code page. The limit also keeps
    // the conversion to char from cutting off higher key codes.
    if (nKey < 32 || nKey > 255) return;
    const int row = rowOfFirstLetter(rowsOf(aGrpSort), char(nKey));
    if (row == 0) return;
    // The search starts at the top each time, so pressing a letter again goes to the same first
    // row.
    showRow(oBrowse, row);
}

void GrpClose(Benutzergruppen* oDlg, const xb::Value& aGruppen, XbpBrowse* oBrowse, int nAreaGR) {
    // The key is also a button caption: its mnemonic marker is no part of a title.
    if (oDlg->sollSpeichern && JA(oDlg, HKEXT(llr("IC_BEENDEN_TN")), llr("GRPSPC_FT_I"), xb::Value(true)))
        SpeiGrpn8(aGruppen, nAreaGR);
    // Position, size and widths are stored in the form in which Gruppen reads them at the next
    // opening.
    const Point p = oDlg->currentPos();
    const Size s = oDlg->currentSize();
    xb::putPublic("u_Grp_Pos", pairValue(p.x, p.y));
    xb::putPublic("u_Grp_Gr", pairValue(s.w, s.h));
    xb::Array widths;
    for (int w : BroGetColWidth(oBrowse)) widths.push_back(xb::Value(w));
    xb::putPublic("u_Grp_SpBr", xb::Value::array(std::move(widths)));
    // The table is closed after the save, which still needs its area.
    OpenArgs shut;
    shut.nArea = nAreaGR;
    GR_USE(false, shut);
}

void registerGroupFunctions() {
    // Gruppen returns as soon as the window stands, without waiting for it to be closed, so the
    // caller gets an empty value and not a result of the dialog.
    app::registerEntry("Gruppen", [](app::EntryCall&) {
        Gruppen();
        return xb::Value();
    });
    registerPasswordFunctions();
}

}  // namespace pyx::users

// The timesheet window (StdZettel): layout, list, toolbar, keys, delete and closing.
#include "timesheets/timesheetwin.h"


#include "app/appsys.h"
#include "app/entries.h"
#include "app/helpcalls.h"
#include "bookings/bookinglist.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "dialogs/browsecols.h"
#include "dialogs/confirm.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/style.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "tables/globals.h"
#include "timesheets/timesheetform.h"
#include "timesheets/timesheetgen.h"
#include "timesheets/timesheetsave.h"
#include "ui/listwin.h"
#include "ui/placement.h"
#include "ui/shown.h"
#include "ui/toolbar.h"
#include "ui/vykbrowse.h"

namespace pyx {

using namespace gui;

namespace {

// StdZettel sets this once the window is complete, and both StzEnde and the destructor clear it,
// so shownTimesheet does not hand out a window that is gone.
Shown<StundenZettel> gShown;

// Read through savedPlace and savedWidths when the window opens and handed to endListWindow when
// it closes, so both ends must use the same names.
constexpr ListSettings kKept{"u_STZ_Pos", "u_STZ_Gr", "u_STZ_SpBr"};

std::string windowTitle() { return HKEXT(llr("ZE01MP07_I")); }

std::vector<int> savedWidths() {
    std::vector<int> w;
    const xb::Value v = xb::publicValue(kKept.widths);
    if (v.isArray())
        for (const xb::Value& e : *v.arr())
            if (e.isNum() && e.num() > 0) w.push_back(int(e.num()));
    const int defaults[] = {170, 80, 44, 44, 200, 44};
    // Widths go to the columns by position, so an incomplete list is dropped as a whole: six
    // stored values with one 0 among them leave five, and all six defaults apply.
    if (w.size() != 6) w.assign(std::begin(defaults), std::end(defaults));
    return w;
}

}  // namespace

// Covers a window that is destroyed without having gone through StzEnde.
StundenZettel::~StundenZettel() {
    gShown.clearIf(this);
}

StundenZettel& StundenZettel::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                     std::optional<Size> size, std::optional<PresParams> pp,
                                     std::optional<bool> visible) {
    VykWizDlg::create(parent, owner, pos, size, pp, visible);
    const Size s = WINSIZEKORR(this);
    const Size now = currentSize();
    // Each dimension only grows: a frame of 620 x 400 whose controls need 600 x 430 becomes 620 x
    // 430.
    setSize({std::max(now.w, s.w), std::max(now.h, s.h)});
    setMinSize({540, 320});
    return *this;
}

// The closed test matters while StzEnde runs: it marks the window closed before gShown is cleared,
// and a caller in between gets nullptr.
StundenZettel* shownTimesheet() { return gShown && !gShown->closed ? gShown.get() : nullptr; }

void stzRefresh(StundenZettel* w, bool toLast) {
    if (!w) return;
    // The clamp needs at least one element, which is why deleting or saving the last line leaves
    // an empty one in the list.
    const int want = std::clamp(toLast ? w->liste.count() : w->liste.row, 1, w->liste.count());
    w->liste.row = want;
    if (!w->oBrowse) return;
    // The browse lays its rows out from the top again, so its cursor row and
    // the list's current row agree after lines came or went.
    w->oBrowse->lastPosBlock = double(w->liste.count());
    // goTop sets liste.row to 1 through its block, so the wanted row was put in want beforehand
    // and is reached by want - 1 steps, two for row 3.
    w->oBrowse->goTop();
    for (int i = 1; i < want; ++i) w->oBrowse->down();
    w->oBrowse->refreshAll();
    w->oBrowse->forceStable();
}

void STZ_del(StundenZettel* w) {
    if (!w) return;
    TimesheetList& l = w->liste;
    const int n = l.count();
    const int r = std::clamp(l.row, 1, n);
    const TimesheetLine& line = l.lines[size_t(r) - 1];
    // The empty element only stands for an empty list, so there is nothing to ask about.
    if (!line.isLine()) return;
    const std::string summary = "'" + xb::alltrim(line.name) + ", " + xb::alltrim(line.dateText) + " " + line.from +
                                " - " + line.to + "...'";
    const xb::Value captions = xb::Value::array({xb::Value(llr("IC_JA")), xb::Value(llr("IC_NEIN"))});
    const xb::Value yes = SICHER({}, {}, xb::Value(llr("IC_LOESCHEN")),
                                 xb::Value(summary + c_CRLF + c_CRLF + llr("IC_DSLOESCHEN")), xb::Value(false), {},
                                 captions, {}, w);
    // Only a logical true deletes; an answer of another type counts as no.
    if (!(yes.isLogical() && yes.logical())) return;
    // The only line is overwritten instead of erased, because StzEnde reads lines.front() and the
    // row clamps need a count of at least 1.
    if (n == 1)
        l.lines[0] = TimesheetLine{};
    else
        l.lines.erase(l.lines.begin() + (r - 1));
    // Deleting row 5 of 5 puts the cursor on row 4, the new last one. Deleting row 2 of 5 keeps
    // row 2, which now shows the line that followed.
    stzRefresh(w, r == n && n > 1);
}

void StzEnde(StundenZettel* w) {
    if (!w || w->closed) return;
    // An empty list is a single empty element, so the first element tells whether lines are
    // pending. After a complete save only that element is left, and the window closes without the
    // question.
    if (w->liste.lines.front().isLine()) {
        const xb::Value captions = xb::Value::array({xb::Value(llr("IC_JA")), xb::Value(llr("IC_NEIN"))});
        const xb::Value yes = SICHER({}, {}, xb::Value(windowTitle() + " " + llr("STZBEEND_FT")),
                                     xb::Value(llr("STZNIGESP")), xb::Value(false), {}, captions, {}, w);
        if (!(yes.isLogical() && yes.logical())) return;
    }
    // Set before anything is torn down: a second close, the key handlers and the save action test
    // it and return at once.
    w->closed = true;
    // The callback gives back the tables that StdZettel took with ZBu_use(true). Focus and work
    // area are those remembered before the opening.
    endListWindow(w, w->oBrowse, kKept, [w] { ZBu_use(false, w->UD_, w->BZ_, w->ZE_); }, w->oFocAlt, w->nAktBer);
    gShown.clearIf(w);
    // The window is retired rather than deleted, because this runs inside its own close handler or
    // inside the save action, whose code still has to return. StdZettel calls freeRetired at the
    // next opening.
    retire(w);
}

// Keys go through the toolbar elements, so a key and its button run the same action. Esc posts a
// close event instead of calling StzEnde, which leads it through the same handler as the cancel
// button.
void STZ_TA(StundenZettel* w, int nKey) {
    if (!w || !w->oSymbLei || w->closed) return;
    switch (nKey) {
    case xbeK_INS:
    case xbeK_CTRL_N: w->oSymbLei->Activate(STZ_NEU); break;
    case xbeK_DEL: w->oSymbLei->Activate(STZ_LOESCHEN); break;
    case xbeK_ESC: PostAppEvent(xbeP_Close, {}, {}, w); break;
    default: break;
    }
}

// Keys of the list itself; those not named here, such as Ins and Del, fall through to STZ_TA.
void STZ_Brw_TA(StundenZettel* w, int nKey) {
    if (!w || !w->oSymbLei || w->closed) return;
    switch (nKey) {
    case '+': w->oSymbLei->Activate(STZ_PLUS); break;
    case '-': w->oSymbLei->Activate(STZ_PAUS); break;
    case '*': w->oSymbLei->Activate(STZ_VORT); break;
    case xbeK_CTRL_S:
        SetAppFocus(w->BtnOK);
        // The save is posted only if the focus really reached the button; if another control kept
        // it, nothing is saved.
        if (SetAppFocus() == w->BtnOK) PostAppEvent(xbeP_Activate, {}, {}, w->BtnOK);
        break;
    case xbeK_ENTER: break;  // item selection opens the entry dialog
    // The toolkit brings these to the window's own handler as well: Esc goes
    // on from a control that leaves it, Ctrl+N is handed to the dialog.
    case xbeK_ESC:
    case xbeK_CTRL_N: break;
    default: STZ_TA(w, nKey); break;
    }
}

StundenZettel* StdZettel(XbpWindow* oParent) {
    freeRetired<StundenZettel>();
    // Focus and work area must be read before ZBu_use and the new window change them; StzEnde
    // passes them on when the window ends.
    XbpWindow* oFocAlt = SetAppFocus();
    const int nAktBer = dbe::SELECT();
    int UD_ = 0, BZ_ = 0, ZE_ = 0;
    // No window exists yet at this point, so a failure only needs the message and the old work
    // area back.
    if (!ZBu_use(true, UD_, BZ_, ZE_)) {
        MsgBox(llr("IC_USEERROR"), windowTitle());
        dbe::DBSELECTAREA(nAktBer);
        return nullptr;
    }
    // This window works without the relation to the subjects.
    dbe::DBSELECTAREA(ZE_);
    dbe::DBCLEARRELATION();
    // stzTakeEntry switches the user table to another order while it adds lines and then puts this
    // one back.
    dbe::workspace().area(UD_).ordSetFocus(3);
    dbe::workspace().area(BZ_).ordSetFocus(2);

    XbpWindow* owner = oParent ? oParent : SetAppWindow();
    auto* w = new StundenZettel(AppDesktop(), owner, std::nullopt, Size{620, 400},
                                {{XBP_PP_COMPOUNDNAME, xb::Value("8.Arial CE")}});
    w->UD_ = UD_;
    w->BZ_ = BZ_;
    w->ZE_ = ZE_;
    w->oFocAlt = oFocAlt;
    w->nAktBer = nAktBer;
    w->setTitle(windowTitle());
    if (auto* m = dynamic_cast<XbpDialog*>(owner)) w->icon = m->icon;
    w->Bild->caption = xb::Value(122);
    w->Titel->caption = xb::Value(llr("STZQVEINGABE"));
    w->BtnOK->setCaption(xb::Value(llr("IC_SPEICHERN_TN")));
    w->BtnCancel->setCaption(xb::Value(llr("IC_ABBRUCH_TN")));
    w->keyboard = [w](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
        if (mp1.isNum()) STZ_TA(w, int(mp1.num()));
    };
    w->close = [w](const xb::Value&, const xb::Value&, XbpWindow*) { StzEnde(w); };
    // Cancel posts the close event, so it also meets the question about unsaved lines in StzEnde.
    w->BtnCancel->activate = [w](const xb::Value&, const xb::Value&, XbpWindow*) {
        PostAppEvent(xbeP_Close, {}, {}, w);
    };

    const SavedPlace place = savedPlace(w, owner, kKept.pos, kKept.size, w->currentSize(), Size{620, 400});
    // Created invisible, so the rearranging below is done before show() puts the window on the
    // screen.
    w->create(nullptr, nullptr, place.pos, place.size, {}, false);

    // The band moves down to leave the strip for the toolbar above it.
    {
        const Size da = w->drawingArea()->currentSize();
        const Size band = w->TitelHg->currentSize();
        w->TitelHg->topOffset = 28;
        // Positions count from the bottom. With a drawing area 372 high and a band of 50, y is 372
        // - 28 - 50 = 294; the band ends at 344 and the top 28 stay free for the toolbar.
        w->TitelHg->setPos({0, da.h - 28 - band.h});
    }
    // Save and cancel change places.
    {
        // Both positions are read before either button moves, otherwise the second would get the
        // place just assigned.
        const Point ok = w->BtnOK->currentPos(), cancel = w->BtnCancel->currentPos();
        w->BtnOK->setPos(cancel);
        w->BtnCancel->setPos(ok);
    }
    w->Subtitel->setData(xb::Value(llr("STZMLEINH")));

    auto* b = new VykXbpBrowse(w->drawingArea(), w);
    w->oBrowse = b;
    b->bottomOffset = w->nBtnH + w->nBtnAOben + w->nBtnAUnLiRe + 1;
    // The list starts below the toolbar strip and the band, so this 28 has to match the band's
    // topOffset and the toolbar height.
    b->topOffset = w->TitelHg->currentSize().h + 28;
    b->leftOffset = 0;
    b->rightOffset = 0;
    b->tabStop = true;
    b->tabWalksCells = false;  // Tab goes on to the buttons
    b->cursorMode = XBPBRW_CURSOR_ROW;
    // The browse holds no data of its own: these blocks move and report liste.row, counted from 1,
    // which delete, entry and save use as well.
    b->skipBlock = [w](int64_t n, XbpBrowse*) -> int64_t { return w->liste.skip(int(n)); };
    b->goTopBlock = [w](XbpBrowse*) { w->liste.row = 1; };
    b->goBottomBlock = [w](XbpBrowse*) { w->liste.row = w->liste.count(); };
    b->phyPosBlock = [w](XbpBrowse*) { return double(w->liste.row); };
    b->posBlock = [w](XbpBrowse*) { return double(w->liste.row); };
    b->firstPosBlock = 1;
    b->lastPosBlock = 1;
    b->keyboard = [w](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
        if (mp1.isNum()) STZ_Brw_TA(w, int(mp1.num()));
    };
    b->itemSelected = [w](const xb::Value&, const xb::Value&, XbpWindow*) {
        StdZett1g(w, w->oBrowse, w->BZ_, w->UD_, 0);
    };
    // Cuts a column out of the fixed-width text of the current line. The length test is needed
    // because substr throws when the start lies beyond the end.
    auto part = [w](size_t from, size_t width) {
        return [w, from, width]() -> xb::Value {
            const std::string t = w->liste.current().text();
            return xb::Value(from < t.size() ? t.substr(from, width) : std::string());
        };
    };
    // The pieces follow on from each other in the text (36 + 11 = 47, then 52, 57 and 62), but the
    // duration at 52 is shown as the last column. Changed widths in text() must be carried over
    // here, and a new column order to savedWidths.
    b->addColumn(part(0, 36), 36, llr("STZMITARB_I"));
    b->addColumn(part(36, 11), 11, llr("IC_DATUM"));
    b->addColumn(part(47, 5), 5, llr("IC_VON"));
    b->addColumn(part(57, 5), 5, llr("IC_BIS"));
    b->addColumn(part(62, 48), 48, llr("BZSDALLGRT_I"));
    b->addColumn(part(52, 5), 5, llr("BZDAUER"));
    b->create();
    BROSETCOLRIGHT(b, 4);
    BROSETCOLWIDTH(b, savedWidths());

    const auto tip = toolTip;
    const auto act = toolAction;
    // Shared by the toolbar and the OK button. STZsave returns false both for lines left over and
    // for a list without lines, and the window then stays open.
    auto save = [w] {
        if (w->closed) return;
        if (STZsave(w->liste, w->oBrowse, w->ZE_, w->UD_, w->oBrowse)) {
            StzEnde(w);
            return;
        }
        // Written lines have left the list, so the rows on the screen must be laid out again.
        stzRefresh(w);
        if (w->oBrowse) SetAppFocus(w->oBrowse);
    };
    // The entry dialog in its mode: 1 a new line, 2 continued, 3 after a break.
    auto entry = [w, act](int mode) { return act([w, mode] { StdZett1g(w, w->oBrowse, w->BZ_, w->UD_, mode); }); };
    // The key handlers find an element by its first number, so those ids must stay the ones passed
    // to Activate.
    const ToolbarElements el = joined({
        {
            ToolbarElement{{STZ_NEU, 375, 376, 0}, tip("BUNEU", "IC_STRGN"), entry(1)},
            ToolbarElement{{STZ_PLUS, 378, 379, 0}, tip("STZPLUS", "IC_NUMPLU"), entry(2)},
            ToolbarElement{{STZ_PAUS, 402, 403, 0}, tip("STZPAUS", "IC_NUMMIN"), entry(3)},
            ToolbarElement{{STZ_VORT, 405, 406, 0}, tip("STZVORT", "IC_NUMMAL"), act([w] {
                               StZBuVt(w, w->oBrowse, w->liste, w->UD_, w->BZ_, w->ZE_);
                               // StZBuVt gets the list itself, so the browse is brought into line
                               // with it afterwards.
                               stzRefresh(w);
                               if (w->oBrowse) SetAppFocus(w->oBrowse);
                           })},
            ToolbarElement::separator(),
            ToolbarElement{{STZ_SPEICHERN, 409, 410, 0}, tip("IC_SPEICHERN", "IC_STRGS"), act(save)},
            ToolbarElement::separator(),
        },
        cursorButtons("ZUMANF", "VORIGDS", "NAECHDS", "ANENDE", [w](auto move) { browseStep(w->oBrowse, move); }),
        {
            ToolbarElement::separator(),
            ToolbarElement{{STZ_LOESCHEN, 381, 382, 0}, tip("MARKDSLOE", "IC_ENTF"), act([w] { STZ_del(w); })},
        },
    });
    w->oSymbLei = new VYKsymbolleiste(w, {}, el, 28, 24,
                                      ToolbarLook(PresParams{{XBP_PP_BGCLR, xb::Value(double(GraMakeRGBColor(240, 240, 240)))}}));
    w->oSymbLei->create();
    w->BtnOK->activate = act(save);

    resizeParts(w, w->TitelHg, w->oBrowse, w->oSymbLei);
    w->show();
    w->setModalState(XBP_DISP_APPMODAL);
    b->goTop();
    b->forceStable();
    SetAppFocus(b);
    app::setHelpTopic(w, "buchennachtraegl.htm#stundenzettel");
    // Set last, so shownTimesheet does not return a window that is still being built.
    gShown.set(w);
    return w;
}

namespace timesheets {

// The entry drops the window pointer and returns an empty value; StdZettel has already shown its
// message if the tables did not open.
void registerFolder() {
    app::registerEntry("StdZettel", [](app::EntryCall& c) {
        StdZettel(c.owner);
        return xb::Value();
    });
}

}  // namespace timesheets

}  // namespace pyx

/*
 * Runs a modal dialog that asks for an employee, a subject, one or two dates and a check box, each
 * row shown only when the caller's criteria array asks for it. The constructor makes the controls,
 * UPDDlg sets the row flags, captions and callbacks, and create then places the rows wanted. The
 * callbacks work on local copies of the criteria, which reach the caller's array only after an
 * accepted OK. OK and Cancel post the close event that ends the loop, and the variable weiter
 * carries the answer.
 */
#include "users/paramdlg.h"

#include "app/bookingdates.h"
#include "app/entries.h"
#include "common/texts.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/handles.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "ui/dbcombobox.h"
#include "ui/modalloop.h"
#include "ui/placement.h"
#include "users/okkeys.h"
#include "users/usersearch.h"

namespace pyx::users {

using namespace gui;

namespace {

// Only constructs the control; UsrPrjDatDlg::create creates it later, so captions can still be
// changed in between.
XbpStatic* label(XbpWindow* da, Point pos, Size size, const std::string& text, int options) {
    auto* s = new XbpStatic(da, nullptr, pos, size);
    s->caption = xb::Value(text);
    s->options = options;
    return s;
}

// Counts from 1 like the criteria positions. An index out of range or a value that is no array
// gives the static nil, so short arrays are allowed and the returned reference stays valid.
const xb::Value& element(const xb::Value& a, size_t i) {
    static const xb::Value nil;
    return a.isArray() && i >= 1 && i <= a.arr()->size() ? (*a.arr())[i - 1] : nil;
}
std::string textOf(const xb::Value& v) { return v.isText() ? v.str() : std::string(); }
// Changes the element inside the array behind the const reference, which is how results reach the
// caller. The array never grows: a position beyond its end is ignored.
void put(const xb::Value& a, size_t i, const xb::Value& v) {
    if (a.isArray() && i >= 1 && i <= a.arr()->size()) (*a.arr())[i - 1] = v;
}

// The layout place of each control: {x, y}; rows are moved by create. The
// subject box is placed by its edit line: Qt drops its list as a popup.
struct Place {
    Point pos;
    Size size;
};
constexpr Place kUsrFn{{4, 156}, {100, 22}}, kUsrRa{{108, 156}, {240, 22}}, kUsrTxt{{109, 157}, {238, 20}},
    kUsrBtn{{350, 156}, {22, 22}}, kPrjFN{{4, 130}, {100, 22}}, kPrj{{108, 130}, {240, 22}},
    kPrjBtn{{350, 130}, {22, 22}}, kDatFN{{4, 104}, {100, 22}}, kVDt{{108, 104}, {100, 22}},
    kStrich{{232, 104}, {16, 22}}, kBDt{{248, 104}, {100, 22}}, kChk{{108, 74}, {238, 22}};

// A positive shift moves the control up, since y counts from the bottom edge.
void createAt(XbpWindow* w, const Place& p, int shift) {
    w->create(nullptr, nullptr, Point{p.pos.x, p.pos.y + shift});
}

}  // namespace

// Constructs the controls of all rows, whether shown or not, so UPDDlg can set any of them without
// a null check. Which ones are created is decided in create by the mit flags.
UsrPrjDatDlg::UsrPrjDatDlg(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                           PresParams pp, std::optional<bool> visible)
    : VykWizDlg(parent, owner, pos, size, std::move(pp), visible) {
    XbpWindow* da = drawingArea();
    constexpr int right = XBPSTATIC_TEXT_RIGHT | XBPSTATIC_TEXT_VCENTER;
    UsrFn = label(da, kUsrFn.pos, kUsrFn.size, "Mitarbeiter :", right);
    UsrRa = label(da, kUsrRa.pos, kUsrRa.size, "", 0);
    UsrRa->setPresParam({{XBP_PP_BGCLR, xb::Value(GRA_CLR_PALEGRAY)}});
    UsrTxt = label(da, kUsrTxt.pos, kUsrTxt.size, "", XBPSTATIC_TEXT_VCENTER);
    UsrTxt->setPresParam({{XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}});
    UsrBtn = new XbpPushButton(da, nullptr, kUsrBtn.pos, kUsrBtn.size);
    UsrBtn->caption = xb::Value(22);
    UsrBtn->tabStop = true;
    PrjFN = label(da, kPrjFN.pos, kPrjFN.size, "Betreff :", right);
    Prj = new XbpCombobox(da, nullptr, kPrj.pos, kPrj.size);
    Prj->tabStop = true;
    PrjBtn = new XbpPushButton(da, nullptr, kPrjBtn.pos, kPrjBtn.size);
    PrjBtn->caption = xb::Value(22);
    DatFN = label(da, kDatFN.pos, kDatFN.size, "Datum :", right);
    vDt = new DTpSLE(da, nullptr, kVDt.pos, kVDt.size);
    vDt->tabStop = true;
    Bindestrich = label(da, kStrich.pos, kStrich.size, "-", XBPSTATIC_TEXT_CENTER | XBPSTATIC_TEXT_VCENTER);
    bDt = new DTpSLE(da, nullptr, kBDt.pos, kBDt.size);
    bDt->tabStop = true;
    ChkBox = new XbpCheckbox(da, nullptr, kChk.pos, kChk.size);
    ChkBox->caption = xb::Value(xb::T("Zusatzoption anwenden"));
    ChkBox->tabStop = true;
}

// The mit flags must be set before this call, and a replaced control must already be in its
// member, because the rows are created here once.
UsrPrjDatDlg& UsrPrjDatDlg::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                   std::optional<Size> size, std::optional<PresParams> pp,
                                   std::optional<bool> visible, int extraHeight) {
    VykWizDlg::create(parent, owner, pos, size, pp, visible);
    setSize(WINSIZEKORR(this, extraHeight));
    const int top = free().second - 30;
    // Brings the user row to 30 below the top of the free space. With free().second = 246, top is
    // 216 and shift 60: the user row lies at 216, the subject row at 190. Without a user row shift
    // becomes 82 and the subject row moves up to 212.
    int shift = top - kUsrFn.pos.y;
    if (mitUsr) {
        createAt(UsrFn, kUsrFn, shift);
        createAt(UsrRa, kUsrRa, shift);
        createAt(UsrTxt, kUsrTxt, shift);
        createAt(UsrBtn, kUsrBtn, shift);
    } else {
        shift += 22;
    }
    if (mitPrj) {
        createAt(PrjFN, kPrjFN, shift);
        createAt(Prj, kPrj, shift);
        createAt(PrjBtn, kPrjBtn, shift);
    } else {
        shift += 22;
    }
    if (mitVDt) {
        createAt(DatFN, kDatFN, shift);
        createAt(vDt, kVDt, shift);
        // The second date exists only beside the first; mitBDt alone creates nothing.
        if (mitBDt) {
            createAt(Bindestrich, kStrich, shift);
            createAt(bDt, kBDt, shift);
        }
    } else {
        shift += 22;
    }
    if (mitChk) createAt(ChkBox, kChk, shift);
    return *this;
}

// Positions in aVtKrit: 1 to 3 user mode, text and marks; 4 to 6 subject flag, text and marks; 7
// date mode, 8 and 9 the dates, 10 and 11 their bounds; 12 window title, 13 title, 14 subtitle, 15
// Cancel and 16 OK caption; 17 to 19 check box flag, caption and state. Returns true only after an
// accepted OK.
bool UPDDlg(XbpWindow* oOwner, int UD_, int BZ_, const xb::Value& aVtKrit, const xb::Value& acDlgTxt,
            bool lPrjStaIgn_, bool lUsrWaReIgn_, const xb::Value& nBild) {
    ensureApplication();
    // 1. Working values.
    XbpWindow* focusBefore = SetAppFocus();
    // The first text decides for all: when it is filled, the others are taken from acDlgTxt too,
    // even where they are empty there.
    const bool lMitLang = acDlgTxt.isArray() && !element(acDlgTxt, 1).empty();
    auto dlgText = [&](size_t i) { return lMitLang ? textOf(element(acDlgTxt, i)) : std::string(); };
    const xb::Value lowBound = element(aVtKrit, 10), highBound = element(aVtKrit, 11);
    // Without a lower bound the dates are judged by BuDtErl for the user area, and the upper bound
    // is not looked at.
    const bool byPermission = lowBound.empty();
    // Copies, so that Cancel or closing the window leaves the caller's array as it was.
    std::string cUSlTxt = textOf(element(aVtKrit, 2)), cUSlMak = textOf(element(aVtKrit, 3));
    std::string cPSlTxt = textOf(element(aVtKrit, 5)), cPSlMak = textOf(element(aVtKrit, 6));
    xb::Date dVon = element(aVtKrit, 8).date(), dBis = element(aVtKrit, 9).date();
    bool weiter = false, lChkd = false;
    const size_t count = aVtKrit.isArray() ? aVtKrit.arr()->size() : 0;

    // 2. The dialog.
    auto owned = std::make_unique<UsrPrjDatDlg>(AppDesktop(), oOwner, std::nullopt, Size{512, 384});
    // The unique_ptr keeps ownership; the callbacks use this plain pointer and ask isLive where
    // the dialog may have gone meanwhile.
    UsrPrjDatDlg* d = owned.get();
    d->setFontCompoundName("8.Arial CE");
    auto* ownerDlg = dynamic_cast<XbpDialog*>(oOwner);
    const std::string title = textOf(element(aVtKrit, 12));
    // Falls back to the owner's title, and to an empty one when the owner is no dialog.
    d->setTitle(!title.empty() ? title : ownerDlg ? ownerDlg->getTitle() : std::string());
    d->Titel->caption = xb::Value(textOf(element(aVtKrit, 13)));
    if (ownerDlg) d->icon = ownerDlg->icon;
    d->minButton = false;
    d->maxButton = false;
    d->setMinSize({500, 380});
    if (const std::string ok = textOf(element(aVtKrit, 16)); !ok.empty()) d->BtnOK->caption = xb::Value(ok);
    if (const std::string c = textOf(element(aVtKrit, 15)); !c.empty()) d->BtnCancel->caption = xb::Value(c);
    if (lMitLang) {
        d->UsrFn->caption = xb::Value(dlgText(1) + ":");
        d->PrjFN->caption = xb::Value(dlgText(2) + ":");
        d->DatFN->caption = xb::Value(dlgText(3) + ":");
    }

    // 3. Rows.
    const double dateMode = element(aVtKrit, 7).num();
    // Mode 0 shows no date, mode 2 a range, any other positive mode the first date alone.
    d->mitVDt = dateMode > 0;
    d->mitBDt = dateMode == 2;
    // The check box elements are optional at the end of the array, hence the look at its length.
    d->mitChk = count > 16 && element(aVtKrit, 17).num() > 0;
    int nUsrMng = int(element(aVtKrit, 1).num());
    // Mode 1 shows the user as a fixed text, mode 2 lets him be chosen with the button.
    d->mitUsr = nUsrMng > 0;
    d->mitPrj = element(aVtKrit, 4).num() == 1;

    // 4. User row.
    if (d->mitUsr) d->UsrTxt->caption = xb::Value(" " + cUSlTxt);
    if (d->mitUsr && nUsrMng == 2) {
        d->UsrBtn->activate = [&, d](const xb::Value&, const xb::Value&, XbpWindow*) {
            const std::string t = lMitLang ? dlgText(4) : xb::T("Mitarbeiterauswahl");
            const int r = MitarbSuchen(d, xb::Value(t), cUSlMak, cUSlTxt, UD_, lUsrWaReIgn_);
            // The search runs its own dialog; should this one be gone afterwards, d must not be
            // touched.
            if (!isLive(d)) return;
            d->UsrTxt->setCaption(" " + cUSlTxt);
            // A positive result replaces the mode and is later written to element 1; otherwise the
            // mode stays.
            if (r > 0) nUsrMng = r;
            if (d->mitPrj)
                SetAppFocus(d->Prj);
            else if (d->mitVDt)
                SetAppFocus(d->vDt);
        };
    }

    // 5. Subject row: the names of all subjects in the drop-down list.
    int handedOn = 0;
    // The plain combo box of the constructor gives way to a database one at the same place. This
    // has to happen before create, which creates whatever Prj points to.
    if (d->mitPrj) {
        const Point pos = d->Prj->currentPos();
        const Size size = d->Prj->currentSize();
        delete d->Prj;
        auto* cb = new DbComboBox(d->drawingArea(), nullptr, pos, size);
        cb->alias = BZ_ > 0 ? dbe::ALIAS(BZ_) : std::string("BZ");
        cb->GleicheVorhanden = false;
        cb->tabStop = true;
        // The field shows the name from the record the subject area stands on, or an empty text
        // when the area is not open or is at its end.
        cb->dataLink = [BZ_](std::vector<xb::Value>&) {
            dbe::WorkArea* w = BZ_ > 0 ? dbe::workspace().findArea(BZ_) : dbe::workspace().findAlias("BZ");
            if (!w || !w->used() || w->eof()) return xb::Value(std::string());
            return xb::Value(xb::rtrim(w->get("BEZ").str()));
        };
        d->Prj = cb;
        // 16. The subject check when the field is left (not towards Cancel).
        cb->killInputFocus = [&, d, cb](const xb::Value&, const xb::Value&, XbpWindow*) {
            // The field left again by the hand-on below: checked already.
            if (handedOn > 0) {
                // Uses up one hand-on: the counter goes 1 to 0, and the next real leaving of the
                // field is checked again.
                --handedOn;
                return;
            }
            // Asked before the check runs, because the check may move the focus; this is where the
            // user was heading.
            XbpWindow* next = SetAppFocus();
            if (next == d->BtnCancel) return;
            app::EntryCall call;
            call.owner = d;
            // The arguments go by position, and the entry hands the marks and the text back in
            // args[10] and args[11], which are read below.
            call.args = {windowValue(cb), windowValue(d), xb::Value(BZ_), xb::Value(UD_), xb::Value(false),
                         xb::Value(false), xb::Value(true), xb::Value(true), {}, {}, xb::Value(cPSlMak),
                         xb::Value(cPSlTxt), {}, {}, xb::Value(lPrjStaIgn_)};
            app::registerDefaultEntries();
            app::callEntry("Betreff", call);
            // A refused text does not keep the user in the field: the focus goes
            // on where it was going, and OK takes what the check left.
            if (next && next != cb && isLive(next) && isLive(d) && SetAppFocus() == cb) {
                // Counted before the focus is set, since moving it away makes this callback run
                // again; without the count the check would be repeated.
                ++handedOn;
                SetAppFocus(next);
            }
            if (call.args.size() > 11 && call.args[10].isText() && call.args[11].isText()) {
                cPSlMak = call.args[10].str();
                cPSlTxt = call.args[11].str();
            }
        };
        // 17. The subject search.
        d->PrjBtn->activate = [&, d, cb](const xb::Value&, const xb::Value&, XbpWindow*) {
            app::EntryCall call;
            call.owner = d;
            call.args = {windowValue(d), xb::Value(lMitLang ? dlgText(5) : xb::T("Projekt auswählen")),
                         xb::Value(cPSlMak), xb::Value(cPSlTxt), xb::Value(BZ_)};
            app::registerDefaultEntries();
            const xb::Value r = app::callEntry("ProjSuDlg", call);
            // A search given up changes neither marks nor text.
            if (!r.logical() || !isLive(d)) return;
            if (call.args[2].isText()) cPSlMak = call.args[2].str();
            if (call.args[3].isText()) cPSlTxt = call.args[3].str();
            // Without a value setData asks the dataLink, so the field takes the name of the record
            // the area now stands on.
            cb->setData();
            SetAppFocus(cb);
        };
    }

    // 6./7. Date rows and their check.
    auto dateOk = [&, UD_, byPermission, lowBound, highBound](xb::Date day) {
        if (byPermission) return app::BuDtErl(day, xb::Value(UD_));
        // Both bounds belong to the allowed period; an empty date is refused.
        return !day.empty() && lowBound.date() <= day && day <= highBound.date();
    };
    auto linkDate = [&](DTpSLE* f, xb::Date* var) {
        // Works both ways: with a text it stores the date typed, and in either case it returns the
        // variable as text. var points to a local of UPDDlg, so the field must not outlive that
        // call.
        f->dataLink = [var](std::vector<xb::Value>& args) {
            if (!args.empty() && args[0].isText()) *var = xb::ctod(args[0].str());
            return xb::Value(xb::dtoc(*var));
        };
        f->setInputFocus = [f](const xb::Value&, const xb::Value&, XbpWindow*) {
            // Marks the whole text, so that typing replaces the old date.
            f->setMarked(1, int(f->editBuffer().size()) + 1);
        };
        f->bValid = [dateOk](xb::Date day, bool, bool) { return dateOk(day); };
        // Fields in this list are filled after create and written back by OK; a field left out
        // would keep its variable unchanged.
        d->editControls.push_back(f);
    };
    if (d->mitVDt) linkDate(d->vDt, &dVon);
    if (d->mitVDt && d->mitBDt) linkDate(d->bDt, &dBis);

    // 8. Check box.
    if (d->mitChk) {
        d->ChkBox->caption = xb::Value(textOf(element(aVtKrit, 18)));
        lChkd = element(aVtKrit, 19).logical();
        // Same two-way rule as the dates: a logical argument is stored, and the current state is
        // returned.
        d->ChkBox->dataLink = [&lChkd](std::vector<xb::Value>& args) {
            if (!args.empty() && args[0].isLogical()) lChkd = args[0].logical();
            return xb::Value(lChkd);
        };
        d->editControls.push_back(d->ChkBox);
    }
    // 9. Picture.
    if (nBild.isNum()) d->Bild->caption = nBild;

    // 10. Keys and buttons.
    d->keyboard = [d](const xb::Value& key, const xb::Value&, XbpWindow*) {
        okCancelKeys(d->BtnOK, d->BtnCancel, int(key.num()));
    };
    d->BtnCancel->activate = [&, d](const xb::Value&, const xb::Value&, XbpWindow*) {
        // Takes back an earlier accepted OK whose close event is still waiting.
        weiter = false;
        PostAppEvent(xbeP_Close, {}, {}, d);
    };
    // 18. OK: the dates checked, the box when one fails.
    d->BtnOK->activate = [&, d](const xb::Value&, const xb::Value&, XbpWindow*) {
        // The typed values reach dVon, dBis and lChkd only through the data links, so they are
        // fetched before the check; otherwise old dates would be judged.
        for (XbpWindow* c : d->editControls) writeBackDataLink(c);
        // The range must also be in order: from the 10th to the 5th is refused even when both days
        // are allowed.
        if (d->mitVDt && d->mitBDt)
            weiter = dVon <= dBis && dateOk(dVon) && dateOk(dBis);
        else if (d->mitVDt)
            weiter = dateOk(dVon);
        else
            weiter = true;
        // After a refusal weiter is false and the dialog stays open for a correction.
        if (weiter)
            PostAppEvent(xbeP_Close, {}, {}, d);
        else
            Fehler(d, llr("IC_ERROR"), llr("DATUNKORR_I"));
    };

    // 11./12. Create, then OK left of Cancel.
    d->create(nullptr, nullptr, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0);
    {
        const Point ok = d->BtnOK->currentPos(), cancel = d->BtnCancel->currentPos();
        // The two positions are read before either button moves; otherwise the second would get a
        // place already changed.
        d->BtnOK->setPos(cancel);
        d->BtnCancel->setPos(ok);
    }
    if (d->mitPrj) d->Prj->setData(xb::Value(cPSlTxt));
    // In the single date mode bDt was never created, so its button has no widget and is passed
    // over.
    for (DTpSLE* f : {d->vDt, d->bDt})
        if (f->Button && f->Button->widget()) f->Button->setCaption(74);
    // Create has made the button with the rest of the row; a fixed user needs none.
    if (d->mitUsr && nUsrMng == 1) {
        d->UsrBtn->destroy();
    }
    if (d->mitChk) d->ChkBox->setData(lChkd);
    d->Subtitel->setData(xb::Value(textOf(element(aVtKrit, 14))));
    // Loads dVon and dBis through the data links. The check box is in the list too, but it is no
    // XbpSLE and was set above.
    for (XbpWindow* c : d->editControls)
        if (auto* s = dynamic_cast<XbpSLE*>(c))
            s->setData();
    d->setPos(ZENTRPOS(d, AppDesktop()));

    // 13. Shown, modal, the focus on the first thing to choose.
    d->show();
    d->setModalState(XBP_DISP_APPMODAL);
    // The user button comes first only when there is a choice; a dialog with nothing but the check
    // box sets no focus here.
    if (d->mitUsr && nUsrMng == 2)
        SetAppFocus(d->UsrBtn);
    else if (d->mitPrj)
        SetAppFocus(d->Prj);
    else if (d->mitVDt)
        SetAppFocus(d->vDt);
    runModalHook(*d);

    // 14. Events until the close event.
    runModal(0, [d](ModalEvent& ev) { return isLive(d) && !ev.is(xbeP_Close); });

    // 19. Written back only when OK was accepted.
    if (weiter) {
        // The elements of hidden rows keep what they held.
        if (d->mitUsr) {
            // Holds the search result when a user was chosen, not the mode the caller passed.
            put(aVtKrit, 1, xb::Value(nUsrMng));
            put(aVtKrit, 2, xb::Value(cUSlTxt));
            put(aVtKrit, 3, xb::Value(cUSlMak));
        }
        if (d->mitPrj) {
            put(aVtKrit, 5, xb::Value(cPSlTxt));
            put(aVtKrit, 6, xb::Value(cPSlMak));
        }
        if (d->mitVDt) put(aVtKrit, 8, xb::Value(dVon));
        if (d->mitVDt && d->mitBDt) put(aVtKrit, 9, xb::Value(dBis));
        // Dropped by put when the array ends before element 19, although the box was shown from 17
        // elements on.
        if (d->mitChk) put(aVtKrit, 19, xb::Value(lChkd));
    }
    // Ends a dialog that is still there and hands over the window that had the focus at the start.
    if (isLive(d)) DlgEnde(d, focusBefore);
    // Deleted before the return, because its callbacks refer to locals of this function.
    owned.reset();
    return weiter;
}

}  // namespace pyx::users

// The user form's dialog: start, wiring of the fields, the tree buttons, the
// rights list, the workspace of its own and the end.
#include "users/userform.h"
#include "ui/toolbar.h"
#include "users/rightstab.h"
#include "users/usertoolbar.h"

#include <algorithm>
#include <functional>

#include <QPixmap>

#include "app/entries.h"
#include "app/helpcalls.h"
#include "app/mainvars.h"
#include "app/otherdata.h"
#include "app/permissions.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "dialogs/browsecols.h"
#include "dialogs/listbox.h"
#include "dialogs/messages.h"
#include "models/models.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/handles.h"
#include "platform/gui/help.h"
#include "platform/lang/lang.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "records/progend.h"
#include "system/vykthread.h"
#include "tables/globals.h"
#include "ui/dbcombobox.h"
#include "ui/placement.h"
#include "ui/tabpgctrl.h"
#include "ui/tooltip.h"
#include "ui/validators.h"
#include "users/rightscat.h"
#include "users/selection.h"
#include "users/subjectsel.h"
#include "users/usertable.h"
#include "users/usertree.h"

namespace pyx::users {

using namespace pyx::gui;

namespace {

// One running form: its workspace, session and state.
struct Running {
    // Members are destroyed in reverse order: the dialog state with its form goes first, then the
    // session, and the workspace last, so the form never outlives the areas its callbacks look up.
    std::unique_ptr<dbe::Workspace> ws;
    std::shared_ptr<ServerSession> session;
    std::unique_ptr<UserDialog> st;
};
// This list owns the open forms. A form joins it at the very end of UserSDDlg and leaves it in
// finish, so a start that breaks off earlier simply frees its Running on return.
std::vector<std::unique_ptr<Running>>& running() {
    static std::vector<std::unique_ptr<Running>> r;
    return r;
}

// Finds the owner by comparing dialog pointers. Null means the form has not joined the list yet or
// has already been taken out by finish; UserSDDlgEnd then does nothing.
Running* runningOf(const SDUserForm* d) {
    for (auto& r : running())
        if (r->st && r->st->oDlg.get() == d) return r.get();
    return nullptr;
}

// Wraps a function without parameters as a window callback. The function is moved into the
// closure, so whatever it captured by value lives as long as the callback is installed.
Callback action(std::function<void()> f) {
    return [f = std::move(f)](const xb::Value&, const xb::Value&, XbpWindow*) { f(); };
}

// A value that is not text gives the empty string, so callers can pass field values and call
// arguments without testing their type first.
std::string textOf(const xb::Value& v) { return v.isText() ? v.str() : std::string(); }

// Used on both sides of a comparison, so that a difference in case or in outer blanks does not
// count as a change: " Lager" and "LAGER" are equal.
std::string upTrim(const std::string& s) { return xb::upper(xb::alltrim(s)); }

// The value the alias's current record holds in the calling thread's areas.
xb::Value aliasField(const std::string& alias, const char* field) {
    // An unknown alias, a closed area and the end of the table all give empty text, for number
    // fields too. Callers therefore need no check of their own before they trim or show the
    // result.
    dbe::WorkArea* a = dbe::workspace().findAlias(alias);
    if (!a || !a->used() || a->eof()) return xb::Value(std::string());
    return a->get(field);
}

// The mark runs from position 1 to one past the last character: a text of four characters gives 1
// and 5, an empty field 1 and 1.
void markAllOnFocus(XbpSLE* f) {
    f->setInputFocus = [f](const xb::Value&, const xb::Value&, XbpWindow*) {
        f->setMarked(1, int(f->editBuffer().size()) + 1);
    };
}

void markAllOnFocus(XbpCombobox* c) {
    c->setInputFocus = [c](const xb::Value&, const xb::Value&, XbpWindow*) {
        c->setMarked(1, int(c->editBuffer().size()) + 1);
    };
}

// Each window class keeps its caption in a member of its own, so the class is found by
// dynamic_cast; a window of a class not listed here is left as it is. With colon set, the mark is
// appended to the translated text, so it must not be part of the text itself.
void caption(XbpWindow* w, const char* key, bool colon = false) {
    const std::string t = llr(key) + (colon ? ":" : "");
    if (auto* s = dynamic_cast<XbpStatic*>(w)) s->caption = xb::Value(t);
    else if (auto* b = dynamic_cast<XbpPushButton*>(w)) b->caption = xb::Value(t);
    else if (auto* c = dynamic_cast<XbpCheckbox*>(w)) c->caption = xb::Value(t);
    else if (auto* p = dynamic_cast<XbpTabPage*>(w)) p->caption = t;
}

// A table combo box in the place of the layout's combo box.
DbComboBox* replaceCombo(XbpCombobox*& member, const std::string& alias) {
    // The member is passed by reference, so the form's own pointer is switched to the new box.
    // Parent, place, size and colours are read from the old box before it is deleted. Handlers set
    // on the old box are lost with it, so a box must be replaced before it is wired or put into
    // editControls.
    XbpCombobox* old = member;
    auto* cb = new DbComboBox(old->parent(), old->owner(), old->currentPos(), old->currentSize(), old->presParams());
    cb->tabStop = true;
    cb->alias = alias;
    member = cb;
    delete old;
    return cb;
}

// Runs before the form is created. The third argument marks the labels that stand in front of a
// field and end in a colon; page titles, buttons and check boxes go without it.
void captions(SDUserForm* d) {
    caption(d->TabPgStam, "UDSDSTAMMD");
    caption(d->StaticVorgabe, "UDSDVORGABE");
    caption(d->StaticOrg, "UDSDORG");
    caption(d->StaticAnr, "UDSDANREFN_I", true);
    caption(d->StaticNam, "UDSDNAVOFN_I", true);
    caption(d->StaticAdr, "UDSDADREFN_I", true);
    caption(d->StaticOrt, "UDSDPLZOFN_I", true);
    caption(d->StaticTel, "UDSDTELEFN_I", true);
    caption(d->StaticGeb, "UDSDGEBOFN_I", true);
    caption(d->StaticSvnr, "UDSDSVNRFN_I", true);
    caption(d->ReligionFn, "UDSDRELIFN_I", true);
    caption(d->StaticEintr, "UDSDEINTFN_I", true);
    caption(d->StaticAustr, "UDSDAUSTFN_I", true);
    caption(d->F, "UDSDPFLIFN_I");
    caption(d->Anwe, "UDSDNIANFN_I");
    caption(d->StaticVorges, "UDSDVORGFN_I", true);
    caption(d->StaticDg, "UDSDDIENRT_I", true);
    caption(d->StaticAbt, "UDSDABTEFN_I", true);
    caption(d->StaticBem, "UDSDBEMERK", true);
    caption(d->StaticInfo, "UDSDINFO", true);
    caption(d->StaticID, "USSDID", true);
    caption(d->E, "UDSDAKTIFN_I");
    caption(d->Ce, "UDSDAKTCFN_I");
    caption(d->StaticZul, "UDSDZULEFN_I", true);
    caption(d->TabPgLohn, "UDSDLOHNDAT");
    caption(d->ZKtoRa, "MOBE1FN_I");
    caption(d->ZModellRa, "UDSDZMODFN_I");
    caption(d->UrlAnspRa, "UDSDURLART");
    caption(d->KostenRa, "UDSDKOSTEN");
    caption(d->StaMk1, "UDSDKOS1FN_I", true);
    caption(d->FnMK1abD, "UDSDKOS3FN_I", true);
    caption(d->StaMk2, "UDSDKOS2FN_I", true);
    caption(d->StaStdpw, "UDSDWOSTFN_I", true);
    caption(d->StaDnnr, "UDSDDNNR", true);
    caption(d->StaKst, "BZSDKSTEFN_I", true);
    caption(d->ZastdsttFn, "USDSDPER", true);
    caption(d->EuStdFn, "UDSDOGZGFN_I", true);
    caption(d->Uastt1Fn, "UDSDSTICH", true);
    caption(d->Uastt2Fn, "UDSDAJBERE");
    caption(d->NaSchwAG, "UDNASCHWAG");
    caption(d->TabPgGrup, "ZUMNGRUPPMP_I");
    caption(d->GrpMitgl, "UDSDMITGFT_I");
    caption(d->KGrpMitgl, "UDSDKZUGFT_I");
    caption(d->BtnGrpKopie, "IC_KOPIEREN");
    caption(d->TabPgRech, "ZUMNURECHMP_I");
    caption(d->AktRecht, "UDSDRECHT");
    caption(d->Re0, "UDSDZUGR");
    caption(d->SupAequi, "UDSDSUPV");
    caption(d->BtnRechtEd, "UDSDREKOP_TN");
    caption(d->KaertchencodeFn, "UDSDKAERFT_I");
    caption(d->BtnAlphab, "UDSDALPHAB");
    caption(d->BtnHierar, "UDSDHIERAR");
    caption(d->BtnAktual, "UDSDAKTUAL");
}

// The check reads an unreadable text as the empty date, so an empty date is
// allowed only where nothing but blanks and separators was typed: a mistyped
// date is refused, not stored as no date.
bool dateCheck(XbpSLE* f, const xb::Value& emptyOk = {}) {
    const bool blank = f->editBuffer().find_first_not_of(" ./-") == std::string::npos;
    // Both conditions must hold. Left out, emptyOk counts as true, so "  .  ." may pass as no
    // date, while "31.13." holds digits and may not. With emptyOk false, even a blank field is
    // passed on as not allowed to be empty.
    const bool mayBeEmpty = (emptyOk.isLogical() ? emptyOk.logical() : true) && blank;
    return DATUM(f, xb::Value(mayBeEmpty), {}, {}, nullptr, {},
                 xb::Value::array({xb::Value(llr("IC_ERROR")), xb::Value(llr("DATNOK"))}));
}

void onLeave(XbpWindow* w, std::function<void()> f) {
    // A window has one killInputFocus, and a second assignment replaces the first. A field must
    // therefore stand in just one of the leave lists in wire, or it loses the earlier handler.
    w->killInputFocus = [f = std::move(f)](const xb::Value&, const xb::Value&, XbpWindow*) { f(); };
}

// The wiring of the fields, before the form is created.
void wire(UserDialog& st) {
    // The callbacks below keep plain pointers to the form and its state. That holds because the
    // state lies on the heap and does not move when its Running is handed over to the list of open
    // forms.
    SDUserForm* d = st.oDlg.get();
    UserDialog* s = &st;
    captions(d);
    for (XbpMLE* m : {d->Re1Mle, d->Re2Mle, d->Re3Mle}) m->editable = false;
    d->ID->keyboard = [d](const xb::Value&, const xb::Value&, XbpWindow*) { Gross(d->ID); };

    for (XbpSLE* f : {d->Anrede, d->Name, d->Vorname, d->Adresse, d->Lkz, d->Plz, d->Ort, d->Tel, d->Geboren,
                      d->Email, d->Svnr, d->Religion, d->Ete, d->Lte, d->Atd, d->Bemerk, d->InfoAnwe, d->SLEMk1,
                      d->Mk1abd, d->SLEMk2, d->SLEStdpw, d->SLEDnnr, d->SLEKst, d->Zastd, d->Zastdstt, d->Eustd,
                      d->Uastt, d->G})
        markAllOnFocus(f);
    for (XbpSLE* f : {d->SLEMk1, d->SLEMk2, d->SLEStdpw, d->SLEDnnr, d->SLEKst, d->Zastd, d->Eustd})
        f->align = XBPSLE_RIGHT;

    for (XbpSLE* f : {d->Anrede, d->Name, d->Vorname, d->Adresse, d->Lkz, d->Plz, d->Ort, d->Tel, d->Email, d->Svnr,
                      d->Religion, d->Bemerk, d->InfoAnwe, d->ID, d->SLEDnnr, d->SLEKst, d->G})
        onLeave(f, [d, f] { d->AendChk(f->changed); });
    for (XbpSLE* f : {d->Geboren, d->Ete, d->Lte, d->Atd, d->Mk1abd, d->Zastdstt})
        onLeave(f, [d, f] {
            // The change is reported before the date is checked, so it is registered even when the
            // text turns out to be no date.
            d->AendChk(f->changed);
            dateCheck(f);
        });
    onLeave(d->Uastt, [d] {
        d->AendChk(d->Uastt->changed);
        // The date may be empty only while no entitlement kind is entered beside it: with the kind
        // box blank the argument is true, with a kind in it false, and then a date is required.
        dateCheck(d->Uastt, xb::Value(xb::alltrim(d->UrlAnspArtCB->editBuffer()).empty()));
    });
    for (XbpSLE* f : {d->SLEMk1, d->SLEMk2}) {
        onLeave(f, [d, f, s] {
            // The number check runs only when AendChk reports a change. The picture is read from
            // the state at the moment of leaving, not when the handler is installed.
            if (d->AendChk(f->changed)) Zahl(f, xb::Value(s->cMKpic));
        });
    }
    onLeave(d->SLEStdpw, [d] {
        d->AendChk(d->SLEStdpw->changed);
        Dauer(d->SLEStdpw);
    });
    for (XbpSLE* f : {d->Zastd, d->Eustd})
        onLeave(f, [d, f] {
            d->AendChk(f->changed);
            Dauer(f, {}, xb::Value(true));
        });
    for (XbpCheckbox* c : {d->F, d->E, d->Anwe, d->NaSchwAG})
        c->selected = [d](const xb::Value&, const xb::Value&, XbpWindow*) { d->AendChk(true); };
    d->SupAequi->selected = [d, s](const xb::Value& state, const xb::Value&, XbpWindow*) {
        // The tick is kept in the dialog state; no field of the user record is written here.
        s->lZRSupAe = state.logical();
        d->AendChk(true);
    };

    // The rates with their own picture; a comma or a point as decimal mark.
    for (auto [f, field] : {std::pair{d->SLEMk1, "MK1"}, std::pair{d->SLEMk2, "MK2"}}) {
        // The data links share one protocol: an empty vector asks for the value to show, a filled
        // one carries the entered value in its first element, which is stored and returned. The
        // area is looked up by QVC on each call, because QVC is set only in create, after this
        // wiring, and a closed area must yield an empty value.
        f->dataLink = [d, s, field = std::string(field)](std::vector<xb::Value>& a) -> xb::Value {
            dbe::WorkArea* w = dbe::workspace().findArea(d->QVC);
            if (!w || !w->used()) return xb::Value(std::string());
            if (a.empty())
                return xb::Value(xb::alltrim(xb::transform(w->get(field), lang::readablePicture(s->cMKpic))));
            // The text is turned back into a number by cVal before it goes into the record, as the
            // reading side shows it formatted by the picture and trimmed.
            w->put(field, xb::Value(cVal(textOf(a[0]))));
            return a[0];
        };
    }
    d->Anwe->dataLink = [d](std::vector<xb::Value>& a) -> xb::Value {
        dbe::WorkArea* w = dbe::workspace().findArea(d->QVC);
        if (!w || !w->used()) return xb::Value(false);
        if (a.empty()) return xb::Value(w->get("UDK").logical());
        w->put("UDK", xb::Value(a[0].logical()));
        return a[0];
    };
    d->SupAequi->dataLink = [s](std::vector<xb::Value>& a) -> xb::Value {
        if (a.empty()) return xb::Value(app::istSupAeq("", 0));
        s->lZRSupAe = a[0].logical();
        return a[0];
    };

    // Supervisor: shows the person, stores his number; an unknown text keeps
    // the number the record holds.
    d->ComboVorges->dataLink = [d](std::vector<xb::Value>& a) -> xb::Value {
        dbe::WorkArea* w = dbe::workspace().findArea(d->QVC);
        if (!w || !w->used()) return xb::Value(std::string());
        if (a.empty()) return xb::Value(xb::rtrim(Usr_VorgNam(w->get("BV").num(), d->QVC)));
        w->put("BV", xb::Value(Usr_UserNr(textOf(a[0]), d->QVC, w->get("BV").num())));
        return a[0];
    };
    d->ComboDg->dataLink = [d](std::vector<xb::Value>& a) -> xb::Value {
        dbe::WorkArea* w = dbe::workspace().findArea(d->QVC);
        if (!w || !w->used()) return xb::Value(std::string());
        if (a.empty()) return xb::Value(xb::alltrim(textOf(w->get("DG"))));
        DgSich(d->QVC, textOf(a[0]));
        return a[0];
    };
    d->ComboVorges->killInputFocus = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        d->AendChk(inCBsuchen(d->ComboVorges, false));
    };
    d->ComboDg->killInputFocus = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        d->AendChk(inCBsuchen(d->ComboDg));
    };

    // The four table combo boxes.
    const std::string aliasBZ = dbe::ALIAS(st.nBZ), aliasUD = dbe::ALIAS(st.nUD), aliasMO = dbe::ALIAS(st.nMO),
                      aliasUA = dbe::ALIAS(st.nUA);
    // The links of the table boxes read by alias through aliasField instead of by area number, so
    // the same link also works in a thread that has its own copy of the table open.
    DbComboBox* vorgab = replaceCombo(d->ComboVorgab, aliasBZ);
    vorgab->GleicheVorhanden = false;
    vorgab->dataLink = [s, aliasBZ](std::vector<xb::Value>& a) -> xb::Value {
        if (a.empty()) return xb::Value(xb::rtrim(textOf(aliasField(aliasBZ, "BEZ"))));
        // The entered subject goes into the dialog state, not into a record; its number is settled
        // when the box is left.
        s->cBetreff = textOf(a[0]);
        return a[0];
    };
    vorgab->killInputFocus = [d, s, vorgab, aliasBZ](const xb::Value&, const xb::Value&, XbpWindow*) {
        // The subject is looked up through the entry registered as "Betreff", which gets the box,
        // the form and both area numbers. Only a logical true counts as found; another type or
        // false takes the branch that sets the number to 0.
        app::EntryCall call;
        call.args = {windowValue(vorgab), windowValue(d), xb::Value(d->nBZ), xb::Value(d->QVC), xb::Value(false),
                     xb::Value(false), xb::Value(false), xb::Value(false)};
        const xb::Value ok = app::callEntry("Betreff", call);
        if (ok.isLogical() && ok.logical()) {
            // The left side is compared as it stands, so cAktBetreff has to be held trimmed and in
            // upper case. The number is then taken from the record on which the subject table
            // stands after the lookup.
            d->AendChk(d->cAktBetreff != upTrim(vorgab->editBuffer()));
            d->ComboVorgab->cargo = aliasField(aliasBZ, "NR");
        } else {
            d->ComboVorgab->cargo = xb::Value(0);
        }
        (void)s;
    };

    DbComboBox* abt = replaceCombo(d->ComboAbt, aliasUD);
    abt->dataLink = [d, aliasUD](std::vector<xb::Value>& a) -> xb::Value {
        // Reading goes through the alias, writing through QVC: the list can be filled from one
        // record after another while an entry still lands in the record the form shows.
        if (a.empty()) return xb::Value(xb::alltrim(textOf(aliasField(aliasUD, "ABTEILUNG"))));
        if (dbe::WorkArea* w = dbe::workspace().findArea(d->QVC); w && w->used())
            w->put("ABTEILUNG", xb::Value(textOf(a[0])));
        return a[0];
    };
    abt->killInputFocus = [d, abt](const xb::Value&, const xb::Value&, XbpWindow*) {
        dbe::WorkArea* w = dbe::workspace().findArea(d->QVC);
        // Compares the entry with the field in the record, so this must run before the data link
        // writes the new text; afterwards both sides would be equal and the change unnoticed.
        if (w && w->used()) d->AendChk(upTrim(textOf(w->get("ABTEILUNG"))) != upTrim(abt->editBuffer()));
    };

    DbComboBox* model = replaceCombo(d->ZeitmodellCB, aliasMO);
    model->dataLink = [aliasMO](std::vector<xb::Value>& a) -> xb::Value {
        if (!a.empty()) return a[0];
        // A model without a number gives empty text instead of a bare ", ". Otherwise the entry
        // reads number, separator, name, for example "7, Teilzeit", and the leave handler below
        // relies on that separator.
        const std::string nr = xb::alltrim(textOf(aliasField(aliasMO, "MNR")));
        if (nr.empty()) return xb::Value(std::string());
        return xb::Value(nr + ", " + xb::alltrim(textOf(aliasField(aliasMO, "MODELL"))));
    };
    model->killInputFocus = [d, s, model](const xb::Value&, const xb::Value&, XbpWindow*) {
        if (d->AendChk(inCBsuchen(model))) {
            const std::string t = model->editBuffer();
            // Cuts at the first ", ": "7, Teilzeit" looks up "Teilzeit", and "7, Mo, Di" looks up
            // "Mo, Di". A text without the separator is looked up whole. The number is renewed
            // only when AendChk reports a change, so otherwise the box keeps the one it had.
            const size_t p = t.find(", ");
            model->cargo = xb::Value(ModNr(p == std::string::npos ? t : t.substr(p + 2), s->nMO));
        }
    };

    DbComboBox* kind = replaceCombo(d->UrlAnspArtCB, aliasUA);
    kind->dataLink = [aliasUA](std::vector<xb::Value>& a) -> xb::Value {
        if (!a.empty()) return a[0];
        return xb::Value(xb::alltrim(textOf(aliasField(aliasUA, "URLANSPART"))));
    };
    kind->killInputFocus = [d, s, kind](const xb::Value&, const xb::Value&, XbpWindow*) {
        // Like the time model, the box carries the number of its entry in cargo; it is fetched
        // only after a reported change.
        if (d->AendChk(inCBsuchen(kind))) kind->cargo = xb::Value(double(UAANr(kind->editBuffer(), s->nUA)));
    };

    // The entry parts mark their text on focus, the default subject's does not.
    for (XbpCombobox* c : {d->ComboVorges, d->ComboDg, d->ComboAbt, d->ZeitmodellCB, d->UrlAnspArtCB})
        markAllOnFocus(c);

    // Entry parts of the combo boxes and the two check boxes join the list.
    for (XbpWindow* c : std::initializer_list<XbpWindow*>{d->ComboVorgab, d->ComboVorges, d->ComboDg, d->ComboAbt,
                                                         d->ZeitmodellCB, d->UrlAnspArtCB, d->Anwe, d->SupAequi})
        d->editControls.push_back(c);

    // The group buttons.
    auto move = [d](XbpListBox* from, XbpListBox* to) {
        // The marked texts are copied and added to the other list before the marked entries are
        // removed from the source; the other way round there would be nothing left to copy.
        // Whether something was removed decides whether a change is reported.
        std::vector<std::string> marked;
        for (int i : from->getData()) marked.push_back(from->getItem(i));
        LBoxAdd2(to, marked, true);
        d->AendChk(LBoxDelMark(from));
    };
    // Both actions take a copy of move, since the local lambda is gone when wire returns.
    d->BtnKMgl->activate = action([d, move] { move(d->LBxGrpMitgl, d->LBxKGrpMgl); });
    d->BtnMitgl->activate = action([d, move] { move(d->LBxKGrpMgl, d->LBxGrpMitgl); });
}

// The rights list inside its frame.
void makeRightsList(UserDialog& st) {
    SDUserForm* d = st.oDlg.get();
    auto* b = new XbpBrowse(d->ReListRa, nullptr, Point{2, 2}, Size{260, 304},
                            {{XBP_PP_HILITE_FGCLR, xb::Value(XBPSYSCLR_HILITEFOREGROUND)},
                             {XBP_PP_HILITE_BGCLR, xb::Value(XBPSYSCLR_HILITEBACKGROUND)}});
    d->rightsBrowse = b;
    b->hide();
    b->tabStop = true;
    // The cursor marks whole rows: Tab goes on to the level buttons.
    b->tabWalksCells = false;
    b->cursorMode = XBPBRW_CURSOR_ROW;
    b->hScroll = false;
    bool sup = false;
    // The cargo holds two elements: the current row, counted from 1, and the array of rows. The
    // cursor movement and the column blocks share it, so it must be set before moveOverArray, and
    // its layout must not change on one side only.
    b->cargo = xb::Value::array({xb::Value(1), rightsRows(st.nUD, st.rightsText, sup)});
    st.lZRSupAe = sup;
    moveOverArray(b);
    auto row = [b]() -> int { return int((*b->cargo.arr())[0].num()); };
    auto cell = [b, row](size_t col) {
        // Rows and columns count from 1: with the cursor on row 3, cell(4) reads element [2][3].
        // The rows are fetched from the cargo at each call, so a new array put there is shown at
        // once. A missing array, a row outside it or a short line gives empty text, which also
        // covers an empty list.
        return [b, row, col]() -> xb::Value {
            const xb::Value& r = (*b->cargo.arr())[1];
            const int i = row();
            if (!r.isArray() || i < 1 || i > int(r.arr()->size())) return xb::Value(std::string());
            const xb::Value& line = (*r.arr())[size_t(i) - 1];
            if (!line.isArray() || line.arr()->size() < col) return xb::Value(std::string());
            return (*line.arr())[col - 1];
        };
    };
    // Columns 2 to 4 of a line are shown; the first element is left out. The widths are starting
    // values that UserSDDlg adjusts after the list is created.
    b->addColumn(cell(2), 2, llr("UDSDMAX"));
    b->addColumn(cell(3), 14, llr("UDSDUSER"));
    b->addColumn(cell(4), 232, llr("UDSDRECHT"));
}

// The tree anew: alphabetical or along the supervisors.
void rebuildTree(UserDialog& st, bool hierarchy) {
    SDUserForm* d = st.oDlg.get();
    XbpTreeView* t = d->TreeView1;
    t->destroy();
    // The old entries are taken off the root before the tree is created again, so that they do not
    // appear beside the new ones. The area entry in the state pointed to one of them and is
    // therefore set anew below.
    for (XbpTreeViewItem* c : t->rootItem()->getChildItems()) t->rootItem()->delItem(c);
    t->hasLines = true;
    t->hasButtons = true;
    t->create();
    st.oArea = t->rootItem()->addItem(llr("UDSDMITARB"));
    if (hierarchy)
        UsrTreeH(d, st.oArea, st.nUD);
    else
        UsrTreeA(st.oArea, st.nUD);
    SetAppFocus(t);
    // Every level open: staff deep down a chain is seen without a click.
    std::function<void(XbpTreeViewItem*)> expandAll = [&](XbpTreeViewItem* i) {
        // Opens the entry and then goes down through its children. The lambda calls itself through
        // the reference it captured, which is valid because it is used only within this function.
        i->expand(true);
        for (XbpTreeViewItem* c : i->getChildItems()) expandAll(c);
    };
    expandAll(st.oArea);
}

// Step 6: the first user to show; false when the user may see nobody.
bool chooseFirstUser(UserDialog& st, const std::string& cID) {
    std::string id = cID;
    // Without right 41 at level 2, or with a blank identifier, the search is for the logged-in
    // user himself, whoever was asked for.
    if (!app::zErlaubt(41, 2, xb::Value(false)) || xb::alltrim(id).empty()) id = c_UsrID;
    dbe::DBSELECTAREA(st.nUD);
    UsrSuchM(US_ID, xb::Value(id), true);
    bool found = !dbe::Eof();
    // When the search ran off the end, the logged-in user is tried next. If he is not found
    // either, or the record reached may not be seen, the table is walked from the top to the first
    // record uErlaubt accepts.
    if (!found) found = UsrSuchM(US_ID, xb::Value(c_UsrID), true) && !dbe::Eof();
    if (!found || !app::uErlaubt(false, st.nUD, false)) {
        dbe::DBGOTOP();
        while (!dbe::Eof() && !app::uErlaubt(false, st.nUD, false)) dbe::DBSKIP(1);
    }
    // End of table here means the walk met no permitted record; the caller then closes the tables
    // and shows no form.
    if (dbe::Eof()) return false;
    dbe::DBSELECTAREA(st.nBZ);
    // The subject table is selected for this search, so the key is read from the user area by its
    // number.
    PrjSuchM(1, dbe::workspace().area(st.nUD).get("NR"), true);
    st.cBetreff = dbe::Eof() ? std::string() : xb::rtrim(textOf(dbe::fieldGet("BEZ")));
    dbe::DBSELECTAREA(st.nUD);
    return true;
}

void finish(Running* r) {
    // The object goes once the event that ended it has been handled.
    auto& all = running();
    // Looks the entry up again instead of trusting the pointer: a form already taken out is not
    // found and nothing happens.
    auto it = std::find_if(all.begin(), all.end(), [r](auto& p) { return p.get() == r; });
    if (it == all.end()) return;
    // Ownership is moved out before the entry is erased, so erasing removes only an empty pointer
    // and the form stays alive while its close handler is still on the call stack.
    std::unique_ptr<Running> own = std::move(*it);
    all.erase(it);
    // The posted function does nothing; it only holds the form until it is itself thrown away. The
    // unique pointer becomes a shared one because a std::function must be copyable.
    postToGuiThread([own = std::shared_ptr<Running>(std::move(own))] {});
}

}  // namespace

// ---- SDUserForm --------------------------------------------------------------------------

SDUserForm::SDUserForm(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                       PresParams pp, std::optional<bool> visible)
    : layout::SDUserForm(parent, owner, pos, size, std::move(pp), visible) {
    nBZ = 0;
    nAktUsrDS = 0;
    cAktBetreff.clear();
    VykStddDlg::init(this);
}

SDUserForm::~SDUserForm() = default;

SDUserForm& SDUserForm::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                               std::optional<Size> size, std::optional<PresParams> pp, std::optional<bool> visible) {
    layout::SDUserForm::create(parent, owner, pos, size, pp, visible);
    // The form takes the area selected at this moment as its user area, so the caller must select
    // the user table before create. It has to be set before the loop below, whose data links look
    // up QVC.
    QVC = dbe::SELECT();
    // The base class gets its own copy of the list, so controls added to editControls after this
    // point would be missing there.
    VykStddDlg::editControls = editControls;
    for (XbpWindow* c : editControls) refreshFromDataLink(c);
    const Size s = currentSize();
    // Equal upper and lower limits fix the form at the size it was laid out with.
    setMaxSize(s);
    setMinSize(s);
    return *this;
}

UserDialog::~UserDialog() = default;

xb::Value rightsRows(int nArea, std::string& rightsText, bool& supAequi) {
    // Both results are cleared first, so nothing of the user shown before is left in them.
    rightsText.clear();
    supAequi = false;
    return ZRLISTE(nArea, rightsText, supAequi);
}

// ---- The dialog ---------------------------------------------------------------------------

void UserSDDlg(const std::string& cID) {
    // The form is built up in a local Running. Each early return undoes what has been opened so
    // far, tables before session, and lets the Running go; the switch below was declared later, so
    // it ends before the workspace is freed.
    auto r = std::make_unique<Running>();
    r->ws = std::make_unique<dbe::Workspace>();
    dbe::WorkspaceSwitch own(*r->ws);
    r->st = std::make_unique<UserDialog>();
    UserDialog& st = *r->st;
    // Remembers which window had the focus before the form, so that UserSDDlgEnd can give it back.
    st.focusBefore = SetAppFocus();

    // 2. The session of the form's own set-up.
    if (!ThSet(r->session)) {
        // The session may be missing altogether after a failure; its error number and message are
        // added only when there is one to ask. ThReset is called in both cases.
        std::string text;
        if (r->session)
            text = xb::ltrim(std::to_string(r->session->getLastError())) + " " + r->session->getLastErrorMessage();
        Fehler(SetAppWindow(), llr("IC_ERROR"), "ADS" + text);
        ThReset(r->session);
        return;
    }
    // 4. Its own tables.
    if (!USR_USE(true, st.nUD, st.nBZ, st.nMO, st.nUA)) {
        Fehler(SetAppWindow(), llr("IC_ERROR"), llr("UDFEHL"));
        ThReset(r->session);
        return;
    }
    // 5. The users the logged-in user may see.
    st.aUserLi = UsrLiA(false, st.nUD, xb::publicValue("uZ_USDiME").logical());
    // 6. The first user.
    if (!chooseFirstUser(st, cID)) {
        USR_USE(false, st.nUD, st.nBZ, st.nMO, st.nUA);
        ThReset(r->session);
        return;
    }

    // 7, 8. The form.
    st.oDlg = std::make_unique<SDUserForm>(AppDesktop(), SetAppWindow(), std::nullopt, std::nullopt, PresParams{},
                                           false);
    SDUserForm* d = st.oDlg.get();
    d->dialog = &st;
    d->nBZ = st.nBZ;
    d->setFontCompoundName("8.Arial CE");
    d->icon = 1;
    d->setTitle(llr("UDSDMITARB"));
    d->maxButton = false;
    Running* rp = r.get();
    // The one regular way out: the close event ends the form and stores its position.
    d->close = [d](const xb::Value&, const xb::Value&, XbpWindow*) { UserSDDlgEnd(d, true); };
    d->keyboard = [d](const xb::Value& key, const xb::Value&, XbpWindow*) {
        // Escape posts a close event instead of ending the form here, so it takes the same path as
        // the close button and the key event is finished first.
        if (key.isNum() && int(key.num()) == xbeK_ESC) PostAppEvent(xbeP_Close, {}, {}, d);
    };
    // Another window of the same workspace may have selected a different area meanwhile; the user
    // area is made current again when the form gets the focus.
    d->setDisplayFocus = [d](const xb::Value&, const xb::Value&, XbpWindow*) { dbe::DBSELECTAREA(d->QVC); };
    d->Status->caption = xb::Value(" " + llr("UDSDMAALPH"));
    d->VykLogo->type = XBPSTATIC_TYPE_BITMAP;
    d->VykLogo->caption = xb::Value(67);

    // 9. The tab pages; payroll data only with right 51 at level 3.
    st.tabs = std::make_unique<TabPgCtrl>(std::vector<TabPageEntry>{
        {d->TabPgStam, std::nullopt, std::nullopt, std::nullopt},
        {d->TabPgLohn, std::nullopt, app::zErlaubt(51, 3, xb::Value(false)), std::nullopt},
        {d->TabPgGrup, std::nullopt, std::nullopt, std::nullopt},
        {d->TabPgRech, std::nullopt, std::nullopt, std::nullopt}});
    // 10. The tree buttons.
    UserDialog* sp = &st;
    // The refresh button does the same as the alphabetical one, so refreshing a tree shown by
    // supervisors returns to the alphabetical order.
    d->BtnAlphab->activate = action([sp] { rebuildTree(*sp, false); });
    d->BtnAktual->activate = action([sp] { rebuildTree(*sp, false); });
    d->BtnHierar->activate = action([sp] { rebuildTree(*sp, true); });
    // 11, 12.
    wire(st);
    makeRightsList(st);
    installRightsTab(d);
    // 13. The tree.
    d->TreeView1->hasLines = true;
    d->TreeView1->hasButtons = true;
    d->TreeView1->itemMarked = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        if (XbpTreeViewItem* item = d->TreeView1->markedItem()) UsrTreeWahl(d, item);
    };

    // 15, 16.
    dbe::DBSELECTAREA(st.nUD);
    // Needs the user area selected and the wiring finished: create takes over the area number and
    // the list of entry fields and fills the fields from their data links.
    d->create();
    installUserToolbar(d);
    d->ID->disable();
    d->Ce->disable();
    // 19. The employers the logged-in user may assign.
    d->ComboDg->clear();
    for (const std::string& n : ADG_LBXDATA(z_Dg)) d->ComboDg->addItem(n);
    // 20, 21.
    st.tabs->create();
    if (d->rightsBrowse) {
        gui::XbpBrowse* b = d->rightsBrowse;
        b->create();
        // The two narrow columns take the room their headings need in the
        // form's font; the right's name keeps the rest.
        const int level = std::max(2, BroHeadingWidth(b, 1)), own = std::max(14, BroHeadingWidth(b, 2));
        // With room for 400, and 20 and 40 for the narrow columns, the name is held at 232; with
        // room for 250 it gets 190.
        BROSETCOLWIDTH(b, {level, own, std::min(232, BroRoom(b) - level - own)});
        b->show();
    }
    // 22. The user.
    UsrZeigen(d);
    rightsTabFirstUser(d);
    // 24. The tree and the supervisor list.
    st.oArea = d->TreeView1->rootItem()->addItem(llr("UDSDMITARB"));
    // The tree and the supervisor box are filled from the same list, so a supervisor offered here
    // is also a user the logged-in one may see.
    for (const std::string& u : st.aUserLi) {
        d->ComboVorges->addItem(u);
        st.oArea->addItem(u);
    }
    // 25. The place: the last one, inside the monitors, or centred.
    const xb::Value pos = xb::publicValue("u_PosUsrDlg");
    Point at;
    // A stored place counts only as an array of at least two elements; otherwise, as on the first
    // start, the form is centred.
    if (pos.isArray() && pos.arr()->size() >= 2) {
        at = Point{int((*pos.arr())[0].num()), int((*pos.arr())[1].num())};
        WINPOSKORR(at, d->currentSize());
    } else {
        at = ZENTRPOS(d, AppDesktop());
    }
    // Stored at once, so a further form opened while this one is still up starts from the
    // corrected place.
    xb::putPublic("u_PosUsrDlg", xb::Value::array({xb::Value(at.x), xb::Value(at.y)}));
    d->setPos(at);
    // From now on the form's events run in its own workspace.
    setEventWorkspace(d, r->ws.get());
    // Shown only after the event workspace is set. The switch made at the top ends with this
    // function, and a data link called later would otherwise look for its area in another
    // workspace.
    d->show();
    SetAppFocus(d->TreeView1);
    // 27. Help.
    d->helpObject = app::AUFRUFHILFE();
    app::setHelpTopic(d, "mitarbeiter.htm");
    (void)rp;
    // Handing over moves the pointer, not the object, so the pointers held by the callbacks stay
    // valid. Until this line UserSDDlgEnd does not find the form and returns at once.
    running().push_back(std::move(r));
}

void UserSDDlgEnd(SDUserForm* d, bool lStorePos) {
    Running* r = runningOf(d);
    // The mark is set before the focus is moved and windows are destroyed, because those steps can
    // raise events that lead here again; the second call must not close the tables twice.
    if (!r || r->st->ended) return;
    UserDialog& st = *r->st;
    st.ended = true;
    // The end can also come from endAllUserForms, outside the form's own events, so the workspace
    // is switched explicitly. It outlives this switch because finish only posts its release.
    dbe::WorkspaceSwitch own(*r->ws);
    if (lStorePos && d->status() == XBP_STAT_CREATE) {
        const Point p = d->currentPos();
        xb::putPublic("u_PosUsrDlg", xb::Value::array({xb::Value(p.x), xb::Value(p.y)}));
    }
    dbe::DBSELECTAREA(d->QVC);
    // The field that still has the focus has not reported its change: it is
    // left first, as a click elsewhere would leave it. A combo box takes its
    // text only once the focus is out of it and its list is filled.
    if (XbpWindow* f = SetAppFocus(); f && f != d && isLive(f) && parentDialog(f) == d && f->killInputFocus) {
        if (auto* combo = dynamic_cast<XbpCombobox*>(f)) {
            // The list must be filled before the focus moves, and the wait is limited so that a
            // hanging fill thread cannot hold up the end for good.
            if (auto* db = dynamic_cast<DbComboBox*>(combo); db && db->fillThread()) db->fillThread()->synchronize(1000);
            SetAppFocus(d);
        }
        // Called by hand with the field itself as the window, so that its change is reported
        // before UsrPruefen runs.
        f->killInputFocus({}, {}, f);
    }
    // The leave handler may have selected another area, for instance the subject table, so the
    // user area is selected again for the check.
    dbe::DBSELECTAREA(d->QVC);
    UsrPruefen(d, false);
    // Taken back before the workspace is closed, so events still arriving for the form do not run
    // in it.
    setEventWorkspace(d, nullptr);
    // The fill threads read their own copies; they end before the tables go.
    for (XbpCombobox* c : {d->ComboVorgab, d->ComboAbt, d->ZeitmodellCB, d->UrlAnspArtCB})
        if (auto* db = dynamic_cast<DbComboBox*>(c); db && db->fillThread()) db->fillThread()->synchronize(1000);
    d->destroy();
    // The tables are closed only after the window is gone, as its data links read them; closeAll
    // then takes whatever is still open, and the session goes after the tables.
    USR_USE(false, st.nUD, st.nBZ, st.nMO, st.nUA);
    r->ws->closeAll();
    ThReset(r->session);
    // The earlier window may have been closed while the form was open, so it is tested before it
    // gets the focus.
    if (st.focusBefore && isLive(st.focusBefore)) SetAppFocus(st.focusBefore);
    finish(r);
}

void endAllUserForms() {
    // Works on a list of its own, because UserSDDlgEnd takes entries out of the list of open
    // forms. The false keeps the position stored last.
    std::vector<SDUserForm*> forms = shownUserForms();
    for (SDUserForm* d : forms) UserSDDlgEnd(d, false);
}

std::vector<SDUserForm*> shownUserForms() {
    std::vector<SDUserForm*> r;
    // Forms whose end has begun are left out, although they may still be in the list until finish
    // removes them.
    for (auto& p : running())
        if (p->st && p->st->oDlg && !p->st->ended) r.push_back(p->st->oDlg.get());
    return r;
}

void registerUserForm() {
    app::registerEntry("UserSDDlg", [](app::EntryCall& c) {
        // A missing or non-text first argument gives an empty identifier, which opens the form on
        // the logged-in user.
        UserSDDlg(c.args.empty() ? std::string() : textOf(c.args[0]));
        return xb::Value();
    });
    // Ties the open forms to the program's end, so that their last entries are checked and their
    // tables and sessions closed.
    records::addEndStep("user forms", [] { endAllUserForms(); });
}

}  // namespace pyx::users

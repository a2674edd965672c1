/*
 * Shows and edits one subject record at a time in an application-modal window. ProjSDDlg builds
 * the window, runs its event loop and afterwards puts back the index order, work area and focus it
 * found. Toolbar buttons and keys end in the same Prj functions, and PrjZeigen fills the form from
 * the record the table stands on. The form and the other dialogs share one work area, so the
 * functions select it first and shownRec remembers which record is on screen. A new subject is
 * appended to the table at once and stays pending through neu until PrjSpeichern completes it or
 * dropNew removes it.
 */
#include "subjects/subjectdlg.h"

#include <cmath>

#include "app/entries.h"
#include "app/helpcalls.h"
#include "app/otherdata.h"
#include "app/permissions.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "dialogs/confirm.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "dialogs/txtimport.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/counters.h"
#include "records/pack.h"
#include "records/sysparam.h"
#include "subjects/subjectcore.h"
#include "subjects/subjectrules.h"
#include "subjects/subjecttools.h"
#include "tables/access.h"
#include "tables/globals.h"
#include "ui/datesle.h"
#include "ui/dbcombobox.h"
#include "ui/modalloop.h"
#include "ui/shown.h"
#include "ui/tabpgctrl.h"
#include "ui/toolbar.h"
#include "ui/validators.h"
#include "users/usertree.h"

namespace pyx::subjects {

using namespace pyx::gui;

namespace {

// Set once the window and its toolbar exist and cleared before the window is destroyed, so that
// the pointer does not outlive the dialog.
Shown<ProjektSD> gShown;

// Adapts a plain function to the three-argument callback of the controls; the event parameters are
// dropped.
Callback action(std::function<void()> f) {
    return [f = std::move(f)](const xb::Value&, const xb::Value&, XbpWindow*) { f(); };
}

// The texts of the keys with one blank between them, used for a button's hint followed by its key
// name. No blank is put in front while the result is still empty.
std::string joined(std::initializer_list<const char*> keys) {
    std::string s;
    for (const char* k : keys) s += (s.empty() ? "" : " ") + llr(k);
    return s;
}

// Button texts for SICHER. The order matters: the callers take answer 1 as the first caption, so
// IC_JA has to stay in front of IC_NEIN.
xb::Value captions(std::initializer_list<const char*> keys) {
    xb::Array a;
    for (const char* k : keys) a.push_back(xb::Value(llr(k)));
    return xb::Value::array(std::move(a));
}

// Looked up again on each call; the callers use the number only when it is greater than 0.
int udArea() { return dbe::SELECT("UD"); }

// Selects the subject table and gives its record work area.
dbe::WorkArea* select(ProjektSD* d) {
    // Another dialog may have left a different area current, and the dbe calls without an area
    // argument act on the current one.
    if (d->QVD9999 > 0) dbe::DBSELECTAREA(d->QVD9999);
    return d->table();
}

// Marks run from 1 to one past the last character: "abc" is marked from 1 to 4. A control that is
// neither an SLE nor an MLE is left alone.
void markAll(XbpWindow* w) {
    if (auto* s = dynamic_cast<XbpSLE*>(w)) s->setMarked(1, int(s->editBuffer().size()) + 1);
    else if (auto* m = dynamic_cast<XbpMLE*>(w)) m->setMarked(1, int(m->editBuffer().size()) + 1);
}

// Called after the window is created and again after an import, the two places where the count is
// refreshed; without a work area it shows 0.
void showCount(ProjektSD* d) {
    dbe::WorkArea* a = d->table();
    d->DsAnz->setCaption("| " + std::to_string(a ? a->lastRec() : 0));
}

// Lives on the stack of ProjSDDlg. The close block keeps a reference to it, so the dialog must be
// destroyed before that function returns.
struct DialogState {
    std::string cOrd1, cOrd2;
    bool PrjVwEndlos = true;
};

// Runs before create(), so the texts are put into the caption members. Field labels get a colon,
// frame and column headings do not; a date field without a button is skipped.
void setCaptions(ProjektSD* d) {
    auto colon = [](const char* key) { return llr(key) + ":"; };
    d->setTitle(llr("BZSTAMMD_FT"));
    d->TabPg1->caption = llr("BZSTAMMD_RT");
    d->TabPg2->caption = llr("BZVERR_RT");
    d->BetreffRa->caption = xb::Value(llr("BZBETR_RT"));
    d->NameFn->caption = xb::Value(colon("BZBETRNAME"));
    d->Info1Fn->caption = xb::Value(colon("BZINFO1"));
    d->Info2Fn->caption = xb::Value(colon("BZINFO2"));
    d->LfdNrFn->caption = xb::Value(colon("BZLFDNR"));
    d->TermineRa->caption = xb::Value(llr("BZTERM_RT"));
    d->SollSpRt->caption = xb::Value(llr("BZSOLL_RT"));
    d->IstSpRt->caption = xb::Value(llr("BZIST_RT"));
    d->AbwSpRt->caption = xb::Value(llr("BZABWSPUE"));
    d->StartDtFn->caption = xb::Value(colon("BZSTART"));
    d->DauerFn->caption = xb::Value(colon("BZDAUER"));
    d->perDtFn->caption = xb::Value(colon("BZPER"));
    d->FertigDtFn->caption = xb::Value(colon("BZFERTIGFN"));
    d->GutMngFn->caption = xb::Value(colon("BZGUTMENG"));
    d->FehlMngFn->caption = xb::Value(colon("BZFEHLMENG"));
    d->OrganisationRa->caption = xb::Value(llr("BZORGA_RT"));
    d->BetrStatRa->caption = xb::Value(llr("BZBETRSTA_RT"));
    d->ProjLeitRa->caption = xb::Value(llr("BZPROJLEI_RT"));
    d->BuRechtRa->caption = xb::Value(llr("BZREBUCH_RT") + xb::T("  [ § ]"));
    d->BetrTypRa->caption = xb::Value(llr("BZBETRTYP_RT"));
    d->StdSatzRa->caption = xb::Value(llr("BZSTDSA_RT"));
    d->Wert1Ra->caption = xb::Value(llr("BZLIWERTFN_I"));
    d->StdSatz1Fn->caption = xb::Value(colon("BZSATZ1"));
    d->StdSatz2Fn->caption = xb::Value(colon("BZSATZ2"));
    d->StdSatz3Fn->caption = xb::Value(colon("BZSATZ3"));
    d->RohertragFn->caption = xb::Value(colon("BZROHERTR"));
    d->KstZuordRa->caption = xb::Value(llr("BZKSTZU_RT"));
    d->Wert->caption = xb::Value(llr("BZPROD"));
    d->KtrFn->caption = xb::Value(colon("BZKTR"));
    d->KstFn->caption = xb::Value(colon("BZKST"));
    d->MaschineFn->caption = xb::Value(colon("BZMASCHIN"));
    d->SymbolRa->caption = xb::Value(llr("BZANZEIGERT"));
    d->FZSFn->caption = xb::Value(colon("BZFZSFN"));
    d->LohnRa->caption = xb::Value(llr("BZLOHN_RT"));
    d->SondLaFn->caption = xb::Value(colon("BZSONDLA"));
    d->ZulaLaFn->caption = xb::Value(colon("BZZULALA"));
    d->Vgzh->caption = xb::Value(llr("BZMODELLZ"));
    for (DTpSLE* f : {d->Pstart, d->Pstarti, d->Zid, d->Pfertigs, d->Pfertigi})
        if (f->Button) f->Button->caption = xb::Value(74);
}

// The focus and change handlers of the edit controls.
void setHandlers(ProjektSD* d) {
    // With the whole content marked on entry, the first typed character replaces the old value.
    auto selectOnFocus = [](XbpWindow* w) { w->setInputFocus = [w](const xb::Value&, const xb::Value&, XbpWindow*) { markAll(w); }; };
    // Reports a change when the control loses the focus. AendChk gets the changed flag before the
    // optional follow-up step works on the field, so that step cannot influence what is reported.
    auto tracked = [d](XbpSLE* e, std::function<void(XbpSLE*)> after = {}) {
        e->killInputFocus = [d, e, after](const xb::Value&, const xb::Value&, XbpWindow*) {
            d->AendChk(e->changed);
            if (after) after(e);
        };
    };
    for (XbpSLE* e : {d->Bez, d->Info1, d->Maschine, d->Lasb, d->Zula}) {
        selectOnFocus(e);
        tracked(e);
    }
    // Tracked like the others, but its content is not marked on entry.
    tracked(d->Fzs);
    for (XbpSLE* e : {d->Zs, d->Zi}) {
        selectOnFocus(e);
        tracked(e, [](XbpSLE* f) { Dauer(f, xb::Value(true), xb::Value(true)); });
    }
    // The pictures are the constants of subjectcore.h; the rates and the gross profit need
    // different ones because the gross profit has more digits.
    for (XbpSLE* e : {d->Pw1, d->Pw2, d->Pw3}) {
        selectOnFocus(e);
        tracked(e, [](XbpSLE* f) { Zahl(f, xb::Value(kRatePicture)); });
    }
    selectOnFocus(d->Rohertrag);
    tracked(d->Rohertrag, [](XbpSLE* f) { Zahl(f, xb::Value(kGrossPicture)); });
    for (XbpSLE* e : {d->Ugnr, d->Kst}) {
        selectOnFocus(e);
        tracked(e, [](XbpSLE* f) { Zahl(f); });
    }
    for (DTpSLE* f : {d->Pstart, d->Pstarti, d->Zid, d->Pfertigs, d->Pfertigi}) {
        selectOnFocus(f);
        // The field reads a date that does not exist as the empty date: only
        // blanks and separators stand for no date, anything else is refused
        // with the field's own message instead of vanishing.
        f->bValid = [d, f](xb::Date date, bool, bool changed) {
            d->AendChk(changed);
            // A buffer of blanks and dots gives npos and passes as no date. A typed 31 February
            // also arrives as the empty date, but its digits are found and the field refuses it.
            return !date.empty() || f->editBuffer().find_first_not_of(" ./-") == std::string::npos;
        };
    }
    for (XbpCombobox* cb : {d->BetrStatCB, d->BetrTypCB, d->ProjLeitCB}) {
        // The flag is worked out here and captured by value, so the block need not compare
        // controls later: the leader list is searched with false as second argument, the other two
        // with the default.
        const bool leader = cb == d->ProjLeitCB;
        cb->killInputFocus = [d, cb, leader](const xb::Value&, const xb::Value&, XbpWindow*) {
            d->AendChk(leader ? inCBsuchen(cb, false) : inCBsuchen(cb));
        };
    }
    // A click counts as a change even when a second click brings back the old state, so the
    // question about unsaved changes still appears.
    for (XbpCheckbox* c : {d->Wert, d->Vgzh})
        c->selected = [d](const xb::Value&, const xb::Value&, XbpWindow*) { d->AendChk(true); };
    selectOnFocus(d->Info2);
    d->Info2->killInputFocus = [d](const xb::Value&, const xb::Value&, XbpWindow*) { d->AendChk(d->Info2->changed); };
    // Checks the length while typing, against the same 256 characters at which PrjSpeichern cuts
    // the text. A key event without a number is passed on as 0.
    d->Info2->keyboard = [d](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
        MleChkLen(d, mp1.isNum() ? int(mp1.num()) : 0, d->Info2, 256,
                  xb::Value::array({xb::Value(llr("IC_ACHTUNG")), xb::Value(llr("IC_TOLONG"))}));
    };
}

// Runs f after the unsaved-changes question let it go on.
Callback checked(ProjektSD* d, std::function<void()> f) {
    // PrjPruefen runs at the moment of the click, not when the button is built. When it returns
    // false, f is not called and the button does nothing further.
    return action([d, f = std::move(f)] {
        if (PrjPruefen(d)) f();
    });
}

// May the logged-in user set the booking rights of the subject shown: the
// built-in supervisor id, its leader, right 42 at 3, or a superior of its
// leader.
bool rightsAllowed(ProjektSD* d) {
    if (xb::upper(xb::alltrim(vUserID)) == "SUPV") return true;
    dbe::WorkArea* a = d->table();
    // At the end of the table the leader counts as 0. Since me must be above 0 to match, a user
    // without a number is not taken for the leader of a subject that has none.
    const double leader = a && !a->eof() ? a->get("BV").num() : 0;
    const double me = app::variableNumber("c_UsrNr", 0);
    if (me > 0 && leader == me) return true;
    if (app::zErlaubt(42, 3, xb::Value(false))) return true;
    const int ud = udArea();
    // Comes last because it needs both numbers and an open UD table; if one of them is missing the
    // answer is no.
    return me > 0 && leader > 0 && ud > 0 && app::ISTBOSS(me, leader, false, ud);
}

// Buttons that leave the shown subject are wrapped in checked(). New and copy call PrjPruefen
// themselves, because they have work to do before or after it. Saving, deleting and changing the
// order go without the question.
ToolbarElements toolbarElements(ProjektSD* d, DialogState& st) {
    ToolbarElements e{
        {{kBtnNew, 375, 376, 0}, joined({"BZNEU", "IC_STRN"}), action([d] {
             // The place to return to is noted before the check, since the check can move the
             // table. dropNew goes back to nAktDS when the new subject is abandoned.
             dbe::WorkArea* a = d->table();
             // A pending new subject is no place to come back to: the check
             // below removes it unless it is saved.
             if (!d->neu) d->nAktDS = a ? a->recNo() : 0;
             if (!PrjPruefen(d)) return;
             // Saved by the check, it is the subject shown before the next one.
             if (a && !a->eof() && !a->deleted()) d->nAktDS = a->recNo();
             PrjNeu(d);
         }),
         true},
        {{kBtnCopy, 433, 434, 0}, llr("BZSTRKOP"), action([d] {
             if (PrjPruefen(d)) ProjStruKop(d);
             PrjZeigen(d);
         }),
         true},
        {{kBtnSave, 409, 410, 407}, joined({"IC_SPEICHERN", "IC_STRS"}), action([d] { PrjSpeichern(d); }), true},
        ToolbarElement::separator(),
        {{kBtnFirst, 384, 385, 0}, llr("BZBETRERS"), checked(d, [d] { PrjGoTop(d); }), true},
        {{kBtnPrev, 387, 388, 0}, llr("BZBETRVOR"), checked(d, [d] { PrjSkip(d, -1); }), true},
        {{kBtnSearch, 412, 413, 0}, joined({"BZBETRSUCH", "IC_STRF"}), checked(d, [d] {
             // The search works on the subject table, so that one is made current first. The form
             // is reloaded only when ProjSuDlg returns true.
             select(d);
             if (ProjSuDlg(d)) PrjZeigen(d);
         }),
         true},
        {{kBtnNext, 390, 391, 0}, llr("BZBETRNAE"), checked(d, [d] { PrjSkip(d, 1); }), true},
        {{kBtnLast, 393, 394, 0}, llr("BZBETRLETZ"), checked(d, [d] { PrjGoBottom(d); }), true},
        ToolbarElement::separator(),
        {{kBtnOrder, 436, 437, 0}, llr("UDSDORD"), action([d] { PrjOrder(d); }), true},
        {{kBtnLabels, 366, 367, 0}, joined({"BZBETRDRUC", "IC_STRP"}), action([d] {
             // The label print is reached by name through the entry table, which has to be filled
             // before hasEntry() is asked. Without an entry the user gets a message and the form
             // stays as it is.
             app::registerDefaultEntries();
             if (!app::hasEntry("PrEtiDru")) {
                 app::notAvailableYet(HKEXT(llr("BZBETRDRUC")), d);
                 return;
             }
             app::callEntry("PrEtiDru", {}, d);
             select(d);
         }),
         true},
        ToolbarElement::separator(),
        {{kBtnStatus, 442, 443, 0}, llr("BZPROSTAT"), checked(d, [d] { PrjStatAe(d); }), true},
        {{kBtnRights, 445, 446, 0}, llr("BZBUCHRE"), checked(d, [d] {
             select(d);
             // Asked again at the click although the button is enabled per subject: the check
             // before it may have saved another leader or dropped a new record.
             if (!rightsAllowed(d)) return;
             PrjBuRe(d, d->Bez->editBuffer(), true);
             select(d);
         }),
         true},
        {{kBtnImport, 451, 452, 0}, llr("UDSDIMPO"), action([d] {
             app::registerDefaultEntries();
             if (!app::hasEntry("PrjImport")) {
                 app::notAvailableYet(HKEXT(llr("UDSDIMPO")), d);
                 return;
             }
             app::callEntry("PrjImport", {xb::Value("PRJ.IDD"), xb::Value(d->QVD9999)}, d);
             select(d);
             // An import can add subjects, so the count is refreshed as well as the form.
             showCount(d);
             PrjZeigen(d);
         }),
         true},
        ToolbarElement::separator(),
        {{kBtnDelete, 381, 382, 0}, joined({"BZBETRLOE", "IC_ENTF"}), action([d] { PrjLoeschen(d); }), true},
    };
    (void)st;
    return e;
}

// Runs once, after the toolbar is created. Of these buttons only kBtnRights depends on the subject
// shown; PrjZeigen decides it anew for each record.
void applyRights(ProjektSD* d) {
    auto may = [](int right, int level) { return app::zErlaubt(right, level, xb::Value(false)); };
    VYKsymbolleiste* t = d->Symbolleiste;
    auto set = [t](int id, bool on) { on ? t->enable(id) : t->disable(id); };
    set(kBtnNew, may(42, 2));
    set(kBtnCopy, may(53, 1));
    set(kBtnLabels, may(52, 3));
    set(kBtnStatus, may(52, 2));
    set(kBtnRights, rightsAllowed(d));
    set(kBtnImport, app::variableFlag("Supervisor", false));
    set(kBtnDelete, may(42, 2));
}

// A control in which Del deletes characters.
bool takesText(XbpWindow* w) {
    if (dynamic_cast<XbpSLE*>(w) || dynamic_cast<XbpMLE*>(w)) return true;
    // A combobox counts only while its text can be edited; in a pure selection list Del has
    // nothing to delete and goes to the subject instead.
    auto* cb = dynamic_cast<XbpCombobox*>(w);
    return cb && cb->editable;
}

// Runs before PRJABBRECHEN loads the first record, so the lists are filled by then. Status and
// type texts come from program variables: a variable that is not there leaves its list empty, and
// elements that are not text are skipped.
void fillLists(ProjektSD* d) {
    auto fill = [](XbpCombobox* cb, const xb::Value& arr) {
        if (!arr.isArray()) return;
        for (const xb::Value& v : *arr.arr())
            if (v.isText()) cb->addItem(v.str());
    };
    app::registerDefaultEntries();
    for (const std::string& name : users::UsrLiA(false, d->UD_, true)) d->ProjLeitCB->addItem(name);
    xb::Value v;
    if (xb::getVariable("z_BStaTxt", v)) fill(d->BetrStatCB, v);
    if (xb::getVariable("z_BTypTxt", v)) fill(d->BetrTypCB, v);
}

}  // namespace

ProjektSD* shownSubjectDialog() { return gShown.get(); }

// ---- 9.102: the dialog ----------------------------------------------------------------------

void ProjSDDlg() {
    // One window at a time: a second call brings the open one to the front and changes nothing.
    if (gShown.toFront()) return;
    XbpWindow* focusBefore = SetAppFocus();
    // Remembered together with the focus and restored at the very end, so the caller finds its own
    // work area current again.
    const int areaBefore = dbe::SELECT();
    // Area 0 means the subject table is not open. Leaving here is simple because neither the
    // window nor the private variable exists yet.
    if (dbe::SELECT("BZ") == 0) {
        OK(llr("IC_ERROR"), llr("BZNICHTOFFEN_I"), xb::Value(0), SetAppWindow());
        return;
    }
    DialogState st;
    st.cOrd1 = llr("BZORDNR");
    st.cOrd2 = llr("BZORDALF");
    // The scope object ties PEA_PLeiter to this call; it must be declared before the controls and
    // dialogs run that may use it.
    xb::PrivateScope privates;
    privates.declare("PEA_PLeiter", xb::Value(""));

    auto* d = new ProjektSD(AppDesktop(), SetAppWindow());
    // fillLists hands this area to the user list, so it is set long before the lists are filled.
    d->UD_ = udArea();
    d->maxButton = false;
    d->setFontCompoundName("8.Arial CE");
    setCaptions(d);
    d->QVD9999 = dbe::SELECT("BZ");
    d->bindFields();
    setHandlers(d);
    // Only notes the window position as [x, y] and clears the loop flag. The window is destroyed
    // after the loop, so the check for unsaved changes still has a live form to work on.
    d->close = [d, &st](const xb::Value&, const xb::Value&, XbpWindow*) {
        const Point p = d->currentPos();
        const xb::Value pos = xb::Value::array({xb::Value(p.x), xb::Value(p.y)});
        // setPublic() returning false means the variable does not exist yet; then it is declared
        // with the value.
        if (!xb::setPublic("u_PRJ_Pos", pos)) xb::declarePublic("u_PRJ_Pos", pos);
        st.PrjVwEndlos = false;
    };
    // Coming back from another window, the subject table must be current again before a key or
    // button acts on it.
    d->setDisplayFocus = [d](const xb::Value&, const xb::Value&, XbpWindow*) { select(d); };
    d->resize = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        // The window can be resized before the toolbar is made, which happens only after show().
        if (d->Symbolleiste) d->Symbolleiste->size();
    };
    d->keyboard = [d](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
        if (mp1.isNum()) Prj_TA(d, int(mp1.num()));
    };
    d->Status->caption = xb::Value(" " + st.cOrd2);

    TabPgCtrl tabs({TabPageEntry{d->TabPg1, {}, {}, {}},
                    TabPageEntry{d->TabPg2, {}, app::zErlaubt(52, 3, xb::Value(false)), {}}});
    // The subject shown first decides the rights element; the table stands on it.
    dbe::DBSELECTAREA(d->QVD9999);
    // A seek elsewhere (a subject name not found) may have left the table at
    // its end: the form would show an empty record that no save can write.
    if (dbe::Eof() && dbe::LASTREC() > 0) dbe::DBGOTOP();
    d->create();
    tabs.create();
    d->Betrefftitel->setFontCompoundName("14.Arial CE");
    showCount(d);
    // Without right 52 at level 2 the planned start, both durations, the actual end date, the
    // leader and the type are shown but cannot be edited.
    if (!app::zErlaubt(52, 2, xb::Value(false))) {
        d->Pstart->disable();
        d->Zs->disable();
        d->Zi->disable();
        d->Zid->disable();
        d->ProjLeitCB->disable();
        d->BetrTypCB->disable();
    }
    d->show();
    d->Symbolleiste = new VYKsymbolleiste(d, {}, toolbarElements(d, st), 28, 24,
                                          ToolbarLook(PresParams{{XBP_PP_BGCLR, xb::Value(0)}}));
    d->Symbolleiste->create();
    // The base class has its own pointer, spelled with a capital L. Both must name the same
    // toolbar, and kBtnSave tells the base which button saves.
    d->VykStddDlg::SymbolLeiste = d->Symbolleiste;
    d->SpeicherBtnID = kBtnSave;
    applyRights(d);
    fillLists(d);
    gShown.set(d);
    d->Status->setCaption(" " + st.cOrd2);
    d->setTitle(llr("BZSTAMMD_FT"));

    // With no new subject pending this amounts to clearing the change state and showing the record
    // the table stands on.
    PRJABBRECHEN(d);
    SetAppFocus(d);
    // The keys go to a control the user sees: the name.
    SetAppFocus(d->Bez);
    dbe::DBSELECTAREA(d->QVD9999);
    // The form starts in order 2, which fits the caption cOrd2 already in the status line. The
    // order found here is set back after the loop.
    const int orderBefore = dbe::ordSetFocus();
    dbe::ordSetFocus(2);
    // The order toggle's captions.
    d->cargo = xb::Value::array({xb::Value(st.cOrd1), xb::Value(st.cOrd2)});
    // Other windows of the program stay blocked until the state is set back to modeless, just
    // before the window is destroyed.
    d->setModalState(XBP_DISP_APPMODAL);
    app::setHelpTopic(d, "projekte.htm");

    // A key: the toolbar's keys go to the dialog itself, Page Up and Down
    // page through the subjects, any other to the program's key handlers.
    const auto onKey = [&](ModalEvent& ev) {
        XbpWindow* obj = ev.obj;
        const int key = ev.key();
        bool marked = false;
        switch (key) {
        case 6: case 14: case 15: case 16: case 19: marked = true; break;
        // Del deletes the subject where it has no text to delete.
        case xbeK_DEL: marked = !takesText(obj); break;
        // Pages only when the focus is in this form. In a window with another parent dialog the
        // key is passed on to that dialog.
        case xbeK_PGUP:
        case xbeK_PGDN:
            if (obj && PARENTDLG(obj) == d) {
                d->Symbolleiste->Activate(key == xbeK_PGUP ? kBtnPrev : kBtnNext);
            } else {
                marked = true;
            }
            break;
        default: break;
        }
        if (marked) {
            // A key is reposted from a control to its dialog. The reposted event arrives here with
            // the dialog itself as its object and is not posted again; without this test the key
            // would circle endlessly.
            if (obj && !dynamic_cast<XbpDialog*>(obj)) {
                if (XbpDialog* pd = PARENTDLG(obj)) PostAppEvent(xbeP_Keyboard, ev.mp1, {}, pd);
            }
        } else if (AppEventBlock block = SetAppEvent(key)) {
            block(key, ev.mp2, obj);
        }
    };
    if (st.PrjVwEndlos)
        runModal(10, [&](ModalEvent& ev) {
            // When no event is waiting, the flag alone decides, so the loop ends after a close
            // even if nothing else happens.
            if (ev.none()) return st.PrjVwEndlos;
            if (!isLive(d)) return false;
            if (ev.isKeyboard()) onKey(ev);
            if (ev.closes(d)) {
                // The close block ended the loop; the pending edits are saved or
                // discarded, and the window closes whatever the outcome.
                PrjPruefen(d);
            }
            return st.PrjVwEndlos && !ev.is(xbeP_Quit);
        });
    gShown.clear();
    dbe::DBSELECTAREA(d->QVD9999);
    dbe::ordSetFocus(orderBefore);
    d->setModalState(XBP_DISP_MODELESS);
    d->destroy();
    delete d;
    // The window that had the focus may have been destroyed in the meantime, so it is tested
    // before it is used.
    if (focusBefore && isLive(focusBefore)) SetAppFocus(focusBefore);
    if (areaBefore > 0) dbe::DBSELECTAREA(areaBefore);
}

// Keys press toolbar buttons instead of calling the Prj functions, so a key and a click take the
// same way with the same checks. Before the toolbar exists, keys are ignored.
void Prj_TA(ProjektSD* oDlg, int nKeyCode) {
    if (!oDlg || !oDlg->Symbolleiste) return;
    switch (nKeyCode) {
    case 14: oDlg->Symbolleiste->Activate(kBtnNew); break;
    case 19:
        // With a key the focus stays in the field, so the killInputFocus block that reports a
        // change has not run yet.
        noteTypedChange(oDlg, *oDlg);
        oDlg->Symbolleiste->Activate(kBtnSave);
        break;
    case 6: oDlg->Symbolleiste->Activate(kBtnSearch); break;
    case 16: oDlg->Symbolleiste->Activate(kBtnLabels); break;
    case xbeK_DEL: oDlg->Symbolleiste->Activate(kBtnDelete); break;
    // Posted, not carried out here: the close then goes through the event loop, which asks about
    // unsaved changes.
    case xbeK_ESC: PostAppEvent(xbeP_Close, {}, {}, oDlg); break;
    default: break;
    }
}

// Asks nothing about unsaved edits; the toolbar wraps it in checked(). A new caller has to do the
// same, since showing a record overwrites the controls.
void PrjGoTop(ProjektSD* oDlg) {
    select(oDlg);
    dbe::DBGOTOP();
    PrjZeigen(oDlg);
}

void PrjGoBottom(ProjektSD* oDlg) {
    select(oDlg);
    dbe::DBGOBOTTOM();
    PrjZeigen(oDlg);
}

void PrjSkip(ProjektSD* oDlg, int nSkip) {
    select(oDlg);
    dbe::DBSKIP(nSkip);
    // Stepping on from the last subject lands at the end of the table. After the message the table
    // is selected again and steps back one, so the form shows the last subject and not an empty
    // record.
    if (dbe::Eof()) {
        OK(llr("IC_ACHTUNG"), llr("IC_DATEIENDE"), {}, oDlg);
        select(oDlg);
        dbe::DBSKIP(-1);
    }
    PrjZeigen(oDlg);
}

void PrjOrder(ProjektSD* oDlg) {
    select(oDlg);
    const int now = dbe::ordSetFocus();
    // Order 1 goes to 2, whatever else is set goes to 1. The record does not move, so the form
    // need not be reloaded; only the next step follows the new order.
    const int next = now == 1 ? 2 : 1;
    dbe::ordSetFocus(next);
    const xb::Value& c = oDlg->cargo;
    std::string caption = next == 1 ? llr("BZORDNR") : llr("BZORDALF");
    // cargo holds the caption of order 1 at index 0 and that of order 2 at index 1. If it is not
    // an array of two, the text read from the language table stays.
    if (c.isArray() && c.arr()->size() == 2) caption = (*c.arr())[next == 1 ? 0 : 1].str();
    oDlg->Status->setCaption(" " + caption);
}

// ---- 9.103: the record work -------------------------------------------------------------------

void PrjZeigen(ProjektSD* oDlg) {
    // The one way a record gets into the form. Selecting, noting shownRec and loading come first,
    // because the derived texts below read the freshly loaded controls as well as the record.
    dbe::WorkArea* a = select(oDlg);
    if (!a) return;
    const int ud = udArea();
    // The leader's number BV is looked up in the user table before the controls are loaded. This
    // can change the current area, hence the second select().
    if (ud > 0) POSDS(xb::Value(ud), xb::Value(2), a->get("BV"));
    select(oDlg);
    // 0 stands for no subject shown; backToShown then leaves the table where it is.
    oDlg->shownRec = a->eof() ? 0 : a->recNo();
    oDlg->loadRecord();
    // INFO2 is handled by hand here and in PrjSpeichern. The blanks that fill up the stored field
    // are cut off so that they do not count as typed text.
    const xb::Value info2 = a->get("INFO2");
    oDlg->Info2->setData(xb::Value(info2.isText() ? xb::rtrim(info2.str()) : std::string()));
    const xb::Value bez = a->get("BEZ");
    oDlg->Betrefftitel->setCaption("  " + (bez.isText() ? xb::rtrim(bez.str()) : std::string()));
    // A field that holds no date becomes the empty date, for which dayDeviation gives an empty
    // text.
    auto date = [a](const char* f) {
        const xb::Value v = a->get(f);
        return v.isDate() ? v.date() : xb::Date{};
    };
    auto text = [a](const char* f) {
        const xb::Value v = a->get(f);
        return v.isText() ? v.str() : std::string();
    };
    oDlg->StartAbw->setCaption(dayDeviation(date("PSTART"), date("PStartI")));
    oDlg->FertigAbw->setCaption(dayDeviation(date("PFertigS"), date("PFertigI")));
    // For example 10:00 planned and 8:00 actual show "-2:00 (-20%)": two hours less, measured
    // against the planned ten.
    oDlg->DauerAbw->setCaption(durationDeviation(text("ZS"), text("ZI")));
    GroupSet set;
    // The booking groups are spread over four numeric fields; put together they form the set from
    // which the summary text is chosen.
    for (int i = 0; i < 4; ++i) set.part[i] = GroupSet::fromNumber(a->get(kSubjectGroupFields.name[i]).num());
    oDlg->ProjBuReDt->setCaption(llr(rightsSummaryKey(set, a->get("BV").num())));
    // Read from the edit fields, so it has to follow loadRecord(). Planned 2:30 at a rate of 40
    // gives 2.5 times 40, shown as 100.00.
    oDlg->Wert1->setCaption(plannedValue(oDlg->Zs->editBuffer(), cVal(oDlg->Pw1->editBuffer())));
    const std::string fzs = xb::alltrim(text("FZS"));
    // Hidden when empty, otherwise the symbol of the subject shown before would stay visible.
    if (fzs.empty()) {
        oDlg->FZSymbGr->hide();
    } else {
        oDlg->FZSymbGr->setCaption(fzs);
        oDlg->FZSymbGr->show();
    }
    // The booking rights are the leader's: decided again for every subject.
    if (VYKsymbolleiste* t = oDlg->Symbolleiste) rightsAllowed(oDlg) ? t->enable(kBtnRights) : t->disable(kBtnRights);
}

void PrjNeu(ProjektSD* oDlg) {
    select(oDlg);
    // The record is in the table from here on, before the user has typed anything. neu marks it as
    // pending; when the append fails, neu is false and the form keeps its subject.
    oDlg->neu = ADD_REC(10);
    if (!oDlg->neu) return;
    // One more than a signed 32-bit integer can hold, hence the floating-point literal.
    if (xz_AllePZR) dbe::fieldPut("BZA", xb::Value(2147483648.0));
    PrjZeigen(oDlg);
    // The defaults come after PrjZeigen, which would overwrite them with the blank record. They
    // stand only in the controls until the subject is saved. "0:00" is padded on the left to nine
    // characters.
    oDlg->Pstart->setData(xb::Value(xb::dtoc(xb::clock().today())));
    oDlg->Zs->setData(xb::Value(xb::padl("0:00", 9)));
    oDlg->Zi->setData(xb::Value(xb::padl("0:00", 9)));
    // The first page is brought up before the focus goes to the name field on it.
    oDlg->TabPg1->maximize();
    oDlg->TabPg2->minimize();
    SetAppFocus(oDlg->Bez);
}

namespace {
// Removes the appended record of an abandoned new subject and goes back to
// the subject shown before it.
void dropNew(ProjektSD* oDlg) {
    select(oDlg);
    dbe::DBDELETE();
    // Committed at once, so the removal does not depend on a later save.
    DBCU();
    oDlg->neu = false;
    if (oDlg->nAktDS > 0) dbe::DBGOTO(oDlg->nAktDS);
    // Never stay on a removed record: what is saved there is lost.
    if (dbe::Deleted()) dbe::DBGOTOP();
}
}  // namespace

// True means the caller may go on. Without changes nothing is asked, but a new subject left
// untouched is still removed. With changes, a yes returns the outcome of the save, and a no
// restores the record and returns true.
bool PrjPruefen(ProjektSD* oDlg) {
    noteTypedChange(oDlg, *oDlg);
    // Kept in a local variable because saving and resetting can alter neu before the decision at
    // the end.
    bool dropNewRecord = oDlg->neu;
    bool result = !oDlg->geaendert;
    if (oDlg->geaendert) {
        const xb::Value answer =
            SICHER({}, {}, xb::Value(llr("IC_DATENGEAEND")), xb::Value(llr("IC_DATSPEICH")), xb::Value(1), {},
                   captions({"IC_JA", "IC_NEIN"}), xb::Value(8), oDlg);
        // Only answer 1 saves. Every other result, not just the no button, discards the edits.
        if (answer.isNum() && answer.num() == 1) {
            result = PrjSpeichern(oDlg);
            if (result) dropNewRecord = false;
        } else {
            oDlg->AendReset();
            oDlg->loadRecord();
            // Put back to its value from before the reset, so that the removal below still sees a
            // pending record.
            oDlg->neu = dropNewRecord;
            result = true;
        }
    }
    if (dropNewRecord && oDlg->neu) {
        dropNew(oDlg);
        PrjZeigen(oDlg);
    }
    return result;
}

// Dialogs opened from the window may have moved the shared table: saving
// and deleting act on the subject the form shows.
namespace {
void backToShown(ProjektSD* oDlg, dbe::WorkArea& a) {
    // Moves only when needed, and not at all while shownRec is 0.
    if (oDlg->shownRec > 0 && a.recNo() != oDlg->shownRec) a.goTo(oDlg->shownRec);
}

// A refusal of the save in the error box; the focus stays where it is.
void showRefusal(ProjektSD* oDlg, const SubjectRefusal& r) { OK(llr("IC_ERROR"), llr(r.key), {}, oDlg); }
}  // namespace

// Refusals come before the first write: name, then number, then lock. Up to the lock the record is
// untouched and the edits stay marked as changed, because AendReset runs only after the commit.
bool PrjSpeichern(ProjektSD* oDlg) {
    dbe::WorkArea* a = select(oDlg);
    if (!a) return false;
    backToShown(oDlg, *a);
    if (a->eof()) return false;
    // Remembered because the name test and the drawing of the number work on the tables in
    // between; the record is addressed again by this number before it is locked.
    const int64_t rec = a->recNo();
    if (const auto r = subjectNameRefusal(oDlg->QVD9999, oDlg->Bez->editBuffer(), rec)) {
        showRefusal(oDlg, *r);
        return false;
    }
    double number = 0;
    if (oDlg->neu) {
        // The number is drawn only for a name that passed.
        const xb::Value nr = holeNVar(xb::Value("NR"), {}, xb::Value(udArea()), xb::Value(oDlg->QVD9999));
        if (const auto r = subjectNumberRefusal(nr)) {
            showRefusal(oDlg, *r);
            return false;
        }
        number = nr.num();
    }
    select(oDlg);
    dbe::DBGOTO(rec);
    if (!REC_LOCK(5)) {
        OK(llr("IC_NISPEICHERN"), llr("IC_DASBEARB"), {}, oDlg);
        return false;
    }
    oDlg->storeRecord();
    select(oDlg);
    // The number goes into the same locked write as the rest, before the
    // commit, so that no committed subject lacks it.
    if (oDlg->neu) {
        dbe::fieldPut("NR", xb::Value(number));
        // The same number in its coded form. usesOf compares bookings with this code, so NR and
        // BZI must be written together.
        dbe::fieldPut("BZI", xb::Value(CODBEZNR(number)));
    }
    std::string info2 = oDlg->Info2->editBuffer();
    // Cuts whatever got past the check while typing: of 300 characters the first 256 are stored.
    if (info2.size() > 256) info2.resize(256);
    dbe::fieldPut("INFO2", xb::Value(info2));
    DBCU();
    oDlg->AendReset(xb::Value(false));
    // Reads the record back, so the title, the deviations and the rights button follow the values
    // just stored.
    PrjZeigen(oDlg);
    return true;
}

// Drops edits without asking. A pending new subject is removed first, so that PrjZeigen already
// shows the record returned to.
void PRJABBRECHEN(ProjektSD* oDlg) {
    if (oDlg->neu) dropNew(oDlg);
    oDlg->AendReset(xb::Value(false));
    PrjZeigen(oDlg);
}

namespace {
// What still refers to subject nr: bookings of the open period's table and
// subjects that name it as their parent.
struct SubjectUse {
    long bookings = 0;
    long children = 0;
};

// Reads both tables from start to end, so it takes longer as they grow. Both are put back on the
// record they stood on, and ZE also gets its order back.
SubjectUse usesOf(dbe::WorkArea& bz, double nr) {
    SubjectUse use;
    const int64_t rec = bz.recNo();
    for (bz.goTop(); !bz.eof(); bz.skip())
        if (bz.recNo() != rec && !bz.deleted() && bz.get("UGNR").num() == nr) ++use.children;
    bz.goTo(rec);
    // When no ZE table is open, bookings stays 0 and only the child subjects are counted.
    if (dbe::WorkArea* ze = dbe::workspace().findAlias("ZE"); ze && ze->used()) {
        const int64_t zeRec = ze->recNo();
        // Order 0 walks the records as they are stored, independent of the index the rest of the
        // program has set.
        const int order = ze->ordSetFocus(0);
        const std::string code = CODBEZNR(nr);
        for (ze->goTop(); !ze->eof(); ze->skip()) {
            const xb::Value b = ze->get("B");
            // Only the beginning of B has to equal the code, since B can hold more behind it. A B
            // shorter than the code does not match.
            if (!ze->deleted() && b.isText() && b.str().compare(0, code.size(), code) == 0) ++use.bookings;
        }
        ze->ordSetFocus(order);
        ze->goTo(zeRec);
    }
    return use;
}
}  // namespace

// Deletes in four steps: back to the shown record, count what refers to it, ask, then lock and
// remove. A use above 0 ends with a message before the question appears.
void PrjLoeschen(ProjektSD* oDlg) {
    dbe::WorkArea* a = select(oDlg);
    if (!a) return;
    backToShown(oDlg, *a);
    if (a->eof() || a->deleted()) return;
    // A subject still referred to would leave blank subjects in lists and
    // reports; it is retired by its status instead.
    if (const SubjectUse use = usesOf(*a, a->get("NR").num()); use.bookings > 0 || use.children > 0) {
        std::string text = llr("BZLOEBELEGT_I");
        // Replaces the first occurrence of the mark. With 3 bookings and no children, %1 becomes 3
        // and %2 becomes 0; a text without the mark stays unchanged.
        auto put = [&text](const std::string& mark, long n) {
            if (auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), std::to_string(n));
        };
        put("%1", use.bookings);
        put("%2", use.children);
        OK(llr("IC_LOESCHEN"), text, xb::Value(0), oDlg);
        select(oDlg);
        return;
    }
    const xb::Value answer = SICHER({}, {}, xb::Value(llr("IC_LOESCHEN")), xb::Value(llr("BZBETRLOESCH")),
                                    xb::Value(1), {}, captions({"IC_JA", "IC_NEIN"}), {}, oDlg);
    if (!(answer.isNum() && answer.num() == 1)) return;
    // The table may have moved while the question was open, so the shown record is looked up once
    // more. The lock is taken only now, so that no one else is blocked while the user decides.
    select(oDlg);
    backToShown(oDlg, *a);
    if (!REC_LOCK(5)) {
        OK(llr("IC_LOESCHEN"), llr("IC_DASBEARB"), xb::Value(0), oDlg);
        return;
    }
    dbe::DBDELETE();
    DBCU();
    // The form goes on to the next subject in the current order; if there is none, it steps back
    // from the end so that no empty record is shown.
    dbe::DBSKIP(1);
    if (dbe::Eof()) dbe::DBSKIP(-1);
    oDlg->AendReset(xb::Value(false));
    PrjZeigen(oDlg);
}

}  // namespace pyx::subjects

// The user form's toolbar, its keys and their redirection.
#include "users/usertoolbar.h"

#include "app/permissions.h"
#include "common/texts.h"
#include "dialogs/buttonkeys.h"
#include "dialogs/dlgkeys.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/xbase/rtl.h"
#include "users/password.h"
#include "users/userdelete.h"
#include "users/userform.h"
#include "users/userimport.h"
#include "users/usertree.h"


namespace pyx::users {

namespace {

using xb::Value;

bool granted(int right, int level) { return app::zErlaubt(right, level, Value(false)); }

// An action that was not set makes the button do nothing instead of calling an empty function,
// which would throw.
gui::Callback run(std::function<void()> f) {
    return [f = std::move(f)](const Value&, const Value&, gui::XbpWindow*) {
        if (f) f();
    };
}

// An action that runs only when the shown user's changes are settled.
gui::Callback checked(const UserToolbarActions& a, std::function<void()> f) {
    // Without a check function the action runs straight away; a check that returns false stops it.
    // Both functions are copied into the callback, so the action set passed in need not outlive
    // the toolbar.
    return [check = a.check, f = std::move(f)](const Value&, const Value&, gui::XbpWindow*) {
        if ((!check || check()) && f) f();
    };
}

ToolbarElement button(std::vector<int> images, std::string tip, gui::Callback action) {
    return ToolbarElement{std::move(images), std::move(tip), std::move(action), true};
}

}  // namespace

ToolbarElements userToolbarElements(const UserToolbarActions& a) {
    // The form is redrawn only after a search that returned true, so leaving the search without a
    // choice keeps the display.
    auto searchAndShow = [a] {
        if (a.search && a.search() && a.show) a.show();
    };
    // The first number of each button is its command id, the one that enable, disable and Activate
    // take. The buttons that leave the shown user go through checked; New, Save, Delete and Order
    // call their action directly.
    return {
        button({kTbNew, 375, 376, 0}, llr("UDSDNEU") + " " + llr("IC_STRN"), run(a.newUser)),
        button({kTbSave, 409, 410, 407}, llr("UDSDSPEI") + " " + llr("IC_STRS"), run(a.save)),
        ToolbarElement::separator(),
        button({kTbFirst, 384, 385, 0}, llr("ALERSTMA"), checked(a, a.goTop)),
        button({kTbPrev, 387, 388, 0}, llr("ALVORIMA"), checked(a, a.previous)),
        button({kTbSearch, 412, 413, 0}, llr("UDSDSUCHFT_I") + " " + llr("IC_STRF"), checked(a, searchAndShow)),
        button({kTbNext, 390, 391, 0}, llr("ALNAECMA"), checked(a, a.next)),
        button({kTbLast, 393, 394, 0}, llr("ALLETZMA"), checked(a, a.goBottom)),
        ToolbarElement::separator(),
        button({kTbDelete, 381, 382, 0}, llr("UDSDLOESCH") + " " + llr("IC_ENTF"), run(a.deleteUser)),
        ToolbarElement::separator(),
        button({kTbOrder, 436, 437, 0}, llr("UDSDORD"), run(a.order)),
        button({kTbImport, 451, 452, 0}, llr("UDSDIMPO"), checked(a, a.importUsers)),
        button({kTbExport, 448, 449, 0}, llr("UDSDEXPO"), checked(a, a.exportUsers)),
        button({kTbPassword, 439, 440, 0}, llr("UDSDKWAEND"), checked(a, a.password)),
    };
}

void userToolbarStart(VYKsymbolleiste& bar) {
    const bool supervisor = app::variableFlag("Supervisor");
    // New needs right 41 at level 3, Delete additionally right 51 at level 3, and import and
    // export need a supervisor. A user with 41 but without 51 can therefore create users but not
    // delete them.
    auto set = [&](int id, bool on) { on ? bar.enable(id) : bar.disable(id); };
    set(kTbNew, granted(41, 3));
    set(kTbDelete, granted(41, 3) && granted(51, 3));
    set(kTbImport, supervisor);
    set(kTbExport, supervisor);
    // Starts disabled whatever the rights are. installUserToolbar passes the button's id to the
    // form in SpeicherBtnID.
    bar.disable(kTbSave);
}

std::unique_ptr<VYKsymbolleiste> makeUserToolbar(gui::XbpWindow* oForm, const UserToolbarActions& a) {
    auto bar = std::make_unique<VYKsymbolleiste>(oForm, Value(), userToolbarElements(a), 28, 24,
                                                 ToolbarLook(gui::PresParams{{4, Value(0)}}));
    bar->create();
    userToolbarStart(*bar);
    return bar;
}

// New, Save and Delete go through the toolbar button. Ctrl+F calls the actions itself and so
// repeats the check and the order of steps that the search button has.
void Usr_TA(gui::XbpWindow* oForm, VYKsymbolleiste& bar, const UserToolbarActions& a, int nKey) {
    switch (nKey) {
        case gui::xbeK_CTRL_S: bar.Activate(kTbSave); break;
        case gui::xbeK_CTRL_N: bar.Activate(kTbNew); break;
        case gui::xbeK_CTRL_F:
            if ((!a.check || a.check()) && a.search && a.search() && a.show) a.show();
            break;
        case gui::xbeK_DEL: bar.Activate(kTbDelete); break;
        // Esc closes the form from whichever control has the focus, as its
        // close box does (with the question for unsaved changes).
        case gui::xbeK_ESC: gui::PostAppEvent(gui::xbeP_Close, {}, {}, oForm); break;
        default: break;
    }
}

// A key ends in one of three ways: it pages the form, it is posted on to the dialog that holds the
// control, or it goes to the program-wide handler for that key if there is one.
void userKeyRedirect(gui::XbpWindow* obj, int nKey, const Value& mp2, gui::XbpWindow* oForm, gui::XbpWindow* oTree,
                     VYKsymbolleiste& bar) {
    if (!obj) return;
    gui::XbpWindow* dlg = PARENTDLG(obj);
    const bool treeHasFocus = oTree && oTree->hasInputFocus();
    bool marked = false;
    switch (nKey) {
        case gui::xbeK_CTRL_F:
        case gui::xbeK_CTRL_N:
        case gui::xbeK_CTRL_O:
        case gui::xbeK_CTRL_P:
        case gui::xbeK_CTRL_S: marked = true; break;
        case gui::xbeK_PGUP:
        case gui::xbeK_PGDN:
            // The paging keys stay with the tree while it has the focus, so they do not change the
            // shown user there.
            if (treeHasFocus) return;
            // In the form itself the key pages at once; in another dialog it is marked and posted
            // to that dialog.
            if (dlg == oForm)
                bar.Activate(nKey == gui::xbeK_PGUP ? kTbPrev : kTbNext);
            else
                marked = true;
            if (!marked) return;
            break;
        default: break;
    }
    if (marked) {
        // Not posted when the dialog itself is the source, or the key would come back to where it
        // started.
        if (dlg && obj != dlg) gui::PostAppEvent(gui::xbeP_Keyboard, Value(nKey), {}, dlg);
        return;
    }
    if (gui::AppEventBlock h = gui::SetAppEvent(nKey)) h(nKey, mp2, obj);
}

namespace {

// Every control of the form below a window, for the key redirection.
void eachControl(gui::XbpWindow* w, const std::function<void(gui::XbpWindow*)>& f) {
    // Visits a control before its children and goes down to any depth, so controls inside group
    // boxes or tab pages are reached too.
    for (gui::XbpWindow* c : w->childList()) {
        f(c);
        eachControl(c, f);
    }
}

}  // namespace

UserToolbarActions userFormActions(SDUserForm* d) {
    UserToolbarActions a;
    // The functions called below work on the selected work area, which another window may have
    // changed, so the user table is selected when the action runs and not when it is set up.
    auto select = [d] { dbe::DBSELECTAREA(d->QVC); };
    // Check and save share UsrPruefen and differ only in its second argument, so a rule changed
    // there affects both paging and saving.
    a.check = [d, select] {
        select();
        return UsrPruefen(d, false);
    };
    a.newUser = [d, select] {
        select();
        beginNewUser(d);
    };
    a.save = [d, select] {
        select();
        UsrPruefen(d, true);
    };
    a.goTop = [d] { UsrGoTop(d); };
    a.previous = [d] { UsrWSkip(d, -1); };
    a.next = [d] { UsrWSkip(d, 1); };
    a.goBottom = [d] { UsrGoBottom(d); };
    a.search = [d, select] {
        select();
        return UsrSdSuche(d);
    };
    a.show = [d] { UsrZeigen(d); };
    a.deleteUser = [d, select] {
        select();
        // Filled anew at each click, so that neu and nAktUsrDS hold the values of that moment and
        // not those from when the toolbar was built.
        UserDeleteForm f;
        f.owner = d;
        f.area = d->QVC;
        f.neu = d->neu;
        f.nAktUsrDS = d->nAktUsrDS;
        f.showCurrent = [d] {
            d->AendReset();
            UsrZeigen(d);
        };
        // Posted as an event instead of called, so the tree is rebuilt by the event loop once the
        // current handler has returned.
        f.rebuildTree = [d] { gui::PostAppEvent(gui::xbeP_Activate, {}, {}, d->BtnAlphab); };
        UsrLoeschen(f);
    };
    a.order = [d, select] {
        select();
        UsrOrdnen(d->Status);
    };
    // The engines move the user table (the search, the last line imported):
    // the form goes back to the user it shows, or the next save would write
    // the shown values over another user.
    auto stayOnShown = [d, select](const std::function<void()>& f) {
        select();
        const int64_t shown = dbe::RECNO();
        f();
        // The action may have left another work area selected, and DBGOTO would then move the
        // wrong table.
        dbe::DBSELECTAREA(d->QVC);
        dbe::DBGOTO(shown);
        UsrZeigen(d);
    };
    a.importUsers = [d, stayOnShown] { stayOnShown([d] { UsrImport(d); }); };
    a.exportUsers = [d, stayOnShown] { stayOnShown([d] { UsrExport(d, d->QVC); }); };
    a.password = [d, select] {
        select();
        // Trimmed and in upper case on both sides, so "ab " and "AB" are the same user. The flag
        // passed on is true when the shown user is not the one logged in.
        const std::string shown = xb::upper(xb::alltrim(dbe::workspace().area(d->QVC).get("ID").str()));
        KwAendern(d, shown != xb::upper(xb::alltrim(app::variableText("c_UsrID"))));
    };
    return a;
}

// Has to run once the form's controls exist, since only those found then get the paging handler.
// The form owns the toolbar, and the callbacks keep a plain pointer to it, so replacing the
// toolbar means installing the callbacks again.
void installUserToolbar(SDUserForm* d) {
    const UserToolbarActions a = userFormActions(d);
    d->Symbolleiste = makeUserToolbar(d, a);
    VYKsymbolleiste* bar = d->Symbolleiste.get();
    d->SymbolLeiste = bar;
    d->SpeicherBtnID = kTbSave;
    d->keyboard = [d, bar, a](const Value& key, const Value&, gui::XbpWindow*) {
        if (!key.isNum()) return;
        noteTypedChange(d, *d);
        // Enter on a focused button (a copy, a level, a tree button) presses it.
        if (PressFocusedButton(d, int(key.num()))) return;
        Usr_TA(d, *bar, a, int(key.num()));
    };
    // Keys typed in a control: paging pages. The program's event loop already
    // hands the form's own keys (Ctrl+F/N/O/P/S) to the form and runs the
    // program-wide key handlers; doing it here as well made each act twice.
    eachControl(d, [d, bar](gui::XbpWindow* c) {
        // Trees and browsers use the paging keys themselves and statics take no typing, so they
        // keep their own handler.
        if (c->className() == "XbpTreeView" || c->className() == "XbpBrowse" || c->className() == "XbpStatic") return;
        // The handler a control already had is kept and runs first for every key; only the two
        // paging keys go further.
        gui::Callback before = c->keyboard;
        c->keyboard = [d, bar, before, c](const Value& key, const Value& mp2, gui::XbpWindow* obj) {
            if (before) before(key, mp2, obj);
            if (!key.isNum()) return;
            const int nKey = int(key.num());
            if (nKey != gui::xbeK_PGUP && nKey != gui::xbeK_PGDN) return;
            // Comes before the paging, which asks the check whether the shown user's changes are
            // settled.
            noteTypedChange(d, *d);
            userKeyRedirect(c, nKey, mp2, d, d->TreeView1, *bar);
        };
    });
}

VYKsymbolleiste* userToolbarOf(SDUserForm* d) { return d->Symbolleiste.get(); }

}  // namespace pyx::users

/*
 * Replaces a user's password in a modal window: one field proves a password against a stored form,
 * two more take the new one, which is checked and written to the user table. KwAendern settles the
 * record and the reference, then runPasswordDialog wires the handlers and pumps events until a
 * close arrives. The handlers pass the trimmed field texts to Passwort, which enables OK on a
 * match, and to KwSpeich, which stores. The user table has to stay on the record to be changed all
 * the while, as KwSpeich writes to the current record of that work area.
 */
#include "users/password.h"

#include "app/entries.h"
#include "app/eventloop.h"
#include "app/helpcalls.h"
#include "app/mainvars.h"
#include "common/texts.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/rights.h"
#include "records/sysparam.h"
#include "tables/access.h"
#include "tables/globals.h"
#include "ui/modalloop.h"
#include "ui/placement.h"
#include "ui/shown.h"
#include "users/lookups.h"
#include "users/selection.h"

namespace pyx::users {

using namespace pyx::gui;

namespace {

// The constructor places its controls by fixed numbers that fit this size, so change both
// together. y grows upwards: the status text lies at 0, the title band at 200.
constexpr Size kClient{358, 223};
// Set once the dialog is created. Cleared before a close event is dispatched, because that
// dispatch can destroy the window, and once more after the loop.
Shown<layout::KwForm> gShown;

using gui::withFont;

XbpStatic* label(XbpWindow* area, Point pos, Size size, int type = XBPSTATIC_TYPE_TEXT) {
    auto* s = new XbpStatic(area, nullptr, pos, size);
    s->type = type;
    s->options = XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER;
    return s;
}

// The proof, the new password and its repetition share one length limit and masked input. If the
// repetition took fewer characters than the new password, a long one could not pass the comparison
// of the two.
XbpSLE* entry(XbpWindow* area, Point pos) {
    auto* e = new XbpSLE(area, nullptr, pos, Size{205, 22});
    e->bufferLength = kPasswordEntryLength;
    e->unReadable = true;
    e->tabStop = true;
    return e;
}

// Proving and storing both go through this, so blanks typed around a password do not count: " abc
// " is treated as "abc" and has length 3 against the minimum.
std::string trimmed(XbpSLE* f) { return xb::alltrim(f->editBuffer()); }

}  // namespace

// ---- Without a window ---------------------------------------------------------------------

int passwordRuleError(const std::string& neu, const std::string& wiederh, const std::string& referenceStored,
                      int minLength) {
    // Each failing test overwrites the number before it, so the last one wins: with a minimum of
    // 6, "abc" repeated as "abd" breaks rules 2 and 3 and yields 3.
    int error = 0;
    // Passes false where Passwort passes xPWGKi, so this rule does not follow that setting.
    if (PWSCHK(neu, referenceStored, false)) error = 1;
    if (neu != wiederh) error = 2;
    // The cast keeps the comparison signed; against the unsigned size() a negative minLength would
    // become a huge number and every password would be too short.
    if (int(neu.size()) < minLength) error = 3;
    if (neu.find('\0') != std::string::npos) error = 4;
    return error;
}

const char* passwordRuleKey(int rule) {
    switch (rule) {
    case 1: return "PWGLEICH_I";
    case 2: return "PWWIEDNID_I";
    case 3: return "PWZUKURZ_I";
    case 4: return "PWUNGUELT";
    default: return "";
    }
}

// With xPWD at 0 the text Z4KC01 stands in place of a number of days or the like; otherwise the
// number is padded to two places, so 5 appears as " 5" before the text Z4KB01.
std::string passwordStatusLine() {
    std::string s = llr("Z4KA01") + ": ";
    s += xPWD == 0 ? llr("Z4KC01") : xb::str(double(xPWD), 2, 0) + " " + llr("Z4KB01");
    s += ". " + llr("PWMINLAE_I") + ": " + std::to_string(xPWm);
    return s;
}

layout::KwForm* shownPasswordDialog() { return gShown.get(); }

// ---- Layout ---------------------------------------------------------------------------------
namespace layout {

// Builds the control objects and their properties only; create makes windows of them. Unless the
// caller says otherwise the dialog starts invisible, so that its size can be settled before it is
// shown.
KwForm::KwForm(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
               PresParams pp, std::optional<bool> visible)
    : OkCancelDialog(parent ? parent : AppDesktop(), owner, pos, size, withFont(std::move(pp)),
                     visible ? visible : std::optional<bool>(false)) {
    if (!size) clientSize = kClient;
    taskList = true;
    XbpWindow* a = drawingArea();
    TitelHg = label(a, {0, 200}, {kClient.w, 28}, XBPSTATIC_TYPE_BGNDRECT);
    TitelHg->setPresParam({{XBP_PP_BGCLR, xb::Value(XBPSYSCLR_WINDOW)}});
    // Lies on the band TitelHg and takes the same background colour, so the name does not stand in
    // a box of another shade.
    Benutzer = label(a, {3, 200}, {350, 28});
    Benutzer->setPresParam({{XBP_PP_COMPOUNDNAME, xb::Value("16.Arial")}, {XBP_PP_BGCLR, xb::Value(XBPSYSCLR_WINDOW)}});
    ObLinie = label(a, {0, 199}, {kClient.w, 1}, XBPSTATIC_TYPE_FGNDRECT);
    ObLinie->setPresParam({{XBP_PP_FGCLR, xb::Value(XBPSYSCLR_3DSHADOW)}});
    BoxKw = label(a, {8, 68}, {342, 122}, XBPSTATIC_TYPE_GROUPBOX);
    SupvFn = label(a, {20, 150}, {115, 22});
    SupvKw = entry(a, {136, 150});
    MiLinie = label(a, {11, 141}, {336, 1}, XBPSTATIC_TYPE_FGNDRECT);
    MiLinie->setPresParam({{XBP_PP_FGCLR, xb::Value(XBPSYSCLR_3DSHADOW)}});
    KwNeuFn = label(a, {20, 112}, {115, 22});
    KwNeu = entry(a, {136, 112});
    KwWiederhFn = label(a, {20, 86}, {115, 22});
    KwWiederh = entry(a, {136, 86});
    BtnOK = new XbpPushButton(a, nullptr, Point{126, 36}, Size{100, 24});
    BtnOK->caption = xb::Value("OK");
    BtnOK->tabStop = true;
    BtnCancel = new XbpPushButton(a, nullptr, Point{242, 36}, Size{100, 24});
    BtnCancel->caption = xb::Value("Abbruch");
    BtnCancel->tabStop = true;
    Statustext = label(a, {8, 0}, {342, 22});
}

// The frame comes first because the controls need an existing parent. A control added to the
// constructor must be added to this list as well, or it gets no create call.
KwForm& KwForm::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                       std::optional<PresParams> pp, std::optional<bool> visible) {
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    for (XbpWindow* c : std::initializer_list<XbpWindow*>{TitelHg, Benutzer, ObLinie, BoxKw, SupvFn, SupvKw, MiLinie,
                                                          KwNeuFn, KwNeu, KwWiederhFn, KwWiederh, BtnOK, BtnCancel,
                                                          Statustext})
        c->create();
    return *this;
}

}  // namespace layout

KwForm& KwForm::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                       std::optional<PresParams> pp, std::optional<bool> visible) {
    layout::KwForm::create(parent, owner, pos, size, pp, visible);
    // The corrected size must be in force before it is frozen as maximum and minimum alike, which
    // keeps the user from resizing the window. Showing comes last, so the change of size is not
    // seen.
    setSize(WINSIZEKORR(this));
    setMaxSize(currentSize());
    setMinSize(maxSize());
    show();
    return *this;
}

// ---- The checks ----------------------------------------------------------------------------
bool Passwort(layout::KwForm* oDlg, XbpSLE* oSLE, const std::string& altesKW, const std::string& entry,
              int& versuch) {
    const bool match = PWSCHK(entry, altesKW, xPWGKi);
    // Called without an argument this gives the window that has the focus; as Passwort runs when
    // the first field loses it, that tells where the user went. Cancel is exempt below, so a wrong
    // entry does not hinder giving up.
    XbpWindow* now = SetAppFocus();
    if (!match && !entry.empty() && now != oSLE && now != oDlg->BtnCancel) {
        // Only wrong entries count, an empty field is none (the focus taken
        // away by another window must not end the program); the fourth ends
        // the program in order.
        ++versuch;
        // versuch belongs to the caller and lasts from one call to the next: at 1, 2 and 3 the
        // focus goes back to the field, at 4 the program is closed.
        if (versuch > 3) {
            // The box needs the dialog as its owner, so it comes before destroy. The close is
            // posted without a target, which the event loop turns into one for the application
            // window.
            OK(llr("PW_I"), llr("PWBEEND"), xb::Value(0), oDlg);
            oDlg->setModalState(XBP_DISP_MODELESS);
            oDlg->destroy();
            PostAppEvent(xbeP_Close);
            return false;
        }
        SetAppFocus(oSLE);
    }
    if (match) oDlg->BtnOK->enable();
    return match;
}

bool KwSpeich(layout::KwForm* oDlg, int UD_, const std::string& altesKW, const std::string& neu,
              const std::string& wiederh) {
    const int rule = passwordRuleError(neu, wiederh, altesKW, xPWm);
    // A broken rule leaves the dialog open, since no close is posted, and the user can correct the
    // entry.
    if (rule != 0) {
        Fehler(oDlg, llr("PW_I"), llr(passwordRuleKey(rule)));
        return false;
    }
    // Other handlers may have run since the dialog opened, and fieldPut writes to the selected
    // area, so it is selected anew.
    dbe::DBSELECTAREA(UD_);
    // Without the lock nothing is written and the dialog stays open for another try.
    if (!(REC_LOCK(5) || LOCKED("R"))) return false;
    dbe::fieldPut("C", xb::Value(PWSCOD(neu)));
    dbe::fieldPut("LPA", xb::Value(xb::today()));
    DBCU();
    INFO(oDlg, llr("PW_I"), llr("PWGESPEICHERT_I"));
    // Names the dialog as target; without one the loop would send the close to the application
    // window.
    PostAppEvent(xbeP_Close, {}, {}, oDlg);
    return true;
}

// ---- The dialog ------------------------------------------------------------------------------
void runPasswordDialog(XbpWindow* oParent, bool lOtherUser, int UD_, const std::string& altesKW) {
    // Noted before the new window takes the focus, to be given back at the end.
    XbpWindow* focusBefore = SetAppFocus();
    dbe::DBSELECTAREA(UD_);
    KwForm dlg(AppDesktop(), oParent);
    dlg.minButton = false;
    dlg.maxButton = false;
    dlg.setFontCompoundName("8.Arial CE");
    dlg.setTitle(llr(lOtherUser ? "Z4KT00" : "PWEIGENES"));
    if (auto* p = dynamic_cast<XbpDialog*>(oParent)) dlg.icon = p->icon;
    dlg.Benutzer->caption = xb::Value(xb::alltrim(dbe::fieldGet("NAME").str()) + " " +
                                      xb::alltrim(dbe::fieldGet("VORNAME").str()) + " [" +
                                      dbe::fieldGet("ID").str() + "]");
    dlg.BoxKw->caption = xb::Value(llr("PW_I"));
    // Its own key: the user form's supervisor box shares none of this text.
    dlg.SupvFn->caption = xb::Value(llr(Supervisor ? "UDSDSUPV" : "PWALT_I"));
    dlg.KwNeuFn->caption = xb::Value(llr("PWNEU_I"));
    dlg.KwWiederhFn->caption = xb::Value(llr("PWWIEDERH_I"));
    dlg.BtnOK->caption = xb::Value(llr("IC_OK_TN"));
    dlg.BtnCancel->caption = xb::Value(llr("IC_ABBRUCH_TN"));
    dlg.Statustext->caption = xb::Value(passwordStatusLine());

    // Both variables live in this call and are captured by reference, so the handlers must not run
    // after it returns. Once ended is set, a later loss of focus is no longer checked or counted.
    int versuch = 0;
    bool ended = false;
    dlg.SupvKw->killInputFocus = [&](const xb::Value&, const xb::Value&, XbpWindow*) {
        if (!ended && Passwort(&dlg, dlg.SupvKw, altesKW, trimmed(dlg.SupvKw), versuch) == false && versuch > 3)
            ended = true;
    };
    // The result can be ignored: KwSpeich reports a broken rule itself and posts the close when it
    // has stored.
    dlg.BtnOK->activate = [&](const xb::Value&, const xb::Value&, XbpWindow*) {
        KwSpeich(&dlg, UD_, altesKW, trimmed(dlg.KwNeu), trimmed(dlg.KwWiederh));
    };
    dlg.BtnCancel->activate = [&](const xb::Value&, const xb::Value&, XbpWindow*) {
        PostAppEvent(xbeP_Close, {}, {}, &dlg);
    };
    dlg.close = [&](const xb::Value&, const xb::Value&, XbpWindow*) { dlg.destroy(); };
    // Enter goes from field to field and presses the button it is typed on,
    // as in the other entry forms; Esc is taken by the loop below.
    dlg.keyboard = [&](const xb::Value& key, const xb::Value&, XbpWindow*) {
        if (!key.isNum() || int(key.num()) == xbeK_ESC) return;
        if (int(key.num()) == xbeK_ENTER && SetAppFocus() == dlg.BtnCancel)
            PostAppEvent(xbeP_Activate, {}, {}, dlg.BtnCancel);
        else
            STA(&dlg, int(key.num()), true);
    };

    // create also shows the window, so texts and handlers are set before it.
    dlg.create(nullptr, nullptr, ZENTRPOS(&dlg, AppDesktop()));
    dlg.setModalState(XBP_DISP_APPMODAL);
    // Switched off before the first field gets the focus; from here on only Passwort enables it.
    dlg.BtnOK->disable();
    SetAppFocus(dlg.SupvKw);
    app::setHelpTopic(&dlg, "kennworteing.htm");
    gShown.set(&dlg);

    // Each event goes through the program's own dispatch, its key handlers
    // included, not only to its target.
    runModalEvents(0, [&](ModalEvent& ev) {
        const int n = ev.n;
        XbpWindow*& obj = ev.obj;
        // A close without a target is the application window's.
        if (n == xbeP_Close && !obj) obj = SetAppWindow();
        // Only Esc aimed at a control of this dialog closes it; in a message box above it the
        // parent dialog is another one. isLive is asked first because the event may name a window
        // already destroyed.
        if (ev.isKey(xbeK_ESC) && obj && isLive(obj) && obj != &dlg && parentDialog(obj) == &dlg) {
            PostAppEvent(xbeP_Close, {}, {}, &dlg);
        }
        if (n == xbeP_Close) gShown.clear();
        app::dispatchEvent(n, ev.mp1, ev.mp2, obj);
        // The close is still dispatched, so its target's handler runs, and then the loop ends,
        // whichever window was meant.
        return n != xbeP_Close;
    });
    gShown.clear();
    // After the fourth wrong entry Passwort has already made the dialog modeless, hence the
    // question.
    if (dlg.getModalState() == XBP_DISP_APPMODAL) dlg.setModalState(XBP_DISP_MODELESS);
    dlg.destroy();
    // The earlier window may have gone while the dialog ran, so it is asked for before it gets the
    // focus.
    if (focusBefore && isLive(focusBefore)) SetAppFocus(focusBefore);
    dbe::DBSELECTAREA(UD_);
}

void KwAendern(XbpWindow* oParent, bool lOtherUser) {
    const int UD_ = dbe::SELECT("UD");
    if (UD_ == 0) return;
    dbe::DBSELECTAREA(UD_);
    // Both IDs are compared without trailing blanks, as field values come padded. The search runs
    // only when the table is not on the user's own record already.
    if (!lOtherUser && xb::rtrim(dbe::fieldGet("ID").str()) != xb::rtrim(vUserID)) {
        // Never the wrong user's password: without the own record, no dialog.
        if (!USELID(UD_, vUserID)) return;
    }
    // A supervisor proves his own password, anyone else the changed user's.
    const std::string reference =
        Supervisor ? EUSRPW(vUserID, UD_) : xb::alltrim(dbe::fieldGet("C").str());
    dbe::DBSELECTAREA(UD_);
    runPasswordDialog(oParent ? oParent : SetAppWindow(), lOtherUser, UD_, reference);
}

void registerPasswordFunctions() {
    app::registerEntry("KwAendern", [](app::EntryCall& c) {
        // A missing or non-logical argument means the user's own password.
        const bool other = !c.args.empty() && c.args[0].isLogical() && c.args[0].logical();
        KwAendern(c.owner, other);
        return xb::Value();
    });
}

}  // namespace pyx::users

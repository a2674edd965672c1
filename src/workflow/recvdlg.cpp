/*
 * Shows one mailbox row in a modeless dialog with its own event loop and lets the owner of a
 * received row decide on it or answer it. A decision button notes which decision is under way and
 * opens a send dialog; the row is written only when that reply reports back as sent. Until then a
 * claim on the row guards against a second workstation deciding the same copy. Ending works
 * through flags which the loop checks on each turn, and closing also ends unsent replies and
 * closes the table context. That context lives on the stack of the running function, so the dialog
 * may use it only while the loop runs.
 */
#include "workflow/recvdlg.h"

#include <vector>

#include "app/appsys.h"
#include "app/helpcalls.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/attention.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "records/sysparam.h"
#include "system/winsvc.h"
#include "tables/workstation.h"
#include "ui/modalloop.h"
#include "ui/placement.h"
#include "users/lookups.h"
#include "workflow/context.h"
#include "workflow/records.h"
#include "workflow/senddlg.h"
#include "workflow/settle.h"

namespace pyx::workflow {

using namespace pyx::gui;
using xb::Value;

namespace {

// Works as a stack of the running dialogs: the last entry is the innermost. The pointers own
// nothing; WFlEmpfUI adds its dialog and takes it out again before the dialog is deleted.
std::vector<AntragEmpfang*>& openDialogs() {
    static std::vector<AntragEmpfang*> v;
    return v;
}
std::string gLastSound;

XbpStatic* label(XbpWindow* a, Point p, Size s, const std::string& text, int opts = XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER) {
    auto* st = new XbpStatic(a, nullptr, p, s);
    st->options = opts;
    st->caption = Value(text);
    return st;
}

Callback action(std::function<void()> f) {
    return [f = std::move(f)](const Value&, const Value&, XbpWindow*) { f(); };
}

Value pair(int a, int b) { return Value::array({Value(a), Value(b)}); }

std::string rtrimmed(const Value& v) { return xb::rtrim(v.isText() ? v.str() : std::string()); }

// False when the user keeps the dialog open for a reply not sent yet.
bool closeDialog(AntragEmpfang* d, bool storePlace, bool ask = false) {
    // A second call returns true without doing anything, so the close box and a quit may both
    // arrive here.
    if (!d->lRunDlg) return true;
    std::vector<Senden*> replies;
    // Collected into a list of their own first, so that ending the replies does not happen while
    // shownSendDialogs() is being walked.
    for (Senden* s : shownSendDialogs())
        if (s->oOwner == d && !s->ended) replies.push_back(s);
    // A reply sent after this dialog is gone records no decision: it goes too.
    if (ask && !replies.empty() && !JA(d, d->getTitle(), llr("WFLANTWOFFEN_I"))) {
        SetAppFocus(replies.back()->NachrichtMLE);
        return false;
    }
    for (Senden* s : replies) endSend(s, false);
    if (d->wfl) d->wfl->close();
    // The place is kept for the next dialog in two public variables, and only while the window
    // still exists. A quit passes storePlace as false and leaves the last stored place alone.
    if (storePlace && d->status() == XBP_STAT_CREATE) {
        const Point p = d->currentPos();
        const Size s = d->currentSize();
        xb::putPublic("uZ_WFR_Pos", pair(p.x, p.y));
        xb::putPublic("uZ_WFR_Gr", pair(s.w, s.h));
    }
    // This ends the run: goesOn sees the flag on the loop's next check and stops it.
    d->lRunDlg = false;
    return true;
}

// Keeps the controls at their edges when the dialog grows.
void relayout(AntragEmpfang* d, Size base, Size now) {
    // Growth is measured from the size create() settled on and never goes below zero, so a smaller
    // window keeps the design positions.
    const int dw = std::max(0, now.w - base.w), dh = std::max(0, now.h - base.h);
    struct Spot {
        XbpWindow* w;
        Point p;
        Size s;
        int edges;
    };
    static const int kTop = 2, kRight = 4, kBottom = 8;
    const Spot spots[] = {
        {d->SenderFn, {19, 266}, {88, 26}, kTop},        {d->VersandzeitFn, {19, 240}, {88, 22}, kTop},
        {d->BetreffFn, {19, 214}, {88, 22}, kTop},       {d->Versandzeit, {112, 240}, {282, 22}, kTop},
        {d->Sender, {112, 266}, {282, 22}, 1 | kTop | kRight}, {d->Betreff, {6, 190}, {388, 22}, 1 | kTop | kRight},
        {d->Nachricht, {6, 64}, {388, 120}, 1 | kTop | kRight | kBottom},
    };
    for (const Spot& s : spots) {
        Point p = s.p;
        Size z = s.s;
        // y counts from the bottom, so a control held at the top moves up by the growth, while one
        // held at top and bottom gets taller. With 100 more in width and 50 in height, Nachricht
        // grows from 388x120 to 488x170 and Betreff moves from y 190 to 240, which keeps the gap
        // of 6 between them.
        if ((s.edges & kTop) && !(s.edges & kBottom)) p.y += dh;
        if (s.edges & kRight) z.w += dw;
        if ((s.edges & kTop) && (s.edges & kBottom)) z.h += dh;
        s.w->setPosAndSize(p, z);
    }
}

}  // namespace

// ---- Layout ------------------------------------------------------------------------------

layout::AntragEmpfang::AntragEmpfang(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                     std::optional<Size> size, PresParams pp, std::optional<bool> visible)
    : XbpDialog(parent ? parent : AppDesktop(), owner, pos ? pos : std::optional<Point>(Point{809, 381}), size,
                withFont(std::move(pp), "8.Arial"), visible ? visible : std::optional<bool>(false)) {
    // A size given by the caller takes precedence over the design size.
    if (!size) clientSize = Size{401, 298};
    taskList = true;
    setTitle("Antrag empfangen");
    XbpWindow* a = drawingArea();
    SenderFn = label(a, {19, 266}, {88, 26}, "Von:");
    Sender = label(a, {112, 266}, {282, 22}, "");
    Sender->setPresParam({{XBP_PP_BGCLR, Value(XBPSYSCLR_WINDOW)}});
    VersandzeitFn = label(a, {19, 240}, {88, 22}, "ZDVT07:");
    Versandzeit = label(a, {112, 240}, {282, 22}, "");
    BetreffFn = label(a, {19, 214}, {88, 22}, "Betreff");
    Betreff = label(a, {6, 190}, {388, 22}, " Urlaubsantrag : Mo 23.12.13 - Di 31.12.13");
    Betreff->setPresParam({{XBP_PP_COMPOUNDNAME, Value("12.Arial")}, {XBP_PP_BGCLR, Value(XBPSYSCLR_WINDOW)}});
    Nachricht = new XbpMLE(a, nullptr, Point{6, 64}, Size{388, 120});
    Nachricht->tabStop = true;
    Nachricht->horizScroll = false;
    Statusinfo = label(a, {19, 8}, {86, 48}, "", XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_WORDBREAK);
    BewilligenBtn = new XbpPushButton(a, nullptr, Point{112, 8}, Size{80, 48});
    BewilligenBtn->caption = Value("Bewilligen");
    BewilligenBtn->tabStop = true;
    AblehnenBtn = new XbpPushButton(a, nullptr, Point{200, 8}, Size{80, 48});
    AblehnenBtn->caption = Value("Ablehnen");
    AblehnenBtn->tabStop = true;
}

layout::AntragEmpfang& layout::AntragEmpfang::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                                     std::optional<Size> size, std::optional<PresParams> pp,
                                                     std::optional<bool> visible) {
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    // The dialog is created before its controls, because their parent is its drawing area.
    for (XbpWindow* c : std::initializer_list<XbpWindow*>{SenderFn, Sender, VersandzeitFn, Versandzeit, BetreffFn,
                                                          Betreff, Nachricht, Statusinfo, BewilligenBtn, AblehnenBtn})
        c->create();
    return *this;
}

AntragEmpfang::AntragEmpfang(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                             PresParams pp, std::optional<bool> visible)
    : layout::AntragEmpfang(parent, owner, pos, size, std::move(pp), visible) {
    maxButton = false;
    minButton = false;
    SenderFn->caption = Value(llr("ZDVT06") + ":");
    VersandzeitFn->caption = Value(llr("ZDVT07") + ":");
    BetreffFn->caption = Value(llr("ZDVT08"));
    BewilligenBtn->caption = Value(llr("ZDVS03"));
    AblehnenBtn->caption = Value(llr("ZDVS04"));
    // Nothing typed here is stored: the text is shown, not edited.
    Nachricht->editable = false;
}

AntragEmpfang& AntragEmpfang::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                     std::optional<Size> size, std::optional<PresParams> pp,
                                     std::optional<bool> visible) {
    layout::AntragEmpfang::create(parent, owner, pos, size, pp, visible);
    setSize(WINSIZEKORR(this, 8));
    // The corrected size serves both as the smallest size and as the base for relayout, so it must
    // be set before either is read. The resize block is attached last and therefore starts from a
    // finished base.
    setMinSize(currentSize());
    const Size base = currentSize();
    resize = [this, base](const Value&, const Value&, XbpWindow*) { relayout(this, base, currentSize()); };
    return *this;
}

AntragEmpfang* shownReceiveDialog() { return openDialogs().empty() ? nullptr : openDialogs().back(); }
void quitReceiveDialogs() {
    // Only sets a flag. Each dialog closes itself from its own loop, where its own tables are
    // selected.
    for (AntragEmpfang* d : openDialogs()) d->quitAsked = true;
}
std::string lastArrivalSound() { return gLastSound; }

// ---- Replies -----------------------------------------------------------------------------

std::string decisionTitle(const char* key, Workflow& w) {
    // Takes the subject and period from the current row of the mailbox area, so that row must be
    // the one being decided.
    dbe::WorkArea& a = dbe::workspace().area(w.NA_);
    return llr(key) + ": " + rtrimmed(a.get("MsgTitle")) + " " + ZROPT(a.get("TAADt").date(), a.get("TAEDt").date(), false) +
           " " + w.cAbsender;
}

namespace {

// The reply of a decision is stored only with the row claimed: two
// workstations deciding the same copy must not both send their notice.
void claimOnSend(Senden* s, AntragEmpfang* d) {
    if (!s) return;
    // The blocks hold plain pointers to both dialogs and reach the context through d. closeDialog
    // ends the open replies before it closes that context.
    s->claim = [d, s] {
        const int r = claimForDecision(s, *d->wfl, d->nRecno);
        if (r == 0) return Senden::Claim::Go;
        if (r == kSettledAlready) return Senden::Claim::Settled;
        // Taken elsewhere for the moment: the reply and its text stay for another try.
        Fehler(s, c_AppID + "/WorkFlow", llr("WFLNICHTGESENDET_I"));
        return Senden::Claim::NotNow;
    };
    // Gives the row back when the send dialog withdraws its claim.
    s->unclaim = [d] { releaseClaim(*d->wfl); };
}

}  // namespace

// Opens the notice with status 4, addressed to the row's MsgP. Nothing is recorded here; that
// follows in WFlEmpfUI once the notice is sent.
void WFLBEWILLBEST(AntragEmpfang* d, Workflow& w) {
    claimOnSend(WflSendUI(false, decisionTitle("ZDVT03", w), std::string("4"),
                          dbe::workspace().area(w.NA_).get("MsgP").num(), d),
                d);
}

// The same path as WFLBEWILLBEST, but with status 5 and the other title.
void WFLABLEHNBEST(AntragEmpfang* d, Workflow& w) {
    claimOnSend(WflSendUI(false, decisionTitle("ZDVT04", w), std::string("5"),
                          dbe::workspace().area(w.NA_).get("MsgP").num(), d),
                d);
}

// A plain answer makes no claim on the row, unlike the two decisions. Further recipients are
// considered only when the row has a TANr, and the title then names the sender if at least one was
// added.
void WFLANTWORTEN(AntragEmpfang* d, Workflow& w) {
    dbe::WorkArea& a = dbe::workspace().area(w.NA_);
    std::string title = llr("ZDVT05") + ": " + rtrimmed(a.get("MsgTitle"));
    std::vector<double> further;
    bool added = false;
    if (a.get("TANr").num() != 0) {
        if (xz_WfRe2Be) {
            further = {a.get("StatusP").num()};
            added = true;
        }
        if (!xb::alltrim(xz_WfReIDs).empty()) {
            for (const std::string& id : idList(xz_WfReIDs)) {
                dbe::WorkArea& u = dbe::workspace().area(w.UD_);
                // The run leaves this table in order 2, by user number, while the seek here goes
                // by ID.
                u.ordSetFocus(1);
                std::string key = id;
                key.resize(4, ' ');
                // IDs are compared at four places, so a shorter one is padded. A longer one would
                // be cut by the resize, ABCDE to ABCD, and could hit another user, hence the
                // length test. The final comparison rejects a row that the seek matched only in
                // part.
                if (id.size() <= 4 && u.seek(Value(key)) && u.get("ID").str() == key) {
                    further.push_back(u.get("B").num());
                    added = true;
                }
            }
        }
        if (added) title += " (" + w.cAbsender + ")";
    }
    WflSendUI(false, title, std::string("1"), a.get("MsgP").num(), d, further);
}

// ---- The dialog's run ---------------------------------------------------------------------

bool WFlEmpfUI(int64_t nRecno_, bool lSound, dbe::Workspace* ws, bool unasked) {
    std::optional<dbe::WorkspaceSwitch> own;
    // Must come before the first table access, since the selected area and the context below
    // belong to this workspace. Being declared before wfl, the switch is undone after wfl is
    // destroyed.
    if (ws) own.emplace(*ws);
    const int areaBefore = dbe::SELECT();
    XbpWindow* focusBefore = SetAppFocus();
    Workflow wfl;
    // Nothing has been built yet at this point, so a failed context needs no cleanup of the
    // dialog.
    if (!wfl.InitOK) {
        Fehler(SetAppWindow(), c_AppID + "/Workflow", llr("Z4GT02"));
        return false;
    }
    auto* d = new AntragEmpfang();
    // Points to a local variable: the dialog's blocks may use it only until this function returns.
    d->wfl = &wfl;
    d->nRecno = nRecno_;
    openDialogs().push_back(d);
    dbe::DBSELECTAREA(wfl.NA_);
    dbe::WorkArea& a = dbe::workspace().area(wfl.NA_);
    a.goTo(nRecno_);
    wfl.nAbsender = a.get("MsgP").num();
    wfl.cBetreff = rtrimmed(a.get("MsgTitle"));
    d->request = a.get("MsgType").num() == 1;
    if (d->request) wfl.cBetreff += ": " + ZROPT(a.get("TAADt").date(), a.get("TAEDt").date(), true);
    const std::string sendTime = VDZ2S(a.get("MsgDate").str(), a.get("MsgTime").str(), false, false);
    d->box = a.get("MsgD").str();
    // An archived row takes its home box from MsgDD, so title and sender label still tell whether
    // it was received or sent.
    d->homeBox = d->box == "A" ? a.get("MsgDD").str() : d->box;
    d->cStatus = a.get("MsgStatus").str();
    if (d->cStatus.empty()) d->cStatus = " ";
    {
        dbe::WorkArea& u = dbe::workspace().area(wfl.UD_);
        u.ordSetFocus(2);
        // Order 2 finds the user by number, and UsrName then reads the row found. A number without
        // a user shows a text instead of stopping the dialog.
        wfl.cAbsender = u.seek(Value(wfl.nAbsender)) ? users::UsrName(wfl.UD_) : llr("IC_NIGEFUNDEN");
    }
    d->Sender->caption = Value(" " + wfl.cAbsender);
    d->Versandzeit->caption = Value(sendTime);
    d->Betreff->caption = Value(" " + wfl.cBetreff);
    if (d->request) {
        d->setTitle(llr(d->homeBox == "R" ? "ZDVT01" : "ZDVT10"));
        d->icon = 82;
        d->BewilligenBtn->activate = action([d] {
            if (!preCheck(d, *d->wfl, d->nRecno, true)) return;
            // Set before the send dialog opens, because the loop picks the recording function by
            // this value when the reply reports back. A failed preCheck leaves it unchanged.
            d->cVorgang = "4";
            WFLBEWILLBEST(d, *d->wfl);
        });
        d->AblehnenBtn->activate = action([d] {
            if (!preCheck(d, *d->wfl, d->nRecno, false)) return;
            d->cVorgang = "5";
            WFLABLEHNBEST(d, *d->wfl);
        });
    } else {
        d->setTitle(llr(d->homeBox == "R" ? "ZDVT02" : "ZDVT11"));
        d->icon = 81;
        d->BewilligenBtn->caption = Value(llr("ZDVS01"));
        d->BewilligenBtn->activate = action([d] { d->OK = WFLGELESEN(d, *d->wfl, d->nRecno); });
        d->AblehnenBtn->caption = Value(llr("ZDVS02"));
        d->AblehnenBtn->activate = action([d] {
            d->cVorgang = "1";
            WFLANTWORTEN(d, *d->wfl);
        });
    }
    if (d->homeBox == "S") d->SenderFn->caption = Value(llr("ZDZN01") + ":");
    // The close box asks about unsent replies and stores the place; the quit paths below do
    // neither.
    d->close = action([d] { closeDialog(d, true, true); });
    // Esc leaves the message undecided, as the close box does; Enter
    // presses the focused button.
    workflowDialogKeys(d, {d->BewilligenBtn, d->AblehnenBtn});
    d->create();
    Value gr = xb::variableValue("uZ_WFR_Gr"), pos = xb::variableValue("uZ_WFR_Pos");
    // Without a stored size a stored position is dropped as well, and the dialog is centred at its
    // created size.
    if (!pairGiven(gr)) {
        const Size s = d->currentSize();
        gr = pair(s.w, s.h);
        const Point p = ZENTRPOS(d, AppDesktop());
        pos = pair(p.x, p.y);
    }
    if (!pairGiven(pos)) {
        const Point p = ZENTRPOS(d, AppDesktop());
        pos = pair(p.x, p.y);
    }
    pos = WINPOSKORR(pos, gr);
    xb::putPublic("uZ_WFR_Gr", gr);
    xb::putPublic("uZ_WFR_Pos", pos);
    const Size size{int((*gr.arr())[0].num()), int((*gr.arr())[1].num())};
    // A stored size below the minimum is raised to it, separately for width and height.
    d->setPosAndSize(Point{int((*pos.arr())[0].num()), int((*pos.arr())[1].num())},
                     Size{std::max(size.w, d->minSize().w), std::max(size.h, d->minSize().h)});
    if (ws) setEventWorkspace(d, ws);
    app::setHelpTopic(d, "workflow.htm#empfang");
    if (unasked)
        showUnasked(d);
    else
        d->show();
    d->Nachricht->setData(a.get("MsgText"));
    SetAppFocus(d->BewilligenBtn);

    // The decisions offered: only the owner of a received copy decides on it.
    const bool own_ = a.get("MsgO").num() == double(c_UsrNr) && a.get("MsgP").num() != double(c_UsrNr);
    const bool received = d->box != "A" && d->box != "S" && own_;
    // A blank sorts before the digits, so any status such as 1 or 4 counts as already handled.
    const bool open = d->cStatus <= " ";
    if (!received) {
        d->BewilligenBtn->hide();
        d->AblehnenBtn->hide();
        SetAppFocus(d);
    } else if (d->request) {
        if (open) {
            SetAppFocus(d->BewilligenBtn);
        } else {
            d->BewilligenBtn->disable();
            d->AblehnenBtn->disable();
            SetAppFocus(d);
        }
    } else if (open) {
        SetAppFocus(d->BewilligenBtn);
    } else {
        // A message already handled can still be answered, unlike a request, where both buttons
        // are disabled.
        d->BewilligenBtn->disable();
        SetAppFocus(d->AblehnenBtn);
    }
    std::string info;
    if (d->request) {
        if (d->cStatus == "4") info = llr("ZDVT12");
        if (d->cStatus == "5") info = llr("ZDVT13");
    } else {
        if (d->cStatus == "4") info = llr("ZDVT15");
        if (d->cStatus == "2") info = llr("ZDVT14");
    }
    // StatusDate is a date value, while VDZ2S expects yyyymmdd text, hence the dtos.
    if (!info.empty())
        info += " " + VDZ2S(xb::dtos(a.get("StatusDate").date()), a.get("StatusTime").str(), true, false);
    d->Statusinfo->setCaption(info);
    d->sound = lSound;
    if (lSound) {
        gLastSound = c_ExeP + "post.wav";
        PLAYWAV(gLastSound);
    }

    // Asked before each wait: a quit asked for from elsewhere closes the dialog.
    const auto goesOn = [d] {
        if (!d->lRunDlg) return false;
        if (d->quitAsked) {
            closeDialog(d, false);
            return false;
        }
        return true;
    };
    const auto step = [&](ModalEvent& ev) {
        if (ev.is(xbeP_Quit)) {
            closeDialog(d, false);
            return false;
        }
        ev.handle();
        // The dialog is modeless: the application window's keys still work.
        forwardDialogKey(ev.obj, ev.n, ev.mp1);
        // Handling the event may already have closed the dialog, so the flag is checked again. The
        // reports of a reply are taken only when they are addressed to this dialog.
        if (ev.obj != d || !d->lRunDlg) return goesOn();
        if (ev.is(kEvSent)) {
            auto record = [&]() -> std::optional<int> {
                if (d->cVorgang == "1") return WFLGEANTWORTET(d, wfl, d->nRecno);
                if (d->cVorgang == "4") return WFLBEWILLIGEN(d, wfl, d->nRecno);
                if (d->cVorgang == "5") return WFLABLEHNEN(d, wfl, d->nRecno);
                return std::nullopt;
            };
            std::optional<int> r = record();
            // No value means that no decision is under way, so there is nothing to record. A
            // negative result other than the two named codes may be tried again for as long as the
            // user agrees.
            if (!r) return goesOn();
            // The reply is out already; the row is still open until this is written.
            while (*r < 0 && *r != kSettledAlready && *r != kNoSubjectRow &&
                   JA(d, c_AppID + "/WorkFlow",
                      llr("WFLNICHTGESPEICHERT_I") + "\r\n(" + llr("IC_ERROR") + xb::str(double(*r), 3, 0) + ")", true))
                r = record();
            // Closing goes through a posted event and so through the dialog's own close block,
            // which stores the place. With any other result the dialog stays open.
            if (*r == 0) {
                d->OK = true;
                PostAppEvent(xbeP_Close, {}, {}, d);
            }
        } else if (ev.is(kEvClosed)) {
            // The reply was closed, so its decision is dropped and cannot be recorded by a later
            // event.
            d->cVorgang.clear();
        }
        return goesOn();
    };
    // Checked once before the first wait too, since a quit may have been asked for while the
    // dialog was being built.
    if (goesOn()) runModalEvents(0, step);
    // Copied now, because the dialog is handed over for deletion before the return.
    const bool ok = d->OK;
    setEventWorkspace(d, nullptr);
    auto& v = openDialogs();
    // Taken off the list before the deletion, so shownReceiveDialog and quitReceiveDialogs no
    // longer reach it.
    v.erase(std::remove(v.begin(), v.end(), d), v.end());
    wfl.close();
    // The window that had the focus may have gone while the loop ran, so it is passed on only if
    // it is still live.
    DlgEnde(d, focusBefore && isLive(focusBefore) ? focusBefore : nullptr, areaBefore);
    // The deletion is posted to the GUI thread and captures just the pointer, nothing from this
    // stack frame.
    postToGuiThread([d] { delete d; });
    return ok;
}

}  // namespace pyx::workflow

/*
 * Builds and runs a modeless window for writing either a request or a message; the flag given to
 * the constructor decides which controls exist. WflSendUI opens the workflow context, hands it to
 * the dialog, sets the callbacks and then creates the window. The send button runs claim, if set,
 * then WFLSENDEN, which collects the entries for storeSend; success leads to endSend, failure to
 * unclaim. Closing takes the same endSend, which closes the context, posts the owner's event and
 * defers the delete. A static list of non-owning pointers, shared by opening, ending and the
 * destructor, tracks the open dialogs.
 */
#include "workflow/senddlg.h"

#include <algorithm>

#include "app/appsys.h"
#include "app/helpcalls.h"
#include "app/mainvars.h"
#include "common/texts.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "ui/datesle.h"
#include "ui/placement.h"
#include "ui/validators.h"
#include "users/lookups.h"
#include "users/usersearch.h"
#include "workflow/context.h"
#include "workflow/records.h"
#include "workflow/store.h"

namespace pyx::workflow {

using namespace pyx::gui;
using xb::Value;

namespace {

std::vector<Senden*>& openList() {
    static std::vector<Senden*> v;
    return v;
}

XbpStatic* label(XbpWindow* a, Point p, Size s, const char* text, int opts = XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER) {
    auto* st = new XbpStatic(a, nullptr, p, s);
    st->options = opts;
    st->caption = Value(text);
    return st;
}

// Takes the width from the mailbox table itself, so that an entry is held to what the field can
// store; dflt serves when the table is not open or lacks the field. fieldPos counts from 1, the
// structure from 0.
int fieldLen(Workflow& w, const char* name, int dflt) {
    if (w.NA_ <= 0) return dflt;
    dbe::WorkArea& a = dbe::workspace().area(w.NA_);
    const int pos = a.fieldPos(name);
    return pos > 0 ? a.structure()[size_t(pos - 1)].width : dflt;
}

Callback action(std::function<void()> f) {
    return [f = std::move(f)](const Value&, const Value&, XbpWindow*) { f(); };
}

// Counts from 1 like the combobox; 0 means not found, and of equal entries the first wins.
int positionOf(const std::vector<std::string>& items, const std::string& s) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == s) return int(i) + 1;
    return 0;
}

std::vector<std::string> itemsOf(XbpCombobox* cb) {
    std::vector<std::string> v;
    for (int i = 1; i <= cb->numItems(); ++i) v.push_back(cb->getItem(i));
    return v;
}

// The subject's place in the combobox doubles as its row in WFL_Antraege, so the list has to keep
// the array's order. With the third entry chosen, pos is 3 and index 2 is read; the row's second
// element is the rule. No match or too short a row gives 0, which the date check takes as no
// restriction.
double dateRuleOf(Senden* d) {
    const int pos = positionOf(itemsOf(d->BetreffCB), d->BetreffCB->editBuffer());
    if (pos <= 0 || !WFL_Antraege.isArray() || size_t(pos) > WFL_Antraege.arr()->size()) return 0;
    const Value& row = (*WFL_Antraege.arr())[size_t(pos - 1)];
    return row.isArray() && row.arr()->size() >= 2 ? (*row.arr())[1].num() : 0;
}

}  // namespace

// ---- Layout ------------------------------------------------------------------------------

layout::Senden::Senden(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                       PresParams pp, std::optional<bool> visible, bool antrag)
    : XbpDialog(parent ? parent : AppDesktop(), owner, pos ? pos : std::optional<Point>(Point{892, 251}), size,
                withFont(std::move(pp), "8.Arial CE"), visible ? visible : std::optional<bool>(false)),
      lIstAntrag(antrag) {
    if (!size) clientSize = Size{401, 270};
    taskList = true;
    setTitle("Senden");
    XbpWindow* a = drawingArea();
    BtnEmpfaenger = new XbpPushButton(a, nullptr, Point{8, 240}, Size{64, 24});
    BtnEmpfaenger->caption = Value("An");
    BtnEmpfaenger->tabStop = true;
    Empfaenger = label(a, {112, 240}, {282, 22}, " Vorgesetzter");
    Empfaenger->setPresParam({{XBP_PP_BGCLR, Value(XBPSYSCLR_WINDOW)}});
    NaBetreffFn = label(a, {19, 214}, {88, 22}, "Betreff:");
    // y is the lower edge of the current row and shrinks downwards. A request has its dates at 214
    // - 28 = 186 and its text box at 186 - 124 = 62; a message has no date row, so its box starts
    // at 90. The box is 120 high, which leaves 4 to the row above.
    int y = 214;
    if (lIstAntrag) {
        // The drop-down part opens below; the control itself is one entry high.
        BetreffCB = new XbpCombobox(a, nullptr, Point{112, 136 + 100 - 22}, Size{282, 22});
        BetreffCB->editable = false;
        BetreffCB->tabStop = true;
        BetreffCB->setPresParam({{XBP_PP_COMPOUNDNAME, Value("10.Arial CE")}});
        y -= 28;
        ZeitraumFn = label(a, {19, y}, {88, 22}, xb::T("für den Zeitraum:").c_str());
        AnDtVon = new DTpSLE(a, nullptr, Point{112, y}, Size{84, 22});
        AnDtVon->tabStop = true;
        bisFn = label(a, {224, y}, {32, 22}, "bis:", XBPSTATIC_TEXT_CENTER | XBPSTATIC_TEXT_VCENTER);
        AnDtBis = new DTpSLE(a, nullptr, Point{260, y}, Size{84, 22});
        AnDtBis->tabStop = true;
    } else {
        BetreffSLE = new XbpSLE(a, nullptr, Point{112, 214}, Size{282, 22});
        BetreffSLE->tabStop = true;
        BetreffSLE->bufferLength = 64;
    }
    y -= 124;
    NachrichtMLE = new XbpMLE(a, nullptr, Point{6, y}, Size{388, 120});
    NachrichtMLE->tabStop = true;
    NachrichtMLE->horizScroll = false;
    BtnSenden = new XbpPushButton(a, nullptr, Point{8, 8}, Size{64, 48});
    BtnSenden->caption = Value("~Senden");
    BtnSenden->tabStop = true;
}

layout::Senden& layout::Senden::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                       std::optional<Size> size, std::optional<PresParams> pp,
                                       std::optional<bool> visible) {
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    // The controls of the other mode were not made and are still null.
    for (XbpWindow* c : std::initializer_list<XbpWindow*>{BtnEmpfaenger, Empfaenger, NaBetreffFn, BetreffSLE, BetreffCB,
                                                          ZeitraumFn, AnDtVon, bisFn, AnDtBis, NachrichtMLE, BtnSenden})
        if (c) c->create();
    return *this;
}

// Also covers a dialog destroyed without endSend; if the pointer is already out of the list,
// nothing is erased.
Senden::~Senden() {
    auto& v = openList();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

Senden& Senden::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                       std::optional<PresParams> pp, std::optional<bool> visible) {
    layout::Senden::create(parent, owner, pos, size, pp, visible);
    setSize(WINSIZEKORR(this, 8));
    // Equal limits fix the window at its present size, so they must follow setSize.
    setMaxSize(currentSize());
    setMinSize(currentSize());
    show();
    return *this;
}

void workflowDialogKeys(XbpDialog* d, std::vector<XbpPushButton*> buttons) {
    // The events are posted, so closing or sending starts after the key callback has returned. The
    // buttons are captured by value because the parameter is gone when a key arrives.
    d->keyboard = [d, buttons](const Value& mp1, const Value&, XbpWindow*) {
        const int key = mp1.isNum() ? int(mp1.num()) : 0;
        if (key == xbeK_ESC) PostAppEvent(xbeP_Close, {}, {}, d);
        if (key != xbeK_ENTER) return;
        XbpWindow* f = SetAppFocus();
        for (XbpPushButton* b : buttons)
            if (b && f == b && b->isEnabled()) PostAppEvent(xbeP_Activate, {}, {}, b);
    };
}

std::vector<Senden*> shownSendDialogs() { return openList(); }

// ---- Opening -----------------------------------------------------------------------------

Senden* WflSendUI(bool lAntrag, const std::string& cTitel, std::optional<std::string> cVorgang, double nPartner,
                  XbpWindow* oOwner, const std::vector<double>& aEmpfZus) {
    XbpWindow* focus = SetAppFocus();
    const int area = dbe::SELECT();
    double boss = 0;
    if (dbe::WorkArea* ud = dbe::workspace().findAlias("UD"); ud && !ud->eof()) boss = ud->get("BV").num();
    auto wfl = std::make_unique<Workflow>();
    bool focusOnTo = !lAntrag;
    if (!wfl->InitOK) return nullptr;
    // A request needs at least one subject to offer. The context is already open here and has to
    // be closed before leaving.
    if (lAntrag && (!WFL_Antraege.isArray() || WFL_Antraege.arr()->empty())) {
        wfl->close();
        Fehler(oOwner, "Antrag", llr("WFLKEINEANTR_I"));
        return nullptr;
    }
    wfl->nAbsender = double(c_UsrNr);
    auto* d = new Senden(AppDesktop(), SetAppWindow(), {}, {}, {}, {}, lAntrag);
    openList().push_back(d);
    // The dialog now owns the context; w below stays valid because moving the unique_ptr does not
    // move the object.
    d->wfl = std::move(wfl);
    d->oOwner = oOwner;
    d->focusBefore = focus;
    d->areaBefore = area;
    d->icon = lAntrag ? 82 : 81;
    d->setTitle(lAntrag ? "Antrag" : "Nachricht");
    Workflow& w = *d->wfl;
    if (lAntrag) {
        WflFillA(w.BZ_);
        w.DefAgEmpfger(boss);
        d->Empfaenger->caption = Value(w.cAktEmpfaenger);
    } else {
        d->Empfaenger->caption = Value("");
        if (cVorgang) {
            if (std::string("1").find(*cVorgang) != std::string::npos) {
                w.DefReEmpfgr(nPartner, aEmpfZus);
                d->Empfaenger->caption = Value(w.cAktEmpfaenger);
                // Without a recipient the user has to choose one, so the button gets the focus;
                // otherwise it is disabled further down.
                focusOnTo = w.cAktEmpfaenger.empty();
            } else if (std::string("4,5").find(*cVorgang) != std::string::npos) {
                w.DefAgBwEmpfgr(nPartner);
                d->Empfaenger->caption = Value(w.cAktEmpfaenger);
                focusOnTo = w.aAktEmpfNrn.empty();
            }
        }
    }
    if (lAntrag) {
        for (DTpSLE* f : {d->AnDtVon, d->AnDtBis}) {
            f->setInputFocus = [f](const Value&, const Value&, XbpWindow*) {
                f->setMarked(1, int(f->editBuffer().size()) + 1);
            };
            // The rule is looked up at each check, so it follows the subject chosen at that
            // moment. Rule 0 accepts any date, even an empty one; under another rule today is
            // refused and tomorrow is the first valid day.
            f->bValid = [d](xb::Date dt, bool, bool) {
                return dateRuleOf(d) == 0 || (!dt.empty() && dt.jd > xb::clock().today().jd);
            };
            f->aInvalidMsg = {llr("IC_ACHTUNG"), "Datum muss in der Zukunft liegen!\r\n" + llr("DATNOK")};
        }
    } else {
        d->BetreffSLE->bufferLength = fieldLen(w, "MsgTitle", 64);
    }
    const int textLen = fieldLen(w, "MsgText", 256);
    d->NachrichtMLE->keyboard = [d, textLen](const Value& mp1, const Value&, XbpWindow*) {
        MleChkLen(d, mp1.isNum() ? int(mp1.num()) : 0, d->NachrichtMLE, textLen,
                  Value::array({Value(llr("IC_ACHTUNG")), Value(llr("IC_TOLONG"))}));
    };
    if (!lAntrag) d->BtnEmpfaenger->activate = action([d] { WFLEMPFWAHL(d, *d->wfl); });
    // The claim comes before storing, so that no reply is stored for a row settled elsewhere. It
    // is kept after success and given back through unclaim when storing fails; without a claim
    // function the entries are stored at once.
    d->BtnSenden->activate = action([d, lAntrag] {
        if (d->ended || !d->wfl) return;
        if (d->claim) {
            const Senden::Claim c = d->claim();
            if (c == Senden::Claim::Settled) {
                endSend(d, false);
                return;
            }
            if (c == Senden::Claim::NotNow) return;
        }
        if (WFLSENDEN(d, *d->wfl, lAntrag))
            endSend(d, true);
        else if (d->unclaim)
            d->unclaim();
    });
    d->close = action([d] { endSend(d, false); });
    workflowDialogKeys(d, {d->BtnEmpfaenger, d->BtnSenden});
    // Opened from a window with a workspace of its own: its events run there too.
    if (oOwner) setEventWorkspace(d, eventWorkspace(oOwner));
    d->create(nullptr, nullptr, ZENTRPOS(d, AppDesktop()));
    if (lAntrag) {
        d->BtnEmpfaenger->disable();
        std::vector<std::string> items;
        for (const Value& row : *WFL_Antraege.arr())
            if (row.isArray() && row.arr()->size() >= 3) items.push_back((*row.arr())[2].str());
        for (const std::string& t : items) d->BetreffCB->addItem(t);
        if (!items.empty()) {
            d->BetreffCB->markItem(1);
            d->BetreffCB->setData(Value(items.front()));
        }
        SetAppFocus(d->BetreffCB);
    } else {
        if (!cTitel.empty()) d->BetreffSLE->setData(Value(cTitel));
        if (focusOnTo) {
            SetAppFocus(d->BtnEmpfaenger);
        } else {
            d->BtnEmpfaenger->disable();
            SetAppFocus(d->NachrichtMLE);
        }
    }
    app::setHelpTopic(d, lAntrag ? "workflow.htm#antrag" : "workflow.htm#nachricht");
    return d;
}

// The ended flag makes a second call do nothing. Focus goes back, and the owner is told, only if
// the window concerned is still live; the owner is read before DlgEnde takes the dialog down.
void endSend(Senden* d, bool sent) {
    if (d->ended) return;
    d->ended = true;
    if (d->wfl) d->wfl->close();
    XbpWindow* owner = d->oOwner;
    setEventWorkspace(d, nullptr);
    DlgEnde(d, d->focusBefore && isLive(d->focusBefore) ? d->focusBefore : nullptr, d->areaBefore);
    if (owner && isLive(owner)) PostAppEvent(sent ? kEvSent : kEvClosed, {}, {}, owner);
    auto& v = openList();
    v.erase(std::remove(v.begin(), v.end(), d), v.end());
    // Callers include callbacks stored in d itself, and deleting at once would destroy the
    // function being run; the delete therefore waits in the GUI thread's queue.
    postToGuiThread([d] { delete d; });
}

// ---- Recipients and sending --------------------------------------------------------------

bool WFLEMPFWAHL(Senden* d, Workflow& w) {
    std::string krit = ".t.", txt = llr("IC_ALLEMA");
    const int n = users::MitarbSuchen(d, Value(llr("IC_MAAUSWAHL")), krit, txt, w.UD_, true);
    if (n == 0) {
        d->Empfaenger->setCaption("");
        w.aAktEmpfNrn.clear();
        return false;
    }
    dbe::WorkArea& u = dbe::workspace().area(w.UD_);
    if (n == 1) {
        w.aAktEmpfNrn = {{u.get("B").num(), false}};
        d->Empfaenger->setCaption(" " + txt);
    } else {
        const int prev = dbe::SELECT();
        // The filter is evaluated against the selected area, so UD_ has to stay selected during
        // the loop; the earlier selection returns after it.
        dbe::DBSELECTAREA(w.UD_);
        xb::ExprPtr e;
        try {
            e = xb::compile(krit.empty() ? ".t." : krit);
        } catch (const xb::XbError&) {
            // A filter that does not compile selects nobody instead of everybody; a row on which
            // evaluation fails is skipped likewise.
            e = xb::compile(".f.");
        }
        w.aAktEmpfNrn.clear();
        std::string names;
        int taken = 0;
        for (u.goTop(); !u.eof(); u.skip(1)) {
            bool in = false;
            try {
                in = xb::eval(e).logical();
            } catch (const xb::XbError&) {
            }
            if (!in || u.get("ID").str() == "////" || !u.get("E").logical()) continue;
            w.aAktEmpfNrn.push_back({u.get("B").num(), false});
            // Up to three people are named; from four on the caption is the description with the
            // count, such as txt followed by (4).
            if (++taken <= 3) names += (taken == 1 ? " " : ", ") + users::UsrName(w.UD_);
        }
        d->Empfaenger->setCaption(taken < 4 ? names : " " + txt + " (" + std::to_string(taken) + ")");
        dbe::DBSELECTAREA(prev);
    }
    // This field exists in the message form only, so the function must not be called for a request
    // dialog.
    SetAppFocus(d->BetreffSLE);
    return true;
}

// Dates go over as typed text, since storeSend converts and checks them. The subject list goes
// along so that the chosen text can be matched to its request kind.
bool WFLSENDEN(Senden* d, Workflow& w, bool lAntrag) {
    SendEntries e;
    e.request = lAntrag;
    if (lAntrag) {
        e.subject = d->BetreffCB->editBuffer();
        e.subjects = itemsOf(d->BetreffCB);
        e.from = d->AnDtVon->editBuffer();
        e.to = d->AnDtBis->editBuffer();
    } else {
        e.subject = d->BetreffSLE->editBuffer();
    }
    const Value t = d->NachrichtMLE->getData();
    e.text = t.isText() ? t.str() : std::string();
    return storeSend(d, w, e).stored;
}

}  // namespace pyx::workflow

/*
 * Runs the modal copy dialog and hands its fields to copySubjects. ProjStruKop builds the dialog
 * on its stack, fills in texts and handlers, creates it and loops until a close or quit event.
 * Leaving the source box runs Betrgeaend, choosing the second radio button runs Pk_GrpGewaehlt,
 * and OK runs ProjKop, which closes the dialog once a copy has run. What the handlers learn is
 * kept in the dialog object itself: last source text, new leader and group choice. The focus and
 * work area found at the start are put back at the end.
 */
#include "subjects/structcopy.h"

#include "bookings/subjectcheck.h"
#include "common/progress.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "dialogs/buttonkeys.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/rtl.h"
#include "subjects/subjectcore.h"
#include "subjects/subjectform.h"
#include "ui/dbcombobox.h"
#include "ui/modalloop.h"
#include "ui/placement.h"
#include "ui/shown.h"
#include "users/usersearch.h"

namespace pyx::subjects {

using namespace pyx::gui;

namespace {

Shown<PrjStr_copy> gShown;
constexpr Size kCopyClient{526, 328};

using gui::withFont;

// Reads a text field of the record on which the area stands, without selecting that area. An
// unknown or closed area, end of file or a field that is not text gives an empty string, so
// callers can join the results unchecked.
std::string fieldOf(int area, const char* f) {
    dbe::WorkArea* a = dbe::workspace().findArea(area);
    if (!a || !a->used() || a->eof()) return {};
    const xb::Value v = a->get(f);
    return v.isText() ? v.str() : std::string();
}

}  // namespace

PrjStr_copy* shownCopyDialog() { return gShown.get(); }

namespace layout {

// Places the controls at fixed coordinates inside the 526 by 328 client area. y counts from the
// bottom: the info strip starts at 268 and is 60 high, so it ends at the upper edge of 328, while
// the buttons stand at 8. Moving one group means shifting the ones above or below it by hand.
PrjStr_copy::PrjStr_copy(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                         PresParams pp, std::optional<bool> visible)
    : XbpDialog(parent ? parent : AppDesktop(), owner, pos ? pos : std::optional<Point>(Point{643, 234}), size,
                withFont(std::move(pp)), visible ? visible : std::optional<bool>(false)) {
    if (!size) clientSize = kCopyClient;
    taskList = true;
    setTitle("PrjStr_copy");
    XbpWindow* da = drawingArea();
    auto text = [da](Point p, Size s, const std::string& cap, int opt = XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER) {
        auto* l = new XbpStatic(da, nullptr, p, s);
        l->caption = xb::Value(cap);
        l->options = opt;
        return l;
    };
    auto group = [da](Point p, Size s) {
        auto* g = new XbpStatic(da, nullptr, p, s);
        g->type = XBPSTATIC_TYPE_GROUPBOX;
        return g;
    };
    auto sle = [da](Point p, Size s) {
        auto* e = new XbpSLE(da, nullptr, p, s);
        // This limit holds for the target name as well as for the six replacement fields, since
        // one helper builds them.
        e->bufferLength = 26;
        e->tabStop = true;
        return e;
    };
    InfoRa = new XbpStatic(da, nullptr, Point{0, 268}, Size{526, 60});
    InfoRa->type = XBPSTATIC_TYPE_TEXT;
    InfoRa->setPresParam({{XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}});
    InfoMLE = new XbpMLE(da, nullptr, Point{10, 272}, Size{450, 52});
    InfoMLE->border = false;
    InfoMLE->editable = false;
    InfoMLE->horizScroll = false;
    InfoMLE->vertScroll = false;
    InfoMLE->setPresParam({{XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}});
    Bild = new XbpStatic(da, nullptr, Point{470, 276}, Size{42, 42});
    KopVonRa = group({8, 170}, {510, 92});
    KopVon = text({16, 222}, {60, 22}, "von");
    KopVonCB = new DbComboBox(da, nullptr, Point{80, 222}, Size{230, 22});
    // Filling stays off until ProjStruKop has given the box its alias; it is switched on there,
    // before create.
    KopVonCB->autoFill = false;
    KopVonCB->tabStop = true;
    KopNach = text({16, 190}, {60, 22}, "nach");
    KopNach1 = sle({80, 190}, {230, 22});
    BetrInfo = text({320, 178}, {190, 72}, "...", XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_WORDBREAK);
    GrupRa = group({8, 80}, {250, 84});
    OriginRB = new XbpRadioButton(da, nullptr, Point{16, 126}, Size{236, 22});
    OriginRB->selection = true;
    OriginRB->tabStop = true;
    GrupWahlRB = new XbpRadioButton(da, nullptr, Point{16, 100}, Size{236, 22});
    GrupWahlRB->tabStop = true;
    ProjLeitTxt = text({8, 48}, {100, 22}, "Leiter neu");
    ProjLeitRa = new XbpStatic(da, nullptr, Point{110, 48}, Size{118, 22});
    ProjLeitRa->type = XBPSTATIC_TYPE_RECESSEDBOX;
    ProjLeitNeu = text({114, 50}, {110, 18}, "");
    BtnUsrWahl = new XbpPushButton(da, nullptr, Point{232, 48}, Size{22, 22});
    BtnUsrWahl->tabStop = true;
    ErsetzeRa = group({266, 44}, {252, 120});
    Ersetze1SLE = sle({274, 126}, {104, 22});
    ErsetzeDurch = text({380, 126}, {26, 22}, "->", XBPSTATIC_TEXT_CENTER | XBPSTATIC_TEXT_VCENTER);
    Ersatz1SLE = sle({408, 126}, {104, 22});
    Ersetze2SLE = sle({274, 98}, {104, 22});
    Ersatz2SLE = sle({408, 98}, {104, 22});
    Ersetze3SLE = sle({274, 70}, {104, 22});
    Ersatz3SLE = sle({408, 70}, {104, 22});
    BtnOK = new XbpPushButton(da, nullptr, Point{310, 8}, Size{100, 24});
    BtnOK->caption = xb::Value("Kopieren");
    BtnOK->tabStop = true;
    BtnCancel = new XbpPushButton(da, nullptr, Point{418, 8}, Size{100, 24});
    BtnCancel->caption = xb::Value("Abbruch");
    BtnCancel->tabStop = true;
}

PrjStr_copy& PrjStr_copy::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                 std::optional<Size> size, std::optional<PresParams> pp,
                                 std::optional<bool> visible) {
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    // The dialog must exist before its children, so this loop runs after the base create. A
    // control added in the constructor has to be entered here too, or it is not created.
    for (XbpWindow* w : std::initializer_list<XbpWindow*>{
             InfoRa, InfoMLE, Bild, KopVonRa, KopVon, KopVonCB, KopNach, KopNach1, BetrInfo, GrupRa, OriginRB,
             GrupWahlRB, ProjLeitTxt, ProjLeitRa, ProjLeitNeu, BtnUsrWahl, ErsetzeRa, ErsetzeDurch, Ersetze1SLE,
             Ersatz1SLE, Ersetze2SLE, Ersatz2SLE, Ersetze3SLE, Ersatz3SLE, BtnOK, BtnCancel})
        w->create();
    return *this;
}

}  // namespace layout

PrjStr_copy::PrjStr_copy(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                         PresParams pp, std::optional<bool> visible)
    : layout::PrjStr_copy(parent, owner, pos, size, std::move(pp), visible) {
    maxButton = false;
    minButton = false;
}

PrjStr_copy& PrjStr_copy::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                 std::optional<Size> size, std::optional<PresParams> pp,
                                 std::optional<bool> visible) {
    layout::PrjStr_copy::create(parent, owner, pos, size, pp, visible);
    // The corrected size is set first and then used as both minimum and maximum, which keeps the
    // user from resizing the fixed layout. Showing comes last, so the window appears in its final
    // size.
    setSize(WINSIZEKORR(this));
    const Size fixed = currentSize();
    setMaxSize(fixed);
    setMinSize(fixed);
    show();
    return *this;
}

// Two comparisons with different strictness work here. For the changed flag and the OK button,
// case and outer blanks do not count; for dropping the group choice the texts must match exactly.
// Going from "abc" to "ABC" thus leaves lGeaendert alone but sets the radio buttons back to the
// original rights. The caller must store the returned text as the next BetrAlt, otherwise the
// choice would be dropped again on the next loss of focus.
std::string Betrgeaend(PrjStr_copy* oDlg, DbComboBox* oBox, int BZ_, int UD_, const std::string& BetrAlt) {
    std::string alt = BetrAlt;
    const bool ok = Betreff(oBox, oDlg, xb::Value(BZ_), xb::Value(UD_), xb::Value(false), xb::Value(false),
                            xb::Value(true), {}, {}, {}, nullptr, {}, xb::Value(true));
    // Read after the check, so that what the box holds once Betreff has finished is compared and
    // returned.
    const std::string now = oBox->editBuffer();
    if (ok) {
        if (xb::upper(xb::alltrim(alt)) != xb::upper(xb::alltrim(now))) {
            oDlg->lGeaendert = true;
            oDlg->BtnOK->enable();
        }
        // Shows the record on which the subject area stands after a successful check; a failed
        // check leaves the former info text in place.
        oDlg->BetrInfo->setCaption(xb::alltrim(fieldOf(BZ_, "BEZ")) + "\r\n" + xb::alltrim(fieldOf(BZ_, "INFO1")) +
                                   "\r\n" + xb::alltrim(fieldOf(BZ_, "INFO2")));
    }
    if (now != alt) {
        oDlg->choice.Grup_geaend = false;
        oDlg->OriginRB->setData(true);
        oDlg->GrupWahlRB->setData(false);
        alt = now;
    }
    return alt;
}

// Lets PrjBuRe work on the dialog's own choice. If that is not marked as changed afterwards, there
// is no new group set to apply, so the radio buttons go back to the original rights.
void Pk_GrpGewaehlt(PrjStr_copy* oDlg, const std::string& titel) {
    if (oDlg->BZ_ > 0) dbe::DBSELECTAREA(oDlg->BZ_);
    PrjBuRe(oDlg, titel, false, &oDlg->choice);
    if (!oDlg->choice.Grup_geaend) {
        oDlg->OriginRB->setData(true);
        oDlg->GrupWahlRB->setData(false);
    }
}

// The result tells the OK handler whether to close. It is false when copySubjects refused to
// start, and then the dialog stays open with the focus on the target field. Once a run took place
// it is true, even if some subjects could not be copied.
bool ProjKop(PrjStr_copy* oDlg, double PlNeuUsrNr, int UD_, int BZ_) {
    CopyRequest req;
    req.source = oDlg->KopVonCB->editBuffer();
    req.target = oDlg->KopNach1->editBuffer();
    req.pairs = {{{oDlg->Ersetze1SLE->editBuffer(), oDlg->Ersatz1SLE->editBuffer()},
                  {oDlg->Ersetze2SLE->editBuffer(), oDlg->Ersatz2SLE->editBuffer()},
                  {oDlg->Ersetze3SLE->editBuffer(), oDlg->Ersatz3SLE->editBuffer()}}};
    req.leader = PlNeuUsrNr;
    // Without this the request carries no group set, and the copies keep the groups of their
    // source records.
    if (oDlg->GrupWahlRB->isChecked()) req.groups = oDlg->choice.aGrup;
    const std::string title = llr("BZPROJKOP");
    std::unique_ptr<Progress> progress;
    const CopyResult r = copySubjects(BZ_, UD_, req, [&](int done, int total) {
        // The progress window is made at the first report of a run with two or more subjects; a
        // single copy gets none. Hence the null check before finish.
        if (total < 2) return;
        if (!progress) {
            progress = makeProgress(oDlg);
            progress->start(title, llr("BZKOPIE_FT"));
        }
        progress->step(std::to_string(done) + " / " + std::to_string(total));
    });
    if (progress) progress->finish();
    if (!r.ran) {
        OK(title + " - " + llr("BZPROKOPERR"), llr("BZFELDNILEER"), xb::Value(1), oDlg);
        SetAppFocus(oDlg->KopNach1);
        return false;
    }
    // One failed subject is enough for the error message, which gives the number not copied. A
    // prefix that matched nothing has no failures and is reported as 0 copied.
    if (r.notCopied == 0)
        OK(title, std::to_string(r.copied) + " " + llr("BZKONEUBDT"), xb::Value(1), oDlg);
    else
        OK(title + " - " + llr("BZPROKOPERR"), std::to_string(r.notCopied) + " " + llr("BZPROKOPERR") + "!",
           xb::Value(1), oDlg);
    return true;
}

void ProjStruKop(ProjektSD* oForm) {
    XbpWindow* focusBefore = SetAppFocus();
    const int areaBefore = dbe::SELECT();
    PrjStr_copy d(AppDesktop(), oForm);
    // Both area numbers are looked up once and kept in the dialog, because the selected area can
    // change while the handlers run. The tests for values above 0 cover an alias that is not open.
    d.UD_ = dbe::SELECT("UD");
    d.BZ_ = dbe::SELECT("BZ");
    d.titel = llr("BZGRUPWA_FT");
    d.setFontCompoundName("8.Arial CE");
    d.setTitle(llr("BZKOPIE_FT"));
    d.BtnUsrWahl->caption = xb::Value(22);
    d.BtnUsrWahl->activate = [&d](const xb::Value&, const xb::Value&, XbpWindow*) {
        const int n = users::MitarbSuchen(&d, xb::Value(llr("IC_MAAUSWAHL")), d.cUsrSelKrit, d.MitarbAuswahl, d.UD_);
        // Only one chosen user is a leader; a cancelled or wider choice keeps the last one.
        if (n != 1 || d.UD_ <= 0) return;
        dbe::WorkArea* ud = dbe::workspace().findArea(d.UD_);
        if (!ud || !ud->used() || ud->eof()) return;
        d.ProjLeitNeu->setCaption(xb::alltrim(ud->get("NAME").str()) + " " + xb::alltrim(ud->get("VORNAME").str()));
        // Stays 0 until one user has been chosen, and copySubjects takes 0 as an order to keep the
        // leader of the source.
        d.PlNeuUsrNr = ud->get("B").num();
    };
    d.BtnCancel->activate = [&d](const xb::Value&, const xb::Value&, XbpWindow*) { PostAppEvent(xbeP_Close, {}, {}, &d); };
    d.BtnOK->activate = [&d](const xb::Value&, const xb::Value&, XbpWindow*) {
        // Closing is posted as an event rather than done here, because the handler runs inside the
        // modal loop, which ends when it meets that event.
        if (ProjKop(&d, d.PlNeuUsrNr, d.UD_, d.BZ_)) PostAppEvent(xbeP_Close, {}, {}, &d);
    };
    d.KopVonRa->caption = xb::Value(llr("BZKOPVON_RT"));
    d.KopVon->caption = xb::Value(llr("IC_VON"));
    d.KopNach->caption = xb::Value(xb::lower(llr("Z4JT13")));
    d.GrupRa->caption = xb::Value(llr("BZGRECHT_RT"));
    d.OriginRB->caption = xb::Value(llr("BZWIORIG"));
    d.GrupWahlRB->caption = xb::Value(llr("BZGRUPWAHL"));
    d.ProjLeitTxt->caption = xb::Value(llr("BZLEITNEU"));
    d.ErsetzeRa->caption = xb::Value(llr("BZKOPERS_RT"));
    d.ErsetzeDurch->caption = xb::Value(llr("BZKOPDURCH"));
    d.BtnOK->caption = xb::Value(llr("IC_KOPIEREN_TN"));
    d.BtnCancel->caption = xb::Value(llr("IC_ABBRUCH_TN"));
    DbComboBox* cb = d.KopVonCB;
    cb->alias = d.BZ_ > 0 ? dbe::ALIAS(d.BZ_) : std::string("BZ");
    cb->GleicheVorhanden = false;
    cb->autoFill = true;
    const std::string alias = cb->alias;
    // Works in both directions: a given value is handed back unchanged, and without one the
    // trimmed name of the current record is returned. The alias is captured by value and looked up
    // on each call, so a closed area yields an empty text.
    cb->dataLink = [alias](std::vector<xb::Value>& args) -> xb::Value {
        if (!args.empty() && !args[0].isNil()) return args[0];
        dbe::WorkArea* a = dbe::workspace().findAlias(alias);
        if (!a || !a->used() || a->eof()) return xb::Value(std::string());
        return xb::Value(xb::alltrim(a->get("BEZ").str()));
    };
    cb->killInputFocus = [&d, cb](const xb::Value&, const xb::Value&, XbpWindow*) {
        // Skips the check when the focus has gone to the cancel button, so that a wrong source
        // text cannot get in the way of cancelling.
        if (SetAppFocus() == d.BtnCancel) return;
        d.BetrAlt = Betrgeaend(&d, cb, d.BZ_, d.UD_, d.BetrAlt);
    };
    d.close = [](const xb::Value&, const xb::Value&, XbpWindow*) {};

    if (d.BZ_ > 0) dbe::DBSELECTAREA(d.BZ_);
    d.create(nullptr, nullptr, oForm ? std::optional<Point>(ZENTRPOS(&d, oForm)) : std::nullopt);
    // Centred a second time because create changes the window size, and the position passed to it
    // was worked out from the size before that.
    if (oForm) d.setPos(ZENTRPOS(&d, oForm));
    d.Bild->hide();
    d.GrupWahlRB->selected = [&d](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
        // The slot is also called with false when the button loses its selection; the rights
        // dialog should open on selection alone.
        if (mp1.isLogical() && !mp1.logical()) return;
        Pk_GrpGewaehlt(&d, d.titel);
    };
    d.setModalState(XBP_DISP_APPMODAL);
    SetAppFocus(cb);
    d.InfoMLE->setData(xb::Value(llr("BZINHMLE")));
    gShown.set(&d);

    // Returning false ends the loop. Esc takes the same way as a click: it activates the cancel
    // button, whose handler posts the close event that a later pass meets in the first test.
    runModal(10, [&d](ModalEvent& ev) {
        if (ev.closes(&d) || ev.is(xbeP_Quit)) return false;
        // Esc cancels; Enter presses the button that has the focus.
        if (ev.isKey(xbeK_ESC))
            PostAppEvent(xbeP_Activate, {}, {}, d.BtnCancel);
        else if (ev.isKeyboard())
            PressFocusedButton(&d, ev.key());
        return true;
    });
    // Cleared before the dialog is destroyed, so that shownCopyDialog does not hand out a window
    // on its way down.
    gShown.clear();
    // Waits for the thread that fills the source box; destroying the dialog earlier could take the
    // box away while the thread still uses it.
    if (auto* t = cb->fillThread()) t->synchronize();
    d.setModalState(XBP_DISP_MODELESS);
    d.destroy();
    // The window that had the focus may have gone while the dialog was open, so it is tested
    // before it gets the focus back.
    if (focusBefore && isLive(focusBefore)) SetAppFocus(focusBefore);
    if (areaBefore > 0) dbe::DBSELECTAREA(areaBefore);
}

}  // namespace pyx::subjects

/*
 * Builds and runs the modal dialog in which the booking journal is set up, previewed and designed.
 * The layout class creates the controls with stand-by captions and actions; BuchgPtk opens the
 * work areas, replaces captions and actions, and runs the event loop. The selection lives in
 * locals of BuchgPtk that the button actions capture by reference, so these actions are valid just
 * while that function runs. Print and design read the controls at the press of the button and pass
 * them on as JournalChoices. On leaving, the window position is kept, the dialog ended and the
 * areas closed.
 */
#include "reports/journals/journaldlg.h"

#include "app/helpcalls.h"
#include "app/mainvars.h"
#include "app/permissions.h"
#include "app/subjectrights.h"
#include "bookings/subjectcheck.h"
#include "bookings/subjectsle.h"
#include "common/calendar.h"
#include "common/texts.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "reports/journals/jobhelp.h"
#include "reports/journals/journal.h"
#include "reports/journals/selection.h"
#include "tables/globals.h"
#include "ui/datesle.h"
#include "ui/modalloop.h"
#include "ui/placement.h"
#include "ui/shown.h"
#include "ui/tabpgctrl.h"
#include "ui/wizard.h"
#include "users/lookups.h"
#include "users/selection.h"
#include "users/usersearch.h"

namespace pyx::reports {

using namespace pyx::gui;

namespace {

// Set just before the event loop and cleared right after it, because the dialog is a local of
// BuchgPtk and the pointer must not outlive it.
Shown<BUCHUNGSPROTOKOLL> gShown;
constexpr int kLeft = XBPSTATIC_TEXT_LEFT | XBPSTATIC_TEXT_VCENTER;

XbpStatic* label(XbpWindow* parent, Point p, Size s, const std::string& caption, int options = kLeft) {
    auto* l = new XbpStatic(parent, nullptr, p, s);
    l->caption = xb::Value(caption);
    l->options = options;
    return l;
}

XbpCheckbox* box(XbpWindow* page, int y, const std::string& caption) {
    auto* c = new XbpCheckbox(page, nullptr, Point{12, y}, Size{150, 22});
    c->caption = xb::Value(caption);
    c->tabStop = true;
    return c;
}

XbpPushButton* button(XbpWindow* parent, Point p, Size s, const std::string& caption) {
    auto* b = new XbpPushButton(parent, nullptr, p, s);
    b->caption = xb::Value(caption);
    b->tabStop = true;
    return b;
}

// Lets an action without parameters stand where the controls expect a callback with three.
Callback action(std::function<void()> f) {
    return [f](const xb::Value&, const xb::Value&, XbpWindow*) { f(); };
}

}  // namespace

namespace layout {

// Sets up the objects and their geometry; the windows themselves come into being in create. This
// is why BuchgPtk can still change captions between the two.
Buchungsprotokoll::Buchungsprotokoll(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                     std::optional<Size> size, PresParams pp, std::optional<bool> visible)
    : OkCancelDialog(parent ? parent : AppDesktop(), owner, pos ? pos : std::optional<Point>(Point{754, 409}),
                     size ? size : std::optional<Size>(Size{433, 322}),
                     [&] {
                         // The defaults are added behind whatever the caller passed in.
                         pp.emplace_back(XBP_PP_COMPOUNDNAME, xb::Value("8.Arial"));
                         pp.emplace_back(XBP_PP_BGCLR, xb::Value(XBPSYSCLR_DIALOGBACKGROUND));
                         return pp;
                     }(),
                     visible ? visible : std::optional<bool>(false)) {
    // Belongs to the default outer size; with a size from the caller it is not set.
    if (!size) clientSize = Size{417, 283};
    taskList = true;
    setTitle("Buchungsprotokoll");
    XbpWindow* da = drawingArea();
    UmfangRa = new XbpStatic(da, nullptr, Point{8, 160}, Size{401, 118});
    UmfangRa->type = XBPSTATIC_TYPE_GROUPBOX;
    UmfangRa->caption = xb::Value("Umfang");
    TPgSachlich = new XbpTabPage(da, nullptr, Point{8, 40}, Size{401, 114});
    TPgSachlich->caption = "sachlich";
    TPgSachlich->preOffset = 0;
    TPgSachlich->postOffset = 70;
    TPgSachlich->minimized = false;
    TPgSachlich->tabStop = true;
    mitBetrInfo = box(TPgSachlich, 56, "Betreffinfo");
    mitBuInfo = box(TPgSachlich, 32, "Buchungsinfo");
    // Lies on the same rectangle as the first page, so one of them covers the other and the tab
    // group has to switch between them.
    TPgKommerz = new XbpTabPage(da, nullptr, Point{8, 40}, Size{401, 114});
    TPgKommerz->caption = "kommerziell";
    TPgKommerz->preOffset = 30;
    TPgKommerz->postOffset = 40;
    TPgKommerz->tabStop = true;
    mitKST = box(TPgKommerz, 62, "Kostenstelle");
    mitLA = box(TPgKommerz, 40, "Lohnart");
    mitWert = box(TPgKommerz, 18, "Wert");
    mitKosten = new XbpCheckbox(TPgKommerz, nullptr, Point{176, 62}, Size{150, 22});
    mitKosten->caption = xb::Value("Kosten");
    mitKosten->tabStop = true;
    BtnOK = button(da, {205, 8}, {100, 24}, "~Ok");
    BtnCancel = button(da, {309, 8}, {100, 24}, "~Abbruch");
    BtnDesign = button(da, {8, 8}, {24, 24}, "~G");
    MitarbFn = label(da, {18, 236}, {78, 22}, "Mitarbeiter");
    MitarbRa = new XbpStatic(da, nullptr, Point{99, 235}, Size{272, 24},
                             {{XBP_PP_BGCLR, xb::Value(XBPSYSCLR_3DSHADOW)}});
    MitarbRa->type = XBPSTATIC_TYPE_FGNDRECT;
    Mitarbeiter = label(da, {100, 236}, {270, 22}, " Alle Mitarbeiter");
    Mitarbeiter->setPresParam({{XBP_PP_BGCLR, xb::Value(XBPSYSCLR_ENTRYFIELD)}});
    BtnUsrWahl = button(da, {376, 236}, {22, 22}, "~M");
    BetrFn = label(da, {18, 204}, {78, 22}, "Betreff");
    Betreff = new BetreffSLE(da, this, Point{100, 204}, Size{232, 22});
    Betreff->bufferLength = 48;
    Betreff->tabStop = true;
    ZeitraumFn = label(da, {18, 172}, {78, 22}, "Zeitraum");
    vonDt = new DTpSLE(da, nullptr, Point{100, 172}, Size{90, 22});
    Static8 = label(da, {216, 172}, {16, 22}, "-", XBPSTATIC_TEXT_CENTER | XBPSTATIC_TEXT_VCENTER);
    bisDt = new DTpSLE(da, nullptr, Point{236, 172}, Size{90, 22});
    // BuchgPtk replaces the four actions set from here on. As they stand, OK writes the edit
    // controls back before it posts the close, and cancel closes without writing.
    BtnOK->activate = action([this] {
        for (XbpWindow* c : editControls) writeBackDataLink(c);
        PostAppEvent(xbeP_Close, {}, {}, this);
    });
    BtnCancel->activate = action([this] { PostAppEvent(xbeP_Close, {}, {}, this); });
    BtnDesign->activate = action([this] {
        for (XbpWindow* c : editControls) writeBackDataLink(c);
    });
    BtnUsrWahl->activate = BtnDesign->activate;
}

Buchungsprotokoll& Buchungsprotokoll::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                             std::optional<Size> size, std::optional<PresParams> pp,
                                             std::optional<bool> visible) {
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    // The dialog exists by now, and each tab page stands before its check boxes, so every control
    // finds its parent created.
    for (XbpWindow* w : std::initializer_list<XbpWindow*>{
             UmfangRa, TPgSachlich, mitBetrInfo, mitBuInfo, TPgKommerz, mitKST, mitLA, mitWert, mitKosten, BtnOK,
             BtnCancel, BtnDesign, MitarbFn, MitarbRa, Mitarbeiter, BtnUsrWahl, BetrFn, Betreff, ZeitraumFn, vonDt,
             Static8, bisDt})
        w->create();
    // Everything is ticked at first. BuchgPtk unticks afterwards what the user has no right to
    // see.
    for (XbpCheckbox* c : {mitBetrInfo, mitBuInfo, mitKST, mitLA, mitWert, mitKosten}) c->setData(true);
    return *this;
}

}  // namespace layout

// The tab group is allocated in BuchgPtk and owned by the dialog.
BUCHUNGSPROTOKOLL::~BUCHUNGSPROTOKOLL() { delete oTPgGrp; }

BUCHUNGSPROTOKOLL* shownJournalDialog() { return gShown.get(); }

// An empty user id opens the journal for all employees, otherwise for the one found. Empty dates
// are replaced by Monday of the current week and by today. The call returns when the dialog is
// closed.
void BuchgPtk(const std::string& cUserID, xb::Date dFrom, xb::Date dTo) {
    XbpWindow* focusBefore = SetAppFocus();
    XbpWindow* main = SetAppWindow();
    std::string MitarbAuswahl = llr("IC_ALLEMA");
    std::string ProjektAuswahl = llr("IC_ALLEPRO");
    // Both criteria start as true for every record and are narrowed by the employee and subject
    // choices.
    std::string cUsrSelKrit = ".t.", cPrjSelKrit = ".t.";
    bool EinUsr = false;
    int UD_ = 0, BZ_ = 0, ZE_ = 0;
    // Has to be open before the journal values are declared. They disappear with it on every
    // return.
    xb::PrivateScope scope;
    declareJournalValues();
    // Comes before the dialog is built, so a failure needs just a message. The area numbers are
    // used by all actions below.
    if (!BuPt_use(true, cUserID, UD_, BZ_, ZE_)) {
        OK(llr("BUPROTOKFT_I"), llr("IC_USEERROR"));
        return;
    }
    if (!xb::alltrim(cUserID).empty()) {
        // The id goes into the criterion as a literal, whatever it holds.
        const std::string id = dbe::workspace().area(UD_).get("ID").str();
        cUsrSelKrit = "ID == " + users::critLiteral(id);
        MitarbAuswahl = users::UsrName(UD_, 1);
        // Tells BuPDrucken to print this employee without asking for the E flag.
        EinUsr = true;
    }
    BUCHUNGSPROTOKOLL d(AppDesktop(), main);
    d.setFontCompoundName("8.Arial CE");
    if (auto* m = dynamic_cast<XbpDialog*>(main)) d.icon = m->icon;
    d.setTitle(llr("BUPROTOKFT_I"));
    d.maxButton = false;
    d.UmfangRa->caption = xb::Value(llr("TBUUMFANG_RT"));
    d.MitarbFn->caption = xb::Value(llr("UDSDMITARB"));
    d.BetrFn->caption = xb::Value(llr("BZSDALLGRT_I"));
    d.ZeitraumFn->caption = xb::Value(llr("TBUZEITR"));
    d.TPgSachlich->caption = llr("BUPRFOR1VN_I");
    d.TPgKommerz->caption = llr("BUPRFOR2VN_I");
    d.mitBetrInfo->caption = xb::Value(llr("BZSDINFLFN_I"));
    d.mitBuInfo->caption = xb::Value(llr("BUINFO"));
    d.mitKST->caption = xb::Value(llr("BZSDKSTEFN_I"));
    d.mitLA->caption = xb::Value(llr("LASDLARTFN_I"));
    d.mitWert->caption = xb::Value(llr("BZLIWERTFN_I"));
    d.mitKosten->caption = xb::Value(llr("BUPRKOSTGR"));
    d.BtnOK->caption = xb::Value(llr("IC_OK_TN"));
    d.BtnCancel->caption = xb::Value(llr("IC_ABBRUCH_TN"));
    d.BtnUsrWahl->caption = xb::Value(22);
    d.BtnDesign->caption = xb::Value(14);
    // The rights are read here but applied after create, when there are windows to hide. A missing
    // Supervisor variable counts as no.
    const bool others = app::zErlaubt(41, 1, xb::Value(false));
    xb::Value sup;
    const bool supervisor = xb::getVariable("Supervisor", sup) && sup.logical();
    const bool withValue = app::zErlaubt(52, 3, xb::Value(false));
    const bool withCost = app::zErlaubt(51, 3, xb::Value(false));
    // The order of the pages matters: the active page number goes to the jobs as nPage, where 2
    // stands for the commercial page.
    d.oTPgGrp = new TabPgCtrl({{d.TPgSachlich, {}, {}, {}}, {d.TPgKommerz, {}, {}, {}}});
    d.Mitarbeiter->caption = xb::Value(" " + MitarbAuswahl);

    BetreffSLE* s = d.Betreff;
    const int bzArea = BZ_;
    linkSubjectTable(s, bzArea);
    s->bValid = [&d, s, bzArea, UD_, &cPrjSelKrit, &ProjektAuswahl](const xb::Value&, const xb::Value&, XbpWindow*) {
        // Someone on the way to the cancel button is not held up by a check of the subject.
        if (SetAppFocus() == d.BtnCancel) return;
        // The check works on a copy of the selection. It is taken over just when the check
        // succeeds, so a rejected entry leaves the last valid criterion and its text in force.
        SubjectSelection sel;
        sel.cPrjSelKrit = cPrjSelKrit;
        sel.ProjektAuswahl = ProjektAuswahl;
        if (Betreff(s, &d, xb::Value(bzArea), xb::Value(UD_), xb::Value(false), xb::Value(false), xb::Value(true),
                    xb::Value(false), {}, {}, &sel, {}, xb::Value(true))) {
            cPrjSelKrit = sel.cPrjSelKrit;
            ProjektAuswahl = sel.ProjektAuswahl;
        }
        // The journal's relation from the bookings needs the BZI order back.
        dbe::workspace().area(bzArea).ordSetFocus(3);
    };
    d.editControls.push_back(s);
    for (XbpSLE* f : std::initializer_list<XbpSLE*>{s, d.vonDt, d.bisDt})
        f->setInputFocus = [f](const xb::Value&, const xb::Value&, XbpWindow*) {
            // Marks the whole content when the field gets the focus, so typing replaces it. The
            // end lies one past the last character: 10 characters give 1 to 11.
            f->setMarked(1, int(f->editBuffer().size()) + 1);
        };
    // Read afresh at each press, so a print or design run sees the current state of the controls.
    // Hidden boxes are read as well.
    auto choices = [&d] {
        JournalChoices c;
        c.from = xb::alltrim(d.vonDt->editBuffer());
        c.to = xb::alltrim(d.bisDt->editBuffer());
        c.mitBetrInfo = d.mitBetrInfo->isChecked();
        c.mitBuInfo = d.mitBuInfo->isChecked();
        c.mitKST = d.mitKST->isChecked();
        c.mitLA = d.mitLA->isChecked();
        c.mitWert = d.mitWert->isChecked();
        c.mitKosten = d.mitKosten->isChecked();
        return c;
    };
    d.BtnUsrWahl->activate = action([&] {
        const int i = users::MitarbSuchen(&d, xb::Value(llr("IC_MAAUSWAHL")), cUsrSelKrit, MitarbAuswahl, UD_);
        // A result of 0 or less leaves the employee line as it was. Exactly 1 stands for a single
        // employee, which lifts the E flag test in the print run.
        if (i > 0) {
            EinUsr = i == 1;
            d.Mitarbeiter->setCaption(" " + MitarbAuswahl);
        }
    });
    d.BtnDesign->activate = action([&] {
        BuPGestalten(&d, choices(), d.oTPgGrp->nActivTabPg, UD_, ZE_, BZ_);
        // The dialog is made application modal again once the designer has returned; the print
        // action ends the same way.
        d.setModalState(XBP_DISP_APPMODAL);
    });
    d.BtnOK->activate = action([&] {
        // Runs first so that the values of the edit controls are written back before they are
        // checked and used.
        for (XbpWindow* c : d.editControls) writeBackDataLink(c);
        const JournalChoices c = choices();
        // Both dates must read as dates before the walk.
        for (DTpSLE* f : {d.vonDt, d.bisDt})
            if (xb::ctod(xb::alltrim(f->editBuffer())).empty()) {
                // The first date that cannot be read stops the run and gets the focus. An empty
                // field counts as unreadable.
                Fehler(&d, llr("IC_ERROR"), llr("DATUNKORR_I"));
                SetAppFocus(f);
                return;
            }
        // Prints as a preview with the project of the active page and without a project choice.
        // The dialog stays open afterwards, so several runs can follow one another.
        const JournalRun r = BuPDrucken(&d, c, d.oTPgGrp->nActivTabPg, true, false, UD_, ZE_, BZ_, cUsrSelKrit,
                                        cPrjSelKrit, ProjektAuswahl, EinUsr);
        // The other outcomes need no message here, as they have shown their own or have produced
        // output.
        if (r == JournalRun::NoData) OK(llr("BUPROTOKFT_I"), llr("IC_KEINEDATEN"), {}, &d);
        d.setModalState(XBP_DISP_APPMODAL);
    });
    d.BtnCancel->activate = action([&d] { PostAppEvent(xbeP_Close, {}, {}, &d); });
    d.keyboard = [&d](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
        if (mp1.isNum()) STA(&d, int(mp1.num()));
    };
    xb::Value pos;
    xb::getPublic("u_BuP_Pos", pos);
    Point at{0, 0};
    // Without a usable pair from an earlier call the dialog is created at its default place and
    // then centred, which has to wait until the window exists.
    const bool saved = pairGiven(pos);
    if (saved) at = {int((*pos.arr())[0].num()), int((*pos.arr())[1].num())};
    d.create(nullptr, nullptr, saved ? std::optional<Point>(at) : std::nullopt);
    if (!saved) {
        at = ZENTRPOS(&d, main ? main : AppDesktop());
        xb::setPublic("u_BuP_Pos", xb::Value::array({xb::Value(double(at.x)), xb::Value(double(at.y))}));
    }
    // A stored position goes through the correction too, as the screen may have changed since it
    // was saved.
    WINPOSKORR(at, d.currentSize());
    d.setPos(at);
    // The tab group needs the pages created by the dialog, so it follows them.
    d.oTPgGrp->create();
    if (!others) d.BtnUsrWahl->hide();
    if (!supervisor) d.BtnDesign->hide();
    if (!withValue) {
        // Hiding alone would not do, because choices still reads the box. Unticked, it makes
        // BUPFLDSTR write 0 for these amounts.
        d.mitWert->setData(false);
        d.mitWert->hide();
    }
    if (!withCost) {
        d.mitKosten->setData(false);
        d.mitKosten->hide();
    }
    d.vonDt->Button->setCaption(xb::Value(74));
    d.bisDt->Button->setCaption(xb::Value(74));
    s->setData(xb::Value("*"));
    // Opened on a Wednesday without dates, the journal runs from Monday to that Wednesday.
    d.vonDt->setData(xb::Value(xb::dtoc(dFrom.empty() ? montag(xb::today()) : dFrom)));
    d.bisDt->setData(xb::Value(xb::dtoc(dTo.empty() ? xb::today() : dTo)));
    d.show();
    const Size fixed = d.currentSize();
    // The same minimum and maximum keep the user from resizing the dialog, whose controls have
    // fixed places.
    d.setMinSize(fixed);
    d.setMaxSize(fixed);
    d.setModalState(XBP_DISP_APPMODAL);
    SetAppFocus(d.vonDt);
    dbe::DBSELECTAREA(UD_);
    app::setHelpTopic(&d, "buchungsprot.htm");
    gShown.set(&d);
    // Only the dialog's own keys: the main window's hot keys stay out while
    // the journal owns its work areas.
    // Another window's close event (a message window, a preview) is that
    // window's; only the dialog's own ends the loop.
    runModalEvents(10, [&d](ModalEvent& ev) {
        // Quit ends the loop without being handled here. Any other event is handled first, so the
        // dialog still receives its own close before the loop stops.
        if (ev.is(xbeP_Quit)) return false;
        ev.handle();
        return !ev.closes(&d);
    });
    gShown.clear();
    d.setModalState(XBP_DISP_MODELESS);
    // Read while the window still exists, so that the next call opens in the same place.
    const Point p = d.currentPos();
    xb::setPublic("u_BuP_Pos", xb::Value::array({xb::Value(double(p.x)), xb::Value(double(p.y))}));
    DlgEnde(&d, focusBefore);
    // The areas are closed last, after the dialog whose subject field is linked to one of them has
    // ended.
    BuPt_use(false, "", UD_, BZ_, ZE_);
}

}  // namespace pyx::reports

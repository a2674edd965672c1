// The appointment list report's dialog (TERMBULI): the employee, the
// period and the choice of print, preview or design.
#include "appointments/appointmentlist.h"

#include "app/entries.h"
#include "app/helpcalls.h"
#include "app/permissions.h"
#include "appointments/appointmentreport.h"
#include "appointments/engine.h"
#include "appointments/subjectbox.h"
#include "bookings/subjectcheck.h"
#include "common/texthelp.h"
#include "common/texts.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/gui/msgbox.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/pack.h"
#include "tables/globals.h"
#include "ui/datesle.h"
#include "ui/dbcombobox.h"
#include "ui/modalloop.h"
#include "ui/placement.h"
#include "ui/statics.h"
#include "ui/wizard.h"
#include "users/selection.h"
#include "users/usersearch.h"

namespace pyx {

using namespace gui;

namespace {

// Only constructs the control; Terminliste::create calls create() on it later, so the caption and
// options set here are in place by then.
XbpStatic* label(XbpWindow* da, Point p, Size s, const char* cap, int opts = XBPSTATIC_TEXT_VCENTER,
                 PresParams pp = transparentBackground()) {
    auto* st = new XbpStatic(da, nullptr, p, s, std::move(pp));
    st->options = opts;
    st->caption = xb::Value(cap);
    return st;
}
XbpPushButton* button(XbpWindow* da, Point p, Size s, const char* cap) {
    auto* b = new XbpPushButton(da, nullptr, p, s);
    b->caption = xb::Value(cap);
    b->tabStop = true;
    return b;
}
// Marks the whole text of a single-line edit and does nothing for other controls. Positions start
// at one and the end lies behind the last character: a date of ten characters is marked from 1 to
// 11, an empty field from 1 to 1.
void markAll(XbpWindow* w) {
    if (auto* s = dynamic_cast<XbpSLE*>(w)) s->setMarked(1, int(s->editBuffer().size()) + 1);
}

}  // namespace

namespace layout {

Terminliste::Terminliste(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                         PresParams pp, std::optional<bool> visible)
    : OkCancelDialog(parent ? parent : AppDesktop(), owner, pos.value_or(Point{240, 127}), size.value_or(Size{0, 0}),
                     [&] {
                         // pp is a by-value parameter that is not read again, so it can be moved
                         // from. The white background is appended to what the caller passed.
                         PresParams p = std::move(pp);
                         p.push_back({XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)});
                         return withFont(std::move(p));
                     }(),
                     visible.value_or(false)) {
    // The coordinates below are laid out for a client area of 500 by 185. A caller that passes its
    // own size gets that size, but the controls stay where they are.
    if (!size) clientSize = {500, 185};
    taskList = true;
    setTitle("Terminliste");
    XbpWindow* da = drawingArea();
    // The gray box is 240 by 22 and the white Mitarbeiter text 238 by 20, shifted by one in both
    // directions, so one pixel of gray remains around it as a frame.
    MitarbRa = label(da, {105, 140}, {240, 22}, "", XBPSTATIC_TEXT_VCENTER,
                     {{XBP_PP_BGCLR, xb::Value(GRA_CLR_PALEGRAY)}});
    MitarbFn = label(da, {20, 140}, {84, 22}, "Mitarbeiter");
    Mitarbeiter = label(da, {106, 141}, {238, 20}, " Alle Mitarbeiter", XBPSTATIC_TEXT_VCENTER,
                        {{XBP_PP_BGCLR, xb::Value(GRA_CLR_WHITE)}});
    BtnUsrWahl = button(da, {347, 139}, {24, 24}, "M");
    BetrFn = label(da, {20, 114}, {84, 22}, "Betreff");
    // A plain combobox as placeholder. TERMBULI puts the subject box at the same place before the
    // dialog is created.
    ProjektCB = new XbpCombobox(da, nullptr, Point{105, 114}, Size{240, 22});
    ProjektCB->tabStop = true;
    ZeitraumFn = label(da, {20, 88}, {84, 22}, "Zeitraum");
    vonDt = new DTpSLE(da, nullptr, Point{105, 88}, Size{80, 22});
    vonDt->bufferLength = 10;
    vonDt->tabStop = true;
    Bindestrich = label(da, {211, 88}, {10, 22}, "-", XBPSTATIC_TEXT_CENTER | XBPSTATIC_TEXT_VCENTER);
    bisDt = new DTpSLE(da, nullptr, Point{223, 88}, Size{80, 22});
    bisDt->bufferLength = 10;
    bisDt->tabStop = true;
    BtnOK = button(da, {164, 14}, {100, 24}, "~Drucken");
    BtnVorschau = button(da, {278, 14}, {100, 24}, "~Vorschau");
    BtnCancel = button(da, {392, 14}, {100, 24}, "~Abbruch");
    BtnDesign = button(da, {20, 14}, {24, 24}, "~Gestalten");
    Static1 = new XbpStatic(da, nullptr, Point{0, 50}, Size{500, 1});
    Static1->type = XBPSTATIC_TYPE_FGNDRECT;
    // The close is posted as an event, not carried out inside the button's own handler. TERMBULI
    // replaces all three of these handlers, so there printing and preview leave the dialog open.
    auto closeIt = [this](const xb::Value&, const xb::Value&, XbpWindow*) { PostAppEvent(xbeP_Close, {}, {}, this); };
    BtnOK->activate = [this](const xb::Value&, const xb::Value&, XbpWindow*) {
        for (XbpWindow* c : editControls) writeBackDataLink(c);
        PostAppEvent(xbeP_Close, {}, {}, this);
    };
    BtnVorschau->activate = closeIt;
    BtnCancel->activate = closeIt;
}

// Creates the dialog window first and then its children, which need it as parent. It uses the
// pointers as they stand at this moment, so a control exchanged after construction is created in
// place of the placeholder. A new control must also be added to this list.
Terminliste& Terminliste::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                 std::optional<Size> size, std::optional<PresParams> pp,
                                 std::optional<bool> visible) {
    XbpDialog::create(parent, owner, pos, size, pp, visible);
    for (XbpWindow* c : std::initializer_list<XbpWindow*>{MitarbRa, MitarbFn, Mitarbeiter, BtnUsrWahl, BetrFn,
                                                          ProjektCB, ZeitraumFn, vonDt, Bindestrich, bisDt, BtnOK,
                                                          BtnVorschau, BtnCancel, BtnDesign, Static1})
        c->create();
    return *this;
}

}  // namespace layout

// Creates the window hidden, fixes its size, moves it to its last position and only then shows it,
// so that it does not jump on the screen. The visible argument is therefore not used.
Terminliste& Terminliste::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                                 std::optional<Size> size, std::optional<PresParams> pp,
                                 std::optional<bool> visible) {
    layout::Terminliste::create(parent, owner, pos, size, pp, false);
    // The outer size is known only after creation. Using it as both minimum and maximum keeps the
    // user from resizing the fixed layout.
    const Size fixed = currentSize();
    setMaxSize(fixed);
    setMinSize(fixed);
    // The position is kept in a public variable that TERMBULI writes on closing. On the first run
    // it holds no pair yet, and the centred position is stored instead.
    if (!pairGiven(xb::publicValue("u_TBL_Pos"))) {
        const Point c = ZENTRPOS(this, owner ? owner : AppDesktop());
        xb::setPublic("u_TBL_Pos", pairOf(c.x, c.y));
    }
    // By now the variable surely holds a pair: element 0 is x, element 1 is y.
    const xb::Value v = xb::publicValue("u_TBL_Pos");
    Point at{int((*v.arr())[0].num()), int((*v.arr())[1].num())};
    WINPOSKORR(at, fixed);
    setPosAndSize(at, fixed);
    show();
    return *this;
}

// Builds the dialog, attaches its handlers, creates it and runs an event loop until the closed
// flag is set. Work area and focus are put back at the end. An empty cUKz starts with all
// employees, and an empty date gets a default.
void TERMBULI(XbpWindow* oOwner, int UD_, int BZ_, int SE_, const std::string& cUKz, xb::Date dVon, xb::Date dBis,
              int nKind) {
    XbpWindow* oFocAlt = SetAppFocus();
    const int nAktBer = dbe::SELECT();
    const int64_t savedRec = nAktBer > 0 ? dbe::RECNO() : 0;
    XbpWindow* appWin = SetAppWindow();

    auto* d = new Terminliste(AppDesktop(), appWin);
    // The handlers below capture the raw pointer d. They stay valid because the object is owned
    // here until the function returns, after the loop and destroy().
    std::unique_ptr<Terminliste> owned(d);
    d->UD_ = UD_;
    d->BZ_ = BZ_;
    d->SE_ = SE_;
    d->MitarbAuswahl = llr("IC_ALLEMA");
    d->ProjektAuswahl = llr("IC_ALLEPRO");
    // The kind sets two numbers that select the project file in tblProjectFile: kind 1 keeps 1 and
    // 1 and leads to TBL1.LST, kind 2 to TBL1.LBL, kind 3 to TBL2.LST.
    switch (nKind) {
    case 1: d->Titel = llr("TBULISTE_FT"); break;
    case 2: d->Titel = llr("TBUFORMD_FT"), d->nFrmTyp = 2; break;
    case 3: d->Titel = llr("TERMUEBE_FT"), d->nLstArt = 2; break;
    default: d->Titel = "Terminauswertungen"; break;
    }

    // The report variables live as long as the dialog.
    xb::PrivateScope vars;
    // The type letter is just a first value; TBLVARSTR and TBLFLDSTR overwrite it before anything
    // is printed. Because BuVonDatum exists here, ensureVariables in the print job creates no
    // scope of its own.
    for (const char* n : {"BerichtName", "BerichtTitel1", "BerichtTitel2", "SpTitVonDatum", "SpTitBisDatum",
                          "SpTitBetreff", "SpTitStatus", "BerichtFussZeile", "BuVonDatum", "BuBisDatum", "BuStatus",
                          "Kennung", "Mitarbeitername", "Abteilung", "Betreff", "Info1", "Info2", "Status",
                          "StartDatum", "Solldauer", "Istdauer", "IstPerDatum", "Maschine"})
        vars.declare(n, xb::Value("C"));
    for (const char* n : {"SpTitDauer", "BuDauer", "Mitarbeiternr", "KostSatz1", "KostSatz2", "KostSatz3",
                          "MKostenstelle", "StdSatz1", "StdSatz2", "StdSatz3", "SolldauerDez", "IstdauerDez",
                          "Rohertrag", "Kostentraeger", "Kostenstelle", "Sonderlohnart", "Zulagenlohnart"})
        vars.declare(n, xb::Value("N"));
    vars.declare("Produktiv", xb::Value("L"));

    // Preselects one employee. If the search fails, the selection stays on all employees. On
    // success UD_ must stay on the found record, because with EinUsr set the print job starts at
    // the current record and handles that one only.
    if (!cUKz.empty()) {
        dbe::DBSELECTAREA(UD_);
        if (users::UsrSuchM(users::US_USERNR, xb::Value(double(Udec(cUKz))), true)) {
            dbe::WorkArea& ud = dbe::workspace().area(UD_);
            const std::string id = ud.get("ID").str();
            // The criterion is expression text that TBLDRUCKEN compiles and evaluates for each
            // employee it visits, so the ID has to go in as a literal.
            d->cUsrSelKrit = "ID == " + users::critLiteral(id);
            d->MitarbAuswahl =
                xb::alltrim(ud.get("NAME").str()) + " " + xb::alltrim(ud.get("VORNAME").str()) + ", " + id;
            d->EinUsr = true;
        }
    }

    d->setPresParam({{XBP_PP_COMPOUNDNAME, xb::Value("8.Arial CE")}});
    d->setTitle(d->Titel);
    if (auto* o = dynamic_cast<XbpDialog*>(oOwner)) d->icon = o->icon;
    d->maxButton = false;
    d->MitarbFn->caption = xb::Value(llr("UDSDMITARB") + ":");
    d->BetrFn->caption = xb::Value(llr("BZSDALLGRT_I") + ":");
    d->ZeitraumFn->caption = xb::Value(llr("TBUZEITR") + ":");
    d->BtnUsrWahl->caption = xb::Value(22);
    d->BtnDesign->caption = xb::Value(14);
    d->BtnOK->caption = xb::Value(llr("IC_DRUCKEN_TN"));
    d->BtnVorschau->caption = xb::Value(llr("IC_VORSCHAU_TN"));
    d->BtnCancel->caption = xb::Value(llr("IC_ABBRUCH_TN"));
    const bool userChoice = app::zErlaubt(41, 1, xb::Value(false));
    const bool designer = app::variableFlag("Supervisor");
    d->vonDt->setInputFocus = [d](const xb::Value&, const xb::Value&, XbpWindow*) { markAll(d->vonDt); };
    d->bisDt->setInputFocus = [d](const xb::Value&, const xb::Value&, XbpWindow*) { markAll(d->bisDt); };
    d->Mitarbeiter->caption = xb::Value(" " + d->MitarbAuswahl);

    // The exchange must come before d->create, which creates whatever ProjektCB points to. The new
    // box is also entered in editControls, so that its value is written back before a print.
    DbComboBox* cb = subjectBoxInPlaceOf(d->ProjektCB, Point{105, 114}, Size{240, 22}, BZ_, false);
    d->ProjektCB = cb;
    d->editControls.push_back(cb);
    cb->killInputFocus = [d, cb](const xb::Value&, const xb::Value&, XbpWindow*) {
        // Leaving the box for the cancel button must not start the subject check, or the user
        // could be held in a dialog he wants to leave.
        if (d->closed || SetAppFocus() == d->BtnCancel) return;
        // The check works on a copy that starts with the present selection and is stored back
        // afterwards.
        SubjectSelection sel;
        sel.cPrjSelKrit = d->cPrjSelKrit;
        sel.ProjektAuswahl = d->ProjektAuswahl;
        Betreff(cb, d, xb::Value(d->BZ_), xb::Value(0), xb::Value(false), xb::Value(false), xb::Value(true),
                xb::Value(false), {}, {}, &sel, {}, xb::Value(true));
        d->cPrjSelKrit = sel.cPrjSelKrit;
        d->ProjektAuswahl = sel.ProjektAuswahl;
    };
    for (DTpSLE* f : {d->vonDt, d->bisDt}) f->lNoInvalidMsg = true;

    // Runs after a print or design job. It makes the dialog application-modal again and puts SE_
    // back on a record, since printing skips through that table. If the dialog was closed in the
    // meantime, nothing is touched.
    auto afterJob = [d, SE_, savedRec] {
        if (d->closed) return;
        d->setModalState(XBP_DISP_APPMODAL);
        if (SE_ > 0 && savedRec > 0) dbe::workspace().area(SE_).goTo(savedRec);
    };
    auto print = [d, afterJob](bool preview) {
        if (d->closed) return;
        // Must come before the call below, which takes the selection from the dialog's members.
        for (XbpWindow* c : d->editControls) writeBackDataLink(c);
        const AppointmentPrintResult r =
            TBLDRUCKEN(d, d->nFrmTyp, d->nLstArt, preview, false, d->UD_, d->SE_, d->BZ_, d->cUsrSelKrit,
                       d->MitarbAuswahl, d->cPrjSelKrit, d->ProjektAuswahl, d->EinUsr);
        // No printer: its own message was the answer.
        if (r == AppointmentPrintResult::NoData) OK(d->Titel, llr("IC_KEINEDATEN"), {}, d);
        afterJob();
    };
    // These replace the closing handlers of the layout, so several reports can be run from one
    // open dialog.
    d->BtnOK->activate = [print](const xb::Value&, const xb::Value&, XbpWindow*) { print(false); };
    d->BtnVorschau->activate = [print](const xb::Value&, const xb::Value&, XbpWindow*) { print(true); };
    d->BtnCancel->activate = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        PostAppEvent(xbeP_Close, {}, {}, d);
    };
    d->BtnUsrWahl->activate = [d](const xb::Value&, const xb::Value&, XbpWindow*) {
        const int n = users::MitarbSuchen(d, xb::Value(llr("IC_MAAUSWAHL")), d->cUsrSelKrit, d->MitarbAuswahl, d->UD_);
        // One hit makes it a single-employee report and several hits a list. With zero or less the
        // mode stays as it was.
        if (n == 1) d->EinUsr = true;
        else if (n > 1) d->EinUsr = false;
        d->Mitarbeiter->setCaption(" " + d->MitarbAuswahl);
    };
    d->BtnDesign->activate = [d, afterJob](const xb::Value&, const xb::Value&, XbpWindow*) {
        TBLGESTALTEN(d, d->nFrmTyp, d->nLstArt, d->UD_, d->SE_, d->BZ_);
        afterJob();
    };
    d->keyboard = [d](const xb::Value& mp1, const xb::Value&, XbpWindow*) {
        if (mp1.isNum()) STA(d, int(mp1.num()));
    };
    // Only sets the flag that ends the loop. The window itself lives on until destroy() below, so
    // its position can still be read.
    d->close = [d](const xb::Value&, const xb::Value&, XbpWindow*) { d->closed = true; };

    d->create(AppDesktop(), oOwner ? oOwner : appWin);
    // The layout creates every button, so those the user has no right to can be hidden only after
    // create().
    if (!userChoice) d->BtnUsrWahl->hide();
    if (!designer) d->BtnDesign->hide();
    for (DTpSLE* f : {d->vonDt, d->bisDt})
        if (f->Button && f->Button->widget()) f->Button->setCaption(xb::Value(74));
    cb->setData(xb::Value("*"));
    // The period is handed over as text in the two fields, and the print job reads it from there.
    // Without a start PeriADat is used, without an end today.
    d->vonDt->setData(xb::Value(xb::dtoc(dVon.empty() ? PeriADat : dVon)));
    d->bisDt->setData(xb::Value(xb::dtoc(dBis.empty() ? xb::clock().today() : dBis)));
    d->setModalState(XBP_DISP_APPMODAL);
    SetAppFocus(d->vonDt);
    dbe::DBSELECTAREA(UD_);
    app::setHelpTopic(d, "terminbuch.htm");
    runModalHook(*d);
    // The dialog may already have been closed inside runModalHook; a loop started then would wait
    // for an event that has passed.
    if (!d->closed) runModal(0, [d](ModalEvent&) { return !d->closed; });
    // Lifts the modal state before the window goes, so that the other windows accept the focus
    // again.
    d->setModalState(XBP_DISP_MODELESS);
    const Point p = d->currentPos();
    xb::setPublic("u_TBL_Pos", pairOf(p.x, p.y));
    d->destroy();
    if (nAktBer > 0) dbe::DBSELECTAREA(nAktBer);
    // The earlier focus window may have been destroyed while the dialog ran, hence the test before
    // it is used.
    if (oFocAlt && isLive(oFocAlt)) SetAppFocus(oFocAlt);
}

// Opens the tables, runs the dialog as kind 3 for all employees and closes the tables again. The
// period comes from u_vDt and u_bDt, which TBLDRUCKEN sets, so the last printed period is offered
// again.
void TermBuUe(const std::string& cUserID) {
    (void)cUserID;  // the overview covers the employees the rights test lets through
    XbpWindow* appWin = SetAppWindow();
    const int nAktBer = dbe::SELECT();
    int UD_ = 0, BZ_ = 0, SE_ = 0;
    // TBU_USE fills in the three area numbers; the same numbers go back to it below for closing.
    // On failure the old work area is selected before the message appears.
    if (!TBU_USE(true, UD_, BZ_, SE_)) {
        dbe::DBSELECTAREA(nAktBer);
        Fehler(appWin, llr("IC_ERROR"), llr("IC_USEERROR"));
        return;
    }
    TERMBULI(appWin, UD_, BZ_, SE_, {}, xb::publicValue("u_vDt").date(), xb::publicValue("u_bDt").date(), 3);
    TBU_USE(false, UD_, BZ_, SE_);
    if (nAktBer > 0) dbe::DBSELECTAREA(nAktBer);
}

namespace appointments {

void registerReports() {
    app::registerEntry("TermBuUe", [](app::EntryCall& c) {
        // A missing or non-text argument becomes an empty string, so str() is called on text only.
        TermBuUe(c.args.empty() || !c.args[0].isText() ? std::string() : c.args[0].str());
        return xb::Value();
    });
}

}  // namespace appointments

}  // namespace pyx
